#pragma once
// Allocations that fail on demand, for a test program of its own (the file that includes this
// replaces the program's global operator new and delete): a test arms `failAfter` with the
// number of allocations of its thread that still succeed.

#include <cstdlib>
#include <new>

namespace {
thread_local long failAfter = -1;
}  // namespace

// The replacements below pair malloc with free, which the compiler cannot see across them.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void* operator new(std::size_t n) {
  if (failAfter >= 0 && failAfter-- == 0) throw std::bad_alloc();
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
