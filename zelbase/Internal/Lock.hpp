#pragma once
// A mutual-exclusion lock on one atomic flag, for the platform layer's rarely taken locks
// (the pool's depot, the deferred values' wait registry): a thread that finds the lock
// held sleeps on the flag (atomic wait) until the holder lets go. It spares the headers
// <mutex>, whose declarations cost more to compile than these uses are worth.

#include <atomic>

namespace zelbase::detail {

class FlagLock {
public:
  FlagLock() noexcept = default;
  FlagLock(const FlagLock&) = delete;
  FlagLock& operator=(const FlagLock&) = delete;

  void lock() noexcept {
    while (held_.exchange(true, std::memory_order_acquire)) held_.wait(true, std::memory_order_relaxed);
  }
  void unlock() noexcept {
    held_.store(false, std::memory_order_release);
    held_.notify_one();
  }

private:
  std::atomic<bool> held_{false};
};

// Holds a lock for its scope.
template <class L>
class LockHold {
public:
  explicit LockHold(L& l) noexcept : l_(l) { l_.lock(); }
  LockHold(const LockHold&) = delete;
  LockHold& operator=(const LockHold&) = delete;
  ~LockHold() { l_.unlock(); }

private:
  L& l_;
};

}  // namespace zelbase::detail
