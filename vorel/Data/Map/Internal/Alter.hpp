#pragma once
// Part of the module vorel::Data::Map::Internal (included by Internal.hpp): alteration
// along a recorded path: lookupTrace records the search path as a bit queue, and the
// insertion, replacement and deletion at the end of such a path; atKeyPlain alters in one
// descent.
//
// A path holds one bit per node passed (0 left, 1 right), at most maxTraceSteps of them.
//
// Recursion: one frame per step of the path, at most the tree height.

#include <optional>
#include <utility>

#include "zelbase/Lazy.hpp"
#include "vorel/Utils/Containers/Internal/BitQueue.hpp"
#include "vorel/Data/Map/Internal/Tree.hpp"
#include "vorel/Data/Map/Internal/Update.hpp"
#include "vorel/Data/Map/Internal/Ends.hpp"

namespace vorel::Data::Map::Internal {

// ---------------------------------------------------------------------------------------
// Alteration along a recorded path

namespace BitQueueNS = vorel::Utils::Containers::Internal::BitQueue;

// The value found at a key (as stored) and the path of the search: one bit per node passed,
// 0 for a step left and 1 for a step right.
template <class V>
struct TraceResult {
  std::optional<zelbase::Lazy<V>> found;
  BitQueueNS::BitQueue path;
};

// Whether a new value is evaluated before it is stored.
enum class AreWeStrict { Strict,
                         Lazy };

namespace detail {

// The search of lookupTrace; also counts the steps taken.
template <class K, class V, class O>
TraceResult<V> lookupTraceGo(const K& k, const Map<K, V, O>& m, int& steps) {
  BitQueueNS::BitQueueB b = BitQueueNS::emptyQB;
  steps = 0;
  for (const Node<K, V, O>* n = m.node(); n;) {
    switch (zelbase::PolicyFor<O, K>::compare(k, n->key)) {
      case zelbase::Ordering::LT:
        b = BitQueueNS::snocQB(b, false);
        n = n->left.node();
        ++steps;
        break;
      case zelbase::Ordering::GT:
        b = BitQueueNS::snocQB(b, true);
        n = n->right.node();
        ++steps;
        break;
      case zelbase::Ordering::EQ: return {n->value, BitQueueNS::buildQ(b)};
    }
  }
  return {std::nullopt, BitQueueNS::buildQ(b)};
}

// The most steps a bit queue records.
inline constexpr int maxTraceSteps = 126;

}  // namespace detail

template <class K, class V, class O>
[[nodiscard]] TraceResult<V> lookupTrace(const std::type_identity_t<K>& k, const Map<K, V, O>& m) {
  int steps = 0;
  return detail::lookupTraceGo<K, V, O>(k, m, steps);
}

// The entry inserted at the end of the recorded path.
template <class K, class V, class O>
[[nodiscard]] Map<K, V, O> insertAlong(BitQueueNS::BitQueue q, const std::type_identity_t<K>& k,
                                       const std::type_identity_t<zelbase::Lazy<V>>& x, const Map<K, V, O>& t) {
  if (t.isTip()) return detail::leaf<K, V, O>(k, x);
  auto step = BitQueueNS::unconsQ(q);
  if (!step) return makeBin(t.size(), K(k), x, t.left(), t.right());
  if (!step->first) return balanceL(t.key(), t.value(), insertAlong(step->second, k, x, t.left()), t.right());
  return balanceR(t.key(), t.value(), t.left(), insertAlong(step->second, k, x, t.right()));
}

// The value of the node at the end of the recorded path replaced; no rebalancing.
template <class K, class V, class O>
[[nodiscard]] Map<K, V, O> replaceAlong(BitQueueNS::BitQueue q, const std::type_identity_t<zelbase::Lazy<V>>& x,
                                        const Map<K, V, O>& t) {
  if (t.isTip()) return t;
  auto step = BitQueueNS::unconsQ(q);
  if (!step) return makeBin(t.size(), t.key(), x, t.left(), t.right());
  if (!step->first) return makeBin(t.size(), t.key(), t.value(), replaceAlong(step->second, x, t.left()), t.right());
  return makeBin(t.size(), t.key(), t.value(), t.left(), replaceAlong(step->second, x, t.right()));
}

// The node at the end of the recorded path removed.
template <class K, class V, class O>
[[nodiscard]] Map<K, V, O> deleteAlong(BitQueueNS::BitQueue q, const Map<K, V, O>& t) {
  if (t.isTip()) return t;
  auto step = BitQueueNS::unconsQ(q);
  if (!step) return glue(t.left(), t.right());
  if (!step->first) return balanceR(t.key(), t.value(), deleteAlong(step->second, t.left()), t.right());
  return balanceL(t.key(), t.value(), t.left(), deleteAlong(step->second, t.right()));
}

// alterF with the strictness of new values given by the flag. One search records the path;
// the context's fmap (called once) replays it for the optional new value.
template <class K, class V, class O, class F>
[[nodiscard]] auto atKeyImpl(AreWeStrict strict, const std::type_identity_t<K>& k, F f, const Map<K, V, O>& m) {
  using M = Map<K, V, O>;
  int steps = 0;
  TraceResult<V> tr = detail::lookupTraceGo<K, V, O>(k, m, steps);
  // A path longer than the queue holds (only a tree built unbalanced by hand has one) is
  // not replayed from the queue: the rebuild searches the key again instead.
  const bool replay = steps <= detail::maxTraceSteps;
  auto del = zelbase::Lazy<M>::defer([q = tr.path, m, replay, key = K(k)] {
    return replay ? deleteAlong(q, m) : detail::deleteGo(key, m);
  });
  auto rebuild = [strict, key = K(k), found = tr.found.has_value(), q = tr.path, m, del, replay](auto&& n) -> M {
    if (!n) {
      if (!found) return m;
      return del.force();
    }
    zelbase::Lazy<V> x2 = detail::toCell<V>(*n);
    if (strict == AreWeStrict::Strict && !x2.isReady()) x2 = zelbase::Lazy<V>(x2.force());
    if (!replay) {
      if (!found) return detail::insertGo(key, x2, m);
      auto present = [&](const Node<K, V, O>&) { return x2; };
      return detail::adjustGo(key, m, present);
    }
    if (!found) return insertAlong(q, key, x2, m);
    return replaceAlong(q, x2, m);
  };
  auto action = f(detail::optArg<F>(tr.found));
  using C = zelbase::ContextTag<decltype(action)>;
  return zelbase::Functor<C>::fmap(std::move(rebuild), std::move(action));
}

// f, given the optional value at k, gives in its context the optional new value; the new
// map comes back in that context. f is applied once and the context's fmap called once.
template <class K, class V, class O, class F>
[[nodiscard]] auto alterF(F f, const std::type_identity_t<K>& k, const Map<K, V, O>& m) {
  return atKeyImpl(AreWeStrict::Lazy, k, std::move(f), m);
}

// How a subtree changed in a single-descent alteration.
enum class AltKind { AltSmaller,
                     AltBigger,
                     AltAdj,
                     AltSame };

template <class K, class V, class O>
struct Altered {
  AltKind kind;
  Map<K, V, O> map;  // the new subtree (empty for AltSame)
};

namespace detail {

template <class K, class V, class O, class F>
Altered<K, V, O> atKeyPlainGo(AreWeStrict strict, const K& k, F& f, const Map<K, V, O>& t) {
  using A = Altered<K, V, O>;
  auto finish = [strict](zelbase::Lazy<V> x) {
    if (strict == AreWeStrict::Strict && !x.isReady()) x = zelbase::Lazy<V>(x.force());
    return x;
  };
  if (t.isTip()) {
    auto r = toOptCell<V>(f(optArg<F>(std::optional<zelbase::Lazy<V>>())));
    if (!r) return A{AltKind::AltSame, t};
    return A{AltKind::AltBigger, leaf<K, V, O>(k, finish(*r))};
  }
  const Node<K, V, O>* n = t.node();
  switch (zelbase::PolicyFor<O, K>::compare(k, n->key)) {
    case zelbase::Ordering::LT: {
      A a = atKeyPlainGo(strict, k, f, t.left());
      switch (a.kind) {
        case AltKind::AltSame: return a;
        case AltKind::AltAdj: return A{a.kind, makeBin(n->size, n->key, n->value, a.map, t.right())};
        case AltKind::AltSmaller: return A{a.kind, balanceR(n->key, n->value, a.map, t.right())};
        case AltKind::AltBigger: return A{a.kind, balanceL(n->key, n->value, a.map, t.right())};
      }
      break;
    }
    case zelbase::Ordering::GT: {
      A a = atKeyPlainGo(strict, k, f, t.right());
      switch (a.kind) {
        case AltKind::AltSame: return a;
        case AltKind::AltAdj: return A{a.kind, makeBin(n->size, n->key, n->value, t.left(), a.map)};
        case AltKind::AltSmaller: return A{a.kind, balanceL(n->key, n->value, t.left(), a.map)};
        case AltKind::AltBigger: return A{a.kind, balanceR(n->key, n->value, t.left(), a.map)};
      }
      break;
    }
    case zelbase::Ordering::EQ: break;
  }
  auto r = toOptCell<V>(f(optArg<F>(std::optional<zelbase::Lazy<V>>(n->value))));
  if (!r) return A{AltKind::AltSmaller, glue(t.left(), t.right())};
  return A{AltKind::AltAdj, makeBin(n->size, n->key, finish(*r), t.left(), t.right())};
}

}  // namespace detail

// The alteration in one recursive descent, f returning the optional new value directly.
template <class K, class V, class O, class F>
[[nodiscard]] Map<K, V, O> atKeyPlain(AreWeStrict strict, const std::type_identity_t<K>& k, F f, const Map<K, V, O>& m) {
  Altered<K, V, O> a = detail::atKeyPlainGo<K, V, O>(strict, k, f, m);
  if (a.kind == AltKind::AltSame) return m;
  return a.map;
}

template <class K, class V, class O, class F>
[[nodiscard]] Map<K, V, O> atKeyIdentity(const std::type_identity_t<K>& k, F f, const Map<K, V, O>& m) {
  return atKeyPlain(AreWeStrict::Lazy, k, std::move(f), m);
}

}  // namespace vorel::Data::Map::Internal
