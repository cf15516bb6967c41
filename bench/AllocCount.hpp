#pragma once
// Counts the allocations made through the global operator new while an AllocCount lives.
// Include it in exactly one translation unit of a benchmark program (it replaces the global
// operator new and delete; the array forms reach them through the library's defaults).
// The count is kept without a locked instruction: the programs that count run their
// benchmarks on one thread.
//
// A program that also wants the heap in use and its peak (in bytes, as malloc hands them
// out) defines ZEL_BENCH_HEAP_BYTES to 1 before including this header; the others do not
// pay for the size look-ups.

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

#if ZEL_BENCH_HEAP_BYTES
#include <malloc.h>
#endif

namespace benchalloc {
inline std::atomic<std::size_t> allocations{0};
#if ZEL_BENCH_HEAP_BYTES
inline std::size_t heapInUse = 0;
inline std::size_t heapPeak = 0;
#endif
}  // namespace benchalloc

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
  benchalloc::allocations.store(benchalloc::allocations.load(std::memory_order_relaxed) + 1,
                                std::memory_order_relaxed);
  void* p = std::malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
#if ZEL_BENCH_HEAP_BYTES
  benchalloc::heapInUse += malloc_usable_size(p);
  if (benchalloc::heapInUse > benchalloc::heapPeak) benchalloc::heapPeak = benchalloc::heapInUse;
#endif
  return p;
}
void operator delete(void* p) noexcept {
#if ZEL_BENCH_HEAP_BYTES
  if (!p) return;
  benchalloc::heapInUse -= malloc_usable_size(p);
#endif
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { ::operator delete(p); }
#pragma GCC diagnostic pop

class AllocCount {
public:
  AllocCount() noexcept : start_(benchalloc::allocations.load(std::memory_order_relaxed)) {}
  // Allocations since construction.
  [[nodiscard]] std::size_t count() const noexcept {
    return benchalloc::allocations.load(std::memory_order_relaxed) - start_;
  }
  // Allocations since construction per unit of work.
  [[nodiscard]] double per(std::size_t units) const noexcept {
    return static_cast<double>(count()) / static_cast<double>(units ? units : 1);
  }

private:
  std::size_t start_;
};
