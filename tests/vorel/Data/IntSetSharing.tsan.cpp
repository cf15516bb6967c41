// One integer set shared by several threads: every thread derives its own sets from it
// (sharing its nodes) and reads it, and the shared value never changes.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "vorel/Data/Containers/ListUtils.hpp"
#include "vorel/Data/IntSet/Internal.hpp"
#include "vorel/Data/IteratorWalkModel.hpp"

namespace {

namespace I = vorel::Data::IntSet::Internal;
namespace L = vorel::Data::Containers::ListUtils;

TEST(IntSetSharing, ThreadsDeriveFromOneSet) {
  const I::IntSet shared = I::union_(I::fromRange({-5000, 5000}), I::fromList({INT64_MIN, INT64_MAX}));
  const std::vector<std::int64_t> before = I::toAscList(shared);
  std::vector<std::int64_t> sizes(4);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      I::IntSet mine = shared;
      for (std::int64_t k = 0; k < 1000; ++k) {
        mine = I::delete_(k * 4 + t, mine);
        mine = I::insert(100000 * (t + 1) + k, mine);
      }
      auto [lo, hi] = I::split(0, mine);
      std::int64_t distinct = 0;
      for (std::int64_t k : L::nubInt(I::toAscList(I::union_(lo, hi)))) distinct += k != 0 ? 1 : 0;
      sizes[static_cast<std::size_t>(t)] = distinct + (I::member(0, mine) ? 1 : 0) == I::size(mine) ? I::size(mine) : -1;
    });
  }
  for (auto& th : threads) th.join();
  for (std::int64_t s : sizes) EXPECT_EQ(s, I::size(shared));  // 1000 keys removed, 1000 added
  EXPECT_EQ(I::toAscList(shared), before);
}

// Each thread updates its own copy by rvalue: the nodes it shares with the common set are
// copied, the ones it made itself are changed in place, and the shared set never changes.
TEST(IntSetSharing, InPlaceUpdatesOfCopies) {
  const I::IntSet shared = I::fromRange({-3000, 3000});
  const std::vector<std::int64_t> before = I::toAscList(shared);
  std::vector<std::int64_t> sizes(4);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      I::IntSet mine = shared;
      for (std::int64_t k = 0; k < 1000; ++k) {
        mine = I::delete_(k * 4 + t, std::move(mine));
        mine = I::insert(100000 * (t + 1) + k * 997, std::move(mine));
        mine = I::insert(100000 * (t + 1) + k * 997 + 1, std::move(mine));
      }
      // The keys 4k + t up to 3000 were removed, 2000 new ones added.
      sizes[static_cast<std::size_t>(t)] = I::size(mine) + (3000 - t) / 4 + 1 - 2000;
    });
  }
  for (auto& th : threads) th.join();
  for (std::int64_t s : sizes) EXPECT_EQ(s, I::size(shared));
  EXPECT_EQ(I::toAscList(shared), before);
}

// Threads walk one set with iterators of their own, both ways and back and forth (each
// change of direction reads the shared Bins again from the root), after the set object the
// iterators came from is gone.
TEST(IntSetSharing, IteratorsWalkOneSet) {
  I::IntSet built;
  for (std::int64_t k = 0; k < 3000; ++k) built = I::insert((k * 7919) % 3001 * 4099 - 6000000, built);
  const I::IntSet shared = built;
  const std::vector<std::int64_t> want = I::toAscList(shared);
  std::vector<int> ok(4, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      auto copy = std::make_unique<I::IntSet>(shared);
      auto it = copy->begin();
      const auto end = copy->end();
      copy.reset();
      const bool good =
          iterator_walk_model::walkWithoutHandle(it, end, want, t, [](const auto& i, std::int64_t w) { return *i == w; });
      ok[static_cast<std::size_t>(t)] = good ? 1 : 0;
    });
  }
  for (auto& th : threads) th.join();
  for (int v : ok) EXPECT_EQ(v, 1);
}

}  // namespace
