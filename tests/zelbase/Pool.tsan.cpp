#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "zelbase/Pool.hpp"

// These tests drive the pool itself (detail::pool::take / give), which the sanitizer
// builds keep as it is; only the public entry points go straight to ::operator new there.

namespace {

namespace pool = zelbase::detail::pool;

// A block carries its owner's stamp in its first word and its own address in the second.
void stamp(void* p, std::uintptr_t tag) {
  auto* w = static_cast<std::uintptr_t*>(p);
  w[0] = tag;
  w[1] = reinterpret_cast<std::uintptr_t>(p) ^ tag;
}
[[nodiscard]] bool stamped(const void* p, std::uintptr_t tag) {
  const auto* w = static_cast<const std::uintptr_t*>(p);
  return w[0] == tag && w[1] == (reinterpret_cast<std::uintptr_t>(p) ^ tag);
}

// One thread allocates, another frees: the blocks the consumer frees travel back to the
// producer through the depot, so the memory taken from the system stays bounded by what
// is in flight, not by what was ever allocated.
TEST(PoolConcurrency, ProducerConsumerReusesFreedBlocks) {
  constexpr std::size_t cls = pool::classOf(64);
  constexpr int kBatches = 3000;
  constexpr int kPerBatch = 100;
  constexpr std::size_t kMaxQueued = 8;
  std::mutex m;
  std::condition_variable cv;
  std::deque<std::vector<void*>> queue;
  bool done = false;
  std::atomic<long> bad{0};

  const std::size_t before = pool::reservedBytes();
  std::thread consumer([&] {
    for (;;) {
      std::vector<void*> batch;
      {
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return !queue.empty() || done; });
        if (queue.empty()) return;
        batch = std::move(queue.front());
        queue.pop_front();
      }
      cv.notify_all();
      for (void* p : batch) {
        if (!stamped(p, 0xC0FFEE)) bad.fetch_add(1);
        pool::give(p, cls);
      }
    }
  });
  std::thread producer([&] {
    for (int b = 0; b < kBatches; ++b) {
      std::vector<void*> batch;
      for (int i = 0; i < kPerBatch; ++i) {
        void* p = pool::take(cls);
        stamp(p, 0xC0FFEE);
        batch.push_back(p);
      }
      std::unique_lock lock(m);
      cv.wait(lock, [&] { return queue.size() < kMaxQueued; });
      queue.push_back(std::move(batch));
      cv.notify_all();
    }
    std::lock_guard lock(m);
    done = true;
    cv.notify_all();
  });
  producer.join();
  consumer.join();
  EXPECT_EQ(bad.load(), 0);
  // 300000 blocks of 64 bytes went through (18 MiB); at most ~900 are ever in flight or
  // cached per thread.
  EXPECT_LE(pool::reservedBytes() - before, std::size_t{1} << 20);
}

// Many threads allocate blocks of several classes and pass them to each other through a
// shared exchange; every block is freed exactly once, on some thread, and is never handed
// out twice while live.
TEST(PoolConcurrency, ManyThreadsExchangeBlocks) {
  constexpr int kThreads = 8;
  constexpr int kSteps = 20000;
  struct Slot {
    std::mutex m;
    std::vector<std::pair<void*, std::size_t>> blocks;
  };
  std::vector<Slot> slots(kThreads);
  std::atomic<long> bad{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      std::mt19937 rng(static_cast<unsigned>(t) + 1);
      std::vector<std::pair<void*, std::size_t>> mine;
      for (int step = 0; step < kSteps; ++step) {
        std::uint32_t r = rng() % 10;
        if (r < 5 || mine.empty()) {
          std::size_t cls = rng() % pool::classCount;
          void* p = pool::take(cls);
          stamp(p, reinterpret_cast<std::uintptr_t>(&mine));
          mine.emplace_back(p, cls);
        } else if (r < 7) {
          Slot& s = slots[rng() % kThreads];
          std::lock_guard lock(s.m);
          for (auto& b : mine) stamp(b.first, reinterpret_cast<std::uintptr_t>(&s));
          s.blocks.insert(s.blocks.end(), mine.begin(), mine.end());
          mine.clear();
        } else if (r < 8) {
          Slot& s = slots[rng() % kThreads];
          std::lock_guard lock(s.m);
          for (auto& b : s.blocks) {
            if (!stamped(b.first, reinterpret_cast<std::uintptr_t>(&s))) bad.fetch_add(1);
            pool::give(b.first, b.second);
          }
          s.blocks.clear();
        } else {
          auto b = mine.back();
          mine.pop_back();
          if (!stamped(b.first, reinterpret_cast<std::uintptr_t>(&mine))) bad.fetch_add(1);
          pool::give(b.first, b.second);
        }
      }
      for (auto& b : mine) pool::give(b.first, b.second);
    });
  }
  for (auto& th : threads) th.join();
  for (Slot& s : slots)
    for (auto& b : s.blocks) {
      if (!stamped(b.first, reinterpret_cast<std::uintptr_t>(&s))) bad.fetch_add(1);
      pool::give(b.first, b.second);
    }
  EXPECT_EQ(bad.load(), 0);
}

// Allocates and frees `n` blocks of `cls` on a thread of its own, which then exits.
void churnOnThread(std::size_t cls, int n) {
  std::thread([=] {
    std::vector<void*> blocks;
    for (int i = 0; i < n; ++i) blocks.push_back(pool::take(cls));
    for (void* p : blocks) pool::give(p, cls);
  }).join();
}

// An exiting thread hands its cached blocks to the depot, where the next thread finds them.
TEST(PoolConcurrency, ThreadExitGivesItsBlocksToOthers) {
  constexpr std::size_t cls = pool::classOf(48);
  churnOnThread(cls, 3000);  // 140 KiB: more than two slabs
  const std::size_t reserved = pool::reservedBytes();
  for (int round = 0; round < 20; ++round) churnOnThread(cls, 3000);
  EXPECT_EQ(pool::reservedBytes(), reserved);
}

// A thread-local object destroyed after the thread's cache went (it was constructed
// before the thread first used the pool) still frees and allocates correctly: its blocks
// go to the depot, and later threads reuse them.
TEST(PoolConcurrency, BlocksFreedAfterTheThreadCacheWentAreReused) {
  constexpr std::size_t cls = pool::classOf(96);
  constexpr int kBlocks = 2000;
  static std::atomic<bool> freedLate{false};
  freedLate = false;
  struct LateFreer {
    std::vector<void*> blocks;
    ~LateFreer() {
      freedLate = pool::threadCache().state == pool::CacheState::gone;
      for (void* p : blocks) pool::give(p, cls);
      void* q = pool::take(cls);  // allocation keeps working too
      stamp(q, 1);
      pool::give(q, cls);
    }
  };
  auto run = [] {
    std::thread([] {
      thread_local LateFreer late;  // constructed before this thread's first pool use
      late.blocks.reserve(kBlocks);
      for (int i = 0; i < kBlocks; ++i) late.blocks.push_back(pool::take(cls));
    }).join();
  };
  run();
  EXPECT_TRUE(freedLate.load());
  const std::size_t reserved = pool::reservedBytes();
  for (int round = 0; round < 10; ++round) run();
  EXPECT_TRUE(freedLate.load());
  EXPECT_EQ(pool::reservedBytes(), reserved);
}

// Threads change the size of their blocks round after round and free part of each other's
// blocks: slabs that become wholly free move between classes under way, and no block is
// handed out twice or changed while live. The slabs held stay bounded by what is live.
TEST(PoolConcurrency, SlabsMoveBetweenClassesAcrossThreads) {
  constexpr int kThreads = 4;
  constexpr int kRounds = 6;
  constexpr std::size_t kBytesPerRound = std::size_t{1} << 20;
  std::mutex m;
  std::vector<std::pair<void*, std::size_t>> handed;  // freed by whichever thread comes next
  std::atomic<long> bad{0};
  const std::size_t before = pool::reservedBytes();
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) {
        const std::size_t cls = static_cast<std::size_t>(t * 5 + round * 3) % pool::classCount;
        const std::size_t n = kBytesPerRound / pool::classBytes(cls);
        std::vector<void*> mine(n);
        for (auto& p : mine) {
          p = pool::take(cls);
          stamp(p, reinterpret_cast<std::uintptr_t>(&mine));
        }
        for (std::size_t i = 0; i < n; ++i) {
          if (!stamped(mine[i], reinterpret_cast<std::uintptr_t>(&mine))) bad.fetch_add(1);
          if (i % 2 == 0) stamp(mine[i], 0x5EED);  // another thread's to free
        }
        std::vector<std::pair<void*, std::size_t>> theirs;
        {
          std::lock_guard lock(m);
          theirs.swap(handed);
          for (std::size_t i = 0; i < n; i += 2) handed.emplace_back(mine[i], cls);
        }
        for (auto& b : theirs) {
          if (!stamped(b.first, 0x5EED)) bad.fetch_add(1);
          pool::give(b.first, b.second);
        }
        for (std::size_t i = 1; i < n; i += 2) pool::give(mine[i], cls);
      }
    });
  }
  for (auto& th : threads) th.join();
  for (auto& b : handed) {
    if (!stamped(b.first, 0x5EED)) bad.fetch_add(1);
    pool::give(b.first, b.second);
  }
  EXPECT_EQ(bad.load(), 0);
  // 24 MiB went through, at most ~3 MiB live at once; a pool that kept each class's slabs
  // would hold far more.
  EXPECT_LE(pool::reservedBytes() - before, std::size_t{12} << 20);
}

// Threads drop phases of blocks but for a few they keep to the next round (as a thread's
// cache or a surviving node would), while the others take and give: slabs are stored,
// unmapped and mapped again under way, and no block kept or live is handed out twice or
// changed.
TEST(PoolConcurrency, SlabsGoBackToTheSystemWhileOthersTakeAndGive) {
  constexpr int kThreads = 4;
  constexpr int kRounds = 5;
  constexpr std::size_t cls = pool::classOf(64);
  constexpr std::size_t n = (std::size_t{2} << 20) / 64;
  std::atomic<long> bad{0};
  const std::size_t before = pool::reservedBytes();
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      std::vector<void*> kept;
      const auto tag = static_cast<std::uintptr_t>(t + 1);
      for (int round = 0; round < kRounds; ++round) {
        std::vector<void*> mine(n);
        for (auto& p : mine) {
          p = pool::take(cls);
          stamp(p, tag);
        }
        for (void* p : kept) {
          if (!stamped(p, tag * 1000)) bad.fetch_add(1);
          pool::give(p, cls);
        }
        kept.clear();
        // One block in 600 of the first half stays out; the rest goes.
        for (std::size_t i = 0; i < n; ++i) {
          if (!stamped(mine[i], tag)) bad.fetch_add(1);
          if (i % 600 == 0 && i < n / 2) {
            stamp(mine[i], tag * 1000);
            kept.push_back(mine[i]);
          } else {
            pool::give(mine[i], cls);
          }
        }
      }
      for (void* p : kept) {
        if (!stamped(p, tag * 1000)) bad.fetch_add(1);
        pool::give(p, cls);
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(bad.load(), 0);
  EXPECT_LE(pool::reservedBytes(), before + (std::size_t{12} << 20));  // 40 MiB went through
}

// Threads build and drop phases larger than what the pool retains, each on its own and
// at its own pace: whole runs have their pages dropped on one thread while another carves
// blocks from a run taken again, and no block is handed out twice or changed while live.
TEST(PoolConcurrency, RunsAreDroppedAndCarvedAgainAcrossThreads) {
  constexpr int kThreads = 3;
  constexpr int kRounds = 4;
  constexpr std::size_t phase = std::size_t{8} << 20;
  std::atomic<long> bad{0};
  const std::size_t before = pool::reservedBytes();
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      const std::size_t cls = pool::classOf(t == 1 ? 96 : 48);
      const auto tag = static_cast<std::uintptr_t>(t + 1);
      std::vector<void*> mine(phase / pool::classBytes(cls));
      for (int round = 0; round < kRounds; ++round) {
        for (auto& p : mine) {
          p = pool::take(cls);
          stamp(p, tag + static_cast<std::uintptr_t>(round) * 16);
        }
        for (void* p : mine) {
          if (!stamped(p, tag + static_cast<std::uintptr_t>(round) * 16)) bad.fetch_add(1);
          pool::give(p, cls);
        }
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(bad.load(), 0);
  EXPECT_LE(pool::reservedBytes(), before + (std::size_t{12} << 20));  // 96 MiB went through
}

}  // namespace
