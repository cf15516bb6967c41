#pragma once
// The strict pair: both fields are always evaluated values, never deferred ones. It is
// the internal result of the split, partition and minimum/maximum-extraction walks.
//
// Construction: sp(first, second). Plain values are stored as they are (they are already
// evaluated); a zelbase::Lazy argument is forced, the first before the second, and its value
// is stored, so when both would fail the first one's error is the one raised. The
// aggregate form StrictPair<A, B>{first, second} evaluates its initialisers left to right
// as well; a plain function call does not fix the order of its argument expressions, so
// code whose two field computations may both fail builds the pair from cells or braces.

#include <type_traits>
#include <utility>

#include "zelbase/Lazy.hpp"

namespace vorel::Utils::Containers::Internal::StrictPair {

template <class A, class B>
struct StrictPair {
  A first;
  B second;
};

template <class A, class B>
StrictPair(A, B) -> StrictPair<A, B>;

namespace detail {

template <class T>
struct Strict { using type = std::remove_cvref_t<T>; };
template <class T>
struct Strict<zelbase::Lazy<T>> { using type = T; };
template <class T>
using StrictT = typename Strict<std::remove_cvref_t<T>>::type;

// The evaluated value of an argument: a cell is forced, a plain value passes through.
template <class T>
decltype(auto) evaluate(T&& x) {
  if constexpr (zelbase::isLazy<T>) {
    return x.force();
  } else {
    return std::forward<T>(x);
  }
}

}  // namespace detail

// The pair constructor: evaluates the first field, then the second, then stores both.
template <class A, class B>
[[nodiscard]] StrictPair<detail::StrictT<A>, detail::StrictT<B>> sp(A&& a, B&& b) {
  decltype(auto) x = detail::evaluate(std::forward<A>(a));
  decltype(auto) y = detail::evaluate(std::forward<B>(b));
  return {std::forward<decltype(x)>(x), std::forward<decltype(y)>(y)};
}

// The ordinary pair with the same components in the same order.
template <class A, class B>
[[nodiscard]] std::pair<A, B> toPair(const StrictPair<A, B>& p) {
  return {p.first, p.second};
}
template <class A, class B>
[[nodiscard]] std::pair<A, B> toPair(StrictPair<A, B>&& p) {
  return {std::move(p.first), std::move(p.second)};
}

}  // namespace vorel::Utils::Containers::Internal::StrictPair
