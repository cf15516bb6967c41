#pragma once
// A size-class pool for the small blocks that nodes live in.
//
// Requests of 1..256 bytes are rounded up to a multiple of 16 and served from one of 16
// classes; larger requests (and 0) go to the global ::operator new. Pooled blocks are carved
// from 64 KiB slabs aligned to their size, so that a block's slab is found from its address.
// Each thread keeps, per class, a free list of at most `batchBlocks` blocks plus one spare
// full batch, so taking and giving back a block is a few instructions on thread-local data.
// A block may be given back on any thread: it joins that thread's list. When a list
// overflows, a full batch goes to the depot (global, under a mutex), where each block
// rejoins its slab, and a thread whose list runs dry takes a batch from the slabs of the
// class there, so blocks freed by a consuming thread are reused by the producing one and
// every thread holds a bounded number of free blocks. The spare is kept for a thread that
// takes as well as gives: the first overflow after the list last ran dry makes the full
// list the spare, but a second one (the thread has given back two batches more than it
// took) hands the spare and the list to the depot, and so does every later one until the
// list runs dry again. A thread that drops more than it builds, and then idles, thus keeps
// at most a batch per class, and the slabs of what it freed can go back to the system.
// A thread's lists go to the depot when it exits; a block given back on that thread
// afterwards (by a later thread-local destructor, or by a static destructor on the main
// thread) goes straight to the depot.
//
// A slab none of whose blocks is out of the depot (live, or cached by a thread) is wholly
// free: it leaves its class for a store of free slabs that every class takes from, so that
// memory freed in blocks of one size serves blocks of another. Slabs are mapped from the
// system directly, in aligned runs of `runBytes` backed by large pages where the system has
// them, so that pages taken again cost one fault per large page. The store keeps wholly
// free slabs while the pool holds at most `retainedSlabs` slabs in all (free or not), or
// while it has fewer than `storedSlabs`. Beyond that, memory goes back to the system by
// whole runs: the run whose last slab is freed is taken out of the store and its pages are
// dropped in one call (the mapping stays, so taking it again costs no call but the large
// page's fault), and a later run is carved from it before any new one is mapped. A program
// that builds and drops structures larger than the retention thus makes one call per run
// freed and one fault per run taken again, and the pages of a large phase are given back as
// soon as it is dropped. Slabs that no whole run frees (blocks still live here and there
// across runs) are given back one by one, `releaseSlabs` at a time, adjacent ones in one
// call (each call costs the system a flush of address translations, which dwarfs the work
// per page).
//
// A request of more than fundamental alignment (a node holding an over-aligned element) is
// served by the pool when its blocks have that alignment already: a slab is aligned to its
// size and its header takes 64 bytes, so the blocks of a class whose size is a multiple of
// 32 or 64 start on such a boundary. A node's size is a multiple of its alignment, so every
// node of alignment up to 64 and size up to 256 is pooled; any other over-aligned request
// goes to the global aligned ::operator new, and back to the matching ::operator delete.
//
// Whether node memory comes from the pool at all is decided when the libraries are built
// (the CMake option ZEL_POOL, recorded in the generated zelbase/PoolConfig.hpp), never by
// the flags a client is compiled with: a block is always given back the way it was taken,
// in a program whose parts were compiled differently (a client under AddressSanitizer of
// libraries built without it). With the pool off, poolAllocate and poolFree call
// ::operator new / ::operator delete, so that a sanitizer sees every node's own allocation.

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

#include "zelbase/Internal/Lock.hpp"

// The choice is read from the build, never assumed: headers used from the source tree
// without it would take and give back nodes otherwise than the libraries they are linked to.
#if __has_include("zelbase/PoolConfig.hpp")
#include "zelbase/PoolConfig.hpp"
#else
#error "zelbase/PoolConfig.hpp not found: add <build>/generated (the generated/ directory of the libraries' build) to the include path, or use the CMake targets, pkg-config or an installed prefix"
#endif
#if defined(ZELBASE_POOL_BYPASS) && (ZELBASE_POOL_BYPASS) == (ZELBASE_POOL_BUILT)
#error "ZELBASE_POOL_BYPASS contradicts the libraries: the pool is chosen when they are built (ZEL_POOL)"
#endif

namespace zelbase {

namespace detail::pool {

inline constexpr std::size_t granule = 16;
inline constexpr std::size_t classCount = 16;
inline constexpr std::size_t largestPooled = granule * classCount;
inline constexpr std::uint32_t batchBlocks = 64;
inline constexpr std::size_t slabBytes = 64 * 1024;
inline constexpr std::size_t retainedSlabs = 128;  // slabs held in all, free ones kept up to it (8 MiB)
inline constexpr std::size_t storedSlabs = 64;  // wholly free slabs kept whatever is live (4 MiB)
inline constexpr std::size_t releaseSlabs = 8;  // slabs given back to the system one by one at once
inline constexpr std::size_t runBytes = std::size_t{2} << 20;  // mapped from the system at once
inline constexpr std::size_t runSlabs = runBytes / slabBytes;  // 32
inline constexpr std::size_t droppedRunsHeld = 256;  // runs whose pages were dropped, kept mapped (512 MiB)
static_assert(granule % alignof(std::max_align_t) == 0 && storedSlabs <= retainedSlabs && runBytes % slabBytes == 0);

// The class of a request; classCount or more when it is not pooled (0 wraps around).
[[nodiscard]] constexpr std::size_t classOf(std::size_t bytes) noexcept { return (bytes - 1) / granule; }
[[nodiscard]] constexpr std::size_t classBytes(std::size_t cls) noexcept { return (cls + 1) * granule; }

// A free block.
struct Block {
  Block* next;
};
static_assert(sizeof(Block) <= granule);

struct Depot;

enum class SlabList : std::uint8_t { partial,
                                     full,
                                     store };

// The header at the start of each slab; its blocks follow. Every member but `owner` (set
// when the slab is taken from the system) is used under the owner's lock.
struct Slab {
  Slab* prev;
  Slab* next;
  Depot* owner;
  Block* free;  // blocks given back to the depot
  char* fresh;  // the first block never handed out
  std::uint32_t out;  // blocks handed out and not given back to the depot yet
  std::uint16_t cls;
  SlabList list;
};
// The header takes one whole cache line, so that blocks of a class that is a multiple of 64
// bytes (a map node's) start on a line and a node read on a descent touches one line only.
inline constexpr std::size_t slabHeader = 64;

// What the depot knows of a run, kept in the headers of its slabs after each slab's own: in
// every slab, a mark set once a slab of the run has gone back to the system alone (the run
// can then never be wholly free, and any of its slabs may go alone, the first too); in the
// first slab, while no slab of it has gone, how many of its slabs are in the store. A new
// run's pages are zero: no mark, and the count is made when the run is carved. Used under
// the owner's lock.
struct RunInfo {
  std::uint32_t stored;
};
inline constexpr std::size_t runInfoOffset = 48;
inline constexpr std::size_t brokenOffset = 56;
static_assert(sizeof(Slab) <= runInfoOffset && runInfoOffset + sizeof(RunInfo) <= brokenOffset &&
              brokenOffset < slabHeader && slabHeader % granule == 0 && runInfoOffset % alignof(RunInfo) == 0);

[[nodiscard]] inline Slab* slabOf(const void* block) noexcept {
  return reinterpret_cast<Slab*>(reinterpret_cast<std::uintptr_t>(block) & ~std::uintptr_t{slabBytes - 1});
}
[[nodiscard]] inline char* runOf(const void* slab) noexcept {
  return reinterpret_cast<char*>(reinterpret_cast<std::uintptr_t>(slab) & ~std::uintptr_t{runBytes - 1});
}
[[nodiscard]] inline RunInfo& runInfo(char* run) noexcept {
  return *std::launder(reinterpret_cast<RunInfo*>(run + runInfoOffset));
}
[[nodiscard]] inline unsigned char& brokenMark(void* slab) noexcept {
  return static_cast<unsigned char*>(slab)[brokenOffset];
}

// A doubly linked list of slabs, the last pushed first.
struct SlabChain {
  Slab* head = nullptr;
  Slab* tail = nullptr;  // the first pushed of those still there
  void push(Slab* s) noexcept {
    s->prev = nullptr;
    s->next = head;
    (head ? head->prev : tail) = s;
    head = s;
  }
  void remove(Slab* s) noexcept {
    (s->prev ? s->prev->next : head) = s->next;
    (s->next ? s->next->prev : tail) = s->prev;
  }
};

// The shared store of slabs: per class, those with a block to hand out and those without;
// the wholly free ones; the mapped ones never used yet; and the runs whose pages were
// dropped. Every member is used under `lock`.
struct Depot {
  Lock lock;
  SlabChain partial[classCount];
  SlabChain full[classCount];
  SlabChain store;
  std::size_t storeCount = 0;
  std::size_t slabCount = 0;  // slabs in use or in the store: taken from the system, not given back
  std::size_t releasedSlabs = 0;  // slabs given back to the system, ever (alone or in runs)
  std::size_t mappedRuns = 0;  // runs taken from the system, ever
  char* unused = nullptr;  // [unused, unusedEnd): mapped slabs never used, no page touched
  char* unusedEnd = nullptr;
  Slab* releasing = nullptr;  // slabs to give back to the system once the lock is left
  Slab* dropping = nullptr;  // wholly free runs (by their first slab) to drop the pages of, likewise
  std::size_t droppedCount = 0;
  char* dropped[droppedRunsHeld] = {};  // runs mapped without pages, carved before a new one is mapped

  constexpr Depot() noexcept = default;
  Depot(const Depot&) = delete;
  Depot& operator=(const Depot&) = delete;
  // Gives back the wholly free slabs and the unused mappings it holds (the process's depot
  // is never destroyed).
  ~Depot();

  // Gives back to the system the slabs of a chain that retire() set aside, a run of
  // adjacent ones in one call; called without the lock, so that other threads do not wait
  // for the system.
  static void unmapReleased(Slab* chain) noexcept;

  // Drops the pages of the runs of a chain that retire() set aside (adjacent ones in one
  // call), keeping their mappings, and then keeps them to be carved again; those beyond
  // `droppedRunsHeld` are unmapped. Called without the lock.
  void dropRuns(Slab* chain) noexcept;

  // A slab's memory that no page of has been touched, from the unused mapping, a dropped
  // run or a new one.
  [[nodiscard]] void* mapSlab() noexcept;

  [[nodiscard]] SlabChain& chainOf(const Slab* s) noexcept;
  void move(Slab* s, SlabList to) noexcept;

  // A slab for the class, from the store or the system, in the class's partial list. A
  // slab from the store is carved afresh, whatever class it served: its blocks are then
  // handed out in address order, written one after the other, rather than by following
  // the free list its blocks were given back in (a load that misses the cache per block).
  Slab* newSlab(std::size_t cls);

  // Up to `want` (at least one) blocks of the class, chained; their number in `n`. Throws
  // bad_alloc only when it finds none.
  [[nodiscard]] Block* takeBatch(std::size_t cls, std::uint32_t want, std::uint32_t& n);

  // Gives back `count` blocks of one of this depot's slabs, chained from `first` to `last`.
  void giveBack(Slab* s, Block* first, Block* last, std::uint32_t count) noexcept;

  // Sets a run whose slabs are all in the store aside to have its pages dropped.
  void dropRun(char* run) noexcept;
  // Sets a slab of the store aside to go back to the system alone.
  void releaseSlab(Slab* s) noexcept;

  // A wholly free slab goes to the store. Beyond what the store keeps, a run that is then
  // wholly free is set aside to have its pages dropped; and once the store holds
  // `releaseSlabs` more than it keeps, the slabs stored first go: a run wholly in the store
  // whole (in a phase dropped in order, the runs freed first), other slabs alone (those
  // whose runs have waited longest to be wholly free), marking their runs.
  void retire(Slab* s) noexcept;
};

// Gives back a null-terminated chain of blocks, each to the depot that owns its slab (one
// depot in a program, but a copy of this code with its own statics still hands its blocks
// to the right one).
void giveChain(Block* chain) noexcept;

// The process's depot, never destroyed: blocks are given back until the very end of the
// process.
[[nodiscard]] Depot& depot() noexcept;

enum class CacheState : std::uint8_t { fresh,
                                       live,
                                       gone };

struct FreeList {
  Block* head;
  std::uint32_t count;
};

// Trivially destructible, so it stays usable after the thread's destructors have run; the
// lists are handed to the depot by ThreadCacheReturn, which marks the cache gone.
struct ThreadCache {
  FreeList lists[classCount];
  Block* spare[classCount];  // a full batch or null (null unless `giving`)
  bool giving[classCount];  // the list overflowed since it last ran dry (slow paths only)
  CacheState state;
};

[[nodiscard]] inline ThreadCache& threadCache() noexcept {
  thread_local constinit ThreadCache cache{};
  return cache;
}

// Hands the thread's lists to the depot and marks its cache gone (run when the thread exits).
void returnThreadCache() noexcept;

// The slow paths of take and give: the thread's list for the class is empty (or full), or
// the thread has no cache yet, or no longer. `c` is the calling thread's cache, which the
// fast path has found already.
[[nodiscard]] void* takeSlow(ThreadCache& c, std::size_t cls);
void giveSlow(ThreadCache& c, void* p, std::size_t cls) noexcept;

// A block of class `cls` (< classCount) from the pool, whatever the build.
[[nodiscard]] inline void* take(std::size_t cls) {
  ThreadCache& c = threadCache();
  FreeList& l = c.lists[cls];
  if (Block* b = l.head) [[likely]] {
    l.head = b->next;
    --l.count;
    return b;
  }
  return takeSlow(c, cls);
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
  giveSlow(c, p, cls);
}

// Bytes of slabs held: taken from the system and not given back.
[[nodiscard]] std::size_t reservedBytes() noexcept;
}  // namespace detail::pool

namespace detail::pool {
// The largest alignment a pooled block can have: that of the first block after a slab's header.
inline constexpr std::size_t largestPooledAlign = slabHeader;
static_assert((slabHeader & (slabHeader - 1)) == 0 && slabBytes % slabHeader == 0);

// Whether a request of `bytes` aligned to `align` (a power of two) is served by the pool:
// blocks of every class are aligned to the granule, and to `align` up to the header's size
// when the class's size is a multiple of it.
[[nodiscard]] constexpr bool pooled(std::size_t bytes, std::size_t align) noexcept {
  return classOf(bytes) < classCount &&
         (align <= granule || (align <= largestPooledAlign && bytes % align == 0));
}

// Whether a request that the pool does not serve needs the aligned forms of the global
// operators.
[[nodiscard]] constexpr bool overAligned(std::size_t align) noexcept {
  return align > __STDCPP_DEFAULT_NEW_ALIGNMENT__;
}

// The global sized delete where the compiler declares it (clang needs -fsized-deallocation).
inline void globalDelete(void* p, [[maybe_unused]] std::size_t bytes) noexcept {
#if defined(__cpp_sized_deallocation)
  ::operator delete(p, bytes);
#else
  ::operator delete(p);
#endif
}

// What the pool does not serve: the global operators, aligned ones when the alignment asks.
[[nodiscard]] inline void* globalNew(std::size_t bytes, std::size_t align) {
  if (overAligned(align)) return ::operator new (bytes, std::align_val_t{align});
  return ::operator new(bytes);
}
inline void globalFree(void* p, std::size_t bytes, std::size_t align) noexcept {
  if (overAligned(align)) {
#if defined(__cpp_sized_deallocation)
    ::operator delete (p, bytes, std::align_val_t{align});
#else
    ::operator delete (p, std::align_val_t{align});
#endif
    return;
  }
  globalDelete(p, bytes);
}
}  // namespace detail::pool

// `bytes` of storage aligned to `align` (a power of two; by default, for any fundamental
// type). Sizes up to 256 come from the pool (those of alignment above 16 when the pool's
// blocks have it, see above).
[[nodiscard]] inline void* poolAllocate(std::size_t bytes, std::size_t align = alignof(std::max_align_t)) {
#if !ZELBASE_POOL_BUILT
  return detail::pool::globalNew(bytes, align);
#else
  if (!detail::pool::pooled(bytes, align)) [[unlikely]]
    return detail::pool::globalNew(bytes, align);
  return detail::pool::take(detail::pool::classOf(bytes));
#endif
}

// Gives back storage from poolAllocate(bytes, align), on any thread. Null is ignored.
inline void poolFree(void* p, std::size_t bytes, std::size_t align = alignof(std::max_align_t)) noexcept {
  if (!p) return;
#if !ZELBASE_POOL_BUILT
  detail::pool::globalFree(p, bytes, align);
#else
  if (!detail::pool::pooled(bytes, align)) [[unlikely]] {
    detail::pool::globalFree(p, bytes, align);
    return;
  }
  detail::pool::give(p, detail::pool::classOf(bytes));
#endif
}

// A node type adopts the pool by deriving from PoolAllocated<itself>. A type of more than
// the default alignment of new is allocated with the aligned forms, which pass it on.
template <class Derived>
struct PoolAllocated {
  static void* operator new(std::size_t n) { return poolAllocate(n); }
  static void* operator new(std::size_t n, std::align_val_t a) { return poolAllocate(n, static_cast<std::size_t>(a)); }
  static void operator delete(void* p, std::size_t n) noexcept { poolFree(p, n); }
  static void operator delete(void* p, std::size_t n, std::align_val_t a) noexcept {
    poolFree(p, n, static_cast<std::size_t>(a));
  }
};

}  // namespace zelbase
