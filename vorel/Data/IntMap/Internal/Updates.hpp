#pragma once
// Part of the module vorel::Data::IntMap::Internal (included by Internal.hpp): point
// updates that copy the path they change (insert and its combining forms, delete_,
// adjust, update, alter, alterF) and the cells the lazy and value-strict twins store.
//
// Representation: an update rebuilds the nodes from the root to the key and shares every
// subtree beside that path; a key outside a subtree is linked beside it under a new Bin.
// Recursion: insertion records its path in a fixed array of 66 frames and rebuilds it
// bottom-up; the other walks recurse once per level, at most 64 levels (the key width).

#include "vorel/Data/IntMap/Internal/Lookups.hpp"

namespace vorel::Data::IntMap::Internal {

// ---------------------------------------------------------------------------------------
// Insertion, deletion, updates

namespace detail {

// A cell as the value-strict operations store it: evaluated.
template <class V>
zelbase::Lazy<V> strictCell(const zelbase::Lazy<V>& c) {
  if (c.isReady()) return c;
  return zelbase::Lazy<V>(c.force());
}
template <bool Strict, class V>
zelbase::Lazy<V> store(zelbase::Lazy<V> c) {
  if constexpr (Strict) return strictCell(c);
  else
    return c;
}
// A function result as a cell: deferred as given, or evaluated.
template <bool Strict, class W, class X>
zelbase::Lazy<W> storeResult(X&& x) {
  return store<Strict>(toCell<W>(std::forward<X>(x)));
}

// The prefix-testing insertion; at a present key present(node) gives the new cell, at an
// absent one the leaf holds x (evaluated first by the value-strict operations). The descent
// records the path and selects children without branching; the path is then rebuilt from
// the bottom up.
template <bool Strict, class V, class P>
IntMap<V> insertGo(std::uint64_t k, const zelbase::Lazy<V>& x, const IntMap<V>& t, P& present) {
  NodePtr<V> n = t.node();
  if (!n) return tip<V>(k, store<Strict>(x));
  std::array<NodePtr<V>, 66> path;
  std::size_t d = 0;
  IntMap<V> acc;
  for (;;) {
    if (n->isTip()) {
      if (n->key() == k) acc = tip<V>(k, present(*n));
      else
        acc = linkN(k, tip<V>(k, store<Strict>(x)), n->key(), IntMap<V>::shared(n));
      break;
    }
    if (nomatchW(k, n->key(), n->mask())) {
      acc = linkN(k, tip<V>(k, store<Strict>(x)), n->key(), IntMap<V>::shared(n));
      break;
    }
    if (d == path.size()) zelbase::raise("IntMap: trie deeper than 64 levels");
    path[d++] = n;
    n = childOn(k, n);
  }
  while (d > 0) {
    const BinNode<V>* p = path[--d].bin();
    const bool right = !zeroW(k, p->mask());
    acc = right ? binN(p->prefix(), p->mask(), p->kids[0], std::move(acc))
                : binN(p->prefix(), p->mask(), std::move(acc), p->kids[1]);
  }
  return acc;
}

template <class V>
IntMap<V> deleteGo(std::uint64_t k, const IntMap<V>& t) {
  NodePtr<V> n = t.node();
  if (!n) return t;
  if (n->isTip()) return n->key() == k ? IntMap<V>() : t;
  if (nomatchW(k, n->key(), n->mask())) return t;
  if (zeroW(k, n->mask())) return binCheckLeftN(n->key(), n->mask(), deleteGo(k, n->left()), n->right());
  return binCheckRightN(n->key(), n->mask(), n->left(), deleteGo(k, n->right()));
}

// The descent of adjust and update; change(node) gives the optional new cell. With
// PrefixTest a Bin outside k is returned unchanged; without, the bit descent goes down to
// a leaf of another key. Collapse rebuilds through binCheckLeft / binCheckRight.
template <bool PrefixTest, bool Collapse, class V, class C>
IntMap<V> updateGo(std::uint64_t k, const IntMap<V>& t, C& change) {
  NodePtr<V> n = t.node();
  if (!n) return t;
  if (n->isTip()) {
    if (n->key() != k) return t;
    std::optional<zelbase::Lazy<V>> y = change(*n);
    if (!y) return IntMap<V>();
    return tip<V>(k, std::move(*y));
  }
  if constexpr (PrefixTest) {
    if (nomatchW(k, n->key(), n->mask())) return t;
  }
  if (zeroW(k, n->mask())) {
    IntMap<V> l = updateGo<PrefixTest, Collapse>(k, n->left(), change);
    if constexpr (Collapse) return binCheckLeftN(n->key(), n->mask(), std::move(l), n->right());
    else
      return binN(n->key(), n->mask(), std::move(l), n->right());
  }
  IntMap<V> r = updateGo<PrefixTest, Collapse>(k, n->right(), change);
  if constexpr (Collapse) return binCheckRightN(n->key(), n->mask(), n->left(), std::move(r));
  else
    return binN(n->key(), n->mask(), n->left(), std::move(r));
}

// alter: decide(optional current cell) gives the optional new cell.
template <class V, class D>
IntMap<V> alterGo(std::uint64_t k, const IntMap<V>& t, D& decide) {
  NodePtr<V> n = t.node();
  auto outside = [&]() -> IntMap<V> {
    std::optional<zelbase::Lazy<V>> y = decide(std::optional<zelbase::Lazy<V>>());
    if (!y) return t;
    if (!n) return tip<V>(k, std::move(*y));
    return linkN(k, tip<V>(k, std::move(*y)), n->key(), t);
  };
  if (!n) return outside();
  if (n->isTip()) {
    if (n->key() != k) return outside();
    std::optional<zelbase::Lazy<V>> y = decide(std::optional<zelbase::Lazy<V>>(n->value()));
    if (!y) return IntMap<V>();
    return tip<V>(k, std::move(*y));
  }
  if (nomatchW(k, n->key(), n->mask())) return outside();
  if (zeroW(k, n->mask())) return binCheckLeftN(n->key(), n->mask(), alterGo(k, n->left(), decide), n->right());
  return binCheckRightN(n->key(), n->mask(), n->left(), alterGo(k, n->right(), decide));
}

// f(k, x, y) at a present key: deferred, or applied at once and evaluated.
template <bool Strict, class V, class F>
zelbase::Lazy<V> combineWithKey(F& f, std::uint64_t k, const zelbase::Lazy<V>& x, const zelbase::Lazy<V>& y) {
  if constexpr (Strict) return storeResult<true, V>(f(s(k), arg<F>(x), arg<F>(y)));
  else
    return deferApply<V>(f, std::tuple<Key>(s(k)), x, y);
}

// A key-ignoring adaptor that keeps f's choice of cells or values.
template <class F>
struct DropKey {
  F f;
  template <class... A>
  decltype(auto) operator()(Key, A&&... a) {
    return f(std::forward<A>(a)...);
  }
};

}  // namespace detail
}  // namespace vorel::Data::IntMap::Internal

// The key-dropping adaptors hand over cells exactly when the wrapped function takes them.
namespace vorel::Data::Map::Internal::detail {
template <class F>
struct TakesCells<vorel::Data::IntMap::Internal::detail::DropKey<F>, void> : TakesCells<F> {};
}  // namespace vorel::Data::Map::Internal::detail

namespace vorel::Data::IntMap::Internal {
namespace detail {

template <bool Strict, class V, class F>
IntMap<V> insertWithKeyImpl(F& f, Key k, const zelbase::Lazy<V>& x, const IntMap<V>& m) {
  const std::uint64_t uk = natFromInt(k);
  auto present = [&](NodePtr<V> n) { return combineWithKey<Strict>(f, uk, x, n.value()); };
  return insertGo<Strict>(uk, x, m, present);
}

}  // namespace detail

// The map with k bound to x (the whole path rebuilt, also for a present key).
template <class V>
[[nodiscard]] IntMap<V> insert(Key k, const std::type_identity_t<zelbase::Lazy<V>>& x, const IntMap<V>& m) {
  auto present = [&](NodePtr<V>) { return x; };
  return detail::insertGo<false>(natFromInt(k), x, m, present);
}
// On a present key the deferred f(k, x, old).
template <class V, class F>
[[nodiscard]] IntMap<V> insertWithKey(F f, Key k, const std::type_identity_t<zelbase::Lazy<V>>& x,
                                      const IntMap<V>& m) {
  return detail::insertWithKeyImpl<false>(f, k, x, m);
}
// On a present key the deferred f(x, old): the new value first.
template <class V, class F>
[[nodiscard]] IntMap<V> insertWith(F f, Key k, const std::type_identity_t<zelbase::Lazy<V>>& x, const IntMap<V>& m) {
  detail::DropKey<F> g{std::move(f)};
  return detail::insertWithKeyImpl<false>(g, k, x, m);
}
// (the cell stored at k before, or none; the map of insertWithKey).
template <class V, class F>
[[nodiscard]] std::pair<std::optional<zelbase::Lazy<V>>, IntMap<V>> insertLookupWithKey(
    F f, Key k, const std::type_identity_t<zelbase::Lazy<V>>& x, const IntMap<V>& m) {
  NodePtr<V> old = detail::findNode(natFromInt(k), m.node());
  std::optional<zelbase::Lazy<V>> o;
  if (old) o = old->value();
  return {std::move(o), detail::insertWithKeyImpl<false>(f, k, x, m)};
}

template <class V>
[[nodiscard]] IntMap<V> delete_(Key k, const IntMap<V>& m) {
  return detail::deleteGo(natFromInt(k), m);
}

// The value y at k replaced by the deferred f(k, y).
template <class V, class F>
[[nodiscard]] IntMap<V> adjustWithKey(F f, Key k, const IntMap<V>& m) {
  auto change = [&](NodePtr<V> n) {
    return std::optional<zelbase::Lazy<V>>(detail::deferApply<V>(f, std::tuple<Key>(k), n.value()));
  };
  return detail::updateGo<false, false>(natFromInt(k), m, change);
}
template <class V, class F>
[[nodiscard]] IntMap<V> adjust(F f, Key k, const IntMap<V>& m) {
  auto change = [&](NodePtr<V> n) {
    return std::optional<zelbase::Lazy<V>>(detail::deferApply<V>(f, std::tuple<>(), n.value()));
  };
  return detail::updateGo<false, false>(natFromInt(k), m, change);
}
// f(k, y) is applied at once; none removes the entry, a value is stored as returned.
template <class V, class F>
[[nodiscard]] IntMap<V> updateWithKey(F f, Key k, const IntMap<V>& m) {
  auto change = [&](NodePtr<V> n) { return detail::toOptCell<V>(f(k, detail::arg<F>(n.value()))); };
  return detail::updateGo<false, true>(natFromInt(k), m, change);
}
template <class V, class F>
[[nodiscard]] IntMap<V> update(F f, Key k, const IntMap<V>& m) {
  auto change = [&](NodePtr<V> n) { return detail::toOptCell<V>(f(detail::arg<F>(n.value()))); };
  return detail::updateGo<false, true>(natFromInt(k), m, change);
}
// (the cell stored at k before the call, or none; the map of updateWithKey).
template <class V, class F>
[[nodiscard]] std::pair<std::optional<zelbase::Lazy<V>>, IntMap<V>> updateLookupWithKey(F f, Key k,
                                                                                        const IntMap<V>& m) {
  std::optional<zelbase::Lazy<V>> old;
  auto change = [&](NodePtr<V> n) {
    old = n.value();
    return detail::toOptCell<V>(f(k, detail::arg<F>(n.value())));
  };
  IntMap<V> r = detail::updateGo<false, true>(natFromInt(k), m, change);
  return {std::move(old), std::move(r)};
}
// f applied once to the current entry of k (an optional value): none removes, a value binds.
template <class V, class F>
[[nodiscard]] IntMap<V> alter(F f, Key k, const IntMap<V>& m) {
  auto decide = [&](std::optional<zelbase::Lazy<V>> c) { return detail::toOptCell<V>(f(detail::optArg<F>(c))); };
  return detail::alterGo(natFromInt(k), m, decide);
}

namespace detail {
template <bool Strict, class V, class F>
auto alterFImpl(F& f, Key k, const IntMap<V>& m) {
  std::optional<zelbase::Lazy<V>> mv = lookup(k, m);
  auto g = [k, m, mv](const auto& r) -> IntMap<V> {
    auto c = toOptCell<V>(r);
    if (!c) return mv ? delete_(k, m) : m;
    auto present = [&](NodePtr<V>) { return store<Strict>(*c); };
    return insertGo<false>(natFromInt(k), store<Strict>(*c), m, present);
  };
  return zelbase::fmap(std::move(g), f(optArg<F>(mv)));
}
}  // namespace detail

// f(current entry of k) in a mapping context, mapped to the map with that entry set; an
// answer of none on an absent key gives the map itself.
template <class V, class F>
[[nodiscard]] auto alterF(F f, Key k, const IntMap<V>& m) {
  return detail::alterFImpl<false>(f, k, m);
}

}  // namespace vorel::Data::IntMap::Internal
