// Threads pushing onto versions of one sequence that others read at the same time: a deferred
// push changes or empties a tree it captured only when no other version holds it, so every
// thread's versions keep their elements.

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

#include "vorel/Data/Sequence/Internal.hpp"

namespace {

namespace S = vorel::Data::Sequence::Internal;
using Sq = S::Seq<int>;

TEST(SequenceOwnedPushSharing, ThreadsPushOntoSharedVersions) {
  for (int round = 0; round < 10; ++round) {
    // Built by pushes at both ends: its middles are deferred pushes not yet forced.
    Sq base;
    for (int i = 0; i < 1500; ++i) base = (i % 3) ? S::snoc(base, i) : S::cons(i, base);
    std::vector<int> baseElems(base.begin(), base.end());
    std::vector<std::thread> ts;
    std::vector<int> ok(6, 0);
    for (int t = 0; t < 6; ++t) {
      ts.emplace_back([&, t] {
        // Each thread grows its own version from the shared one, dropping the old versions
        // as it goes, and reads the shared one in between.
        Sq mine = base;
        for (int i = 0; i < 1500; ++i) {
          mine = (t % 2) ? S::snoc(mine, -i) : S::cons(-i, mine);
          if (i % 100 == 0 && S::index(base, (i * 7) % 1500) != baseElems[static_cast<std::size_t>((i * 7) % 1500)]) return;
        }
        std::vector<int> got(mine.begin(), mine.end());
        std::vector<int> want = baseElems;
        for (int i = 0; i < 1500; ++i) {
          if (t % 2) want.push_back(-i);
          else
            want.insert(want.begin(), -i);
        }
        ok[static_cast<std::size_t>(t)] = got == want && std::vector<int>(base.begin(), base.end()) == baseElems;
      });
    }
    for (auto& th : ts) th.join();
    for (int t = 0; t < 6; ++t) EXPECT_EQ(ok[static_cast<std::size_t>(t)], 1) << "thread " << t;
  }
}

}  // namespace
