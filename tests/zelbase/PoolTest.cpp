#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <random>
#include <utility>
#include <vector>

#include "zelbase/Pool.hpp"
#include "zelbase/Ref.hpp"

namespace {

namespace pool = zelbase::detail::pool;

// Fills a block with a pattern derived from its tag, and checks it.
void fill(void* p, std::size_t n, std::uint32_t tag) {
  auto* b = static_cast<unsigned char*>(p);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<unsigned char>(tag * 31u + i);
}
[[nodiscard]] bool intact(const void* p, std::size_t n, std::uint32_t tag) {
  const auto* b = static_cast<const unsigned char*>(p);
  for (std::size_t i = 0; i < n; ++i)
    if (b[i] != static_cast<unsigned char>(tag * 31u + i)) return false;
  return true;
}

TEST(Pool, EverySizeIsAlignedAndWritable) {
  for (std::size_t n : {0u, 1u, 8u, 15u, 16u, 17u, 48u, 100u, 255u, 256u, 257u, 1000u, 70000u}) {
    SCOPED_TRACE(n);
    std::vector<void*> blocks;
    for (std::uint32_t k = 0; k < 3; ++k) {
      void* p = zelbase::poolAllocate(n);
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % alignof(std::max_align_t), 0u);
      fill(p, n, k);
      blocks.push_back(p);
    }
    for (std::uint32_t k = 0; k < 3; ++k) {
      EXPECT_TRUE(intact(blocks[k], n, k));
      zelbase::poolFree(blocks[k], n);
    }
  }
  zelbase::poolFree(nullptr, 32);  // ignored
}

TEST(Pool, SizeClassesRoundUpToSixteenBytes) {
  struct Case {
    std::size_t bytes, cls;
  };
  for (Case c : {Case{1, 0}, Case{16, 0}, Case{17, 1}, Case{32, 1}, Case{200, 12}, Case{256, 15}}) {
    EXPECT_EQ(pool::classOf(c.bytes), c.cls) << c.bytes;
    EXPECT_GE(pool::classBytes(c.cls), c.bytes);
  }
  EXPECT_GE(pool::classOf(0), pool::classCount);
  EXPECT_GE(pool::classOf(257), pool::classCount);
}

// The pool hands a freed block back first (the free list is a stack), on the same thread.
TEST(Pool, AFreedBlockIsReusedForTheSameClass) {
  void* a = pool::take(3);
  pool::give(a, 3);
  void* b = pool::take(3);
  EXPECT_EQ(a, b);
  void* c = pool::take(4);  // another class never gets it
  EXPECT_NE(c, b);
  pool::give(b, 3);
  pool::give(c, 4);
}

// Random allocations and frees of every size against a plain model: no two live blocks
// overlap, and no block's contents change while it is live. Run through the pool itself
// (whatever the build) and through the public entry points.
template <class Take, class Give>
void randomWorkload(std::uint32_t seed, Take take, Give give) {
  std::mt19937 rng(seed);
  struct Live {
    std::size_t bytes;
    std::uint32_t tag;
  };
  std::map<std::uintptr_t, Live> live;  // address -> block
  std::uint32_t nextTag = 1;
  auto release = [&](std::map<std::uintptr_t, Live>::iterator it) {
    void* p = reinterpret_cast<void*>(it->first);
    ASSERT_TRUE(intact(p, it->second.bytes, it->second.tag));
    give(p, it->second.bytes);
    live.erase(it);
  };
  for (int step = 0; step < 20000; ++step) {
    if (live.empty() || rng() % 100 < 55) {
      std::size_t bytes = 1 + rng() % 300;
      void* p = take(bytes);
      auto a = reinterpret_cast<std::uintptr_t>(p);
      ASSERT_EQ(a % 16, 0u);
      auto after = live.lower_bound(a);
      if (after != live.end()) {
        ASSERT_GE(after->first, a + bytes) << "overlaps the next block";
      }
      if (after != live.begin()) {
        auto before = std::prev(after);
        ASSERT_LE(before->first + before->second.bytes, a) << "overlaps the previous block";
      }
      fill(p, bytes, nextTag);
      live.emplace(a, Live{bytes, nextTag++});
    } else {
      auto it = live.begin();
      std::advance(it, static_cast<long>(rng() % live.size()));
      release(it);
    }
  }
  while (!live.empty()) release(live.begin());
}

TEST(Pool, RandomWorkloadMatchesModel) {
  auto takePooled = [](std::size_t n) {
    return pool::classOf(n) < pool::classCount ? pool::take(pool::classOf(n)) : ::operator new(n);
  };
  auto givePooled = [](void* p, std::size_t n) {
    if (pool::classOf(n) < pool::classCount)
      pool::give(p, pool::classOf(n));
    else
      ::operator delete(p, n);
  };
  for (std::uint32_t seed : {1u, 2u, 3u}) randomWorkload(seed, takePooled, givePooled);
  randomWorkload(4, [](std::size_t n) { return zelbase::poolAllocate(n); },
                 [](void* p, std::size_t n) { zelbase::poolFree(p, n); });
}

struct Node final : zelbase::RefCounted, zelbase::PoolAllocated<Node> {
  static inline long live = 0;
  explicit Node(long v, zelbase::Ref<Node> n = nullptr) : value(v), next(std::move(n)) { ++live; }
  ~Node() { --live; }
  long value;
  zelbase::Ref<Node> next;
};

// Nodes built with new/makeRef come from the pool; sharing and the iterative release of a
// long chain behave as before.
TEST(Pool, PoolAllocatedNodesShareAndReleaseLongChains) {
  Node::live = 0;
  {
    zelbase::Ref<Node> chain;
    for (long i = 0; i < 200000; ++i) chain = zelbase::makeRef<Node>(i, std::move(chain));
    zelbase::Ref<Node> shared = chain->next;
    EXPECT_EQ(Node::live, 200000);
    chain.reset();  // only the head goes: the rest is shared
    EXPECT_EQ(Node::live, 199999);
    EXPECT_EQ(shared->value, 199998);
    long sum = 0;
    for (const Node* n = shared.get(); n; n = n->next.get()) sum += n->value;
    EXPECT_EQ(sum, 199998L * 199999L / 2);
  }
  EXPECT_EQ(Node::live, 0);
  Node* raw = new Node(7);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(raw) % alignof(std::max_align_t), 0u);
  delete raw;
}

}  // namespace
