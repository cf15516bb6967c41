#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <thread>
#include <utility>
#include <vector>

#include "zelbase/Ref.hpp"

namespace {

struct Node : zelbase::RefCounted {
  static inline std::atomic<long> live{0};
  Node(long v, zelbase::Ref<Node> n) : value(v), next(std::move(n)) { live.fetch_add(1); }
  ~Node() { live.fetch_sub(1); }
  long value;
  zelbase::Ref<Node> next;
};

zelbase::Ref<Node> chain(long n, zelbase::Ref<Node> tail) {
  for (long i = 0; i < n; ++i) tail = zelbase::makeRef<Node>(i, std::move(tail));
  return tail;
}

// Threads share one chain: they copy and drop references to it, read it, and build and
// release chains of their own on top of it. Every node is freed exactly once, by whichever
// thread drops its last reference.
TEST(RefConcurrency, SharedChainsAreCopiedAndReleasedOnManyThreads) {
  constexpr int kThreads = 8;
  zelbase::Ref<Node> shared = chain(10'000, nullptr);
  std::latch start(kThreads);
  std::atomic<long> sums{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      start.arrive_and_wait();
      for (int round = 0; round < 20; ++round) {
        zelbase::Ref<Node> mine = shared;  // a copy of the shared head
        long sum = 0;
        for (Node* p = mine.get(); p != nullptr; p = p->next.get()) sum += p->value;
        sums.fetch_add(sum);
        zelbase::Ref<Node> own = chain(1'000 + t, mine);  // a private front on the shared tail
        mine.reset();
        own.reset();
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(sums.load(), 20L * kThreads * (9'999L * 10'000L / 2));
  EXPECT_EQ(Node::live.load(), 10'000);
  shared.reset();
  EXPECT_EQ(Node::live.load(), 0);
}

// The last two references to one chain dropped at the same moment on two threads: one of
// them frees the chain.
TEST(RefConcurrency, RacingLastReleases) {
  for (int round = 0; round < 50; ++round) {
    zelbase::Ref<Node> a = chain(2'000, nullptr);
    zelbase::Ref<Node> b = a;
    std::latch start(2);
    std::thread t1([&] {
      start.arrive_and_wait();
      a.reset();
    });
    std::thread t2([&] {
      start.arrive_and_wait();
      b.reset();
    });
    t1.join();
    t2.join();
    ASSERT_EQ(Node::live.load(), 0);
  }
}

}  // namespace
