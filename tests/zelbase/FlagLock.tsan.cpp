// The platform layer's lock: increments made under it from several threads all count,
// and the race detector sees the lock's ordering (a plain counter guarded by it).
#include "zelbase/Internal/Lock.hpp"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

TEST(FlagLockTest, ExcludesOtherThreads) {
  zelbase::detail::FlagLock lock;
  long counter = 0;
  constexpr int threads = 6, rounds = 20000;
  std::vector<std::thread> ts;
  for (int t = 0; t < threads; ++t)
    ts.emplace_back([&] {
      for (int i = 0; i < rounds; ++i) {
        zelbase::detail::LockHold hold(lock);
        long seen = counter;
        counter = seen + 1;
      }
    });
  for (auto& t : ts) t.join();
  EXPECT_EQ(counter, long{threads} * rounds);
}

}  // namespace
