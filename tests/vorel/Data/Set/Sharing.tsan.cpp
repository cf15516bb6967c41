// One set shared by several threads: each reads it and derives its own versions; nobody's
// result disturbs anybody else's, and the shared set is unchanged afterwards.

#include <gtest/gtest.h>

#include <numeric>
#include <thread>
#include <vector>

#include "tests/vorel/Data/Set/SetTestSupport.hpp"
#include "vorel/Data/Set/Internal.hpp"

namespace {

namespace S = vorel::Data::Set::Internal;
using settest::IS;
using settest::Lt;

TEST(SetSharing, ConcurrentReadersAndDerivedVersions) {
  std::vector<int> keys(2000);
  std::iota(keys.begin(), keys.end(), 0);
  const IS shared = S::fromList<int, Lt<int>>(keys);
  constexpr int kThreads = 4;
  std::vector<std::int64_t> sums(kThreads, 0);
  // One char per thread: the bits of a std::vector<bool> share words, so threads writing
  // their own entries would race.
  std::vector<char> ok(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      IS mine = shared;
      for (int i = 0; i < 500; ++i) {
        mine = S::delete_(i * kThreads + t, mine);
        mine = S::insert(10000 + i * kThreads + t, mine);
      }
      IS u = S::union_(shared, mine);
      IS d = S::difference(shared, mine);
      std::int64_t sum = 0;
      for (int x : shared) sum += x;
      sums[static_cast<std::size_t>(t)] = sum;
      ok[static_cast<std::size_t>(t)] = S::valid(mine) && mine.size() == 2000 && u.size() == 2500 &&
                                        d.size() == 500 && S::member(10000 + t, mine) && !S::member(t, mine);
    });
  }
  for (std::thread& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_TRUE(ok[static_cast<std::size_t>(t)]) << "thread " << t;
    EXPECT_EQ(sums[static_cast<std::size_t>(t)], 1999LL * 2000 / 2);
  }
  EXPECT_EQ(settest::elements(shared), keys);
  EXPECT_TRUE(S::valid(shared));
}

}  // namespace
