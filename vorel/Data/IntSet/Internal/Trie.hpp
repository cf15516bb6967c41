#pragma once
// Part of the module vorel::Data::IntSet::Internal (included by Internal.hpp): the nodes
// and the trie shape, the variants' constructors, and the key, prefix, mask and bitmap
// arithmetic every walk uses.
//
// Representation: a subtree is a leaf (prefix, 64-bit bitmap) held by value in its parent
// (or in the set itself) or a BinNode (prefix and mask in one tag word, two children of
// two words); the child's first word tells the variants apart.
// Recursion: none here; walks go down the height of the trie only, at most 58 inner
// levels (the key width less the six bits a leaf's bitmap covers).

#include <array>
#include <bit>
#include <compare>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iosfwd>
#include <iterator>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>
#include <version>

#include "zelbase/Error.hpp"
#include "zelbase/Functor.hpp"
#include "zelbase/Lazy.hpp"
#include "zelbase/NFData.hpp"
#include "zelbase/NonEmpty.hpp"
#include "zelbase/Pool.hpp"
#include "zelbase/Ord.hpp"
#include "zelbase/Read.hpp"
#include "zelbase/Ref.hpp"
#include "zelbase/Semigroup.hpp"
#include "zelbase/Show.hpp"
#include "vorel/Utils/Containers/Internal/BitUtil.hpp"
#include "vorel/Utils/Containers/Internal/StrictPair.hpp"

namespace vorel::Data::IntSet::Internal {

using Key = std::int64_t;
using Prefix = std::int64_t;
using Mask = std::int64_t;
using BitMap = std::uint64_t;

// ---------------------------------------------------------------------------------------
// Representation

struct BinNode;
class NodeView;
class NodeRef;

namespace detail {
// Node memory comes from the shared node pool; each node is given back with its size.
[[nodiscard]] inline void* allocateNode(std::size_t n) { return zelbase::poolAllocate(n); }
inline void freeNode(void* p, std::size_t n) noexcept { zelbase::poolFree(p, n); }
}  // namespace detail

// A subtree is empty, a leaf or an inner node (a Bin). A leaf is two words, its prefix (a
// multiple of 64) with bit 0 set and its 64-bit bitmap, and is held by value wherever it
// is referenced: in a set's root or in the child of a Bin. Only Bins are nodes of their
// own, with a count, a tag (the prefix with the mask bit set: the prefix has no bit at or
// below the mask bit, so the mask is the tag's lowest set bit, at least 64) and two
// children of two words each: 48 bytes in the pool. A child's first word is the leaf's
// tag (odd) or the address of the Bin (even); a set of n sparse keys takes n - 1 Bins,
// 48 bytes a key, and a walk reads one node per leaf pair instead of a Bin and a leaf.

// An owned subtree: empty (both words 0), a leaf (prefix | 1, bitmap) or a count held on a
// Bin (its address, its tag). Copies share the Bin; leaves are copied by value. A Bin's
// tag is kept beside its address, so a lookup reads one aligned pair of words per level:
// the pair gives the next Bin and the tag that picks its child, or the leaf.
class NodeRef {
public:
  NodeRef() noexcept = default;
  NodeRef(std::nullptr_t) noexcept {}
  NodeRef(const NodeRef& o) noexcept : w_{o.w_[0], o.w_[1]} { retain(w_[0]); }
  NodeRef(NodeRef&& o) noexcept : w_{std::exchange(o.w_[0], 0), std::exchange(o.w_[1], 0)} {}
  // A count of its own on the subtree seen through v (a copy of a leaf).
  inline NodeRef(NodeView v) noexcept;
  ~NodeRef() { drop(w_[0]); }
  NodeRef& operator=(const NodeRef& o) noexcept {
    retain(o.w_[0]);
    const std::uint64_t old = w_[0];
    w_[0] = o.w_[0];
    w_[1] = o.w_[1];
    drop(old);
    return *this;
  }
  NodeRef& operator=(NodeRef&& o) noexcept {
    if (this != &o) {
      const std::uint64_t old = w_[0];
      w_[0] = std::exchange(o.w_[0], 0);
      w_[1] = std::exchange(o.w_[1], 0);
      drop(old);
    }
    return *this;
  }
  NodeRef& operator=(std::nullptr_t) noexcept {
    reset();
    return *this;
  }
  void reset() noexcept {
    const std::uint64_t old = std::exchange(w_[0], 0);
    w_[1] = 0;
    drop(old);
  }

  // A leaf held by value (p a multiple of 64).
  [[nodiscard]] static NodeRef leaf(std::uint64_t p, std::uint64_t bm) noexcept { return NodeRef(p | 1, bm); }
  // Takes over the first count of a Bin fresh from `new`.
  [[nodiscard]] static NodeRef fresh(const BinNode* b) noexcept;

  explicit operator bool() const noexcept { return w_[0] != 0; }
  [[nodiscard]] inline NodeView get() const noexcept;
  inline NodeView operator->() const noexcept;
  [[nodiscard]] bool isLeaf() const noexcept { return (w_[0] & 1) != 0; }
  [[nodiscard]] bool isBin() const noexcept { return w_[0] != 0 && (w_[0] & 1) == 0; }
  [[nodiscard]] const BinNode* bin() const noexcept { return reinterpret_cast<const BinNode*>(w_[0]); }
  // The first word: 0, a leaf's tag or a Bin's address.
  [[nodiscard]] std::uint64_t first() const noexcept { return w_[0]; }
  // A leaf's bitmap.
  [[nodiscard]] std::uint64_t leafBits() const noexcept { return w_[1]; }
  // The second word: 0, a leaf's bitmap or the Bin's tag.
  [[nodiscard]] std::uint64_t second() const noexcept { return w_[1]; }
  // The bitmap of a leaf held here, to be changed in place.
  [[nodiscard]] std::uint64_t& writableBits() noexcept { return w_[1]; }
  // Nobody else sees what this reference holds: a leaf is held by value, a Bin has no
  // other count (an acquire load, as zelbase::RefCounted::soleReference).
  [[nodiscard]] inline bool soleOwner() const noexcept;

private:
  friend class NodeView;
  NodeRef(std::uint64_t a, std::uint64_t b) noexcept : w_{a, b} {}
  static inline void retain(std::uint64_t a) noexcept;
  static inline void drop(std::uint64_t a) noexcept;
  std::uint64_t w_[2] = {0, 0};
};

namespace detail {
// The two children first, each an aligned pair of words (pool blocks are 16-byte aligned)
// that never straddles a cache line, then the tag and the count.
struct BinFields {
  BinFields(std::uint64_t p, std::uint64_t m, NodeRef l, NodeRef r) noexcept
      : kids{std::move(l), std::move(r)}, tag(p | m) {}
  NodeRef kids[2];
  std::uint64_t tag;
};
}  // namespace detail

struct BinNode final : detail::BinFields, zelbase::RefCounted {
  BinNode(std::uint64_t p, std::uint64_t m, NodeRef l, NodeRef r) noexcept
      : detail::BinFields(p, m, std::move(l), std::move(r)) {}
  BinNode(const BinNode&) = delete;
  BinNode& operator=(const BinNode&) = delete;
  static void operator delete(void* p, std::size_t n) noexcept { detail::freeNode(p, n); }
  [[nodiscard]] std::uint64_t mask() const noexcept { return tag & (0 - tag); }
  [[nodiscard]] std::uint64_t prefix() const noexcept { return tag & (tag - 1); }
};
static_assert(sizeof(BinNode) == 48);

// A subtree seen without a count: read like a pointer to a node (`n->isTip()`,
// `n->left()`, a truth test, comparison). Its word is a Bin's address, or the address of
// a leaf's two words (in a Bin's child or a set's root) with bit 0 set, so a view of a
// leaf is valid while the object holding those words lives.
class NodeView {
public:
  NodeView() noexcept = default;
  NodeView(std::nullptr_t) noexcept {}
  explicit NodeView(const BinNode* b) noexcept : w_(reinterpret_cast<std::uintptr_t>(b)) {}
  // The subtree an owned reference holds.
  NodeView(const NodeRef& r) noexcept
      : w_((r.w_[0] & 1) != 0 ? reinterpret_cast<std::uintptr_t>(r.w_) | 1 : static_cast<std::uintptr_t>(r.w_[0])) {}

  const NodeView* operator->() const noexcept { return this; }
  explicit operator bool() const noexcept { return w_ != 0; }
  friend bool operator==(NodeView a, NodeView b) noexcept { return a.w_ == b.w_; }
  friend bool operator==(NodeView a, std::nullptr_t) noexcept { return a.w_ == 0; }
  // Itself, so code written against references reads the same (`n->left().get()`).
  [[nodiscard]] NodeView get() const noexcept { return *this; }

  [[nodiscard]] bool isTip() const noexcept { return (w_ & 1) != 0; }
  [[nodiscard]] const BinNode* bin() const noexcept { return reinterpret_cast<const BinNode*>(w_); }
  [[nodiscard]] const std::uint64_t* leafWords() const noexcept { return reinterpret_cast<const std::uint64_t*>(w_ - 1); }
  // The prefix with the mask bit set (a Bin), the prefix with bit 0 set (a leaf).
  [[nodiscard]] std::uint64_t tag() const noexcept { return isTip() ? leafWords()[0] : bin()->tag; }
  // The prefix of either variant (the tag without its lowest set bit).
  [[nodiscard]] std::uint64_t prefix() const noexcept {
    const std::uint64_t t = tag();
    return t & (t - 1);
  }
  // The mask of a Bin.
  [[nodiscard]] std::uint64_t mask() const noexcept { return bin()->mask(); }
  // The bitmap of a leaf.
  [[nodiscard]] std::uint64_t bitmap() const noexcept { return leafWords()[1]; }
  // The mask of a Bin, the bitmap of a leaf.
  [[nodiscard]] std::uint64_t word() const noexcept { return isTip() ? bitmap() : mask(); }
  // The children of a Bin: child(false) is the left one.
  [[nodiscard]] NodeView child(bool right) const noexcept { return NodeView(bin()->kids[right]); }
  [[nodiscard]] NodeView left() const noexcept { return child(false); }
  [[nodiscard]] NodeView right() const noexcept { return child(true); }
  // The owned reference of a Bin's child (for in-place updates and sharing).
  [[nodiscard]] const NodeRef& childRef(bool right) const noexcept { return bin()->kids[right]; }
  // The node's identity, not for reading through: the Bin's address, or the address of the
  // leaf's words with bit 0 set (a leaf held in a Bin's first slot shares the Bin's address).
  [[nodiscard]] const void* address() const noexcept { return reinterpret_cast<const void*>(w_); }

private:
  friend class NodeRef;
  std::uintptr_t w_ = 0;
};

inline NodeRef::NodeRef(NodeView v) noexcept
    : w_{v.isTip() ? v.leafWords()[0] : static_cast<std::uint64_t>(v.w_),
         v.isTip() ? v.leafWords()[1] : (v.w_ != 0 ? v.bin()->tag : 0)} {
  retain(w_[0]);
}
inline NodeView NodeRef::get() const noexcept { return NodeView(*this); }
inline NodeView NodeRef::operator->() const noexcept { return NodeView(*this); }
inline NodeRef NodeRef::fresh(const BinNode* b) noexcept {
  return NodeRef(reinterpret_cast<std::uint64_t>(zelbase::Ref<const BinNode>(b, zelbase::freshNode).release()), b->tag);
}
inline bool NodeRef::soleOwner() const noexcept { return (w_[0] & 1) != 0 || (w_[0] != 0 && bin()->soleReference()); }
inline void NodeRef::retain(std::uint64_t a) noexcept {
  if (a != 0 && (a & 1) == 0) (void)zelbase::Ref<const BinNode>(reinterpret_cast<const BinNode*>(a)).release();
}
inline void NodeRef::drop(std::uint64_t a) noexcept {
  if (a != 0 && (a & 1) == 0) zelbase::Ref<const BinNode> r(reinterpret_cast<const BinNode*>(a), zelbase::adoptCount);
}

namespace detail {
// A leaf (p a multiple of 64) and a new inner node (p clear at and below the one-bit mask
// m, m at least 64); the caller keeps these conditions.
[[nodiscard]] inline NodeRef mkTip(std::uint64_t p, std::uint64_t bm) noexcept { return NodeRef::leaf(p, bm); }
[[nodiscard]] inline NodeRef mkBin(std::uint64_t p, std::uint64_t m, NodeRef l, NodeRef r) {
  void* mem = allocateNode(sizeof(BinNode));
  return NodeRef::fresh(::new (mem) BinNode(p, m, std::move(l), std::move(r)));
}
}  // namespace detail

class IntSet;

namespace detail {
class Iterator;
}  // namespace detail

class IntSet {
public:
  // The variants, in their declared order.
  enum class Kind : std::uint8_t { Bin,
                                   Tip,
                                   Nil };

  using value_type = Key;
  using size_type = std::int64_t;
  using const_iterator = detail::Iterator;
  using iterator = detail::Iterator;

  // The empty set (Nil).
  IntSet() noexcept = default;
  explicit IntSet(NodeRef n) noexcept : n_(std::move(n)) {}
  // The set of the listed keys (fromList).
  IntSet(std::initializer_list<Key> keys);
  // The set of the keys in [first, last) (fromList).
  template <std::input_iterator I, std::sentinel_for<I> S>
    requires(std::convertible_to<std::iter_reference_t<I>, Key>)
  IntSet(I first, S last);

  [[nodiscard]] Kind kind() const noexcept { return !n_ ? Kind::Nil : (n_->isTip() ? Kind::Tip : Kind::Bin); }
  [[nodiscard]] bool isNil() const noexcept { return !n_; }
  [[nodiscard]] bool isTip() const noexcept { return n_ && n_->isTip(); }
  [[nodiscard]] bool isBin() const noexcept { return n_ && !n_->isTip(); }

  // The fields of the root (only for the variant that has them).
  [[nodiscard]] Prefix prefix() const noexcept { return static_cast<Prefix>(n_->prefix()); }
  [[nodiscard]] Mask mask() const noexcept { return static_cast<Mask>(n_->word()); }
  [[nodiscard]] BitMap bitmap() const noexcept { return n_->word(); }
  [[nodiscard]] IntSet left() const noexcept { return IntSet(n_->left()); }
  [[nodiscard]] IntSet right() const noexcept { return IntSet(n_->right()); }

  // The root seen without a count (a root leaf is seen in this object).
  [[nodiscard]] NodeView node() const noexcept { return n_.get(); }
  [[nodiscard]] const NodeRef& ref() const& noexcept { return n_; }
  NodeRef ref() && noexcept { return std::move(n_); }
  // The very same object (the same root node, or both empty).
  // A leaf is held by value, so two sets of the same single leaf are the same object.
  [[nodiscard]] bool sameObject(const IntSet& o) const noexcept {
    return n_.first() == o.n_.first() && n_.leafBits() == o.n_.leafBits();
  }

  // Ascending signed order, with bidirectional iterators.
  [[nodiscard]] const_iterator begin() const;
  [[nodiscard]] const_iterator end() const;
  [[nodiscard]] std::reverse_iterator<const_iterator> rbegin() const;
  [[nodiscard]] std::reverse_iterator<const_iterator> rend() const;

  [[nodiscard]] bool empty() const noexcept { return !n_; }
  // The number of members (counted: linear in the number of leaves).
  [[nodiscard]] std::int64_t size() const noexcept;
  // k is a member (as member).
  [[nodiscard]] bool contains(Key k) const noexcept;

private:
  NodeRef n_;
};

// The constructors of the variants. A Bin with an empty child is refused (raises "Bin:
// empty subtree"), since every walk relies on both children being there; so are a Bin
// whose mask is not one bit at or above bit 6 with the prefix clear at and below it
// (raises "Bin: bad prefix or mask") and a Tip whose prefix is not a multiple of 64
// (raises "Tip: prefix not a multiple of 64"), which the node layout cannot hold. The
// other invariants above are the caller's to keep.
[[nodiscard]] inline IntSet Bin(Prefix p, Mask m, IntSet l, IntSet r) {
  if (l.isNil() || r.isNil()) zelbase::raise("Bin: empty subtree");
  const auto up = static_cast<std::uint64_t>(p);
  const auto um = static_cast<std::uint64_t>(m);
  if (um < 64 || (um & (um - 1)) != 0 || (up & (um | (um - 1))) != 0) zelbase::raise("Bin: bad prefix or mask");
  return IntSet(detail::mkBin(up, um, std::move(l).ref(), std::move(r).ref()));
}
[[nodiscard]] inline IntSet Tip(Prefix p, BitMap bm) {
  if ((static_cast<std::uint64_t>(p) & 63) != 0) zelbase::raise("Tip: prefix not a multiple of 64");
  return IntSet(detail::mkTip(static_cast<std::uint64_t>(p), bm));
}
[[nodiscard]] inline IntSet Nil() noexcept { return IntSet(); }

// ---------------------------------------------------------------------------------------
// Key arithmetic

inline constexpr Key suffixBitMask = 63;
inline constexpr Key prefixBitMask = ~Key{63};

namespace detail {

constexpr std::uint64_t u(std::int64_t x) noexcept { return static_cast<std::uint64_t>(x); }
constexpr std::int64_t s(std::uint64_t x) noexcept { return static_cast<std::int64_t>(x); }

constexpr std::uint64_t prefixOfW(std::uint64_t k) noexcept { return k & ~std::uint64_t{63}; }
constexpr std::uint64_t bitmapOfW(std::uint64_t k) noexcept {
  return Utils::Containers::Internal::BitUtil::shiftLL(1, k & 63);
}
// The bits of k strictly above the mask bit.
constexpr std::uint64_t maskW(std::uint64_t k, std::uint64_t m) noexcept { return k & ((0 - m) ^ m); }
constexpr bool zeroW(std::uint64_t k, std::uint64_t m) noexcept { return (k & m) == 0; }
constexpr bool nomatchW(std::uint64_t k, std::uint64_t p, std::uint64_t m) noexcept {
  return maskW(k, m) != p;
}
constexpr bool shorterW(std::uint64_t m1, std::uint64_t m2) noexcept { return m1 > m2; }
constexpr std::uint64_t branchMaskW(std::uint64_t p1, std::uint64_t p2) noexcept {
  return Utils::Containers::Internal::BitUtil::highestBitMask(p1 ^ p2);
}
constexpr std::uint64_t lowestBit(std::uint64_t w) noexcept { return w & (0 - w); }
// Index of the lowest / highest set bit of a non-zero word.
constexpr int indexOfLowest(std::uint64_t w) noexcept { return std::countr_zero(w); }
constexpr int indexOfHighest(std::uint64_t w) noexcept { return 63 - std::countl_zero(w); }

}  // namespace detail

[[nodiscard]] constexpr Prefix prefixOf(Key k) noexcept { return detail::s(detail::prefixOfW(detail::u(k))); }
[[nodiscard]] constexpr BitMap bitmapOf(Key k) noexcept { return detail::bitmapOfW(detail::u(k)); }
[[nodiscard]] constexpr Prefix mask(Key k, Mask m) noexcept { return detail::s(detail::maskW(detail::u(k), detail::u(m))); }
[[nodiscard]] constexpr bool zero(Key k, Mask m) noexcept { return detail::zeroW(detail::u(k), detail::u(m)); }
[[nodiscard]] constexpr bool match(Key k, Prefix p, Mask m) noexcept { return mask(k, m) == p; }
[[nodiscard]] constexpr bool nomatch(Key k, Prefix p, Mask m) noexcept { return mask(k, m) != p; }
[[nodiscard]] constexpr bool shorter(Mask m1, Mask m2) noexcept { return detail::u(m1) > detail::u(m2); }
[[nodiscard]] constexpr Mask branchMask(Prefix p1, Prefix p2) noexcept {
  return detail::s(detail::branchMaskW(detail::u(p1), detail::u(p2)));
}

// Moves bit i to bit 63 - i.
[[nodiscard]] constexpr std::uint64_t reverseBits(std::uint64_t w) noexcept {
  w = ((w & 0x5555555555555555ULL) << 1) | ((w >> 1) & 0x5555555555555555ULL);
  w = ((w & 0x3333333333333333ULL) << 2) | ((w >> 2) & 0x3333333333333333ULL);
  w = ((w & 0x0F0F0F0F0F0F0F0FULL) << 4) | ((w >> 4) & 0x0F0F0F0F0F0F0F0FULL);
  w = ((w & 0x00FF00FF00FF00FFULL) << 8) | ((w >> 8) & 0x00FF00FF00FF00FFULL);
  w = ((w & 0x0000FFFF0000FFFFULL) << 16) | ((w >> 16) & 0x0000FFFF0000FFFFULL);
  return (w >> 32) | (w << 32);
}

// The members of a leaf, smallest first: f(prefix + i) for every set bit i.
template <class F>
void foldlBits(Prefix p, BitMap bm, F&& f) {
  std::uint64_t w = bm;
  while (w != 0) {
    const std::uint64_t b = detail::lowestBit(w);
    f(detail::s(detail::u(p) + static_cast<std::uint64_t>(detail::indexOfLowest(b))));
    w ^= b;
  }
}
// The members of a leaf, largest first.
template <class F>
void foldrBits(Prefix p, BitMap bm, F&& f) {
  std::uint64_t w = reverseBits(bm);
  while (w != 0) {
    const std::uint64_t b = detail::lowestBit(w);
    f(detail::s(detail::u(p) + 63 - static_cast<std::uint64_t>(detail::indexOfLowest(b))));
    w ^= b;
  }
}

// Joins two non-empty sets with different, non-nested prefixes under a new Bin.
[[nodiscard]] IntSet link(Prefix p1, IntSet t1, Prefix p2, IntSet t2);
// A Bin of the four fields, or the other child when one child is empty.
[[nodiscard]] IntSet bin(Prefix p, Mask m, IntSet l, IntSet r);

}  // namespace vorel::Data::IntSet::Internal
