// One sequence shared between threads that force its deferred middles, walk it, view it and
// grow their own versions from it at the same time.

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

#include "vorel/Data/Sequence/Internal.hpp"

namespace {

namespace S = vorel::Data::Sequence::Internal;
using Sq = S::Seq<int>;

TEST(SequenceSharing, ThreadsForceTheSameDeferredParts) {
  for (int round = 0; round < 20; ++round) {
    // Built by pushes at both ends: every middle is a deferred push not yet forced.
    Sq s;
    for (int i = 0; i < 2000; ++i) s = (i % 2) ? S::snoc(s, i) : S::cons(i, s);
    Sq mapped = S::fmap([](int x) { return x + 1; }, s);
    Sq rev = S::reverse(s);
    const std::int64_t want = S::foldl_([](std::int64_t a, int x) { return a + x; }, std::int64_t{0}, s);
    std::vector<std::thread> ts;
    std::vector<std::int64_t> got(6, 0);
    for (int t = 0; t < 6; ++t) {
      ts.emplace_back([&, t] {
        std::int64_t sum = 0;
        if (t % 3 == 0) {
          for (int x : mapped) sum += x - 1;
        } else if (t % 3 == 1) {
          for (auto it = rev.rbegin(); it != rev.rend(); ++it) sum += *it;
        } else {
          Sq v = s;
          while (!v.empty()) {
            S::ViewL<int> w = S::viewl(v);
            sum += w.head();
            v = w.rest();
          }
          Sq grown = S::append(s, s);
          sum += static_cast<std::int64_t>(grown.size()) - 2 * static_cast<std::int64_t>(s.size());
        }
        got[static_cast<std::size_t>(t)] = sum;
      });
    }
    for (auto& th : ts) th.join();
    for (std::int64_t g : got) EXPECT_EQ(g, want);
  }
}

}  // namespace
