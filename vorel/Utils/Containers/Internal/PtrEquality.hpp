#pragma once
// Identity tests: "the very same object", the short-cut that lets an operation return its
// input when it changed nothing. Neither argument is examined beyond its identity and no
// deferred value is forced. A true answer always means the same object; a false answer
// proves nothing (callers then rebuild), so it is used only as a short-cut.
//
// What counts as the same object:
//   - zelbase::Ref<T> (a node reference, null for the empty structure): the same node, or
//     both null;
//   - plain pointers: the same address;
//   - zelbase::Lazy<T>: the same deferred cell, or the very same Lazy object. A cell and a
//     ready value holding its computed result compare as different, and so do two ready
//     values, which are separate copies;
//   - any other value: the very same object in memory (the same address).

#include <type_traits>

#include "zelbase/Internal/Memory.hpp"
#include "zelbase/Lazy.hpp"
#include "zelbase/Ref.hpp"

namespace vorel::Utils::Containers::Internal::PtrEquality {

namespace detail {

// The word that identifies a value: its node, pointer or cell; null when it has none of
// its own (a ready Lazy value).
template <class T>
const void* identity(const zelbase::Ref<T>& r) noexcept {
  return static_cast<const void*>(r.get());
}
template <class T>
const void* identity(T* const& p) noexcept {
  return static_cast<const void*>(p);
}
template <class T>
const void* identity(const zelbase::Lazy<T>& x) noexcept {
  return static_cast<const void*>(x.cell().get());
}

template <class T>
concept HasIdentity = requires(const T& x) { detail::identity(x); };

template <class T>
struct IsLazy : std::false_type {};
template <class T>
struct IsLazy<zelbase::Lazy<T>> : std::true_type {};

}  // namespace detail

// Whether a and b are the very same object (see above).
template <class T>
[[nodiscard]] bool ptrEq(const T& a, const T& b) noexcept {
  if constexpr (detail::IsLazy<T>::value) {
    return std::addressof(a) == std::addressof(b) || a.sameCell(b);
  } else if constexpr (detail::HasIdentity<T>) {
    return detail::identity(a) == detail::identity(b);
  } else {
    return std::addressof(a) == std::addressof(b);
  }
}

// The same test for two values whose types may differ: the same node, pointer or cell.
template <class T, class U>
[[nodiscard]] bool hetPtrEq(const T& a, const U& b) noexcept {
  if constexpr (std::is_same_v<T, U>) {
    return ptrEq(a, b);
  } else if constexpr (detail::HasIdentity<T> && detail::HasIdentity<U>) {
    const void* ia = detail::identity(a);
    const void* ib = detail::identity(b);
    if constexpr (detail::IsLazy<T>::value || detail::IsLazy<U>::value) {
      // A ready Lazy value has no identity of its own.
      if (ia == nullptr || ib == nullptr) return false;
    }
    return ia == ib;
  } else {
    return static_cast<const void*>(std::addressof(a)) == static_cast<const void*>(std::addressof(b));
  }
}

}  // namespace vorel::Utils::Containers::Internal::PtrEquality
