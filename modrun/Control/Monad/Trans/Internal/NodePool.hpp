#pragma once
// Memory for the small, short-lived objects of a run (nodes built by continuations, frame
// segments): each thread keeps, per size class, a list of blocks it has freed and hands
// them out again before asking the global allocator. Lists are capped, so a thread that
// frees what others built keeps a bounded amount; the lists of a thread are given back
// when it ends. Blocks are plain global allocations of their class's size, so a block
// allocated on one thread may be freed on any other.
//
// Under AddressSanitizer every block goes straight to the global allocator, so that a use
// after free of a node is still reported.

#include <cstddef>
#include <cstdint>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define MODRUN_NODE_POOL 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MODRUN_NODE_POOL 0
#endif
#endif
#ifndef MODRUN_NODE_POOL
#define MODRUN_NODE_POOL 1
#endif

namespace modrun::Control::Monad::Trans::Internal::NodePool {

inline constexpr std::size_t granule = 16;
inline constexpr std::size_t classes = 16;  // blocks of 16, 32, ..., 256 bytes
inline constexpr std::uint32_t cap = 4096;  // blocks kept per class and thread

struct FreeBlock {
  FreeBlock* next;
};

// Trivially destructible: it stays usable (as "closed") after the thread's own
// thread-local objects are destroyed.
struct Cache {
  FreeBlock* head[classes];
  std::uint32_t count[classes];
  bool open;    // the list is in use and will be given back when the thread ends
  bool closed;  // the thread is ending: everything goes to the global allocator
};

[[nodiscard]] inline Cache& cache() noexcept {
  thread_local constinit Cache c{};
  return c;
}

[[nodiscard]] constexpr std::size_t classOf(std::size_t n) noexcept { return (n + granule - 1) / granule - 1; }

inline void giveBack(Cache& c) noexcept {
  for (std::size_t k = 0; k < classes; ++k) {
    while (FreeBlock* b = c.head[k]) {
      c.head[k] = b->next;
      ::operator delete(static_cast<void*>(b), (k + 1) * granule);
    }
    c.count[k] = 0;
  }
}

// Gives the thread's blocks back when the thread ends.
struct Closer {
  Closer() noexcept = default;
  Closer(const Closer&) = delete;
  Closer& operator=(const Closer&) = delete;
  ~Closer() {
    Cache& c = cache();
    c.closed = true;
    giveBack(c);
  }
};

// First use on a thread: arranges for the lists to be given back at its end.
inline bool openCache(Cache& c) {
  if (c.closed) return false;
  thread_local Closer closer;
  (void)closer;
  c.open = true;
  return true;
}

[[nodiscard, gnu::always_inline]] inline void* allocate(std::size_t n) {
  if constexpr (MODRUN_NODE_POOL) {
    std::size_t k = classOf(n);
    if (k < classes) {
      Cache& c = cache();
      if (FreeBlock* b = c.head[k]) {
        c.head[k] = b->next;
        --c.count[k];
        return b;
      }
      return ::operator new((k + 1) * granule);
    }
  }
  return ::operator new(n);
}

[[gnu::always_inline]] inline void deallocate(void* p, std::size_t n) noexcept {
  if constexpr (MODRUN_NODE_POOL) {
    std::size_t k = classOf(n);
    if (k < classes) {
      Cache& c = cache();
      if (c.count[k] < cap && (c.open || openCache(c))) {
        auto* b = static_cast<FreeBlock*>(p);
        b->next = c.head[k];
        c.head[k] = b;
        ++c.count[k];
        return;
      }
      ::operator delete(p, (k + 1) * granule);
      return;
    }
  }
  ::operator delete(p, n);
}

// A base giving a class (and every class derived from it) the pooled operator new and
// delete. Over-aligned classes use the global aligned forms.
struct Pooled {
  static void* operator new(std::size_t n) { return allocate(n); }
  static void operator delete(void* p, std::size_t n) noexcept { deallocate(p, n); }
  static void* operator new(std::size_t n, std::align_val_t a) { return ::operator new(n, a); }
  static void operator delete(void* p, std::size_t n, std::align_val_t a) noexcept { ::operator delete(p, n, a); }
};

// The same memory for the standard containers and shared blocks of a run.
template <class T>
struct Allocator {
  using value_type = T;
  Allocator() noexcept = default;
  template <class U>
  Allocator(const Allocator<U>&) noexcept {}
  [[nodiscard]] T* allocate(std::size_t n) {
    if constexpr (overAligned) {
      return static_cast<T*>(::operator new(n * sizeof(T), std::align_val_t(alignof(T))));
    } else {
      return static_cast<T*>(NodePool::allocate(n * sizeof(T)));
    }
  }
  void deallocate(T* p, std::size_t n) noexcept {
    if constexpr (overAligned) {
      ::operator delete(p, n * sizeof(T), std::align_val_t(alignof(T)));
    } else {
      NodePool::deallocate(p, n * sizeof(T));
    }
  }

private:
  static constexpr bool overAligned = alignof(T) > __STDCPP_DEFAULT_NEW_ALIGNMENT__;

public:
  template <class U>
  friend bool operator==(const Allocator&, const Allocator<U>&) noexcept {
    return true;
  }
};

}  // namespace modrun::Control::Monad::Trans::Internal::NodePool
