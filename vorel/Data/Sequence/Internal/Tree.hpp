#pragma once
// The finger trees of sequences, for vorel/Data/Sequence/Internal.hpp: digits, the tree
// records (Single and Deep) with what descents keep in them, the sizes of items, digits and
// trees, and the builders of records and nodes that keep those sizes.

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <new>
#include <type_traits>
#include <utility>

#include "zelbase/Lazy.hpp"
#include "zelbase/Pool.hpp"
#include "zelbase/Ref.hpp"
#include "vorel/Data/Sequence/Internal/Node.hpp"

namespace vorel::Data::Sequence::Internal {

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
