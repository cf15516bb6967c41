#pragma once
// Counts the allocations made through the global operator new while an AllocCount lives.
// Include it in exactly one benchmark program (it replaces the global operator new).

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace benchalloc {
inline std::atomic<std::size_t> allocations{0};
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
  benchalloc::allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

class AllocCount {
public:
  AllocCount() noexcept : start_(benchalloc::allocations.load(std::memory_order_relaxed)) {}
  // Allocations since construction per unit of work.
  [[nodiscard]] double per(std::size_t units) const noexcept {
    return static_cast<double>(benchalloc::allocations.load(std::memory_order_relaxed) - start_) /
           static_cast<double>(units ? units : 1);
  }

private:
  std::size_t start_;
};
