// The contended path of the layer's lock (zelbase/Internal/Lock.hpp), and the handlers that
// keep the layer's process-wide locks sound across fork().

#include "zelbase/Internal/Lock.hpp"

#include <pthread.h>

#include <atomic>
#include <cstdint>

#include "zelbase/Pool.hpp"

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

namespace {

// A thread that holds one of the process-wide locks when another forks would hold it in the
// child for ever: the child has only the forking thread. So the forking thread takes them
// all first and gives them back in both processes afterwards; the child's copy of a lock is
// then free, whoever waited for it in the parent (a wake-up of no one in the child).
//
// Order: the wait registry's, then the depot's. Code under the registry's lock may free or
// take memory (a record, an exception's copy); code under the depot's runs nothing of the
// layer's, so no thread ever holds the depot's lock waiting for the registry's.
void takeBeforeFork() noexcept {
  waitRegistryLock().lock();
  pool::depot().lock.lock();
}
void giveBackInParent() noexcept {
  pool::depot().lock.unlock();
  waitRegistryLock().unlock();
}
// The child has the forking thread alone: the cells that other threads were computing stay
// unfinished, and a force that would wait for one raises instead.
void giveBackInChild() noexcept {
  waitRegistryAfterForkInChild();
  giveBackInParent();
}

// Registered once, when the library is loaded.
[[maybe_unused]] const int forkHandlers = ::pthread_atfork(&takeBeforeFork, &giveBackInParent, &giveBackInChild);

}  // namespace

}  // namespace zelbase::detail
