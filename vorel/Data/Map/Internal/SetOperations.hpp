#pragma once
// Part of the module vorel::Data::Map::Internal (included by Internal.hpp): splitting at a
// key and the operations on two maps built from it: union, difference, intersection,
// disjointness, restriction by a set of keys, the submap tests and mergeWithKey.
//
// The two-map operations split one map at the root key of the other (divide and conquer)
// and join the halves with link and merge; an operation that changes nothing gives back its
// first map itself where it can.
//
// Recursion: the splits descend one path; the divide and conquer recurses on subtrees of
// the first map, so the depth is at most its height plus the other's.

#include <cstdint>
#include <utility>
#include <vector>

#include "zelbase/Internal/Ranges.hpp"
#include "zelbase/Lazy.hpp"
#include "vorel/Data/Set/Internal.hpp"
#include "vorel/Data/Map/Internal/Tree.hpp"
#include "vorel/Data/Map/Internal/Lookup.hpp"
#include "vorel/Data/Map/Internal/Update.hpp"
#include "vorel/Data/Map/Internal/Ends.hpp"

namespace vorel::Data::Map::Internal {

// ---------------------------------------------------------------------------------------
// Splitting

namespace detail {

template <class K, class V, class O>
bool isSingle(const Map<K, V, O>& t) noexcept {
  return t.node() && t.node()->left.isTip() && t.node()->right.isTip();
}

template <class K, class V, class O>
std::pair<Map<K, V, O>, Map<K, V, O>> splitGo(const K& k, const Map<K, V, O>& t) {
  if (t.isTip()) return {t, t};
  const Node<K, V, O>* n = t.node();
  switch (zelbase::PolicyFor<O, K>::compare(k, n->key)) {
    case zelbase::Ordering::LT: {
      auto [lt, gt] = splitGo(k, t.left());
      return {std::move(lt), link(n->key, n->value, std::move(gt), t.right())};
    }
    case zelbase::Ordering::GT: {
      auto [lt, gt] = splitGo(k, t.right());
      return {link(n->key, n->value, t.left(), std::move(lt)), std::move(gt)};
    }
    default: return {t.left(), t.right()};
  }
}

template <class K, class V, class O>
struct SplitLookup {
  Map<K, V, O> lower;
  std::optional<zelbase::Lazy<V>> found;
  Map<K, V, O> upper;
};

template <class K, class V, class O>
SplitLookup<K, V, O> splitLookupGo(const K& k, const Map<K, V, O>& t) {
  if (t.isTip()) return {t, std::nullopt, t};
  const Node<K, V, O>* n = t.node();
  switch (zelbase::PolicyFor<O, K>::compare(k, n->key)) {
    case zelbase::Ordering::LT: {
      SplitLookup<K, V, O> s = splitLookupGo(k, t.left());
      s.upper = link(n->key, n->value, std::move(s.upper), t.right());
      return s;
    }
    case zelbase::Ordering::GT: {
      SplitLookup<K, V, O> s = splitLookupGo(k, t.right());
      s.lower = link(n->key, n->value, t.left(), std::move(s.lower));
      return s;
    }
    default: return {t.left(), n->value, t.right()};
  }
}

template <class K, class V, class O>
struct SplitMember {
  Map<K, V, O> lower;
  bool found;
  Map<K, V, O> upper;
};

template <class K, class V, class O>
SplitMember<K, V, O> splitMemberGo(const K& k, const Map<K, V, O>& t) {
  if (t.isTip()) return {t, false, t};
  const Node<K, V, O>* n = t.node();
  switch (zelbase::PolicyFor<O, K>::compare(k, n->key)) {
    case zelbase::Ordering::LT: {
      SplitMember<K, V, O> s = splitMemberGo(k, t.left());
      s.upper = link(n->key, n->value, std::move(s.upper), t.right());
      return s;
    }
    case zelbase::Ordering::GT: {
      SplitMember<K, V, O> s = splitMemberGo(k, t.right());
      s.lower = link(n->key, n->value, t.left(), std::move(s.lower));
      return s;
    }
    default: return {t.left(), true, t.right()};
  }
}

}  // namespace detail

// (entries below k, entries above k); an entry at k is in neither.
template <class K, class V, class O>
[[nodiscard]] std::pair<Map<K, V, O>, Map<K, V, O>> split(const std::type_identity_t<K>& k, const Map<K, V, O>& m) {
  return detail::splitGo<K, V, O>(k, m);
}

// (entries below k, the value stored at k as it is, entries above k).
template <class K, class V, class O>
[[nodiscard]] std::tuple<Map<K, V, O>, std::optional<zelbase::Lazy<V>>, Map<K, V, O>> splitLookup(
    const std::type_identity_t<K>& k, const Map<K, V, O>& m) {
  auto s = detail::splitLookupGo<K, V, O>(k, m);
  return {std::move(s.lower), std::move(s.found), std::move(s.upper)};
}

template <class K, class V, class O>
[[nodiscard]] std::tuple<Map<K, V, O>, bool, Map<K, V, O>> splitMember(const std::type_identity_t<K>& k,
                                                                       const Map<K, V, O>& m) {
  auto s = detail::splitMemberGo<K, V, O>(k, m);
  return {std::move(s.lower), s.found, std::move(s.upper)};
}

// ---------------------------------------------------------------------------------------
// Union, difference, intersection

// All keys of both; on equal keys the first map's key and value.
template <class K, class V, class O>
[[nodiscard]] Map<K, V, O> union_(const Map<K, V, O>& t1, const Map<K, V, O>& t2) {
  if (t2.isTip()) return t1;
  if (detail::isSingle(t2)) return detail::insertRGo(t2.key(), t2.value(), t1);
  if (t1.isTip()) return t2;
  if (detail::isSingle(t1)) return detail::insertGo(t1.key(), t1.value(), t2);
  auto [l2, r2] = detail::splitGo(t1.key(), t2);
  Map<K, V, O> r1r2 = union_(t1.right(), r2);
  Map<K, V, O> l1l2 = union_(t1.left(), l2);
  if (l1l2.same(t1.left()) && r1r2.same(t1.right())) return t1;
  return link(t1.key(), t1.value(), std::move(l1l2), std::move(r1r2));
}

// The union of all maps of a range, earlier maps winning.
template <class R>
[[nodiscard]] auto unions(const R& maps) {
  using M = std::remove_cvref_t<zelbase::RangeValue<R>>;
  M acc;
  for (const M& m : maps) acc = union_(acc, m);
  return acc;
}
template <class K, class V, class O>
[[nodiscard]] Map<K, V, O> unions(std::initializer_list<Map<K, V, O>> maps) {
  Map<K, V, O> acc;
  for (const Map<K, V, O>& m : maps) acc = union_(acc, m);
  return acc;
}

namespace detail {

template <class K, class V, class O, class G>
Map<K, V, O> unionWithGo(G& g, const Map<K, V, O>& t1, const Map<K, V, O>& t2) {
  // g(key1, value1 cell, value2 cell) gives the deferred combined cell.
  if (t2.isTip()) return t1;
  if (isSingle(t2)) {
    const K& k = t2.key();
    const zelbase::Lazy<V>& x = t2.value();
    auto present = [&](const Node<K, V, O>& n) { return std::pair<K, zelbase::Lazy<V>>(n.key, g(n.key, n.value, x)); };
    return insertWithGo(k, x, t1, present);
  }
  if (t1.isTip()) return t2;
  if (isSingle(t1)) {
    const K& k = t1.key();
    const zelbase::Lazy<V>& x = t1.value();
    auto present = [&](const Node<K, V, O>& n) { return std::pair<K, zelbase::Lazy<V>>(k, g(k, x, n.value)); };
    return insertWithGo(k, x, t2, present);
  }
  SplitLookup<K, V, O> s = splitLookupGo(t1.key(), t2);
  Map<K, V, O> r = unionWithGo(g, t1.right(), s.upper);
  Map<K, V, O> l = unionWithGo(g, t1.left(), s.lower);
  if (!s.found) return link(t1.key(), t1.value(), std::move(l), std::move(r));
  return link(t1.key(), g(t1.key(), t1.value(), *s.found), std::move(l), std::move(r));
}

}  // namespace detail

// All keys of both; on equal keys the first map's key and the deferred f(x1, x2).
template <class K, class V, class O, class F>
[[nodiscard]] Map<K, V, O> unionWith(F f, const Map<K, V, O>& t1, const Map<K, V, O>& t2) {
  auto g = [&](const K&, const zelbase::Lazy<V>& a, const zelbase::Lazy<V>& b) {
    return detail::deferApply<V>(f, std::tuple<>(), a, b);
  };
  return detail::unionWithGo(g, t1, t2);
}

template <class K, class V, class O, class F>
[[nodiscard]] Map<K, V, O> unionWithKey(F f, const Map<K, V, O>& t1, const Map<K, V, O>& t2) {
  auto g = [&](const K& k, const zelbase::Lazy<V>& a, const zelbase::Lazy<V>& b) {
    return detail::deferApply<V>(f, std::tuple<K>(k), a, b);
  };
  return detail::unionWithGo(g, t1, t2);
}

// The maps of a range combined from left to right with unionWith f.
template <class F, class R>
[[nodiscard]] auto unionsWith(F f, const R& maps) {
  using M = std::remove_cvref_t<zelbase::RangeValue<R>>;
  M acc;
  for (const M& m : maps) acc = unionWith(f, acc, m);
  return acc;
}
template <class F, class K, class V, class O>
[[nodiscard]] Map<K, V, O> unionsWith(F f, std::initializer_list<Map<K, V, O>> maps) {
  Map<K, V, O> acc;
  for (const Map<K, V, O>& m : maps) acc = unionWith(f, acc, m);
  return acc;
}

// `\\` and difference: the entries of t1 whose keys are not in t2.
template <class K, class V, class W, class O>
[[nodiscard]] Map<K, V, O> difference(const Map<K, V, O>& t1, const Map<K, W, O>& t2) {
  if (t1.isTip()) return t1;
  if (t2.isTip()) return t1;
  auto [l1, r1] = detail::splitGo(t2.key(), t1);
  Map<K, V, O> r = difference(r1, t2.right());
  Map<K, V, O> l = difference(l1, t2.left());
  if (l.size() + r.size() == t1.size()) return t1;
  return link2(std::move(l), std::move(r));
}

namespace detail {

template <class K, class V, class W, class O, class F>
Map<K, V, O> differenceWithGo(F& f, const Map<K, V, O>& t1, const Map<K, W, O>& t2) {
  // f(key1, value1 cell, value2 cell) gives the optional new cell, called now.
  if (t2.isTip()) return t1;
  if (t1.isTip()) return t1;
  SplitLookup<K, W, O> s = splitLookupGo(t1.key(), t2);
  Map<K, V, O> r = differenceWithGo(f, t1.right(), s.upper);
  Map<K, V, O> l = differenceWithGo(f, t1.left(), s.lower);
  if (!s.found) return link(t1.key(), t1.value(), std::move(l), std::move(r));
  std::optional<zelbase::Lazy<V>> z = f(t1.key(), t1.value(), *s.found);
  if (!z) return link2(std::move(l), std::move(r));
  return link(t1.key(), *z, std::move(l), std::move(r));
}

}  // namespace detail

// For keys in both, f(x1, x2) called now: no value drops the key, a value replaces x1.
template <class K, class V, class W, class O, class F>
[[nodiscard]] Map<K, V, O> differenceWith(F f, const Map<K, V, O>& t1, const Map<K, W, O>& t2) {
  auto g = [&](const K&, const zelbase::Lazy<V>& a, const zelbase::Lazy<W>& b) {
    return detail::toOptCell<V>(f(detail::arg<F>(a), detail::arg<F>(b)));
  };
  return detail::differenceWithGo(g, t1, t2);
}

template <class K, class V, class W, class O, class F>
[[nodiscard]] Map<K, V, O> differenceWithKey(F f, const Map<K, V, O>& t1, const Map<K, W, O>& t2) {
  auto g = [&](const K& k, const zelbase::Lazy<V>& a, const zelbase::Lazy<W>& b) {
    return detail::toOptCell<V>(f(k, detail::arg<F>(a), detail::arg<F>(b)));
  };
  return detail::differenceWithGo(g, t1, t2);
}

// The entries of t1 whose keys are in t2.
template <class K, class V, class W, class O>
[[nodiscard]] Map<K, V, O> intersection(const Map<K, V, O>& t1, const Map<K, W, O>& t2) {
  if (t1.isTip()) return t1;
  if (t2.isTip()) return Map<K, V, O>();
  detail::SplitMember<K, W, O> s = detail::splitMemberGo(t1.key(), t2);
  Map<K, V, O> l = intersection(t1.left(), s.lower);
  Map<K, V, O> r = intersection(t1.right(), s.upper);
  if (s.found) {
    if (l.same(t1.left()) && r.same(t1.right())) return t1;
    return link(t1.key(), t1.value(), std::move(l), std::move(r));
  }
  return link2(std::move(l), std::move(r));
}

namespace detail {

template <class K, class V, class W, class X, class O, class G>
Map<K, X, O> intersectionWithGo(G& g, const Map<K, V, O>& t1, const Map<K, W, O>& t2) {
  if (t1.isTip() || t2.isTip()) return Map<K, X, O>();
  SplitLookup<K, W, O> s = splitLookupGo(t1.key(), t2);
  Map<K, X, O> l = intersectionWithGo<K, V, W, X, O>(g, t1.left(), s.lower);
  Map<K, X, O> r = intersectionWithGo<K, V, W, X, O>(g, t1.right(), s.upper);
  if (!s.found) return link2(std::move(l), std::move(r));
  return link(t1.key(), g(t1.key(), t1.value(), *s.found), std::move(l), std::move(r));
}

template <class F, class... A>
using ResultValue = UnlazyT<std::invoke_result_t<F&, A...>>;

template <class F, class V>
using CellOrValue = std::conditional_t<takesCells<F>, const zelbase::Lazy<V>&, const V&>;

}  // namespace detail

// Keys of both, each with the deferred f(x1, x2) and the first map's key.
template <class K, class V, class W, class O, class F,
          class X = detail::ResultValue<F, detail::CellOrValue<F, V>, detail::CellOrValue<F, W>>>
[[nodiscard]] Map<K, X, O> intersectionWith(F f, const Map<K, V, O>& t1, const Map<K, W, O>& t2) {
  auto g = [&](const K&, const zelbase::Lazy<V>& a, const zelbase::Lazy<W>& b) {
    return detail::deferApply<X>(f, std::tuple<>(), a, b);
  };
  return detail::intersectionWithGo<K, V, W, X, O>(g, t1, t2);
}

template <class K, class V, class W, class O, class F,
          class X = detail::ResultValue<F, const K&, detail::CellOrValue<F, V>, detail::CellOrValue<F, W>>>
[[nodiscard]] Map<K, X, O> intersectionWithKey(F f, const Map<K, V, O>& t1, const Map<K, W, O>& t2) {
  auto g = [&](const K& k, const zelbase::Lazy<V>& a, const zelbase::Lazy<W>& b) {
    return detail::deferApply<X>(f, std::tuple<K>(k), a, b);
  };
  return detail::intersectionWithGo<K, V, W, X, O>(g, t1, t2);
}

// True when no key is in both.
template <class K, class V, class W, class O>
[[nodiscard]] bool disjoint(const Map<K, V, O>& t1, const Map<K, W, O>& t2) {
  if (t1.isTip() || t2.isTip()) return true;
  if (detail::isSingle(t1)) return !member(t1.key(), t2);
  detail::SplitMember<K, W, O> s = detail::splitMemberGo(t1.key(), t2);
  if (s.found) return false;
  return disjoint(t1.left(), s.lower) && disjoint(t1.right(), s.upper);
}

// ---------------------------------------------------------------------------------------
// Restriction by a set of keys

// The entries whose keys are not in the set: the map is split at the set's elements.
template <class K, class V, class O>
[[nodiscard]] Map<K, V, O> withoutKeys(const Map<K, V, O>& m, const vorel::Data::Set::Internal::Set<K, O>& s) {
  if (m.isTip()) return m;
  if (s.isTip()) return m;
  detail::SplitMember<K, V, O> sm = detail::splitMemberGo(s.element(), m);
  Map<K, V, O> r = withoutKeys(sm.upper, s.right());
  Map<K, V, O> l = withoutKeys(sm.lower, s.left());
  if (!sm.found && l.same(sm.lower) && r.same(sm.upper)) return m;
  return link2(std::move(l), std::move(r));
}

// The entries whose keys are in the set: the set is split at the map's keys.
template <class K, class V, class O>
[[nodiscard]] Map<K, V, O> restrictKeys(const Map<K, V, O>& m, const vorel::Data::Set::Internal::Set<K, O>& s) {
  if (m.isTip()) return m;
  if (s.isTip()) return Map<K, V, O>();
  auto [ls, found, rs] = vorel::Data::Set::Internal::splitMember(m.key(), s);
  Map<K, V, O> l = restrictKeys(m.left(), ls);
  Map<K, V, O> r = restrictKeys(m.right(), rs);
  if (found) {
    if (l.same(m.left()) && r.same(m.right())) return m;
    return link(m.key(), m.value(), std::move(l), std::move(r));
  }
  return link2(std::move(l), std::move(r));
}

// ---------------------------------------------------------------------------------------
// Submaps

namespace detail {

template <class K, class V, class W, class O, class F>
bool submapGo(F& f, const Map<K, V, O>& t1, const Map<K, W, O>& t2) {
  if (t1.isTip()) return true;
  if (t2.isTip()) return false;
  if (isSingle(t1)) {
    auto y = lookup(t1.key(), t2);
    if (!y) return false;
    return static_cast<bool>(f(arg<F>(t1.value()), arg<F>(*y)));
  }
  SplitLookup<K, W, O> s = splitLookupGo(t1.key(), t2);
  if (!s.found) return false;
  if (!static_cast<bool>(f(arg<F>(t1.value()), arg<F>(*s.found)))) return false;
  if (t1.left().size() > s.lower.size() || t1.right().size() > s.upper.size()) return false;
  return submapGo(f, t1.left(), s.lower) && submapGo(f, t1.right(), s.upper);
}

}  // namespace detail

// `submap'`: the submap walk alone, without the size test.
template <class K, class V, class W, class O, class F>
[[nodiscard]] bool submap_(F f, const Map<K, V, O>& t1, const Map<K, W, O>& t2) {
  return detail::submapGo(f, t1, t2);
}

template <class K, class V, class W, class O, class F>
[[nodiscard]] bool isSubmapOfBy(F f, const Map<K, V, O>& t1, const Map<K, W, O>& t2) {
  if (t1.isTip()) return true;
  if (t2.isTip()) return false;
  if (t2.size() >= t1.size()) return detail::submapGo(f, t1, t2);
  return false;
}

template <class K, class V, class W, class O, class F>
[[nodiscard]] bool isProperSubmapOfBy(F f, const Map<K, V, O>& t1, const Map<K, W, O>& t2) {
  if (t1.isTip()) return !t2.isTip();
  if (t2.isTip()) return false;
  if (t1.size() < t2.size()) return detail::submapGo(f, t1, t2);
  return false;
}

template <class K, class V, class O, class E = zelbase::Eq<V>>
[[nodiscard]] bool isSubmapOf(const Map<K, V, O>& t1, const Map<K, V, O>& t2) {
  return isSubmapOfBy([](const V& a, const V& b) { return E::eq(a, b); }, t1, t2);
}

template <class K, class V, class O, class E = zelbase::Eq<V>>
[[nodiscard]] bool isProperSubmapOf(const Map<K, V, O>& t1, const Map<K, V, O>& t2) {
  return isProperSubmapOfBy([](const V& a, const V& b) { return E::eq(a, b); }, t1, t2);
}

// ---------------------------------------------------------------------------------------
// mergeWithKey

namespace detail {

// The least (Max: greatest) key of a non-empty map.
template <bool Max, class K, class V, class O>
const K& extremeKey(const Map<K, V, O>& m) {
  const Node<K, V, O>* n = m.node();
  for (;;) {
    const Node<K, V, O>* next = Max ? n->right.node() : n->left.node();
    if (!next) return n->key;
    n = next;
  }
}

// Whether every key of r lies within the range of the piece's keys (r is empty when the
// piece is). A client's result for a piece of a merge is joined where the piece stood,
// between its neighbours, so a key outside that range would put the result out of order.
template <class K, class Z, class X, class O>
bool keysWithin(const Map<K, Z, O>& r, const Map<K, X, O>& piece) {
  if (r.isTip()) return true;
  using P = zelbase::PolicyFor<O, K>;
  return !piece.isTip() && P::compare(extremeKey<false>(r), extremeKey<false>(piece)) != zelbase::Ordering::LT &&
         P::compare(extremeKey<true>(r), extremeKey<true>(piece)) != zelbase::Ordering::GT;
}

inline constexpr const char* only1Message =
    "mergeWithKey: Given function only1 does not fulfill required conditions (see documentation)";
inline constexpr const char* only2Message =
    "mergeWithKey: Given function only2 does not fulfill required conditions (see documentation)";

// only1 or only2 of a piece, its result checked to stay within the piece.
template <class X, class G, class K, class V, class O>
Map<K, X, O> onlyPiece(G& g, const Map<K, V, O>& t, const char* message) {
  Map<K, X, O> r = g(t);
  if (!keysWithin(r, t)) zelbase::raise(message);
  return r;
}

template <class K, class V, class W, class X, class O, class F, class G1, class G2>
Map<K, X, O> mergeWithKeyGo(F& f, G1& g1, G2& g2, const Map<K, V, O>& t1, const Map<K, W, O>& t2) {
  if (t1.isTip()) return onlyPiece<X>(g2, t2, only2Message);
  if (t2.isTip()) return onlyPiece<X>(g1, t1, only1Message);
  const K& k = t1.key();
  const zelbase::Lazy<V>& x = t1.value();
  SplitLookup<K, W, O> s = splitLookupGo(k, t2);
  if (!s.found) {
    Map<K, X, O> one = g1(leaf<K, V, O>(k, x));
    if (one.isTip()) {
      Map<K, X, O> r = mergeWithKeyGo<K, V, W, X, O>(f, g1, g2, t1.right(), s.upper);
      Map<K, X, O> l = mergeWithKeyGo<K, V, W, X, O>(f, g1, g2, t1.left(), s.lower);
      return link2(std::move(l), std::move(r));
    }
    if (!isSingle(one)) zelbase::raise(only1Message);
    Map<K, X, O> r = mergeWithKeyGo<K, V, W, X, O>(f, g1, g2, t1.right(), s.upper);
    Map<K, X, O> l = mergeWithKeyGo<K, V, W, X, O>(f, g1, g2, t1.left(), s.lower);
    return link(k, one.value(), std::move(l), std::move(r));
  }
  std::optional<zelbase::Lazy<X>> z = toOptCell<X>(f(k, arg<F>(x), arg<F>(*s.found)));
  Map<K, X, O> r = mergeWithKeyGo<K, V, W, X, O>(f, g1, g2, t1.right(), s.upper);
  Map<K, X, O> l = mergeWithKeyGo<K, V, W, X, O>(f, g1, g2, t1.left(), s.lower);
  if (!z) return link2(std::move(l), std::move(r));
  return link(k, *z, std::move(l), std::move(r));
}

}  // namespace detail

// f(k, x1, x2) (called now) decides a key in both maps; only1 and only2 map the pieces
// found in one map only. only1 of a one-entry map must give at most one entry.
template <class K, class V, class W, class O, class F, class G1, class G2,
          class X = typename std::invoke_result_t<G1&, const Map<K, V, O>&>::mapped_type>
[[nodiscard]] Map<K, X, O> mergeWithKey(F f, G1 only1, G2 only2, const Map<K, V, O>& t1, const Map<K, W, O>& t2) {
  return detail::mergeWithKeyGo<K, V, W, X, O>(f, only1, only2, t1, t2);
}

}  // namespace vorel::Data::Map::Internal
