// Maps and sets updated through rvalues on several threads, all starting from one shared
// version: each thread's updates rewrite only the nodes its own version holds alone, so
// the shared version (read concurrently) never changes.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "vorel/Data/Map/Internal.hpp"
#include "vorel/Data/Map/Internal/Debug.hpp"
#include "vorel/Data/Set/Internal.hpp"

namespace {

namespace MI = vorel::Data::Map::Internal;
namespace D = vorel::Data::Map::Internal::Debug;
namespace S = vorel::Data::Set::Internal;

TEST(InPlaceSharing, ThreadsUpdateTheirOwnVersionsOfOneMap) {
  MI::Map<int, int> shared;
  // Moving shared into each insert lets the build rewrite nodes that shared alone holds.
  for (int k = 0; k < 1000; ++k) shared = MI::insert(k, k, std::move(shared));
  std::atomic<int> bad{0};
  std::vector<std::thread> ts;
  for (int t = 0; t < 6; ++t) {
    ts.emplace_back([&, t] {
      // Each thread starts from a copy, so every node is shared at first; the moved-in updates
      // rewrite only nodes mine holds alone.
      MI::Map<int, int> mine = shared;
      for (int k = 0; k < 1000; ++k) {
        if (MI::find(k, shared) != k) bad.fetch_add(1);
        mine = (k % 3 == 0) ? MI::delete_(k, std::move(mine)) : MI::insert(k, -t, std::move(mine));
        mine = MI::insert(1000 + 10 * k + t, t, std::move(mine));
      }
      // Multiples of 3 in 0..999 number 334 and are deleted, leaving 666; the 1000 added keys 1000
      // + 10k + t are all distinct, so 1666 entries remain.
      if (!D::valid(mine) || mine.size() != 1000 - 334 + 1000) bad.fetch_add(1);
    });
  }
  for (auto& th : ts) th.join();
  EXPECT_EQ(bad.load(), 0);
  EXPECT_TRUE(D::valid(shared));
  EXPECT_EQ(shared.size(), 1000);
  for (int k = 0; k < 1000; ++k) EXPECT_EQ(MI::find(k, shared), k);
}

TEST(InPlaceSharing, ThreadsUpdateTheirOwnVersionsOfOneSet) {
  S::Set<int> shared;
  // shared holds the even numbers 0..1998.
  for (int x = 0; x < 1000; ++x) shared = S::insert(2 * x, std::move(shared));
  std::atomic<int> bad{0};
  std::vector<std::thread> ts;
  for (int t = 0; t < 6; ++t) {
    ts.emplace_back([&, t] {
      S::Set<int> mine = shared;
      for (int x = 0; x < 1000; ++x) {
        if (!S::member(2 * x, shared) || S::member(2 * x + 1, shared)) bad.fetch_add(1);
        mine = S::insert(2 * x + 1, std::move(mine));
        // 1000 odd numbers are added and, since (x + t) is even for half of all x, 500 evens are
        // removed: 500 + 1000 = 1500.
        if ((x + t) % 2 == 0) mine = S::delete_(2 * x, std::move(mine));
      }
      if (!S::valid(mine) || mine.size() != 1500) bad.fetch_add(1);
    });
  }
  for (auto& th : ts) th.join();
  EXPECT_EQ(bad.load(), 0);
  EXPECT_EQ(shared.size(), 1000);
  EXPECT_TRUE(S::valid(shared));
}

}  // namespace
