#pragma once
// Part of the module vorel::Data::IntMap::Internal (included by Internal.hpp): the key
// arithmetic, the nodes and the trie shape, the variants' constructors (Bin, Tip, link,
// bin), size, the records the builders and views return, and iteration.
//
// Representation: a subtree is a leaf (key, value cell) held by value in its parent Bin's
// child (or in the map itself) or a BinNode (two children, then prefix and mask in one tag
// word); a child's own words tell the variants apart (a reference to a Bin marks the byte
// where a cell keeps its ready flag). The iterator keeps the path of Bins from the root in
// place of parent pointers.
// Recursion: walks go down the height of the trie only, which the key width bounds (at
// most 64 inner levels), never along the number of entries; the iterator's path holds at
// most 64 Bins.

#include <array>
#include <bit>
#include <compare>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <new>
#include <optional>
#include <ostream>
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

// Where a zelbase::Lazy<V> keeps its ready flag: the byte after its value (the last member,
// padded to the cell's alignment). A leaf's cell holds 0 or 1 there; a reference to a Bin
// holds binMark, which no cell does.
template <class V>
inline constexpr std::size_t readyOffset = sizeof(zelbase::Lazy<V>) - alignof(zelbase::Lazy<V>);
inline constexpr unsigned char binMark = 2;
}  // namespace detail

// A subtree is empty, a leaf or an inner node (a Bin). A leaf is its key and its value cell
// (a zelbase::Lazy<V>), held by value wherever it is referenced: in a map's root or in the
// child of a Bin. Only Bins are nodes of their own: two children, then the tag (the prefix
// with the mask bit set) and the count, 64 bytes in the pool for values of up to a word (one
// cache line: the pool aligns blocks of 64 bytes to lines). A reference to a Bin (empty: a
// null address) keeps the Bin's tag where a leaf keeps its key and the Bin's address where a
// leaf's cell keeps its value, and marks the word of the cell's ready flag (binMark there),
// so a child reads as a leaf or a Bin from its own words and a lookup reads one child per
// level: the next Bin's tag and address, or the leaf.
template <class V>
class IntMap {
  using Cell = zelbase::Lazy<V>;
  static constexpr bool nothrowCopy = std::is_nothrow_copy_constructible_v<V>;
  static constexpr bool nothrowMove = std::is_nothrow_move_constructible_v<V>;
  static constexpr bool relocatable = std::is_trivially_copyable_v<V>;
  static_assert(detail::readyOffset<V> >= sizeof(std::uintptr_t), "a cell holds a Bin's address before its flag");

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
  IntMap() noexcept { setRef(0, 0); }
  // The map of the listed pairs; the last pair of a key wins (fromList).
  IntMap(std::initializer_list<std::pair<Key, zelbase::Lazy<V>>> entries);
  IntMap(const IntMap& o) noexcept(nothrowCopy) : k_(o.k_) {
    if (o.isLeafForm()) {
      ::new (static_cast<void*>(cell_)) Cell(o.cell());
    } else {
      copyRefWords(o);
      retain(o.address());
    }
  }
  IntMap(IntMap&& o) noexcept(nothrowMove) : k_(o.k_) { takeFrom(o); }
  ~IntMap() { destroy(); }
  IntMap& operator=(const IntMap& o) noexcept(nothrowCopy) {
    if (this != &o) {
      IntMap copy(o);
      destroy();
      k_ = copy.k_;
      takeFrom(copy);
    }
    return *this;
  }
  IntMap& operator=(IntMap&& o) noexcept(nothrowMove) {
    if (this != &o) {
      // o may live under this map's root: it is taken out before the root goes.
      IntMap taken(std::move(o));
      destroy();
      k_ = taken.k_;
      takeFrom(taken);
    }
    return *this;
  }

  // A copy of the subtree seen through n (a leaf is copied, a Bin gets a count).
  [[nodiscard]] static IntMap shared(NodePtr<V> n) noexcept(nothrowCopy);
  // The map whose root is n, taking over the node's first count (a node fresh from `new`).
  [[nodiscard]] static IntMap fresh(BinNode<V>* n) noexcept;
  // A leaf.
  [[nodiscard]] static IntMap leaf(std::uint64_t k, zelbase::Lazy<V> x) noexcept(nothrowMove) {
    return IntMap(k, std::move(x));
  }

  [[nodiscard]] Kind kind() const noexcept {
    return isLeafForm() ? Kind::Tip : (address() == 0 ? Kind::Nil : Kind::Bin);
  }
  [[nodiscard]] bool isNil() const noexcept { return !isLeafForm() && address() == 0; }
  [[nodiscard]] bool isTip() const noexcept { return isLeafForm(); }
  [[nodiscard]] bool isBin() const noexcept { return !isLeafForm() && address() != 0; }

  // The fields of the root (only for the variant that has them).
  [[nodiscard]] Prefix prefix() const noexcept;
  [[nodiscard]] Mask mask() const noexcept;
  [[nodiscard]] Key key() const noexcept;
  [[nodiscard]] const zelbase::Lazy<V>& value() const noexcept;
  [[nodiscard]] const IntMap& left() const noexcept;
  [[nodiscard]] const IntMap& right() const noexcept;

  // The root seen without a count (a root leaf is seen in this object).
  [[nodiscard]] NodePtr<V> node() const noexcept;
  [[nodiscard]] NodePtr<V> ref() const noexcept { return node(); }
  // The very same map object: the same root Bin, or both empty. A leaf is held by value and
  // has no identity: two maps of one leaf are the same object when they hold the same key
  // and the same cell words (the same deferred computation, or a ready value of the same
  // bytes).
  [[nodiscard]] bool same(const IntMap& o) const noexcept {
    if (isLeafForm() != o.isLeafForm()) return false;
    if (!isLeafForm()) return address() == o.address();
    return k_ == o.k_ && (this == &o || __builtin_memcmp(cell_, o.cell_, detail::readyOffset<V> + 1) == 0);
  }

  // The number of entries (a walk: the count is not stored).
  [[nodiscard]] std::int64_t size() const noexcept;
  [[nodiscard]] bool empty() const noexcept { return isNil(); }
  [[nodiscard]] bool contains(Key k) const noexcept;
  // The value at k, evaluated, as a reference into the map (valid while a map holding the
  // entry lives); raises the error of `!` when k is absent.
  [[nodiscard]] const V& at(Key k, zelbase::SourceLocation where = zelbase::SourceLocation::current()) const;

  // Ascending signed key order; each step yields (key, value) with the value forced.
  [[nodiscard]] const_iterator begin() const;
  [[nodiscard]] const_iterator end() const;
  [[nodiscard]] const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
  [[nodiscard]] const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }

  // The raw words, for descents: a leaf's key or a Bin's tag; a Bin's address.
  [[nodiscard]] std::uint64_t keyOrTag() const noexcept { return k_; }
  [[nodiscard]] std::uintptr_t address() const noexcept {
    std::uintptr_t a;
    __builtin_memcpy(&a, cell_, sizeof a);
    return a;
  }
  [[nodiscard]] bool isLeafForm() const noexcept { return cell_[detail::readyOffset<V>] != detail::binMark; }
  [[nodiscard]] const zelbase::Lazy<V>& cell() const noexcept {
    return *std::launder(reinterpret_cast<const Cell*>(cell_));
  }
  [[nodiscard]] zelbase::Lazy<V>& writableCell() noexcept { return *std::launder(reinterpret_cast<Cell*>(cell_)); }

private:
  IntMap(std::uint64_t k, Cell x) noexcept(nothrowMove) : k_(k) { ::new (static_cast<void*>(cell_)) Cell(std::move(x)); }
  struct RefTo {};
  IntMap(RefTo, std::uint64_t tag, std::uintptr_t a) noexcept { setRef(tag, a); }
  // The words of a reference to a Bin (address 0: the empty map).
  void setRef(std::uint64_t tag, std::uintptr_t a) noexcept {
    k_ = tag;
    __builtin_memset(cell_, 0, sizeof cell_);
    __builtin_memcpy(cell_, &a, sizeof a);
    cell_[detail::readyOffset<V>] = detail::binMark;
  }
  void copyRefWords(const IntMap& o) noexcept { __builtin_memcpy(cell_, o.cell_, sizeof cell_); }
  // Moves o's root into this object (k_ already copied) and leaves o empty.
  void takeFrom(IntMap& o) noexcept(nothrowMove) {
    if constexpr (relocatable) {
      // A cell of a trivially copyable value moves as its words (a deferred cell's count
      // goes with its address), so the words are taken whatever the variant.
      copyRefWords(o);
    } else if (o.isLeafForm()) {
      ::new (static_cast<void*>(cell_)) Cell(std::move(o.writableCell()));
      o.writableCell().~Cell();
    } else {
      copyRefWords(o);
    }
    o.setEmpty();
  }
  // The empty map's words, written over a root already given up (k_ is not read).
  void setEmpty() noexcept {
    const std::uintptr_t zero = 0;
    __builtin_memcpy(cell_, &zero, sizeof zero);
    cell_[detail::readyOffset<V>] = detail::binMark;
  }
  void destroy() noexcept {
    if (isLeafForm()) {
      writableCell().~Cell();
    } else if (const std::uintptr_t a = address(); a != 0) {
      drop(a);
    }
  }
  static void retain(std::uintptr_t a) noexcept;
  // Gives back the count held on the Bin at a (never 0).
  static void drop(std::uintptr_t a) noexcept;

  // A leaf's key, a Bin's tag (0 for the empty map).
  std::uint64_t k_;
  // A leaf's cell; or a Bin's address (0 for the empty map) with binMark at the flag's byte.
  alignas(Cell) unsigned char cell_[sizeof(Cell)];
};

// The children first (a descent reads the chosen child's words only), then tag and count.
namespace detail {
template <class V>
struct BinFields {
  BinFields(std::uint64_t p, std::uint64_t m, IntMap<V>&& l, IntMap<V>&& r) noexcept(std::is_nothrow_move_constructible_v<V>)
      : kids{std::move(l), std::move(r)}, tag(p | m) {}
  // A Bin of the given tag over children copied or moved from l and r.
  template <class L, class R>
  BinFields(std::uint64_t t, L&& l, R&& r) : kids{std::forward<L>(l), std::forward<R>(r)}, tag(t) {}
  IntMap<V> kids[2];
  std::uint64_t tag;
};
}  // namespace detail

template <class V>
struct BinNode final : detail::BinFields<V>, zelbase::RefCounted {
  BinNode(std::uint64_t p, std::uint64_t m, IntMap<V>&& l, IntMap<V>&& r) noexcept(std::is_nothrow_move_constructible_v<V>)
      : detail::BinFields<V>(p, m, std::move(l), std::move(r)) {}
  template <class L, class R>
  BinNode(std::uint64_t t, L&& l, R&& r) : detail::BinFields<V>(t, std::forward<L>(l), std::forward<R>(r)) {}
  BinNode(const BinNode&) = delete;
  BinNode& operator=(const BinNode&) = delete;
  static void operator delete(void* p, std::size_t n) noexcept { zelbase::poolFree(p, n); }
  [[nodiscard]] std::uint64_t mask() const noexcept { return this->tag & (0 - this->tag); }
  [[nodiscard]] std::uint64_t prefix() const noexcept { return this->tag & (this->tag - 1); }
};

// A subtree seen without a count: read like a pointer to a node (`n->isTip()`, `n->key()`,
// a truth test, comparison), so walks pass it around as they would a plain pointer. Its
// word is a Bin's address, or the address of the object holding a leaf (a Bin's child or a
// map) with bit 0 set, so a view of a leaf is valid while the object holding it lives.
template <class V>
class NodePtr {
public:
  NodePtr() noexcept = default;
  NodePtr(std::nullptr_t) noexcept {}
  explicit NodePtr(std::uintptr_t w) noexcept : w_(w) {}
  explicit NodePtr(const BinNode<V>* b) noexcept : w_(reinterpret_cast<std::uintptr_t>(b)) {}
  // The subtree a map or child holds.
  explicit NodePtr(const IntMap<V>& t) noexcept
      : w_(t.isLeafForm() ? reinterpret_cast<std::uintptr_t>(&t) | 1 : t.address()) {}

  const NodePtr* operator->() const noexcept { return this; }
  const NodePtr& operator*() const noexcept { return *this; }
  explicit operator bool() const noexcept { return w_ != 0; }
  friend bool operator==(NodePtr a, NodePtr b) noexcept { return a.w_ == b.w_; }
  friend bool operator==(NodePtr a, std::nullptr_t) noexcept { return a.w_ == 0; }

  [[nodiscard]] bool isTip() const noexcept { return (w_ & 1) != 0; }
  // The object holding a leaf.
  [[nodiscard]] const IntMap<V>* leaf() const noexcept { return reinterpret_cast<const IntMap<V>*>(w_ - 1); }
  [[nodiscard]] const BinNode<V>* bin() const noexcept { return reinterpret_cast<const BinNode<V>*>(w_); }
  // The node's identity, not for reading through: the Bin's address, or the address of the
  // object holding the leaf with bit 0 set (a leaf in a Bin's first child shares the Bin's
  // address).
  [[nodiscard]] const void* get() const noexcept { return reinterpret_cast<const void*>(w_); }
  [[nodiscard]] std::uintptr_t word() const noexcept { return w_; }
  // Nobody else sees what the reference holding this subtree holds: a leaf is held by value,
  // a Bin has no other count (an acquire load, as zelbase::RefCounted::soleReference).
  [[nodiscard]] bool soleReference() const noexcept { return isTip() || bin()->soleReference(); }

  // The mask of a Bin; 0 for a Tip.
  [[nodiscard]] std::uint64_t mask() const noexcept { return isTip() ? 0 : bin()->mask(); }
  // The prefix of a Bin.
  [[nodiscard]] std::uint64_t prefix() const noexcept { return bin()->prefix(); }
  // The key of a Tip, the prefix of a Bin.
  [[nodiscard]] std::uint64_t key() const noexcept { return isTip() ? leaf()->keyOrTag() : bin()->prefix(); }
  // The cell of a Tip.
  [[nodiscard]] const zelbase::Lazy<V>& value() const noexcept { return leaf()->cell(); }
  // The children of a Bin.
  [[nodiscard]] const IntMap<V>& left() const noexcept { return bin()->kids[0]; }
  [[nodiscard]] const IntMap<V>& right() const noexcept { return bin()->kids[1]; }

  // Writable parts of a subtree that only the caller holds (nodes are never created const).
  [[nodiscard]] zelbase::Lazy<V>& writableValue() const noexcept { return const_cast<IntMap<V>*>(leaf())->writableCell(); }
  [[nodiscard]] IntMap<V>& writableLeft() const noexcept { return const_cast<BinNode<V>*>(bin())->kids[0]; }
  [[nodiscard]] IntMap<V>& writableRight() const noexcept { return const_cast<BinNode<V>*>(bin())->kids[1]; }

private:
  std::uintptr_t w_ = 0;
};

template <class V>
void IntMap<V>::retain(std::uintptr_t a) noexcept {
  if (a != 0) (void)zelbase::Ref<const BinNode<V>>(reinterpret_cast<const BinNode<V>*>(a)).release();
}
template <class V>
void IntMap<V>::drop(std::uintptr_t a) noexcept {
  zelbase::Ref<const BinNode<V>> r(reinterpret_cast<const BinNode<V>*>(a), zelbase::adoptCount);
}
template <class V>
IntMap<V> IntMap<V>::shared(NodePtr<V> n) noexcept(nothrowCopy) {
  if (n.isTip()) return *n.leaf();
  if (!n) return IntMap();
  retain(n.word());
  return IntMap(RefTo{}, n.bin()->tag, n.word());
}
template <class V>
IntMap<V> IntMap<V>::fresh(BinNode<V>* n) noexcept {
  return IntMap(RefTo{}, n->tag, reinterpret_cast<std::uintptr_t>(zelbase::Ref<const BinNode<V>>(n, zelbase::freshNode).release()));
}
template <class V>
NodePtr<V> IntMap<V>::node() const noexcept {
  return NodePtr<V>(*this);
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
  return cell();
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
  return IntMap<V>::leaf(k, std::move(x));
}
template <class V>
IntMap<V> binN(std::uint64_t p, std::uint64_t m, IntMap<V> l, IntMap<V> r) {
  void* mem = zelbase::poolAllocate(sizeof(BinNode<V>));
  if constexpr (std::is_nothrow_move_constructible_v<V>) {
    return IntMap<V>::fresh(::new (mem) BinNode<V>(p, m, std::move(l), std::move(r)));
  } else {
    try {
      return IntMap<V>::fresh(::new (mem) BinNode<V>(p, m, std::move(l), std::move(r)));
    } catch (...) {
      zelbase::poolFree(mem, sizeof(BinNode<V>));
      throw;
    }
  }
}
// A copy of the Bin p with the child on one side (right or left) replaced by t: the other
// child is copied into the new Bin in place.
template <class V>
IntMap<V> rebinN(const BinNode<V>* p, IntMap<V>&& t, bool right) {
  void* mem = zelbase::poolAllocate(sizeof(BinNode<V>));
  try {
    BinNode<V>* b = right ? ::new (mem) BinNode<V>(p->tag, p->kids[0], std::move(t))
                          : ::new (mem) BinNode<V>(p->tag, std::move(t), p->kids[1]);
    return IntMap<V>::fresh(b);
  } catch (...) {
    zelbase::poolFree(mem, sizeof(BinNode<V>));
    throw;
  }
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
  return !isNil() ? detail::sizeGo(node()) : 0;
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

// The Bins from the root to the current leaf, the side taken at each (one bit a level) and
// the leaf's slot in its parent Bin; a finished iterator has no leaf but keeps the root, so
// it can step back. A map whose root is a leaf is copied into the iterator, so the iterator
// (and what it yields) stays valid after the map object goes; otherwise it reads Bins,
// valid while a map holding them lives.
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
  Iterator(const IntMap<V>& root, bool atEnd) {
    if (root.isTip()) {
      own_ = root;
      if (!atEnd) leaf_ = &own_;
    } else if (root.isBin()) {
      rootBin_ = root.node().bin();
      rootSwaps_ = negRoot(root.node());
      if (!atEnd) descend(rootBin_, true);
    }
  }
  Iterator(const Iterator& o) : own_(o.own_) { copyPlace(o); }
  Iterator(Iterator&& o) noexcept(std::is_nothrow_move_constructible_v<V>) : own_(std::move(o.own_)) { copyPlace(o); }
  Iterator& operator=(const Iterator& o) {
    if (this != &o) {
      own_ = o.own_;
      copyPlace(o);
    }
    return *this;
  }
  Iterator& operator=(Iterator&& o) noexcept(std::is_nothrow_move_constructible_v<V>) {
    if (this != &o) {
      own_ = std::move(o.own_);
      copyPlace(o);
    }
    return *this;
  }
  ~Iterator() = default;

  reference operator*() const { return {intFromNat(leaf_->keyOrTag()), leaf_->cell().force()}; }
  // The entry under the iterator (its value forced), for it->first and it->second.
  pointer operator->() const { return pointer(**this); }
  // The current leaf's key and stored cell.
  [[nodiscard]] Key key() const noexcept { return intFromNat(leaf_->keyOrTag()); }
  [[nodiscard]] const zelbase::Lazy<V>& cell() const noexcept { return leaf_->cell(); }

  Iterator& operator++() { return step(true); }
  Iterator& operator--() {
    if (!leaf_) {
      if (rootBin_) descend(rootBin_, false);
      else if (own_.isTip())
        leaf_ = &own_;
      return *this;
    }
    return step(false);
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
  // Iterators over one map compare by the entry they stand at (keys are unique).
  friend bool operator==(const Iterator& a, const Iterator& b) noexcept {
    if (!a.leaf_ || !b.leaf_) return !a.leaf_ && !b.leaf_;
    return a.leaf_->keyOrTag() == b.leaf_->keyOrTag();
  }

private:
  // The place in the trie, taken from o; a root leaf is seen in this iterator's own copy.
  void copyPlace(const Iterator& o) noexcept {
    rootBin_ = o.rootBin_;
    rootSwaps_ = o.rootSwaps_;
    depth_ = o.depth_;
    second_ = o.second_;
    path_ = o.path_;
    leaf_ = (o.leaf_ && own_.isTip()) ? &own_ : o.leaf_;
  }
  [[nodiscard]] static std::uint64_t below(int d) noexcept {
    return d >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << d) - 1;
  }
  // To the next leaf in the direction: back to the deepest Bin on the path where the child
  // taken is not the last one that way, then down its other child.
  Iterator& step(bool forward) {
    const std::uint64_t open = (forward ? ~second_ : second_) & below(depth_);
    if (open == 0) {
      depth_ = 0;
      leaf_ = nullptr;
      return *this;
    }
    const int d = 63 - std::countl_zero(open);
    second_ ^= std::uint64_t{1} << d;
    depth_ = d + 1;
    const bool right = forward != (d == 0 && rootSwaps_);
    down(&path_[static_cast<std::size_t>(d)]->kids[right], forward);
    return *this;
  }
  // From the root to its first (toFirst) or last leaf.
  void descend(const BinNode<V>* root, bool toFirst) {
    path_[0] = root;
    depth_ = 1;
    second_ = toFirst ? 0 : 1;
    down(&root->kids[toFirst == rootSwaps_], toFirst);
  }
  // Below the root the first child in signed order is the left one.
  void down(const IntMap<V>* t, bool toFirst) {
    second_ = toFirst ? (second_ & below(depth_)) : (second_ | ~below(depth_));
    while (!t->isLeafForm()) {
      // A trie built by the map's operations is at most 64 Bins deep; one put together
      // through the raw constructors is checked instead of overrunning the path.
      if (static_cast<std::size_t>(depth_) == path_.size()) zelbase::raise("IntMap: trie deeper than 64 levels");
      const BinNode<V>* b = reinterpret_cast<const BinNode<V>*>(t->address());
      path_[static_cast<std::size_t>(depth_++)] = b;
      t = &b->kids[!toFirst];
    }
    leaf_ = t;
  }

  IntMap<V> own_;  // a root leaf's copy
  const BinNode<V>* rootBin_ = nullptr;  // the root, when a Bin
  const IntMap<V>* leaf_ = nullptr;  // the current leaf's slot; null when finished
  bool rootSwaps_ = false;  // the root carries the sign bit: its right child comes first
  int depth_ = 0;
  std::uint64_t second_ = 0;  // bit d: the child of path_[d] taken is its second in signed order
  std::array<const BinNode<V>*, 64> path_{};
};

}  // namespace detail

template <class V>
typename IntMap<V>::const_iterator IntMap<V>::begin() const {
  return const_iterator(*this, false);
}
template <class V>
typename IntMap<V>::const_iterator IntMap<V>::end() const {
  return const_iterator(*this, true);
}

}  // namespace vorel::Data::IntMap::Internal
