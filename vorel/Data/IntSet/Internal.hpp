#pragma once
// Sets of 64-bit signed integers: a big-endian Patricia trie over the unsigned bit pattern
// of the keys, whose leaves are 64-bit bitmaps.
//
// An IntSet is one reference to an immutable node, or null for the empty set (Nil). A node
// is either
//   Bin (prefix, mask, left, right): mask has one bit set (bit 6 or higher); the prefix
//        holds the bits above the mask bit shared by every key below; keys whose mask bit
//        is 0 are on the left, those whose mask bit is 1 on the right; both children are
//        non-empty;
//   Tip (prefix, bitmap): the prefix is a multiple of 64, the bitmap is non-zero, and bit i
//        set means prefix + i is a member.
// The shape is a function of the members alone. In the trie (unsigned) order the negative
// keys come after the non-negative ones, so only a root Bin can have the sign bit as its
// mask; every operation that lists, picks or visits keys in order tests that root mask and
// handles the negative half first, so every result comes in signed order.
//
// All key, prefix, mask and bitmap arithmetic is done on unsigned 64-bit words: no shift
// reaches 64, no count of leading or trailing zeros is taken of 0, and every key from
// INT64_MIN to INT64_MAX is allowed.
//
// Walks recurse along the height of the trie only (at most 58 inner levels), never along
// the number of members; building from long ranges is a loop.
//
// The set is a concrete type: everything that is not generic over a client function is
// compiled into libvorel.

#include <array>
#include <bit>
#include <compare>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <iosfwd>
#include <iterator>
#include <memory>
#include <new>
#include <optional>
#include <ranges>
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
  enum class Kind : std::uint8_t { Bin, Tip, Nil };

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
    requires std::convertible_to<std::iter_reference_t<I>, Key>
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

// ---------------------------------------------------------------------------------------
// Point operations

[[nodiscard]] inline IntSet empty() noexcept { return IntSet(); }
[[nodiscard]] IntSet singleton(Key x);
[[nodiscard]] inline bool null(const IntSet& s) noexcept { return s.isNil(); }
[[nodiscard]] std::int64_t size(const IntSet& s) noexcept;
// The descent reads one word per level (variant, prefix and mask at once) and chooses the
// child without a branch; a key outside a subtree leaves there (a rarely taken branch), so
// keys beyond the set's range cost a level or two.
namespace detail {
[[nodiscard]] inline bool memberN(std::uint64_t k, const Node* n) noexcept {
  if (!n) return false;
  std::uint64_t tag = n->tag;
  while ((tag & 1) == 0) {
    const std::uint64_t m = tag & (0 - tag);
    if (((k & (0 - m)) | m) != tag) return false;
    // Inside the subtree k's mask bit is set exactly when k is at least the tag (the
    // prefix with the mask bit set, nothing below): one comparison with the word just read.
    n = static_cast<const BinNode*>(n)->kids[k >= tag].get();
    tag = n->tag;
  }
  // Both tests without a branch: the leaf's bitmap is there to read either way.
  return static_cast<bool>(static_cast<unsigned>((tag ^ 1) == (k & ~std::uint64_t{63})) &
                           static_cast<unsigned>((static_cast<const TipNode*>(n)->bits >> (k & 63)) & 1));
}
}  // namespace detail
[[nodiscard]] inline bool member(Key x, const IntSet& s) noexcept { return detail::memberN(detail::u(x), s.node()); }
[[nodiscard]] inline bool notMember(Key x, const IntSet& s) noexcept { return !member(x, s); }
[[nodiscard]] IntSet insert(Key x, const IntSet& s);
[[nodiscard]] IntSet delete_(Key x, const IntSet& s);
// The same on a set that the caller gives up: where nobody else holds the nodes on the
// key's path they are updated in place instead of copied.
[[nodiscard]] IntSet insert(Key x, IntSet&& s);
[[nodiscard]] IntSet delete_(Key x, IntSet&& s);
// Adds the bits of bm at the leaf prefix kx (kx a multiple of 64, bm non-zero).
[[nodiscard]] IntSet insertBM(Prefix kx, BitMap bm, const IntSet& s);
// Removes the bits of bm at the leaf prefix kx.
[[nodiscard]] IntSet deleteBM(Prefix kx, BitMap bm, const IntSet& s);
// The smallest / largest member in trie (unsigned) order: no sign test.
[[nodiscard]] std::optional<Key> unsafeFindMin(const IntSet& s) noexcept;
[[nodiscard]] std::optional<Key> unsafeFindMax(const IntSet& s) noexcept;

// f(membership) in a context; mapped so that an answer equal to the current membership
// gives `s` itself, otherwise the set with k inserted or deleted. f may take the flag as a
// zelbase::Lazy<bool> (computed at most once, when f forces it) or as a plain bool.
template <class F>
[[nodiscard]] auto alterF(F&& f, Key k, const IntSet& s) {
  auto present = zelbase::Lazy<bool>::defer([k, s] { return member(k, s); });
  auto choose = [k, s, present](bool want) -> IntSet {
    const bool was = present.force();
    if (want == was) return s;
    return want ? insert(k, s) : delete_(k, s);
  };
  if constexpr (std::is_invocable_v<F&, zelbase::Lazy<bool>>) {
    return zelbase::fmap(choose, std::invoke(f, present));
  } else {
    return zelbase::fmap(choose, std::invoke(f, present.force()));
  }
}

// ---------------------------------------------------------------------------------------
// Set algebra

[[nodiscard]] IntSet union_(const IntSet& t1, const IntSet& t2);
[[nodiscard]] IntSet difference(const IntSet& t1, const IntSet& t2);
[[nodiscard]] IntSet intersection(const IntSet& t1, const IntSet& t2);
[[nodiscard]] bool disjoint(const IntSet& t1, const IntSet& t2) noexcept;
[[nodiscard]] bool isSubsetOf(const IntSet& t1, const IntSet& t2) noexcept;
[[nodiscard]] zelbase::Ordering subsetCmp(const IntSet& t1, const IntSet& t2) noexcept;
[[nodiscard]] bool isProperSubsetOf(const IntSet& t1, const IntSet& t2) noexcept;

// The union of every set of a range, folded from the left starting at the empty set.
template <std::ranges::input_range R>
  requires std::convertible_to<std::ranges::range_reference_t<R>, const IntSet&>
[[nodiscard]] IntSet unions(R&& sets) {
  IntSet acc;
  for (const IntSet& x : sets) acc = union_(acc, x);
  return acc;
}
[[nodiscard]] inline IntSet unions(std::initializer_list<IntSet> sets) {
  IntSet acc;
  for (const IntSet& x : sets) acc = union_(acc, x);
  return acc;
}

// ---------------------------------------------------------------------------------------
// Construction

namespace detail {

// Builds a set from keys fed one by one. Runs of leaves whose prefixes ascend, or descend,
// in trie order are linked bottom-up in linear time (each node built once); where the
// order breaks, the finished run is joined to the result by union, so any input order
// gives the right set.
class MonoBuilder {
public:
  MonoBuilder() = default;
  void push(Key k) {
    const std::uint64_t p = prefixOfW(u(k));
    if (haveLeaf_ && p == leafPrefix_) {
      leafBits_ |= bitmapOfW(u(k));
    } else {
      pushLeaf(p, bitmapOfW(u(k)));
    }
  }
  IntSet finish();

private:
  enum class Direction : std::uint8_t { Unknown, Up, Down };
  void pushLeaf(std::uint64_t p, std::uint64_t bm);
  void addLeaf(std::uint64_t p, std::uint64_t bm);
  void closeRun();

  struct Pending {
    NodeRef tree;         // a complete subtree awaiting its sibling
    std::uint64_t mask;   // the mask of the Bin that will join them
  };
  bool haveLeaf_ = false;
  std::uint64_t leafPrefix_ = 0;
  std::uint64_t leafBits_ = 0;
  NodeRef current_;           // the complete subtree of the run that holds the last leaf
  std::uint64_t lastPrefix_ = 0;
  Direction direction_ = Direction::Unknown;
  std::vector<Pending> stack_;
  IntSet done_;               // runs already finished
};

// Accumulates keys by insertion, leaf bits of consecutive keys of one leaf together. The
// trie under construction belongs to the builder alone until finish() hands it out, so
// its nodes are updated in place instead of copying the path at every insertion; the
// result is the trie that inserting the keys one by one gives.
class InsertBuilder {
public:
  void push(Key k) {
    const std::uint64_t p = prefixOfW(u(k));
    if (have_ && p == prefix_) {
      bits_ |= bitmapOfW(u(k));
    } else {
      flush();
      have_ = true;
      prefix_ = p;
      bits_ = bitmapOfW(u(k));
    }
  }
  IntSet finish() {
    flush();
    return IntSet(std::move(acc_));
  }

private:
  void flush() {
    if (have_) insertOwned(prefix_, bits_);
    have_ = false;
  }
  void insertOwned(std::uint64_t kx, std::uint64_t bm);

  bool have_ = false;
  std::uint64_t prefix_ = 0;
  std::uint64_t bits_ = 0;
  NodeRef acc_;
};

}  // namespace detail

namespace detail {
// The set of the keys, which it reorders: sorted in trie order they are linked bottom-up
// by the ascending builder, each node built once and every subtree's nodes made one after
// the other, close together in memory.
[[nodiscard]] IntSet fromKeys(std::vector<Key>& keys);
}  // namespace detail

// The set of the keys of a range, in any order, repeats allowed.
template <std::ranges::input_range R>
  requires std::convertible_to<std::ranges::range_reference_t<R>, Key>
[[nodiscard]] IntSet fromList(R&& keys) {
  std::vector<Key> xs;
  if constexpr (std::ranges::sized_range<R>) xs.reserve(static_cast<std::size_t>(std::ranges::size(keys)));
  for (auto&& k : keys) xs.push_back(static_cast<Key>(k));
  return detail::fromKeys(xs);
}
[[nodiscard]] IntSet fromList(std::initializer_list<Key> keys);

// The set of the keys of a sorted range (ascending or descending); the order is not
// checked, and an input that breaks it still gives the set of its keys.
template <std::ranges::input_range R>
  requires std::convertible_to<std::ranges::range_reference_t<R>, Key>
[[nodiscard]] IntSet fromAscList(R&& keys) {
  detail::MonoBuilder b;
  for (auto&& k : keys) b.push(static_cast<Key>(k));
  return b.finish();
}
[[nodiscard]] IntSet fromAscList(std::initializer_list<Key> keys);
template <class R>
[[nodiscard]] IntSet fromDistinctAscList(R&& keys) {
  return fromAscList(std::forward<R>(keys));
}
[[nodiscard]] IntSet fromDistinctAscList(std::initializer_list<Key> keys);
// fromListN ignores the count.
template <class R>
[[nodiscard]] IntSet fromListN(std::int64_t, R&& keys) {
  return fromList(std::forward<R>(keys));
}

// Every key k with lx <= k <= rx; empty when lx > rx.
[[nodiscard]] IntSet fromRange(std::pair<Key, Key> range);

// ---------------------------------------------------------------------------------------
// Folds and list conversion

namespace detail {

// The walk below the root, ascending (left before right) or descending.
template <class F>
void walkAsc(const Node* t, F& f) {
  while (!t->isTip()) {
    walkAsc(t->left().get(), f);
    t = t->right().get();
  }
  foldlBits(s(t->prefix()), t->word(), f);
}
template <class F>
void walkDesc(const Node* t, F& f) {
  while (!t->isTip()) {
    walkDesc(t->right().get(), f);
    t = t->left().get();
  }
  foldrBits(s(t->prefix()), t->word(), f);
}

// Every member in ascending signed order.
template <class F>
void forEachAsc(const IntSet& set, F&& f) {
  const Node* t = set.node();
  if (!t) return;
  if (!t->isTip() && s(t->word()) < 0) {
    walkAsc(t->right().get(), f);
    walkAsc(t->left().get(), f);
  } else {
    walkAsc(t, f);
  }
}
// Every member in descending signed order.
template <class F>
void forEachDesc(const IntSet& set, F&& f) {
  const Node* t = set.node();
  if (!t) return;
  if (!t->isTip() && s(t->word()) < 0) {
    walkDesc(t->left().get(), f);
    walkDesc(t->right().get(), f);
  } else {
    walkDesc(t, f);
  }
}

// Iteration in signed order, both ways: the path from the root to the current leaf, with
// the side taken at each inner node (first or second in signed order: below a root whose
// mask is the sign bit the right child comes first), and the current bit of the leaf.
// The finished iterator keeps the root, so stepping back from it reaches the greatest key.
class Iterator {
public:
  using iterator_category = std::bidirectional_iterator_tag;
  using iterator_concept = std::bidirectional_iterator_tag;
  using value_type = Key;
  using difference_type = std::ptrdiff_t;
  using reference = Key;
  using pointer = void;

  Iterator() noexcept = default;
  // At the least key of the trie under root (finished when root is null), or finished.
  explicit Iterator(const Node* root, bool atEnd = false) : root_(root) {
    if (root && !atEnd) {
      push(root);
      enter(true);
    }
  }

  Key operator*() const noexcept { return s(path_[static_cast<std::size_t>(depth_ - 1)]->prefix() + static_cast<std::uint64_t>(bit_)); }
  Iterator& operator++() {
    step(true);
    return *this;
  }
  Iterator operator++(int) {
    Iterator old = *this;
    ++*this;
    return old;
  }
  Iterator& operator--() {
    if (depth_ == 0) {
      if (root_) {
        push(root_);
        enter(false);
      }
    } else {
      step(false);
    }
    return *this;
  }
  Iterator operator--(int) {
    Iterator old = *this;
    --*this;
    return old;
  }
  friend bool operator==(const Iterator& a, const Iterator& b) noexcept {
    if (a.depth_ == 0 || b.depth_ == 0) return a.depth_ == b.depth_;
    return a.depth_ == b.depth_ && a.bit_ == b.bit_ &&
           a.path_[static_cast<std::size_t>(a.depth_ - 1)] == b.path_[static_cast<std::size_t>(b.depth_ - 1)];
  }

private:
  // A trie built by the set's operations is at most 59 levels deep; one put together
  // through the raw constructors is checked instead of overrunning the path.
  void push(const Node* t) {
    if (static_cast<std::size_t>(depth_) == path_.size()) zelbase::raise("IntSet: trie deeper than 64 levels");
    path_[static_cast<std::size_t>(depth_++)] = t;
  }
  // The child of the inner node at level i that comes second (or first) in signed order.
  const Node* child(int i, bool second) const noexcept {
    const Node* n = path_[static_cast<std::size_t>(i)];
    const bool right = (i == 0 && s(n->word()) < 0) ? !second : second;
    return right ? n->right().get() : n->left().get();
  }
  // The bits of the current leaf after (forwards) or before the current bit.
  std::uint64_t rest(bool forwards) const noexcept {
    const std::uint64_t w = path_[static_cast<std::size_t>(depth_ - 1)]->word();
    if (forwards) return bit_ < 0 ? w : (bit_ >= 63 ? 0 : w & (~std::uint64_t{0} << (bit_ + 1)));
    return bit_ >= 64 ? w : w & ((std::uint64_t{1} << bit_) - 1);
  }
  // From the node on top of the path down to its first (forwards) or last leaf, then to
  // the first (last) key from there on.
  void enter(bool forwards) {
    while (!path_[static_cast<std::size_t>(depth_ - 1)]->isTip()) {
      const int i = depth_ - 1;
      second_[static_cast<std::size_t>(i)] = !forwards;
      push(child(i, !forwards));
    }
    bit_ = forwards ? -1 : 64;
    settle(forwards);
  }
  // To the next (previous) key at or after the current position in the leaf; on to the
  // following leaf when this one has none left (a hand-built leaf may have none at all).
  void settle(bool forwards) {
    for (;;) {
      if (const std::uint64_t w = rest(forwards)) {
        bit_ = forwards ? indexOfLowest(w) : indexOfHighest(w);
        return;
      }
      --depth_;  // leave the leaf, then climb past every node left from its last side
      while (depth_ > 0 && second_[static_cast<std::size_t>(depth_ - 1)] == forwards) --depth_;
      if (depth_ == 0) return;
      const int i = depth_ - 1;
      second_[static_cast<std::size_t>(i)] = forwards;
      push(child(i, forwards));
      while (!path_[static_cast<std::size_t>(depth_ - 1)]->isTip()) {
        const int j = depth_ - 1;
        second_[static_cast<std::size_t>(j)] = !forwards;
        push(child(j, !forwards));
      }
      bit_ = forwards ? -1 : 64;
    }
  }
  void step(bool forwards) { settle(forwards); }

  const Node* root_ = nullptr;
  std::array<const Node*, 66> path_{};
  std::array<bool, 66> second_{};
  int depth_ = 0;
  int bit_ = 0;
};

}  // namespace detail

inline IntSet::const_iterator IntSet::begin() const { return detail::Iterator(n_.get()); }
inline IntSet::const_iterator IntSet::end() const { return detail::Iterator(n_.get(), true); }
inline std::reverse_iterator<IntSet::const_iterator> IntSet::rbegin() const { return std::reverse_iterator(end()); }
inline std::reverse_iterator<IntSet::const_iterator> IntSet::rend() const { return std::reverse_iterator(begin()); }

// foldr(f, z, s) = f(x1, f(x2, ... f(xn, z))) for x1 < ... < xn. With a step f(Key, B) the
// calls run from the largest member down; with a step f(Key, zelbase::Lazy<B>) the fold is
// lazy: the first call is for the smallest member, and the rest of the fold is a deferred
// cell computed only when (and if) the step forces it. (A lazy step that forces the rest
// inside its own call nests one call per member: for long sets that consume everything,
// use the plain step or foldr_.)
template <class F, class B>
[[nodiscard]] B foldr(F&& f, B z, const IntSet& set) {
  if constexpr (std::is_invocable_v<F&, Key, zelbase::Lazy<B>>) {
    // Lazy form: one shared walk over the members, advanced by each deferred rest when it
    // is forced. The walk holds the set, so deferred rests stay valid after the caller's
    // set is gone.
    if (set.isNil()) return z;
    struct Walk {
      Walk(IntSet s, std::decay_t<F> g) : held(std::move(s)), it(held.begin()), fn(std::move(g)) {}
      IntSet held;
      detail::Iterator it;
      std::decay_t<F> fn;
    };
    struct Step {
      static B run(const std::shared_ptr<Walk>& w, const B& initial) {
        const Key x = *w->it;
        ++w->it;
        if (w->it == w->held.end()) return std::invoke(w->fn, x, zelbase::Lazy<B>(initial));
        auto rest = zelbase::Lazy<B>::defer([w, initial] { return run(w, initial); });
        return std::invoke(w->fn, x, std::move(rest));
      }
    };
    return Step::run(std::make_shared<Walk>(set, std::forward<F>(f)), z);
  } else {
    B acc = std::move(z);
    detail::forEachDesc(set, [&](Key x) { acc = std::invoke(f, x, std::move(acc)); });
    return acc;
  }
}

// foldl(f, z, s) = f(... f(f(z, x1), x2) ..., xn); calls run from the smallest member up.
template <class F, class A>
[[nodiscard]] A foldl(F&& f, A z, const IntSet& set) {
  A acc = std::move(z);
  detail::forEachAsc(set, [&](Key x) { acc = std::invoke(f, std::move(acc), x); });
  return acc;
}
// The evaluated-accumulator folds: foldr_ calls the step for the largest member first,
// foldl_ for the smallest first.
template <class F, class B>
[[nodiscard]] B foldr_(F&& f, B z, const IntSet& set) {
  B acc = std::move(z);
  detail::forEachDesc(set, [&](Key x) { acc = std::invoke(f, x, std::move(acc)); });
  return acc;
}
template <class F, class A>
[[nodiscard]] A foldl_(F&& f, A z, const IntSet& set) {
  A acc = std::move(z);
  detail::forEachAsc(set, [&](Key x) { acc = std::invoke(f, std::move(acc), x); });
  return acc;
}
template <class F, class B>
[[nodiscard]] B fold(F&& f, B z, const IntSet& set) {
  return foldr(std::forward<F>(f), std::move(z), set);
}
template <class F, class B>
[[nodiscard]] B foldrFB(F&& f, B z, const IntSet& set) {
  return foldr(std::forward<F>(f), std::move(z), set);
}
template <class F, class A>
[[nodiscard]] A foldlFB(F&& f, A z, const IntSet& set) {
  return foldl(std::forward<F>(f), std::move(z), set);
}

[[nodiscard]] std::vector<Key> toAscList(const IntSet& s);
[[nodiscard]] std::vector<Key> toDescList(const IntSet& s);
[[nodiscard]] inline std::vector<Key> toList(const IntSet& s) { return toAscList(s); }
[[nodiscard]] inline std::vector<Key> elems(const IntSet& s) { return toAscList(s); }
// The top of the trie: [] for Nil, [s] for a Tip, the two children (smaller keys first).
[[nodiscard]] std::vector<IntSet> splitRoot(const IntSet& s);

// ---------------------------------------------------------------------------------------
// Mapping

// The set of f(x) for every member x, inserted in ascending signed order.
template <class F>
[[nodiscard]] IntSet map(F&& f, const IntSet& set) {
  detail::InsertBuilder b;
  detail::forEachAsc(set, [&](Key x) { b.push(static_cast<Key>(std::invoke(f, x))); });
  return b.finish();
}
// As map, for an f that keeps or reverses the order of the members (not checked; any
// other f still gives the right set).
template <class F>
[[nodiscard]] IntSet mapMonotonic(F&& f, const IntSet& set) {
  detail::MonoBuilder b;
  detail::forEachAsc(set, [&](Key x) { b.push(static_cast<Key>(std::invoke(f, x))); });
  return b.finish();
}

// ---------------------------------------------------------------------------------------
// Minimum, maximum, neighbours, splits

[[nodiscard]] Key findMin(const IntSet& s);
[[nodiscard]] Key findMax(const IntSet& s);
[[nodiscard]] std::optional<std::pair<Key, IntSet>> minView(const IntSet& s);
[[nodiscard]] std::optional<std::pair<Key, IntSet>> maxView(const IntSet& s);
[[nodiscard]] std::pair<Key, IntSet> deleteFindMin(const IntSet& s);
[[nodiscard]] std::pair<Key, IntSet> deleteFindMax(const IntSet& s);
[[nodiscard]] IntSet deleteMin(const IntSet& s);
[[nodiscard]] IntSet deleteMax(const IntSet& s);
[[nodiscard]] std::optional<Key> lookupLT(Key x, const IntSet& s) noexcept;
[[nodiscard]] std::optional<Key> lookupGT(Key x, const IntSet& s) noexcept;
[[nodiscard]] std::optional<Key> lookupLE(Key x, const IntSet& s) noexcept;
[[nodiscard]] std::optional<Key> lookupGE(Key x, const IntSet& s) noexcept;
[[nodiscard]] std::pair<IntSet, IntSet> split(Key x, const IntSet& s);
[[nodiscard]] std::tuple<IntSet, bool, IntSet> splitMember(Key x, const IntSet& s);

// ---------------------------------------------------------------------------------------
// Filtering and antitone splits

namespace detail {

inline IntSet tipOrNil(std::uint64_t p, std::uint64_t bm) { return bm == 0 ? IntSet() : Tip(s(p), bm); }
inline IntSet binW(std::uint64_t p, std::uint64_t m, IntSet l, IntSet r) {
  return bin(s(p), s(m), std::move(l), std::move(r));
}

template <class P>
IntSet filterGo(P& pred, const IntSet& t) {
  const Node* n = t.node();
  if (!n) return IntSet();
  if (n->isTip()) {
    std::uint64_t kept = 0;
    std::uint64_t w = n->word();
    while (w != 0) {
      const std::uint64_t b = lowestBit(w);
      if (std::invoke(pred, s(n->prefix() + static_cast<std::uint64_t>(indexOfLowest(b))))) kept |= b;
      w ^= b;
    }
    return tipOrNil(n->prefix(), kept);
  }
  IntSet r = filterGo(pred, t.right());
  IntSet l = filterGo(pred, t.left());
  return binW(n->prefix(), n->word(), std::move(l), std::move(r));
}

template <class P>
Utils::Containers::Internal::StrictPair::StrictPair<IntSet, IntSet> partitionGo(P& pred, const IntSet& t) {
  const Node* n = t.node();
  if (!n) return {IntSet(), IntSet()};
  if (n->isTip()) {
    std::uint64_t yes = 0;
    std::uint64_t w = n->word();
    while (w != 0) {
      const std::uint64_t b = lowestBit(w);
      if (std::invoke(pred, s(n->prefix() + static_cast<std::uint64_t>(indexOfLowest(b))))) yes |= b;
      w ^= b;
    }
    const std::uint64_t no = n->word() ^ yes;
    return {tipOrNil(n->prefix(), yes), yes == 0 ? t : tipOrNil(n->prefix(), no)};
  }
  auto r = partitionGo(pred, t.right());
  auto l = partitionGo(pred, t.left());
  return {binW(n->prefix(), n->word(), std::move(l.first), std::move(r.first)),
          binW(n->prefix(), n->word(), std::move(l.second), std::move(r.second))};
}

// The cut inside a leaf for an antitone predicate: the bitmaps below and above it, and
// whether it lies before offset 0.
struct LeafCut {
  std::uint64_t low;
  std::uint64_t high;
  bool beforeZero;
};
template <class P>
LeafCut leafCut(P& pred, std::uint64_t p, std::uint64_t w) {
  static constexpr std::uint64_t upper[6] = {0xFFFFFFFF00000000ULL, 0xFFFF0000ULL, 0xFF00ULL,
                                             0xF0ULL, 0xCULL, 0x2ULL};
  std::uint64_t b = 0;
  std::uint64_t n = w;
  for (int i = 0; i < 6; ++i) {
    const std::uint64_t d = std::uint64_t{32} >> i;
    if ((n & upper[i]) != 0 && std::invoke(pred, s(p + b + d))) {
      b += d;
      n >>= d;
    }
  }
  if (b == 0 && !((w & 1) != 0 && std::invoke(pred, s(p)))) return {0, w, true};
  const std::uint64_t below = Utils::Containers::Internal::BitUtil::shiftLL(2, b) - 1;
  return {w & below, w & ~below, false};
}

template <class P>
IntSet takeGo(P& pred, const IntSet& t) {
  const Node* n = t.node();
  if (!n) return IntSet();
  if (n->isTip()) return tipOrNil(n->prefix(), leafCut(pred, n->prefix(), n->word()).low);
  if (std::invoke(pred, s(n->prefix() + n->word()))) return binW(n->prefix(), n->word(), t.left(), takeGo(pred, t.right()));
  return takeGo(pred, t.left());
}
template <class P>
IntSet dropGo(P& pred, const IntSet& t) {
  const Node* n = t.node();
  if (!n) return IntSet();
  if (n->isTip()) {
    const LeafCut c = leafCut(pred, n->prefix(), n->word());
    return c.beforeZero ? t : tipOrNil(n->prefix(), c.high);
  }
  if (std::invoke(pred, s(n->prefix() + n->word()))) return dropGo(pred, t.right());
  return binW(n->prefix(), n->word(), dropGo(pred, t.left()), t.right());
}
template <class P>
std::pair<IntSet, IntSet> spanGo(P& pred, const IntSet& t) {
  const Node* n = t.node();
  if (!n) return {IntSet(), IntSet()};
  if (n->isTip()) {
    const LeafCut c = leafCut(pred, n->prefix(), n->word());
    if (c.low == 0) return {IntSet(), t};
    return {tipOrNil(n->prefix(), c.low), tipOrNil(n->prefix(), c.high)};
  }
  if (std::invoke(pred, s(n->prefix() + n->word()))) {
    auto [r1, r2] = spanGo(pred, t.right());
    return {binW(n->prefix(), n->word(), t.left(), std::move(r1)), std::move(r2)};
  }
  auto [l1, l2] = spanGo(pred, t.left());
  return {std::move(l1), binW(n->prefix(), n->word(), std::move(l2), t.right())};
}

}  // namespace detail

// The members satisfying the predicate. The predicate meets the members of each inner
// node's right subtree before those of its left subtree, ascending within a leaf.
template <class P>
[[nodiscard]] IntSet filter(P&& pred, const IntSet& s) {
  return detail::filterGo(pred, s);
}
template <class P>
[[nodiscard]] std::pair<IntSet, IntSet> partition(P&& pred, const IntSet& s) {
  return Utils::Containers::Internal::StrictPair::toPair(detail::partitionGo(pred, s));
}

// For a predicate that holds on a prefix of the ascending members and fails on the rest:
// the members before the first failure, the rest, and both at once.
template <class P>
[[nodiscard]] IntSet takeWhileAntitone(P&& pred, const IntSet& t) {
  if (t.isBin() && t.mask() < 0) {
    if (std::invoke(pred, Key{0})) return bin(t.prefix(), t.mask(), detail::takeGo(pred, t.left()), t.right());
    return detail::takeGo(pred, t.right());
  }
  return detail::takeGo(pred, t);
}
template <class P>
[[nodiscard]] IntSet dropWhileAntitone(P&& pred, const IntSet& t) {
  if (t.isBin() && t.mask() < 0) {
    if (std::invoke(pred, Key{0})) return detail::dropGo(pred, t.left());
    return bin(t.prefix(), t.mask(), t.left(), detail::dropGo(pred, t.right()));
  }
  return detail::dropGo(pred, t);
}
template <class P>
[[nodiscard]] std::pair<IntSet, IntSet> spanAntitone(P&& pred, const IntSet& t) {
  if (t.isBin() && t.mask() < 0) {
    if (std::invoke(pred, Key{0})) {
      auto [l1, l2] = detail::spanGo(pred, t.left());
      return {bin(t.prefix(), t.mask(), std::move(l1), t.right()), std::move(l2)};
    }
    auto [r1, r2] = detail::spanGo(pred, t.right());
    return {std::move(r1), bin(t.prefix(), t.mask(), t.left(), std::move(r2))};
  }
  return detail::spanGo(pred, t);
}

// ---------------------------------------------------------------------------------------
// Equality, ordering, text forms, tree printer

// Node-for-node equality (which is set equality).
[[nodiscard]] bool equal(const IntSet& a, const IntSet& b) noexcept;
[[nodiscard]] inline bool nequal(const IntSet& a, const IntSet& b) noexcept { return !equal(a, b); }
// Lexicographic comparison of the ascending member lists.
[[nodiscard]] zelbase::Ordering compare(const IntSet& a, const IntSet& b);

inline bool operator==(const IntSet& a, const IntSet& b) noexcept { return equal(a, b); }
inline std::strong_ordering operator<=>(const IntSet& a, const IntSet& b) {
  const zelbase::Ordering o = compare(a, b);
  return o == zelbase::LT ? std::strong_ordering::less
                       : (o == zelbase::GT ? std::strong_ordering::greater : std::strong_ordering::equal);
}

// "fromList [x1,x2,...]", in parentheses when d > 10.
void showsPrec(int d, const IntSet& s, std::string& out);
[[nodiscard]] std::string show(const IntSet& s);
// Writes the text form.
std::ostream& operator<<(std::ostream& os, const IntSet& s);
void showList(const std::vector<IntSet>& sets, std::string& out);

// Every reading of a set at the start of `text` at precedence d, with the rest of the text
// after it (zelbase::Read<IntSet>). Members are 64-bit integers; a literal outside that range
// is no parse.
[[nodiscard]] std::vector<std::pair<IntSet, std::string_view>> readsPrec(int d, std::string_view text);
// The one complete reading of the whole text (white space around it allowed); raises
// zelbase::ReadError otherwise.
[[nodiscard]] IntSet read(std::string_view text);

// The debugging tree printer. A bars list holds the segments of a line's indentation,
// oldest first ("|  " below a left child whose sibling is still to come, "   " otherwise).
using Bars = std::vector<std::string>;
[[nodiscard]] std::string showTree(const IntSet& s);
[[nodiscard]] std::string showTreeWith(bool hang, bool wide, const IntSet& s);
void showsTreeHang(bool wide, const Bars& bars, const IntSet& s, std::string& out);
void showsTree(bool wide, const Bars& lbars, const Bars& rbars, const IntSet& s, std::string& out);

inline IntSet::IntSet(std::initializer_list<Key> keys) : IntSet(fromList(keys)) {}
template <std::input_iterator I, std::sentinel_for<I> S>
  requires std::convertible_to<std::iter_reference_t<I>, Key>
IntSet::IntSet(I first, S last) : IntSet(fromList(std::ranges::subrange(std::move(first), std::move(last)))) {}
inline std::int64_t IntSet::size() const noexcept { return Internal::size(*this); }
inline bool IntSet::contains(Key k) const noexcept { return member(k, *this); }

}  // namespace vorel::Data::IntSet::Internal

// ---------------------------------------------------------------------------------------
// Standard interfaces

namespace zelbase {

template <>
struct Show<vorel::Data::IntSet::Internal::IntSet>
    : ShowBase<Show<vorel::Data::IntSet::Internal::IntSet>, vorel::Data::IntSet::Internal::IntSet> {
  static void showsPrec(int d, const vorel::Data::IntSet::Internal::IntSet& s, std::string& out) {
    vorel::Data::IntSet::Internal::showsPrec(d, s, out);
  }
};

template <>
struct Read<vorel::Data::IntSet::Internal::IntSet> {
  static ReadPrec<vorel::Data::IntSet::Internal::IntSet> readPrec();
};

template <>
struct NFData<vorel::Data::IntSet::Internal::IntSet> {
  // Every part of a set is evaluated when it is built.
  static void rnf(const vorel::Data::IntSet::Internal::IntSet&) noexcept {}
};

template <>
struct Semigroup<vorel::Data::IntSet::Internal::IntSet> {
  using S = vorel::Data::IntSet::Internal::IntSet;
  static S append(const S& a, const S& b) { return vorel::Data::IntSet::Internal::union_(a, b); }
  // a <> (b <> (c <> ...)), the innermost union first; a single set is returned itself.
  static S sconcat(const NonEmpty<S>& xs) {
    std::vector<const S*> ps;
    for (const S& x : xs) ps.push_back(&x);
    S acc = *ps.back();
    for (std::size_t i = ps.size() - 1; i-- > 0;) acc = vorel::Data::IntSet::Internal::union_(*ps[i], acc);
    return acc;
  }
  template <std::integral N>
  static S stimes(N n, const S& x) {
    return stimesIdempotentMonoid(n, x);
  }
};

template <>
struct Monoid<vorel::Data::IntSet::Internal::IntSet> {
  using S = vorel::Data::IntSet::Internal::IntSet;
  static S mempty() { return S(); }
  template <class R>
  static S mconcat(const R& xs) {
    return vorel::Data::IntSet::Internal::unions(xs);
  }
};

}  // namespace zelbase

#if defined(__cpp_lib_format)
#include <format>
// std::format("{}", s) gives the text form; the format spec is that of a string.
template <>
struct std::formatter<vorel::Data::IntSet::Internal::IntSet, char> : std::formatter<std::string_view, char> {
  template <class Ctx>
  auto format(const vorel::Data::IntSet::Internal::IntSet& s, Ctx& ctx) const {
    return std::formatter<std::string_view, char>::format(vorel::Data::IntSet::Internal::show(s), ctx);
  }
};
#endif
