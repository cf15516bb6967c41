#pragma once
// Part of the module vorel::Data::IntMap::Internal (included by Internal.hpp): minimum
// and maximum (find, view, delete, update at an extreme), the neighbour lookups (lookupLT,
// lookupLE, lookupGT, lookupGE) and the lookups that hand out the value forced.
//
// Representation: in signed order the least key lies in the root's right half when the
// root carries the sign bit, the greatest in its left half; below the root the leftmost
// leaf holds the least key.
// Recursion: walks go down the height of the trie only, which the key width bounds (at
// most 64 inner levels), never along the number of entries.

#include "vorel/Data/IntMap/Internal/Mapping.hpp"

namespace vorel::Data::IntMap::Internal {

// ---------------------------------------------------------------------------------------
// Minimum, maximum

namespace detail {
// The leaf of the least (greatest) key in trie order below n, or null for the empty map.
template <bool Max, class V>
NodePtr<V> extremeNode(NodePtr<V> n) noexcept {
  if (!n) return nullptr;
  while (!n->isTip()) n = Max ? n->right().node() : n->left().node();
  return n;
}
template <class V>
std::optional<Entry<V>> entryOf(NodePtr<V> n) {
  if (!n) return std::nullopt;
  return Entry<V>(intFromNat(n->key()), n->value());
}
template <bool Max, class V>
std::optional<Entry<V>> extremeEntry(NodePtr<V> n) {
  return entryOf(extremeNode<Max>(n));
}
// The signed-order ends: below a root Bin of negative mask the negative keys are on the right.
template <bool Max, class V>
NodePtr<V> signedExtremeNode(NodePtr<V> n) noexcept {
  return extremeNode<Max>(negRoot(n) ? (Max ? n->left().node() : n->right().node()) : n);
}
}  // namespace detail

// The entry of the least (greatest) key in trie order, for a map or subtree whose root is
// not the sign-bit Bin.
template <class V>
[[nodiscard]] std::optional<Entry<V>> unsafeFindMin(const IntMap<V>& m) {
  return detail::extremeEntry<false>(m.node());
}
template <class V>
[[nodiscard]] std::optional<Entry<V>> unsafeFindMax(const IntMap<V>& m) {
  return detail::extremeEntry<true>(m.node());
}
template <class V>
[[nodiscard]] std::optional<Entry<V>> lookupMin(const IntMap<V>& m) {
  return detail::entryOf(detail::signedExtremeNode<false>(m.node()));
}
template <class V>
[[nodiscard]] std::optional<Entry<V>> lookupMax(const IntMap<V>& m) {
  return detail::entryOf(detail::signedExtremeNode<true>(m.node()));
}
template <class V>
[[nodiscard]] Entry<V> findMin(const IntMap<V>& m, zelbase::SourceLocation where = zelbase::SourceLocation::current()) {
  auto e = lookupMin(m);
  if (!e) zelbase::raise("findMin: empty map has no minimal element", where);
  return std::move(*e);
}
template <class V>
[[nodiscard]] Entry<V> findMax(const IntMap<V>& m, zelbase::SourceLocation where = zelbase::SourceLocation::current()) {
  auto e = lookupMax(m);
  if (!e) zelbase::raise("findMax: empty map has no maximal element", where);
  return std::move(*e);
}

namespace detail {

// The minimum (maximum) descent: the extreme entry and the rest of the subtree.
template <bool Max, class V>
View<V> viewGo(const IntMap<V>& t, zelbase::SourceLocation where) {
  NodePtr<V> n = t.node();
  if (!n) zelbase::raise(Max ? "maxViewWithKey_go Nil" : "minViewWithKey_go Nil", where);
  if (n->isTip()) return {intFromNat(n->key()), n->value(), IntMap<V>()};
  if constexpr (Max) {
    View<V> v = viewGo<Max>(n->right(), where);
    v.rest = binCheckRightN(n->key(), n->mask(), n->left(), std::move(v.rest));
    return v;
  } else {
    View<V> v = viewGo<Max>(n->left(), where);
    v.rest = binCheckLeftN(n->key(), n->mask(), std::move(v.rest), n->right());
    return v;
  }
}
template <bool Max, class V>
View<V> viewSure(const IntMap<V>& t, zelbase::SourceLocation where) {
  NodePtr<V> n = t.node();
  if (!n) zelbase::raise(Max ? "maxViewWithKeySure Nil" : "minViewWithKeySure Nil", where);
  if (negRoot(n)) {
    if constexpr (Max) {
      View<V> v = viewGo<Max>(n->left(), where);
      v.rest = binCheckLeftN(n->key(), n->mask(), std::move(v.rest), n->right());
      return v;
    } else {
      View<V> v = viewGo<Max>(n->right(), where);
      v.rest = binCheckRightN(n->key(), n->mask(), n->left(), std::move(v.rest));
      return v;
    }
  }
  return viewGo<Max>(t, where);
}

}  // namespace detail

template <class V>
[[nodiscard]] View<V> minViewWithKeySure(const IntMap<V>& m,
                                         zelbase::SourceLocation where = zelbase::SourceLocation::current()) {
  return detail::viewSure<false>(m, where);
}
template <class V>
[[nodiscard]] View<V> maxViewWithKeySure(const IntMap<V>& m,
                                         zelbase::SourceLocation where = zelbase::SourceLocation::current()) {
  return detail::viewSure<true>(m, where);
}
template <class V>
[[nodiscard]] std::optional<std::pair<Entry<V>, IntMap<V>>> minViewWithKey(const IntMap<V>& m) {
  if (m.isNil()) return std::nullopt;
  View<V> v = detail::viewSure<false>(m, zelbase::SourceLocation::current());
  return std::pair<Entry<V>, IntMap<V>>(Entry<V>(v.key, std::move(v.value)), std::move(v.rest));
}
template <class V>
[[nodiscard]] std::optional<std::pair<Entry<V>, IntMap<V>>> maxViewWithKey(const IntMap<V>& m) {
  if (m.isNil()) return std::nullopt;
  View<V> v = detail::viewSure<true>(m, zelbase::SourceLocation::current());
  return std::pair<Entry<V>, IntMap<V>>(Entry<V>(v.key, std::move(v.value)), std::move(v.rest));
}
template <class V>
[[nodiscard]] std::optional<std::pair<zelbase::Lazy<V>, IntMap<V>>> minView(const IntMap<V>& m) {
  if (m.isNil()) return std::nullopt;
  View<V> v = detail::viewSure<false>(m, zelbase::SourceLocation::current());
  return std::pair<zelbase::Lazy<V>, IntMap<V>>(std::move(v.value), std::move(v.rest));
}
template <class V>
[[nodiscard]] std::optional<std::pair<zelbase::Lazy<V>, IntMap<V>>> maxView(const IntMap<V>& m) {
  if (m.isNil()) return std::nullopt;
  View<V> v = detail::viewSure<true>(m, zelbase::SourceLocation::current());
  return std::pair<zelbase::Lazy<V>, IntMap<V>>(std::move(v.value), std::move(v.rest));
}
template <class V>
[[nodiscard]] std::pair<Entry<V>, IntMap<V>> deleteFindMin(const IntMap<V>& m,
                                                           zelbase::SourceLocation where = zelbase::SourceLocation::current()) {
  if (m.isNil()) zelbase::raise("deleteFindMin: empty map has no minimal element", where);
  View<V> v = detail::viewSure<false>(m, where);
  return {Entry<V>(v.key, std::move(v.value)), std::move(v.rest)};
}
template <class V>
[[nodiscard]] std::pair<Entry<V>, IntMap<V>> deleteFindMax(const IntMap<V>& m,
                                                           zelbase::SourceLocation where = zelbase::SourceLocation::current()) {
  if (m.isNil()) zelbase::raise("deleteFindMax: empty map has no maximal element", where);
  View<V> v = detail::viewSure<true>(m, where);
  return {Entry<V>(v.key, std::move(v.value)), std::move(v.rest)};
}
template <class V>
[[nodiscard]] IntMap<V> deleteMin(const IntMap<V>& m) {
  if (m.isNil()) return m;
  return detail::viewSure<false>(m, zelbase::SourceLocation::current()).rest;
}
template <class V>
[[nodiscard]] IntMap<V> deleteMax(const IntMap<V>& m) {
  if (m.isNil()) return m;
  return detail::viewSure<true>(m, zelbase::SourceLocation::current()).rest;
}

namespace detail {

template <bool Max, class V, class G>
IntMap<V> updateExtremeGo(G& g, const IntMap<V>& t, zelbase::SourceLocation where) {
  NodePtr<V> n = t.node();
  if (!n) zelbase::raise(Max ? "updateMaxWithKey Nil" : "updateMinWithKey Nil", where);
  if (n->isTip()) {
    std::optional<zelbase::Lazy<V>> y = g(*n);
    return y ? tip<V>(n->key(), std::move(*y)) : IntMap<V>();
  }
  if constexpr (Max) return binCheckRightN(n->key(), n->mask(), n->left(), updateExtremeGo<Max>(g, n->right(), where));
  else
    return binCheckLeftN(n->key(), n->mask(), updateExtremeGo<Max>(g, n->left(), where), n->right());
}
template <bool Max, class V, class G>
IntMap<V> updateExtreme(G& g, const IntMap<V>& t, zelbase::SourceLocation where) {
  NodePtr<V> n = t.node();
  if (negRoot(n)) {
    if constexpr (Max) return binCheckLeftN(n->key(), n->mask(), updateExtremeGo<Max>(g, n->left(), where), n->right());
    else
      return binCheckRightN(n->key(), n->mask(), n->left(), updateExtremeGo<Max>(g, n->right(), where));
  }
  return updateExtremeGo<Max>(g, t, where);
}
template <bool Strict, bool Max, bool WithKey, class F, class V>
IntMap<V> updateExtremeImpl(F& f, const IntMap<V>& m, zelbase::SourceLocation where) {
  auto g = [&](NodePtr<V> n) -> std::optional<zelbase::Lazy<V>> {
    auto r = [&] {
      if constexpr (WithKey) return f(s(n.key()), arg<F>(n.value()));
      else
        return f(arg<F>(n.value()));
    }();
    if (!r) return std::nullopt;
    return storeResult<Strict, V>(*std::move(r));
  };
  return updateExtreme<Max>(g, m, where);
}

}  // namespace detail

// f(k, x) at the least (greatest) key: none removes the entry, a value replaces it. The
// empty map raises "updateMinWithKey Nil" ("updateMaxWithKey Nil").
template <class F, class V>
[[nodiscard]] IntMap<V> updateMinWithKey(F f, const IntMap<V>& m,
                                         zelbase::SourceLocation where = zelbase::SourceLocation::current()) {
  return detail::updateExtremeImpl<false, false, true>(f, m, where);
}
template <class F, class V>
[[nodiscard]] IntMap<V> updateMaxWithKey(F f, const IntMap<V>& m,
                                         zelbase::SourceLocation where = zelbase::SourceLocation::current()) {
  return detail::updateExtremeImpl<false, true, true>(f, m, where);
}
template <class F, class V>
[[nodiscard]] IntMap<V> updateMin(F f, const IntMap<V>& m, zelbase::SourceLocation where = zelbase::SourceLocation::current()) {
  return detail::updateExtremeImpl<false, false, false>(f, m, where);
}
template <class F, class V>
[[nodiscard]] IntMap<V> updateMax(F f, const IntMap<V>& m, zelbase::SourceLocation where = zelbase::SourceLocation::current()) {
  return detail::updateExtremeImpl<false, true, false>(f, m, where);
}

// ---------------------------------------------------------------------------------------
// Neighbours

namespace detail {

// GE / GT: the search of the current subtree t with the fallback f (the nearest subtree
// beyond t), all signed comparisons. Each gives the leaf of the entry found, or null.
template <bool Strictly, class V>
NodePtr<V> nodeUp(Key k, NodePtr<V> t, NodePtr<V> fb) {
  for (;;) {
    if (!t) return extremeNode<false>(fb);
    if (t->isTip()) {
      const Key ky = s(t->key());
      if (Strictly ? k < ky : k <= ky) return t;
      return extremeNode<false>(fb);
    }
    if (nomatchW(u(k), t->key(), t->mask())) {
      if (k < s(t->key())) return extremeNode<false>(t->left().node());
      return extremeNode<false>(fb);
    }
    if (zeroW(u(k), t->mask())) {
      fb = t->right().node();
      t = t->left().node();
    } else {
      t = t->right().node();
    }
  }
}
template <bool Strictly, class V>
NodePtr<V> nodeDown(Key k, NodePtr<V> t, NodePtr<V> fb) {
  for (;;) {
    if (!t) return extremeNode<true>(fb);
    if (t->isTip()) {
      const Key ky = s(t->key());
      if (Strictly ? ky < k : ky <= k) return t;
      return extremeNode<true>(fb);
    }
    if (nomatchW(u(k), t->key(), t->mask())) {
      if (s(t->key()) > k) return extremeNode<true>(fb);
      return extremeNode<true>(t->right().node());
    }
    if (zeroW(u(k), t->mask())) {
      t = t->left().node();
    } else {
      fb = t->left().node();
      t = t->right().node();
    }
  }
}
template <bool Strictly, class V>
NodePtr<V> nodeUpRoot(Key k, const IntMap<V>& m) {
  NodePtr<V> n = m.node();
  if (negRoot(n)) {
    if (k >= 0) return nodeUp<Strictly>(k, n->left().node(), static_cast<NodePtr<V>>(nullptr));
    return nodeUp<Strictly>(k, n->right().node(), n->left().node());
  }
  return nodeUp<Strictly>(k, n, static_cast<NodePtr<V>>(nullptr));
}
template <bool Strictly, class V>
NodePtr<V> nodeDownRoot(Key k, const IntMap<V>& m) {
  NodePtr<V> n = m.node();
  if (negRoot(n)) {
    if (k < 0) return nodeDown<Strictly>(k, n->right().node(), static_cast<NodePtr<V>>(nullptr));
    return nodeDown<Strictly>(k, n->left().node(), n->right().node());
  }
  return nodeDown<Strictly>(k, n, static_cast<NodePtr<V>>(nullptr));
}

}  // namespace detail

// The entry of the greatest key below k, the least above k, and the same or k itself.
template <class V>
[[nodiscard]] std::optional<Entry<V>> lookupLT(Key k, const IntMap<V>& m) {
  return detail::entryOf(detail::nodeDownRoot<true>(k, m));
}
template <class V>
[[nodiscard]] std::optional<Entry<V>> lookupLE(Key k, const IntMap<V>& m) {
  return detail::entryOf(detail::nodeDownRoot<false>(k, m));
}
template <class V>
[[nodiscard]] std::optional<Entry<V>> lookupGT(Key k, const IntMap<V>& m) {
  return detail::entryOf(detail::nodeUpRoot<true>(k, m));
}
template <class V>
[[nodiscard]] std::optional<Entry<V>> lookupGE(Key k, const IntMap<V>& m) {
  return detail::entryOf(detail::nodeUpRoot<false>(k, m));
}

// ---------------------------------------------------------------------------------------
// Lookups with the value forced
//
// As for the ordered map: each lookup that hands out a stored cell has a twin named with
// the suffix `Forced` that evaluates the value (an error raised by its evaluation passes
// through) and hands out a reference to it, holding a count on the leaf so that the
// reference stays valid as long as the result. lookupForced gives a FoundForced (reads like
// a std::optional<V>); the neighbour and end queries give a FoundEntry (reads like a
// std::optional<std::pair<Key, const V&>>, the element iteration yields). Both convert to a
// std::optional of the owned value or pair.

template <class V>
using FoundForced = zelbase::Held<V, const TipNode<V>>;

template <class V>
using FoundEntry = zelbase::HeldEntry<std::pair<Key, const V&>, const TipNode<V>>;

namespace detail {
template <class V>
FoundEntry<V> forcedEntryOf(NodePtr<V> n) {
  if (!n) return std::nullopt;
  const V& v = n->value().force();
  return FoundEntry<V>(zelbase::Ref<const TipNode<V>>(n.tip()), std::pair<Key, const V&>(intFromNat(n->key()), v));
}
}  // namespace detail

// The value at k, forced, or nothing (as lookup; find raises instead).
template <class V>
[[nodiscard]] FoundForced<V> lookupForced(Key k, const IntMap<V>& m) {
  NodePtr<V> n = detail::findNode(natFromInt(k), m.node());
  if (!n) return std::nullopt;
  const V& v = n->value().force();
  return FoundForced<V>(zelbase::Ref<const TipNode<V>>(n.tip()), v);
}
template <class V>
[[nodiscard]] FoundEntry<V> lookupLTForced(Key k, const IntMap<V>& m) {
  return detail::forcedEntryOf(detail::nodeDownRoot<true>(k, m));
}
template <class V>
[[nodiscard]] FoundEntry<V> lookupLEForced(Key k, const IntMap<V>& m) {
  return detail::forcedEntryOf(detail::nodeDownRoot<false>(k, m));
}
template <class V>
[[nodiscard]] FoundEntry<V> lookupGTForced(Key k, const IntMap<V>& m) {
  return detail::forcedEntryOf(detail::nodeUpRoot<true>(k, m));
}
template <class V>
[[nodiscard]] FoundEntry<V> lookupGEForced(Key k, const IntMap<V>& m) {
  return detail::forcedEntryOf(detail::nodeUpRoot<false>(k, m));
}
template <class V>
[[nodiscard]] FoundEntry<V> lookupMinForced(const IntMap<V>& m) {
  return detail::forcedEntryOf(detail::signedExtremeNode<false>(m.node()));
}
template <class V>
[[nodiscard]] FoundEntry<V> lookupMaxForced(const IntMap<V>& m) {
  return detail::forcedEntryOf(detail::signedExtremeNode<true>(m.node()));
}

}  // namespace vorel::Data::IntMap::Internal
