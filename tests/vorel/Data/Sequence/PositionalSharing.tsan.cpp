// One sequence with deferred middles and elements shared between threads that read, cut,
// insert, delete and map by position at the same time.

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

#include "vorel/Data/Sequence.hpp"
#include "vorel/Data/Sequence/Internal/Debug.hpp"

namespace {

namespace S = vorel::Data::Sequence::Internal;
using Sq = S::Seq<int>;

TEST(PositionalSharing, ThreadsWorkOnTheSameDeferredParts) {
  for (int round = 0; round < 10; ++round) {
    // Pushes at both ends leave every middle deferred; mapping defers every element.
    Sq base;
    for (int i = 0; i < 1500; ++i) base = (i % 2) ? S::snoc(base, i) : S::cons(i, base);
    Sq s = S::mapWithIndex([](std::int64_t i, int) { return static_cast<int>(i); }, base);
    const std::int64_t n = s.size();
    std::vector<std::thread> ts;
    std::vector<int> ok(6, 0);
    for (int t = 0; t < 6; ++t) {
      ts.emplace_back([&, t] {
        bool good = true;
        for (std::int64_t i = t; i < n; i += 37) {
          switch (t % 3) {
            case 0: good = good && S::index(s, i) == i; break;
            case 1: {
              auto [l, r] = S::splitAt(i, s);
              good = good && l.size() == i && (i == n || S::index(r, 0) == i);
              break;
            }
            default: {
              Sq d = S::deleteAt(i, S::insertAt(i, -1, s));
              good = good && d.size() == n && S::index(d, i) == i;
            }
          }
        }
        ok[static_cast<std::size_t>(t)] = good ? 1 : 0;
      });
    }
    for (auto& th : ts) th.join();
    for (int v : ok) EXPECT_EQ(v, 1);
  }
}

// The first descents into a fresh sequence fill in the pointers its records keep down the
// spine; threads that index it at once race to fill the same ones.
TEST(PositionalSharing, ThreadsFillTheSameKeptPointers) {
  for (int round = 0; round < 4; ++round) {
    Sq s;
    for (int i = 0; i < 60000; ++i) s = S::snoc(s, i);
    const std::int64_t n = s.size();
    std::vector<std::thread> ts;
    std::vector<int> ok(4, 0);
    for (int t = 0; t < 4; ++t) {
      ts.emplace_back([&, t] {
        bool good = true;
        std::uint64_t x = 0x9E3779B97F4A7C15ull * static_cast<std::uint64_t>(t + 1 + round);
        for (int k = 0; k < 3000; ++k) {
          x ^= x << 13;
          x ^= x >> 7;
          x ^= x << 17;
          const auto i = static_cast<std::int64_t>(x % static_cast<std::uint64_t>(n));
          good = good && S::index(s, i) == i;
        }
        ok[static_cast<std::size_t>(t)] = good ? 1 : 0;
      });
    }
    for (auto& th : ts) th.join();
    for (int v : ok) EXPECT_EQ(v, 1);
    EXPECT_TRUE(S::valid(s));
  }
}

}  // namespace
