#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <cstdio>
#include <new>
#include <map>
#include <memory>
#include <mutex>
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
  randomWorkload(
      4, [](std::size_t n) { return zelbase::poolAllocate(n); },
      [](void* p, std::size_t n) { zelbase::poolFree(p, n); });
}

// Takes `n` blocks of a class, each filled with its own pattern.
std::vector<void*> takeFilled(std::size_t cls, std::size_t n) {
  std::vector<void*> blocks(n);
  for (std::size_t i = 0; i < n; ++i) {
    blocks[i] = pool::take(cls);
    fill(blocks[i], pool::classBytes(cls), static_cast<std::uint32_t>(i));
  }
  return blocks;
}
void giveChecked(const std::vector<void*>& blocks, std::size_t cls) {
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    ASSERT_TRUE(intact(blocks[i], pool::classBytes(cls), static_cast<std::uint32_t>(i))) << i;
    pool::give(blocks[i], cls);
  }
}

// Memory freed in blocks of one size serves blocks of another: 4 MiB of 48-byte blocks,
// freed, then 4 MiB of 96-byte and of 256-byte blocks take (nearly) no new slabs, and no
// block of the later classes overlaps another.
TEST(Pool, FreedSlabsServeOtherClasses) {
  constexpr std::size_t budget = std::size_t{4} << 20;
  const std::size_t first = pool::classOf(48);
  giveChecked(takeFilled(first, budget / 48), first);
  const std::size_t afterFirst = pool::reservedBytes();
  ASSERT_GE(afterFirst, budget);  // the slabs are still held, for any class
  {
    // Wholly free, with what earlier work left, but for what this thread's lists keep.
    std::lock_guard guard(pool::depot().lock);
    ASSERT_GE((pool::depot().storeCount + 2) * pool::slabBytes, budget);
  }
  for (std::size_t cls : {pool::classOf(96), pool::classOf(256)}) {
    SCOPED_TRACE(cls);
    const auto blocks = takeFilled(cls, budget / pool::classBytes(cls));
    EXPECT_LE(pool::reservedBytes(), afterFirst + 8 * pool::slabBytes);
    std::vector<std::uintptr_t> sorted;
    for (void* p : blocks) sorted.push_back(reinterpret_cast<std::uintptr_t>(p));
    std::sort(sorted.begin(), sorted.end());
    for (std::size_t i = 1; i < sorted.size(); ++i) ASSERT_GE(sorted[i] - sorted[i - 1], pool::classBytes(cls));
    giveChecked(blocks, cls);
  }
}

// Beyond the few it keeps, wholly free slabs go back to the system.
TEST(Pool, WhollyFreeSlabsBeyondTheStoreGoBackToTheSystem) {
  const std::size_t cls = pool::classOf(160);
  const std::size_t before = pool::reservedBytes();
  std::size_t stored = 0;  // free slabs earlier work left, which the phase takes first
  {
    std::lock_guard guard(pool::depot().lock);
    stored = pool::depot().storeCount * pool::slabBytes;
  }
  const auto blocks = takeFilled(cls, 4 * pool::retainedSlabs * pool::slabBytes / 160);
  EXPECT_GE(pool::reservedBytes() + stored, before + 3 * pool::retainedSlabs * pool::slabBytes);
  giveChecked(blocks, cls);
  // The thread's own lists still hold up to two batches, which may keep a few slabs.
  EXPECT_LE(pool::reservedBytes(), before + pool::retainedSlabs * pool::slabBytes + (std::size_t{1} << 20));
}

// A block is given back to the depot that owns its slab, whichever thread list or depot
// it passes through (a copy of the pool's code with statics of its own, in a library built
// with hidden symbols, is a second depot).
TEST(Pool, BlocksGoBackToTheDepotThatOwnsTheirSlab) {
  pool::Depot other;
  const std::size_t cls = pool::classOf(64);
  std::vector<void*> blocks;
  {
    std::lock_guard guard(other.lock);
    for (int round = 0; round < 40; ++round) {
      std::uint32_t n = 0;
      pool::Block* chain = other.takeBatch(cls, pool::batchBlocks, n);
      for (; chain; chain = chain->next) blocks.push_back(chain);
      ASSERT_EQ(n, pool::batchBlocks);
    }
    EXPECT_GE(other.slabCount, 2u);
  }
  for (void* p : blocks) pool::give(p, cls);  // through this thread's lists and the depot
  pool::returnThreadCache();  // as at thread exit: every list to the depots
  pool::threadCache().state = pool::CacheState::live;  // the thread goes on
  std::lock_guard guard(other.lock);
  EXPECT_EQ(other.partial[cls].head, nullptr);
  EXPECT_EQ(other.full[cls].head, nullptr);
  EXPECT_EQ(other.storeCount, other.slabCount);  // every slab of it is wholly free again
}  // `other` gives its slabs back to the system

// The resident set of this process, in bytes.
std::size_t residentBytes() {
  long pages = 0;
  long resident = 0;
  if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return static_cast<std::size_t>(resident) * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// Takes and frees a large buffer, as a program does now and then; the C heap then serves
// later large requests (a slab taken from it, say) from its own memory, which it keeps.
void freeLargeBuffer() {
  auto* big = static_cast<char*>(std::malloc(std::size_t{8} << 20));
  ASSERT_NE(big, nullptr);
  std::memset(big, 1, std::size_t{8} << 20);
  std::free(big);
}

// The address sanitizer keeps one byte of shadow for every eight bytes the phase touched,
// and keeps that shadow mapped when the pool gives the pages back: resident memory that is
// the runtime's, not the pool's.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif

// Memory of blocks given back returns to the system: phases of 48 MiB of blocks, taken
// while the program keeps small data of its own on the C heap, each dropped but for its
// last block, leave the resident set near where it started, round after round.
TEST(Pool, ThePagesOfADroppedPhaseGoBackToTheSystem) {
  constexpr std::size_t phase = std::size_t{48} << 20;
  const std::size_t cls = pool::classOf(64);
  std::vector<void*> blocks(phase / 64);
  freeLargeBuffer();
  const std::size_t start = residentBytes();
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    std::size_t releasedBefore = 0;
    {
      std::lock_guard guard(pool::depot().lock);
      releasedBefore = pool::depot().releasedSlabs;
    }
    std::vector<std::unique_ptr<long>> others;  // the program's other data, on the C heap
    for (std::size_t i = 0; i < blocks.size(); ++i) {
      blocks[i] = pool::take(cls);
      std::memset(blocks[i], 0x5a, 64);
      if (i % 1024 == 0) others.push_back(std::make_unique<long>(static_cast<long>(i)));
    }
    const std::size_t full = residentBytes();
    ASSERT_GE(full, start + phase / 2);
    for (std::size_t i = 0; i + 1 < blocks.size(); ++i) pool::give(blocks[i], cls);
    EXPECT_LE(residentBytes(), start + phase / 4 + (kAddressSanitizer ? phase / 8 : 0)) << "start " << start << ", full " << full;
    {
      std::lock_guard guard(pool::depot().lock);
      EXPECT_GE(pool::depot().releasedSlabs - releasedBefore, phase / pool::slabBytes / 2);
    }
    pool::give(blocks.back(), cls);
  }
}

// Phases that stay within what the pool retains keep their pages: building and dropping
// 5 MiB of blocks again and again (as a program rebuilding a document does) maps no new
// slab after the first round and gives none back to the system.
TEST(Pool, PhasesWithinTheRetainedSizeKeepTheirSlabs) {
  constexpr std::size_t phase = std::size_t{5} << 20;
  static_assert(phase <= pool::retainedSlabs * pool::slabBytes * 2 / 3);
  const std::size_t cls = pool::classOf(80);
  std::size_t reserved = 0;
  std::size_t released = 0;
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    giveChecked(takeFilled(cls, phase / pool::classBytes(cls)), cls);
    std::size_t nowReleased = 0;
    {
      std::lock_guard guard(pool::depot().lock);
      nowReleased = pool::depot().releasedSlabs;
    }
    if (round > 0) {
      EXPECT_EQ(pool::reservedBytes(), reserved);
      EXPECT_EQ(nowReleased, released);
    }
    reserved = pool::reservedBytes();
    released = nowReleased;
  }
}

// The depot's counters, read under its lock.
struct DepotFigures {
  std::size_t released;
  std::size_t mappedRuns;
};
DepotFigures depotFigures() {
  pool::Depot& d = pool::depot();
  std::lock_guard guard(d.lock);
  return {d.releasedSlabs, d.mappedRuns};
}

// Phases larger than what the pool retains give their pages back as they are dropped, and
// the next phase is carved from the same runs: after the first round (nearly) no run is
// mapped from the system, while every drop gives back most of the phase and lowers the resident
// set by as much.
TEST(Pool, PhasesBeyondTheRetainedSizeReuseTheirRuns) {
  constexpr std::size_t phase = std::size_t{24} << 20;
  const std::size_t cls = pool::classOf(48);
  DepotFigures last{};
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    const auto blocks = takeFilled(cls, phase / pool::classBytes(cls));
    const std::size_t full = residentBytes();
    const DepotFigures taken = depotFigures();
    if (round > 0) {  // a few more at most, where earlier work left slabs scattered
      EXPECT_LE(taken.mappedRuns - last.mappedRuns, 4u);
    }
    giveChecked(blocks, cls);
    last = depotFigures();
    EXPECT_GE(last.released - taken.released, phase / pool::slabBytes / 2);
    EXPECT_LE(residentBytes() + phase / 2, full);
  }
}

// Blocks still live here and there keep every run from being wholly free: the free slabs
// around them still go back to the system, all but what the store keeps, and a later phase of another size is served around the survivors, which stay
// intact throughout.
TEST(Pool, FreeSlabsOfRunsStillInUseGoBackToTheSystem) {
  constexpr std::size_t phase = std::size_t{24} << 20;
  const std::size_t cls = pool::classOf(64);
  const std::size_t before = pool::reservedBytes();
  const auto blocks = takeFilled(cls, phase / pool::classBytes(cls));
  std::vector<std::size_t> survivors;  // the first block of every third slab
  std::size_t slabs = 0;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    if (i > 0 && pool::slabOf(blocks[i]) == pool::slabOf(blocks[i - 1])) continue;
    if (slabs++ % 3 == 0) survivors.push_back(i);
  }
  ASSERT_GE(survivors.size() * 3 * pool::slabBytes, phase / 2);
  std::size_t next = 0;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    if (next < survivors.size() && survivors[next] == i) {
      ++next;
      continue;
    }
    ASSERT_TRUE(intact(blocks[i], pool::classBytes(cls), static_cast<std::uint32_t>(i))) << i;
    pool::give(blocks[i], cls);
  }
  const std::size_t held = survivors.size() + pool::storedSlabs + pool::releaseSlabs + 4;  // 4: this thread's lists
  EXPECT_LE(pool::reservedBytes(), before + held * pool::slabBytes);
  const std::size_t other = pool::classOf(112);
  giveChecked(takeFilled(other, phase / pool::classBytes(other)), other);
  EXPECT_LE(pool::reservedBytes(), before + held * pool::slabBytes);
  for (std::size_t i : survivors) {
    ASSERT_TRUE(intact(blocks[i], pool::classBytes(cls), static_cast<std::uint32_t>(i))) << i;
    pool::give(blocks[i], cls);
  }
  giveChecked(takeFilled(other, phase / pool::classBytes(other)), other);
  // The survivors given back last sit in this thread's lists, one per slab: hand them to
  // the depot, so that they pin no slab for the tests that follow.
  pool::returnThreadCache();
  pool::threadCache().state = pool::CacheState::live;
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
