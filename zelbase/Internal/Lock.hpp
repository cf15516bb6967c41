#pragma once
// The lock of the platform layer's shared records (the pool's depot, the deferred
// values' wait registry), in place of std::mutex: <mutex> costs every user of a container
// about 1.8 k preprocessed lines, and these locks are held for a few instructions.
//
//   zelbase::detail::Lock        lock() / unlock() / try_lock(), constant-initialisable,
//                                neither copied nor moved;
//   zelbase::detail::LockGuard   holds a Lock for its scope.
//
// One 32-bit word: 0 free, 1 held, 2 held with a thread asleep on it (or about to sleep).
// A thread that finds it held spins briefly with growing pauses, then sleeps on the word
// with atomic wait (a futex on Linux) after marking it 2; an unlock that finds 2 wakes one
// sleeper, which takes the lock as 2 again since others may still sleep. Acquire on taking,
// release on giving back: what one holder wrote is seen by the next.
//
// The layer's process-wide locks (the depot's, the wait registry's) are taken before the
// process forks and given back after it, in the parent and in the child, by handlers that
// the library registers when it is loaded (zelbase/Internal/Lock.cpp): a child then never
// finds one held by a thread it does not have.

#include <atomic>
#include <cstdint>

namespace zelbase::detail {

class Lock {
public:
  constexpr Lock() noexcept = default;
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;

  [[nodiscard]] bool try_lock() noexcept {
    std::uint32_t free = 0;
    return word_.compare_exchange_strong(free, 1, std::memory_order_acquire, std::memory_order_relaxed);
  }

  void lock() noexcept {
    if (try_lock()) [[likely]]
      return;
    lockContended();
  }

  void unlock() noexcept {
    if (word_.exchange(0, std::memory_order_release) == 2) word_.notify_one();
  }

private:
  // Spins briefly, then sleeps on the word until the lock is free (zelbase/Internal/Lock.cpp).
  void lockContended() noexcept;

  std::atomic<std::uint32_t> word_{0};
};

// The wait registry's lock (zelbase/Lazy.cpp), for the fork handlers.
[[nodiscard]] Lock& waitRegistryLock() noexcept;
// Marks, in the child of fork(), the threads that the child does not have (zelbase/Lazy.cpp);
// runs under the wait registry's lock.
void waitRegistryAfterForkInChild() noexcept;

class LockGuard {
public:
  explicit LockGuard(Lock& l) noexcept : lock_(l) { lock_.lock(); }
  ~LockGuard() { lock_.unlock(); }
  LockGuard(const LockGuard&) = delete;
  LockGuard& operator=(const LockGuard&) = delete;

private:
  Lock& lock_;
};

}  // namespace zelbase::detail
