#pragma once
// Maps from 64-bit signed integers: a big-endian Patricia trie over the unsigned bit pattern
// of the keys, with one entry per leaf.
//
// An IntMap<V> is one reference to an immutable node, or null for the empty map (Nil). A
// node is either
//   Bin (prefix, mask, left, right): mask has one bit set; the prefix holds the key bits
//        above the mask bit shared by every key below; keys whose mask bit is 0 are on the
//        left, those whose mask bit is 1 on the right; both children are non-empty;
//   Tip (key, value): one entry; the value is a zelbase::Lazy<V> cell, so the operations of
//        this module store deferred applications of client functions and the value-strict
//        twins (vorel::Data::IntMap::Strict::Internal) store ready cells in the same node.
// The shape is a function of the keys alone. In trie (unsigned) order the negative keys
// come after the non-negative ones, so only a root Bin can carry the sign bit as its mask;
// every operation that lists, picks or visits keys in order tests the root mask and
// handles the negative half first, so results come in signed order. Operations whose
// result does not depend on that order walk the trie as stored.
//
// Key, prefix and mask arithmetic is the integer set's (unsigned words, no undefined shift
// at any key). Walks recurse along the height of the trie only (at most 64 inner levels).
//
// Client functions and deferred values follow the ordered map: a function applied to stored
// values gets the values (forced) unless it declares its value parameters as zelbase::Lazy
// cells (or optionals of cells); deferred applications declare the cells they read.

#include <algorithm>
#include <array>
#include <compare>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <new>
#include <optional>
#include <ostream>
#include <ranges>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "zelbase/Either.hpp"
#include "zelbase/Error.hpp"
#include "zelbase/Functor.hpp"
#include "zelbase/Lazy.hpp"
#include "zelbase/NFData.hpp"
#include "zelbase/Ord.hpp"
#include "zelbase/Pool.hpp"
#include "zelbase/Read.hpp"
#include "zelbase/Ref.hpp"
#include "zelbase/Semigroup.hpp"
#include "zelbase/Show.hpp"
#include "vorel/Data/IntSet/Internal.hpp"
#include "vorel/Data/Map/Internal.hpp"
#include "vorel/Data/Map/Internal/Folds.hpp"
#include "vorel/Utils/Containers/Internal/InPlace.hpp"
#include "vorel/Utils/Containers/Internal/StrictPair.hpp"

namespace vorel::Data::IntMap::Internal {

using Key = std::int64_t;
using Prefix = std::int64_t;
using Mask = std::int64_t;
using IntSet = vorel::Data::IntSet::Internal::IntSet;

// ---------------------------------------------------------------------------------------
// Key arithmetic (shared with the integer set)

using vorel::Data::IntSet::Internal::branchMask;
using vorel::Data::IntSet::Internal::mask;
using vorel::Data::IntSet::Internal::match;
using vorel::Data::IntSet::Internal::nomatch;
using vorel::Data::IntSet::Internal::shorter;
using vorel::Data::IntSet::Internal::zero;

[[nodiscard]] constexpr std::uint64_t natFromInt(std::int64_t i) noexcept { return static_cast<std::uint64_t>(i); }
[[nodiscard]] constexpr std::int64_t intFromNat(std::uint64_t w) noexcept { return static_cast<std::int64_t>(w); }
// The bits of i above the mask bit of m.
[[nodiscard]] constexpr Prefix maskW(std::uint64_t i, std::uint64_t m) noexcept {
  return intFromNat(vorel::Data::IntSet::Internal::detail::maskW(i, m));
}

namespace detail {
using vorel::Data::IntSet::Internal::detail::branchMaskW;
using vorel::Data::IntSet::Internal::detail::nomatchW;
using vorel::Data::IntSet::Internal::detail::s;
using vorel::Data::IntSet::Internal::detail::u;
using vorel::Data::IntSet::Internal::detail::zeroW;
namespace SetI = vorel::Data::IntSet::Internal;
namespace MapI = vorel::Data::Map::Internal;
using MapI::takesCells;
using MapI::detail::arg;
using MapI::detail::argAt;
using MapI::detail::paramIsLazy;
using MapI::detail::deferApply;
using MapI::detail::evaluateAcc;
using MapI::detail::optArg;
using MapI::detail::toCell;
using MapI::detail::toOptCell;
using MapI::detail::UnlazyT;
}  // namespace detail

// ---------------------------------------------------------------------------------------
// Representation

template <class V>
struct Node;

template <class V>
class IntMap;

// An entry handed out by lookups and lists: the key and the stored cell.
template <class V>
using Entry = std::pair<Key, zelbase::Lazy<V>>;

namespace detail {
template <class V>
class Iterator;
}  // namespace detail

template <class V>
class IntMap {
public:
  // The variants, in their declared order.
  enum class Kind : std::uint8_t { Bin, Tip, Nil };

  using key_type = Key;
  using mapped_type = V;
  using value_type = std::pair<Key, const V&>;
  using size_type = std::int64_t;
  using difference_type = std::ptrdiff_t;
  using NodeType = Node<V>;
  using NodeRef = zelbase::Ref<const NodeType>;
  using const_iterator = detail::Iterator<V>;
  using iterator = const_iterator;
  using const_reverse_iterator = std::reverse_iterator<const_iterator>;
  using reverse_iterator = const_reverse_iterator;

  // The empty map (Nil).
  IntMap() noexcept = default;
  explicit IntMap(NodeRef n) noexcept : n_(std::move(n)) {}
  // The map of the listed pairs; the last pair of a key wins (fromList).
  IntMap(std::initializer_list<std::pair<Key, zelbase::Lazy<V>>> entries);

  [[nodiscard]] Kind kind() const noexcept;
  [[nodiscard]] bool isNil() const noexcept { return !n_; }
  [[nodiscard]] bool isTip() const noexcept;
  [[nodiscard]] bool isBin() const noexcept;

  // The fields of the root (only for the variant that has them).
  [[nodiscard]] Prefix prefix() const noexcept;
  [[nodiscard]] Mask mask() const noexcept;
  [[nodiscard]] Key key() const noexcept;
  [[nodiscard]] const zelbase::Lazy<V>& value() const noexcept;
  [[nodiscard]] const IntMap& left() const noexcept;
  [[nodiscard]] const IntMap& right() const noexcept;

  [[nodiscard]] const NodeType* node() const noexcept { return n_.get(); }
  [[nodiscard]] const NodeRef& ref() const noexcept { return n_; }
  // The very same map object: the same root node, or both empty.
  [[nodiscard]] bool same(const IntMap& o) const noexcept { return n_.get() == o.n_.get(); }

  // The number of entries (a walk: the count is not stored).
  [[nodiscard]] std::int64_t size() const noexcept;
  [[nodiscard]] bool empty() const noexcept { return !n_; }
  [[nodiscard]] bool contains(Key k) const noexcept;

  // Ascending signed key order; each step yields (key, value) with the value forced.
  [[nodiscard]] const_iterator begin() const;
  [[nodiscard]] const_iterator end() const;
  [[nodiscard]] const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
  [[nodiscard]] const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }

private:
  NodeRef n_;
};

// A node is a TipNode (a key and its value cell) or a BinNode (prefix, mask, two children);
// both start with one word that names the variant: a Bin's prefix with its mask bit set
// (never 0: the mask is the lowest set bit, the prefix has no bit at or below it), 0 in a
// Tip. A Bin takes four words, one 32-byte block of the pool that no cache line boundary
// cuts; a Tip takes three words and its cell. A descent reads one word per level to know
// the variant, the mask and the prefix, and the chosen child from the same block.
template <class V>
struct Node : zelbase::RefCounted {
  explicit Node(std::uint64_t w) noexcept : tag(w) {}
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  [[nodiscard]] bool isTip() const noexcept { return tag == 0; }
  // The mask of a Bin; 0 for a Tip.
  [[nodiscard]] std::uint64_t mask() const noexcept { return tag & (0 - tag); }
  // The prefix of a Bin (the tag without its mask bit).
  [[nodiscard]] std::uint64_t prefix() const noexcept { return tag & (tag - 1); }
  // The key of a Tip, the prefix of a Bin.
  [[nodiscard]] inline std::uint64_t key() const noexcept;
  // The cell of a Tip.
  [[nodiscard]] inline const zelbase::Lazy<V>& value() const noexcept;
  [[nodiscard]] inline zelbase::Lazy<V>& value() noexcept;
  // The children of a Bin.
  [[nodiscard]] inline const IntMap<V>& left() const noexcept;
  [[nodiscard]] inline const IntMap<V>& right() const noexcept;
  [[nodiscard]] inline IntMap<V>& left() noexcept;
  [[nodiscard]] inline IntMap<V>& right() noexcept;

  // Destroys the node as the variant it is and returns its storage.
  static void operator delete(Node* p, std::destroying_delete_t) noexcept;

  std::uint64_t tag;
};

template <class V>
struct TipNode final : Node<V> {
  TipNode(std::uint64_t k, zelbase::Lazy<V> x) : Node<V>(0), key(k), value(std::move(x)) {}
  std::uint64_t key;
  zelbase::Lazy<V> value;
};

template <class V>
struct BinNode final : Node<V> {
  BinNode(std::uint64_t p, std::uint64_t m, IntMap<V> l, IntMap<V> r) noexcept
      : Node<V>(p | m), kids{std::move(l), std::move(r)} {}
  IntMap<V> kids[2];
};

template <class V>
std::uint64_t Node<V>::key() const noexcept {
  return isTip() ? static_cast<const TipNode<V>*>(this)->key : prefix();
}
template <class V>
const zelbase::Lazy<V>& Node<V>::value() const noexcept {
  return static_cast<const TipNode<V>*>(this)->value;
}
template <class V>
zelbase::Lazy<V>& Node<V>::value() noexcept {
  return static_cast<TipNode<V>*>(this)->value;
}
template <class V>
const IntMap<V>& Node<V>::left() const noexcept {
  return static_cast<const BinNode<V>*>(this)->kids[0];
}
template <class V>
const IntMap<V>& Node<V>::right() const noexcept {
  return static_cast<const BinNode<V>*>(this)->kids[1];
}
template <class V>
IntMap<V>& Node<V>::left() noexcept {
  return static_cast<BinNode<V>*>(this)->kids[0];
}
template <class V>
IntMap<V>& Node<V>::right() noexcept {
  return static_cast<BinNode<V>*>(this)->kids[1];
}
template <class V>
void Node<V>::operator delete(Node* p, std::destroying_delete_t) noexcept {
  if (p->isTip()) {
    static_cast<TipNode<V>*>(p)->~TipNode();
    zelbase::poolFree(p, sizeof(TipNode<V>));
  } else {
    static_cast<BinNode<V>*>(p)->~BinNode();
    zelbase::poolFree(p, sizeof(BinNode<V>));
  }
}

template <class V>
typename IntMap<V>::Kind IntMap<V>::kind() const noexcept {
  return !n_ ? Kind::Nil : (n_->isTip() ? Kind::Tip : Kind::Bin);
}
template <class V>
bool IntMap<V>::isTip() const noexcept {
  return n_ && n_->isTip();
}
template <class V>
bool IntMap<V>::isBin() const noexcept {
  return n_ && !n_->isTip();
}
template <class V>
Prefix IntMap<V>::prefix() const noexcept {
  return intFromNat(n_->key());
}
template <class V>
Mask IntMap<V>::mask() const noexcept {
  return intFromNat(n_->mask());
}
template <class V>
Key IntMap<V>::key() const noexcept {
  return intFromNat(n_->key());
}
template <class V>
const zelbase::Lazy<V>& IntMap<V>::value() const noexcept {
  return n_->value();
}
template <class V>
const IntMap<V>& IntMap<V>::left() const noexcept {
  return n_->left();
}
template <class V>
const IntMap<V>& IntMap<V>::right() const noexcept {
  return n_->right();
}

namespace detail {

template <class V>
IntMap<V> tip(std::uint64_t k, zelbase::Lazy<V> x) {
  void* mem = zelbase::poolAllocate(sizeof(TipNode<V>));
  try {
    return IntMap<V>(zelbase::Ref<const Node<V>>(::new (mem) TipNode<V>(k, std::move(x)), zelbase::freshNode));
  } catch (...) {
    zelbase::poolFree(mem, sizeof(TipNode<V>));
    throw;
  }
}
template <class V>
IntMap<V> binN(std::uint64_t p, std::uint64_t m, IntMap<V> l, IntMap<V> r) {
  void* mem = zelbase::poolAllocate(sizeof(BinNode<V>));
  return IntMap<V>(zelbase::Ref<const Node<V>>(::new (mem) BinNode<V>(p, m, std::move(l), std::move(r)), zelbase::freshNode));
}
// The Bin of mask m over t1 (holding p1) and t2, t1 on the side p1's bit selects.
template <class V>
IntMap<V> linkWithMaskN(std::uint64_t m, std::uint64_t p1, IntMap<V> t1, IntMap<V> t2) {
  const std::uint64_t p = vorel::Data::IntSet::Internal::detail::maskW(p1, m);
  if (zeroW(p1, m)) return binN(p, m, std::move(t1), std::move(t2));
  return binN(p, m, std::move(t2), std::move(t1));
}
template <class V>
IntMap<V> linkN(std::uint64_t p1, IntMap<V> t1, std::uint64_t p2, IntMap<V> t2) {
  return linkWithMaskN(branchMaskW(p1, p2), p1, std::move(t1), std::move(t2));
}
template <class V>
IntMap<V> binCheckLeftN(std::uint64_t p, std::uint64_t m, IntMap<V> l, IntMap<V> r) {
  if (l.isNil()) return r;
  return binN(p, m, std::move(l), std::move(r));
}
template <class V>
IntMap<V> binCheckRightN(std::uint64_t p, std::uint64_t m, IntMap<V> l, IntMap<V> r) {
  if (r.isNil()) return l;
  return binN(p, m, std::move(l), std::move(r));
}
template <class V>
IntMap<V> binNN(std::uint64_t p, std::uint64_t m, IntMap<V> l, IntMap<V> r) {
  if (r.isNil()) return l;
  if (l.isNil()) return r;
  return binN(p, m, std::move(l), std::move(r));
}
// The key of a Tip or the prefix of a Bin.
template <class V>
std::uint64_t keyOrPrefix(const IntMap<V>& t) noexcept {
  return t.node()->key();
}
// The root Bin carries the sign-bit mask (its right subtree holds the negative keys).
template <class V>
bool negRoot(const Node<V>* n) noexcept {
  return n && !n->isTip() && s(n->mask()) < 0;
}

}  // namespace detail

namespace detail {
// A node's mask tells a Bin from a Tip, so a mask given from outside must have one bit set.
inline std::uint64_t checkedMask(Mask m) {
  const std::uint64_t w = natFromInt(m);
  if (w == 0 || (w & (w - 1)) != 0) zelbase::raise("Bin: the mask must have exactly one bit set");
  return w;
}
// A prefix given from outside, kept to its bits above the mask bit: a Bin's word holds the
// prefix and the mask together, so a stray lower bit would change the mask it reads back.
inline std::uint64_t checkedPrefix(Prefix p, std::uint64_t m) noexcept {
  return vorel::Data::IntSet::Internal::detail::maskW(natFromInt(p), m);
}
}  // namespace detail

// The variants' constructors. They store what they are given (a prefix without its bits at
// and below the mask bit); the invariants are the caller's to keep, except that a Bin with an empty child is refused (raises
// "Bin: empty subtree") and so is a mask without exactly one bit set, since every walk
// relies on both.
template <class V>
[[nodiscard]] IntMap<V> Bin(Prefix p, Mask m, IntMap<V> l, IntMap<V> r) {
  if (l.isNil() || r.isNil()) zelbase::raise("Bin: empty subtree");
  const std::uint64_t w = detail::checkedMask(m);
  return detail::binN(detail::checkedPrefix(p, w), w, std::move(l), std::move(r));
}
template <class V>
[[nodiscard]] IntMap<V> Tip(Key k, std::type_identity_t<zelbase::Lazy<V>> x) {
  return detail::tip<V>(natFromInt(k), std::move(x));
}
template <class V>
[[nodiscard]] IntMap<V> Nil() noexcept {
  return IntMap<V>();
}

// Joins two non-empty maps whose keys part below their highest differing bit; p1 and p2
// are a key or the prefix of each.
template <class V>
[[nodiscard]] IntMap<V> linkWithMask(Mask m, Prefix p1, IntMap<V> t1, IntMap<V> t2) {
  return detail::linkWithMaskN(detail::checkedMask(m), natFromInt(p1), std::move(t1), std::move(t2));
}
template <class V>
[[nodiscard]] IntMap<V> link(Prefix p1, IntMap<V> t1, Prefix p2, IntMap<V> t2) {
  if (p1 == p2) zelbase::raise("link: equal prefixes");
  return detail::linkN(natFromInt(p1), std::move(t1), natFromInt(p2), std::move(t2));
}
// A Bin, or the other child when one child is empty (the right one tested first).
template <class V>
[[nodiscard]] IntMap<V> bin(Prefix p, Mask m, IntMap<V> l, IntMap<V> r) {
  const std::uint64_t w = detail::checkedMask(m);
  return detail::binNN(detail::checkedPrefix(p, w), w, std::move(l), std::move(r));
}
template <class V>
[[nodiscard]] IntMap<V> binCheckLeft(Prefix p, Mask m, IntMap<V> l, IntMap<V> r) {
  if (!l.isNil() && r.isNil()) zelbase::raise("Bin: empty subtree");
  const std::uint64_t w = detail::checkedMask(m);
  return detail::binCheckLeftN(detail::checkedPrefix(p, w), w, std::move(l), std::move(r));
}
template <class V>
[[nodiscard]] IntMap<V> binCheckRight(Prefix p, Mask m, IntMap<V> l, IntMap<V> r) {
  if (!r.isNil() && l.isNil()) zelbase::raise("Bin: empty subtree");
  const std::uint64_t w = detail::checkedMask(m);
  return detail::binCheckRightN(detail::checkedPrefix(p, w), w, std::move(l), std::move(r));
}

// ---------------------------------------------------------------------------------------
// Size and the one-entry map

template <class V>
[[nodiscard]] bool null(const IntMap<V>& m) noexcept {
  return m.isNil();
}

namespace detail {
template <class V>
std::int64_t sizeGo(const Node<V>* n) noexcept {
  std::int64_t c = 0;
  while (!n->isTip()) {
    c += sizeGo(n->left().node());
    n = n->right().node();
  }
  return c + 1;
}
}  // namespace detail

template <class V>
[[nodiscard]] std::int64_t size(const IntMap<V>& m) noexcept {
  return m.isNil() ? 0 : detail::sizeGo(m.node());
}
template <class V>
std::int64_t IntMap<V>::size() const noexcept {
  return n_ ? detail::sizeGo(n_.get()) : 0;
}

template <class V>
[[nodiscard]] IntMap<V> empty() noexcept {
  return IntMap<V>();
}
template <class V>
[[nodiscard]] IntMap<V> singleton(Key k, std::type_identity_t<zelbase::Lazy<V>> x) {
  return detail::tip<V>(natFromInt(k), std::move(x));
}
template <class V>
  requires(!zelbase::isLazy<V>)
[[nodiscard]] IntMap<V> singleton(Key k, V x) {
  return detail::tip<V>(natFromInt(k), zelbase::Lazy<V>(std::move(x)));
}

// ---------------------------------------------------------------------------------------
// Records of the builders and views

// The three parts of a split at a key.
template <class V>
struct SplitLookup {
  IntMap<V> lt;
  std::optional<zelbase::Lazy<V>> found;
  IntMap<V> gt;
};
// An extreme entry taken off a non-empty map.
template <class V>
struct View {
  Key key;
  zelbase::Lazy<V> value;
  IntMap<V> rest;
};
// One step of the builder from ordered lists: the subtree built and the position of the
// first pair it did not take.
template <class V>
struct Inserted {
  IntMap<V> tree;
  std::size_t rest;
};
// Whether the builder from ordered lists may meet equal neighbouring keys.
enum class Distinctness : std::uint8_t { Distinct, Nondistinct };
inline constexpr Distinctness Distinct = Distinctness::Distinct;
inline constexpr Distinctness Nondistinct = Distinctness::Nondistinct;

// ---------------------------------------------------------------------------------------
// Iteration

namespace detail {

// The path from the root to the current leaf; a finished iterator has an empty path but
// keeps the root, so it can step back.
template <class V>
class Iterator {
public:
  using iterator_category = std::bidirectional_iterator_tag;
  using iterator_concept = std::bidirectional_iterator_tag;
  using value_type = std::pair<Key, const V&>;
  using difference_type = std::ptrdiff_t;
  using reference = std::pair<Key, const V&>;
  using pointer = void;

  Iterator() noexcept = default;
  Iterator(const Node<V>* root, bool atEnd) : root_(root) {
    if (root && !atEnd) descend(root, true);
  }

  reference operator*() const { return {intFromNat(leaf()->key()), leaf()->value().force()}; }
  // The current leaf's key and stored cell.
  [[nodiscard]] Key key() const noexcept { return intFromNat(leaf()->key()); }
  [[nodiscard]] const zelbase::Lazy<V>& cell() const noexcept { return leaf()->value(); }

  Iterator& operator++() {
    while (depth_ > 1) {
      const Node<V>* child = path_[static_cast<std::size_t>(--depth_)];
      const Node<V>* parent = path_[static_cast<std::size_t>(depth_ - 1)];
      if (child == first(parent)) {
        descend(second(parent), true);
        return *this;
      }
    }
    depth_ = 0;
    return *this;
  }
  Iterator& operator--() {
    if (depth_ == 0) {
      if (root_) descend(root_, false);
      return *this;
    }
    while (depth_ > 1) {
      const Node<V>* child = path_[static_cast<std::size_t>(--depth_)];
      const Node<V>* parent = path_[static_cast<std::size_t>(depth_ - 1)];
      if (child == second(parent)) {
        descend(first(parent), false);
        return *this;
      }
    }
    depth_ = 0;
    return *this;
  }
  Iterator operator++(int) {
    Iterator old = *this;
    ++*this;
    return old;
  }
  Iterator operator--(int) {
    Iterator old = *this;
    --*this;
    return old;
  }
  friend bool operator==(const Iterator& a, const Iterator& b) noexcept {
    if (a.depth_ == 0 || b.depth_ == 0) return a.depth_ == b.depth_;
    return a.leaf() == b.leaf();
  }

private:
  const Node<V>* leaf() const noexcept { return path_[static_cast<std::size_t>(depth_ - 1)]; }
  // The child visited first / second in signed order: only the root can swap them.
  const Node<V>* first(const Node<V>* n) const noexcept {
    return (n == root_ && s(n->mask()) < 0) ? n->right().node() : n->left().node();
  }
  const Node<V>* second(const Node<V>* n) const noexcept {
    return (n == root_ && s(n->mask()) < 0) ? n->left().node() : n->right().node();
  }
  void push(const Node<V>* n) {
    // A trie built by the map's operations is at most 65 nodes deep; one put together
    // through the raw constructors is checked instead of overrunning the path.
    if (static_cast<std::size_t>(depth_) == path_.size()) zelbase::raise("IntMap: trie deeper than 64 levels");
    path_[static_cast<std::size_t>(depth_++)] = n;
  }
  void descend(const Node<V>* n, bool toFirst) {
    for (;;) {
      push(n);
      if (n->isTip()) return;
      n = toFirst ? first(n) : second(n);
    }
  }

  const Node<V>* root_ = nullptr;
  std::array<const Node<V>*, 66> path_{};
  int depth_ = 0;
};

}  // namespace detail

template <class V>
typename IntMap<V>::const_iterator IntMap<V>::begin() const {
  return const_iterator(n_.get(), false);
}
template <class V>
typename IntMap<V>::const_iterator IntMap<V>::end() const {
  return const_iterator(n_.get(), true);
}

// ---------------------------------------------------------------------------------------
// Point queries

namespace detail {

// The child of a Bin on k's side. Both children are read with the tag (one block) and one
// is selected without a branch: the side is as good as random, and choosing the address
// of the read from the tag would put a second load on the path of every level.
template <class V>
const Node<V>* selectChild(std::uint64_t k, std::uint64_t m, const Node<V>* n) noexcept {
  const auto* b = static_cast<const BinNode<V>*>(n);
  const auto l = reinterpret_cast<std::uintptr_t>(b->kids[0].node());
  const auto r = reinterpret_cast<std::uintptr_t>(b->kids[1].node());
  const std::uintptr_t right = std::uintptr_t{0} - static_cast<std::uintptr_t>((k & m) != 0);
  return reinterpret_cast<const Node<V>*>((l & ~right) | (r & right));
}
template <class V>
const Node<V>* childOn(std::uint64_t k, const Node<V>* n) noexcept {
  return selectChild(k, n->mask(), n);
}
// The bit descent: the zero test at every Bin, the key compared at the leaf.
template <class V>
const Node<V>* lookupNode(std::uint64_t k, const Node<V>* n) noexcept {
  if (!n) return nullptr;
  while (!n->isTip()) n = childOn(k, n);
  return n->key() == k ? n : nullptr;
}
// The prefix-testing descent, one word read per level (variant, prefix and mask at once):
// a key outside a subtree is found absent where the walk leaves it (a rarely taken
// branch), so keys beyond the map's range cost one level. Inside a subtree k's mask bit is
// set exactly when k is at least the tag (the prefix with the mask bit set, nothing
// below), so the side comes from one comparison with the word just read, and the child is
// read by index (on maps far beyond the caches this beats reading both and selecting).
template <class V>
const Node<V>* findNode(std::uint64_t k, const Node<V>* n) noexcept {
  if (!n) return nullptr;
  std::uint64_t tag = n->tag;
  while (tag != 0) {
    const std::uint64_t m = tag & (0 - tag);
    if (((k & (0 - m)) | m) != tag) return nullptr;
    n = static_cast<const BinNode<V>*>(n)->kids[k >= tag].node();
    tag = n->tag;
  }
  return static_cast<const TipNode<V>*>(n)->key == k ? n : nullptr;
}

}  // namespace detail

// The stored cell at k, or none.
template <class V>
[[nodiscard]] std::optional<zelbase::Lazy<V>> lookup(Key k, const IntMap<V>& m) {
  const Node<V>* n = detail::findNode(natFromInt(k), m.node());
  if (!n) return std::nullopt;
  return n->value();
}
// `!?`: lookup with the arguments swapped.
template <class V>
[[nodiscard]] std::optional<zelbase::Lazy<V>> lookupQ(const IntMap<V>& m, Key k) {
  return lookup(k, m);
}
// `!`: the value at k, evaluated; "IntMap.!: key <k> is not an element of the map" when
// absent.
template <class V>
[[nodiscard]] V index(const IntMap<V>& m, Key k,
                      zelbase::SourceLocation where = zelbase::SourceLocation::current()) {
  const Node<V>* n = detail::findNode(natFromInt(k), m.node());
  if (!n) zelbase::raise("IntMap.!: key " + std::to_string(k) + " is not an element of the map", where);
  return n->value().force();
}
// The value at k, evaluated (as `!`, with the key first, as Map's find).
template <class V>
[[nodiscard]] V find(Key k, const IntMap<V>& m, zelbase::SourceLocation where = zelbase::SourceLocation::current()) {
  return index(m, k, where);
}
template <class V>
[[nodiscard]] bool member(Key k, const IntMap<V>& m) noexcept {
  return detail::findNode(natFromInt(k), m.node()) != nullptr;
}
template <class V>
[[nodiscard]] bool notMember(Key k, const IntMap<V>& m) noexcept {
  return !member(k, m);
}
template <class V>
bool IntMap<V>::contains(Key k) const noexcept {
  return detail::findNode(natFromInt(k), n_.get()) != nullptr;
}
// The value at k, or the default (forced only when k is absent).
template <class V>
[[nodiscard]] V findWithDefault(const std::type_identity_t<zelbase::Lazy<V>>& d, Key k, const IntMap<V>& m) {
  const Node<V>* n = detail::findNode(natFromInt(k), m.node());
  return n ? n->value().force() : d.force();
}

// ---------------------------------------------------------------------------------------
// Insertion, deletion, updates

namespace detail {

// A cell as the value-strict operations store it: evaluated.
template <class V>
zelbase::Lazy<V> strictCell(const zelbase::Lazy<V>& c) {
  if (c.isReady()) return c;
  return zelbase::Lazy<V>(c.force());
}
template <bool Strict, class V>
zelbase::Lazy<V> store(zelbase::Lazy<V> c) {
  if constexpr (Strict) return strictCell(c);
  else return c;
}
// A function result as a cell: deferred as given, or evaluated.
template <bool Strict, class W, class X>
zelbase::Lazy<W> storeResult(X&& x) {
  return store<Strict>(toCell<W>(std::forward<X>(x)));
}

// The prefix-testing insertion; at a present key present(node) gives the new cell, at an
// absent one the leaf holds x (evaluated first by the value-strict operations). The descent
// records the path and selects children without branching; the path is then rebuilt from
// the bottom up.
template <bool Strict, class V, class P>
IntMap<V> insertGo(std::uint64_t k, const zelbase::Lazy<V>& x, const IntMap<V>& t, P& present) {
  const Node<V>* n = t.node();
  if (!n) return tip<V>(k, store<Strict>(x));
  std::array<const Node<V>*, 66> path;
  std::size_t d = 0;
  IntMap<V> acc;
  for (;;) {
    if (n->isTip()) {
      if (n->key() == k) acc = tip<V>(k, present(*n));
      else acc = linkN(k, tip<V>(k, store<Strict>(x)), n->key(), IntMap<V>(zelbase::Ref<const Node<V>>(n)));
      break;
    }
    if (nomatchW(k, n->key(), n->mask())) {
      acc = linkN(k, tip<V>(k, store<Strict>(x)), n->key(), IntMap<V>(zelbase::Ref<const Node<V>>(n)));
      break;
    }
    if (d == path.size()) zelbase::raise("IntMap: trie deeper than 64 levels");
    path[d++] = n;
    n = childOn(k, n);
  }
  while (d > 0) {
    const Node<V>* p = path[--d];
    if (zeroW(k, p->mask())) acc = binN(p->key(), p->mask(), std::move(acc), p->right());
    else acc = binN(p->key(), p->mask(), p->left(), std::move(acc));
  }
  return acc;
}

template <class V>
IntMap<V> deleteGo(std::uint64_t k, const IntMap<V>& t) {
  const Node<V>* n = t.node();
  if (!n) return t;
  if (n->isTip()) return n->key() == k ? IntMap<V>() : t;
  if (nomatchW(k, n->key(), n->mask())) return t;
  if (zeroW(k, n->mask())) return binCheckLeftN(n->key(), n->mask(), deleteGo(k, n->left()), n->right());
  return binCheckRightN(n->key(), n->mask(), n->left(), deleteGo(k, n->right()));
}

// The subtree in `slot` and a new leaf (k, x) beside it under a new inner node. Both nodes
// are made before the subtree is moved, so a failure leaves the slot as it was.
template <class V>
void linkBeside(std::uint64_t k, zelbase::Lazy<V> x, IntMap<V>& slot) {
  IntMap<V> leaf = tip<V>(k, std::move(x));
  void* mem = zelbase::poolAllocate(sizeof(BinNode<V>));
  const std::uint64_t m = branchMaskW(k, slot.node()->key());
  const std::uint64_t p = vorel::Data::IntSet::Internal::detail::maskW(k, m);
  IntMap<V> other = std::move(slot);
  Node<V>* bin = zeroW(k, m) ? ::new (mem) BinNode<V>(p, m, std::move(leaf), std::move(other))
                             : ::new (mem) BinNode<V>(p, m, std::move(other), std::move(leaf));
  slot = IntMap<V>(zelbase::Ref<const Node<V>>(bin, zelbase::freshNode));
}

// insertGo on a map that the caller gives up (its map is left empty, or as it was when the
// insertion throws): the nodes on the path that nobody else holds are changed in place,
// from the first shared node down the path is copied as insertGo does. Whatever may fail
// is done before the first write.
template <bool Strict, class V, class P>
void insertOwned(std::uint64_t k, const zelbase::Lazy<V>& x, IntMap<V>& t, P& present) {
  IntMap<V>* slot = &t;
  for (;;) {
    const Node<V>* n = slot->node();
    if (!n) {
      *slot = tip<V>(k, store<Strict>(x));
      return;
    }
    if (!Utils::Containers::Internal::InPlace::soleOwner(slot->ref())) {
      *slot = insertGo<Strict>(k, x, *slot, present);
      return;
    }
    auto* w = const_cast<Node<V>*>(n);
    if (n->isTip() && n->key() == k) {
      zelbase::Lazy<V> y = present(*n);
      w->value() = std::move(y);
      return;
    }
    if (n->isTip() || nomatchW(k, n->key(), n->mask())) {
      linkBeside(k, store<Strict>(x), *slot);
      return;
    }
    slot = zeroW(k, n->mask()) ? &w->left() : &w->right();
  }
}

// deleteGo on a map that the caller gives up (as insertOwned).
template <class V>
void deleteOwned(std::uint64_t k, IntMap<V>& t) {
  IntMap<V>* slot = &t;
  IntMap<V>* parentSlot = nullptr;  // the slot of the owned Bin whose child *slot is
  bool right = false;
  for (;;) {
    const Node<V>* n = slot->node();
    if (!n) return;
    if (!Utils::Containers::Internal::InPlace::soleOwner(slot->ref())) {
      *slot = deleteGo(k, *slot);
    } else if (n->isTip()) {
      if (n->key() != k) return;
      *slot = IntMap<V>();
    } else {
      if (nomatchW(k, n->key(), n->mask())) return;
      parentSlot = slot;
      right = !zeroW(k, n->mask());
      auto* w = const_cast<Node<V>*>(n);
      slot = right ? &w->right() : &w->left();
      continue;
    }
    // A Bin left with one child gives way to it.
    if (slot->isNil() && parentSlot) {
      auto* parent = const_cast<Node<V>*>(parentSlot->node());
      IntMap<V> other = std::move(right ? parent->left() : parent->right());
      *parentSlot = std::move(other);
    }
    return;
  }
}


// The descent of adjust and update; change(node) gives the optional new cell. With
// PrefixTest a Bin outside k is returned unchanged; without, the bit descent goes down to
// a leaf of another key. Collapse rebuilds through binCheckLeft / binCheckRight.
template <bool PrefixTest, bool Collapse, class V, class C>
IntMap<V> updateGo(std::uint64_t k, const IntMap<V>& t, C& change) {
  const Node<V>* n = t.node();
  if (!n) return t;
  if (n->isTip()) {
    if (n->key() != k) return t;
    std::optional<zelbase::Lazy<V>> y = change(*n);
    if (!y) return IntMap<V>();
    return tip<V>(k, std::move(*y));
  }
  if constexpr (PrefixTest) {
    if (nomatchW(k, n->key(), n->mask())) return t;
  }
  if (zeroW(k, n->mask())) {
    IntMap<V> l = updateGo<PrefixTest, Collapse>(k, n->left(), change);
    if constexpr (Collapse) return binCheckLeftN(n->key(), n->mask(), std::move(l), n->right());
    else return binN(n->key(), n->mask(), std::move(l), n->right());
  }
  IntMap<V> r = updateGo<PrefixTest, Collapse>(k, n->right(), change);
  if constexpr (Collapse) return binCheckRightN(n->key(), n->mask(), n->left(), std::move(r));
  else return binN(n->key(), n->mask(), n->left(), std::move(r));
}

// alter: decide(optional current cell) gives the optional new cell.
template <class V, class D>
IntMap<V> alterGo(std::uint64_t k, const IntMap<V>& t, D& decide) {
  const Node<V>* n = t.node();
  auto outside = [&]() -> IntMap<V> {
    std::optional<zelbase::Lazy<V>> y = decide(std::optional<zelbase::Lazy<V>>());
    if (!y) return t;
    if (!n) return tip<V>(k, std::move(*y));
    return linkN(k, tip<V>(k, std::move(*y)), n->key(), t);
  };
  if (!n) return outside();
  if (n->isTip()) {
    if (n->key() != k) return outside();
    std::optional<zelbase::Lazy<V>> y = decide(std::optional<zelbase::Lazy<V>>(n->value()));
    if (!y) return IntMap<V>();
    return tip<V>(k, std::move(*y));
  }
  if (nomatchW(k, n->key(), n->mask())) return outside();
  if (zeroW(k, n->mask())) return binCheckLeftN(n->key(), n->mask(), alterGo(k, n->left(), decide), n->right());
  return binCheckRightN(n->key(), n->mask(), n->left(), alterGo(k, n->right(), decide));
}

// f(k, x, y) at a present key: deferred, or applied at once and evaluated.
template <bool Strict, class V, class F>
zelbase::Lazy<V> combineWithKey(F& f, std::uint64_t k, const zelbase::Lazy<V>& x, const zelbase::Lazy<V>& y) {
  if constexpr (Strict) return storeResult<true, V>(f(s(k), arg<F>(x), arg<F>(y)));
  else return deferApply<V>(f, std::tuple<Key>(s(k)), x, y);
}

// A key-ignoring adaptor that keeps f's choice of cells or values.
template <class F>
struct DropKey {
  F f;
  template <class... A>
  decltype(auto) operator()(Key, A&&... a) {
    return f(std::forward<A>(a)...);
  }
};

}  // namespace detail
}  // namespace vorel::Data::IntMap::Internal

// The key-dropping adaptors hand over cells exactly when the wrapped function takes them.
namespace vorel::Data::Map::Internal::detail {
template <class F>
struct TakesCells<vorel::Data::IntMap::Internal::detail::DropKey<F>, void> : TakesCells<F> {};
}  // namespace vorel::Data::Map::Internal::detail

namespace vorel::Data::IntMap::Internal {
namespace detail {

template <bool Strict, class V, class F>
IntMap<V> insertWithKeyImpl(F& f, Key k, const zelbase::Lazy<V>& x, const IntMap<V>& m) {
  const std::uint64_t uk = natFromInt(k);
  auto present = [&](const Node<V>& n) { return combineWithKey<Strict>(f, uk, x, n.value()); };
  return insertGo<Strict>(uk, x, m, present);
}

}  // namespace detail

// The map with k bound to x (the whole path rebuilt, also for a present key).
template <class V>
[[nodiscard]] IntMap<V> insert(Key k, const std::type_identity_t<zelbase::Lazy<V>>& x, const IntMap<V>& m) {
  auto present = [&](const Node<V>&) { return x; };
  return detail::insertGo<false>(natFromInt(k), x, m, present);
}
// The same on a map the caller gives up: nodes on the key's path that nobody else holds
// are updated in place instead of copied. The argument is left empty, or as it was when
// the update throws.
template <class V>
[[nodiscard]] IntMap<V> insert(Key k, const std::type_identity_t<zelbase::Lazy<V>>& x, IntMap<V>&& m) {
  auto present = [&](const Node<V>&) { return x; };
  detail::insertOwned<false>(natFromInt(k), x, m, present);
  return std::move(m);
}
// On a present key the deferred f(k, x, old).
template <class V, class F>
[[nodiscard]] IntMap<V> insertWithKey(F f, Key k, const std::type_identity_t<zelbase::Lazy<V>>& x,
                                      const IntMap<V>& m) {
  return detail::insertWithKeyImpl<false>(f, k, x, m);
}
// On a present key the deferred f(x, old): the new value first.
template <class V, class F>
[[nodiscard]] IntMap<V> insertWith(F f, Key k, const std::type_identity_t<zelbase::Lazy<V>>& x, const IntMap<V>& m) {
  detail::DropKey<F> g{std::move(f)};
  return detail::insertWithKeyImpl<false>(g, k, x, m);
}
// (the cell stored at k before, or none; the map of insertWithKey).
template <class V, class F>
[[nodiscard]] std::pair<std::optional<zelbase::Lazy<V>>, IntMap<V>> insertLookupWithKey(
    F f, Key k, const std::type_identity_t<zelbase::Lazy<V>>& x, const IntMap<V>& m) {
  const Node<V>* old = detail::findNode(natFromInt(k), m.node());
  std::optional<zelbase::Lazy<V>> o;
  if (old) o = old->value();
  return {std::move(o), detail::insertWithKeyImpl<false>(f, k, x, m)};
}

template <class V>
[[nodiscard]] IntMap<V> delete_(Key k, const IntMap<V>& m) {
  return detail::deleteGo(natFromInt(k), m);
}
// The same on a map the caller gives up: nodes on the key's path that nobody else holds
// are updated in place instead of copied. The argument is left empty, or as it was when
// the update throws.
template <class V>
[[nodiscard]] IntMap<V> delete_(Key k, IntMap<V>&& m) {
  detail::deleteOwned(natFromInt(k), m);
  return std::move(m);
}

// The value y at k replaced by the deferred f(k, y).
template <class V, class F>
[[nodiscard]] IntMap<V> adjustWithKey(F f, Key k, const IntMap<V>& m) {
  auto change = [&](const Node<V>& n) {
    return std::optional<zelbase::Lazy<V>>(detail::deferApply<V>(f, std::tuple<Key>(k), n.value()));
  };
  return detail::updateGo<false, false>(natFromInt(k), m, change);
}
template <class V, class F>
[[nodiscard]] IntMap<V> adjust(F f, Key k, const IntMap<V>& m) {
  auto change = [&](const Node<V>& n) {
    return std::optional<zelbase::Lazy<V>>(detail::deferApply<V>(f, std::tuple<>(), n.value()));
  };
  return detail::updateGo<false, false>(natFromInt(k), m, change);
}
// f(k, y) is applied at once; none removes the entry, a value is stored as returned.
template <class V, class F>
[[nodiscard]] IntMap<V> updateWithKey(F f, Key k, const IntMap<V>& m) {
  auto change = [&](const Node<V>& n) { return detail::toOptCell<V>(f(k, detail::arg<F>(n.value()))); };
  return detail::updateGo<false, true>(natFromInt(k), m, change);
}
template <class V, class F>
[[nodiscard]] IntMap<V> update(F f, Key k, const IntMap<V>& m) {
  auto change = [&](const Node<V>& n) { return detail::toOptCell<V>(f(detail::arg<F>(n.value()))); };
  return detail::updateGo<false, true>(natFromInt(k), m, change);
}
// (the cell stored at k before the call, or none; the map of updateWithKey).
template <class V, class F>
[[nodiscard]] std::pair<std::optional<zelbase::Lazy<V>>, IntMap<V>> updateLookupWithKey(F f, Key k,
                                                                                      const IntMap<V>& m) {
  std::optional<zelbase::Lazy<V>> old;
  auto change = [&](const Node<V>& n) {
    old = n.value();
    return detail::toOptCell<V>(f(k, detail::arg<F>(n.value())));
  };
  IntMap<V> r = detail::updateGo<false, true>(natFromInt(k), m, change);
  return {std::move(old), std::move(r)};
}
// f applied once to the current entry of k (an optional value): none removes, a value binds.
template <class V, class F>
[[nodiscard]] IntMap<V> alter(F f, Key k, const IntMap<V>& m) {
  auto decide = [&](std::optional<zelbase::Lazy<V>> c) { return detail::toOptCell<V>(f(detail::optArg<F>(c))); };
  return detail::alterGo(natFromInt(k), m, decide);
}

namespace detail {
template <bool Strict, class V, class F>
auto alterFImpl(F& f, Key k, const IntMap<V>& m) {
  std::optional<zelbase::Lazy<V>> mv = lookup(k, m);
  auto g = [k, m, mv](const auto& r) -> IntMap<V> {
    auto c = toOptCell<V>(r);
    if (!c) return mv ? delete_(k, m) : m;
    auto present = [&](const Node<V>&) { return store<Strict>(*c); };
    return insertGo<false>(natFromInt(k), store<Strict>(*c), m, present);
  };
  return zelbase::fmap(std::move(g), f(optArg<F>(mv)));
}
}  // namespace detail

// f(current entry of k) in a mapping context, mapped to the map with that entry set; an
// answer of none on an absent key gives the map itself.
template <class V, class F>
[[nodiscard]] auto alterF(F f, Key k, const IntMap<V>& m) {
  return detail::alterFImpl<false>(f, k, m);
}

// ---------------------------------------------------------------------------------------
// Folds

namespace detail {

// Every leaf below n, in trie order (left before right) or reversed.
template <class V, class F>
void walkAsc(const Node<V>* n, F& f) {
  while (!n->isTip()) {
    walkAsc(n->left().node(), f);
    n = n->right().node();
  }
  f(*n);
}
template <class V, class F>
void walkDesc(const Node<V>* n, F& f) {
  while (!n->isTip()) {
    walkDesc(n->right().node(), f);
    n = n->left().node();
  }
  f(*n);
}
// Every leaf in ascending / descending signed key order.
template <class V, class F>
void forEachAsc(const IntMap<V>& m, F&& f) {
  const Node<V>* n = m.node();
  if (!n) return;
  if (negRoot(n)) {
    walkAsc(n->right().node(), f);
    walkAsc(n->left().node(), f);
  } else {
    walkAsc(n, f);
  }
}
template <class V, class F>
void forEachDesc(const IntMap<V>& m, F&& f) {
  const Node<V>* n = m.node();
  if (!n) return;
  if (negRoot(n)) {
    walkDesc(n->left().node(), f);
    walkDesc(n->right().node(), f);
  } else {
    walkDesc(n, f);
  }
}

template <class F, class V>
using ValArg = std::conditional_t<takesCells<F>, const zelbase::Lazy<V>&, const V&>;

// The deferring right fold of a step whose last parameter is a Lazy<B>: the first call is
// for the smallest key; the rest of the fold is a cell computed when the step forces it.
template <class B, class V, class Call>
B foldrLazy(Call call, B z, const IntMap<V>& m) {
  if (m.isNil()) return z;
  struct Walk {
    Walk(IntMap<V> mm, Call c) : held(std::move(mm)), it(held.begin()), fn(std::move(c)) {}
    IntMap<V> held;
    Iterator<V> it;
    Call fn;
  };
  struct Step {
    static B run(const std::shared_ptr<Walk>& w, const B& initial) {
      const Key k = w->it.key();
      const zelbase::Lazy<V>& x = w->it.cell();
      ++w->it;
      if (w->it == w->held.end()) return w->fn(k, x, zelbase::Lazy<B>(initial));
      auto rest = zelbase::Lazy<B>::defer([w, initial] { return run(w, initial); });
      return w->fn(k, x, std::move(rest));
    }
  };
  auto w = std::make_shared<Walk>(m, std::move(call));
  return Step::run(w, z);
}

}  // namespace detail

// foldrWithKey(f, z, m) = f(k1, x1, f(k2, x2, ... f(kn, xn, z))) in ascending key order.
// With a step f(Key, value, B) the calls run from the greatest key down; with a step
// whose last parameter is a zelbase::Lazy<B> the fold is lazy: the first call is for the
// smallest key and the rest of the fold is a cell the step may never force.
template <class F, class B, class V>
[[nodiscard]] B foldrWithKey(F f, B z, const IntMap<V>& m) {
  if constexpr (detail::paramIsLazy<F, 2>()) {
    auto call = [f](Key k, const zelbase::Lazy<V>& x, zelbase::Lazy<B> rest) mutable {
      return B(f(k, detail::argAt<F, 1>(x), std::move(rest)));
    };
    return detail::foldrLazy<B>(std::move(call), std::move(z), m);
  } else {
    B acc = std::move(z);
    detail::forEachDesc(m, [&](const Node<V>& n) { acc = f(intFromNat(n.key()), detail::argAt<F, 1>(n.value()), std::move(acc)); });
    return acc;
  }
}
template <class F, class B, class V>
[[nodiscard]] B foldr(F f, B z, const IntMap<V>& m) {
  if constexpr (detail::paramIsLazy<F, 1>()) {
    auto call = [f](Key, const zelbase::Lazy<V>& x, zelbase::Lazy<B> rest) mutable {
      return B(f(detail::argAt<F, 0>(x), std::move(rest)));
    };
    return detail::foldrLazy<B>(std::move(call), std::move(z), m);
  } else {
    B acc = std::move(z);
    detail::forEachDesc(m, [&](const Node<V>& n) { acc = f(detail::argAt<F, 0>(n.value()), std::move(acc)); });
    return acc;
  }
}
// foldlWithKey(f, z, m) = f(... f(f(z, k1, x1), k2, x2) ..., kn, xn); calls from the
// smallest key up.
template <class F, class A, class V>
[[nodiscard]] A foldlWithKey(F f, A z, const IntMap<V>& m) {
  A acc = std::move(z);
  detail::forEachAsc(m, [&](const Node<V>& n) { acc = f(std::move(acc), intFromNat(n.key()), detail::argAt<F, 2>(n.value())); });
  return acc;
}
template <class F, class A, class V>
[[nodiscard]] A foldl(F f, A z, const IntMap<V>& m) {
  A acc = std::move(z);
  detail::forEachAsc(m, [&](const Node<V>& n) { acc = f(std::move(acc), detail::argAt<F, 1>(n.value())); });
  return acc;
}
// The evaluated-accumulator folds: foldr_ calls the step for the greatest key first,
// foldl_ for the smallest first. The initial value and every accumulator a step gives are
// evaluated (a zelbase::Lazy accumulator is forced) before the next step.
template <class F, class B, class V>
[[nodiscard]] B foldr_(F f, B z, const IntMap<V>& m) {
  B acc = std::move(z);
  detail::evaluateAcc(acc);
  detail::forEachDesc(m, [&](const Node<V>& n) {
    acc = f(detail::argAt<F, 0>(n.value()), std::move(acc));
    detail::evaluateAcc(acc);
  });
  return acc;
}
template <class F, class B, class V>
[[nodiscard]] B foldrWithKey_(F f, B z, const IntMap<V>& m) {
  B acc = std::move(z);
  detail::evaluateAcc(acc);
  detail::forEachDesc(m, [&](const Node<V>& n) {
    acc = f(intFromNat(n.key()), detail::argAt<F, 1>(n.value()), std::move(acc));
    detail::evaluateAcc(acc);
  });
  return acc;
}
template <class F, class A, class V>
[[nodiscard]] A foldl_(F f, A z, const IntMap<V>& m) {
  A acc = std::move(z);
  detail::evaluateAcc(acc);
  detail::forEachAsc(m, [&](const Node<V>& n) {
    acc = f(std::move(acc), detail::argAt<F, 1>(n.value()));
    detail::evaluateAcc(acc);
  });
  return acc;
}
template <class F, class A, class V>
[[nodiscard]] A foldlWithKey_(F f, A z, const IntMap<V>& m) {
  A acc = std::move(z);
  detail::evaluateAcc(acc);
  detail::forEachAsc(m, [&](const Node<V>& n) {
    acc = f(std::move(acc), intFromNat(n.key()), detail::argAt<F, 2>(n.value()));
    detail::evaluateAcc(acc);
  });
  return acc;
}
template <class F, class B, class V>
[[nodiscard]] B foldrFB(F f, B z, const IntMap<V>& m) {
  return foldrWithKey(std::move(f), std::move(z), m);
}
template <class F, class A, class V>
[[nodiscard]] A foldlFB(F f, A z, const IntMap<V>& m) {
  return foldlWithKey(std::move(f), std::move(z), m);
}

namespace detail {
template <class M, class G, class V>
M foldMapGo(G& g, const Node<V>* n) {
  if (n->isTip()) return g(*n);
  if (s(n->mask()) < 0)
    return zelbase::Semigroup<M>::append(foldMapGo<M>(g, n->right().node()), foldMapGo<M>(g, n->left().node()));
  return zelbase::Semigroup<M>::append(foldMapGo<M>(g, n->left().node()), foldMapGo<M>(g, n->right().node()));
}
}  // namespace detail

// f(k1, x1) <> ... <> f(kn, xn), grouped as the trie is shaped; mempty for the empty map.
template <class F, class V, class M = detail::UnlazyT<std::invoke_result_t<F&, Key, detail::ValArg<F, V>>>>
[[nodiscard]] M foldMapWithKey(F f, const IntMap<V>& m) {
  if (m.isNil()) return zelbase::Monoid<M>::mempty();
  auto g = [&](const Node<V>& n) -> M { return M(f(intFromNat(n.key()), detail::arg<F>(n.value()))); };
  return detail::foldMapGo<M>(g, m.node());
}
template <class F, class V, class M = detail::UnlazyT<std::invoke_result_t<F&, detail::ValArg<F, V>>>>
[[nodiscard]] M foldMap(F f, const IntMap<V>& m) {
  if (m.isNil()) return zelbase::Monoid<M>::mempty();
  auto g = [&](const Node<V>& n) -> M { return M(f(detail::arg<F>(n.value()))); };
  return detail::foldMapGo<M>(g, m.node());
}
// The values combined with their monoid, grouped as the trie is shaped.
template <class V>
[[nodiscard]] V fold(const IntMap<V>& m) {
  if (m.isNil()) return zelbase::Monoid<V>::mempty();
  auto g = [](const Node<V>& n) -> V { return n.value().force(); };
  return detail::foldMapGo<V>(g, m.node());
}
// A strict left fold with <> from mempty.
template <class F, class V, class M = detail::UnlazyT<std::invoke_result_t<F&, detail::ValArg<F, V>>>>
[[nodiscard]] M foldMap_(F f, const IntMap<V>& m) {
  M acc = zelbase::Monoid<M>::mempty();
  detail::forEachAsc(m, [&](const Node<V>& n) { acc = zelbase::Semigroup<M>::append(acc, M(f(detail::arg<F>(n.value())))); });
  return acc;
}
// Seedless folds: f(x1, f(x2, ... xn)) and f(... f(x1, x2) ..., xn).
template <class F, class V>
[[nodiscard]] V foldr1(F f, const IntMap<V>& m) {
  if (m.isNil()) zelbase::raiseMessage("foldr1: empty structure");
  std::optional<V> acc;
  detail::forEachDesc(m, [&](const Node<V>& n) {
    if (!acc) acc.emplace(n.value().force());
    else acc.emplace(f(n.value().force(), *acc));
  });
  return std::move(*acc);
}
template <class F, class V>
[[nodiscard]] V foldl1(F f, const IntMap<V>& m) {
  if (m.isNil()) zelbase::raiseMessage("foldl1: empty structure");
  std::optional<V> acc;
  detail::forEachAsc(m, [&](const Node<V>& n) {
    if (!acc) acc.emplace(n.value().force());
    else acc.emplace(f(*acc, n.value().force()));
  });
  return std::move(*acc);
}
// A value equal to x (x == v, in trie order, stopping at the first match).
template <class V>
[[nodiscard]] bool elem(const V& x, const IntMap<V>& m) {
  if (m.isNil()) return false;
  std::vector<const Node<V>*> stack{m.node()};
  while (!stack.empty()) {
    const Node<V>* n = stack.back();
    stack.pop_back();
    if (n->isTip()) {
      if (x == n->value().force()) return true;
      continue;
    }
    stack.push_back(n->right().node());
    stack.push_back(n->left().node());
  }
  return false;
}

namespace detail {
template <bool Max, class O, class V>
V extremum(const IntMap<V>& m, const char* msg, zelbase::SourceLocation where) {
  if (m.isNil()) zelbase::raise(msg, where);
  // The start value: the first leaf in signed order; then a strict left fold over the rest.
  std::optional<V> acc;
  forEachAsc(m, [&](const Node<V>& n) {
    if (!acc) acc.emplace(n.value().force());
    else if constexpr (Max) acc.emplace(O::max(*acc, n.value().force()));
    else acc.emplace(O::min(*acc, n.value().force()));
  });
  return std::move(*acc);
}
}  // namespace detail

template <class V, class O = zelbase::Ord<V>>
[[nodiscard]] V maximum(const IntMap<V>& m, zelbase::SourceLocation where = zelbase::SourceLocation::current()) {
  return detail::extremum<true, O>(m, "Data.Foldable.maximum (for Data.IntMap): empty map", where);
}
template <class V, class O = zelbase::Ord<V>>
[[nodiscard]] V minimum(const IntMap<V>& m, zelbase::SourceLocation where = zelbase::SourceLocation::current()) {
  return detail::extremum<false, O>(m, "Data.Foldable.minimum (for Data.IntMap): empty map", where);
}
template <class V>
[[nodiscard]] V sum(const IntMap<V>& m) {
  V acc = V(0);
  detail::forEachAsc(m, [&](const Node<V>& n) { acc = acc + n.value().force(); });
  return acc;
}
template <class V>
[[nodiscard]] V product(const IntMap<V>& m) {
  V acc = V(1);
  detail::forEachAsc(m, [&](const Node<V>& n) { acc = acc * n.value().force(); });
  return acc;
}

// ---------------------------------------------------------------------------------------
// Lists

// The stored cells, ascending by key.
template <class V>
[[nodiscard]] std::vector<zelbase::Lazy<V>> elems(const IntMap<V>& m) {
  std::vector<zelbase::Lazy<V>> out;
  detail::forEachAsc(m, [&](const Node<V>& n) { out.push_back(n.value()); });
  return out;
}
template <class V>
[[nodiscard]] std::vector<Key> keys(const IntMap<V>& m) {
  std::vector<Key> out;
  detail::forEachAsc(m, [&](const Node<V>& n) { out.push_back(intFromNat(n.key())); });
  return out;
}
template <class V>
[[nodiscard]] std::vector<Entry<V>> toAscList(const IntMap<V>& m) {
  std::vector<Entry<V>> out;
  detail::forEachAsc(m, [&](const Node<V>& n) { out.emplace_back(intFromNat(n.key()), n.value()); });
  return out;
}
template <class V>
[[nodiscard]] std::vector<Entry<V>> toList(const IntMap<V>& m) {
  return toAscList(m);
}
template <class V>
[[nodiscard]] std::vector<Entry<V>> assocs(const IntMap<V>& m) {
  return toAscList(m);
}
template <class V>
[[nodiscard]] std::vector<Entry<V>> toDescList(const IntMap<V>& m) {
  std::vector<Entry<V>> out;
  detail::forEachDesc(m, [&](const Node<V>& n) { out.emplace_back(intFromNat(n.key()), n.value()); });
  return out;
}

// ---------------------------------------------------------------------------------------
// Construction from lists

namespace detail {

template <class R>
using PairOf = std::remove_cvref_t<std::ranges::range_reference_t<R>>;
template <class R>
using RangeValue = UnlazyT<std::tuple_element_t<1, PairOf<R>>>;
struct Deduce {};
template <class V, class R>
using ValueFor = std::conditional_t<std::is_same_v<V, Deduce>, RangeValue<R>, V>;

template <class V, class R>
std::vector<Entry<V>> entriesOf(R&& xs) {
  std::vector<Entry<V>> out;
  if constexpr (std::ranges::sized_range<R>) out.reserve(static_cast<std::size_t>(std::ranges::size(xs)));
  for (auto&& e : xs) {
    const auto& [k, x] = e;
    out.emplace_back(static_cast<Key>(k), toCell<V>(x));
  }
  return out;
}

// Inserts pairs one by one into a trie that belongs to the builder alone until finish()
// hands it out: every node is referenced once, so the path is updated in place instead of
// being copied at every insertion. The result is the map that inserting the pairs one by
// one with the persistent insertion gives (the same shape, the same values).
template <bool Strict, class V>
class OwnedInserter {
public:
  // present(old cell) gives the cell of a key already there.
  template <class P>
  void insert(std::uint64_t k, const zelbase::Lazy<V>& x, P&& present) {
    IntMap<V>* slot = &root_;
    for (;;) {
      const Node<V>* n = slot->node();
      if (!n) {
        *slot = tip<V>(k, store<Strict>(x));
        return;
      }
      if (n->isTip()) {
        if (n->key() == k) {
          const_cast<Node<V>*>(n)->value() = present(n->value());
          return;
        }
        const std::uint64_t other = n->key();
        *slot = linkN(k, tip<V>(k, store<Strict>(x)), other, std::move(*slot));
        return;
      }
      if (nomatchW(k, n->key(), n->mask())) {
        const std::uint64_t other = n->key();
        *slot = linkN(k, tip<V>(k, store<Strict>(x)), other, std::move(*slot));
        return;
      }
      Node<V>* mn = const_cast<Node<V>*>(n);
      slot = zeroW(k, n->mask()) ? &mn->left() : &mn->right();
    }
  }
  IntMap<V> finish() { return std::move(root_); }

private:
  IntMap<V> root_;
};

template <class V>
struct KeepLater {
  zelbase::Lazy<V> operator()(Key, const zelbase::Lazy<V>& x, const zelbase::Lazy<V>&) const { return x; }
};

// Inserts the entries one by one; at a present key f(k, new, old) (the new cell itself for
// KeepLater).
template <bool Strict, class V, class F>
IntMap<V> insertAll(F& f, const std::vector<Entry<V>>& es) {
  OwnedInserter<Strict, V> b;
  for (const Entry<V>& e : es) {
    // Named references, not a structured binding: the lambdas below capture x.
    const zelbase::Lazy<V>& x = e.second;
    const std::uint64_t uk = u(e.first);
    if constexpr (std::is_same_v<F, KeepLater<V>>) {
      b.insert(uk, x, [&](const zelbase::Lazy<V>&) { return store<Strict>(x); });
    } else {
      b.insert(uk, x, [&](const zelbase::Lazy<V>& old) { return combineWithKey<Strict>(f, uk, x, old); });
    }
  }
  return b.finish();
}

// The builder from ordered lists. It relies on its input's order (equal keys adjacent, and
// for every bit the keys agreeing above it forming one run); each link it makes is checked
// in constant time, so an input that breaks the order is detected instead of building a
// broken trie, and is then built by insertion. Equal neighbours are combined also under
// `Distinct` (the later value wins), so a repeated key never reaches the mask arithmetic.
template <bool Strict, class V, class F>
class MonoBuilder {
public:
  MonoBuilder(F& f, Distinctness d, const std::vector<Entry<V>>& es) : f_(f), distinct_(d == Distinct), es_(es) {}

  bool build(IntMap<V>& out) {
    if (es_.empty()) return true;
    std::size_t i = 0;
    std::uint64_t kx = natFromInt(es_[0].first);
    zelbase::Lazy<V> vx = run(kx, es_[0].second, i);
    IntMap<V> tx;
    if (i == es_.size()) {
      out = tip<V>(kx, store<Strict>(std::move(vx)));
      return true;
    }
    // addAll': the first entry, then the run of the next key beside it.
    {
      const std::uint64_t ky = natFromInt(es_[i].first);
      if (ky == kx) return false;
      const std::uint64_t m = branchMaskW(kx, ky);
      Inserted<V> ins = addMany1(m, i);
      if (!linkOk(m, ins.tree)) return false;
      tx = linkWithMaskN(m, ky, std::move(ins.tree), tip<V>(kx, store<Strict>(std::move(vx))));
      i = ins.rest;
    }
    // addAll: the rest, each run linked above the tree so far.
    while (i < es_.size()) {
      if (failed_) return false;
      const std::uint64_t ky = natFromInt(es_[i].first);
      if (ky == kx) return false;
      const std::uint64_t m = branchMaskW(kx, ky);
      Inserted<V> ins = addMany1(m, i);
      if (failed_ || !linkOk(m, ins.tree) || !linkOk(m, tx)) return false;
      tx = linkWithMaskN(m, ky, std::move(ins.tree), std::move(tx));
      i = ins.rest;
    }
    if (failed_) return false;
    out = std::move(tx);
    return true;
  }

private:
  // Takes the entry at i and every equal neighbour after it; i ends at the next key.
  zelbase::Lazy<V> run(std::uint64_t k, zelbase::Lazy<V> v, std::size_t& i) {
    ++i;
    while (i < es_.size() && natFromInt(es_[i].first) == k) {
      if (distinct_) v = es_[i].second;
      else v = combineWithKey<Strict>(f_, k, es_[i].second, v);
      if constexpr (Strict) v = strictCell(v);
      ++i;
    }
    return v;
  }
  // A subtree of mask m may be joined under a Bin of mask m only when its own mask is lower.
  static bool linkOk(std::uint64_t m, const IntMap<V>& t) noexcept {
    const Node<V>* n = t.node();
    return n && (n->isTip() || n->mask() < m);
  }
  // addMany': gathers the run at i whose keys agree with it above the bit of m.
  Inserted<V> addMany1(std::uint64_t m, std::size_t i) {
    const std::uint64_t kx = natFromInt(es_[i].first);
    zelbase::Lazy<V> vx = run(kx, es_[i].second, i);
    IntMap<V> tx = tip<V>(kx, store<Strict>(std::move(vx)));
    const std::uint64_t px = vorel::Data::IntSet::Internal::detail::maskW(kx, m);
    // addMany: extends tx with the rest of its run.
    while (i < es_.size() && !failed_) {
      const std::uint64_t ky = natFromInt(es_[i].first);
      if (vorel::Data::IntSet::Internal::detail::maskW(ky, m) != px) break;
      if (ky == kx) {
        failed_ = true;
        break;
      }
      const std::uint64_t mxy = branchMaskW(kx, ky);
      if (mxy >= m) {
        failed_ = true;
        break;
      }
      Inserted<V> ins = addMany1(mxy, i);
      if (failed_ || !linkOk(mxy, ins.tree) || !linkOk(mxy, tx)) {
        failed_ = true;
        break;
      }
      tx = linkWithMaskN(mxy, ky, std::move(ins.tree), std::move(tx));
      i = ins.rest;
    }
    return {std::move(tx), i};
  }

  F& f_;
  bool distinct_;
  const std::vector<Entry<V>>& es_;
  bool failed_ = false;
};

template <bool Strict, class V, class F>
IntMap<V> fromMonoList(F& f, Distinctness d, const std::vector<Entry<V>>& es) {
  IntMap<V> out;
  MonoBuilder<Strict, V, F> b(f, d, es);
  if (b.build(out)) return out;
  if (d == Distinct) {
    auto later = [](Key, const zelbase::Lazy<V>& x, const zelbase::Lazy<V>&) { return x; };
    return insertAll<Strict>(later, es);
  }
  return insertAll<Strict>(f, es);
}
// The map of the pairs of a range, the last pair of a key winning. The pairs are sorted
// (stably, so the later of equal keys stays later) and built by the ordered-list builder:
// the nodes are then made in key order and lie together, which lookups in a large map
// feel. The strict form stores each cell as it reads it, in the order of the range, as
// inserting them one by one would.
template <bool Strict, class V, class R>
IntMap<V> fromListImpl(R&& xs) {
  std::vector<Entry<V>> es;
  if constexpr (std::ranges::sized_range<R>) es.reserve(static_cast<std::size_t>(std::ranges::size(xs)));
  for (auto&& e : xs) {
    const auto& [k, x] = e;
    es.emplace_back(static_cast<Key>(k), store<Strict>(toCell<V>(x)));
  }
  std::stable_sort(es.begin(), es.end(), [](const Entry<V>& a, const Entry<V>& b) { return a.first < b.first; });
  KeepLater<V> f;
  return fromMonoList<Strict>(f, Nondistinct, es);
}

}  // namespace detail

// The map of the pairs of a range, in any order; the last pair of a key wins.
template <class V = detail::Deduce, std::ranges::input_range R, class W = detail::ValueFor<V, R>>
[[nodiscard]] IntMap<W> fromList(R&& xs) {
  return detail::fromListImpl<false, W>(std::forward<R>(xs));
}
template <class V>
[[nodiscard]] IntMap<V> fromList(std::initializer_list<std::pair<Key, zelbase::Lazy<V>>> xs) {
  return detail::fromListImpl<false, V>(xs);
}
template <class V>
IntMap<V>::IntMap(std::initializer_list<std::pair<Key, zelbase::Lazy<V>>> entries) : IntMap(fromList<V>(entries)) {}

// A key met again gets the deferred f(k, new, old).
template <class V = detail::Deduce, class F, std::ranges::input_range R, class W = detail::ValueFor<V, R>>
[[nodiscard]] IntMap<W> fromListWithKey(F f, R&& xs) {
  return detail::insertAll<false>(f, detail::entriesOf<W>(xs));
}
template <class V, class F>
[[nodiscard]] IntMap<V> fromListWithKey(F f, std::initializer_list<std::pair<Key, zelbase::Lazy<V>>> xs) {
  return detail::insertAll<false>(f, detail::entriesOf<V>(xs));
}
// A key met again gets the deferred f(new, old).
template <class V = detail::Deduce, class F, std::ranges::input_range R, class W = detail::ValueFor<V, R>>
[[nodiscard]] IntMap<W> fromListWith(F f, R&& xs) {
  detail::DropKey<F> g{std::move(f)};
  return detail::insertAll<false>(g, detail::entriesOf<W>(xs));
}
template <class V, class F>
[[nodiscard]] IntMap<V> fromListWith(F f, std::initializer_list<std::pair<Key, zelbase::Lazy<V>>> xs) {
  detail::DropKey<F> g{std::move(f)};
  return detail::insertAll<false>(g, detail::entriesOf<V>(xs));
}
// fromListN ignores the count.
template <class V = detail::Deduce, std::ranges::input_range R, class W = detail::ValueFor<V, R>>
[[nodiscard]] IntMap<W> fromListN(std::int64_t, R&& xs) {
  return fromList<W>(std::forward<R>(xs));
}

// The builders from key-ordered lists (ascending signed order, or any order in which equal
// keys and the keys sharing each prefix stand together), in one linear pass. A list that
// breaks the order still gives a sound map: that of inserting its pairs one by one.
template <class V = detail::Deduce, class F, std::ranges::input_range R, class W = detail::ValueFor<V, R>>
[[nodiscard]] IntMap<W> fromAscListWithKey(F f, R&& xs) {
  return detail::fromMonoList<false>(f, Nondistinct, detail::entriesOf<W>(xs));
}
template <class V, class F>
[[nodiscard]] IntMap<V> fromAscListWithKey(F f, std::initializer_list<std::pair<Key, zelbase::Lazy<V>>> xs) {
  return detail::fromMonoList<false>(f, Nondistinct, detail::entriesOf<V>(xs));
}
template <class V = detail::Deduce, class F, std::ranges::input_range R, class W = detail::ValueFor<V, R>>
[[nodiscard]] IntMap<W> fromAscListWith(F f, R&& xs) {
  detail::DropKey<F> g{std::move(f)};
  return detail::fromMonoList<false>(g, Nondistinct, detail::entriesOf<W>(xs));
}
template <class V, class F>
[[nodiscard]] IntMap<V> fromAscListWith(F f, std::initializer_list<std::pair<Key, zelbase::Lazy<V>>> xs) {
  detail::DropKey<F> g{std::move(f)};
  return detail::fromMonoList<false>(g, Nondistinct, detail::entriesOf<V>(xs));
}
template <class V = detail::Deduce, std::ranges::input_range R, class W = detail::ValueFor<V, R>>
[[nodiscard]] IntMap<W> fromAscList(R&& xs) {
  detail::KeepLater<W> f;
  return detail::fromMonoList<false>(f, Nondistinct, detail::entriesOf<W>(xs));
}
template <class V>
[[nodiscard]] IntMap<V> fromAscList(std::initializer_list<std::pair<Key, zelbase::Lazy<V>>> xs) {
  detail::KeepLater<V> f;
  return detail::fromMonoList<false>(f, Nondistinct, detail::entriesOf<V>(xs));
}
// Keys strictly ascending; a repeated neighbour keeps the later value.
template <class V = detail::Deduce, std::ranges::input_range R, class W = detail::ValueFor<V, R>>
[[nodiscard]] IntMap<W> fromDistinctAscList(R&& xs) {
  detail::KeepLater<W> f;
  return detail::fromMonoList<false>(f, Distinct, detail::entriesOf<W>(xs));
}
template <class V>
[[nodiscard]] IntMap<V> fromDistinctAscList(std::initializer_list<std::pair<Key, zelbase::Lazy<V>>> xs) {
  detail::KeepLater<V> f;
  return detail::fromMonoList<false>(f, Distinct, detail::entriesOf<V>(xs));
}
// The builder itself, with the flag and the combining function f(k, later, earlier).
template <class V, class F>
[[nodiscard]] IntMap<V> fromMonoListWithKey(Distinctness d, F f, const std::vector<Entry<V>>& xs) {
  return detail::fromMonoList<false>(f, d, xs);
}

namespace detail {
template <class V, class G>
std::vector<Entry<V>> rekeyed(G& g, const IntMap<V>& m) {
  std::vector<Entry<V>> out;
  forEachAsc(m, [&](const Node<V>& n) { out.emplace_back(static_cast<Key>(g(intFromNat(n.key()))), n.value()); });
  return out;
}
}  // namespace detail

// The map from g(k) to the value of k; of several keys sent to one, the greatest wins.
template <class G, class V>
[[nodiscard]] IntMap<V> mapKeys(G g, const IntMap<V>& m) {
  detail::KeepLater<V> f;
  return detail::insertAll<false>(f, detail::rekeyed(g, m));
}
// As mapKeys, the values of keys sent to one new key combined by c(later, earlier).
template <class C, class G, class V>
[[nodiscard]] IntMap<V> mapKeysWith(C c, G g, const IntMap<V>& m) {
  detail::DropKey<C> f{std::move(c)};
  return detail::insertAll<false>(f, detail::rekeyed(g, m));
}
// For a strictly increasing g, built in one pass.
template <class G, class V>
[[nodiscard]] IntMap<V> mapKeysMonotonic(G g, const IntMap<V>& m) {
  detail::KeepLater<V> f;
  return detail::fromMonoList<false>(f, Distinct, detail::rekeyed(g, m));
}

// ---------------------------------------------------------------------------------------
// Mapping, filtering, accumulation, traversal

namespace detail {

template <class F, class... A>
using ResultValue = UnlazyT<std::invoke_result_t<F&, A...>>;

template <bool Strict, bool WithKey, class W, class F, class V>
IntMap<W> mapGo(F& f, const Node<V>* n) {
  if (n->isTip()) {
    if constexpr (Strict) {
      if constexpr (WithKey) return tip<W>(n->key(), storeResult<true, W>(f(s(n->key()), arg<F>(n->value()))));
      else return tip<W>(n->key(), storeResult<true, W>(f(arg<F>(n->value()))));
    } else {
      if constexpr (WithKey) return tip<W>(n->key(), deferApply<W>(f, std::tuple<Key>(s(n->key())), n->value()));
      else return tip<W>(n->key(), deferApply<W>(f, std::tuple<>(), n->value()));
    }
  }
  IntMap<W> l = mapGo<Strict, WithKey, W>(f, n->left().node());
  IntMap<W> r = mapGo<Strict, WithKey, W>(f, n->right().node());
  return binN(n->key(), n->mask(), std::move(l), std::move(r));
}

template <bool Strict, bool WithKey, class W, class F, class V>
IntMap<W> mapImpl(F& f, const IntMap<V>& m) {
  if (m.isNil()) return IntMap<W>();
  return mapGo<Strict, WithKey, W>(f, m.node());
}

}  // namespace detail

// Every value replaced by the deferred f(value); same shape.
template <class F, class V, class W = detail::ResultValue<F, detail::ValArg<F, V>>>
[[nodiscard]] IntMap<W> map(F f, const IntMap<V>& m) {
  return detail::mapImpl<false, false, W>(f, m);
}
template <class F, class V, class W = detail::ResultValue<F, Key, detail::ValArg<F, V>>>
[[nodiscard]] IntMap<W> mapWithKey(F f, const IntMap<V>& m) {
  return detail::mapImpl<false, true, W>(f, m);
}
// `<$`: every value replaced by the one given cell.
template <class W, class V>
[[nodiscard]] IntMap<W> replaceValues(const zelbase::Lazy<W>& v, const IntMap<V>& m) {
  if (m.isNil()) return IntMap<W>();
  struct Go {
    static IntMap<W> run(const zelbase::Lazy<W>& c, const Node<V>* n) {
      if (n->isTip()) return detail::tip<W>(n->key(), c);
      IntMap<W> l = run(c, n->left().node());
      return detail::binN(n->key(), n->mask(), std::move(l), run(c, n->right().node()));
    }
  };
  return Go::run(v, m.node());
}

namespace detail {

// The filtering walk: right subtree before left at every Bin, joined by the rule of bin.
template <class V, class P>
IntMap<V> filterGo(P& keep, const IntMap<V>& t) {
  const Node<V>* n = t.node();
  if (n->isTip()) return keep(*n) ? t : IntMap<V>();
  IntMap<V> r = filterGo(keep, n->right());
  IntMap<V> l = filterGo(keep, n->left());
  return binNN(n->key(), n->mask(), std::move(l), std::move(r));
}
template <class W, class V, class G>
IntMap<W> mapMaybeGo(G& g, const Node<V>* n) {
  if (n->isTip()) {
    std::optional<zelbase::Lazy<W>> y = g(*n);
    return y ? tip<W>(n->key(), std::move(*y)) : IntMap<W>();
  }
  IntMap<W> r = mapMaybeGo<W>(g, n->right().node());
  IntMap<W> l = mapMaybeGo<W>(g, n->left().node());
  return binNN(n->key(), n->mask(), std::move(l), std::move(r));
}
template <class V, class P>
Utils::Containers::Internal::StrictPair::StrictPair<IntMap<V>, IntMap<V>> partitionGo(P& keep, const IntMap<V>& t) {
  const Node<V>* n = t.node();
  if (n->isTip()) {
    if (keep(*n)) return {t, IntMap<V>()};
    return {IntMap<V>(), t};
  }
  auto r = partitionGo(keep, n->right());
  auto l = partitionGo(keep, n->left());
  return {binNN(n->key(), n->mask(), std::move(l.first), std::move(r.first)),
          binNN(n->key(), n->mask(), std::move(l.second), std::move(r.second))};
}
template <class B, class C, class V, class G>
Utils::Containers::Internal::StrictPair::StrictPair<IntMap<B>, IntMap<C>> mapEitherGo(G& g, const Node<V>* n) {
  if (n->isTip()) return g(*n);
  auto r = mapEitherGo<B, C>(g, n->right().node());
  auto l = mapEitherGo<B, C>(g, n->left().node());
  return {binNN(n->key(), n->mask(), std::move(l.first), std::move(r.first)),
          binNN(n->key(), n->mask(), std::move(l.second), std::move(r.second))};
}

template <class R>
using OptValue = UnlazyT<typename std::remove_cvref_t<R>::value_type>;
template <class R>
struct OptValueOf {
  using type = OptValue<R>;
};

template <bool Strict, class W, class F, class V>
IntMap<W> mapMaybeImpl(F& f, const IntMap<V>& m) {
  if (m.isNil()) return IntMap<W>();
  auto g = [&](const Node<V>& n) -> std::optional<zelbase::Lazy<W>> {
    auto r = f(s(n.key()), arg<F>(n.value()));
    if (!r) return std::nullopt;
    return storeResult<Strict, W>(*std::move(r));
  };
  return mapMaybeGo<W>(g, m.node());
}

template <bool Strict, class B, class C, class F, class V>
std::pair<IntMap<B>, IntMap<C>> mapEitherImpl(F& f, const IntMap<V>& m) {
  if (m.isNil()) return {};
  auto g = [&](const Node<V>& n) -> Utils::Containers::Internal::StrictPair::StrictPair<IntMap<B>, IntMap<C>> {
    auto e = f(s(n.key()), arg<F>(n.value()));
    if (e.isLeft()) return {tip<B>(n.key(), storeResult<Strict, B>(e.fromLeft())), IntMap<C>()};
    return {IntMap<B>(), tip<C>(n.key(), storeResult<Strict, C>(e.fromRight()))};
  };
  auto p = mapEitherGo<B, C>(g, m.node());
  return {std::move(p.first), std::move(p.second)};
}

template <class R>
struct EitherSides;
template <class L, class R>
struct EitherSides<zelbase::Either<L, R>> {
  using left = UnlazyT<L>;
  using right = UnlazyT<R>;
};

}  // namespace detail

// The entries with p(k, x) true; kept leaves are the input's own. The predicate meets the
// entries in reverse trie order (right subtree before left at every Bin).
template <class P, class V>
[[nodiscard]] IntMap<V> filterWithKey(P p, const IntMap<V>& m) {
  if (m.isNil()) return m;
  auto keep = [&](const Node<V>& n) { return static_cast<bool>(p(intFromNat(n.key()), detail::arg<P>(n.value()))); };
  return detail::filterGo(keep, m);
}
template <class P, class V>
[[nodiscard]] IntMap<V> filter(P p, const IntMap<V>& m) {
  if (m.isNil()) return m;
  auto keep = [&](const Node<V>& n) { return static_cast<bool>(p(detail::arg<P>(n.value()))); };
  return detail::filterGo(keep, m);
}
template <class F, class V, class W = detail::OptValue<std::invoke_result_t<F&, Key, detail::ValArg<F, V>>>>
[[nodiscard]] IntMap<W> mapMaybeWithKey(F f, const IntMap<V>& m) {
  return detail::mapMaybeImpl<false, W>(f, m);
}
template <class F, class V, class W = detail::OptValue<std::invoke_result_t<F&, detail::ValArg<F, V>>>>
[[nodiscard]] IntMap<W> mapMaybe(F f, const IntMap<V>& m) {
  detail::DropKey<F> g{std::move(f)};
  return detail::mapMaybeImpl<false, W>(g, m);
}
template <class P, class V>
[[nodiscard]] std::pair<IntMap<V>, IntMap<V>> partitionWithKey(P p, const IntMap<V>& m) {
  if (m.isNil()) return {};
  auto keep = [&](const Node<V>& n) { return static_cast<bool>(p(intFromNat(n.key()), detail::arg<P>(n.value()))); };
  auto r = detail::partitionGo(keep, m);
  return {std::move(r.first), std::move(r.second)};
}
template <class P, class V>
[[nodiscard]] std::pair<IntMap<V>, IntMap<V>> partition(P p, const IntMap<V>& m) {
  detail::DropKey<P> g{std::move(p)};
  return partitionWithKey(std::move(g), m);
}
template <class F, class V, class E = std::remove_cvref_t<std::invoke_result_t<F&, Key, detail::ValArg<F, V>>>>
[[nodiscard]] auto mapEitherWithKey(F f, const IntMap<V>& m) {
  return detail::mapEitherImpl<false, typename detail::EitherSides<E>::left, typename detail::EitherSides<E>::right>(f, m);
}
template <class F, class V, class E = std::remove_cvref_t<std::invoke_result_t<F&, detail::ValArg<F, V>>>>
[[nodiscard]] auto mapEither(F f, const IntMap<V>& m) {
  detail::DropKey<F> g{std::move(f)};
  return detail::mapEitherImpl<false, typename detail::EitherSides<E>::left, typename detail::EitherSides<E>::right>(g, m);
}

namespace detail {

// The accumulating walk: f(acc, k, x) gives (new acc, new value). Asc visits entries in
// ascending signed order, otherwise descending. F is the client's function (its parameters
// decide what it is handed), `call` calls it. Strict evaluates each new value, then the new
// accumulator when it is a cell.
template <bool Strict, bool Asc, class W, class F, bool WithKey, class A, class V>
IntMap<W> mapAccumGo(MapI::detail::AccCall<F, WithKey>& call, A& acc, const Node<V>* n) {
  if (n->isTip()) {
    if constexpr (zelbase::isLazy<A>) {
      auto r = call(MapI::detail::accArg<F>(acc), s(n->key()), MapI::detail::accValueArg<F, WithKey>(n->value()));
      zelbase::Lazy<W> y = storeResult<Strict, W>(std::move(r.second));
      acc = toCell<typename A::value_type>(std::move(r.first));
      if constexpr (Strict) acc.force();
      return tip<W>(n->key(), std::move(y));
    } else {
      auto r = call(acc, s(n->key()), MapI::detail::accValueArg<F, WithKey>(n->value()));
      zelbase::Lazy<W> y = storeResult<Strict, W>(std::move(r.second));
      acc = std::move(r.first);
      return tip<W>(n->key(), std::move(y));
    }
  }
  const bool swap = s(n->mask()) < 0;
  const bool leftFirst = Asc ? !swap : swap;
  if (leftFirst) {
    IntMap<W> l = mapAccumGo<Strict, Asc, W>(call, acc, n->left().node());
    IntMap<W> r = mapAccumGo<Strict, Asc, W>(call, acc, n->right().node());
    return binN(n->key(), n->mask(), std::move(l), std::move(r));
  }
  IntMap<W> r = mapAccumGo<Strict, Asc, W>(call, acc, n->right().node());
  IntMap<W> l = mapAccumGo<Strict, Asc, W>(call, acc, n->left().node());
  return binN(n->key(), n->mask(), std::move(l), std::move(r));
}

// The deferring walk: the map is built at once with the input's shape; each entry's step,
// its new value and the accumulator after it are cells, so f runs only when a new value or
// an accumulator that needs it is demanded, once per entry.
template <bool Asc, class W, class R, class F, bool WithKey, class T, class V>
IntMap<W> mapAccumDeferGo(const std::shared_ptr<MapI::detail::AccCall<F, WithKey>>& call, zelbase::Lazy<T>& acc,
                          const Node<V>* n) {
  if (n->isTip()) {
    zelbase::Lazy<R> step = MapI::detail::deferAccStep<R>(call, acc, s(n->key()), n->value());
    acc = zelbase::Lazy<T>::apply([](const R& r) { return MapI::detail::valueOrCell<T>(r.first); }, step);
    auto y = zelbase::Lazy<W>::apply([](const R& r) { return MapI::detail::valueOrCell<W>(r.second); }, step);
    return tip<W>(n->key(), std::move(y));
  }
  const bool swap = s(n->mask()) < 0;
  const bool leftFirst = Asc ? !swap : swap;
  if (leftFirst) {
    IntMap<W> l = mapAccumDeferGo<Asc, W, R>(call, acc, n->left().node());
    IntMap<W> r = mapAccumDeferGo<Asc, W, R>(call, acc, n->right().node());
    return binN(n->key(), n->mask(), std::move(l), std::move(r));
  }
  IntMap<W> r = mapAccumDeferGo<Asc, W, R>(call, acc, n->right().node());
  IntMap<W> l = mapAccumDeferGo<Asc, W, R>(call, acc, n->left().node());
  return binN(n->key(), n->mask(), std::move(l), std::move(r));
}

// A deferred accumulator (a zelbase::Lazy) under the deferring module defers every call;
// any other accumulation runs now. The value-strict one returns its accumulator evaluated.
template <bool Strict, bool Asc, bool WithKey, class F, class A, class V>
auto mapAccumImpl(F f, A a, const IntMap<V>& m) {
  using Call = MapI::detail::AccCall<F, WithKey>;
  using W = UnlazyT<typename MapI::detail::AccumResult<F, WithKey, A, Key, V>::second_type>;
  if constexpr (!Strict && zelbase::isLazy<A>) {
    using T = typename A::value_type;
    using R = MapI::detail::AccStepResult<F, WithKey, T, Key, V>;
    if (m.isNil()) return std::pair<A, IntMap<W>>(std::move(a), IntMap<W>());
    auto call = std::make_shared<Call>(Call{std::move(f)});
    IntMap<W> r = mapAccumDeferGo<Asc, W, R>(call, a, m.node());
    return std::pair<A, IntMap<W>>(std::move(a), std::move(r));
  } else {
    Call call{std::move(f)};
    IntMap<W> r;
    if (!m.isNil()) r = mapAccumGo<Strict, Asc, W>(call, a, m.node());
    if constexpr (Strict && zelbase::isLazy<A>) a.force();
    return std::pair<A, IntMap<W>>(std::move(a), std::move(r));
  }
}

}  // namespace detail

// Threads an accumulator through the entries in ascending key order: f(acc, k, x) gives
// (new accumulator, new value); the result is (final accumulator, map of new values). With
// a deferred accumulator (a zelbase::Lazy) nothing is called now: the map's shape is built,
// and f runs for an entry when its new value or an accumulator after it is first demanded.
// f gets the accumulator as a cell when it declares that parameter a zelbase::Lazy.
template <class F, class A, class V>
[[nodiscard]] auto mapAccumWithKey(F f, A a, const IntMap<V>& m) {
  return detail::mapAccumImpl<false, true, true>(std::move(f), std::move(a), m);
}
template <class F, class A, class V>
[[nodiscard]] auto mapAccum(F f, A a, const IntMap<V>& m) {
  return detail::mapAccumImpl<false, true, false>(std::move(f), std::move(a), m);
}
// The same in descending key order.
template <class F, class A, class V>
[[nodiscard]] auto mapAccumRWithKey(F f, A a, const IntMap<V>& m) {
  return detail::mapAccumImpl<false, false, true>(std::move(f), std::move(a), m);
}

namespace detail {

// The traversal: actions in ascending signed key order (the root's negative half first).
template <bool Strict, bool Maybe, class C, class W, class F, class V>
auto traverseGo(F& f, const Node<V>* n) -> zelbase::Apply<C, IntMap<W>> {
  using A = zelbase::Applicative<C>;
  if (n->isTip()) {
    const std::uint64_t k = n->key();
    return zelbase::Functor<C>::fmap(
        [k](const auto& y) -> IntMap<W> {
          if constexpr (Maybe) {
            if (!y) return IntMap<W>();
            return tip<W>(k, storeResult<Strict, W>(*y));
          } else {
            return tip<W>(k, storeResult<Strict, W>(y));
          }
        },
        f(s(k), arg<F>(n->value())));
  }
  const std::uint64_t p = n->key();
  const std::uint64_t m = n->mask();
  auto build = [p, m](const IntMap<W>& l, const IntMap<W>& r) -> IntMap<W> {
    if constexpr (Maybe) return binNN(p, m, l, r);
    else return binN(p, m, l, r);
  };
  if (s(m) < 0) {
    auto ra = traverseGo<Strict, Maybe, C, W>(f, n->right().node());
    auto la = traverseGo<Strict, Maybe, C, W>(f, n->left().node());
    return A::liftA2([build](const IntMap<W>& r, const IntMap<W>& l) { return build(l, r); }, std::move(ra),
                     std::move(la));
  }
  auto la = traverseGo<Strict, Maybe, C, W>(f, n->left().node());
  auto ra = traverseGo<Strict, Maybe, C, W>(f, n->right().node());
  return A::liftA2(build, std::move(la), std::move(ra));
}

template <bool Strict, bool Maybe, class F, class V>
auto traverseImpl(F& f, const IntMap<V>& m) {
  using R = std::remove_cvref_t<std::invoke_result_t<F&, Key, ValArg<F, V>>>;
  using C = zelbase::ContextTag<R>;
  using Y = zelbase::ContextValue<R>;
  using W = typename std::conditional_t<Maybe, OptValueOf<Y>, std::type_identity<UnlazyT<Y>>>::type;
  if (m.isNil()) return zelbase::Applicative<C>::pure(IntMap<W>());
  return traverseGo<Strict, Maybe, C, W>(f, m.node());
}

}  // namespace detail

// f(k, x) is an action yielding the new value; the actions run in ascending key order and
// the result is the action yielding the map of new values.
template <class F, class V>
[[nodiscard]] auto traverseWithKey(F f, const IntMap<V>& m) {
  return detail::traverseImpl<false, false>(f, m);
}
template <class F, class V>
[[nodiscard]] auto traverse(F f, const IntMap<V>& m) {
  detail::DropKey<F> g{std::move(f)};
  return detail::traverseImpl<false, false>(g, m);
}
template <class F, class V>
[[nodiscard]] auto mapM(F f, const IntMap<V>& m) {
  return traverse(std::move(f), m);
}
// The stored actions run in ascending key order.
template <class V>
[[nodiscard]] auto sequenceA(const IntMap<V>& m) {
  return traverse([](const V& a) { return a; }, m);
}
template <class V>
[[nodiscard]] auto sequence(const IntMap<V>& m) {
  return sequenceA(m);
}
// The traversal that keeps the entries whose action yields a value (left deferred).
template <class F, class V>
[[nodiscard]] auto traverseMaybeWithKey(F f, const IntMap<V>& m) {
  return detail::traverseImpl<false, true>(f, m);
}

// ---------------------------------------------------------------------------------------
// Minimum, maximum

namespace detail {
// The leaf of the least (greatest) key in trie order below n, or null for the empty map.
template <bool Max, class V>
const Node<V>* extremeNode(const Node<V>* n) noexcept {
  if (!n) return nullptr;
  while (!n->isTip()) n = Max ? n->right().node() : n->left().node();
  return n;
}
template <class V>
std::optional<Entry<V>> entryOf(const Node<V>* n) {
  if (!n) return std::nullopt;
  return Entry<V>(intFromNat(n->key()), n->value());
}
template <bool Max, class V>
std::optional<Entry<V>> extremeEntry(const Node<V>* n) {
  return entryOf(extremeNode<Max>(n));
}
// The signed-order ends: below a root Bin of negative mask the negative keys are on the right.
template <bool Max, class V>
const Node<V>* signedExtremeNode(const Node<V>* n) noexcept {
  return extremeNode<Max>(negRoot(n) ? (Max ? n->left().node() : n->right().node()) : n);
}
}  // namespace detail

// The entry of the least (greatest) key in trie order, for a map or subtree whose root is
// not the sign-bit Bin.
template <class V>
[[nodiscard]] std::optional<Entry<V>> unsafeFindMin(const IntMap<V>& m) {
  return detail::extremeEntry<false>(m.node());
}
template <class V>
[[nodiscard]] std::optional<Entry<V>> unsafeFindMax(const IntMap<V>& m) {
  return detail::extremeEntry<true>(m.node());
}
template <class V>
[[nodiscard]] std::optional<Entry<V>> lookupMin(const IntMap<V>& m) {
  return detail::entryOf(detail::signedExtremeNode<false>(m.node()));
}
template <class V>
[[nodiscard]] std::optional<Entry<V>> lookupMax(const IntMap<V>& m) {
  return detail::entryOf(detail::signedExtremeNode<true>(m.node()));
}
template <class V>
[[nodiscard]] Entry<V> findMin(const IntMap<V>& m, zelbase::SourceLocation where = zelbase::SourceLocation::current()) {
  auto e = lookupMin(m);
  if (!e) zelbase::raise("findMin: empty map has no minimal element", where);
  return std::move(*e);
}
template <class V>
[[nodiscard]] Entry<V> findMax(const IntMap<V>& m, zelbase::SourceLocation where = zelbase::SourceLocation::current()) {
  auto e = lookupMax(m);
  if (!e) zelbase::raise("findMax: empty map has no maximal element", where);
  return std::move(*e);
}

namespace detail {

// The minimum (maximum) descent: the extreme entry and the rest of the subtree.
template <bool Max, class V>
View<V> viewGo(const IntMap<V>& t, zelbase::SourceLocation where) {
  const Node<V>* n = t.node();
  if (!n) zelbase::raise(Max ? "maxViewWithKey_go Nil" : "minViewWithKey_go Nil", where);
  if (n->isTip()) return {intFromNat(n->key()), n->value(), IntMap<V>()};
  if constexpr (Max) {
    View<V> v = viewGo<Max>(n->right(), where);
    v.rest = binCheckRightN(n->key(), n->mask(), n->left(), std::move(v.rest));
    return v;
  } else {
    View<V> v = viewGo<Max>(n->left(), where);
    v.rest = binCheckLeftN(n->key(), n->mask(), std::move(v.rest), n->right());
    return v;
  }
}
template <bool Max, class V>
View<V> viewSure(const IntMap<V>& t, zelbase::SourceLocation where) {
  const Node<V>* n = t.node();
  if (!n) zelbase::raise(Max ? "maxViewWithKeySure Nil" : "minViewWithKeySure Nil", where);
  if (negRoot(n)) {
    if constexpr (Max) {
      View<V> v = viewGo<Max>(n->left(), where);
      v.rest = binCheckLeftN(n->key(), n->mask(), std::move(v.rest), n->right());
      return v;
    } else {
      View<V> v = viewGo<Max>(n->right(), where);
      v.rest = binCheckRightN(n->key(), n->mask(), n->left(), std::move(v.rest));
      return v;
    }
  }
  return viewGo<Max>(t, where);
}

}  // namespace detail

template <class V>
[[nodiscard]] View<V> minViewWithKeySure(const IntMap<V>& m,
                                         zelbase::SourceLocation where = zelbase::SourceLocation::current()) {
  return detail::viewSure<false>(m, where);
}
template <class V>
[[nodiscard]] View<V> maxViewWithKeySure(const IntMap<V>& m,
                                         zelbase::SourceLocation where = zelbase::SourceLocation::current()) {
  return detail::viewSure<true>(m, where);
}
template <class V>
[[nodiscard]] std::optional<std::pair<Entry<V>, IntMap<V>>> minViewWithKey(const IntMap<V>& m) {
  if (m.isNil()) return std::nullopt;
  View<V> v = detail::viewSure<false>(m, zelbase::SourceLocation::current());
  return std::pair<Entry<V>, IntMap<V>>(Entry<V>(v.key, std::move(v.value)), std::move(v.rest));
}
template <class V>
[[nodiscard]] std::optional<std::pair<Entry<V>, IntMap<V>>> maxViewWithKey(const IntMap<V>& m) {
  if (m.isNil()) return std::nullopt;
  View<V> v = detail::viewSure<true>(m, zelbase::SourceLocation::current());
  return std::pair<Entry<V>, IntMap<V>>(Entry<V>(v.key, std::move(v.value)), std::move(v.rest));
}
template <class V>
[[nodiscard]] std::optional<std::pair<zelbase::Lazy<V>, IntMap<V>>> minView(const IntMap<V>& m) {
  if (m.isNil()) return std::nullopt;
  View<V> v = detail::viewSure<false>(m, zelbase::SourceLocation::current());
  return std::pair<zelbase::Lazy<V>, IntMap<V>>(std::move(v.value), std::move(v.rest));
}
template <class V>
[[nodiscard]] std::optional<std::pair<zelbase::Lazy<V>, IntMap<V>>> maxView(const IntMap<V>& m) {
  if (m.isNil()) return std::nullopt;
  View<V> v = detail::viewSure<true>(m, zelbase::SourceLocation::current());
  return std::pair<zelbase::Lazy<V>, IntMap<V>>(std::move(v.value), std::move(v.rest));
}
template <class V>
[[nodiscard]] std::pair<Entry<V>, IntMap<V>> deleteFindMin(const IntMap<V>& m,
                                                           zelbase::SourceLocation where = zelbase::SourceLocation::current()) {
  if (m.isNil()) zelbase::raise("deleteFindMin: empty map has no minimal element", where);
  View<V> v = detail::viewSure<false>(m, where);
  return {Entry<V>(v.key, std::move(v.value)), std::move(v.rest)};
}
template <class V>
[[nodiscard]] std::pair<Entry<V>, IntMap<V>> deleteFindMax(const IntMap<V>& m,
                                                           zelbase::SourceLocation where = zelbase::SourceLocation::current()) {
  if (m.isNil()) zelbase::raise("deleteFindMax: empty map has no maximal element", where);
  View<V> v = detail::viewSure<true>(m, where);
  return {Entry<V>(v.key, std::move(v.value)), std::move(v.rest)};
}
template <class V>
[[nodiscard]] IntMap<V> deleteMin(const IntMap<V>& m) {
  if (m.isNil()) return m;
  return detail::viewSure<false>(m, zelbase::SourceLocation::current()).rest;
}
template <class V>
[[nodiscard]] IntMap<V> deleteMax(const IntMap<V>& m) {
  if (m.isNil()) return m;
  return detail::viewSure<true>(m, zelbase::SourceLocation::current()).rest;
}

namespace detail {

template <bool Max, class V, class G>
IntMap<V> updateExtremeGo(G& g, const IntMap<V>& t, zelbase::SourceLocation where) {
  const Node<V>* n = t.node();
  if (!n) zelbase::raise(Max ? "updateMaxWithKey Nil" : "updateMinWithKey Nil", where);
  if (n->isTip()) {
    std::optional<zelbase::Lazy<V>> y = g(*n);
    return y ? tip<V>(n->key(), std::move(*y)) : IntMap<V>();
  }
  if constexpr (Max) return binCheckRightN(n->key(), n->mask(), n->left(), updateExtremeGo<Max>(g, n->right(), where));
  else return binCheckLeftN(n->key(), n->mask(), updateExtremeGo<Max>(g, n->left(), where), n->right());
}
template <bool Max, class V, class G>
IntMap<V> updateExtreme(G& g, const IntMap<V>& t, zelbase::SourceLocation where) {
  const Node<V>* n = t.node();
  if (negRoot(n)) {
    if constexpr (Max) return binCheckLeftN(n->key(), n->mask(), updateExtremeGo<Max>(g, n->left(), where), n->right());
    else return binCheckRightN(n->key(), n->mask(), n->left(), updateExtremeGo<Max>(g, n->right(), where));
  }
  return updateExtremeGo<Max>(g, t, where);
}
template <bool Strict, bool Max, bool WithKey, class F, class V>
IntMap<V> updateExtremeImpl(F& f, const IntMap<V>& m, zelbase::SourceLocation where) {
  auto g = [&](const Node<V>& n) -> std::optional<zelbase::Lazy<V>> {
    auto r = [&] {
      if constexpr (WithKey) return f(s(n.key()), arg<F>(n.value()));
      else return f(arg<F>(n.value()));
    }();
    if (!r) return std::nullopt;
    return storeResult<Strict, V>(*std::move(r));
  };
  return updateExtreme<Max>(g, m, where);
}

}  // namespace detail

// f(k, x) at the least (greatest) key: none removes the entry, a value replaces it. The
// empty map raises "updateMinWithKey Nil" ("updateMaxWithKey Nil").
template <class F, class V>
[[nodiscard]] IntMap<V> updateMinWithKey(F f, const IntMap<V>& m,
                                         zelbase::SourceLocation where = zelbase::SourceLocation::current()) {
  return detail::updateExtremeImpl<false, false, true>(f, m, where);
}
template <class F, class V>
[[nodiscard]] IntMap<V> updateMaxWithKey(F f, const IntMap<V>& m,
                                         zelbase::SourceLocation where = zelbase::SourceLocation::current()) {
  return detail::updateExtremeImpl<false, true, true>(f, m, where);
}
template <class F, class V>
[[nodiscard]] IntMap<V> updateMin(F f, const IntMap<V>& m, zelbase::SourceLocation where = zelbase::SourceLocation::current()) {
  return detail::updateExtremeImpl<false, false, false>(f, m, where);
}
template <class F, class V>
[[nodiscard]] IntMap<V> updateMax(F f, const IntMap<V>& m, zelbase::SourceLocation where = zelbase::SourceLocation::current()) {
  return detail::updateExtremeImpl<false, true, false>(f, m, where);
}

// ---------------------------------------------------------------------------------------
// Neighbours

namespace detail {

// GE / GT: the search of the current subtree t with the fallback f (the nearest subtree
// beyond t), all signed comparisons. Each gives the leaf of the entry found, or null.
template <bool Strictly, class V>
const Node<V>* nodeUp(Key k, const Node<V>* t, const Node<V>* fb) {
  for (;;) {
    if (!t) return extremeNode<false>(fb);
    if (t->isTip()) {
      const Key ky = s(t->key());
      if (Strictly ? k < ky : k <= ky) return t;
      return extremeNode<false>(fb);
    }
    if (nomatchW(u(k), t->key(), t->mask())) {
      if (k < s(t->key())) return extremeNode<false>(t->left().node());
      return extremeNode<false>(fb);
    }
    if (zeroW(u(k), t->mask())) {
      fb = t->right().node();
      t = t->left().node();
    } else {
      t = t->right().node();
    }
  }
}
template <bool Strictly, class V>
const Node<V>* nodeDown(Key k, const Node<V>* t, const Node<V>* fb) {
  for (;;) {
    if (!t) return extremeNode<true>(fb);
    if (t->isTip()) {
      const Key ky = s(t->key());
      if (Strictly ? ky < k : ky <= k) return t;
      return extremeNode<true>(fb);
    }
    if (nomatchW(u(k), t->key(), t->mask())) {
      if (s(t->key()) > k) return extremeNode<true>(fb);
      return extremeNode<true>(t->right().node());
    }
    if (zeroW(u(k), t->mask())) {
      t = t->left().node();
    } else {
      fb = t->left().node();
      t = t->right().node();
    }
  }
}
template <bool Strictly, class V>
const Node<V>* nodeUpRoot(Key k, const IntMap<V>& m) {
  const Node<V>* n = m.node();
  if (negRoot(n)) {
    if (k >= 0) return nodeUp<Strictly>(k, n->left().node(), static_cast<const Node<V>*>(nullptr));
    return nodeUp<Strictly>(k, n->right().node(), n->left().node());
  }
  return nodeUp<Strictly>(k, n, static_cast<const Node<V>*>(nullptr));
}
template <bool Strictly, class V>
const Node<V>* nodeDownRoot(Key k, const IntMap<V>& m) {
  const Node<V>* n = m.node();
  if (negRoot(n)) {
    if (k < 0) return nodeDown<Strictly>(k, n->right().node(), static_cast<const Node<V>*>(nullptr));
    return nodeDown<Strictly>(k, n->left().node(), n->right().node());
  }
  return nodeDown<Strictly>(k, n, static_cast<const Node<V>*>(nullptr));
}

}  // namespace detail

// The entry of the greatest key below k, the least above k, and the same or k itself.
template <class V>
[[nodiscard]] std::optional<Entry<V>> lookupLT(Key k, const IntMap<V>& m) {
  return detail::entryOf(detail::nodeDownRoot<true>(k, m));
}
template <class V>
[[nodiscard]] std::optional<Entry<V>> lookupLE(Key k, const IntMap<V>& m) {
  return detail::entryOf(detail::nodeDownRoot<false>(k, m));
}
template <class V>
[[nodiscard]] std::optional<Entry<V>> lookupGT(Key k, const IntMap<V>& m) {
  return detail::entryOf(detail::nodeUpRoot<true>(k, m));
}
template <class V>
[[nodiscard]] std::optional<Entry<V>> lookupGE(Key k, const IntMap<V>& m) {
  return detail::entryOf(detail::nodeUpRoot<false>(k, m));
}

// ---------------------------------------------------------------------------------------
// Lookups with the value forced
//
// As for the ordered map: each lookup that hands out a stored cell has a twin named with
// the suffix `Forced` that evaluates the value (an error raised by its evaluation passes
// through) and hands out a reference to it, holding a count on the leaf so that the
// reference stays valid as long as the result. lookupForced gives a FoundForced (reads like
// a std::optional<V>); the neighbour and end queries give a FoundEntry (reads like a
// std::optional<std::pair<Key, const V&>>, the element iteration yields). Both convert to a
// std::optional of the owned value or pair.

template <class V>
using FoundForced = zelbase::Held<V, const Node<V>>;

template <class V>
using FoundEntry = zelbase::HeldEntry<std::pair<Key, const V&>, const Node<V>>;

namespace detail {
template <class V>
FoundEntry<V> forcedEntryOf(const Node<V>* n) {
  if (!n) return std::nullopt;
  const V& v = n->value().force();
  return FoundEntry<V>(zelbase::Ref<const Node<V>>(n), std::pair<Key, const V&>(intFromNat(n->key()), v));
}
}  // namespace detail

// The value at k, forced, or nothing (as lookup; find raises instead).
template <class V>
[[nodiscard]] FoundForced<V> lookupForced(Key k, const IntMap<V>& m) {
  const Node<V>* n = detail::findNode(natFromInt(k), m.node());
  if (!n) return std::nullopt;
  const V& v = n->value().force();
  return FoundForced<V>(zelbase::Ref<const Node<V>>(n), v);
}
template <class V>
[[nodiscard]] FoundEntry<V> lookupLTForced(Key k, const IntMap<V>& m) {
  return detail::forcedEntryOf(detail::nodeDownRoot<true>(k, m));
}
template <class V>
[[nodiscard]] FoundEntry<V> lookupLEForced(Key k, const IntMap<V>& m) {
  return detail::forcedEntryOf(detail::nodeDownRoot<false>(k, m));
}
template <class V>
[[nodiscard]] FoundEntry<V> lookupGTForced(Key k, const IntMap<V>& m) {
  return detail::forcedEntryOf(detail::nodeUpRoot<true>(k, m));
}
template <class V>
[[nodiscard]] FoundEntry<V> lookupGEForced(Key k, const IntMap<V>& m) {
  return detail::forcedEntryOf(detail::nodeUpRoot<false>(k, m));
}
template <class V>
[[nodiscard]] FoundEntry<V> lookupMinForced(const IntMap<V>& m) {
  return detail::forcedEntryOf(detail::signedExtremeNode<false>(m.node()));
}
template <class V>
[[nodiscard]] FoundEntry<V> lookupMaxForced(const IntMap<V>& m) {
  return detail::forcedEntryOf(detail::signedExtremeNode<true>(m.node()));
}

// ---------------------------------------------------------------------------------------
// Splits

namespace detail {

template <class V>
SplitLookup<V> splitGo(Key k, const IntMap<V>& t) {
  const Node<V>* n = t.node();
  if (!n) return {};
  if (n->isTip()) {
    const Key ky = s(n->key());
    if (ky < k) return {t, std::nullopt, IntMap<V>()};
    if (ky > k) return {IntMap<V>(), std::nullopt, t};
    return {IntMap<V>(), n->value(), IntMap<V>()};
  }
  if (nomatchW(u(k), n->key(), n->mask())) {
    if (k > s(n->key())) return {t, std::nullopt, IntMap<V>()};
    return {IntMap<V>(), std::nullopt, t};
  }
  if (zeroW(u(k), n->mask())) {
    SplitLookup<V> r = splitGo(k, n->left());
    r.gt = binNN(n->key(), n->mask(), std::move(r.gt), n->right());
    return r;
  }
  SplitLookup<V> r = splitGo(k, n->right());
  r.lt = binNN(n->key(), n->mask(), n->left(), std::move(r.lt));
  return r;
}
template <class V>
SplitLookup<V> splitRootRule(Key k, const IntMap<V>& m) {
  const Node<V>* n = m.node();
  if (negRoot(n)) {
    if (k >= 0) {
      SplitLookup<V> r = splitGo(k, n->left());
      r.lt = binNN(n->key(), n->mask(), std::move(r.lt), n->right());
      return r;
    }
    SplitLookup<V> r = splitGo(k, n->right());
    r.gt = binNN(n->key(), n->mask(), n->left(), std::move(r.gt));
    return r;
  }
  return splitGo(k, m);
}

}  // namespace detail

// (the entries below k, the entries above k); the entry of k is in neither.
template <class V>
[[nodiscard]] std::pair<IntMap<V>, IntMap<V>> split(Key k, const IntMap<V>& m) {
  if (m.isNil()) return {};
  SplitLookup<V> r = detail::splitRootRule(k, m);
  return {std::move(r.lt), std::move(r.gt)};
}
template <class V>
[[nodiscard]] std::tuple<IntMap<V>, std::optional<zelbase::Lazy<V>>, IntMap<V>> splitLookup(Key k, const IntMap<V>& m) {
  if (m.isNil()) return {};
  SplitLookup<V> r = detail::splitRootRule(k, m);
  return {std::move(r.lt), std::move(r.found), std::move(r.gt)};
}
// The pieces of the root in ascending key order: its two subtrees, or the single leaf.
template <class V>
[[nodiscard]] std::vector<IntMap<V>> splitRoot(const IntMap<V>& m) {
  const Node<V>* n = m.node();
  if (!n) return {};
  if (n->isTip()) return {m};
  if (detail::s(n->mask()) < 0) return {n->right(), n->left()};
  return {n->left(), n->right()};
}

namespace detail {

template <class V, class P>
IntMap<V> takeWhileGo(P& q, const IntMap<V>& t) {
  const Node<V>* n = t.node();
  if (!n) return t;
  if (n->isTip()) return q(s(n->key())) ? t : IntMap<V>();
  if (q(s(n->key() + n->mask()))) return binNN(n->key(), n->mask(), n->left(), takeWhileGo(q, n->right()));
  return takeWhileGo(q, n->left());
}
template <class V, class P>
IntMap<V> dropWhileGo(P& q, const IntMap<V>& t) {
  const Node<V>* n = t.node();
  if (!n) return t;
  if (n->isTip()) return q(s(n->key())) ? IntMap<V>() : t;
  if (q(s(n->key() + n->mask()))) return dropWhileGo(q, n->right());
  return binNN(n->key(), n->mask(), dropWhileGo(q, n->left()), n->right());
}
template <class V, class P>
std::pair<IntMap<V>, IntMap<V>> spanGo(P& q, const IntMap<V>& t) {
  const Node<V>* n = t.node();
  if (!n) return {};
  if (n->isTip()) {
    if (q(s(n->key()))) return {t, IntMap<V>()};
    return {IntMap<V>(), t};
  }
  if (q(s(n->key() + n->mask()))) {
    auto [r1, r2] = spanGo(q, n->right());
    return {binNN(n->key(), n->mask(), n->left(), std::move(r1)), std::move(r2)};
  }
  auto [l1, l2] = spanGo(q, n->left());
  return {std::move(l1), binNN(n->key(), n->mask(), std::move(l2), n->right())};
}

}  // namespace detail

// For a predicate on keys that holds on a prefix of the ascending keys and fails on the
// rest: the entries before the first failure, the rest, and both at once. The predicate is
// asked at 0 for a map of mixed signs and at prefix + mask inside.
template <class P, class V>
[[nodiscard]] IntMap<V> takeWhileAntitone(P q, const IntMap<V>& m) {
  const Node<V>* n = m.node();
  if (detail::negRoot(n)) {
    if (q(Key{0})) return detail::binNN(n->key(), n->mask(), detail::takeWhileGo(q, n->left()), n->right());
    return detail::takeWhileGo(q, n->right());
  }
  return detail::takeWhileGo(q, m);
}
template <class P, class V>
[[nodiscard]] IntMap<V> dropWhileAntitone(P q, const IntMap<V>& m) {
  const Node<V>* n = m.node();
  if (detail::negRoot(n)) {
    if (q(Key{0})) return detail::dropWhileGo(q, n->left());
    return detail::binNN(n->key(), n->mask(), n->left(), detail::dropWhileGo(q, n->right()));
  }
  return detail::dropWhileGo(q, m);
}
template <class P, class V>
[[nodiscard]] std::pair<IntMap<V>, IntMap<V>> spanAntitone(P q, const IntMap<V>& m) {
  const Node<V>* n = m.node();
  if (detail::negRoot(n)) {
    if (q(Key{0})) {
      auto [l1, l2] = detail::spanGo(q, n->left());
      return {detail::binNN(n->key(), n->mask(), std::move(l1), n->right()), std::move(l2)};
    }
    auto [r1, r2] = detail::spanGo(q, n->right());
    return {std::move(r1), detail::binNN(n->key(), n->mask(), n->left(), std::move(r2))};
  }
  return detail::spanGo(q, m);
}

// ---------------------------------------------------------------------------------------
// Integer sets: key sets, maps from sets, restriction by a set

namespace detail {

inline constexpr std::uint64_t low6 = 63;

template <class V>
std::uint64_t computeBm(std::uint64_t acc, const Node<V>* n) {
  while (!n->isTip()) {
    acc = computeBm(acc, n->left().node());
    n = n->right().node();
  }
  return acc | (std::uint64_t{1} << (n->key() & low6));
}
template <class V>
IntSet keysSetGo(const Node<V>* n) {
  if (n->isTip()) return SetI::Tip(s(n->key() & ~low6), std::uint64_t{1} << (n->key() & low6));
  if ((n->mask() & low6) != 0) return SetI::Tip(s(n->key() & ~low6), computeBm(0, n));
  IntSet l = keysSetGo(n->left().node());
  IntSet r = keysSetGo(n->right().node());
  return IntSet(SetI::detail::mkBin(n->key(), n->mask(), std::move(l).ref(), std::move(r).ref()));
}

// The map of the members prefix + i (i a set bit of bm) in a window of `bits` keys.
template <bool Strict, class V, class F>
IntMap<V> buildTree(F& f, std::uint64_t prefix, std::uint64_t bm, std::uint64_t bits) {
  using Utils::Containers::Internal::BitUtil::shiftLL;
  using Utils::Containers::Internal::BitUtil::shiftRL;
  // Narrow the window while one half holds no member; a node where both halves do.
  while (bits > 1) {
    const std::uint64_t half = bits >> 1;
    const std::uint64_t window = shiftLL(1, half) - 1;
    const std::uint64_t low = bm & window;
    const std::uint64_t high = shiftRL(bm, half) & window;
    if (low != 0 && high != 0) {
      IntMap<V> l = buildTree<Strict, V>(f, prefix, low, half);
      IntMap<V> r = buildTree<Strict, V>(f, prefix + half, high, half);
      return binN(prefix, half, std::move(l), std::move(r));
    }
    if (low == 0) {
      prefix += half;
      bm = high;
    } else {
      bm = low;
    }
    bits = half;
  }
  if constexpr (Strict) return tip<V>(prefix, storeResult<true, V>(f(s(prefix))));
  else return tip<V>(prefix, zelbase::Lazy<V>::defer([f, k = s(prefix)]() mutable { return f(k); }));
}
template <bool Strict, class V, class F>
IntMap<V> fromSetGo(F& f, const SetI::Node* n) {
  if (n->isTip()) return buildTree<Strict, V>(f, n->prefix(), n->word(), 64);
  IntMap<V> l = fromSetGo<Strict, V>(f, n->left().get());
  IntMap<V> r = fromSetGo<Strict, V>(f, n->right().get());
  return binN(n->prefix(), n->word(), std::move(l), std::move(r));
}
template <bool Strict, class F>
auto fromSetImpl(F& f, const IntSet& set) {
  using V = UnlazyT<std::invoke_result_t<F&, Key>>;
  if (set.isNil()) return IntMap<V>();
  return fromSetGo<Strict, V>(f, set.node());
}

template <class V>
IntMap<V> lookupPrefixN(std::uint64_t kp, const IntMap<V>& t) {
  const Node<V>* n = t.node();
  while (n) {
    if (n->isTip()) return (n->key() & ~low6) == kp ? IntMap<V>(zelbase::Ref<const Node<V>>(n)) : IntMap<V>();
    if ((n->mask() & low6) != 0) return (n->key() & ~low6) == kp ? IntMap<V>(zelbase::Ref<const Node<V>>(n)) : IntMap<V>();
    if (nomatchW(kp, n->key(), n->mask())) return IntMap<V>();
    n = zeroW(kp, n->mask()) ? n->left().node() : n->right().node();
  }
  return IntMap<V>();
}
template <class V, class G>
IntMap<V> updatePrefixN(std::uint64_t kp, const IntMap<V>& t, G& g) {
  const Node<V>* n = t.node();
  if (!n) return t;
  if (n->isTip() || (n->mask() & low6) != 0) return (n->key() & ~low6) == kp ? g(t) : t;
  if (nomatchW(kp, n->key(), n->mask())) return t;
  if (zeroW(kp, n->mask())) return binCheckLeftN(n->key(), n->mask(), updatePrefixN(kp, n->left(), g), n->right());
  return binCheckRightN(n->key(), n->mask(), n->left(), updatePrefixN(kp, n->right(), g));
}
template <class V>
IntMap<V> restrictBMN(std::uint64_t bm, const IntMap<V>& t) {
  const Node<V>* n = t.node();
  if (bm == 0 || !n) return IntMap<V>();
  if (n->isTip()) return (bm & (std::uint64_t{1} << (n->key() & low6))) != 0 ? t : IntMap<V>();
  const std::uint64_t sh = (n->key() | n->mask()) & low6;
  const std::uint64_t bmL = bm & ((std::uint64_t{1} << sh) - 1);
  const std::uint64_t bmR = bm ^ bmL;
  IntMap<V> r = restrictBMN(bmR, n->right());
  return binNN(n->key(), n->mask(), restrictBMN(bmL, n->left()), std::move(r));
}
template <class V>
IntMap<V> withoutBMN(std::uint64_t bm, const IntMap<V>& t) {
  const Node<V>* n = t.node();
  if (bm == 0 || !n) return t;
  if (n->isTip()) return (bm & (std::uint64_t{1} << (n->key() & low6))) != 0 ? IntMap<V>() : t;
  const std::uint64_t sh = (n->key() | n->mask()) & low6;
  const std::uint64_t bmL = bm & ((std::uint64_t{1} << sh) - 1);
  const std::uint64_t bmR = bm ^ bmL;
  IntMap<V> r = withoutBMN(bmR, n->right());
  return binNN(n->key(), n->mask(), withoutBMN(bmL, n->left()), std::move(r));
}

template <class V>
IntMap<V> restrictKeysGo(const IntMap<V>& t1, const SetI::Node* t2) {
  const Node<V>* n1 = t1.node();
  if (!n1) return t1;
  if (n1->isTip()) return SetI::detail::memberN(n1->key(), t2) ? t1 : IntMap<V>();
  if (!t2) return IntMap<V>();
  if (t2->isTip()) {
    const std::uint64_t minoff = n1->key() & low6;
    const std::uint64_t maxoff = (n1->key() | n1->mask() | (n1->mask() - 1)) & low6;
    const std::uint64_t maxbit = std::uint64_t{1} << maxoff;
    const std::uint64_t b = t2->word() & (0 - (std::uint64_t{1} << minoff)) & (maxbit | (maxbit - 1));
    if (b == 0) return IntMap<V>();
    return restrictBMN(b, lookupPrefixN(t2->prefix(), t1));
  }
  const std::uint64_t p1 = n1->key(), m1 = n1->mask(), p2 = t2->prefix(), m2 = t2->word();
  if (m1 > m2) {
    if (nomatchW(p2, p1, m1)) return IntMap<V>();
    return restrictKeysGo(zeroW(p2, m1) ? n1->left() : n1->right(), t2);
  }
  if (m2 > m1) {
    if (nomatchW(p1, p2, m2)) return IntMap<V>();
    return restrictKeysGo(t1, zeroW(p1, m2) ? t2->left().get() : t2->right().get());
  }
  if (p1 != p2) return IntMap<V>();
  IntMap<V> r = restrictKeysGo(n1->right(), t2->right().get());
  return binNN(p1, m1, restrictKeysGo(n1->left(), t2->left().get()), std::move(r));
}
template <class V>
IntMap<V> withoutKeysGo(const IntMap<V>& t1, const SetI::Node* t2) {
  const Node<V>* n1 = t1.node();
  if (!n1) return t1;
  if (n1->isTip()) return SetI::detail::memberN(n1->key(), t2) ? IntMap<V>() : t1;
  if (!t2) return t1;
  if (t2->isTip()) {
    const std::uint64_t bm = t2->word();
    auto g = [bm](const IntMap<V>& sub) { return withoutBMN(bm, sub); };
    return updatePrefixN(t2->prefix(), t1, g);
  }
  const std::uint64_t p1 = n1->key(), m1 = n1->mask(), p2 = t2->prefix(), m2 = t2->word();
  if (m1 > m2) {
    if (nomatchW(p2, p1, m1)) return t1;
    if (zeroW(p2, m1)) return binCheckLeftN(p1, m1, withoutKeysGo(n1->left(), t2), n1->right());
    return binCheckRightN(p1, m1, n1->left(), withoutKeysGo(n1->right(), t2));
  }
  if (m2 > m1) {
    if (nomatchW(p1, p2, m2)) return t1;
    return withoutKeysGo(t1, zeroW(p1, m2) ? t2->left().get() : t2->right().get());
  }
  if (p1 != p2) return t1;
  IntMap<V> r = withoutKeysGo(n1->right(), t2->right().get());
  return binNN(p1, m1, withoutKeysGo(n1->left(), t2->left().get()), std::move(r));
}

}  // namespace detail

template <class V>
[[nodiscard]] IntSet keysSet(const IntMap<V>& m) {
  if (m.isNil()) return IntSet();
  return detail::keysSetGo(m.node());
}
// The map of every member k with the deferred f(k).
template <class F>
[[nodiscard]] auto fromSet(F f, const IntSet& set) {
  return detail::fromSetImpl<false>(f, set);
}
// The entries whose keys are (are not) members of the set.
template <class V>
[[nodiscard]] IntMap<V> restrictKeys(const IntMap<V>& m, const IntSet& set) {
  return detail::restrictKeysGo(m, set.node());
}
template <class V>
[[nodiscard]] IntMap<V> withoutKeys(const IntMap<V>& m, const IntSet& set) {
  return detail::withoutKeysGo(m, set.node());
}
// The block-level pieces: the subtree of block kp, the map with that subtree replaced, and
// a one-block subtree restricted to (cleared of) the offsets of a bitmap.
template <class V>
[[nodiscard]] IntMap<V> lookupPrefix(Prefix kp, const IntMap<V>& m) {
  return detail::lookupPrefixN(natFromInt(kp), m);
}
template <class V, class G>
[[nodiscard]] IntMap<V> updatePrefix(Prefix kp, const IntMap<V>& m, G g) {
  return detail::updatePrefixN(natFromInt(kp), m, g);
}
template <class V>
[[nodiscard]] IntMap<V> restrictBM(std::uint64_t bm, const IntMap<V>& m) {
  return detail::restrictBMN(bm, m);
}
template <class V>
[[nodiscard]] IntMap<V> withoutBM(std::uint64_t bm, const IntMap<V>& m) {
  return detail::withoutBMN(bm, m);
}

// For every entry (k, x) of ab whose x is a key of bc: (k, the value of x in bc).
template <class C>
[[nodiscard]] IntMap<C> compose(const IntMap<C>& bc, const IntMap<Key>& ab) {
  if (bc.isNil()) return IntMap<C>();
  if (ab.isNil()) return IntMap<C>();
  auto g = [&](const Node<Key>& n) -> std::optional<zelbase::Lazy<C>> {
    const Node<C>* hit = detail::lookupNode(natFromInt(n.value().force()), bc.node());
    if (!hit) return std::nullopt;
    return hit->value();
  };
  return detail::mapMaybeGo<C>(g, ab.node());
}

// ---------------------------------------------------------------------------------------
// Disjointness and submaps

namespace detail {
template <class V, class W>
bool disjointGo(const Node<V>* a, const Node<W>* b) {
  if (!a || !b) return true;
  if (a->isTip()) return findNode(a->key(), b) == nullptr;
  if (b->isTip()) return findNode(b->key(), a) == nullptr;
  if (a->mask() > b->mask()) {
    if (nomatchW(b->key(), a->key(), a->mask())) return true;
    return disjointGo(zeroW(b->key(), a->mask()) ? a->left().node() : a->right().node(), b);
  }
  if (b->mask() > a->mask()) {
    if (nomatchW(a->key(), b->key(), b->mask())) return true;
    return disjointGo(a, zeroW(a->key(), b->mask()) ? b->left().node() : b->right().node());
  }
  if (a->key() != b->key()) return true;
  return disjointGo(a->left().node(), b->left().node()) && disjointGo(a->right().node(), b->right().node());
}

template <class V, class W, class Q>
zelbase::Ordering submapCmpGo(Q& q, const Node<V>* a, const Node<W>* b) {
  using zelbase::Ordering;
  if (!a) return b ? Ordering::LT : Ordering::EQ;
  if (a->isTip()) {
    if (!b) return Ordering::GT;
    if (b->isTip()) return (a->key() == b->key() && q(a->value(), b->value())) ? Ordering::EQ : Ordering::GT;
    const Node<W>* hit = lookupNode(a->key(), b);
    return (hit && q(a->value(), hit->value())) ? Ordering::LT : Ordering::GT;
  }
  if (!b || b->isTip()) return Ordering::GT;
  if (a->mask() > b->mask()) return Ordering::GT;
  if (b->mask() > a->mask()) {
    if (nomatchW(a->key(), b->key(), b->mask())) return Ordering::GT;
    const Ordering o = submapCmpGo(q, a, zeroW(a->key(), b->mask()) ? b->left().node() : b->right().node());
    return o == Ordering::GT ? Ordering::GT : Ordering::LT;
  }
  if (a->key() != b->key()) return Ordering::GT;
  const Ordering l = submapCmpGo(q, a->left().node(), b->left().node());
  if (l == Ordering::GT) return Ordering::GT;
  const Ordering r = submapCmpGo(q, a->right().node(), b->right().node());
  if (r == Ordering::GT) return Ordering::GT;
  return l == Ordering::LT ? Ordering::LT : r;
}
template <class V, class W, class Q>
bool isSubmapOfByGo(Q& q, const Node<V>* a, const Node<W>* b) {
  if (!a) return true;
  if (a->isTip()) {
    const Node<W>* hit = lookupNode(a->key(), b);
    return hit && q(a->value(), hit->value());
  }
  if (!b || b->isTip()) return false;
  if (a->mask() > b->mask()) return false;
  if (b->mask() > a->mask()) {
    if (nomatchW(a->key(), b->key(), b->mask())) return false;
    return isSubmapOfByGo(q, a, zeroW(a->key(), b->mask()) ? b->left().node() : b->right().node());
  }
  if (a->key() != b->key()) return false;
  return isSubmapOfByGo(q, a->left().node(), b->left().node()) && isSubmapOfByGo(q, a->right().node(), b->right().node());
}

template <class F>
auto cellPredicate(F& f) {
  return [&f](const auto& x, const auto& y) -> bool {
    if constexpr (takesCells<F>) return static_cast<bool>(f(x, y));
    else return static_cast<bool>(f(x.force(), y.force()));
  };
}

}  // namespace detail

// No key is in both maps.
template <class V, class W>
[[nodiscard]] bool disjoint(const IntMap<V>& a, const IntMap<W>& b) {
  return detail::disjointGo(a.node(), b.node());
}
// LT: a is a proper submap of b under q(value in a, value in b); EQ: the same keys and q
// holds everywhere; GT otherwise.
template <class Q, class V, class W>
[[nodiscard]] zelbase::Ordering submapCmp(Q q, const IntMap<V>& a, const IntMap<W>& b) {
  auto p = detail::cellPredicate(q);
  return detail::submapCmpGo(p, a.node(), b.node());
}
template <class Q, class V, class W>
[[nodiscard]] bool isSubmapOfBy(Q q, const IntMap<V>& a, const IntMap<W>& b) {
  auto p = detail::cellPredicate(q);
  return detail::isSubmapOfByGo(p, a.node(), b.node());
}
template <class Q, class V, class W>
[[nodiscard]] bool isProperSubmapOfBy(Q q, const IntMap<V>& a, const IntMap<W>& b) {
  return submapCmp(std::move(q), a, b) == zelbase::Ordering::LT;
}
template <class V>
[[nodiscard]] bool isSubmapOf(const IntMap<V>& a, const IntMap<V>& b) {
  return isSubmapOfBy([](const V& x, const V& y) { return x == y; }, a, b);
}
template <class V>
[[nodiscard]] bool isProperSubmapOf(const IntMap<V>& a, const IntMap<V>& b) {
  return isProperSubmapOfBy([](const V& x, const V& y) { return x == y; }, a, b);
}

// ---------------------------------------------------------------------------------------
// Equality and ordering

namespace detail {
template <class V, class W, class E>
bool equalGo(E& eq, const Node<V>* a, const Node<W>* b) {
  for (;;) {
    if (!a || !b) return !a && !b;
    if (a->isTip() != b->isTip()) return false;
    if (a->isTip()) return a->key() == b->key() && eq(a->value(), b->value());
    if (a->mask() != b->mask() || a->key() != b->key()) return false;
    if (!equalGo(eq, a->left().node(), b->left().node())) return false;
    a = a->right().node();
    b = b->right().node();
  }
}
}  // namespace detail

// Node-for-node equality: the same keys, and the values of each key equal under eq
// (compared in trie order, the non-negative keys first).
template <class E, class V, class W>
[[nodiscard]] bool liftEq(E eq, const IntMap<V>& a, const IntMap<W>& b) {
  auto p = detail::cellPredicate(eq);
  return detail::equalGo(p, a.node(), b.node());
}
template <class V>
[[nodiscard]] bool equal(const IntMap<V>& a, const IntMap<V>& b) {
  return liftEq([](const V& x, const V& y) { return static_cast<bool>(x == y); }, a, b);
}
template <class V>
[[nodiscard]] bool nequal(const IntMap<V>& a, const IntMap<V>& b) {
  return !equal(a, b);
}
// Lexicographic comparison of the ascending entry lists under cmp for the values.
template <class C, class V, class W>
[[nodiscard]] zelbase::Ordering liftCompare(C cmp, const IntMap<V>& a, const IntMap<W>& b) {
  auto i = a.begin();
  auto j = b.begin();
  const auto ie = a.end();
  const auto je = b.end();
  for (;; ++i, ++j) {
    if (i == ie) return j == je ? zelbase::Ordering::EQ : zelbase::Ordering::LT;
    if (j == je) return zelbase::Ordering::GT;
    if (i.key() != j.key()) return i.key() < j.key() ? zelbase::Ordering::LT : zelbase::Ordering::GT;
    zelbase::Ordering o;
    if constexpr (detail::takesCells<C>) o = cmp(i.cell(), j.cell());
    else o = cmp(i.cell().force(), j.cell().force());
    if (o != zelbase::Ordering::EQ) return o;
  }
}
template <class V, class O = zelbase::Ord<V>>
[[nodiscard]] zelbase::Ordering compare(const IntMap<V>& a, const IntMap<V>& b) {
  return liftCompare([](const V& x, const V& y) { return O::compare(x, y); }, a, b);
}

template <class V>
[[nodiscard]] bool operator==(const IntMap<V>& a, const IntMap<V>& b) {
  return equal(a, b);
}
template <class V>
[[nodiscard]] std::weak_ordering operator<=>(const IntMap<V>& a, const IntMap<V>& b) {
  const zelbase::Ordering o = compare(a, b);
  return o == zelbase::Ordering::LT ? std::weak_ordering::less
                                    : (o == zelbase::Ordering::GT ? std::weak_ordering::greater : std::weak_ordering::equivalent);
}
// The greater (lesser) of two maps: `max` gives a when a > b, else b; `min` b when a > b,
// else a.
template <class V>
[[nodiscard]] IntMap<V> max(const IntMap<V>& a, const IntMap<V>& b) {
  return compare(a, b) == zelbase::Ordering::GT ? a : b;
}
template <class V>
[[nodiscard]] IntMap<V> min(const IntMap<V>& a, const IntMap<V>& b) {
  return compare(a, b) == zelbase::Ordering::GT ? b : a;
}

// ---------------------------------------------------------------------------------------
// Text forms

// "fromList [(k,v),...]" in ascending key order with values rendered by showValue(int
// prec, const V&, std::string&) at precedence 0; in parentheses when d > 10.
template <class SV, class V>
void liftShowsPrec(SV showValue, int d, const IntMap<V>& m, std::string& out) {
  zelbase::showParen(d > 10, out, [&] {
    out += "fromList [";
    bool first = true;
    detail::forEachAsc(m, [&](const Node<V>& n) {
      if (!first) out += ',';
      first = false;
      out += '(';
      out += std::to_string(intFromNat(n.key()));
      out += ',';
      showValue(0, n.value().force(), out);
      out += ')';
    });
    out += ']';
  });
}
template <class V>
void showsPrec(int d, const IntMap<V>& m, std::string& out) {
  liftShowsPrec([](int p, const V& v, std::string& o) { zelbase::showsPrec(p, v, o); }, d, m, out);
}
template <class V>
[[nodiscard]] std::string show(const IntMap<V>& m) {
  std::string out;
  showsPrec(0, m, out);
  return out;
}
// "[m1,m2,...]", each map at precedence 0.
template <class SV, class V>
void liftShowList(SV showValue, const std::vector<IntMap<V>>& ms, std::string& out) {
  out += '[';
  for (std::size_t i = 0; i < ms.size(); ++i) {
    if (i) out += ',';
    liftShowsPrec(showValue, 0, ms[i], out);
  }
  out += ']';
}
template <class V>
std::ostream& operator<<(std::ostream& os, const IntMap<V>& m) {
  return os << show(m);
}

// The reader of "fromList [(k,v),...]" with values read by readValue (at precedence 0):
// in any number of parentheses, or bare at precedence 10 or less; the map is fromList of
// the pairs, so the last pair of a key wins.
template <class V>
[[nodiscard]] zelbase::ReadPrec<IntMap<V>> liftReadPrec(zelbase::ReadPrec<V> readValue) {
  auto pair = zelbase::parens(zelbase::expectPunc("(")
                                  .then(zelbase::sequenceP(zelbase::reset(zelbase::readPrecOf<Key>()),
                                                           zelbase::expectPunc(",").then(zelbase::reset(std::move(readValue)))))
                                  .followedBy(zelbase::expectPunc(")")));
  return zelbase::parens(zelbase::prec(10, zelbase::expectIdent("fromList").then(zelbase::listPrec(pair)).map(
                                               [](std::vector<std::tuple<Key, V>>&& xs) {
                                                 std::vector<Entry<V>> es;
                                                 es.reserve(xs.size());
                                                 for (auto& t : xs) es.emplace_back(std::get<0>(t), zelbase::Lazy<V>(std::move(std::get<1>(t))));
                                                 detail::KeepLater<V> later;
                                                 return detail::insertAll<false>(later, es);
                                               })));
}

// ---------------------------------------------------------------------------------------
// The tree printer

namespace detail {

using Bars = std::vector<std::string>;
inline Bars withBar(const Bars& b) {
  Bars r = b;
  r.emplace_back("|  ");
  return r;
}
inline Bars withEmpty(const Bars& b) {
  Bars r = b;
  r.emplace_back("   ");
  return r;
}
inline void showsBars(const Bars& bars, std::string& out) {
  if (bars.empty()) return;
  for (std::size_t i = 0; i + 1 < bars.size(); ++i) out += bars[i];
  out += "+--";
}
inline void showWide(bool wide, const Bars& bars, std::string& out) {
  if (!wide) return;
  for (const auto& b : bars) out += b;
  out += "|\n";
}
template <class V>
void nodeLine(const Node<V>* n, std::string& out) {
  if (!n) {
    out += "|";
  } else if (n->isTip()) {
    out += ' ';
    out += std::to_string(intFromNat(n->key()));
    out += ":=";
    zelbase::showsPrec(0, n->value().force(), out);
  } else {
    out += '*';
  }
  out += '\n';
}
template <class V>
void showsTreeHang(bool wide, const Bars& bars, const Node<V>* n, std::string& out) {
  showsBars(bars, out);
  nodeLine(n, out);
  if (!n || n->isTip()) return;
  showWide(wide, bars, out);
  showsTreeHang(wide, withBar(bars), n->left().node(), out);
  showWide(wide, bars, out);
  showsTreeHang(wide, withEmpty(bars), n->right().node(), out);
}
template <class V>
void showsTree(bool wide, const Bars& lbars, const Bars& rbars, const Node<V>* n, std::string& out) {
  if (!n || n->isTip()) {
    showsBars(lbars, out);
    nodeLine(n, out);
    return;
  }
  showsTree(wide, withBar(rbars), withEmpty(rbars), n->right().node(), out);
  showWide(wide, rbars, out);
  showsBars(lbars, out);
  nodeLine(n, out);
  showWide(wide, lbars, out);
  showsTree(wide, withEmpty(lbars), withBar(lbars), n->left().node(), out);
}

}  // namespace detail

// The drawing of the trie as stored: hanging (each node above its subtrees, left first) or
// rotated (right subtrees above their parent), optionally with blank connecting lines.
template <class V>
[[nodiscard]] std::string showTreeWith(bool hang, bool wide, const IntMap<V>& m) {
  std::string out;
  if (hang) detail::showsTreeHang(wide, {}, m.node(), out);
  else detail::showsTree(wide, {}, {}, m.node(), out);
  return out;
}
template <class V>
[[nodiscard]] std::string showTree(const IntMap<V>& m) {
  return showTreeWith(true, false, m);
}

// The map as a mapping context over its values: zelbase::fmap(f, m) is map(f, m).
struct IntMapOf {
  template <class A>
  using apply = IntMap<A>;
};

}  // namespace vorel::Data::IntMap::Internal

// ---------------------------------------------------------------------------------------
// Standard interfaces

namespace zelbase {

template <class V>
struct Show<vorel::Data::IntMap::Internal::IntMap<V>>
    : ShowBase<Show<vorel::Data::IntMap::Internal::IntMap<V>>, vorel::Data::IntMap::Internal::IntMap<V>> {
  static void showsPrec(int d, const vorel::Data::IntMap::Internal::IntMap<V>& m, std::string& out) {
    vorel::Data::IntMap::Internal::showsPrec(d, m, out);
  }
};

template <class V>
struct Read<vorel::Data::IntMap::Internal::IntMap<V>> {
  static ReadPrec<vorel::Data::IntMap::Internal::IntMap<V>> readPrec() {
    return vorel::Data::IntMap::Internal::liftReadPrec<V>(readPrecOf<V>());
  }
};

template <class V>
struct ContextOf<vorel::Data::IntMap::Internal::IntMap<V>> {
  using type = vorel::Data::IntMap::Internal::IntMapOf;
  using value = V;
};

template <>
struct Functor<vorel::Data::IntMap::Internal::IntMapOf> {
  template <class F, class V>
  static auto fmap(F&& f, const vorel::Data::IntMap::Internal::IntMap<V>& m) {
    return vorel::Data::IntMap::Internal::map(std::forward<F>(f), m);
  }
  template <class B, class V>
  static auto replace(B&& b, const vorel::Data::IntMap::Internal::IntMap<V>& m) {
    using W = std::remove_cvref_t<B>;
    return vorel::Data::IntMap::Internal::replaceValues(zelbase::Lazy<W>(std::forward<B>(b)), m);
  }
};

// Deep evaluation: every value, left subtree before right.
template <class V>
struct NFData<vorel::Data::IntMap::Internal::IntMap<V>> {
  static void rnf(const vorel::Data::IntMap::Internal::IntMap<V>& m) {
    if (m.isNil()) return;
    std::vector<const vorel::Data::IntMap::Internal::Node<V>*> stack{m.node()};
    while (!stack.empty()) {
      const auto* n = stack.back();
      stack.pop_back();
      if (n->isTip()) {
        zelbase::rnf(n->value().force());
        continue;
      }
      stack.push_back(n->right().node());
      stack.push_back(n->left().node());
    }
  }
};

}  // namespace zelbase
