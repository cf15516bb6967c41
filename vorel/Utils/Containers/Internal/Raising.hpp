#pragma once
// The raises of the containers' partial operations, with what each knows beside its fixed
// message (zelbase::ErrorInfo): the text form of the key or element that was not found,
// or the index given and the size it had to fall within. The text form is made only when
// raising, so a lookup that succeeds pays nothing for it; the raises are out of line and
// marked cold to keep the lookups' own code small.

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "zelbase/Error.hpp"
#include "zelbase/Show.hpp"

namespace vorel::Utils::Containers::Internal::Raising {

namespace detail {

// Whether show(x) certainly compiles for a T. The text forms of class templates are
// declared for any arguments and fail only inside their bodies, so a class template is
// taken only when it is one of the standard structures below and its arguments are
// shown in turn; any other class template gives no text form (the error then carries
// none), and everything else is shown when it has a text form.
template <class T>
struct Shown : std::bool_constant<zelbase::Showable<T>> {};
template <template <class...> class C, class... As>
struct Shown<C<As...>> : std::false_type {};
template <class A, class B>
struct Shown<std::pair<A, B>> : std::bool_constant<Shown<A>::value && Shown<B>::value> {};
template <class... Ts>
struct Shown<std::tuple<Ts...>> : std::bool_constant<(Shown<Ts>::value && ...)> {};
template <class T>
struct Shown<std::optional<T>> : Shown<T> {};
template <class T>
struct Shown<std::vector<T>> : Shown<T> {};
template <>
struct Shown<std::string> : std::true_type {};
template <>
struct Shown<std::u32string> : std::true_type {};

}  // namespace detail

// The text form of x for an error's detail: empty when its type has none, or when making
// it fails (the error being raised is the one the caller gets).
template <class T>
[[nodiscard]] std::string keyText(const T& x) noexcept {
  if constexpr (detail::Shown<T>::value) {
    try {
      return zelbase::show(x);
    } catch (...) {
    }
  }
  return std::string();
}

// Raises message for a key or element that is not there, with its text form as detail.
template <class T>
[[noreturn, gnu::cold, gnu::noinline]] void missing(const char* message, const T& key, zelbase::SourceLocation where) {
  zelbase::raise(message, zelbase::ErrorInfo{keyText(key), std::nullopt, std::nullopt}, where);
}

// Raises message for an index outside [0, size), with the index as position and the size
// as length.
[[noreturn, gnu::cold, gnu::noinline]] inline void badIndex(std::string message, std::int64_t index, std::int64_t size,
                                                            zelbase::SourceLocation where) {
  zelbase::raise(std::move(message), zelbase::ErrorInfo{std::string(), index, size}, where);
}

}  // namespace vorel::Utils::Containers::Internal::Raising
