#pragma once
// Part of the module vorel::Data::Set::Internal (included by Internal.hpp): the folds, in
// ascending order (foldr, foldl and their strict forms, the monoid folds), and the searches
// by element equality that the folding interface asks for.
//
// The accumulator is a plain value, so the lazy and the strict forms compute the same value
// the same way; a right fold whose step takes the rest as a zelbase::Lazy cell may stop
// early.
//
// Recursion: the folds recurse into one subtree at a time, at most the tree height; the
// deferred right fold nests one cell per element only as far as the step forces it.

#include <cstdint>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "zelbase/Internal/Functional.hpp"
#include "zelbase/Internal/Memory.hpp"
#include "zelbase/Lazy.hpp"
#include "zelbase/Semigroup.hpp"
#include "vorel/Utils/Containers/Internal/ClientArgs.hpp"
#include "vorel/Data/Set/Internal/Tree.hpp"
#include "vorel/Data/Set/Internal/Products.hpp"

namespace vorel::Data::Set::Internal {

// ---------------------------------------------------------------------------------------
// Folds (all visit the elements in ascending order; the accumulator is a plain value, so
// the lazy and the strict forms compute the same value the same way)

namespace detail {

template <class F, class B, class T, class O>
B foldrGo(F& f, B acc, const Set<T, O>& t) {
  if (t.isTip()) return acc;
  acc = foldrGo(f, std::move(acc), t.right());
  acc = zelbase::invoke(f, t.element(), std::move(acc));
  return foldrGo(f, std::move(acc), t.left());
}

template <class F, class B, class T, class O>
B foldlGo(F& f, B acc, const Set<T, O>& t) {
  if (t.isTip()) return acc;
  acc = foldlGo(f, std::move(acc), t.left());
  acc = zelbase::invoke(f, std::move(acc), t.element());
  return foldlGo(f, std::move(acc), t.right());
}

// The strict folds: the initial accumulator and every accumulator a step gives are
// evaluated (a zelbase::Lazy one is forced) before the next step.
template <class F, class B, class T, class O>
B foldrStrictGo(F& f, B acc, const Set<T, O>& t) {
  if (t.isTip()) return acc;
  acc = foldrStrictGo(f, std::move(acc), t.right());
  acc = zelbase::invoke(f, t.element(), std::move(acc));
  vorel::Utils::Containers::Internal::ClientArgs::evaluateAccumulator(acc);
  return foldrStrictGo(f, std::move(acc), t.left());
}

template <class F, class B, class T, class O>
B foldlStrictGo(F& f, B acc, const Set<T, O>& t) {
  if (t.isTip()) return acc;
  acc = foldlStrictGo(f, std::move(acc), t.left());
  acc = zelbase::invoke(f, std::move(acc), t.element());
  vorel::Utils::Containers::Internal::ClientArgs::evaluateAccumulator(acc);
  return foldlStrictGo(f, std::move(acc), t.right());
}

}  // namespace detail

namespace detail {

template <class M>
struct SecondParamLazy : std::false_type {};
template <class R, class A, class C, class... As>
struct SecondParamLazy<R (*)(A, C, As...)> : zelbase::IsLazy<std::remove_cvref_t<C>> {};
template <class R, class A, class C, class... As>
struct SecondParamLazy<R (*)(A, C, As...) noexcept> : zelbase::IsLazy<std::remove_cvref_t<C>> {};
template <class K, class R, class A, class C, class... As>
struct SecondParamLazy<R (K::*)(A, C, As...)> : zelbase::IsLazy<std::remove_cvref_t<C>> {};
template <class K, class R, class A, class C, class... As>
struct SecondParamLazy<R (K::*)(A, C, As...) const> : zelbase::IsLazy<std::remove_cvref_t<C>> {};
template <class K, class R, class A, class C, class... As>
struct SecondParamLazy<R (K::*)(A, C, As...) noexcept> : zelbase::IsLazy<std::remove_cvref_t<C>> {};
template <class K, class R, class A, class C, class... As>
struct SecondParamLazy<R (K::*)(A, C, As...) const noexcept> : zelbase::IsLazy<std::remove_cvref_t<C>> {};

// Whether a right-fold step declares its accumulator as a zelbase::Lazy cell.
template <class F, class = void>
struct TakesLazyRest : SecondParamLazy<std::decay_t<F>> {};
template <class F>
struct TakesLazyRest<F, std::void_t<decltype(&std::decay_t<F>::operator())>>
    : SecondParamLazy<decltype(&std::decay_t<F>::operator())> {};

// The right fold with the rest of the fold handed to the step as a deferred cell, built
// only when the step's cell is forced. A step that returns the rest cell itself (a tail
// call) is followed by the cell machinery without recursion.
template <class F, class B, class T, class O>
struct LazyRightFold {
  zelbase::detail::Shared<F> f;
  zelbase::detail::Shared<const B> z;
  Set<T, O> set;  // keeps the nodes the iterators point into alive

  zelbase::Lazy<B> from(typename Set<T, O>::const_iterator it) const {
    if (it == set.end()) return zelbase::Lazy<B>(*z);
    return zelbase::Lazy<B>::defer([self = *this, it]() {
      auto next = it;
      ++next;
      return zelbase::invoke(*self.f, *it, self.from(next));
    });
  }
};

}  // namespace detail

// f(x1, f(x2, ... f(xn, z))). A step whose second parameter is a zelbase::Lazy<B> receives
// the rest of the fold unevaluated, so it may stop early (and should return the rest cell
// itself, not its forced value, to pass on); any other step is applied strictly from the
// greatest element down.
template <class F, class B, class T, class O>
[[nodiscard]] B foldr(F&& f, B z, const Set<T, O>& s) {
  if constexpr (detail::TakesLazyRest<F>::value) {
    using G = std::decay_t<F>;
    detail::LazyRightFold<G, B, T, O> fold{zelbase::detail::makeShared<G>(std::forward<F>(f)),
                                           zelbase::detail::makeShared<const B>(std::move(z)), s};
    return fold.from(s.begin()).force();
  } else {
    return detail::foldrGo(f, std::move(z), s);
  }
}
// f(... f(f(z, x1), x2) ..., xn), computed from the least element up.
template <class F, class B, class T, class O>
[[nodiscard]] B foldl(F&& f, B z, const Set<T, O>& s) {
  return detail::foldlGo(f, std::move(z), s);
}
// `foldr'`, `foldl'`: strict; the initial accumulator and every accumulator a step gives
// are evaluated before the next step, so no deferred accumulator builds up.
template <class F, class B, class T, class O>
[[nodiscard]] B foldr_(F&& f, B z, const Set<T, O>& s) {
  vorel::Utils::Containers::Internal::ClientArgs::evaluateAccumulator(z);
  return detail::foldrStrictGo(f, std::move(z), s);
}
template <class F, class B, class T, class O>
[[nodiscard]] B foldl_(F&& f, B z, const Set<T, O>& s) {
  vorel::Utils::Containers::Internal::ClientArgs::evaluateAccumulator(z);
  return detail::foldlStrictGo(f, std::move(z), s);
}
// The module's fold: foldr.
template <class F, class B, class T, class O>
[[nodiscard]] B fold(F&& f, B z, const Set<T, O>& s) {
  return foldr(std::forward<F>(f), std::move(z), s);
}

namespace detail {

template <class M, class F, class T, class O>
M foldMapGo(F& f, const Set<T, O>& t) {
  if (t.isTip()) return zelbase::Monoid<M>::mempty();
  if (t.size() == 1) return zelbase::invoke(f, t.element());
  M l = foldMapGo<M>(f, t.left());
  M x = zelbase::invoke(f, t.element());
  M r = foldMapGo<M>(f, t.right());
  return zelbase::Semigroup<M>::append(l, zelbase::Semigroup<M>::append(x, r));
}

}  // namespace detail

// The monoid fold: Tip gives mempty, a one-element node its element, any other node
// fold(left) <> (element <> fold(right)).
template <class T, class O>
[[nodiscard]] T fold(const Set<T, O>& s) {
  zelbase::detail::Identity id;
  return detail::foldMapGo<T>(id, s);
}
template <class F, class T, class O>
[[nodiscard]] auto foldMap(F&& f, const Set<T, O>& s) {
  using M = std::remove_cvref_t<std::invoke_result_t<F&, const T&>>;
  return detail::foldMapGo<M>(f, s);
}
// Strict left monoid fold: acc <> f(x) for each element in ascending order.
template <class F, class T, class O>
[[nodiscard]] auto foldMap_(F&& f, const Set<T, O>& s) {
  using M = std::remove_cvref_t<std::invoke_result_t<F&, const T&>>;
  M acc = zelbase::Monoid<M>::mempty();
  for (const T& x : s) acc = zelbase::Semigroup<M>::append(acc, zelbase::invoke(f, x));
  return acc;
}

// f(x1, f(x2, ... f(x(n-1), xn))); the empty set raises "foldr1: empty structure".
template <class F, class T, class O>
[[nodiscard]] T foldr1(F&& f, const Set<T, O>& s) {
  if (s.isTip()) zelbase::raiseMessage("foldr1: empty structure");
  std::vector<const T*> desc;
  desc.reserve(static_cast<std::size_t>(s.size()));
  detail::descendingInto(s, desc);
  T acc = *desc.front();
  for (std::size_t i = 1; i < desc.size(); ++i) acc = zelbase::invoke(f, *desc[i], std::move(acc));
  return acc;
}

// f(... f(f(x1, x2), x3) ..., xn); the empty set raises "foldl1: empty structure".
template <class F, class T, class O>
[[nodiscard]] T foldl1(F&& f, const Set<T, O>& s) {
  if (s.isTip()) zelbase::raiseMessage("foldl1: empty structure");
  auto it = s.begin();
  T acc = *it;
  for (++it; it != s.end(); ++it) acc = zelbase::invoke(f, std::move(acc), *it);
  return acc;
}

template <class T, class O>
[[nodiscard]] std::int64_t length(const Set<T, O>& s) noexcept {
  return s.size();
}

namespace detail {

template <class T, class O>
bool elemGo(const T& x, const Set<T, O>& t) {
  if (t.isTip()) return false;
  if (eqElem<O>(x, t.element())) return true;
  return elemGo(x, t.left()) || elemGo(x, t.right());
}

}  // namespace detail

// Linear search with element equality (not the ordering): node, left subtree, right.
template <class T, class O>
[[nodiscard]] bool elem(const std::type_identity_t<T>& x, const Set<T, O>& s) {
  return detail::elemGo<T, O>(x, s);
}

// The folding interface's maximum and minimum: findMax and findMin.
template <class T, class O>
[[nodiscard]] T maximum(const Set<T, O>& s, zelbase::SourceLocation where = zelbase::SourceLocation::current()) {
  return findMax(s, where);
}
template <class T, class O>
[[nodiscard]] T minimum(const Set<T, O>& s, zelbase::SourceLocation where = zelbase::SourceLocation::current()) {
  return findMin(s, where);
}

template <class T, class O>
[[nodiscard]] T sum(const Set<T, O>& s) {
  T acc = T(0);
  for (const T& x : s) acc = acc + x;
  return acc;
}
template <class T, class O>
[[nodiscard]] T product(const Set<T, O>& s) {
  T acc = T(1);
  for (const T& x : s) acc = acc * x;
  return acc;
}

}  // namespace vorel::Data::Set::Internal
