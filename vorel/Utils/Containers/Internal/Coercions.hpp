#pragma once
// Composition through a representation-preserving conversion.
//
// composeCoerce(f, g) stands for "f after g" where g only wraps a value in a one-field
// wrapper or unwraps it, so the composition is f itself viewed on g's argument: the
// result is f, and g is never called, copied into the result or examined.
// composeCoerce2(f, g) is the second form of the same composition; it too gives f.

#include <type_traits>
#include <utility>

namespace vorel::Utils::Containers::Internal::Coercions {

template <class F, class G>
[[nodiscard]] constexpr std::decay_t<F> composeCoerce(F&& f, const G&) {
  return std::forward<F>(f);
}

template <class F, class G>
[[nodiscard]] constexpr std::decay_t<F> composeCoerce2(F&& f, const G&) {
  return std::forward<F>(f);
}

}  // namespace vorel::Utils::Containers::Internal::Coercions
