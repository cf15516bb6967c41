#pragma once
// Part of the module vorel::Data::Set::Internal (included by Internal.hpp): filtering,
// partitioning and mapping: filter, partition, the span of a monotone predicate, map and
// mapMonotonic.
//
// Filtering gives back a subtree in which nothing was dropped; map orders its results by
// the given ordering and builds from a list, mapMonotonic keeps the shape.
//
// Recursion: one frame per level of the tree (the walks recurse into both subtrees, one at
// a time), at most the tree height.

#include <cstdint>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "zelbase/Internal/Functional.hpp"
#include "zelbase/Ord.hpp"
#include "vorel/Utils/Containers/Internal/StrictPair.hpp"
#include "vorel/Data/Set/Internal/Tree.hpp"
#include "vorel/Data/Set/Internal/Construction.hpp"

namespace vorel::Data::Set::Internal {

// ---------------------------------------------------------------------------------------
// Filtering, partitioning and mapping

template <class P, class T, class O>
[[nodiscard]] Set<T, O> filter(P&& p, const Set<T, O>& t) {
  if (t.isTip()) return t;
  Set<T, O> fr = filter(p, t.right());
  Set<T, O> fl = filter(p, t.left());
  if (zelbase::invoke(p, t.element())) {
    if (fl.same(t.left()) && fr.same(t.right())) return t;
    return link<T, O>(t.element(), std::move(fl), std::move(fr));
  }
  return merge(fl, fr);
}

template <class P, class T, class O>
[[nodiscard]] std::pair<Set<T, O>, Set<T, O>> partition(P&& p, const Set<T, O>& t) {
  if (t.isTip()) return {t, t};
  auto [l1, l2] = partition(p, t.left());
  auto [r1, r2] = partition(p, t.right());
  if (zelbase::invoke(p, t.element())) {
    Set<T, O> yes =
        (l1.same(t.left()) && r1.same(t.right())) ? t : link<T, O>(t.element(), std::move(l1), std::move(r1));
    return {std::move(yes), merge(l2, r2)};
  }
  Set<T, O> no =
      (l2.same(t.left()) && r2.same(t.right())) ? t : link<T, O>(t.element(), std::move(l2), std::move(r2));
  return {merge(l1, r1), std::move(no)};
}

// For a predicate that holds on a prefix of the ascending order: (that prefix, the rest).
template <class P, class T, class O>
[[nodiscard]] std::pair<Set<T, O>, Set<T, O>> spanAntitone(P&& p, const Set<T, O>& t) {
  if (t.isTip()) return {t, t};
  if (zelbase::invoke(p, t.element())) {
    auto [u, v] = spanAntitone(p, t.right());
    return {link<T, O>(t.element(), t.left(), std::move(u)), std::move(v)};
  }
  auto [u, v] = spanAntitone(p, t.left());
  return {std::move(u), link<T, O>(t.element(), std::move(v), t.right())};
}

template <class P, class T, class O>
[[nodiscard]] Set<T, O> takeWhileAntitone(P&& p, const Set<T, O>& t) {
  if (t.isTip()) return t;
  if (zelbase::invoke(p, t.element())) return link<T, O>(t.element(), t.left(), takeWhileAntitone(p, t.right()));
  return takeWhileAntitone(p, t.left());
}

template <class P, class T, class O>
[[nodiscard]] Set<T, O> dropWhileAntitone(P&& p, const Set<T, O>& t) {
  if (t.isTip()) return t;
  if (zelbase::invoke(p, t.element())) return dropWhileAntitone(p, t.right());
  return link<T, O>(t.element(), dropWhileAntitone(p, t.left()), t.right());
}

namespace detail {

template <class O2, class U>
using OrdOr = std::conditional_t<std::is_void_v<O2>, zelbase::Ord<U>, O2>;

template <class U, class O2, class F, class T, class O>
Set<U, O2> mapMonotonicGo(F& f, const Set<T, O>& t) {
  if (t.isTip()) return Set<U, O2>();
  U y = zelbase::invoke(f, t.element());
  Set<U, O2> ml = mapMonotonicGo<U, O2>(f, t.left());
  Set<U, O2> mr = mapMonotonicGo<U, O2>(f, t.right());
  return Bin<U, O2>(t.size(), y, std::move(ml), std::move(mr));
}

}  // namespace detail

// The set of f's results, ordered by O2 (default zelbase::Ord of the result type); of
// elements mapped to equal results, the result for the larger element is kept.
template <class O2 = void, class F, class T, class O>
[[nodiscard]] auto map(F&& f, const Set<T, O>& s) {
  using U = std::remove_cvref_t<std::invoke_result_t<F&, const T&>>;
  using OU = detail::OrdOr<O2, U>;
  std::vector<U> ys;
  ys.reserve(static_cast<std::size_t>(s.size()));
  for (const T& x : s) ys.push_back(zelbase::invoke(f, x));
  return fromList<U, OU>(ys);
}

// The same shape with every element replaced by f's result; f must keep the strict order
// (not checked: otherwise the result is an invalid, but still balanced, tree).
template <class O2 = void, class F, class T, class O>
[[nodiscard]] auto mapMonotonic(F&& f, const Set<T, O>& s) {
  using U = std::remove_cvref_t<std::invoke_result_t<F&, const T&>>;
  using OU = detail::OrdOr<O2, U>;
  return detail::mapMonotonicGo<U, OU>(f, s);
}

}  // namespace vorel::Data::Set::Internal
