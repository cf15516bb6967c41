// Built sequences whose levels, nodes and elements are deferred (an index function, a
// product, repetitions, a cycle) shared between threads that force the same parts at once.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "vorel/Data/Sequence/Internal.hpp"

namespace {

namespace S = vorel::Data::Sequence::Internal;
using Sq = S::Seq<int>;

std::int64_t total(const Sq& s) {
  std::int64_t t = 0;
  for (int x : s) t += x;
  return t;
}

TEST(SequenceConstructionSharing, ThreadsForceTheSameDeferredParts) {
  for (int round = 0; round < 10; ++round) {
    std::atomic<int> calls{0};
    Sq f = S::fromFunction(3000, [&calls](std::int64_t i) {
      calls.fetch_add(1, std::memory_order_relaxed);
      return static_cast<int>(i % 7);
    });
    Sq xs = S::fromFunction(60, [](std::int64_t i) { return static_cast<int>(i); });
    Sq product = S::liftA2Seq([](int a, int b) { return a + b; }, xs, xs);
    Sq each = S::replicateEach(13, xs);
    Sq cycled = S::cycleTaking(5000, xs);
    const std::int64_t want[4] = {[] {
                                    std::int64_t t = 0;
                                    for (int i = 0; i < 3000; ++i) t += i % 7;
                                    return t;
                                  }(),
                                  2 * 60 * (59 * 60 / 2), 13 * (59 * 60 / 2),
                                  [] {
                                    std::int64_t t = 0;
                                    for (int i = 0; i < 5000; ++i) t += i % 60;
                                    return t;
                                  }()};
    const Sq* seqs[4] = {&f, &product, &each, &cycled};
    std::vector<std::thread> ts;
    std::vector<std::int64_t> got(8, 0);
    for (int t = 0; t < 8; ++t) ts.emplace_back([&, t] { got[static_cast<std::size_t>(t)] = total(*seqs[t % 4]); });
    for (auto& th : ts) th.join();
    for (int t = 0; t < 8; ++t) EXPECT_EQ(got[static_cast<std::size_t>(t)], want[t % 4]) << t;
    // Every position of the index function was computed exactly once.
    EXPECT_EQ(calls.load(), 3000);
  }
}

}  // namespace
