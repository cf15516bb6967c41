#pragma once
// Sequences: 2-3 finger trees whose inner records cache the number of elements below them.
//
// Two item kinds: at the top level an item is an element slot (Elem<T>, a zelbase::Lazy<T>
// stored inline); at every deeper level an item is a NodeItem<T> (a zelbase::Lazy of a
// reference to a Node<T>). Node<T> is one type for every level: it knows whether its
// children are elements (`leaf`) or nodes. FingerTree<T, Item> is instantiated for the two
// item kinds only, because the middle of a tree of nodes is again a tree of nodes.
//
// Prefix, suffix and sizes are always evaluated; the middle of a Deep is a zelbase::Lazy.
// Adding at a full end forces the old middle and defers the push one level down; a view
// whose end digit runs out defers the refill; joins compute their middles at once.
//
// Walks recurse only along the height of the tree, never along its length.
//
// This file holds the representation (items, nodes, digits, tree records and the builders
// that keep their sizes) and the sequence type with its queries at the ends; the operations
// on the ends and joins are in Internal/Ends.hpp, the descents by position and the
// iterators' walk in Internal/Descent.hpp, and each further concern in its own file below.

#include <atomic>
#include <bit>
#include <compare>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <new>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "zelbase/Error.hpp"
#include "zelbase/Internal/Lock.hpp"
#include "zelbase/Lazy.hpp"
#include "zelbase/Pool.hpp"
#include "zelbase/Ref.hpp"

namespace vorel::Data::Sequence::Internal {

// ---------------------------------------------------------------------------------------
// Items, nodes, digits, trees

template <class T>
struct Node;
template <class T>
using NodeRef = zelbase::Ref<const Node<T>>;
template <class T>
using Elem = zelbase::Lazy<T>;
template <class T>
using NodeItem = zelbase::Lazy<NodeRef<T>>;

// True for the top level (items are elements).
template <class T, class Item>
inline constexpr bool isElemLevel = std::is_same_v<Item, Elem<T>>;

namespace detail {

// Sizes below the top level are bounded by a checked top-level size; this addition never
// has undefined behaviour, even for a hand-built node with a false size.
constexpr std::int64_t wrapAdd(std::int64_t a, std::int64_t b) noexcept {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
}
constexpr std::int64_t wrapSub(std::int64_t a, std::int64_t b) noexcept {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) - static_cast<std::uint64_t>(b));
}

}  // namespace detail

// The length of a sequence grown from parts of lengths a and b; raises instead of wrapping.
[[nodiscard]] inline std::int64_t checkedLength(std::int64_t a, std::int64_t b,
                                                zelbase::SourceLocation where = zelbase::SourceLocation::current()) {
  std::int64_t r;
  if (__builtin_add_overflow(a, b, &r)) zelbase::raise("Data.Sequence: length overflow", where);
  return r;
}

// The element counts before the second and the third child of an inner node.
struct ChildEnds {
  std::int64_t e0;
  std::int64_t e1;
};

// Leaves of small, trivially copyable elements (an int, a double, a pointer) keep the
// evaluated elements themselves rather than cells: a leaf whose elements are all ready
// values stores them as a plain array, and only a leaf with a deferred element keeps its
// cells. A walk then reads a leaf of values as an array, and such a leaf takes a third of
// the memory. Larger elements stay in cells, where a ready value already sits in place.
template <class T>
inline constexpr bool unboxedLeaves = std::is_trivially_copyable_v<T>&& std::is_default_constructible_v<T> &&
                                      sizeof(T) <= 16 && alignof(T) <= alignof(std::int64_t);

// What a node's children are: nodes, element cells, or element values.
enum : std::uint8_t { kInnerNode = 0,
                      kCellLeaf = 1,
                      kValueLeaf = 2 };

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
[[gnu::noinline]] inline void* nodeMemory(std::size_t bytes) { return ::operator new(bytes); }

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
// it can, which costs no lock and keeps them out of other threads' caches.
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
    void* chain = nullptr;
    zelbase::detail::LockGuard guard(lock);
    for (std::size_t k = 0; k < n && head; ++k) {
      void* b = head;
      head = blocks::next(b);
      blocks::link(b, chain);
      chain = b;
      --count;
    }
    return chain;
  }
  // Takes the n blocks chained from `first` to `last`, up to the bound; the others go back to
  // the system once the lock is left.
  void give(void* first, void* last, std::size_t n) noexcept {
    {
      zelbase::detail::LockGuard guard(lock);
      const std::size_t bound = keep.load(std::memory_order_relaxed);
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
    void* extra = nullptr;
    {
      zelbase::detail::LockGuard guard(lock);
      keep.store(bound, std::memory_order_relaxed);
      while (count > bound) {
        void* b = head;
        head = blocks::next(b);
        blocks::link(b, extra);
        extra = b;
        --count;
      }
    }
    blocks::freeChain(extra);
  }
};
[[nodiscard]] inline BlockDepot& blockDepot() noexcept {
  static constinit BlockDepot depot{};
  return depot;
}

// The list of a thread that builds.
struct BlockCache {
  void* head;
  std::size_t count;
  std::size_t keep;  // the bound: the blocks this thread's last builder took (0: the thread keeps none)
  bool guarded;
  bool gone;

  // Unlinks the blocks held beyond `bound`, chained.
  [[nodiscard]] void* cut(std::size_t bound) noexcept {
    void* extra = nullptr;
    while (count > bound) {
      void* b = head;
      head = blocks::next(b);
      blocks::link(b, extra);
      extra = b;
      --count;
    }
    return extra;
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
    if (chain) blockDepot().give(chain, last, n);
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
// thread's own list while it builds (up to its bound), the others to the store.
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
  if (first) blockDepot().give(first, last, n);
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

// A node of any level below the top: its cached size and two or three children. A node is
// allocated with room for its own children only (see make), so it is always built by make.
template <class T>
struct Node final : zelbase::RefCounted {
  using Value = std::conditional_t<unboxedLeaves<T>, T, unsigned char>;

  // A new node with the given size and children (as for the constructors below), allocated
  // with the room they take.
  // Small nodes are carved from the thread's current block (see detail::NearBlocks).
  template <class... A>
  [[nodiscard]] static Node* make(std::int64_t s, A&&... a) {
    const std::size_t bytes = bytesFor(a...);
    if constexpr (detail::kNodeBlocks) {
      if (alignof(Node) <= alignof(void*) && bytes <= detail::NearBlocks::kLargest) {
        detail::NearBlocks& near = detail::nearBlocks();
        if (void* mem = near.take((bytes + alignof(Node) - 1) & ~(alignof(Node) - 1))) {
          Node* n = ::new (mem) Node(s, std::forward<A>(a)...);  // on a throw the room stays unused
          n->ends_[5] |= kInBlock;
          ++near.placed;
          return n;
        }
      }
    }
    return makeAlone(bytes, s, std::forward<A>(a)...);
  }
  // A new node as make does, in the builder's blocks (allocated alone where nodes are not
  // carved from blocks).
  template <class... A>
  [[nodiscard]] static Node* makeIn(detail::NodeArena& arena, std::int64_t s, A&&... a) {
    if constexpr (detail::kNodeBlocks) {
      void* mem = arena.take(bytesFor(a...), alignof(Node));
      Node* n = ::new (mem) Node(s, std::forward<A>(a)...);  // on a throw the room stays unused
      n->ends_[5] |= kInBlock;
      arena.placed();
      return n;
    } else {
      (void)arena;
      return makeAlone(bytesFor(a...), s, std::forward<A>(a)...);
    }
  }
  // The memory goes back where it came from: the global allocator or the node's block.
  [[gnu::noinline]] static void operator delete(Node* p, std::destroying_delete_t) noexcept {
    detail::BlockTally tally;
    destroy(p, tally);
  }

  Node(std::int64_t s, Elem<T> a, Elem<T> b) : size(s), arity(2), leaf(kCellLeaf) {
    if constexpr (unboxedLeaves<T>) {
      if (a.isReady() && b.isReady()) {
        leaf = kValueLeaf;
        new (&u.v[0]) Value(a.force());
        new (&u.v[1]) Value(b.force());
        return;
      }
    }
    place(u.e, std::move(a), std::move(b));
  }
  Node(std::int64_t s, Elem<T> a, Elem<T> b, Elem<T> c) : size(s), arity(3), leaf(kCellLeaf) {
    if constexpr (unboxedLeaves<T>) {
      if (a.isReady() && b.isReady() && c.isReady()) {
        leaf = kValueLeaf;
        new (&u.v[0]) Value(a.force());
        new (&u.v[1]) Value(b.force());
        new (&u.v[2]) Value(c.force());
        return;
      }
    }
    place(u.e, std::move(a), std::move(b), std::move(c));
  }
  Node(std::int64_t s, NodeItem<T> a, NodeItem<T> b) : size(s), arity(2), leaf(kInnerNode) {
    new (&u.n[0]) NodeItem<T>(std::move(a));
    new (&u.n[1]) NodeItem<T>(std::move(b));
    noteChildSizes();
  }
  Node(std::int64_t s, NodeItem<T> a, NodeItem<T> b, NodeItem<T> c) : size(s), arity(3), leaf(kInnerNode) {
    new (&u.n[0]) NodeItem<T>(std::move(a));
    new (&u.n[1]) NodeItem<T>(std::move(b));
    new (&u.n[2]) NodeItem<T>(std::move(c));
    noteChildSizes();
  }
  // An inner node whose children's ends are known to the builder (0 when not known).
  Node(std::int64_t s, ChildEnds e, NodeItem<T> a, NodeItem<T> b) : size(s), arity(2), leaf(kInnerNode) {
    new (&u.n[0]) NodeItem<T>(std::move(a));
    new (&u.n[1]) NodeItem<T>(std::move(b));
    setChildEnds(e);
  }
  Node(std::int64_t s, ChildEnds e, NodeItem<T> a, NodeItem<T> b, NodeItem<T> c) : size(s), arity(3), leaf(kInnerNode) {
    new (&u.n[0]) NodeItem<T>(std::move(a));
    new (&u.n[1]) NodeItem<T>(std::move(b));
    new (&u.n[2]) NodeItem<T>(std::move(c));
    setChildEnds(e);
  }
  // An inner node of three evaluated children handed over by their references (a builder's:
  // no item is made and destroyed on the way).
  Node(std::int64_t s, ChildEnds e, NodeRef<T>&& a, NodeRef<T>&& b, NodeRef<T>&& c) noexcept
      : size(s), arity(3), leaf(kInnerNode) {
    new (&u.n[0]) NodeItem<T>(std::move(a));
    new (&u.n[1]) NodeItem<T>(std::move(b));
    new (&u.n[2]) NodeItem<T>(std::move(c));
    setChildEnds(e);
  }
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;
  // A leaf of values made straight from three ready values.
  struct Values {};
  Node(std::int64_t s, Values, const Value& a, const Value& b, const Value& c) noexcept
      requires(unboxedLeaves<T>)
      : size(s), arity(3), leaf(kValueLeaf) {
    new (&u.v[0]) Value(a);
    new (&u.v[1]) Value(b);
    new (&u.v[2]) Value(c);
  }
  ~Node() {
    if (arity != 0) {
      detail::BlockTally tally;
      destroyChildren(tally);
    }
  }

  // The children of an inner node, or of a leaf of cells, as items of the level above
  // (Elem<T> for a leaf, NodeItem<T> otherwise). A leaf of values has no cells: ChildItems
  // gives a leaf's children either way.
  template <class Item>
  const Item* items() const noexcept {
    if constexpr (isElemLevel<T, Item>) return u.e;
    else
      return u.n;
  }
  // Leaf child i as a cell: the node's own cell, or (a leaf of values) a ready copy of the
  // value. A reference when leaves always hold cells.
  const Elem<T>& elem(int i) const noexcept
      requires(!unboxedLeaves<T>) {
    return u.e[i];
  }
  Elem<T> elem(int i) const
      requires(unboxedLeaves<T>) {
    if (leaf == kValueLeaf) return Elem<T>(u.v[i]);
    return u.e[i];
  }
  // The values of a leaf of values.
  const Value* values() const noexcept { return u.v; }
  bool holdsValues() const noexcept { return leaf == kValueLeaf; }
  bool isNode3() const noexcept { return arity == 3; }

  // The element counts before the second and the third child of an inner node (the first
  // child's size, and the first two children's), when known: both are read when the node is
  // built from evaluated children whose two sizes sum below 2^23, and are 0 otherwise (a child
  // counts at least 1). They live in the bytes after `leaf`, so a node keeps its size.
  bool hasChildEnds() const noexcept { return childEnd0() != 0; }
  // Both ends in one word: the first in the low 24 bits, the second above; 0 when unknown.
  std::uint64_t packedEnds() const noexcept {
    if constexpr (std::endian::native == std::endian::little) {
      // Two loads combined in registers (a 6-byte copy into a word goes through the stack).
      std::uint32_t lo;
      std::uint16_t hi;
      std::memcpy(&lo, ends_, sizeof lo);
      std::memcpy(&hi, ends_ + sizeof lo, sizeof hi);
      return (lo | std::uint64_t{hi} << 32) & kEndsMask;
    } else {
      std::uint64_t v = 0;
      for (int k = 0; k < 6; ++k) v |= std::uint64_t{ends_[k]} << (8 * k);
      return v & kEndsMask;
    }
  }
  ChildEnds childEnds() const noexcept { return {childEnd0(), childEnd1()}; }
  std::int64_t childEnd0() const noexcept { return static_cast<std::int64_t>(packedEnds() & 0xFFFFFF); }
  std::int64_t childEnd1() const noexcept { return static_cast<std::int64_t>(packedEnds() >> 24); }

  std::int64_t size;
  std::uint8_t arity;  // 2 (Node2) or 3 (Node3)
  std::uint8_t leaf;  // kInnerNode, or (a leaf: the children are elements) kCellLeaf or kValueLeaf

private:
  // A new node in an allocation of its own.
  template <class... A>
  static Node* makeAlone(std::size_t bytes, std::int64_t s, A&&... a) {
    void* mem = detail::nodeMemory(bytes);
    try {
      return ::new (mem) Node(s, std::forward<A>(a)...);
    } catch (...) {
      ::operator delete(mem);
      throw;
    }
  }
  // Builds the children in order; when one throws (an element whose move throws), those
  // already built are destroyed, as the node's destructor will not run.
  template <class X, class... A>
  static void place(X* at, A&&... a) {
    int k = 0;
    try {
      ((::new (static_cast<void*>(at + k)) X(std::forward<A>(a)), ++k), ...);
    } catch (...) {
      while (k > 0) at[--k].~X();
      throw;
    }
  }
  // Destroys the children (the node then has none) and, with them, every node below held
  // by them alone: at once, without the release queue, recursing down the nesting of nodes,
  // which is bounded by the tree's height. The counts of nodes in blocks are gathered in
  // `tally`.
  void destroyChildren(detail::BlockTally& tally) noexcept {
    if (leaf == kCellLeaf) {
      for (int i = 0; i < arity; ++i) u.e[i].~Elem<T>();
    } else if (leaf == kInnerNode) {
      for (int i = 0; i < arity; ++i) {
        if (u.n[i].isReady()) {
          auto& r = const_cast<NodeRef<T>&>(u.n[i].force());
          if (r && r->soleReference()) {
            Node* c = const_cast<Node*>(r.release());
            // A leaf of values in a block holds nothing to destroy: its count goes straight
            // to the tally.
            if (c->leaf == kValueLeaf && (c->ends_[5] & kInBlock) != 0) tally.add(c);
            else
              destroy(c, tally);
            continue;  // the item is left holding no node: nothing more to destroy
          }
        }
        u.n[i].~NodeItem<T>();
      }
    }
    arity = 0;
  }
  // Destroys node p, held by the caller alone, and gives its memory back.
  static void destroy(Node* p, detail::BlockTally& tally) noexcept {
    const bool inBlock = (p->ends_[5] & kInBlock) != 0;
    p->destroyChildren(tally);
    p->~Node();
    if (inBlock) tally.add(p);
    else
      ::operator delete(static_cast<void*>(p));
  }
  // Ready children only: a child in a cell (evaluated or not) leaves the ends unknown.
  void noteChildSizes() noexcept {
    if (!u.n[0].isReady() || !u.n[1].isReady()) return;
    const std::uint64_t a = static_cast<std::uint64_t>(u.n[0].force()->size);
    setChildEnds({static_cast<std::int64_t>(a), static_cast<std::int64_t>(a + static_cast<std::uint64_t>(u.n[1].force()->size))});
  }
  void setChildEnds(ChildEnds e) noexcept {
    const std::uint64_t a = static_cast<std::uint64_t>(e.e0), ab = static_cast<std::uint64_t>(e.e1);
    if (a == 0 || a >= ab || ab >= (std::uint64_t{1} << 23)) return;
    const std::uint64_t packed = a | ab << 24;
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(ends_, &packed, sizeof ends_);
    } else {
      for (int k = 0; k < 6; ++k) ends_[k] = static_cast<std::uint8_t>(packed >> (8 * k));
    }
  }

  // The bytes of a node with the given children: everything before the children, and the
  // children themselves (the union below is the last member, so it starts where the node's
  // size less its own ends).
  static std::size_t head() noexcept { return sizeof(Node) - sizeof(U); }
  static std::size_t leafBytes(int n, bool values) noexcept {
    return head() + static_cast<std::size_t>(n) * (values ? sizeof(Value) : sizeof(Elem<T>));
  }
  // A child of an inner node is one word (a ready reference, or a tagged cell address): a
  // node of three children takes 48 bytes.
  static_assert(sizeof(NodeItem<T>) == sizeof(void*), "an inner node's child is one word");
  static std::size_t innerBytes(int n) noexcept { return head() + static_cast<std::size_t>(n) * sizeof(NodeItem<T>); }
  static std::size_t bytesFor(const Elem<T>& a, const Elem<T>& b) noexcept {
    return leafBytes(2, unboxedLeaves<T> && a.isReady() && b.isReady());
  }
  static std::size_t bytesFor(const Elem<T>& a, const Elem<T>& b, const Elem<T>& c) noexcept {
    return leafBytes(3, unboxedLeaves<T> && a.isReady() && b.isReady() && c.isReady());
  }
  static std::size_t bytesFor(Values, const Value&, const Value&, const Value&) noexcept { return leafBytes(3, true); }
  static std::size_t bytesFor(const NodeItem<T>&, const NodeItem<T>&) noexcept { return innerBytes(2); }
  static std::size_t bytesFor(const NodeItem<T>&, const NodeItem<T>&, const NodeItem<T>&) noexcept { return innerBytes(3); }
  static std::size_t bytesFor(ChildEnds, const NodeRef<T>&, const NodeRef<T>&, const NodeRef<T>&) noexcept {
    return innerBytes(3);
  }
  static std::size_t bytesFor(ChildEnds, const NodeItem<T>&, const NodeItem<T>&) noexcept { return innerBytes(2); }
  static std::size_t bytesFor(ChildEnds, const NodeItem<T>&, const NodeItem<T>&, const NodeItem<T>&) noexcept {
    return innerBytes(3);
  }

  // The top bit of the last byte of the ends tells a node carved from a builder's block (see
  // detail::NodeArena); the second end is therefore kept below 2^23.
  static constexpr std::uint8_t kInBlock = 0x80;
  static constexpr std::uint64_t kEndsMask = (std::uint64_t{1} << 47) - 1;
  std::uint8_t ends_[6] = {0, 0, 0, 0, 0, 0};

public:
  // The children; only the room of the node's own kind and arity is allocated.
  union U {
    U()
    noexcept {}
    ~U() {}
    Elem<T> e[3];
    NodeItem<T> n[3];
    Value v[3];
  } u;
};

// The children of a node as items of the level above, for a leaf of values too: its values
// are then copied into ready cells held here (as cheap as reading them, for the small
// trivially copyable elements leaves hold as values). Valid while this object lives.
template <class T, class Item>
class ChildItems {
  static constexpr bool copies = isElemLevel<T, Item> && unboxedLeaves<T>;
  struct None {};

public:
  explicit ChildItems(const Node<T>& n) noexcept {
    if constexpr (copies) {
      if (n.leaf == kValueLeaf) {
        for (int i = 0; i < n.arity; ++i) ::new (static_cast<void*>(own_.b + i * sizeof(Item))) Item(n.values()[i]);
        k_ = n.arity;
        p_ = std::launder(reinterpret_cast<const Item*>(own_.b));
        return;
      }
    }
    p_ = n.template items<Item>();
  }
  ChildItems(const ChildItems&) = delete;
  ChildItems& operator=(const ChildItems&) = delete;
  ~ChildItems() {
    if constexpr (copies)
      for (int i = 0; i < k_; ++i) std::launder(reinterpret_cast<Item*>(own_.b + i * sizeof(Item)))->~Item();
  }

  const Item* data() const noexcept { return p_; }
  const Item& operator[](int i) const noexcept { return p_[i]; }

private:
  struct Own {
    alignas(Item) unsigned char b[3 * sizeof(Item)];
  };
  const Item* p_;
  [[no_unique_address]] std::conditional_t<copies, Own, None> own_;
  int k_ = 0;
};

// The items of a digit to be built, by address: a digit is then built in place, each item
// copied once.
template <class Item>
struct DigitItems {
  const Item* p[4];
  int n = 0;
  DigitItems& add(const Item& x) noexcept {
    p[n++] = &x;
    return *this;
  }
  // Items first .. first + count - 1 of an array.
  static DigitItems range(const Item* first, int count) noexcept {
    DigitItems r;
    for (int i = 0; i < count; ++i) r.add(first[i]);
    return r;
  }
};

// The same, for items to be moved into the digit.
template <class Item>
struct DigitMoves {
  Item* p[4];
  int n = 0;
  DigitMoves& add(Item& x) noexcept {
    p[n++] = &x;
    return *this;
  }
};

// One to four items stored in place (a Digit caches no size). An empty digit only occurs
// as the unused suffix of a Single record.
template <class Item>
class Digit {
public:
  // A copy that throws part way (an element whose copy fails) destroys the items already
  // copied: the digit's destructor does not run for a constructor that did not finish.
  Digit() noexcept = default;
  Digit(const DigitItems<Item>& xs) {
    guarded([&] {
      for (int i = 0; i < xs.n; ++i) push(*xs.p[i]);
    });
  }
  Digit(std::initializer_list<Item> xs) {
    guarded([&] {
      for (const Item& x : xs) push(x);
    });
  }
  Digit(const Item* first, int n) {
    guarded([&] {
      for (int i = 0; i < n; ++i) push(first[i]);
    });
  }
  // The items are moved from their places (an owner giving them up); nothing can throw.
  Digit(const DigitMoves<Item>& xs) noexcept {
    static_assert(std::is_nothrow_move_constructible_v<Item>);
    for (int i = 0; i < xs.n; ++i) {
      new (reinterpret_cast<Item*>(buf_) + n_) Item(std::move(*xs.p[i]));
      ++n_;
    }
  }
  Digit(const Digit& o) {
    guarded([&] {
      for (int i = 0; i < o.n_; ++i) push(o[i]);
    });
  }
  Digit(Digit&& o) noexcept {
    for (int i = 0; i < o.n_; ++i) push(std::move(o.at(i)));
  }
  Digit& operator=(Digit o) noexcept {
    clear();
    for (int i = 0; i < o.n_; ++i) push(std::move(o.at(i)));
    return *this;
  }
  ~Digit() { clear(); }

  int size() const noexcept { return n_; }
  const Item& operator[](int i) const noexcept { return *std::launder(reinterpret_cast<const Item*>(buf_) + i); }
  const Item* data() const noexcept { return std::launder(reinterpret_cast<const Item*>(buf_)); }
  const Item& front() const noexcept { return (*this)[0]; }
  const Item& back() const noexcept { return (*this)[n_ - 1]; }

  void push(Item x) {
    new (reinterpret_cast<Item*>(buf_) + n_) Item(std::move(x));
    ++n_;
  }

private:
  template <class F>
  void guarded(F fill) {
    try {
      fill();
    } catch (...) {
      clear();
      throw;
    }
  }
  Item& at(int i) noexcept { return *std::launder(reinterpret_cast<Item*>(buf_) + i); }
  void clear() noexcept {
    for (int i = 0; i < n_; ++i) at(i).~Item();
    n_ = 0;
  }

  alignas(Item) unsigned char buf_[4 * sizeof(Item)];
  std::uint8_t n_ = 0;
};

template <class T, class Item>
struct TreeRec;

// A finger tree over items of one kind: EmptyT (null), Single or Deep.
template <class T, class Item>
class FingerTree {
public:
  using Rec = TreeRec<T, Item>;
  using Middle = FingerTree<T, NodeItem<T>>;
  enum class Kind : std::uint8_t { EmptyT,
                                   Single,
                                   Deep };

  FingerTree() noexcept = default;
  explicit FingerTree(zelbase::Ref<const Rec> r) noexcept : r_(std::move(r)) {}

  Kind kind() const noexcept;
  bool isEmpty() const noexcept { return !r_; }
  bool isSingle() const noexcept;
  bool isDeep() const noexcept;
  // Single: its item. Deep: the fields.
  const Item& item() const noexcept;
  std::int64_t cachedSize() const noexcept;
  const Digit<Item>& prefix() const noexcept;
  const Digit<Item>& suffix() const noexcept;
  const zelbase::Lazy<Middle>& middle() const noexcept;

  const Rec* rec() const noexcept { return r_.get(); }
  bool same(const FingerTree& o) const noexcept { return r_.get() == o.r_.get(); }

private:
  zelbase::Ref<const Rec> r_;
};

// The element counts of the two digits of a node-level Deep record, kept in the record the
// first time a descent finds the digit's nodes all evaluated (-1 until then), so that later
// descents compare their offset with them instead of reading every node of the digit.
// Filling them in forces nothing, and a record is never otherwise changed: any thread may
// store the (same) value. Element-level digits need none: every item counts 1.
struct DigitSizes {
  mutable std::atomic<std::int64_t> pr{-1};
  mutable std::atomic<std::int64_t> sf{-1};
};
struct NoDigitSizes {};

// What a descent by position keeps in a Deep record, found the first time a descent passes
// (null until then), so that later ones follow one pointer per level, or one per few levels:
// - `mid`: the record of the evaluated, non-empty middle (the middle's cell is not read);
// - `skip`, `skipOff` (node level only): a record `skipLevels` levels down the chain of
//   middles, whose elements start at `skipOff` in this record's. A descent whose offset falls
//   inside it jumps there at once. The record below the top keeps the deepest record of its
//   chain; the others keep the record kSpineSkip levels down.
// Both are published with release and read with acquire (`skipOff` is written before `skip`);
// a record owns what they point to through its evaluated middles, which never change, and
// every thread that fills one stores the same values.
template <class T>
using NodeRec = TreeRec<T, NodeItem<T>>;
inline constexpr int kSpineSkip = 4;
template <class T>
struct ElemSpine {
  mutable std::atomic<const NodeRec<T>*> mid{nullptr};
};
template <class T>
struct NodeSpine {
  mutable std::atomic<const NodeRec<T>*> mid{nullptr};
  mutable std::atomic<const NodeRec<T>*> skip{nullptr};
  mutable std::atomic<std::int64_t> skipOff{0};
};

namespace detail {
// The summed size of a node digit whose items are all evaluated; -1 when one is not.
template <class T, class Item>
std::int64_t evaluatedDigitSize(const Digit<Item>& d) noexcept {
  std::int64_t s = 0;
  for (int i = 0; i < d.size(); ++i) {
    if (!d[i].isEvaluated()) return -1;
    s = static_cast<std::int64_t>(static_cast<std::uint64_t>(s) + static_cast<std::uint64_t>(d[i].force()->size));
  }
  return s < 0 ? -1 : s;
}
// The kept size of a digit, filled in when its items are all evaluated; -1 otherwise.
template <class T, class Item>
[[gnu::noinline]] std::int64_t fillDigitSize(std::atomic<std::int64_t>& kept, const Digit<Item>& d) noexcept {
  const std::int64_t s = evaluatedDigitSize<T, Item>(d);
  if (s >= 0) kept.store(s, std::memory_order_relaxed);
  return s;
}
template <class T, class Item>
[[gnu::always_inline]] inline std::int64_t keptDigitSize(std::atomic<std::int64_t>& kept, const Digit<Item>& d) noexcept {
  const std::int64_t s = kept.load(std::memory_order_relaxed);
  if (s >= 0) [[likely]]
    return s;
  return fillDigitSize<T, Item>(kept, d);
}
}  // namespace detail

// A Single record has a one-item prefix, no suffix and an empty middle.
template <class T, class Item>
struct TreeRec final : zelbase::RefCounted, zelbase::PoolAllocated<TreeRec<T, Item>> {
  TreeRec(Item x) : size(0), single(true), npr(1), nsf(0) { pr.push(std::move(x)); }
  // The digits are built in place from what is passed (a Digit, or DigitItems to copy).
  template <class P, class M, class F>
  TreeRec(std::int64_t s, P&& p, M&& m, F&& f)
      : size(s), single(false), mid(std::forward<M>(m)), pr(std::forward<P>(p)), sf(std::forward<F>(f)) {
    npr = static_cast<std::uint8_t>(pr.size());
    nsf = static_cast<std::uint8_t>(sf.size());
  }

  // What a descent reads on every level comes first: the sizes, the kept pointers down the
  // spine and the digits' item counts share the record's first cache line.
  std::int64_t size;
  [[no_unique_address]] std::conditional_t<std::is_same_v<Item, Elem<T>>, NoDigitSizes, DigitSizes> digitSizes;
  std::conditional_t<std::is_same_v<Item, Elem<T>>, ElemSpine<T>, NodeSpine<T>> spine;
  bool single;
  std::uint8_t npr;  // pr.size() and sf.size(), read without touching the digits
  std::uint8_t nsf;
  // Node level: the number of middles between this record and `spine.skip` (written before it).
  mutable std::atomic<std::uint8_t> skipLevels{0};
  zelbase::Lazy<FingerTree<T, NodeItem<T>>> mid;
  Digit<Item> pr;
  Digit<Item> sf;
};

template <class T, class Item>
typename FingerTree<T, Item>::Kind FingerTree<T, Item>::kind() const noexcept {
  if (!r_) return Kind::EmptyT;
  return r_->single ? Kind::Single : Kind::Deep;
}
template <class T, class Item>
bool FingerTree<T, Item>::isSingle() const noexcept { return r_ && r_->single; }
template <class T, class Item>
bool FingerTree<T, Item>::isDeep() const noexcept { return r_ && !r_->single; }
template <class T, class Item>
const Item& FingerTree<T, Item>::item() const noexcept { return r_->pr[0]; }
template <class T, class Item>
std::int64_t FingerTree<T, Item>::cachedSize() const noexcept { return r_->size; }
template <class T, class Item>
const Digit<Item>& FingerTree<T, Item>::prefix() const noexcept { return r_->pr; }
template <class T, class Item>
const Digit<Item>& FingerTree<T, Item>::suffix() const noexcept { return r_->sf; }
template <class T, class Item>
const zelbase::Lazy<typename FingerTree<T, Item>::Middle>& FingerTree<T, Item>::middle() const noexcept {
  return r_->mid;
}

template <class T>
using ElemTree = FingerTree<T, Elem<T>>;
template <class T>
using NodeTree = FingerTree<T, NodeItem<T>>;
template <class T>
using LazyNodeTree = zelbase::Lazy<NodeTree<T>>;

// ---------------------------------------------------------------------------------------
// Sizes and builders

// The number of elements under an item: 1 for an element (never forced), the cached size
// of a node (the node is forced).
template <class T>
[[nodiscard]] std::int64_t sizeOf(const Elem<T>&) noexcept { return 1; }
template <class T, class Item>
[[nodiscard]] std::int64_t itemSize(const Item& x) {
  if constexpr (isElemLevel<T, Item>) return 1;
  else
    return x.force()->size;
}
template <class T, class Item>
[[nodiscard]] std::int64_t digitSize(const Digit<Item>& d) {
  std::int64_t s = 0;
  for (int i = 0; i < d.size(); ++i) s = detail::wrapAdd(s, itemSize<T, Item>(d[i]));
  return s;
}
// The element counts of a Deep tree's prefix and suffix (cached at the node level).
template <class T, class Item>
[[nodiscard]] std::int64_t prefixSize(const FingerTree<T, Item>& t) {
  if constexpr (isElemLevel<T, Item>) {
    return t.prefix().size();
  } else {
    const std::int64_t s = detail::keptDigitSize<T, Item>(t.rec()->digitSizes.pr, t.prefix());
    return s >= 0 ? s : digitSize<T, Item>(t.prefix());
  }
}
template <class T, class Item>
[[nodiscard]] std::int64_t suffixSize(const FingerTree<T, Item>& t) {
  if constexpr (isElemLevel<T, Item>) {
    return t.suffix().size();
  } else {
    const std::int64_t s = detail::keptDigitSize<T, Item>(t.rec()->digitSizes.sf, t.suffix());
    return s >= 0 ? s : digitSize<T, Item>(t.suffix());
  }
}
template <class T, class Item>
[[nodiscard]] std::int64_t treeSize(const FingerTree<T, Item>& t) {
  if (t.isEmpty()) return 0;
  if (t.isSingle()) return itemSize<T, Item>(t.item());
  return t.cachedSize();
}

// `Single`: the item stored as passed in. Records are made as non-const objects and shared as
// const: the sole owner of a record that is about to drop it may move its items out
// (`detail::OwnedRec` in Ends.hpp).
template <class T, class Item>
[[nodiscard]] FingerTree<T, Item> single(Item x) {
  return FingerTree<T, Item>(zelbase::Ref<const TreeRec<T, Item>>(zelbase::makeRef<TreeRec<T, Item>>(std::move(x))));
}
// `Deep`: the fields as given; the size is not checked. The digits may be given as Digits or
// as DigitItems (built in place).
template <class T, class Item, class P, class M, class F>
[[nodiscard]] FingerTree<T, Item> deep(std::int64_t s, P&& pr, M&& m, F&& sf) {
  return FingerTree<T, Item>(zelbase::Ref<const TreeRec<T, Item>>(
      zelbase::makeRef<TreeRec<T, Item>>(s, std::forward<P>(pr), std::forward<M>(m), std::forward<F>(sf))));
}

namespace detail {
template <class Item>
bool evaluated(const Item& x) noexcept {
  return x.isEvaluated();
}
}  // namespace detail

// A Node2 / Node3 of items of one level, caching the sum of their sizes. Elements count 1
// and are not forced. Nodes whose items are all evaluated are built at once; otherwise the
// node is a cell that forces its children (in order) when it is first needed.
template <class T, class Item>
[[nodiscard]] NodeItem<T> mkNode2(Item a, Item b) {
  if constexpr (isElemLevel<T, Item>) {
    return NodeItem<T>(NodeRef<T>(Node<T>::make(2, std::move(a), std::move(b))));
  } else {
    if (a.isEvaluated() && b.isEvaluated()) {
      const std::int64_t sa = a.force()->size;
      std::int64_t s = detail::wrapAdd(sa, b.force()->size);
      return NodeItem<T>(NodeRef<T>(Node<T>::make(s, ChildEnds{sa, s}, std::move(a), std::move(b))));
    }
    return NodeItem<T>::apply(
        [a, b](const NodeRef<T>& x, const NodeRef<T>& y) {
          const std::int64_t s = detail::wrapAdd(x->size, y->size);
          return NodeRef<T>(Node<T>::make(s, ChildEnds{x->size, s}, a, b));
        },
        a, b);
  }
}
template <class T, class Item>
[[nodiscard]] NodeItem<T> mkNode3(Item a, Item b, Item c) {
  if constexpr (isElemLevel<T, Item>) {
    return NodeItem<T>(NodeRef<T>(Node<T>::make(3, std::move(a), std::move(b), std::move(c))));
  } else {
    if (a.isEvaluated() && b.isEvaluated() && c.isEvaluated()) {
      const std::int64_t sa = a.force()->size;
      const std::int64_t sab = detail::wrapAdd(sa, b.force()->size);
      std::int64_t s = detail::wrapAdd(sab, c.force()->size);
      return NodeItem<T>(NodeRef<T>(Node<T>::make(s, ChildEnds{sa, sab}, std::move(a), std::move(b), std::move(c))));
    }
    return NodeItem<T>::apply(
        [a, b, c](const NodeRef<T>& x, const NodeRef<T>& y, const NodeRef<T>& z) {
          const std::int64_t sab = detail::wrapAdd(x->size, y->size);
          return NodeRef<T>(Node<T>::make(detail::wrapAdd(sab, z->size), ChildEnds{x->size, sab}, a, b, c));
        },
        a, b, c);
  }
}

// The digit of a node's children (Two or Three).
template <class T, class Item>
[[nodiscard]] Digit<Item> nodeToDigit(const Node<T>& n) {
  return Digit<Item>(ChildItems<T, Item>(n).data(), n.arity);
}

}  // namespace vorel::Data::Sequence::Internal

// The ends, concatenation and element walks; then the descents and the walk behind the
// iterators (both parts of this file's concern, included only here).
#define VOREL_DATA_SEQUENCE_INTERNAL_CORE 1
#include "vorel/Data/Sequence/Internal/Ends.hpp"
#include "vorel/Data/Sequence/Internal/Descent.hpp"
#undef VOREL_DATA_SEQUENCE_INTERNAL_CORE

namespace vorel::Data::Sequence::Internal {

// ---------------------------------------------------------------------------------------
// The sequence

// A sequence: one finger tree of element slots. Copying is one count increment.
template <class T>
class Seq {
public:
  using value_type = T;
  using size_type = std::int64_t;
  using Tree = ElemTree<T>;
  using const_iterator = detail::SeqIterator<T, true>;
  using iterator = const_iterator;
  using const_reverse_iterator = std::reverse_iterator<const_iterator>;
  using reverse_iterator = const_reverse_iterator;
  using cell_iterator = detail::SeqIterator<T, false>;

  Seq() noexcept = default;
  explicit Seq(Tree t) noexcept : t_(std::move(t)) {}
  // The elements of a braced list, in order.
  Seq(std::initializer_list<T> xs) {
    for (const T& x : xs) t_ = snocTree<T, Elem<T>>(t_, Elem<T>(x));
  }

  const Tree& tree() const noexcept { return t_; }

  // The length: constant time, no element evaluated.
  [[nodiscard]] std::int64_t size() const noexcept {
    if (t_.isEmpty()) return 0;
    if (t_.isSingle()) return 1;
    return t_.cachedSize();
  }
  [[nodiscard]] bool empty() const noexcept { return t_.isEmpty(); }
  // The element at position i, evaluated (a reference into the sequence). Outside the
  // sequence both raise "index out of bounds in call to: Data.Sequence.index <i>", as
  // `index` does.
  [[nodiscard]] const T& operator[](size_type i) const { return at(i); }
  // at(i) is operator[] with the caller's place recorded in the error.
  [[nodiscard]] const T& at(size_type i, zelbase::SourceLocation where = zelbase::SourceLocation::current()) const;
  // The very same tree.
  [[nodiscard]] bool same(const Seq& o) const noexcept { return t_.same(o.t_); }

  const_iterator begin() const { return const_iterator(t_.rec(), 0, true); }
  const_iterator end() const noexcept { return const_iterator(t_.rec(), size(), false); }
  const_reverse_iterator rbegin() const noexcept { return const_reverse_iterator(end()); }
  const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }

  // The element slots, unforced.
  struct Cells {
    const Seq* s;
    cell_iterator begin() const { return cell_iterator(s->t_.rec(), 0, true); }
    cell_iterator end() const noexcept { return cell_iterator(s->t_.rec(), s->size(), false); }
    std::size_t size() const noexcept { return static_cast<std::size_t>(s->size()); }
  };
  [[nodiscard]] Cells cells() const noexcept { return Cells{this}; }

private:
  Tree t_;
};

// ---------------------------------------------------------------------------------------
// Queries and the ends

template <class T>
[[nodiscard]] std::int64_t length(const Seq<T>& s) noexcept {
  return s.size();
}
template <class T>
[[nodiscard]] bool null(const Seq<T>& s) noexcept {
  return s.empty();
}
template <class T>
[[nodiscard]] Seq<T> empty() noexcept {
  return Seq<T>();
}
// `singleton` / `pure`: the element stored as passed in.
template <class T>
[[nodiscard]] Seq<T> singleton(Elem<T> x) {
  return Seq<T>(single<T, Elem<T>>(std::move(x)));
}
template <class T>
  requires(!zelbase::isLazy<T>)
[[nodiscard]] Seq<T> singleton(T x) {
  return Seq<T>(single<T, Elem<T>>(Elem<T>(std::move(x))));
}

// `<|`: the element added in front.
template <class T>
[[nodiscard]] Seq<T> cons(Elem<T> x, const Seq<T>& s) {
  return Seq<T>(consTree<T, Elem<T>>(std::move(x), s.tree()));
}
template <class T>
[[nodiscard]] Seq<T> cons(const std::type_identity_t<T>& x, const Seq<T>& s) {
  return Seq<T>(consTree<T, Elem<T>>(Elem<T>(x), s.tree()));
}
// `|>`: the element added at the end.
template <class T>
[[nodiscard]] Seq<T> snoc(const Seq<T>& s, Elem<T> x) {
  return Seq<T>(snocTree<T, Elem<T>>(s.tree(), std::move(x)));
}
template <class T>
[[nodiscard]] Seq<T> snoc(const Seq<T>& s, const std::type_identity_t<T>& x) {
  return Seq<T>(snocTree<T, Elem<T>>(s.tree(), Elem<T>(x)));
}
// `><`: the elements of xs followed by those of ys.
template <class T>
[[nodiscard]] Seq<T> append(const Seq<T>& xs, const Seq<T>& ys,
                            zelbase::SourceLocation where = zelbase::SourceLocation::current()) {
  return Seq<T>(appendElemTree<T>(xs.tree(), ys.tree(), where));
}

// The end views: `EmptyL` / x `:<` rest and `EmptyR` / rest `:>` x. Both fields are stored as
// given (the rest possibly deferred).
template <class T>
class ViewL {
public:
  enum class Kind : std::uint8_t { EmptyL,
                                   ConsL };
  ViewL() noexcept = default;
  ViewL(Elem<T> x, zelbase::Lazy<Seq<T>> rest) : v_(std::in_place, std::move(x), std::move(rest)) {}

  [[nodiscard]] Kind kind() const noexcept { return v_ ? Kind::ConsL : Kind::EmptyL; }
  [[nodiscard]] bool empty() const noexcept { return !v_; }
  explicit operator bool() const noexcept { return v_.has_value(); }
  // Only for x :< rest.
  [[nodiscard]] const Elem<T>& headCell() const noexcept { return v_->first; }
  [[nodiscard]] const T& head() const { return v_->first.force(); }
  [[nodiscard]] const zelbase::Lazy<Seq<T>>& restCell() const noexcept { return v_->second; }
  [[nodiscard]] const Seq<T>& rest() const { return v_->second.force(); }
  // The length of the sequence the view stands for; raises "Data.Sequence: length overflow"
  // when it has no 64-bit size.
  [[nodiscard]] std::int64_t size() const { return v_ ? checkedLength(1, rest().size()) : 0; }

private:
  std::optional<std::pair<Elem<T>, zelbase::Lazy<Seq<T>>>> v_;
};

template <class T>
class ViewR {
public:
  enum class Kind : std::uint8_t { EmptyR,
                                   SnocR };
  ViewR() noexcept = default;
  ViewR(zelbase::Lazy<Seq<T>> rest, Elem<T> x) : v_(std::in_place, std::move(rest), std::move(x)) {}

  [[nodiscard]] Kind kind() const noexcept { return v_ ? Kind::SnocR : Kind::EmptyR; }
  [[nodiscard]] bool empty() const noexcept { return !v_; }
  explicit operator bool() const noexcept { return v_.has_value(); }
  [[nodiscard]] const zelbase::Lazy<Seq<T>>& restCell() const noexcept { return v_->first; }
  [[nodiscard]] const Seq<T>& rest() const { return v_->first.force(); }
  [[nodiscard]] const Elem<T>& lastCell() const noexcept { return v_->second; }
  [[nodiscard]] const T& last() const { return v_->second.force(); }
  [[nodiscard]] std::int64_t size() const { return v_ ? checkedLength(rest().size(), 1) : 0; }

private:
  std::optional<std::pair<zelbase::Lazy<Seq<T>>, Elem<T>>> v_;
};

namespace detail {
template <class T>
zelbase::Lazy<Seq<T>> seqOfTree(zelbase::Lazy<ElemTree<T>> t) {
  if (t.isReady()) return zelbase::Lazy<Seq<T>>(Seq<T>(t.force()));
  return zelbase::Lazy<Seq<T>>::apply([](const ElemTree<T>& r) { return Seq<T>(r); }, std::move(t));
}
}  // namespace detail

// `viewl`: EmptyL, or the first element and the rest. The element is not forced; the rest
// is built at once unless the prefix runs out, when its refill is deferred.
template <class T>
[[nodiscard]] ViewL<T> viewl(const Seq<T>& s) {
  auto v = viewLTree<T, Elem<T>>(s.tree());
  if (!v) return ViewL<T>();
  return ViewL<T>(std::move(v->item), detail::seqOfTree<T>(std::move(v->rest)));
}
template <class T>
[[nodiscard]] ViewR<T> viewr(const Seq<T>& s) {
  auto v = viewRTree<T, Elem<T>>(s.tree());
  if (!v) return ViewR<T>();
  return ViewR<T>(detail::seqOfTree<T>(std::move(v->rest)), std::move(v->item));
}

// The patterns `Empty`, `:<|` and `:|>` as matchers: the matched parts, or nullopt.
template <class T>
[[nodiscard]] bool matchEmpty(const Seq<T>& s) noexcept {
  return s.empty();
}
template <class T>
[[nodiscard]] std::optional<std::pair<Elem<T>, zelbase::Lazy<Seq<T>>>> matchConsL(const Seq<T>& s) {
  ViewL<T> v = viewl(s);
  if (v.empty()) return std::nullopt;
  return std::pair{v.headCell(), v.restCell()};
}
template <class T>
[[nodiscard]] std::optional<std::pair<zelbase::Lazy<Seq<T>>, Elem<T>>> matchSnocR(const Seq<T>& s) {
  ViewR<T> v = viewr(s);
  if (v.empty()) return std::nullopt;
  return std::pair{v.restCell(), v.lastCell()};
}

// The first and last elements (forced); the sequence must not be empty.
template <class T>
[[nodiscard]] const Elem<T>& frontCell(const Seq<T>& s) noexcept {
  return s.tree().prefix()[0];
}
template <class T>
[[nodiscard]] const Elem<T>& backCell(const Seq<T>& s) noexcept {
  return s.tree().isSingle() ? s.tree().item() : s.tree().suffix().back();
}

}  // namespace vorel::Data::Sequence::Internal

#include "vorel/Data/Sequence/Internal/Folds.hpp"
#include "vorel/Data/Sequence/Internal/Mapping.hpp"
#include "vorel/Data/Sequence/Internal/Instances.hpp"
#include "vorel/Data/Sequence/Internal/Splitting.hpp"
#include "vorel/Data/Sequence/Internal/Positional.hpp"
#include "vorel/Data/Sequence/Internal/Construction.hpp"
#include "vorel/Data/Sequence/Internal/Rigid.hpp"
#include "vorel/Data/Sequence/Internal/Applicative.hpp"
#include "vorel/Data/Sequence/Internal/Cycling.hpp"
#include "vorel/Data/Sequence/Internal/Sweeps.hpp"
#include "vorel/Data/Sequence/Internal/Suffixes.hpp"
#include "vorel/Data/Sequence/Internal/Zips.hpp"
#include "vorel/Data/Sequence/Internal/Sorting.hpp"
