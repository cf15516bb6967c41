#pragma once
// Part of the module vorel::Data::IntMap::Internal (included by Internal.hpp): folds
// (lazy and strict, with and without keys), the monoid folds and the list conversions
// (elems, keys, toAscList, toDescList).
//
// Representation: a fold in signed key order takes the root's right half (the negative
// keys) first when the root carries the sign bit; below the root, trie order is key
// order.
// Recursion: walks go down the height of the trie only, which the key width bounds (at
// most 64 inner levels), never along the number of entries.

#include "vorel/Data/IntMap/Internal/Owned.hpp"

#include "zelbase/Internal/Memory.hpp"

namespace vorel::Data::IntMap::Internal {

// ---------------------------------------------------------------------------------------
// Folds

namespace detail {

// Every leaf below n, in trie order (left before right) or reversed.
template <class V, class F>
void walkAsc(NodePtr<V> n, F& f) {
  while (!n->isTip()) {
    walkAsc(n->left().node(), f);
    n = n->right().node();
  }
  f(*n);
}
template <class V, class F>
void walkDesc(NodePtr<V> n, F& f) {
  while (!n->isTip()) {
    walkDesc(n->right().node(), f);
    n = n->left().node();
  }
  f(*n);
}
// Every leaf in ascending / descending signed key order.
template <class V, class F>
void forEachAsc(const IntMap<V>& m, F&& f) {
  NodePtr<V> n = m.node();
  if (!n) return;
  if (negRoot(n)) {
    walkAsc(n->right().node(), f);
    walkAsc(n->left().node(), f);
  } else {
    walkAsc(n, f);
  }
}
template <class V, class F>
void forEachDesc(const IntMap<V>& m, F&& f) {
  NodePtr<V> n = m.node();
  if (!n) return;
  if (negRoot(n)) {
    walkDesc(n->left().node(), f);
    walkDesc(n->right().node(), f);
  } else {
    walkDesc(n, f);
  }
}

template <class F, class V>
using ValArg = std::conditional_t<takesCells<F>, const zelbase::Lazy<V>&, const V&>;

// The deferring right fold of a step whose last parameter is a Lazy<B>: the first call is
// for the smallest key; the rest of the fold is a cell computed when the step forces it.
template <class B, class V, class Call>
B foldrLazy(Call call, B z, const IntMap<V>& m) {
  if (m.isNil()) return z;
  struct Walk {
    Walk(IntMap<V> mm, Call c) : held(std::move(mm)), it(held.begin()), fn(std::move(c)) {}
    IntMap<V> held;
    Iterator<V> it;
    Call fn;
  };
  struct Step {
    static B run(const zelbase::detail::Shared<Walk>& w, const B& initial) {
      const Key k = w->it.key();
      const zelbase::Lazy<V>& x = w->it.cell();
      ++w->it;
      if (w->it == w->held.end()) return w->fn(k, x, zelbase::Lazy<B>(initial));
      auto rest = zelbase::Lazy<B>::defer([w, initial] { return run(w, initial); });
      return w->fn(k, x, std::move(rest));
    }
  };
  auto w = zelbase::detail::makeShared<Walk>(m, std::move(call));
  return Step::run(w, z);
}

}  // namespace detail

// foldrWithKey(f, z, m) = f(k1, x1, f(k2, x2, ... f(kn, xn, z))) in ascending key order.
// With a step f(Key, value, B) the calls run from the greatest key down; with a step
// whose last parameter is a zelbase::Lazy<B> the fold is lazy: the first call is for the
// smallest key and the rest of the fold is a cell the step may never force.
template <class F, class B, class V>
[[nodiscard]] B foldrWithKey(F f, B z, const IntMap<V>& m) {
  if constexpr (detail::paramIsLazy<F, 2>()) {
    auto call = [f](Key k, const zelbase::Lazy<V>& x, zelbase::Lazy<B> rest) mutable {
      return B(f(k, detail::argAt<F, 1>(x), std::move(rest)));
    };
    return detail::foldrLazy<B>(std::move(call), std::move(z), m);
  } else {
    B acc = std::move(z);
    detail::forEachDesc(m, [&](NodePtr<V> n) { acc = f(intFromNat(n.key()), detail::argAt<F, 1>(n.value()), std::move(acc)); });
    return acc;
  }
}
template <class F, class B, class V>
[[nodiscard]] B foldr(F f, B z, const IntMap<V>& m) {
  if constexpr (detail::paramIsLazy<F, 1>()) {
    auto call = [f](Key, const zelbase::Lazy<V>& x, zelbase::Lazy<B> rest) mutable {
      return B(f(detail::argAt<F, 0>(x), std::move(rest)));
    };
    return detail::foldrLazy<B>(std::move(call), std::move(z), m);
  } else {
    B acc = std::move(z);
    detail::forEachDesc(m, [&](NodePtr<V> n) { acc = f(detail::argAt<F, 0>(n.value()), std::move(acc)); });
    return acc;
  }
}
// foldlWithKey(f, z, m) = f(... f(f(z, k1, x1), k2, x2) ..., kn, xn); calls from the
// smallest key up.
template <class F, class A, class V>
[[nodiscard]] A foldlWithKey(F f, A z, const IntMap<V>& m) {
  A acc = std::move(z);
  detail::forEachAsc(m, [&](NodePtr<V> n) { acc = f(std::move(acc), intFromNat(n.key()), detail::argAt<F, 2>(n.value())); });
  return acc;
}
template <class F, class A, class V>
[[nodiscard]] A foldl(F f, A z, const IntMap<V>& m) {
  A acc = std::move(z);
  detail::forEachAsc(m, [&](NodePtr<V> n) { acc = f(std::move(acc), detail::argAt<F, 1>(n.value())); });
  return acc;
}
// The evaluated-accumulator folds: foldr_ calls the step for the greatest key first,
// foldl_ for the smallest first. The initial value and every accumulator a step gives are
// evaluated (a zelbase::Lazy accumulator is forced) before the next step.
template <class F, class B, class V>
[[nodiscard]] B foldr_(F f, B z, const IntMap<V>& m) {
  B acc = std::move(z);
  detail::evaluateAcc(acc);
  detail::forEachDesc(m, [&](NodePtr<V> n) {
    acc = f(detail::argAt<F, 0>(n.value()), std::move(acc));
    detail::evaluateAcc(acc);
  });
  return acc;
}
template <class F, class B, class V>
[[nodiscard]] B foldrWithKey_(F f, B z, const IntMap<V>& m) {
  B acc = std::move(z);
  detail::evaluateAcc(acc);
  detail::forEachDesc(m, [&](NodePtr<V> n) {
    acc = f(intFromNat(n.key()), detail::argAt<F, 1>(n.value()), std::move(acc));
    detail::evaluateAcc(acc);
  });
  return acc;
}
template <class F, class A, class V>
[[nodiscard]] A foldl_(F f, A z, const IntMap<V>& m) {
  A acc = std::move(z);
  detail::evaluateAcc(acc);
  detail::forEachAsc(m, [&](NodePtr<V> n) {
    acc = f(std::move(acc), detail::argAt<F, 1>(n.value()));
    detail::evaluateAcc(acc);
  });
  return acc;
}
template <class F, class A, class V>
[[nodiscard]] A foldlWithKey_(F f, A z, const IntMap<V>& m) {
  A acc = std::move(z);
  detail::evaluateAcc(acc);
  detail::forEachAsc(m, [&](NodePtr<V> n) {
    acc = f(std::move(acc), intFromNat(n.key()), detail::argAt<F, 2>(n.value()));
    detail::evaluateAcc(acc);
  });
  return acc;
}
template <class F, class B, class V>
[[nodiscard]] B foldrFB(F f, B z, const IntMap<V>& m) {
  return foldrWithKey(std::move(f), std::move(z), m);
}
template <class F, class A, class V>
[[nodiscard]] A foldlFB(F f, A z, const IntMap<V>& m) {
  return foldlWithKey(std::move(f), std::move(z), m);
}

namespace detail {
template <class M, class G, class V>
M foldMapGo(G& g, NodePtr<V> n) {
  if (n->isTip()) return g(*n);
  if (s(n->mask()) < 0)
    return zelbase::Semigroup<M>::append(foldMapGo<M>(g, n->right().node()), foldMapGo<M>(g, n->left().node()));
  return zelbase::Semigroup<M>::append(foldMapGo<M>(g, n->left().node()), foldMapGo<M>(g, n->right().node()));
}
}  // namespace detail

// f(k1, x1) <> ... <> f(kn, xn), grouped as the trie is shaped; mempty for the empty map.
template <class F, class V, class M = detail::UnlazyT<std::invoke_result_t<F&, Key, detail::ValArg<F, V>>>>
[[nodiscard]] M foldMapWithKey(F f, const IntMap<V>& m) {
  if (m.isNil()) return zelbase::Monoid<M>::mempty();
  auto g = [&](NodePtr<V> n) -> M { return M(f(intFromNat(n.key()), detail::arg<F>(n.value()))); };
  return detail::foldMapGo<M>(g, m.node());
}
template <class F, class V, class M = detail::UnlazyT<std::invoke_result_t<F&, detail::ValArg<F, V>>>>
[[nodiscard]] M foldMap(F f, const IntMap<V>& m) {
  if (m.isNil()) return zelbase::Monoid<M>::mempty();
  auto g = [&](NodePtr<V> n) -> M { return M(f(detail::arg<F>(n.value()))); };
  return detail::foldMapGo<M>(g, m.node());
}
// The values combined with their monoid, grouped as the trie is shaped.
template <class V>
[[nodiscard]] V fold(const IntMap<V>& m) {
  if (m.isNil()) return zelbase::Monoid<V>::mempty();
  auto g = [](NodePtr<V> n) -> V { return n.value().force(); };
  return detail::foldMapGo<V>(g, m.node());
}
// A strict left fold with <> from mempty.
template <class F, class V, class M = detail::UnlazyT<std::invoke_result_t<F&, detail::ValArg<F, V>>>>
[[nodiscard]] M foldMap_(F f, const IntMap<V>& m) {
  M acc = zelbase::Monoid<M>::mempty();
  detail::forEachAsc(m, [&](NodePtr<V> n) { acc = zelbase::Semigroup<M>::append(acc, M(f(detail::arg<F>(n.value())))); });
  return acc;
}
// Seedless folds: f(x1, f(x2, ... xn)) and f(... f(x1, x2) ..., xn).
template <class F, class V>
[[nodiscard]] V foldr1(F f, const IntMap<V>& m) {
  if (m.isNil()) zelbase::raiseMessage("foldr1: empty structure");
  std::optional<V> acc;
  detail::forEachDesc(m, [&](NodePtr<V> n) {
    if (!acc) acc.emplace(n.value().force());
    else
      acc.emplace(f(n.value().force(), *acc));
  });
  return std::move(*acc);
}
template <class F, class V>
[[nodiscard]] V foldl1(F f, const IntMap<V>& m) {
  if (m.isNil()) zelbase::raiseMessage("foldl1: empty structure");
  std::optional<V> acc;
  detail::forEachAsc(m, [&](NodePtr<V> n) {
    if (!acc) acc.emplace(n.value().force());
    else
      acc.emplace(f(*acc, n.value().force()));
  });
  return std::move(*acc);
}
// A value equal to x (x == v, in trie order, stopping at the first match).
template <class V>
[[nodiscard]] bool elem(const V& x, const IntMap<V>& m) {
  if (m.isNil()) return false;
  std::vector<NodePtr<V>> stack{m.node()};
  while (!stack.empty()) {
    NodePtr<V> n = stack.back();
    stack.pop_back();
    if (n->isTip()) {
      if (x == n->value().force()) return true;
      continue;
    }
    stack.push_back(n->right().node());
    stack.push_back(n->left().node());
  }
  return false;
}

namespace detail {
template <bool Max, class O, class V>
V extremum(const IntMap<V>& m, const char* msg, zelbase::SourceLocation where) {
  if (m.isNil()) zelbase::raise(msg, where);
  // The start value: the first leaf in signed order; then a strict left fold over the rest.
  std::optional<V> acc;
  forEachAsc(m, [&](NodePtr<V> n) {
    if (!acc) acc.emplace(n.value().force());
    else if constexpr (Max)
      acc.emplace(O::max(*acc, n.value().force()));
    else
      acc.emplace(O::min(*acc, n.value().force()));
  });
  return std::move(*acc);
}
}  // namespace detail

template <class V, class O = zelbase::Ord<V>>
[[nodiscard]] V maximum(const IntMap<V>& m, zelbase::SourceLocation where = zelbase::SourceLocation::current()) {
  return detail::extremum<true, O>(m, "Data.Foldable.maximum (for Data.IntMap): empty map", where);
}
template <class V, class O = zelbase::Ord<V>>
[[nodiscard]] V minimum(const IntMap<V>& m, zelbase::SourceLocation where = zelbase::SourceLocation::current()) {
  return detail::extremum<false, O>(m, "Data.Foldable.minimum (for Data.IntMap): empty map", where);
}
template <class V>
[[nodiscard]] V sum(const IntMap<V>& m) {
  V acc = V(0);
  detail::forEachAsc(m, [&](NodePtr<V> n) { acc = acc + n.value().force(); });
  return acc;
}
template <class V>
[[nodiscard]] V product(const IntMap<V>& m) {
  V acc = V(1);
  detail::forEachAsc(m, [&](NodePtr<V> n) { acc = acc * n.value().force(); });
  return acc;
}

// ---------------------------------------------------------------------------------------
// Lists

// The stored cells, ascending by key.
template <class V>
[[nodiscard]] std::vector<zelbase::Lazy<V>> elems(const IntMap<V>& m) {
  std::vector<zelbase::Lazy<V>> out;
  detail::forEachAsc(m, [&](NodePtr<V> n) { out.push_back(n.value()); });
  return out;
}
template <class V>
[[nodiscard]] std::vector<Key> keys(const IntMap<V>& m) {
  std::vector<Key> out;
  detail::forEachAsc(m, [&](NodePtr<V> n) { out.push_back(intFromNat(n.key())); });
  return out;
}
template <class V>
[[nodiscard]] std::vector<Entry<V>> toAscList(const IntMap<V>& m) {
  std::vector<Entry<V>> out;
  detail::forEachAsc(m, [&](NodePtr<V> n) { out.emplace_back(intFromNat(n.key()), n.value()); });
  return out;
}
template <class V>
[[nodiscard]] std::vector<Entry<V>> toList(const IntMap<V>& m) {
  return toAscList(m);
}
template <class V>
[[nodiscard]] std::vector<Entry<V>> assocs(const IntMap<V>& m) {
  return toAscList(m);
}
template <class V>
[[nodiscard]] std::vector<Entry<V>> toDescList(const IntMap<V>& m) {
  std::vector<Entry<V>> out;
  detail::forEachDesc(m, [&](NodePtr<V> n) { out.emplace_back(intFromNat(n.key()), n.value()); });
  return out;
}

}  // namespace vorel::Data::IntMap::Internal
