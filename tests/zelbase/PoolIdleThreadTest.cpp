// What a thread's lists keep of a class once it has given back far more blocks than it took
// since its list last ran dry: less than a batch and no spare, so that the slabs of what it
// freed can go back to the system while it idles. Blocks taken on another thread and given
// back here (a consumer of what a producer built), and blocks taken and given back here
// (a structure built and dropped), both ways.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <thread>
#include <vector>

#include "zelbase/Pool.hpp"

namespace pool_idle_thread_test {

namespace pool = zelbase::detail::pool;

struct IdleKeep {
  std::uint32_t listed;
  bool spare;
};

// The calling thread's holdings of class `cls`.
IdleKeep idleKeep(std::size_t cls) {
  pool::ThreadCache& c = pool::threadCache();
  return {c.lists[cls].count, c.spare[cls] != nullptr};
}

TEST(PoolIdleThread, AThreadThatGivesBackMoreThanItTakesKeepsLessThanABatch) {
  constexpr std::size_t cls = 4;
  for (std::size_t blocks : {std::size_t{2} * pool::batchBlocks + 1, std::size_t{10} * pool::batchBlocks + 10}) {
    // Taken elsewhere, given back here.
    std::vector<void*> taken;
    for (std::size_t i = 0; i < blocks; ++i) taken.push_back(pool::take(cls));
    IdleKeep consumer{};
    std::thread([&] {
      for (void* p : taken) pool::give(p, cls);
      consumer = idleKeep(cls);
    }).join();
    EXPECT_FALSE(consumer.spare) << blocks << " blocks given back";
    EXPECT_LE(consumer.listed, pool::batchBlocks) << blocks << " blocks given back";

    // Taken and given back here.
    IdleKeep builder{};
    std::thread([&] {
      std::vector<void*> own;
      for (std::size_t i = 0; i < blocks; ++i) own.push_back(pool::take(cls));
      for (void* p : own) pool::give(p, cls);
      builder = idleKeep(cls);
    }).join();
    EXPECT_FALSE(builder.spare) << blocks << " blocks taken and given back";
    EXPECT_LE(builder.listed, pool::batchBlocks) << blocks << " blocks taken and given back";
  }
}

// Blocks of the slabs that `blocks` lie in that are out of the depot (live, or in a
// thread's lists).
std::uint64_t outOfDepot(const std::vector<void*>& blocks) {
  std::vector<pool::Slab*> slabs;
  for (void* p : blocks)
    if (std::find(slabs.begin(), slabs.end(), pool::slabOf(p)) == slabs.end()) slabs.push_back(pool::slabOf(p));
  pool::Depot& d = pool::depot();
  zelbase::detail::LockGuard guard(d.lock);
  std::uint64_t out = 0;
  for (pool::Slab* s : slabs) out += s->out;
  return out;
}

// A thread that gives back a batch and a little more after taking them keeps what it gave
// back, in its list and its spare, for taking again: nothing goes to the depot.
TEST(PoolIdleThread, AThreadThatTookWhatItGivesBackKeepsItsSpare) {
  constexpr std::size_t cls = 6;
  std::thread([] {
    std::vector<void*> own;
    for (std::size_t i = 0; i < pool::batchBlocks + 1; ++i) own.push_back(pool::take(cls));
    const std::uint64_t before = outOfDepot(own);
    for (void* p : own) pool::give(p, cls);
    EXPECT_EQ(outOfDepot(own), before);
    EXPECT_TRUE(idleKeep(cls).spare);
  }).join();
}

}  // namespace pool_idle_thread_test
