// Results of the sweeps shared between threads that force the same deferred parts at once:
// the position trees of tails and inits, the cuts and elements of zips and chunks, the
// shared splits of unzip and the running values of a scan; and sorts of one sequence.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "vorel/Data/Sequence.hpp"

namespace {

namespace S = vorel::Data::Sequence::Internal;
using Sq = S::Seq<int>;

TEST(SweepSharing, ThreadsForceTheSameDeferredParts) {
  for (int round = 0; round < 10; ++round) {
    Sq s;
    for (int i = 0; i < 1500; ++i) s = (i % 2) ? S::snoc(s, i) : S::cons(i, s);
    std::int64_t total = 0;
    for (int x : s) total += x;
    const std::int64_t n = s.size();
    auto tails = S::tails(s);
    auto inits = S::inits(s);
    auto zipped = S::zipWith([](int a, int b) { return a - b; }, s, S::reverse(s));
    auto chunks = S::chunksOf(7, s);
    auto halves = S::unzipWith([](int x) { return std::pair<int, int>(x, 2 * x); }, s);
    auto scan = S::scanl([](std::int64_t a, int x) { return a + x; }, std::int64_t{0}, s);
    std::vector<std::thread> ts;
    std::vector<std::int64_t> got(6, 0);
    for (int t = 0; t < 6; ++t) {
      ts.emplace_back([&, t] {
        std::int64_t v = 0;
        for (const Sq& x : (t % 2 ? tails : inits)) v += x.size();
        for (int x : zipped) v += x;
        for (const Sq& c : chunks) v += c.size();
        for (int x : (t % 2 ? halves.first : halves.second)) v += x;
        v += S::index(scan, n);
        got[static_cast<std::size_t>(t)] = v;
      });
    }
    for (auto& th : ts) th.join();
    // Lengths of all suffixes (or prefixes), the zipped differences (they cancel), the chunk
    // lengths, the halves and the last running value.
    const std::int64_t lengths = n * (n + 1) / 2;
    for (int t = 0; t < 6; ++t) {
      std::int64_t want = lengths + 0 + n + (t % 2 ? total : 2 * total) + total;
      EXPECT_EQ(got[static_cast<std::size_t>(t)], want) << t;
    }
  }
}

// Sorts of one sequence on several threads at once: they force the same deferred elements
// and each works on its own heap.
TEST(SweepSharing, ThreadsSortTheSameSequence) {
  for (int round = 0; round < 5; ++round) {
    Sq base;
    for (int i = 0; i < 1500; ++i) base = (i % 2) ? S::snoc(base, i) : S::cons(i, base);
    const Sq s = S::fmap([](int x) { return (x * 7919) % 1000; }, base);
    std::vector<int> want(s.begin(), s.end());
    std::stable_sort(want.begin(), want.end());
    std::vector<std::thread> ts;
    std::vector<std::vector<int>> got(6);
    for (int t = 0; t < 6; ++t) {
      ts.emplace_back([&, t] {
        Sq r = t % 3 == 0   ? S::sort(s)
               : t % 3 == 1 ? S::sortOn([](int x) { return std::to_string(1000 + x); }, s)
                            : S::unstableSortBy([](int a, int b) { return zelbase::Ord<int>::compare(a, b); }, s);
        got[static_cast<std::size_t>(t)].assign(r.begin(), r.end());
      });
    }
    for (auto& th : ts) th.join();
    for (int t = 0; t < 6; ++t) EXPECT_EQ(got[static_cast<std::size_t>(t)], want) << t;
  }
}

}  // namespace
