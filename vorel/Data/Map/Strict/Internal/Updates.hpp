#pragma once
// Part of the module vorel::Data::Map::Strict::Internal (included by Internal.hpp): how this
// module evaluates what it stores (strictCell, strictOf ...), one-entry construction and the
// point updates: insert and its combining forms, adjust, update, alter, alterF, updateAt
// and the updates at the two ends, with the rvalue forms that rewrite the nodes only the
// map holds.
//
// A value is evaluated before the node that stores it is built, so a node never holds a
// deferred value made by this module.
//
// Recursion: one frame per level of the search path, at most the tree height.

#include <optional>
#include <type_traits>
#include <utility>

#include "zelbase/Lazy.hpp"
#include "vorel/Data/Map/Internal.hpp"

namespace vorel::Data::Map::Strict::Internal {

using namespace vorel::Data::Map::Internal;
namespace MI = vorel::Data::Map::Internal;

namespace sdetail {

using MI::detail::arg;
using MI::detail::CellOrValue;
using MI::detail::optArg;
using MI::takesCells;
using MI::detail::toCell;
using MI::detail::UnlazyT;

// A cell as this module stores it: evaluated (a ready cell).
template <class V>
[[nodiscard]] zelbase::Lazy<V> strictCell(const zelbase::Lazy<V>& c) {
  if (c.isReady()) return c;
  return zelbase::Lazy<V>(c.force());
}
// A function result as an evaluated cell.
template <class W, class X>
[[nodiscard]] zelbase::Lazy<W> strictOf(X&& x) {
  return strictCell(toCell<W>(std::forward<X>(x)));
}
// An optional function result with its content evaluated.
template <class R>
[[nodiscard]] auto strictOpt(R&& r) {
  using W = UnlazyT<typename std::remove_cvref_t<R>::value_type>;
  std::optional<zelbase::Lazy<W>> o;
  if (r) o = strictOf<W>(*std::forward<R>(r));
  return o;
}

// f(value) -> optional, made to give an evaluated optional cell; the value is handed over
// as f wants it.
template <class F, class V>
struct StrictOpt1 {
  F f;
  auto operator()(CellOrValue<F, V> v) { return strictOpt(f(v)); }
};
template <class F, class K, class V>
struct StrictOpt2 {
  F f;
  auto operator()(const K& k, CellOrValue<F, V> v) { return strictOpt(f(k, v)); }
};
template <class F, class V>
struct StrictAlter {
  F f;
  using Param = std::conditional_t<takesCells<F>, std::optional<zelbase::Lazy<V>>, std::optional<V>>;
  auto operator()(Param o) { return strictOpt(f(std::move(o))); }
};

// The combining insertion: at an empty subtree the given value, evaluated; at an equal key
// `present(node)` gives the key and the evaluated cell.
template <class K, class V, class O, class P>
[[nodiscard]] Map<K, V, O> insertWithGo(const K& k, const zelbase::Lazy<V>& x, const Map<K, V, O>& t, P& present) {
  if (t.isTip()) return MI::detail::leaf<K, V, O>(k, strictCell(x));
  const Node<K, V, O>* n = t.node();
  switch (zelbase::PolicyFor<O, K>::compare(k, n->key)) {
    case zelbase::Ordering::LT: return MI::balanceL(n->key, n->value, insertWithGo(k, x, t.left(), present), t.right());
    case zelbase::Ordering::GT: return MI::balanceR(n->key, n->value, t.left(), insertWithGo(k, x, t.right(), present));
    default: {
      auto [k2, x2] = present(*n);
      return MI::makeBin(n->size, std::move(k2), std::move(x2), t.left(), t.right());
    }
  }
}

}  // namespace sdetail

// --- construction of one entry and point updates ------------------------------------------

// The value evaluated, then the node of size 1.
template <class K, class V, class O = zelbase::Ord<K>>
[[nodiscard]] Map<K, V, O> singleton(K k, zelbase::Lazy<V> x) {
  zelbase::Lazy<V> c = sdetail::strictCell(x);
  return MI::singleton<K, V, O>(std::move(k), std::move(c));
}
template <class K, class V, class O = zelbase::Ord<K>>
  requires(!zelbase::isLazy<V>)
[[nodiscard]] Map<K, V, O> singleton(K k, V x) {
  return MI::singleton<K, V, O>(std::move(k), zelbase::Lazy<V>(std::move(x)));
}

// The value evaluated before the descent; no identity short-cut.
template <class K, class V, class O>
[[nodiscard]] Map<K, V, O> insert(const std::type_identity_t<K>& k, const std::type_identity_t<zelbase::Lazy<V>>& x,
                                  const Map<K, V, O>& m) {
  return MI::detail::insertPlainGo(k, sdetail::strictCell(x), m);
}

// On a present key, the given key with f(x, y) applied at once and evaluated.
template <class K, class V, class O, class F>
[[nodiscard]] Map<K, V, O> insertWith(F f, const std::type_identity_t<K>& k, const std::type_identity_t<zelbase::Lazy<V>>& x,
                                      const Map<K, V, O>& m) {
  auto present = [&](const Node<K, V, O>& n) {
    return std::pair<K, zelbase::Lazy<V>>(k, sdetail::strictOf<V>(f(sdetail::arg<F>(x), sdetail::arg<F>(n.value))));
  };
  return sdetail::insertWithGo(k, x, m, present);
}
// The same two for a map passed as an rvalue: the nodes only it holds are rewritten in
// place, shared ones copied (see the lazy module); the argument is left as it was when the
// update throws.
template <class K, class V, class O>
[[nodiscard]] Map<K, V, O> insert(const std::type_identity_t<K>& k, const std::type_identity_t<zelbase::Lazy<V>>& x,
                                  Map<K, V, O>&& m) {
  zelbase::Lazy<V> c = sdetail::strictCell(x);
  return MI::detail::insertTaken<K, V, O>(
      k, std::move(m),
      [&](const Node<K, V, O>&) { return std::optional(std::pair<K, zelbase::Lazy<V>>(k, c)); },
      [&](const Map<K, V, O>& s) { return MI::detail::insertPlainGo(k, c, s); });
}
template <class K, class V, class O, class F>
[[nodiscard]] Map<K, V, O> insertWith(F f, const std::type_identity_t<K>& k, const std::type_identity_t<zelbase::Lazy<V>>& x,
                                      Map<K, V, O>&& m) {
  auto present = [&](const Node<K, V, O>& n) {
    return std::pair<K, zelbase::Lazy<V>>(k, sdetail::strictOf<V>(f(sdetail::arg<F>(x), sdetail::arg<F>(n.value))));
  };
  return MI::detail::insertTaken<K, V, O>(
      k, std::move(m), [&](const Node<K, V, O>& n) { return std::optional(present(n)); },
      [&](const Map<K, V, O>& s) { return sdetail::insertWithGo(k, x, s, present); });
}

// On a present key, the stored key with f(y, x), evaluated.
template <class K, class V, class O, class F>
[[nodiscard]] Map<K, V, O> insertWithR(F f, const std::type_identity_t<K>& k, const std::type_identity_t<zelbase::Lazy<V>>& x,
                                       const Map<K, V, O>& m) {
  auto present = [&](const Node<K, V, O>& n) {
    return std::pair<K, zelbase::Lazy<V>>(n.key, sdetail::strictOf<V>(f(sdetail::arg<F>(n.value), sdetail::arg<F>(x))));
  };
  return sdetail::insertWithGo(k, x, m, present);
}
template <class K, class V, class O, class F>
[[nodiscard]] Map<K, V, O> insertWithKey(F f, const std::type_identity_t<K>& k, const std::type_identity_t<zelbase::Lazy<V>>& x,
                                         const Map<K, V, O>& m) {
  auto present = [&](const Node<K, V, O>& n) {
    return std::pair<K, zelbase::Lazy<V>>(k, sdetail::strictOf<V>(f(k, sdetail::arg<F>(x), sdetail::arg<F>(n.value))));
  };
  return sdetail::insertWithGo(k, x, m, present);
}
template <class K, class V, class O, class F>
[[nodiscard]] Map<K, V, O> insertWithKeyR(F f, const std::type_identity_t<K>& k, const std::type_identity_t<zelbase::Lazy<V>>& x,
                                          const Map<K, V, O>& m) {
  auto present = [&](const Node<K, V, O>& n) {
    return std::pair<K, zelbase::Lazy<V>>(n.key, sdetail::strictOf<V>(f(n.key, sdetail::arg<F>(n.value), sdetail::arg<F>(x))));
  };
  return sdetail::insertWithGo(k, x, m, present);
}
// (the old value as stored, not evaluated, or none; the map as by insertWithKey).
template <class K, class V, class O, class F>
[[nodiscard]] std::pair<std::optional<zelbase::Lazy<V>>, Map<K, V, O>> insertLookupWithKey(F f, const std::type_identity_t<K>& k,
                                                                                           const std::type_identity_t<zelbase::Lazy<V>>& x,
                                                                                           const Map<K, V, O>& m) {
  std::optional<zelbase::Lazy<V>> old;
  auto present = [&](const Node<K, V, O>& n) {
    old = n.value;
    return std::pair<K, zelbase::Lazy<V>>(k, sdetail::strictOf<V>(f(k, sdetail::arg<F>(x), sdetail::arg<F>(n.value))));
  };
  Map<K, V, O> r = sdetail::insertWithGo(k, x, m, present);
  return {std::move(old), std::move(r)};
}

template <class K, class V, class O, class F>
[[nodiscard]] Map<K, V, O> adjust(F f, const std::type_identity_t<K>& k, const Map<K, V, O>& m) {
  auto present = [&](const Node<K, V, O>& n) { return sdetail::strictOf<V>(f(sdetail::arg<F>(n.value))); };
  return MI::detail::adjustGo(k, m, present);
}
template <class K, class V, class O, class F>
[[nodiscard]] Map<K, V, O> adjustWithKey(F f, const std::type_identity_t<K>& k, const Map<K, V, O>& m) {
  auto present = [&](const Node<K, V, O>& n) { return sdetail::strictOf<V>(f(n.key, sdetail::arg<F>(n.value))); };
  return MI::detail::adjustGo(k, m, present);
}
template <class K, class V, class O, class F>
[[nodiscard]] Map<K, V, O> updateWithKey(F f, const std::type_identity_t<K>& k, const Map<K, V, O>& m) {
  auto present = [&](const Node<K, V, O>& n) { return sdetail::strictOpt(f(n.key, sdetail::arg<F>(n.value))); };
  return MI::detail::updateGo(k, m, present);
}
template <class K, class V, class O, class F>
[[nodiscard]] Map<K, V, O> update(F f, const std::type_identity_t<K>& k, const Map<K, V, O>& m) {
  auto present = [&](const Node<K, V, O>& n) { return sdetail::strictOpt(f(sdetail::arg<F>(n.value))); };
  return MI::detail::updateGo(k, m, present);
}
// (f's value, now evaluated, when f kept the entry; the old value when it removed it; none
// when the key is absent; the map as by updateWithKey).
template <class K, class V, class O, class F>
[[nodiscard]] std::pair<std::optional<zelbase::Lazy<V>>, Map<K, V, O>> updateLookupWithKey(F f, const std::type_identity_t<K>& k,
                                                                                           const Map<K, V, O>& m) {
  std::optional<zelbase::Lazy<V>> seen;
  auto present = [&](const Node<K, V, O>& n) {
    std::optional<zelbase::Lazy<V>> r = sdetail::strictOpt(f(n.key, sdetail::arg<F>(n.value)));
    seen = r ? r : std::optional<zelbase::Lazy<V>>(n.value);
    return r;
  };
  Map<K, V, O> r = MI::detail::updateGo(k, m, present);
  return {std::move(seen), std::move(r)};
}
template <class K, class V, class O, class F>
[[nodiscard]] Map<K, V, O> alter(F f, const std::type_identity_t<K>& k, const Map<K, V, O>& m) {
  sdetail::StrictAlter<F, V> g{std::move(f)};
  return MI::detail::alterGo(g, k, m);
}
// alterF with every new value evaluated before the path is rebuilt.
template <class K, class V, class O, class F>
[[nodiscard]] auto alterF(F f, const std::type_identity_t<K>& k, const Map<K, V, O>& m) {
  return MI::atKeyImpl(AreWeStrict::Strict, k, std::move(f), m);
}
template <class K, class V, class O, class F>
[[nodiscard]] Map<K, V, O> atKeyIdentity(const std::type_identity_t<K>& k, F f, const Map<K, V, O>& m) {
  return MI::atKeyPlain(AreWeStrict::Strict, k, std::move(f), m);
}
template <class K, class V, class O, class F>
[[nodiscard]] Map<K, V, O> updateAt(F f, std::int64_t i, const Map<K, V, O>& m,
                                    zelbase::SourceLocation where = zelbase::SourceLocation::current()) {
  MI::detail::checkIndex("Map.updateAt: index out of range", i, m, where);
  sdetail::StrictOpt2<F, K, V> g{std::move(f)};
  return MI::detail::updateAtGo(g, i, m, where);
}
template <class K, class V, class O, class F>
[[nodiscard]] Map<K, V, O> updateMinWithKey(F f, const Map<K, V, O>& m) {
  return MI::updateMinWithKey(sdetail::StrictOpt2<F, K, V>{std::move(f)}, m);
}
template <class K, class V, class O, class F>
[[nodiscard]] Map<K, V, O> updateMaxWithKey(F f, const Map<K, V, O>& m) {
  return MI::updateMaxWithKey(sdetail::StrictOpt2<F, K, V>{std::move(f)}, m);
}
template <class K, class V, class O, class F>
[[nodiscard]] Map<K, V, O> updateMin(F f, const Map<K, V, O>& m) {
  return MI::updateMin(sdetail::StrictOpt1<F, V>{std::move(f)}, m);
}
template <class K, class V, class O, class F>
[[nodiscard]] Map<K, V, O> updateMax(F f, const Map<K, V, O>& m) {
  return MI::updateMax(sdetail::StrictOpt1<F, V>{std::move(f)}, m);
}

}  // namespace vorel::Data::Map::Strict::Internal
