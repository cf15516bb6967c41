#pragma once
// The memory of sequence nodes, for vorel/Data/Sequence/Internal/Node.hpp: the blocks that
// builders of whole trees carve their nodes from (NodeArena), the free blocks kept for the
// next builder (BlockCache per thread, BlockDepot shared), the thread's current block for
// nodes made one at a time (NearBlocks), and the counts that nodes freed together give back
// to their blocks (BlockTally). Where nodes are not carved from blocks (kNodeBlocks) each is
// allocated alone.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include "zelbase/Internal/Lock.hpp"
#include "zelbase/Pool.hpp"

namespace vorel::Data::Sequence::Internal {

namespace detail {
// Whether nodes are carved from shared blocks (the builders' NodeArena, the thread's
// NearBlocks below). Not where the node pool is off, nor in code compiled with
// AddressSanitizer: there every node is allocated alone, so that the sanitizer sees each
// node's own allocation and reports a read of a node that was freed. Only the way nodes are
// made depends on it: a node's own mark (kInBlock) decides how it is freed, so nodes carved
// from blocks by a library built one way are freed correctly by a client compiled the other
// way, and the reverse.
#if defined(__SANITIZE_ADDRESS__)
#define VOREL_SEQUENCE_ASAN_ 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VOREL_SEQUENCE_ASAN_ 1
#endif
#endif
#if ZELBASE_POOL_BUILT && !defined(VOREL_SEQUENCE_ASAN_)
inline constexpr bool kNodeBlocks = true;
#else
inline constexpr bool kNodeBlocks = false;
#endif
#undef VOREL_SEQUENCE_ASAN_

// The memory of a node of `bytes` bytes (a node takes only the room its children need). Not
// inlined: the compiler then does not hold the node's members against the size allocated.
// A node of an over-aligned element takes the aligned forms.
[[gnu::noinline]] inline void* nodeMemory(std::size_t bytes, std::size_t align) {
  if (align > __STDCPP_DEFAULT_NEW_ALIGNMENT__) return ::operator new (bytes, std::align_val_t{align});
  return ::operator new(bytes);
}
inline void freeNodeMemory(void* p, std::size_t align) noexcept {
  if (align > __STDCPP_DEFAULT_NEW_ALIGNMENT__) ::operator delete (p, std::align_val_t{align});
  else
    ::operator delete(p);
}

// The nodes a builder makes together (fromList and the other builders of whole trees) are
// carved in order from shared blocks instead of one allocation each. A block starts with the
// number of its nodes still alive; each node in a block is preceded by a word naming its
// block. Each node keeps its own count for sharing and gives its block one: the block is freed
// (kept for the next builder, or given back to the system) when its last node is destroyed,
// on whichever thread that happens. A walk over a built tree then reads its leaves in order
// from a few blocks.
//
// While a block is being filled its count holds a large bias for the builder instead of a
// count per node placed (no atomic step per node); the builder trades the bias for the
// number placed when it closes the block. Nodes destroyed meanwhile (a builder that throws)
// take their count off the bias.
struct NodeBlock {
  std::atomic<std::size_t> live;
  std::size_t bytes;
};

// Freed blocks of the largest size are kept for the next builder: a tree built and dropped
// again and again then reuses memory already paged in rather than returning it to the system
// and faulting it in afresh.
//
// A thread that builds keeps the blocks freed on it in a list of its own, up to as many as
// its last builder took (at most kKeepMost, 64 MiB): a thread that builds and drops large
// trees keeps the memory of one such tree, and a smaller builder lowers the bound and frees
// what the list holds beyond it. A thread that does not build keeps none: the blocks freed
// on it (of trees built elsewhere) go to one store shared by every thread, which keeps as
// many as the last builder on any thread took for the next builder whose own list is empty,
// and gives the rest back to the system. Blocks stay with the thread that builds them where
// it can, which costs no lock and keeps them out of other threads' caches. The blocks freed
// on a thread beyond its own list's bound go to the store as well, but the store takes no
// more of them than leaves that list and the store together within kKeepMost: a thread that
// builds and drops a tree of more than kKeepMost blocks keeps 64 MiB in all, in its list,
// not 64 MiB there and as much again in the store.
//
// The thread's list is trivially destructible; a guard hands it to the store when the thread
// ends, and blocks freed on that thread later go to the store, which is never destroyed.
namespace blocks {
// The next block of a chain (in the block's first word), and setting it.
[[nodiscard]] inline void* next(void* block) noexcept {
  void* n;
  std::memcpy(&n, block, sizeof n);
  return n;
}
inline void link(void* block, void* n) noexcept { std::memcpy(block, &n, sizeof n); }
// Unlinks up to n blocks from the front of the list at `head` holding `count`, chained.
[[nodiscard]] inline void* unlink(void*& head, std::size_t& count, std::size_t n) noexcept {
  void* chain = nullptr;
  for (std::size_t k = 0; k < n && head; ++k) {
    void* b = head;
    head = next(b);
    link(b, chain);
    chain = b;
    --count;
  }
  return chain;
}
inline void freeChain(void* chain) noexcept {
  while (chain) {
    void* n = next(chain);
    ::operator delete(chain);
    chain = n;
  }
}
}  // namespace blocks

struct BlockDepot {
  static constexpr std::size_t kKeepMost = 4096;
  // The most blocks a builder takes from the store at once.
  static constexpr std::size_t kBatch = 16;
  zelbase::detail::Lock lock;
  void* head = nullptr;
  std::size_t count = 0;  // the blocks held
  std::atomic<std::size_t> keep{0};  // the bound: the blocks the last builder took, at most kKeepMost

  // Up to n blocks, chained (null when the store is empty).
  [[nodiscard]] void* take(std::size_t n) noexcept {
    zelbase::detail::LockGuard guard(lock);
    return blocks::unlink(head, count, n);
  }
  // Takes the n blocks chained from `first` to `last`, up to the bound, and up to kKeepMost
  // less the `held` blocks that the giving thread's own list holds; the others go back to the
  // system once the lock is left.
  void give(void* first, void* last, std::size_t n, std::size_t held) noexcept {
    {
      zelbase::detail::LockGuard guard(lock);
      std::size_t bound = keep.load(std::memory_order_relaxed);
      if (bound > kKeepMost - held) bound = kKeepMost - held;
      if (count + n <= bound) {
        // The whole chain at once, without reading its blocks under the lock.
        blocks::link(last, head);
        head = first;
        count += n;
        return;
      }
      while (first && count < bound) {
        void* b = first;
        first = blocks::next(b);
        blocks::link(b, head);
        head = b;
        ++count;
      }
    }
    blocks::freeChain(first);
  }
  // Sets the bound and gives back to the system what the store holds beyond it.
  void setKeep(std::size_t bound) noexcept {
    void* extra;
    {
      zelbase::detail::LockGuard guard(lock);
      keep.store(bound, std::memory_order_relaxed);
      extra = blocks::unlink(head, count, count > bound ? count - bound : 0);
    }
    blocks::freeChain(extra);
  }
};
// The process's store, defined in the library alone (NodeMemory.cpp), never destroyed: one
// store for the library and every client, whatever they were compiled with, and whoever
// uses it loads the library, whose fork handlers take its lock before the process forks and
// give it back in the parent and the child.
[[nodiscard]] BlockDepot& blockDepot() noexcept;

// The list of a thread that builds.
struct BlockCache {
  void* head;
  std::size_t count;
  std::size_t keep;  // the bound: the blocks this thread's last builder took (0: the thread keeps none)
  bool guarded;
  bool gone;

  // Unlinks the blocks held beyond `bound`, chained.
  [[nodiscard]] void* cut(std::size_t bound) noexcept {
    return blocks::unlink(head, count, count > bound ? count - bound : 0);
  }
};
[[nodiscard]] inline BlockCache& blockCache() noexcept {
  thread_local constinit BlockCache cache{};
  return cache;
}
struct BlockCacheGuard {
  ~BlockCacheGuard() {
    BlockCache& c = blockCache();
    c.keep = 0;
    c.gone = true;
    void* chain = c.cut(0);
    std::size_t n = 0;
    void* last = nullptr;
    for (void* b = chain; b; b = blocks::next(b)) {
      last = b;
      ++n;
    }
    if (chain) blockDepot().give(chain, last, n, 0);
  }
};
// Arms the guard; false when it cannot be (the thread is ending, or no memory).
[[gnu::noinline]] inline bool guardBlockCache() noexcept {
  BlockCache& c = blockCache();
  if (c.gone) return false;
  if (!c.guarded) {
    try {
      thread_local BlockCacheGuard guard;
      (void)guard;
    } catch (...) {
      return false;
    }
    c.guarded = true;
  }
  return true;
}

// Gives back the n freed blocks of the largest size chained from `first` to `last`: to the
// thread's own list while it builds (up to its bound), the others to the store (which keeps
// them within kKeepMost with that list).
inline void keepFreedBlocks(void* first, void* last, std::size_t n) noexcept {
  BlockCache& c = blockCache();
  while (first && c.count < c.keep) {
    void* b = first;
    first = blocks::next(b);
    blocks::link(b, c.head);
    c.head = b;
    ++c.count;
    --n;
  }
  if (first) blockDepot().give(first, last, n, c.count);
}

class NodeArena {
public:
  // `hint`: about the bytes the builder will place (0 when not known); the first blocks are
  // sized by it, so a small tree takes one small block.
  explicit NodeArena(std::size_t hint = 0) noexcept : hint_(hint) {}
  NodeArena(const NodeArena&) = delete;
  NodeArena& operator=(const NodeArena&) = delete;
  ~NodeArena() {
    close();
    finish();
  }

  // Room for a node of `bytes` bytes aligned to `align`, the word before it naming its block.
  // The node counts once `placed()` is called after its construction succeeded.
  [[nodiscard]] void* take(std::size_t bytes, std::size_t align) {
    if (void* p = carve(bytes, align)) return p;
    grow(bytes + align + sizeof(NodeBlock*));
    return carve(bytes, align);
  }
  void placed() noexcept { ++placed_; }

  // The block a node carved here lies in.
  static NodeBlock* blockOf(const void* node) noexcept {
    NodeBlock* b;
    std::memcpy(&b, static_cast<const char*>(node) - sizeof b, sizeof b);
    return b;
  }
  // Gives back n counts held on block b; true when they were its last, and the block is then
  // to be freed.
  [[nodiscard]] static bool release(NodeBlock* b, std::size_t n) noexcept {
    return b->live.load(std::memory_order_acquire) == n || b->live.fetch_sub(n, std::memory_order_acq_rel) == n;
  }
  // Gives back n counts held on block b, and frees it after its last.
  static void drop(NodeBlock* b, std::size_t n) noexcept {
    if (release(b, n)) free(b);
  }
  // Frees a block none of whose counts is held: one of the largest size is kept for a
  // builder (see BlockCache), another goes back to the system.
  static void free(NodeBlock* b) noexcept {
    const std::size_t bytes = b->bytes;
    b->~NodeBlock();
    if (bytes == kMaxBlock) {
      blocks::link(b, nullptr);
      keepFreedBlocks(b, b, 1);
      return;
    }
    ::operator delete(static_cast<void*>(b));
  }

  static constexpr std::size_t kBias = std::size_t{1} << 62;
  static constexpr std::size_t kMinBlock = 512;
  static constexpr std::size_t kMaxBlock = 16384;

private:
  void* carve(std::size_t bytes, std::size_t align) noexcept {
    if (!block_) return nullptr;
    const std::uintptr_t at = (reinterpret_cast<std::uintptr_t>(cur_) + sizeof(NodeBlock*) + align - 1) & ~(align - 1);
    if (at + bytes > reinterpret_cast<std::uintptr_t>(end_)) return nullptr;
    char* p = reinterpret_cast<char*>(at);
    std::memcpy(p - sizeof block_, &block_, sizeof block_);
    cur_ = p + bytes;
    return p;
  }
  void grow(std::size_t need) {
    std::size_t want = hint_ > kMaxBlock ? kMaxBlock : hint_ < kMinBlock ? kMinBlock
                                                                         : hint_;
    if (want < need + sizeof(NodeBlock)) want = need + sizeof(NodeBlock);
    void* mem = nullptr;
    if (want == kMaxBlock) {
      ++taken_;
      BlockCache& c = blockCache();
      if (c.head) {
        mem = c.head;
        c.head = blocks::next(mem);
        --c.count;
      } else {
        if (!spare_ && !depotEmpty_) {
          // As many as the hint still expects, a batch at most.
          const std::size_t left = hint_ / kMaxBlock + 1;
          spare_ = blockDepot().take(left < BlockDepot::kBatch ? left : BlockDepot::kBatch);
          depotEmpty_ = !spare_;
        }
        if (spare_) {
          mem = spare_;
          spare_ = blocks::next(mem);
        }
      }
    }
    if (!mem) mem = ::operator new(want);
    close();
    hint_ = hint_ > want ? hint_ - want : 0;
    block_ = ::new (mem) NodeBlock{{kBias}, want};
    cur_ = static_cast<char*>(mem) + sizeof(NodeBlock);
    end_ = static_cast<char*>(mem) + want;
  }
  // Trades the builder's bias for the nodes placed in the current block.
  void close() noexcept {
    if (!block_) return;
    drop(block_, kBias - placed_);
    block_ = nullptr;
    placed_ = 0;
  }
  // Sets the bounds of the thread's list and of the store from the blocks this builder took,
  // freeing what they hold beyond them, and keeps the blocks taken from the store and not used.
  void finish() noexcept {
    const std::size_t keep = taken_ < BlockDepot::kKeepMost ? taken_ : BlockDepot::kKeepMost;
    BlockCache& c = blockCache();
    if (keep != c.keep) {
      c.keep = keep != 0 && guardBlockCache() ? keep : 0;
      blocks::freeChain(c.cut(c.keep));
    }
    BlockDepot& d = blockDepot();
    if (keep != d.keep.load(std::memory_order_relaxed)) d.setKeep(keep);
    if (spare_) {
      std::size_t n = 0;
      void* last = nullptr;
      for (void* b = spare_; b; b = blocks::next(b)) {
        last = b;
        ++n;
      }
      keepFreedBlocks(spare_, last, n);
    }
  }

  NodeBlock* block_ = nullptr;
  char* cur_ = nullptr;
  char* end_ = nullptr;
  std::size_t placed_ = 0;
  std::size_t taken_ = 0;  // the blocks of the largest size taken
  void* spare_ = nullptr;  // blocks taken from the store and not used yet, chained
  bool depotEmpty_ = false;  // the store had none to give
  std::size_t hint_;
};

// Nodes made one at a time (the leaves and nodes of pushes, of cuts and of the rebuilt paths)
// are carved from the thread's current small block, so that a run of pushes lays its leaves
// side by side in the order made, as a builder does, instead of between whatever else was
// allocated meanwhile. The blocks are counted as a builder's are (the thread holds the bias
// of its current block) and small, so a node that outlives its neighbours keeps at most
// kNearBlock bytes alive. The state is trivially destructible; a guard closes the current
// block when the thread ends, and nodes made on that thread later come from the global
// allocator.
struct NearBlocks {
  static constexpr std::size_t kNearBlock = 2048;
  // Larger nodes are allocated alone.
  static constexpr std::size_t kLargest = 256;
  NodeBlock* block;
  char* cur;
  char* end;
  std::size_t placed;
  bool guarded;
  bool gone;

  // Room for a node of `bytes` bytes (at most kLargest, a multiple of a word, the node
  // aligned to a word), the word before it naming its block; null when the thread has ended
  // or no block can be had.
  [[nodiscard]] void* take(std::size_t bytes) noexcept {
    if (cur && static_cast<std::size_t>(end - cur) >= bytes + sizeof(NodeBlock*)) [[likely]] {
      char* p = cur + sizeof(NodeBlock*);
      std::memcpy(cur, &block, sizeof block);
      cur = p + bytes;
      return p;
    }
    return takeNew(bytes);
  }
  void* takeNew(std::size_t bytes) noexcept;
  void close() noexcept {
    if (!block) return;
    NodeArena::drop(block, NodeArena::kBias - placed);
    block = nullptr;
    cur = end = nullptr;
    placed = 0;
  }
};
[[nodiscard]] inline NearBlocks& nearBlocks() noexcept {
  thread_local constinit NearBlocks near{};
  return near;
}
struct NearBlocksGuard {
  ~NearBlocksGuard() {
    NearBlocks& b = nearBlocks();
    b.close();
    b.gone = true;
  }
};
[[gnu::noinline]] inline void* NearBlocks::takeNew(std::size_t bytes) noexcept {
  if (gone) return nullptr;
  if (!guarded) {
    try {
      thread_local NearBlocksGuard guard;
      (void)guard;
    } catch (...) {
      return nullptr;
    }
    guarded = true;
  }
  void* mem;
  try {
    mem = ::operator new(kNearBlock);
  } catch (...) {
    return nullptr;  // the node is then allocated alone (and that allocation raises)
  }
  close();
  block = ::new (mem) NodeBlock{{NodeArena::kBias}, kNearBlock};
  cur = static_cast<char*>(mem) + sizeof(NodeBlock);
  end = static_cast<char*>(mem) + kNearBlock;
  (void)bytes;
  return take(bytes);
}

// The counts that nodes destroyed together give back to their blocks, gathered per block: a
// tree freed at once gives its blocks one atomic step each rather than one per node, and the
// blocks it frees are kept (see BlockCache) together.
class BlockTally {
public:
  BlockTally() noexcept = default;
  BlockTally(const BlockTally&) = delete;
  BlockTally& operator=(const BlockTally&) = delete;
  ~BlockTally() {
    flush();
    if (freed_) keepFreedBlocks(freed_, lastFreed_, nFreed_);
  }

  void add(const void* node) noexcept {
    NodeBlock* b = NodeArena::blockOf(node);
    if (b == block_) {
      ++n_;
      return;
    }
    flush();
    block_ = b;
    n_ = 1;
  }

private:
  // Gives the current block its counts; a block of the largest size that is then free joins
  // those to go to the store together.
  void flush() noexcept {
    if (block_ && NodeArena::release(block_, n_)) {
      if (block_->bytes == NodeArena::kMaxBlock) {
        block_->~NodeBlock();
        blocks::link(block_, freed_);
        if (!freed_) lastFreed_ = block_;
        freed_ = block_;
        ++nFreed_;
      } else {
        NodeArena::free(block_);
      }
    }
    block_ = nullptr;
    n_ = 0;
  }

  NodeBlock* block_ = nullptr;
  std::size_t n_ = 0;
  void* freed_ = nullptr;  // blocks of the largest size freed, chained
  void* lastFreed_ = nullptr;  // the end of that chain
  std::size_t nFreed_ = 0;
};
}  // namespace detail

}  // namespace vorel::Data::Sequence::Internal
