// The node pool's shared parts: the depot and what runs when a thread's list for a class
// runs dry or overflows, or when the thread exits (zelbase/Pool.hpp). The depot and the
// thread-exit hook are defined here alone, so that a program has one of each whatever
// its libraries and files include; the per-thread lists that the fast paths use stay in
// the header.

#include "zelbase/Pool.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

#include "zelbase/Internal/Lock.hpp"

namespace zelbase::detail::pool {

namespace {

// Slab memory comes straight from the system, so that a slab given back returns its pages
// to it rather than staying with the C allocator.

// `runBytes` of memory aligned to their size, never touched (so they take no pages until
// used), asked to be backed by large pages where the system has them: one fault then brings
// in 2 MiB, where small pages take one each (and a fault costs far more than the work per
// page). Null when the system has no memory. One mapping of twice the size, trimmed to
// alignment: three system calls for the lot.
[[nodiscard]] char* mapSlabRun() noexcept {
  void* p = ::mmap(nullptr, 2 * runBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  char* const base = static_cast<char*>(p);
  const std::size_t lead = (runBytes - reinterpret_cast<std::uintptr_t>(p) % runBytes) % runBytes;
  if (lead) ::munmap(base, lead);
  ::munmap(base + lead + runBytes, runBytes - lead);
#ifdef MADV_HUGEPAGE
  ::madvise(base + lead, runBytes, MADV_HUGEPAGE);  // a hint: without it, small pages
#endif
  return base + lead;
}
void unmapSlab(void* slab) noexcept { ::munmap(slab, slabBytes); }

}  // namespace

Depot::~Depot() {
  while (Slab* s = store.head) {
    store.remove(s);
    s->~Slab();
    unmapSlab(s);
  }
  if (unused != unusedEnd) ::munmap(unused, static_cast<std::size_t>(unusedEnd - unused));
  while (droppedCount) ::munmap(dropped[--droppedCount], runBytes);
  for (Slab* s = std::exchange(dropping, nullptr); s;) ::munmap(std::exchange(s, s->next), runBytes);
  unmapReleased(std::exchange(releasing, nullptr));
}

void Depot::unmapReleased(Slab* chain) noexcept {
  while (chain) {
    char* slabs[64];
    std::size_t n = 0;
    for (; chain && n < 64; chain = chain->next) slabs[n++] = reinterpret_cast<char*>(chain);
    for (std::size_t i = 1; i < n; ++i)  // a few, in about the order they were mapped
      for (std::size_t j = i; j > 0 && slabs[j] < slabs[j - 1]; --j) std::swap(slabs[j], slabs[j - 1]);
    for (std::size_t i = 0; i < n;) {
      std::size_t j = i + 1;
      while (j < n && slabs[j] == slabs[j - 1] + slabBytes) ++j;
      ::munmap(slabs[i], (j - i) * slabBytes);
      i = j;
    }
  }
}

void Depot::dropRuns(Slab* chain) noexcept {
  while (chain) {
    char* runs[64];
    std::size_t n = 0;
    for (; chain && n < 64; chain = chain->next) runs[n++] = reinterpret_cast<char*>(chain);
    // The headers are gone with the pages from here on: only `runs` knows them.
    for (std::size_t i = 1; i < n; ++i)
      for (std::size_t j = i; j > 0 && runs[j] < runs[j - 1]; --j) std::swap(runs[j], runs[j - 1]);
    for (std::size_t i = 0; i < n;) {
      std::size_t j = i + 1;
      while (j < n && runs[j] == runs[j - 1] + runBytes) ++j;
      ::madvise(runs[i], (j - i) * runBytes, MADV_DONTNEED);
      i = j;
    }
    std::size_t kept = 0;
    {
      LockGuard guard(lock);
      for (; kept < n && droppedCount < droppedRunsHeld; ++kept) dropped[droppedCount++] = runs[kept];
    }
    for (std::size_t i = kept; i < n; ++i) ::munmap(runs[i], runBytes);
  }
}

void* Depot::mapSlab() noexcept {
  if (unused == unusedEnd) {
    char* run = nullptr;
    if (droppedCount) {
      run = dropped[--droppedCount];
    } else {
      run = mapSlabRun();
      if (!run) return nullptr;
      ++mappedRuns;
    }
    ::new (run + runInfoOffset) RunInfo{0};
    unused = run;
    unusedEnd = run + runBytes;
  }
  void* const p = unused;
  unused += slabBytes;
  return p;
}

SlabChain& Depot::chainOf(const Slab* s) noexcept {
  switch (s->list) {
    case SlabList::partial:
      return partial[s->cls];
    case SlabList::full:
      return full[s->cls];
    case SlabList::store:
      break;
  }
  return store;
}

void Depot::move(Slab* s, SlabList to) noexcept {
  chainOf(s).remove(s);
  s->list = to;
  chainOf(s).push(s);
}

Slab* Depot::newSlab(std::size_t cls) {
  void* memory = store.head;
  if (memory) {
    Slab* s = store.head;
    store.remove(s);
    --storeCount;
    if (!brokenMark(s)) --runInfo(runOf(s)).stored;
    s->~Slab();
  } else {
    memory = mapSlab();
    if (!memory) throw std::bad_alloc();
    ++slabCount;
  }
  Slab* s = ::new (memory) Slab{nullptr, nullptr, this, nullptr, static_cast<char*>(memory) + slabHeader, 0,
                                static_cast<std::uint16_t>(cls), SlabList::partial};
  partial[cls].push(s);
  return s;
}

namespace {

// The body of Depot::takeBatch, inline in the thread's refill (takeSlow), where `want` is
// the constant batch size.
inline Block* takeBatchFrom(Depot& d, std::size_t cls, std::uint32_t want, std::uint32_t& n) {
  const std::size_t size = classBytes(cls);
  Block* head = nullptr;
  Block** tail = &head;
  n = 0;
  while (n < want) {
    Slab* s = d.partial[cls].head;
    if (!s) {
      try {
        s = d.newSlab(cls);
      } catch (const std::bad_alloc&) {
        if (n == 0) throw;
        break;
      }
    }
    const std::uint32_t before = n;
    if (Block* first = s->free) {  // a run of the slab's free list, taken whole
      Block* last = first;
      for (++n; n < want && last->next; ++n) last = last->next;
      s->free = last->next;
      *tail = first;
      tail = &last->next;
    }
    char* const end = reinterpret_cast<char*>(s) + slabBytes;
    for (; n < want && static_cast<std::size_t>(end - s->fresh) >= size; ++n) {
      Block* b = ::new (s->fresh) Block;
      s->fresh += size;
      *tail = b;
      tail = &b->next;
    }
    s->out += n - before;
    if (!s->free && static_cast<std::size_t>(end - s->fresh) < size) d.move(s, SlabList::full);
  }
  *tail = nullptr;
  return head;
}

}  // namespace

Block* Depot::takeBatch(std::size_t cls, std::uint32_t want, std::uint32_t& n) {
  return takeBatchFrom(*this, cls, want, n);
}

void Depot::giveBack(Slab* s, Block* first, Block* last, std::uint32_t count) noexcept {
  last->next = s->free;
  s->free = first;
  if (s->list == SlabList::full) move(s, SlabList::partial);
  if ((s->out -= count) == 0) retire(s);
}

void Depot::dropRun(char* run) noexcept {
  runInfo(run).stored = 0;
  for (std::size_t i = 0; i < runSlabs; ++i) store.remove(reinterpret_cast<Slab*>(run + i * slabBytes));
  Slab* const first = reinterpret_cast<Slab*>(run);
  first->next = dropping;
  dropping = first;
  storeCount -= runSlabs;
  slabCount -= runSlabs;
  releasedSlabs += runSlabs;
}

void Depot::releaseSlab(Slab* s) noexcept {
  store.remove(s);
  s->next = releasing;
  releasing = s;
  --storeCount;
  --slabCount;
  ++releasedSlabs;
}

void Depot::retire(Slab* s) noexcept {
  chainOf(s).remove(s);
  s->list = SlabList::store;
  store.push(s);
  ++storeCount;
  char* const run = runOf(s);
  if (!brokenMark(s) && ++runInfo(run).stored == runSlabs && slabCount >= retainedSlabs + releaseSlabs &&
      storeCount >= storedSlabs + runSlabs) {
    dropRun(run);
    return;
  }
  if (storeCount < storedSlabs + releaseSlabs || slabCount < retainedSlabs + releaseSlabs) return;
  std::size_t freed = 0;
  Slab* r = store.tail;
  for (std::size_t seen = 0; r && freed < releaseSlabs && seen < 4 * runSlabs; ++seen) {
    char* const base = runOf(r);
    if (!brokenMark(r)) {
      if (runInfo(base).stored == runSlabs) {
        dropRun(base);
        freed += runSlabs;
        r = store.tail;
        continue;
      }
      // Every slab of an unmarked run is mapped: mark them all.
      for (std::size_t i = 0; i < runSlabs; ++i) brokenMark(base + i * slabBytes) = 1;
    }
    Slab* const prev = r->prev;
    releaseSlab(r);
    ++freed;
    r = prev;
  }
}
// Gives back a null-terminated chain of blocks, each to the depot that owns its slab (one
// depot in a program, but a copy of this code with its own statics still hands its blocks
// to the right one).
void giveChain(Block* chain) noexcept {
  while (chain) {
    Depot& d = *slabOf(chain)->owner;
    Block* others = nullptr;
    Slab* released = nullptr;
    Slab* runs = nullptr;
    {
      LockGuard guard(d.lock);
      while (chain) {  // a run of blocks of one slab at a time
        Slab* s = slabOf(chain);
        Block* first = chain;
        Block* last = chain;
        std::uint32_t count = 1;
        for (; last->next && slabOf(last->next) == s; ++count) last = last->next;
        chain = last->next;
        if (s->owner == &d) {
          d.giveBack(s, first, last, count);
        } else {
          last->next = others;
          others = first;
        }
      }
      released = std::exchange(d.releasing, nullptr);
      runs = std::exchange(d.dropping, nullptr);
    }
    Depot::unmapReleased(released);
    if (runs) d.dropRuns(runs);
    chain = others;
  }
}

// Never destroyed: blocks are given back until the very end of the process.
union DepotHolder {
  Depot depot;
  constexpr DepotHolder() : depot() {}
  ~DepotHolder() {}
};

[[nodiscard]] Depot& depot() noexcept {
  static constinit DepotHolder holder{};
  return holder.depot;
}

void returnThreadCache() noexcept {
  ThreadCache& c = threadCache();
  c.state = CacheState::gone;
  for (std::size_t cls = 0; cls < classCount; ++cls) {
    giveChain(std::exchange(c.spare[cls], nullptr));
    giveChain(std::exchange(c.lists[cls], FreeList{nullptr, 0}).head);
  }
}

namespace {

struct ThreadCacheReturn {
  ThreadCacheReturn() noexcept = default;
  ThreadCacheReturn(const ThreadCacheReturn&) = delete;
  ThreadCacheReturn& operator=(const ThreadCacheReturn&) = delete;
  ~ThreadCacheReturn() { returnThreadCache(); }
};

// Makes the thread hand its lists to the depot when it exits.
void enlist(ThreadCache& c) noexcept {
  thread_local ThreadCacheReturn onExit;
  (void)onExit;
  c.state = CacheState::live;
}

// A block for a thread whose cache is gone: one at a time from the depot.
[[nodiscard]] void* takeWithoutCache(std::size_t cls) {
  Depot& d = depot();
  LockGuard guard(d.lock);
  std::uint32_t n = 0;
  return d.takeBatch(cls, 1, n);
}

}  // namespace

void* takeSlow(ThreadCache& c, std::size_t cls) {
  if (c.state == CacheState::gone) return takeWithoutCache(cls);
  if (c.state == CacheState::fresh) enlist(c);
  FreeList& l = c.lists[cls];
  c.giving[cls] = false;
  if (c.spare[cls]) {
    l.head = std::exchange(c.spare[cls], nullptr);
    l.count = batchBlocks;
  } else {
    Depot& d = depot();
    LockGuard guard(d.lock);
    std::uint32_t n = 0;
    l.head = takeBatchFrom(d, cls, batchBlocks, n);
    l.count = n;
  }
  Block* b = l.head;
  l.head = b->next;
  --l.count;
  return b;
}

void giveSlow(ThreadCache& c, void* p, std::size_t cls) noexcept {
  Block* b = ::new (p) Block;
  if (c.state == CacheState::gone) {
    b->next = nullptr;
    giveChain(b);
    return;
  }
  if (c.state == CacheState::fresh) enlist(c);
  FreeList& l = c.lists[cls];
  if (l.count >= batchBlocks) {
    if (c.giving[cls]) {  // a second batch beyond what the thread took: both go
      giveChain(std::exchange(c.spare[cls], nullptr));
      giveChain(l.head);
    } else {
      c.spare[cls] = l.head;
      c.giving[cls] = true;
    }
    l = FreeList{nullptr, 0};
  }
  b->next = l.head;
  l.head = b;
  ++l.count;
}

// Bytes of slabs held: taken from the system and not given back.
std::size_t reservedBytes() noexcept {
  Depot& d = depot();
  LockGuard guard(d.lock);
  return d.slabCount * slabBytes;
}

}  // namespace zelbase::detail::pool
