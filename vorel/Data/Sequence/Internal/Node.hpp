#pragma once
// The items of sequences and the node type, for vorel/Data/Sequence/Internal.hpp: the two
// item kinds (element slots at the top level, references to nodes below), the size
// arithmetic below the top level, and Node<T>, one type for the nodes of every level, with
// ChildItems, which gives a node's children as items of the level above.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "zelbase/Error.hpp"
#include "zelbase/Lazy.hpp"
#include "zelbase/Ref.hpp"
#include "vorel/Data/Sequence/Internal/NodeMemory.hpp"

namespace vorel::Data::Sequence::Internal {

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
    void* mem = detail::nodeMemory(bytes, alignof(Node));
    try {
      return ::new (mem) Node(s, std::forward<A>(a)...);
    } catch (...) {
      detail::freeNodeMemory(mem, alignof(Node));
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
      detail::freeNodeMemory(static_cast<void*>(p), alignof(Node));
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

}  // namespace vorel::Data::Sequence::Internal
