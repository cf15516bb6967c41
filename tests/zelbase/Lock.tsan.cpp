#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <thread>
#include <vector>

#include "zelbase/Internal/Lock.hpp"

// The lock of the pool's depot and the deferred values' wait registry. A lock that let two
// holders in at once shows as a lost increment here, and as a data race under TSan.

namespace {

using zelbase::detail::Lock;
using zelbase::detail::LockGuard;

TEST(Lock, TryLockSeesTheHolder) {
  Lock l;
  EXPECT_TRUE(l.try_lock());
  EXPECT_FALSE(l.try_lock());
  l.unlock();
  EXPECT_TRUE(l.try_lock());
  l.unlock();
  {
    LockGuard g(l);
    EXPECT_FALSE(l.try_lock());
  }
  EXPECT_TRUE(l.try_lock());
  l.unlock();
}

// Short and long holds by many threads at once: the long ones make the others sleep on the
// word, the short ones keep it contended while they spin.
TEST(Lock, OneHolderAtATime) {
  constinit static Lock l;  // as the depot's: constant-initialised
  std::size_t counter = 0;  // plain: only ever touched under the lock
  std::atomic<int> inside{0};
  std::atomic<bool> overlap{false};
  constexpr int threads = 8, rounds = 4000;
  std::vector<std::thread> ts;
  for (int t = 0; t < threads; ++t)
    ts.emplace_back([&, t] {
      for (int i = 0; i < rounds; ++i) {
        LockGuard g(l);
        if (inside.fetch_add(1, std::memory_order_relaxed) != 0) overlap = true;
        ++counter;
        if ((i + t) % 1000 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        inside.fetch_sub(1, std::memory_order_relaxed);
      }
    });
  for (auto& th : ts) th.join();
  EXPECT_FALSE(overlap.load());
  EXPECT_EQ(counter, std::size_t{threads} * rounds);
  EXPECT_TRUE(l.try_lock());  // free again, nobody left asleep holding it
  l.unlock();
}

// Every thread asleep behind a long hold gets the lock in the end.
TEST(Lock, SleepersAreWoken) {
  Lock l;
  l.lock();
  std::atomic<int> done{0};
  std::vector<std::thread> ts;
  for (int t = 0; t < 6; ++t)
    ts.emplace_back([&] {
      LockGuard g(l);
      done.fetch_add(1);
    });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(done.load(), 0);
  l.unlock();
  for (auto& th : ts) th.join();
  EXPECT_EQ(done.load(), 6);
}

}  // namespace
