#pragma once
// Part of the module vorel::Data::Set::Internal (included by Internal.hpp): the set
// algebra: union, difference, intersection, the subset and disjointness tests.
//
// Each operation splits one set at the root of the other (divide and conquer) and joins the
// halves; an operation that changes nothing gives back its first set itself where it can.
//
// Recursion: on the subtrees of the first set plus one split path of the other, so at most
// the sum of their heights.

#include <iterator>
#include <cstdint>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "zelbase/Internal/Ranges.hpp"
#include "zelbase/NonEmpty.hpp"
#include "vorel/Data/Set/Internal/Tree.hpp"
#include "vorel/Data/Set/Internal/Lookup.hpp"

namespace vorel::Data::Set::Internal {

// ---------------------------------------------------------------------------------------
// Set algebra

// Every element of both; of two equal elements the one of t1.
template <class T, class O>
[[nodiscard]] Set<T, O> union_(const Set<T, O>& t1, const Set<T, O>& t2) {
  if (t2.isTip()) return t1;
  if (t2.size() == 1) return insertR<T, O>(t2.element(), t1);
  if (t1.isTip()) return t2;
  if (t1.size() == 1) return insert<T, O>(t1.element(), t2);
  StrictPair<Set<T, O>, Set<T, O>> halves = splitS<T, O>(t1.element(), t2);
  Set<T, O> r = union_(t1.right(), halves.second);
  Set<T, O> l = union_(t1.left(), halves.first);
  if (l.same(t1.left()) && r.same(t1.right())) return t1;
  return link<T, O>(t1.element(), std::move(l), std::move(r));
}

// The union of every set of the range, from the left; of equal elements the earliest.
template <zelbase::InputRange R>
[[nodiscard]] auto unions(R&& sets) {
  using S = std::remove_cvref_t<zelbase::RangeValue<R>>;
  S acc;
  for (auto&& s : sets) acc = union_(acc, static_cast<const S&>(s));
  return acc;
}
template <class T, class O>
[[nodiscard]] Set<T, O> unions(std::initializer_list<Set<T, O>> sets) {
  Set<T, O> acc;
  for (const Set<T, O>& s : sets) acc = union_(acc, s);
  return acc;
}

// The elements of t1 without an equal element in t2.
template <class T, class O>
[[nodiscard]] Set<T, O> difference(const Set<T, O>& t1, const Set<T, O>& t2) {
  if (t1.isTip()) return t1;
  if (t2.isTip()) return t1;
  StrictPair<Set<T, O>, Set<T, O>> halves = splitS<T, O>(t2.element(), t1);
  Set<T, O> dr = difference(halves.second, t2.right());
  Set<T, O> dl = difference(halves.first, t2.left());
  if (detail::plus(dl.size(), dr.size()) == t1.size()) return t1;
  return merge(dl, dr);
}

// The elements of t1 that have an equal element in t2 (t1's elements are kept).
template <class T, class O>
[[nodiscard]] Set<T, O> intersection(const Set<T, O>& t1, const Set<T, O>& t2) {
  if (t1.isTip()) return t1;
  if (t2.isTip()) return t2;
  auto [l2, found, r2] = splitMember<T, O>(t1.element(), t2);
  Set<T, O> il = intersection(t1.left(), l2);
  Set<T, O> ir = intersection(t1.right(), r2);
  if (found) {
    if (il.same(t1.left()) && ir.same(t1.right())) return t1;
    return link<T, O>(t1.element(), std::move(il), std::move(ir));
  }
  return merge(il, ir);
}

namespace detail {

// Whether x has an equal element in t (x on the left of every comparison).
template <class T, class O>
bool search(const T& x, const Set<T, O>& t) {
  return member<T, O>(x, t);
}

}  // namespace detail

template <class T, class O>
[[nodiscard]] bool disjoint(const Set<T, O>& t1, const Set<T, O>& t2) {
  if (t1.isTip()) return true;
  if (t2.isTip()) return true;
  if (t1.size() == 1) return !detail::search(t1.element(), t2);
  auto [l2, found, r2] = splitMember<T, O>(t1.element(), t2);
  if (found) return false;
  return disjoint(t1.left(), l2) && disjoint(t1.right(), r2);
}

// The subset test without the initial size test.
template <class T, class O>
[[nodiscard]] bool isSubsetOfX(const Set<T, O>& t1, const Set<T, O>& t2) {
  if (t1.isTip()) return true;
  if (t2.isTip()) return false;
  if (t1.size() == 1) return detail::search(t1.element(), t2);
  auto [l2, found, r2] = splitMember<T, O>(t1.element(), t2);
  if (!found) return false;
  if (t1.left().size() > l2.size()) return false;
  if (t1.right().size() > r2.size()) return false;
  return isSubsetOfX(t1.left(), l2) && isSubsetOfX(t1.right(), r2);
}

template <class T, class O>
[[nodiscard]] bool isSubsetOf(const Set<T, O>& t1, const Set<T, O>& t2) {
  return t1.size() <= t2.size() && isSubsetOfX(t1, t2);
}

template <class T, class O>
[[nodiscard]] bool isProperSubsetOf(const Set<T, O>& t1, const Set<T, O>& t2) {
  return t1.size() < t2.size() && isSubsetOfX(t1, t2);
}

// A non-empty range of sets intersected from the left; stops at the first empty result.
template <zelbase::InputRange R>
[[nodiscard]] auto intersectionsRange(R&& sets) {
  using S = std::remove_cvref_t<zelbase::RangeValue<R>>;
  auto it = std::ranges::begin(sets);
  auto last = std::ranges::end(sets);
  S acc = *it;
  for (++it; it != last; ++it) {
    if (acc.isTip()) return acc;
    acc = intersection(acc, static_cast<const S&>(*it));
  }
  return acc;
}
template <class T, class O>
[[nodiscard]] Set<T, O> intersections(const zelbase::NonEmpty<Set<T, O>>& sets) {
  return intersectionsRange(sets);
}

}  // namespace vorel::Data::Set::Internal
