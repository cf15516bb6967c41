#pragma once
// The call helpers the headers use in place of <functional>, which is costly to include
// (it brings the searchers, and with them the hash tables, arrays and algorithms):
//   zelbase::invoke(f, args...)   calls f like std::invoke: a callable object directly; a
//                                 pointer to member on an object, a reference wrapper or a
//                                 pointer to one;
//   zelbase::detail::Identity     returns its argument unchanged (as std::identity does).
// Only the light standard headers are included here.

#include <type_traits>
#include <utility>

namespace zelbase {

namespace detail {

// A pointer to member M of C applied to t: on t itself when t is a C, on what t.get()
// refers to when t wraps a reference to a C, else on *t.
template <class M, class C, class T, class... A>
constexpr decltype(auto) invokeMember(M C::*pm, T&& t, A&&... a) {
  using U = std::remove_cvref_t<T>;
  if constexpr (std::is_base_of_v<C, U>) {
    if constexpr (std::is_function_v<M>)
      return (std::forward<T>(t).*pm)(std::forward<A>(a)...);
    else
      return std::forward<T>(t).*pm;
  } else if constexpr (requires { requires std::is_lvalue_reference_v<decltype(t.get())>; requires std::is_base_of_v<C, std::remove_cvref_t<decltype(t.get())>>; }) {
    if constexpr (std::is_function_v<M>)
      return (t.get().*pm)(std::forward<A>(a)...);
    else
      return t.get().*pm;
  } else {
    if constexpr (std::is_function_v<M>)
      return ((*std::forward<T>(t)).*pm)(std::forward<A>(a)...);
    else
      return (*std::forward<T>(t)).*pm;
  }
}

}  // namespace detail

template <class F, class... A>
  requires std::is_invocable_v<F, A...>
constexpr std::invoke_result_t<F, A...> invoke(F&& f, A&&... a) noexcept(std::is_nothrow_invocable_v<F, A...>) {
  if constexpr (std::is_member_pointer_v<std::remove_cvref_t<F>>)
    return detail::invokeMember(f, std::forward<A>(a)...);
  else
    return std::forward<F>(f)(std::forward<A>(a)...);
}

namespace detail {
struct Identity {
  template <class T>
  [[nodiscard]] constexpr T&& operator()(T&& t) const noexcept {
    return std::forward<T>(t);
  }
  using is_transparent = void;
};
}  // namespace detail

}  // namespace zelbase
