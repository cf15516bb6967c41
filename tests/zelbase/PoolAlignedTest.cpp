// Storage of more than fundamental alignment from poolAllocate: every block at its
// alignment, writable over its whole size, and given back the way it was taken (the pool's
// blocks where they have the alignment, the global aligned operators otherwise; a mismatch
// is what the sanitizers' build reports). A node type deriving from PoolAllocated gets its
// own alignment through new and delete.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "zelbase/Pool.hpp"

namespace pool_aligned_test {

namespace pool = zelbase::detail::pool;

bool alignedTo(const void* p, std::size_t align) { return reinterpret_cast<std::uintptr_t>(p) % align == 0; }

TEST(PoolAligned, EverySizeAndAlignmentIsHonoured) {
  struct Case {
    std::size_t bytes;
    std::size_t align;
    bool pooled;  // by the pool, where it is built
  };
  const Case cases[] = {
      {32, 32, true},
      {96, 32, true},
      {224, 32, true},
      {256, 32, true},
      {64, 64, true},
      {192, 64, true},
      {256, 64, true},
      {48, 32, false},
      {80, 64, false},
      {288, 32, false},
      {320, 64, false},
      {128, 128, false},
      {256, 256, false},
      {4096, 4096, false},
      {16, 16, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pool::pooled(c.bytes, c.align), c.pooled) << c.bytes << " aligned to " << c.align;
    std::vector<void*> blocks;
    for (int i = 0; i < 300; ++i) {  // past a batch, so that blocks come from more than one refill
      void* p = zelbase::poolAllocate(c.bytes, c.align);
      ASSERT_TRUE(alignedTo(p, c.align)) << c.bytes << " aligned to " << c.align << ": " << p;
      std::memset(p, i & 0xFF, c.bytes);
      blocks.push_back(p);
    }
    for (std::size_t i = 0; i < blocks.size(); ++i) {
      const auto* b = static_cast<const unsigned char*>(blocks[i]);
      ASSERT_TRUE(b[0] == (i & 0xFF) && b[c.bytes - 1] == (i & 0xFF)) << c.bytes << " aligned to " << c.align;
    }
    for (void* p : blocks) zelbase::poolFree(p, c.bytes, c.align);
  }
}

template <std::size_t A>
struct alignas(A) PoolAlignedNode : zelbase::PoolAllocated<PoolAlignedNode<A>> {
  unsigned char bytes[A];
};

template <std::size_t A>
void poolAlignedNodes() {
  std::vector<PoolAlignedNode<A>*> nodes;
  for (int i = 0; i < 200; ++i) {
    nodes.push_back(new PoolAlignedNode<A>);
    ASSERT_TRUE(alignedTo(nodes.back(), A)) << A;
    std::memset(nodes.back()->bytes, i, A);
  }
  for (PoolAlignedNode<A>* n : nodes) delete n;
}

TEST(PoolAligned, OverAlignedNodeTypesAreAlignedByNew) {
  poolAlignedNodes<32>();
  poolAlignedNodes<64>();
  poolAlignedNodes<128>();
  poolAlignedNodes<512>();
}

}  // namespace pool_aligned_test
