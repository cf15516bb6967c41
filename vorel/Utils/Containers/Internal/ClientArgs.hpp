#pragma once
// How a container hands a stored slot to a client function.
//
// Client functions receive stored values forced, except a parameter declared as a
// zelbase::Lazy, which receives the stored slot unforced (so a function may leave a value
// unevaluated, or a right fold may stop early). The parameter list is read off a callable
// with one non-template call operator, or a function pointer; a generic lambda has none and
// always receives forced values.

#include <cstddef>
#include <tuple>
#include <type_traits>

#include "zelbase/Lazy.hpp"

namespace vorel::Utils::Containers::Internal::ClientArgs {

// The parameter list of a callable as a std::tuple (void when it cannot be read off).
template <class M>
struct ParamList { using type = void; };
template <class R, class... A>
struct ParamList<R (*)(A...)> { using type = std::tuple<A...>; };
template <class R, class... A>
struct ParamList<R (*)(A...) noexcept> { using type = std::tuple<A...>; };
template <class C, class R, class... A>
struct ParamList<R (C::*)(A...)> { using type = std::tuple<A...>; };
template <class C, class R, class... A>
struct ParamList<R (C::*)(A...) const> { using type = std::tuple<A...>; };
template <class C, class R, class... A>
struct ParamList<R (C::*)(A...) noexcept> { using type = std::tuple<A...>; };
template <class C, class R, class... A>
struct ParamList<R (C::*)(A...) const noexcept> { using type = std::tuple<A...>; };
template <class F, class = void>
struct ParamsOf : ParamList<std::decay_t<F>> {};
template <class F>
struct ParamsOf<F, std::void_t<decltype(&std::decay_t<F>::operator())>>
    : ParamList<decltype(&std::decay_t<F>::operator())> {};

// True when parameter I of f is declared as a zelbase::Lazy.
template <class F, std::size_t I>
constexpr bool paramIsLazy() {
  using P = typename ParamsOf<F>::type;
  if constexpr (std::is_void_v<P>) {
    return false;
  } else if constexpr (I < std::tuple_size_v<P>) {
    return zelbase::isLazy<std::tuple_element_t<I, P>>;
  } else {
    return false;
  }
}

// True when the last parameter of f is declared as a zelbase::Lazy.
template <class F>
constexpr bool lastParamIsLazy() {
  using P = typename ParamsOf<F>::type;
  if constexpr (std::is_void_v<P>) {
    return false;
  } else if constexpr (std::tuple_size_v<P> == 0) {
    return false;
  } else {
    return zelbase::isLazy<std::tuple_element_t<std::tuple_size_v<P> - 1, P>>;
  }
}

// The argument at position I: the slot when that parameter is a Lazy, its value otherwise.
template <class F, std::size_t I, class T>
decltype(auto) argAt(const zelbase::Lazy<T>& c) {
  if constexpr (paramIsLazy<F, I>()) return (c);
  else
    return (c.force());
}

// An accumulator of a strict fold evaluated: a deferred one (a zelbase::Lazy) is forced,
// any other is a value already.
template <class B>
void evaluateAccumulator(const B& acc) {
  if constexpr (zelbase::isLazy<B>) (void)acc.force();
}

}  // namespace vorel::Utils::Containers::Internal::ClientArgs
