#pragma once
// The shared node pool (zelbase/Pool.hpp) for the objects of a run: the nodes of every
// layer (a base with class operator new/delete, for a hierarchy whose final classes carry
// client callables of any size and alignment), and the frame stacks, segments and boxes
// (an allocator for the standard containers and shared blocks).

#include <cstddef>
#include <new>

#include "zelbase/Pool.hpp"

namespace modrun::Control::Monad::Trans::Internal::NodePool {

inline constexpr std::size_t fundamental = alignof(std::max_align_t);

// Every class derived from this one takes its memory from the pool; an over-aligned final
// class uses the global aligned forms.
struct Pooled {
  static void* operator new(std::size_t n) { return zelbase::poolAllocate(n); }
  static void operator delete(void* p, std::size_t n) noexcept { zelbase::poolFree(p, n); }
  static void* operator new(std::size_t n, std::align_val_t a) { return ::operator new(n, a); }
  static void operator delete(void* p, std::size_t, std::align_val_t a) noexcept { ::operator delete(p, a); }
};

template <class T>
struct Allocator {
  using value_type = T;
  Allocator() noexcept = default;
  template <class U>
  Allocator(const Allocator<U>&) noexcept {}

  [[nodiscard]] T* allocate(std::size_t n) {
    if constexpr (alignof(T) > fundamental) {
      return static_cast<T*>(::operator new(n * sizeof(T), std::align_val_t(alignof(T))));
    } else {
      return static_cast<T*>(zelbase::poolAllocate(n * sizeof(T)));
    }
  }
  void deallocate(T* p, std::size_t n) noexcept {
    if constexpr (alignof(T) > fundamental) {
      ::operator delete(p, std::align_val_t(alignof(T)));
    } else {
      zelbase::poolFree(p, n * sizeof(T));
    }
  }
  template <class U>
  friend bool operator==(const Allocator&, const Allocator<U>&) noexcept {
    return true;
  }
};

}  // namespace modrun::Control::Monad::Trans::Internal::NodePool
