#pragma once
// "The very same object": the short-cut test that lets an operation return its input
// when it changed nothing. A true answer always means the same value; a false answer
// proves nothing (callers only rebuild).
//   - the very same object (the same address), for every type;
//   - a type with its own identity test, a `noexcept` member `a.same(b)` or
//     `a.sameObject(b)` giving bool (the persistent containers and trees: the same root):
//     that test;
//   - node references: the same node;
//   - deferred values: the same cell, or two ready values that are the same object;
//   - trivially copyable values without padding (integers, characters, floating-point
//     numbers, enumerations, pointers): the same bits;
//   - anything else: false, unless SameObject is specialised for it.

#include <concepts>
#include <cstring>
#include <type_traits>

#include "zelbase/Internal/Memory.hpp"
#include "zelbase/Lazy.hpp"
#include "zelbase/Ref.hpp"

namespace zelbase {

template <class T>
[[nodiscard]] bool sameObject(const T& a, const T& b) noexcept;

namespace detail {
template <class T>
concept HasSameMember = requires(const T& a, const T& b) {
  { a.same(b) }
  noexcept->std::same_as<bool>;
};
template <class T>
concept HasSameObjectMember = requires(const T& a, const T& b) {
  { a.sameObject(b) }
  noexcept->std::same_as<bool>;
};
}  // namespace detail

template <class T, class = void>
struct SameObject {
  [[nodiscard]] static bool same(const T& a, const T& b) noexcept {
    if constexpr (detail::HasSameMember<T>) {
      return a.same(b);
    } else if constexpr (detail::HasSameObjectMember<T>) {
      return a.sameObject(b);
    } else if constexpr (std::is_trivially_copyable_v<T> &&
                         (std::has_unique_object_representations_v<T> || std::is_floating_point_v<T>)) {
      return std::memcmp(&a, &b, sizeof(T)) == 0;
    } else {
      return false;
    }
  }
};

template <class T>
struct SameObject<Ref<T>> {
  [[nodiscard]] static bool same(const Ref<T>& a, const Ref<T>& b) noexcept { return a.get() == b.get(); }
};

template <class T>
struct SameObject<Lazy<T>> {
  [[nodiscard]] static bool same(const Lazy<T>& a, const Lazy<T>& b) noexcept {
    if (a.isReady() && b.isReady()) return sameObject(a.force(), b.force());
    return a.sameCell(b);
  }
};

template <class T>
[[nodiscard]] bool sameObject(const T& a, const T& b) noexcept {
  return std::addressof(a) == std::addressof(b) || SameObject<T>::same(a, b);
}

}  // namespace zelbase
