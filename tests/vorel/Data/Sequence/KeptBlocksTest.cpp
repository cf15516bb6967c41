// The free blocks of builders wait in one store for the next builder, on any thread: a thread
// that only drops trees built elsewhere keeps none of them, and what the store keeps after
// builders finish stays within its bound (the last builder's blocks, at most 64 MiB), however
// many threads dropped what and however large the trees.

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "vorel/Data/Sequence.hpp"
#include "vorel/Data/Sequence/Internal.hpp"
#include "SeqElements.hpp"

namespace {

namespace S = vorel::Data::Sequence::Internal;
using Sq = S::Seq<int>;
using Depot = S::detail::BlockDepot;

std::size_t keptBlocksHeld() {
  Depot& d = S::detail::blockDepot();
  zelbase::detail::LockGuard guard(d.lock);
  return d.count;
}
std::size_t keptBlocksBound() {
  Depot& d = S::detail::blockDepot();
  zelbase::detail::LockGuard guard(d.lock);
  return d.bound();
}
std::vector<int> keptBlocksUpTo(std::size_t n) {
  std::vector<int> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<int>(i);
  return v;
}

// Eight trees built on this thread, each dropped on a worker that then waits, idle: the
// workers keep nothing, and the store keeps at most the blocks of one build (the last one's),
// not those of every tree dropped.
TEST(SequenceKeptBlocks, ThreadsThatOnlyDropKeepNoBlocks) {
  if (!S::detail::kNodeBlocks) GTEST_SKIP() << "nodes are allocated one by one in this build";
  constexpr int kWorkers = 8;
  const std::vector<int> v = keptBlocksUpTo(200000);
  std::vector<Sq> built;
  for (int k = 0; k < kWorkers; ++k) built.push_back(S::fromList(v));
  const std::size_t perTree = S::detail::blockDepot().lastTaken.load();
  ASSERT_GT(perTree, 100u);
  std::mutex m;
  std::condition_variable cv;
  int dropped = 0;
  bool done = false;
  std::vector<std::thread> workers;
  for (int k = 0; k < kWorkers; ++k) {
    workers.emplace_back([&, s = std::move(built[static_cast<std::size_t>(k)])]() mutable {
      s = Sq();
      std::unique_lock lock(m);
      ++dropped;
      cv.notify_all();
      cv.wait(lock, [&] { return done; });
    });
  }
  {
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return dropped == kWorkers; });
    // Every worker is idle, its tree dropped.
    EXPECT_LE(keptBlocksHeld(), perTree);
    EXPECT_LE(keptBlocksHeld(), keptBlocksBound());
    done = true;
    cv.notify_all();
  }
  for (auto& t : workers) t.join();
  // The next build on this thread takes what the workers' drops left.
  const Sq again = S::fromList(v);
  EXPECT_LE(keptBlocksHeld(), 2u);
  EXPECT_EQ(seq_elements::elems(again), v);
}

// A builder of more blocks than the store keeps: after the tree is dropped the store holds
// its bound, 64 MiB, and a smaller builder then lowers it.
TEST(SequenceKeptBlocks, WhatABuilderLeavesStaysWithinTheBound) {
  if (!S::detail::kNodeBlocks) GTEST_SKIP() << "nodes are allocated one by one in this build";
  std::thread([] {
    {
      const Sq s = S::fromList(keptBlocksUpTo(5000000));
      EXPECT_GT(S::detail::blockDepot().lastTaken.load(), Depot::kKeepMost);
      EXPECT_EQ(S::index(s, 4999999), 4999999);
    }
    EXPECT_EQ(keptBlocksHeld(), Depot::kKeepMost);
    {
      const Sq s = S::fromList(keptBlocksUpTo(300000));
      EXPECT_EQ(S::index(s, 299999), 299999);
    }
    const std::size_t taken = S::detail::blockDepot().lastTaken.load();
    EXPECT_LT(taken, Depot::kKeepMost / 4);
    EXPECT_LE(keptBlocksHeld(), taken);
  }).join();
  EXPECT_LE(keptBlocksHeld(), Depot::kKeepMost);
}

}  // namespace
