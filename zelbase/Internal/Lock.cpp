// The contended path of the layer's lock (zelbase/Internal/Lock.hpp).

#include "zelbase/Internal/Lock.hpp"

#include <atomic>
#include <cstdint>

namespace zelbase::detail {

namespace {

void pause(unsigned n) noexcept {
  for (unsigned i = 0; i < n; ++i) {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    __asm__ __volatile__("yield");
#endif
  }
}

}  // namespace

void Lock::lockContended() noexcept {
  for (unsigned spin = 1; spin <= 64; spin *= 2) {
    pause(spin);
    if (word_.load(std::memory_order_relaxed) == 0 && try_lock()) return;
  }
  while (word_.exchange(2, std::memory_order_acquire) != 0) word_.wait(2, std::memory_order_relaxed);
}

}  // namespace zelbase::detail
