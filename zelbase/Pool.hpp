#pragma once
// A size-class pool for the small blocks that nodes live in.
//
// Requests of 1..256 bytes are rounded up to a multiple of 16 and served from one of 16
// classes; larger requests (and 0) go to the global ::operator new. Pooled blocks are carved
// from 64 KiB slabs. Each thread keeps, per class, a free list of at most `batchBlocks`
// blocks plus one spare full batch, so taking and giving back a block is a few instructions
// on thread-local data. A block may be given back on any thread: it joins that thread's
// list. When a list overflows, a full batch moves to the depot (global, under a mutex), and
// a thread whose list runs dry refills a whole batch from there, so blocks freed by a
// consuming thread are reused by the producing one and every thread holds a bounded
// number of free blocks. A thread's lists go to the depot when it exits; a block given back
// on that thread afterwards (by a later thread-local destructor, or by a static destructor
// on the main thread) goes straight to the depot.
//
// Slabs are never returned to the system while the process lives.
//
// Under AddressSanitizer or ThreadSanitizer (or when ZELBASE_POOL_BYPASS is defined to 1)
// poolAllocate and poolFree call ::operator new / ::operator delete directly, so the
// sanitizers still see every use after free. Every part of a program must then be built
// the same way: a block from the pool must not reach ::operator delete.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>
#include <utility>

#ifndef ZELBASE_POOL_BYPASS
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ZELBASE_POOL_BYPASS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define ZELBASE_POOL_BYPASS 1
#endif
#endif
#endif
#ifndef ZELBASE_POOL_BYPASS
#define ZELBASE_POOL_BYPASS 0
#endif

namespace zelbase {

namespace detail::pool {

inline constexpr std::size_t granule = 16;
inline constexpr std::size_t classCount = 16;
inline constexpr std::size_t largestPooled = granule * classCount;
inline constexpr std::uint32_t batchBlocks = 64;
inline constexpr std::size_t slabBytes = 64 * 1024;
static_assert(granule % alignof(std::max_align_t) == 0);

// The class of a request; classCount or more when it is not pooled (0 wraps around).
[[nodiscard]] constexpr std::size_t classOf(std::size_t bytes) noexcept { return (bytes - 1) / granule; }
[[nodiscard]] constexpr std::size_t classBytes(std::size_t cls) noexcept { return (cls + 1) * granule; }

// A free block. `nextBatch` is used only by the first block of a full batch in the depot.
struct Block {
  Block* next;
  Block* nextBatch;
};
static_assert(sizeof(Block) <= granule);

// The shared store of free blocks and the slab being carved. Every member is used under
// `lock`.
struct Depot {
  std::mutex lock;
  Block* full[classCount]{};  // batches of exactly batchBlocks blocks
  Block* loose[classCount]{};
  std::uint32_t looseCount[classCount]{};
  char* carveFrom = nullptr;
  char* carveEnd = nullptr;
  void* slabs = nullptr;  // every slab, linked through its first word
  std::size_t slabCount = 0;

  void pushBatch(std::size_t cls, Block* head) noexcept {
    head->nextBatch = full[cls];
    full[cls] = head;
  }
  void pushOne(std::size_t cls, Block* b) noexcept {
    b->next = loose[cls];
    loose[cls] = b;
    if (++looseCount[cls] == batchBlocks) {
      pushBatch(cls, b);
      loose[cls] = nullptr;
      looseCount[cls] = 0;
    }
  }
  // A chain of free blocks of the class and its length, or null.
  [[nodiscard]] Block* takeBatch(std::size_t cls, std::uint32_t& n) noexcept {
    if (Block* b = full[cls]) {
      full[cls] = b->nextBatch;
      n = batchBlocks;
      return b;
    }
    if (Block* b = loose[cls]) {
      loose[cls] = nullptr;
      n = std::exchange(looseCount[cls], 0);
      return b;
    }
    return nullptr;
  }
  // Up to `want` (at least one) fresh blocks of the class, chained; their number in `n`.
  [[nodiscard]] Block* carve(std::size_t cls, std::uint32_t want, std::uint32_t& n) {
    const std::size_t size = classBytes(cls);
    if (static_cast<std::size_t>(carveEnd - carveFrom) < size) {
      void* slab = std::malloc(slabBytes);
      if (!slab) throw std::bad_alloc();
      *static_cast<void**>(slab) = slabs;
      slabs = slab;
      ++slabCount;
      carveFrom = static_cast<char*>(slab) + granule;
      carveEnd = static_cast<char*>(slab) + slabBytes;
    }
    std::size_t fit = static_cast<std::size_t>(carveEnd - carveFrom) / size;
    n = static_cast<std::uint32_t>(fit < want ? fit : want);
    Block* head = nullptr;
    for (std::uint32_t i = n; i-- > 0;) {
      Block* b = ::new (carveFrom + i * size) Block;
      b->next = head;
      head = b;
    }
    carveFrom += n * size;
    return head;
  }
};

// Never destroyed: blocks are given back until the very end of the process.
union DepotHolder {
  Depot depot;
  constexpr DepotHolder() : depot() {}
  ~DepotHolder() {}
};

[[nodiscard]] inline Depot& depot() noexcept {
  static constinit DepotHolder holder{};
  return holder.depot;
}

enum class CacheState : std::uint8_t { fresh, live, gone };

struct FreeList {
  Block* head;
  std::uint32_t count;
};

// Trivially destructible, so it stays usable after the thread's destructors have run; the
// lists are handed to the depot by ThreadCacheReturn, which marks the cache gone.
struct ThreadCache {
  FreeList lists[classCount];
  Block* spare[classCount];  // a full batch or null
  CacheState state;
};

[[nodiscard]] inline ThreadCache& threadCache() noexcept {
  thread_local constinit ThreadCache cache{};
  return cache;
}

inline void returnThreadCache() noexcept {
  ThreadCache& c = threadCache();
  Depot& d = depot();
  std::lock_guard guard(d.lock);
  for (std::size_t cls = 0; cls < classCount; ++cls) {
    if (Block* s = c.spare[cls]) d.pushBatch(cls, s);
    FreeList& l = c.lists[cls];
    if (l.count == batchBlocks) {
      d.pushBatch(cls, l.head);
    } else {
      for (Block* b = l.head; b;) {
        Block* next = b->next;
        d.pushOne(cls, b);
        b = next;
      }
    }
    c.spare[cls] = nullptr;
    l = FreeList{nullptr, 0};
  }
  c.state = CacheState::gone;
}

struct ThreadCacheReturn {
  ThreadCacheReturn() noexcept = default;
  ThreadCacheReturn(const ThreadCacheReturn&) = delete;
  ThreadCacheReturn& operator=(const ThreadCacheReturn&) = delete;
  ~ThreadCacheReturn() { returnThreadCache(); }
};

// Makes the thread hand its lists to the depot when it exits.
inline void enlist(ThreadCache& c) noexcept {
  thread_local ThreadCacheReturn onExit;
  (void)onExit;
  c.state = CacheState::live;
}

// A block for a thread whose cache is gone: one at a time from the depot.
[[nodiscard]] inline void* takeWithoutCache(std::size_t cls) {
  Depot& d = depot();
  std::lock_guard guard(d.lock);
  if (Block* b = d.loose[cls]) {
    d.loose[cls] = b->next;
    --d.looseCount[cls];
    return b;
  }
  if (Block* b = d.full[cls]) {
    d.full[cls] = b->nextBatch;
    d.loose[cls] = b->next;
    d.looseCount[cls] = batchBlocks - 1;
    return b;
  }
  std::uint32_t n = 0;
  return d.carve(cls, 1, n);
}

[[gnu::noinline]] inline void* takeSlow(std::size_t cls) {
  ThreadCache& c = threadCache();
  if (c.state == CacheState::gone) return takeWithoutCache(cls);
  if (c.state == CacheState::fresh) enlist(c);
  FreeList& l = c.lists[cls];
  if (c.spare[cls]) {
    l.head = std::exchange(c.spare[cls], nullptr);
    l.count = batchBlocks;
  } else {
    Depot& d = depot();
    std::lock_guard guard(d.lock);
    std::uint32_t n = 0;
    Block* b = d.takeBatch(cls, n);
    if (!b) b = d.carve(cls, batchBlocks, n);
    l.head = b;
    l.count = n;
  }
  Block* b = l.head;
  l.head = b->next;
  --l.count;
  return b;
}

[[gnu::noinline]] inline void giveSlow(void* p, std::size_t cls) noexcept {
  ThreadCache& c = threadCache();
  Block* b = ::new (p) Block;
  if (c.state == CacheState::gone) {
    Depot& d = depot();
    std::lock_guard guard(d.lock);
    d.pushOne(cls, b);
    return;
  }
  if (c.state == CacheState::fresh) enlist(c);
  FreeList& l = c.lists[cls];
  if (l.count >= batchBlocks) {
    if (Block* s = c.spare[cls]) {
      Depot& d = depot();
      std::lock_guard guard(d.lock);
      d.pushBatch(cls, s);
    }
    c.spare[cls] = l.head;
    l = FreeList{nullptr, 0};
  }
  b->next = l.head;
  l.head = b;
  ++l.count;
}

// A block of class `cls` (< classCount) from the pool, whatever the build.
[[nodiscard]] inline void* take(std::size_t cls) {
  FreeList& l = threadCache().lists[cls];
  if (Block* b = l.head) [[likely]] {
    l.head = b->next;
    --l.count;
    return b;
  }
  return takeSlow(cls);
}

// Gives back a block that take(cls) returned, on any thread.
inline void give(void* p, std::size_t cls) noexcept {
  ThreadCache& c = threadCache();
  FreeList& l = c.lists[cls];
  if (c.state == CacheState::live && l.count < batchBlocks) [[likely]] {
    Block* b = ::new (p) Block;
    b->next = l.head;
    l.head = b;
    ++l.count;
    return;
  }
  giveSlow(p, cls);
}

// Bytes of slabs taken from the system so far.
[[nodiscard]] inline std::size_t reservedBytes() noexcept {
  Depot& d = depot();
  std::lock_guard guard(d.lock);
  return d.slabCount * slabBytes;
}

}  // namespace detail::pool

// `bytes` of storage aligned for any fundamental type. Sizes up to 256 come from the pool.
[[nodiscard]] inline void* poolAllocate(std::size_t bytes) {
#if ZELBASE_POOL_BYPASS
  return ::operator new(bytes);
#else
  const std::size_t cls = detail::pool::classOf(bytes);
  if (cls >= detail::pool::classCount) return ::operator new(bytes);
  return detail::pool::take(cls);
#endif
}

namespace detail::pool {
// The global sized delete where the compiler declares it (clang needs -fsized-deallocation).
inline void globalDelete(void* p, [[maybe_unused]] std::size_t bytes) noexcept {
#if defined(__cpp_sized_deallocation)
  ::operator delete(p, bytes);
#else
  ::operator delete(p);
#endif
}
}  // namespace detail::pool

// Gives back storage from poolAllocate(bytes), on any thread. Null is ignored.
inline void poolFree(void* p, std::size_t bytes) noexcept {
  if (!p) return;
#if ZELBASE_POOL_BYPASS
  detail::pool::globalDelete(p, bytes);
#else
  const std::size_t cls = detail::pool::classOf(bytes);
  if (cls >= detail::pool::classCount) {
    detail::pool::globalDelete(p, bytes);
    return;
  }
  detail::pool::give(p, cls);
#endif
}

// A node type adopts the pool by deriving from PoolAllocated<itself>.
template <class Derived>
struct PoolAllocated {
  static void* operator new(std::size_t n) {
    static_assert(alignof(Derived) <= alignof(std::max_align_t),
                  "the pool serves types of at most fundamental alignment");
    return poolAllocate(n);
  }
  static void operator delete(void* p, std::size_t n) noexcept { poolFree(p, n); }
};

}  // namespace zelbase
