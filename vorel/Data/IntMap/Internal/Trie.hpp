#pragma once
// Part of the module vorel::Data::IntMap::Internal (included by Internal.hpp): the key
// arithmetic, the nodes and the trie shape, the variants' constructors (Bin, Tip, link,
// bin), size, the records the builders and views return, and iteration.
//
// Representation: a node is a TipNode (key, value cell) or a BinNode (prefix and mask in
// one tag word, two children); the tag tells the variants apart (0 in a Tip), so a
// descent reads one word per level. The iterator keeps a stack of the subtrees still to
// visit in place of parent pointers.
// Recursion: walks go down the height of the trie only, which the key width bounds (at
// most 64 inner levels), never along the number of entries; the
// iterator's stack holds at most 65 nodes.

#include <array>
#include <compare>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <new>
#include <optional>
#include <iosfwd>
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
struct TipNode;
template <class V>
struct BinNode;
template <class V>
class NodePtr;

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
  enum class Kind : std::uint8_t { Bin,
                                   Tip,
                                   Nil };

  using key_type = Key;
  using mapped_type = V;
  using value_type = std::pair<Key, const V&>;
  using size_type = std::int64_t;
  using difference_type = std::ptrdiff_t;
  using NodeType = NodePtr<V>;
  using const_iterator = detail::Iterator<V>;
  using iterator = const_iterator;
  using const_reverse_iterator = std::reverse_iterator<const_iterator>;
  using reverse_iterator = const_reverse_iterator;

  // The empty map (Nil).
  IntMap() noexcept = default;
  // The map of the listed pairs; the last pair of a key wins (fromList).
  IntMap(std::initializer_list<std::pair<Key, zelbase::Lazy<V>>> entries);
  IntMap(const IntMap& o) noexcept : w_(o.w_) { retain(w_); }
  IntMap(IntMap&& o) noexcept : w_(std::exchange(o.w_, 0)) {}
  ~IntMap() {
    if (w_ != 0) drop(w_);
  }
  IntMap& operator=(const IntMap& o) noexcept {
    retain(o.w_);
    if (const std::uintptr_t old = std::exchange(w_, o.w_); old != 0) drop(old);
    return *this;
  }
  IntMap& operator=(IntMap&& o) noexcept {
    if (this != &o) {
      if (const std::uintptr_t old = std::exchange(w_, std::exchange(o.w_, 0)); old != 0) drop(old);
    }
    return *this;
  }

  // The map whose root is n, taking a count of its own on it.
  [[nodiscard]] static IntMap shared(NodePtr<V> n) noexcept;
  // The map whose root is n, taking over the node's first count (a node fresh from `new`).
  [[nodiscard]] static IntMap fresh(TipNode<V>* n) noexcept;
  [[nodiscard]] static IntMap fresh(BinNode<V>* n) noexcept;

  [[nodiscard]] Kind kind() const noexcept { return w_ == 0 ? Kind::Nil : ((w_ & 1) != 0 ? Kind::Tip : Kind::Bin); }
  [[nodiscard]] bool isNil() const noexcept { return w_ == 0; }
  [[nodiscard]] bool isTip() const noexcept { return (w_ & 1) != 0; }
  [[nodiscard]] bool isBin() const noexcept { return w_ != 0 && (w_ & 1) == 0; }

  // The fields of the root (only for the variant that has them).
  [[nodiscard]] Prefix prefix() const noexcept;
  [[nodiscard]] Mask mask() const noexcept;
  [[nodiscard]] Key key() const noexcept;
  [[nodiscard]] const zelbase::Lazy<V>& value() const noexcept;
  [[nodiscard]] const IntMap& left() const noexcept;
  [[nodiscard]] const IntMap& right() const noexcept;

  [[nodiscard]] NodePtr<V> node() const noexcept;
  // The root node, for its reference count (null for the empty map).
  [[nodiscard]] NodePtr<V> ref() const noexcept { return node(); }
  // The very same map object: the same root node, or both empty.
  [[nodiscard]] bool same(const IntMap& o) const noexcept { return w_ == o.w_; }

  // The number of entries (a walk: the count is not stored).
  [[nodiscard]] std::int64_t size() const noexcept;
  [[nodiscard]] bool empty() const noexcept { return w_ == 0; }
  [[nodiscard]] bool contains(Key k) const noexcept;
  // The value at k, evaluated, as a reference into the map (valid while a map holding the
  // entry lives); raises the error of `!` when k is absent.
  [[nodiscard]] const V& at(Key k, zelbase::SourceLocation where = zelbase::SourceLocation::current()) const;

  // Ascending signed key order; each step yields (key, value) with the value forced.
  [[nodiscard]] const_iterator begin() const;
  [[nodiscard]] const_iterator end() const;
  [[nodiscard]] const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
  [[nodiscard]] const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }

private:
  explicit IntMap(std::uintptr_t w) noexcept : w_(w) {}
  static void retain(std::uintptr_t w) noexcept;
  // Gives back the count held through w (never 0).
  static void drop(std::uintptr_t w) noexcept;

  // The root's address, its lowest bit set when it is a Tip; 0 for the empty map.
  std::uintptr_t w_ = 0;
};

// A node is a TipNode (a key and its value cell) or a BinNode (prefix and mask in one tag
// word, two children). Which one is told by the reference to it: a map (and so a Bin's
// child) holds the node's address with its lowest bit set for a Tip, so neither node spends
// a word on its variant and both take 32 bytes (count, one word, two words) with a value cell
// of two words, one pool block that no cache line boundary cuts. A descent learns from the
// child reference whether it reached a leaf before reading it. A Bin's tag is its prefix with
// the mask bit set (never 0: the mask is the lowest set bit, the prefix has no bit at or
// below it); a Tip's key sits at the same offset.
template <class V>
struct TipNode final : zelbase::RefCounted {
  TipNode(std::uint64_t k, zelbase::Lazy<V> x) : key(k), value(std::move(x)) {}
  TipNode(const TipNode&) = delete;
  TipNode& operator=(const TipNode&) = delete;
  static void operator delete(void* p, std::size_t n) noexcept { zelbase::poolFree(p, n, alignof(TipNode)); }
  std::uint64_t key;
  zelbase::Lazy<V> value;
};

template <class V>
struct BinNode final : zelbase::RefCounted {
  BinNode(std::uint64_t p, std::uint64_t m, IntMap<V> l, IntMap<V> r) noexcept
      : tag(p | m), kids{std::move(l), std::move(r)} {}
  BinNode(const BinNode&) = delete;
  BinNode& operator=(const BinNode&) = delete;
  static void operator delete(void* p, std::size_t n) noexcept { zelbase::poolFree(p, n, alignof(BinNode)); }
  [[nodiscard]] std::uint64_t mask() const noexcept { return tag & (0 - tag); }
  [[nodiscard]] std::uint64_t prefix() const noexcept { return tag & (tag - 1); }
  std::uint64_t tag;
  IntMap<V> kids[2];
};

// A node seen through a map without a count of its own: the tagged address a map holds.
// Reads like a pointer to the node (`n->isTip()`, `n->key()`, a truth test, comparison),
// so walks pass it around as they would a plain pointer.
template <class V>
class NodePtr {
public:
  NodePtr() noexcept = default;
  NodePtr(std::nullptr_t) noexcept {}
  explicit NodePtr(std::uintptr_t w) noexcept : w_(w) {}
  explicit NodePtr(const TipNode<V>* t) noexcept : w_(reinterpret_cast<std::uintptr_t>(t) | 1) {}
  explicit NodePtr(const BinNode<V>* b) noexcept : w_(reinterpret_cast<std::uintptr_t>(b)) {}

  const NodePtr* operator->() const noexcept { return this; }
  const NodePtr& operator*() const noexcept { return *this; }
  explicit operator bool() const noexcept { return w_ != 0; }
  friend bool operator==(NodePtr a, NodePtr b) noexcept { return a.w_ == b.w_; }
  friend bool operator==(NodePtr a, std::nullptr_t) noexcept { return a.w_ == 0; }

  [[nodiscard]] bool isTip() const noexcept { return (w_ & 1) != 0; }
  [[nodiscard]] const TipNode<V>* tip() const noexcept { return reinterpret_cast<const TipNode<V>*>(w_ - 1); }
  [[nodiscard]] const BinNode<V>* bin() const noexcept { return reinterpret_cast<const BinNode<V>*>(w_); }
  // The node's address (its identity).
  [[nodiscard]] const void* get() const noexcept { return reinterpret_cast<const void*>(w_ & ~std::uintptr_t{1}); }
  [[nodiscard]] std::uintptr_t word() const noexcept { return w_; }
  [[nodiscard]] const zelbase::RefCounted* counted() const noexcept {
    return isTip() ? static_cast<const zelbase::RefCounted*>(tip()) : static_cast<const zelbase::RefCounted*>(bin());
  }
  [[nodiscard]] bool soleReference() const noexcept { return counted()->soleReference(); }
  [[nodiscard]] std::size_t useCount() const noexcept { return counted()->useCount(); }

  // The mask of a Bin; 0 for a Tip.
  [[nodiscard]] std::uint64_t mask() const noexcept { return isTip() ? 0 : bin()->mask(); }
  // The prefix of a Bin.
  [[nodiscard]] std::uint64_t prefix() const noexcept { return bin()->prefix(); }
  // The key of a Tip, the prefix of a Bin.
  [[nodiscard]] std::uint64_t key() const noexcept { return isTip() ? tip()->key : bin()->prefix(); }
  // The cell of a Tip.
  [[nodiscard]] const zelbase::Lazy<V>& value() const noexcept { return tip()->value; }
  // The children of a Bin.
  [[nodiscard]] const IntMap<V>& left() const noexcept { return bin()->kids[0]; }
  [[nodiscard]] const IntMap<V>& right() const noexcept { return bin()->kids[1]; }

  // Writable parts of a node that only the caller holds (nodes are never created const).
  [[nodiscard]] zelbase::Lazy<V>& writableValue() const noexcept { return const_cast<TipNode<V>*>(tip())->value; }
  [[nodiscard]] IntMap<V>& writableLeft() const noexcept { return const_cast<BinNode<V>*>(bin())->kids[0]; }
  [[nodiscard]] IntMap<V>& writableRight() const noexcept { return const_cast<BinNode<V>*>(bin())->kids[1]; }

private:
  std::uintptr_t w_ = 0;
};

template <class V>
void IntMap<V>::retain(std::uintptr_t w) noexcept {
  if ((w & 1) != 0) {
    (void)zelbase::Ref<const TipNode<V>>(reinterpret_cast<const TipNode<V>*>(w - 1)).release();
  } else if (w != 0) {
    (void)zelbase::Ref<const BinNode<V>>(reinterpret_cast<const BinNode<V>*>(w)).release();
  }
}
template <class V>
void IntMap<V>::drop(std::uintptr_t w) noexcept {
  if ((w & 1) != 0) {
    zelbase::Ref<const TipNode<V>> r(reinterpret_cast<const TipNode<V>*>(w - 1), zelbase::adoptCount);
  } else {
    zelbase::Ref<const BinNode<V>> r(reinterpret_cast<const BinNode<V>*>(w), zelbase::adoptCount);
  }
}
template <class V>
IntMap<V> IntMap<V>::shared(NodePtr<V> n) noexcept {
  retain(n.word());
  return IntMap(n.word());
}
template <class V>
IntMap<V> IntMap<V>::fresh(TipNode<V>* n) noexcept {
  return IntMap(reinterpret_cast<std::uintptr_t>(zelbase::Ref<const TipNode<V>>(n, zelbase::freshNode).release()) | 1);
}
template <class V>
IntMap<V> IntMap<V>::fresh(BinNode<V>* n) noexcept {
  return IntMap(reinterpret_cast<std::uintptr_t>(zelbase::Ref<const BinNode<V>>(n, zelbase::freshNode).release()));
}
template <class V>
NodePtr<V> IntMap<V>::node() const noexcept {
  return NodePtr<V>(w_);
}
template <class V>
Prefix IntMap<V>::prefix() const noexcept {
  return intFromNat(node().key());
}
template <class V>
Mask IntMap<V>::mask() const noexcept {
  return intFromNat(node().mask());
}
template <class V>
Key IntMap<V>::key() const noexcept {
  return intFromNat(node().key());
}
template <class V>
const zelbase::Lazy<V>& IntMap<V>::value() const noexcept {
  return node().value();
}
template <class V>
const IntMap<V>& IntMap<V>::left() const noexcept {
  return node().left();
}
template <class V>
const IntMap<V>& IntMap<V>::right() const noexcept {
  return node().right();
}

namespace detail {

template <class V>
IntMap<V> tip(std::uint64_t k, zelbase::Lazy<V> x) {
  void* mem = zelbase::poolAllocate(sizeof(TipNode<V>), alignof(TipNode<V>));
  try {
    return IntMap<V>::fresh(::new (mem) TipNode<V>(k, std::move(x)));
  } catch (...) {
    zelbase::poolFree(mem, sizeof(TipNode<V>), alignof(TipNode<V>));
    throw;
  }
}
template <class V>
IntMap<V> binN(std::uint64_t p, std::uint64_t m, IntMap<V> l, IntMap<V> r) {
  void* mem = zelbase::poolAllocate(sizeof(BinNode<V>), alignof(BinNode<V>));
  return IntMap<V>::fresh(::new (mem) BinNode<V>(p, m, std::move(l), std::move(r)));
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
bool negRoot(NodePtr<V> n) noexcept {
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
std::int64_t sizeGo(NodePtr<V> n) noexcept {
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
  return w_ != 0 ? detail::sizeGo(node()) : 0;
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
enum class Distinctness : std::uint8_t { Distinct,
                                         Nondistinct };
inline constexpr Distinctness Distinct = Distinctness::Distinct;
inline constexpr Distinctness Nondistinct = Distinctness::Nondistinct;

// ---------------------------------------------------------------------------------------
// Iteration

namespace detail {

// The current leaf and a stack of the subtrees still to visit in the direction of the last
// step (the children passed by on the way down, the nearest on top), so a step takes the
// top subtree and goes down its first side. The first step in the other direction rebuilds
// the stack by a descent to the current key, as a lookup finds it. A finished iterator has
// no leaf but keeps the root, so it can step back.
template <class V>
class Iterator {
public:
  using iterator_category = std::bidirectional_iterator_tag;
  using iterator_concept = std::bidirectional_iterator_tag;
  using value_type = std::pair<Key, const V&>;
  using difference_type = std::ptrdiff_t;
  using reference = std::pair<Key, const V&>;

  // What operator-> points into: the entry itself, held for the expression.
  class pointer {
  public:
    const reference* operator->() const noexcept { return &e_; }

  private:
    friend class Iterator;
    explicit pointer(reference e) noexcept : e_(e) {}
    reference e_;
  };

  Iterator() noexcept = default;
  Iterator(NodePtr<V> root, bool atEnd) : root_(root), rootSwaps_(negRoot(root)) {
    if (root && !atEnd) enter<true>();
  }
  // Copies take the used part of the stack only (a reverse iterator copies its base at
  // every read).
  Iterator(const Iterator& o) noexcept { copyFrom(o); }
  Iterator& operator=(const Iterator& o) noexcept {
    if (this != &o) copyFrom(o);
    return *this;
  }

  reference operator*() const { return {intFromNat(leaf_.tip()->key), leaf_.tip()->value.force()}; }
  // The entry under the iterator (its value forced), for it->first and it->second.
  pointer operator->() const { return pointer(**this); }
  // The current leaf's key and stored cell.
  [[nodiscard]] Key key() const noexcept { return intFromNat(leaf_.tip()->key); }
  [[nodiscard]] const zelbase::Lazy<V>& cell() const noexcept { return leaf_.tip()->value; }

  Iterator& operator++() {
    step<true>();
    return *this;
  }
  Iterator& operator--() {
    if (!leaf_) {
      if (root_) enter<false>();
      return *this;
    }
    step<false>();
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
  friend bool operator==(const Iterator& a, const Iterator& b) noexcept { return a.leaf_ == b.leaf_; }

private:
  static constexpr int kStack = 66;

  void copyFrom(const Iterator& o) noexcept {
    root_ = o.root_;
    leaf_ = o.leaf_;
    rootSwaps_ = o.rootSwaps_;
    forwards_ = o.forwards_;
    top_ = o.top_;
    for (int i = 0; i < top_; ++i) pending_[static_cast<std::size_t>(i)] = o.pending_[static_cast<std::size_t>(i)];
  }
  // Keeps n for later. A trie built by the map's operations is at most 65 nodes deep; one
  // put together through the raw constructors is checked instead of overrunning the stack.
  // The node is asked for now: on a map built by insertion it lies anywhere, so its fetch
  // overlaps the walk of the side taken.
  void push(NodePtr<V> n) {
    if (top_ == kStack) [[unlikely]]
      zelbase::raise("IntMap: trie deeper than 64 levels");
    pending_[static_cast<std::size_t>(top_++)] = n.word();
    __builtin_prefetch(n.get());
  }
  // Down from n to its first (forwards) or last leaf, which becomes the current one; the
  // other side of every Bin passed is kept for later. Only the root swaps its children, and
  // the root is never entered through here.
  template <bool Forwards>
  void descend(NodePtr<V> n) {
    while (!n.isTip()) {
      const BinNode<V>* b = n.bin();
      push(b->kids[Forwards ? 1 : 0].node());
      n = b->kids[Forwards ? 0 : 1].node();
    }
    leaf_ = n;
  }
  // The root's child visited first in the direction (true: the right one).
  template <bool Forwards>
  [[nodiscard]] bool rootFirstSide() const noexcept {
    return rootSwaps_ == Forwards;
  }
  // To the next (previous) leaf; finished when there is none.
  template <bool Forwards>
  void step() {
    if (!leaf_) return;
    if (forwards_ != Forwards) [[unlikely]]
      restack<Forwards>();
    if (top_ == 0) {
      leaf_ = nullptr;
      return;
    }
    descend<Forwards>(NodePtr<V>(pending_[static_cast<std::size_t>(--top_)]));
  }
  // The stack of the subtrees after (before, backwards) the current leaf: down from the root
  // along its key, keeping each other side that comes later in the direction.
  template <bool Forwards>
  void restack() {
    forwards_ = Forwards;
    top_ = 0;
    if (root_.isTip()) return;
    const std::uint64_t k = leaf_.tip()->key;
    const BinNode<V>* b = root_.bin();
    // At the root the side read first in the direction may be the right one.
    bool laterIsRight = !rootFirstSide<Forwards>();
    for (;;) {
      // Inside a Bin's subtree a key has the mask bit set exactly when it is at least the tag.
      const bool right = k >= b->tag;
      if (right != laterIsRight) push(b->kids[laterIsRight].node());
      const NodePtr<V> n = b->kids[right].node();
      if (n.isTip()) return;
      b = n.bin();
      laterIsRight = Forwards;
    }
  }
  // At the first (forwards) or last leaf of the whole trie.
  template <bool Forwards>
  void enter() {
    forwards_ = Forwards;
    top_ = 0;
    if (root_.isTip()) {
      leaf_ = root_;
      return;
    }
    const bool first = rootFirstSide<Forwards>();
    push(root_.bin()->kids[!first].node());
    descend<Forwards>(root_.bin()->kids[first].node());
  }

  NodePtr<V> root_ = nullptr;
  NodePtr<V> leaf_ = nullptr;  // null when finished
  bool rootSwaps_ = false;  // the root carries the sign bit: its right child comes first
  bool forwards_ = true;  // the stack holds what comes after the current leaf
  int top_ = 0;
  // The nodes' words; only the first top_ entries are ever read.
  std::array<std::uintptr_t, kStack> pending_;
};

}  // namespace detail

template <class V>
typename IntMap<V>::const_iterator IntMap<V>::begin() const {
  return const_iterator(node(), false);
}
template <class V>
typename IntMap<V>::const_iterator IntMap<V>::end() const {
  return const_iterator(node(), true);
}

}  // namespace vorel::Data::IntMap::Internal
