// The free blocks of builders are kept for the next builder by the threads that build, and
// by one store shared by every thread for the blocks freed on threads that do not: a thread
// that only drops trees built elsewhere keeps none of them, and what a builder's thread and
// the store keep after the builder finishes stays within their bound (the last builder's
// blocks, at most 64 MiB), however large the trees.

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

// The blocks the shared store holds, and its bound.
std::size_t keptBlocksInStore() {
  Depot& d = S::detail::blockDepot();
  zelbase::detail::LockGuard guard(d.lock);
  return d.count;
}
std::size_t keptBlocksStoreBound() { return S::detail::blockDepot().keep.load(); }

std::vector<int> keptBlocksUpTo(std::size_t n) {
  std::vector<int> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<int>(i);
  return v;
}

// Eight trees built on this thread, each dropped on a worker that then waits, idle: the
// workers keep no block, and the store keeps at most the blocks of one build (the last one's),
// not those of every tree dropped; the next build takes them.
TEST(SequenceKeptBlocks, ThreadsThatOnlyDropKeepNoBlocks) {
  if (!S::detail::kNodeBlocks) GTEST_SKIP() << "nodes are allocated one by one in this build";
  constexpr int kWorkers = 8;
  const std::vector<int> v = keptBlocksUpTo(200000);
  std::vector<Sq> built;
  for (int k = 0; k < kWorkers; ++k) built.push_back(S::fromList(v));
  const std::size_t perTree = S::detail::blockCache().keep;
  ASSERT_GT(perTree, 100u);
  EXPECT_EQ(keptBlocksStoreBound(), perTree);
  std::mutex m;
  std::condition_variable cv;
  int dropped = 0;
  bool done = false;
  std::vector<std::size_t> keptByWorker(kWorkers, 1);
  std::vector<std::thread> workers;
  for (int k = 0; k < kWorkers; ++k) {
    workers.emplace_back([&, k, s = std::move(built[static_cast<std::size_t>(k)])]() mutable {
      s = Sq();
      std::unique_lock lock(m);
      keptByWorker[static_cast<std::size_t>(k)] = S::detail::blockCache().count + S::detail::blockCache().keep;
      ++dropped;
      cv.notify_all();
      cv.wait(lock, [&] { return done; });
    });
  }
  {
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return dropped == kWorkers; });
    // Every worker is idle, its tree dropped.
    for (int k = 0; k < kWorkers; ++k) EXPECT_EQ(keptByWorker[static_cast<std::size_t>(k)], 0u) << k;
    EXPECT_LE(keptBlocksInStore(), perTree);
    done = true;
    cv.notify_all();
  }
  for (auto& t : workers) t.join();
  EXPECT_LE(keptBlocksInStore(), perTree);
  // The next build on this thread (whose own list is empty) takes what the workers left.
  const Sq again = S::fromList(v);
  EXPECT_LE(keptBlocksInStore(), 2u);
  EXPECT_EQ(seq_elements::elems(again), v);
}

// A builder of more blocks than a thread keeps: after the tree is dropped the thread holds
// the bound, 64 MiB, and a smaller builder then lowers it, on the thread and in the store.
// The thread's blocks go to the store when it ends, within the store's bound.
TEST(SequenceKeptBlocks, WhatABuilderLeavesStaysWithinTheBound) {
  if (!S::detail::kNodeBlocks) GTEST_SKIP() << "nodes are allocated one by one in this build";
  std::thread([] {
    {
      const Sq s = S::fromList(keptBlocksUpTo(5000000));
      EXPECT_EQ(S::index(s, 4999999), 4999999);
    }
    EXPECT_EQ(S::detail::blockCache().keep, Depot::kKeepMost);
    EXPECT_EQ(S::detail::blockCache().count, Depot::kKeepMost);
    EXPECT_EQ(keptBlocksStoreBound(), Depot::kKeepMost);
    {
      const Sq s = S::fromList(keptBlocksUpTo(300000));
      EXPECT_EQ(S::index(s, 299999), 299999);
    }
    const std::size_t taken = S::detail::blockCache().keep;
    EXPECT_GT(taken, 0u);
    EXPECT_LT(taken, Depot::kKeepMost / 4);
    EXPECT_EQ(S::detail::blockCache().count, taken);
    EXPECT_EQ(keptBlocksStoreBound(), taken);
    EXPECT_LE(keptBlocksInStore(), taken);
  }).join();
  EXPECT_LE(keptBlocksInStore(), keptBlocksStoreBound());
  EXPECT_LT(keptBlocksStoreBound(), Depot::kKeepMost / 4);
}

// A build and drop of more blocks than a thread keeps (4·10^6 elements, about 6 200 blocks)
// on a thread whose list and the store start empty (the build drains the store): the thread's
// list and the store together keep one bound, 64 MiB, not one each; the blocks beyond it go
// back to the system.
TEST(SequenceKeptBlocks, ABuildAndDropKeepsOneBoundInListAndStore) {
  if (!S::detail::kNodeBlocks) GTEST_SKIP() << "nodes are allocated one by one in this build";
  std::thread([] {
    {
      const Sq s = S::fromList(keptBlocksUpTo(4000000));
      EXPECT_EQ(S::index(s, 3999999), 3999999);
      EXPECT_EQ(keptBlocksInStore(), 0u);
    }
    EXPECT_EQ(S::detail::blockCache().count, Depot::kKeepMost);
    EXPECT_LE(S::detail::blockCache().count + keptBlocksInStore(), Depot::kKeepMost);
  }).join();
  EXPECT_LE(keptBlocksInStore(), Depot::kKeepMost);
}

}  // namespace
