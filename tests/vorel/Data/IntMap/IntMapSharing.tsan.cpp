// One integer map shared by several threads: every thread derives its own maps from it
// (sharing its nodes), combines them with the shared map, and forces the shared deferred
// values, which are computed once; the shared value never changes.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>
#include <thread>
#include <vector>

#include "vorel/Data/IntMap.hpp"
#include "vorel/Data/IntMap/Strict.hpp"
#include "vorel/Data/IteratorWalkModel.hpp"

namespace {

namespace I = vorel::Data::IntMap::Internal;
namespace S = vorel::Data::IntMap::Strict;

TEST(IntMapSharing, ThreadsDeriveFromOneMap) {
  std::atomic<int> computed{0};
  I::IntMap<std::int64_t> shared;
  for (std::int64_t k = -2000; k <= 2000; ++k) shared = S::insert(k, k, shared);
  // Deferred values that every thread forces.
  const I::IntMap<std::int64_t> lazy = I::map([&computed](std::int64_t x) {
    computed.fetch_add(1, std::memory_order_relaxed);
    return x * 2;
  },
                                              shared);
  const auto before = I::toAscList(shared);
  std::vector<std::int64_t> sums(4);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      I::IntMap<std::int64_t> mine = shared;
      for (std::int64_t k = 0; k < 500; ++k) {
        mine = I::delete_(k * 4 + t, mine);
        mine = S::insert(100000 * (t + 1) + k, 1, mine);
      }
      auto merged = S::unionWith([](std::int64_t a, std::int64_t b) { return a + b; }, mine, shared);
      std::int64_t sum = 0;
      for (auto [k, v] : lazy) sum += v;
      sums[static_cast<std::size_t>(t)] = sum + I::size(merged) - I::size(shared);
    });
  }
  for (auto& th : threads) th.join();
  for (std::int64_t s : sums) EXPECT_EQ(s, 500);  // the doubled values sum to 0; 500 keys added
  EXPECT_EQ(computed.load(), 4001);
  EXPECT_EQ(I::toAscList(shared).size(), before.size());
  EXPECT_EQ(I::keys(shared), I::keys(I::fromList(before)));
}

// Each thread updates its own copy by rvalue: the nodes it shares with the common map are
// copied, the ones it made itself are changed in place, and the shared map never changes.
TEST(IntMapSharing, InPlaceUpdatesOfCopies) {
  I::IntMap<std::int64_t> shared;
  for (std::int64_t k = -2000; k <= 2000; ++k) shared = S::insert(k, k, std::move(shared));
  const auto before = I::toAscList(shared);
  std::vector<std::int64_t> sizes(4);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      I::IntMap<std::int64_t> mine = shared;
      for (std::int64_t k = 0; k < 500; ++k) {
        mine = I::delete_(k * 4 + t, std::move(mine));
        mine = S::insert(100000 * (t + 1) + k, 1, std::move(mine));
        mine = S::insert(100000 * (t + 1) + k, 2, std::move(mine));
      }
      sizes[static_cast<std::size_t>(t)] = I::size(mine);
    });
  }
  for (auto& th : threads) th.join();
  for (std::int64_t s : sizes) EXPECT_EQ(s, 4001);
  EXPECT_EQ(I::toAscList(shared).size(), before.size());
  EXPECT_EQ(I::keys(shared), I::keys(I::fromList(before)));
  EXPECT_EQ(I::findWithDefault(0, 7, shared), 7);
}

// Threads walk one map with iterators of their own, both ways and back and forth (each
// change of direction reads the shared nodes again from the root), after the map object the
// iterators came from is gone; the values are forced by the first thread to read them.
TEST(IntMapSharing, IteratorsWalkOneMap) {
  I::IntMap<std::int64_t> built;
  for (std::int64_t k = 0; k < 3000; ++k) built = S::insert((k * 7919) % 3001 * 4099 - 6000000, k, built);
  const I::IntMap<std::int64_t> shared = I::map([](std::int64_t x) { return x + 1; }, built);
  std::vector<std::pair<std::int64_t, std::int64_t>> want;
  for (const auto& [k, v] : I::toAscList(built)) want.emplace_back(k, v.force() + 1);
  std::vector<int> ok(4, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      auto copy = std::make_unique<I::IntMap<std::int64_t>>(shared);
      auto it = copy->begin();
      const auto end = copy->end();
      copy.reset();
      const bool good = iterator_walk_model::walkWithoutHandle(it, end, want, t, [](const auto& i, const auto& w) {
        return i->first == w.first && i->second == w.second;
      });
      ok[static_cast<std::size_t>(t)] = good ? 1 : 0;
    });
  }
  for (auto& th : threads) th.join();
  for (int v : ok) EXPECT_EQ(v, 1);
}

}  // namespace
