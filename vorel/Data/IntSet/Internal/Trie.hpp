#pragma once
// Part of the module vorel::Data::IntSet::Internal (included by Internal.hpp): the nodes
// and the trie shape, the variants' constructors, and the key, prefix, mask and bitmap
// arithmetic every walk uses.
//
// Representation: a node is a TipNode (prefix, 64-bit bitmap) or a BinNode (prefix and
// mask in one tag word, two children), behind one header with a destroying operator
// delete; the tag tells the variants apart, so a descent reads one word per level.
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
#include <memory>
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

struct Node;
using NodeRef = zelbase::Ref<const Node>;

namespace detail {
// Node memory comes from the shared node pool; each node is given back with the size of
// its own variant.
[[nodiscard]] inline void* allocateNode(std::size_t n) { return zelbase::poolAllocate(n); }
inline void freeNode(void* p, std::size_t n) noexcept { zelbase::poolFree(p, n); }
}  // namespace detail

// A node is a TipNode or a BinNode; both start with one word that names the variant and
// holds the prefix:
//   a Tip's word is its prefix (a multiple of 64) with bit 0 set;
//   a Bin's word is its prefix with the mask bit set: the prefix has no bit at or below
//   the mask bit, so the mask is the lowest set bit of the word and is at least 64.
// So a leaf takes three words (count, prefix, bitmap) and an inner node four (count,
// prefix and mask, two children): 32 bytes each in the pool, 64 bytes a key where the
// keys are sparse. A descent reads one word per level to know the variant, the mask and
// the prefix.
struct Node : zelbase::RefCounted {
  explicit Node(std::uint64_t w) noexcept : tag(w) {}
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  [[nodiscard]] bool isTip() const noexcept { return (tag & 1) != 0; }
  // The prefix of either variant (the tag without its lowest set bit).
  [[nodiscard]] std::uint64_t prefix() const noexcept { return tag & (tag - 1); }
  // The mask of a Bin.
  [[nodiscard]] std::uint64_t mask() const noexcept { return tag & (0 - tag); }
  // The bitmap of a Tip.
  [[nodiscard]] inline std::uint64_t bitmap() const noexcept;
  // The mask of a Bin, the bitmap of a Tip.
  [[nodiscard]] std::uint64_t word() const noexcept { return isTip() ? bitmap() : mask(); }
  // The children of a Bin: child(false) is the left one.
  [[nodiscard]] inline const NodeRef& child(bool right) const noexcept;
  [[nodiscard]] const NodeRef& left() const noexcept { return child(false); }
  [[nodiscard]] const NodeRef& right() const noexcept { return child(true); }

  // Destroys the node as the variant it is and returns its storage.
  static void operator delete(Node* p, std::destroying_delete_t) noexcept;

  std::uint64_t tag;
};

struct TipNode final : Node {
  TipNode(std::uint64_t p, std::uint64_t bm) noexcept : Node(p | 1), bits(bm) {}
  std::uint64_t bits;
};

struct BinNode final : Node {
  BinNode(std::uint64_t p, std::uint64_t m, NodeRef l, NodeRef r) noexcept
      : Node(p | m), kids{std::move(l), std::move(r)} {}
  NodeRef kids[2];
};

inline std::uint64_t Node::bitmap() const noexcept { return static_cast<const TipNode*>(this)->bits; }
inline const NodeRef& Node::child(bool right) const noexcept {
  return static_cast<const BinNode*>(this)->kids[right];
}

inline void Node::operator delete(Node* p, std::destroying_delete_t) noexcept {
  if (p->isTip()) {
    static_cast<TipNode*>(p)->~TipNode();
    detail::freeNode(p, sizeof(TipNode));
  } else {
    static_cast<BinNode*>(p)->~BinNode();
    detail::freeNode(p, sizeof(BinNode));
  }
}

namespace detail {
// A new leaf (p a multiple of 64) and a new inner node (p clear at and below the one-bit
// mask m, m at least 64); the caller keeps these conditions.
[[nodiscard]] inline NodeRef mkTip(std::uint64_t p, std::uint64_t bm) {
  return NodeRef(::new (allocateNode(sizeof(TipNode))) TipNode(p, bm));
}
[[nodiscard]] inline NodeRef mkBin(std::uint64_t p, std::uint64_t m, NodeRef l, NodeRef r) {
  return NodeRef(::new (allocateNode(sizeof(BinNode))) BinNode(p, m, std::move(l), std::move(r)));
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

  [[nodiscard]] const Node* node() const noexcept { return n_.get(); }
  [[nodiscard]] const NodeRef& ref() const& noexcept { return n_; }
  NodeRef ref() && noexcept { return std::move(n_); }
  // The very same object (the same root node, or both empty).
  [[nodiscard]] bool sameObject(const IntSet& o) const noexcept { return n_.get() == o.n_.get(); }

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
