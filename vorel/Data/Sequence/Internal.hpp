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

#include <algorithm>
#include <atomic>
#include <bit>
#include <compare>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <new>
#include <optional>
#include <ranges>
#include <type_traits>
#include <utility>
#include <vector>

#include "zelbase/Error.hpp"
#include "zelbase/Lazy.hpp"
#include "zelbase/Ref.hpp"

namespace vorel::Data::Sequence::Internal {

// ---------------------------------------------------------------------------------------
// Items, nodes, digits, trees

template <class T> struct Node;
template <class T> using NodeRef = zelbase::Ref<const Node<T>>;
template <class T> using Elem = zelbase::Lazy<T>;
template <class T> using NodeItem = zelbase::Lazy<NodeRef<T>>;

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

// A node of any level below the top: its cached size and two or three children.
template <class T>
struct Node final : zelbase::RefCounted {
  Node(std::int64_t s, Elem<T> a, Elem<T> b) : size(s), arity(2), leaf(true) {
    new (&u.e[0]) Elem<T>(std::move(a));
    new (&u.e[1]) Elem<T>(std::move(b));
  }
  Node(std::int64_t s, Elem<T> a, Elem<T> b, Elem<T> c) : size(s), arity(3), leaf(true) {
    new (&u.e[0]) Elem<T>(std::move(a));
    new (&u.e[1]) Elem<T>(std::move(b));
    new (&u.e[2]) Elem<T>(std::move(c));
  }
  Node(std::int64_t s, NodeItem<T> a, NodeItem<T> b) : size(s), arity(2), leaf(false) {
    new (&u.n[0]) NodeItem<T>(std::move(a));
    new (&u.n[1]) NodeItem<T>(std::move(b));
    noteChildSizes();
  }
  Node(std::int64_t s, NodeItem<T> a, NodeItem<T> b, NodeItem<T> c) : size(s), arity(3), leaf(false) {
    new (&u.n[0]) NodeItem<T>(std::move(a));
    new (&u.n[1]) NodeItem<T>(std::move(b));
    new (&u.n[2]) NodeItem<T>(std::move(c));
    noteChildSizes();
  }
  // An inner node whose children's ends are known to the builder (0 when not known).
  Node(std::int64_t s, ChildEnds e, NodeItem<T> a, NodeItem<T> b) : size(s), arity(2), leaf(false) {
    new (&u.n[0]) NodeItem<T>(std::move(a));
    new (&u.n[1]) NodeItem<T>(std::move(b));
    setChildEnds(e);
  }
  Node(std::int64_t s, ChildEnds e, NodeItem<T> a, NodeItem<T> b, NodeItem<T> c) : size(s), arity(3), leaf(false) {
    new (&u.n[0]) NodeItem<T>(std::move(a));
    new (&u.n[1]) NodeItem<T>(std::move(b));
    new (&u.n[2]) NodeItem<T>(std::move(c));
    setChildEnds(e);
  }
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;
  ~Node() {
    for (int i = 0; i < arity; ++i) {
      if (leaf) u.e[i].~Elem<T>();
      else u.n[i].~NodeItem<T>();
    }
  }

  // The children as items of the level above (Elem<T> when leaf, NodeItem<T> otherwise).
  template <class Item>
  const Item* items() const noexcept {
    if constexpr (isElemLevel<T, Item>) return u.e;
    else return u.n;
  }
  bool isNode3() const noexcept { return arity == 3; }

  // The element counts before the second and the third child of an inner node (the first
  // child's size, and the first two children's), when known: both are read when the node is
  // built from evaluated children whose sizes fit in 24 bits, and are 0 otherwise (a child
  // counts at least 1). They live in the bytes after `leaf`, so a node keeps its size.
  bool hasChildEnds() const noexcept { return childEnd0() != 0; }
  // Both ends in one word: the first in the low 24 bits, the second above; 0 when unknown.
  std::uint64_t packedEnds() const noexcept {
    if constexpr (std::endian::native == std::endian::little) {
      std::uint64_t v = 0;
      std::memcpy(&v, ends_, sizeof ends_);
      return v;
    } else {
      std::uint64_t v = 0;
      for (int k = 0; k < 6; ++k) v |= std::uint64_t{ends_[k]} << (8 * k);
      return v;
    }
  }
  ChildEnds childEnds() const noexcept { return {childEnd0(), childEnd1()}; }
  std::int64_t childEnd0() const noexcept { return static_cast<std::int64_t>(packedEnds() & 0xFFFFFF); }
  std::int64_t childEnd1() const noexcept { return static_cast<std::int64_t>(packedEnds() >> 24); }

  std::int64_t size;
  std::uint8_t arity;  // 2 (Node2) or 3 (Node3)
  bool leaf;           // the children are elements

private:
  // Ready children only: a child in a cell (evaluated or not) leaves the ends unknown.
  void noteChildSizes() noexcept {
    if (!u.n[0].isReady() || !u.n[1].isReady()) return;
    const std::uint64_t a = static_cast<std::uint64_t>(u.n[0].force()->size);
    setChildEnds({static_cast<std::int64_t>(a), static_cast<std::int64_t>(a + static_cast<std::uint64_t>(u.n[1].force()->size))});
  }
  void setChildEnds(ChildEnds e) noexcept {
    const std::uint64_t a = static_cast<std::uint64_t>(e.e0), ab = static_cast<std::uint64_t>(e.e1);
    if (a == 0 || a >= ab || ab >= (std::uint64_t{1} << 24)) return;
    const std::uint64_t packed = a | ab << 24;
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(ends_, &packed, sizeof ends_);
    } else {
      for (int k = 0; k < 6; ++k) ends_[k] = static_cast<std::uint8_t>(packed >> (8 * k));
    }
  }
  std::uint8_t ends_[6] = {0, 0, 0, 0, 0, 0};

public:
  union U {
    U() noexcept {}
    ~U() {}
    Elem<T> e[3];
    NodeItem<T> n[3];
  } u;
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

// One to four items stored in place (a Digit caches no size). An empty digit only occurs
// as the unused suffix of a Single record.
template <class Item>
class Digit {
public:
  Digit() noexcept = default;
  Digit(const DigitItems<Item>& xs) {
    for (int i = 0; i < xs.n; ++i) push(*xs.p[i]);
  }
  Digit(std::initializer_list<Item> xs) {
    for (const Item& x : xs) push(x);
  }
  Digit(const Item* first, int n) {
    for (int i = 0; i < n; ++i) push(first[i]);
  }
  Digit(const Digit& o) {
    for (int i = 0; i < o.n_; ++i) push(o[i]);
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
  Item& at(int i) noexcept { return *std::launder(reinterpret_cast<Item*>(buf_) + i); }
  void clear() noexcept {
    for (int i = 0; i < n_; ++i) at(i).~Item();
    n_ = 0;
  }

  alignas(Item) unsigned char buf_[4 * sizeof(Item)];
  std::uint8_t n_ = 0;
};

template <class T, class Item> struct TreeRec;

// A finger tree over items of one kind: EmptyT (null), Single or Deep.
template <class T, class Item>
class FingerTree {
public:
  using Rec = TreeRec<T, Item>;
  using Middle = FingerTree<T, NodeItem<T>>;
  enum class Kind : std::uint8_t { EmptyT, Single, Deep };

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
// - `skip`, `skipOff` (node level only): a record kSpineSkip levels down the chain of
//   middles, whose elements start at `skipOff` in this record's. A descent whose offset falls
//   inside it jumps there at once.
// Both are published with release and read with acquire (`skipOff` is written before `skip`);
// a record owns what they point to through its evaluated middles, which never change, and
// every thread that fills one stores the same values.
template <class T> using NodeRec = TreeRec<T, NodeItem<T>>;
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
struct TreeRec final : zelbase::RefCounted {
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

template <class T> using ElemTree = FingerTree<T, Elem<T>>;
template <class T> using NodeTree = FingerTree<T, NodeItem<T>>;
template <class T> using LazyNodeTree = zelbase::Lazy<NodeTree<T>>;

// ---------------------------------------------------------------------------------------
// Sizes and builders

// The number of elements under an item: 1 for an element (never forced), the cached size
// of a node (the node is forced).
template <class T>
[[nodiscard]] std::int64_t sizeOf(const Elem<T>&) noexcept { return 1; }
template <class T, class Item>
[[nodiscard]] std::int64_t itemSize(const Item& x) {
  if constexpr (isElemLevel<T, Item>) return 1;
  else return x.force()->size;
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

// `Single`: the item stored as passed in.
template <class T, class Item>
[[nodiscard]] FingerTree<T, Item> single(Item x) {
  return FingerTree<T, Item>(zelbase::makeRef<const TreeRec<T, Item>>(std::move(x)));
}
// `Deep`: the fields as given; the size is not checked. The digits may be given as Digits or
// as DigitItems (built in place).
template <class T, class Item, class P, class M, class F>
[[nodiscard]] FingerTree<T, Item> deep(std::int64_t s, P&& pr, M&& m, F&& sf) {
  return FingerTree<T, Item>(
      zelbase::makeRef<const TreeRec<T, Item>>(s, std::forward<P>(pr), std::forward<M>(m), std::forward<F>(sf)));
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
    return NodeItem<T>(NodeRef<T>(new Node<T>(2, std::move(a), std::move(b))));
  } else {
    if (a.isEvaluated() && b.isEvaluated()) {
      const std::int64_t sa = a.force()->size;
      std::int64_t s = detail::wrapAdd(sa, b.force()->size);
      return NodeItem<T>(NodeRef<T>(new Node<T>(s, ChildEnds{sa, s}, std::move(a), std::move(b))));
    }
    return NodeItem<T>::apply(
        [a, b](const NodeRef<T>& x, const NodeRef<T>& y) {
          const std::int64_t s = detail::wrapAdd(x->size, y->size);
          return NodeRef<T>(new Node<T>(s, ChildEnds{x->size, s}, a, b));
        },
        a, b);
  }
}
template <class T, class Item>
[[nodiscard]] NodeItem<T> mkNode3(Item a, Item b, Item c) {
  if constexpr (isElemLevel<T, Item>) {
    return NodeItem<T>(NodeRef<T>(new Node<T>(3, std::move(a), std::move(b), std::move(c))));
  } else {
    if (a.isEvaluated() && b.isEvaluated() && c.isEvaluated()) {
      const std::int64_t sa = a.force()->size;
      const std::int64_t sab = detail::wrapAdd(sa, b.force()->size);
      std::int64_t s = detail::wrapAdd(sab, c.force()->size);
      return NodeItem<T>(NodeRef<T>(new Node<T>(s, ChildEnds{sa, sab}, std::move(a), std::move(b), std::move(c))));
    }
    return NodeItem<T>::apply(
        [a, b, c](const NodeRef<T>& x, const NodeRef<T>& y, const NodeRef<T>& z) {
          const std::int64_t sab = detail::wrapAdd(x->size, y->size);
          return NodeRef<T>(new Node<T>(detail::wrapAdd(sab, z->size), ChildEnds{x->size, sab}, a, b, c));
        },
        a, b, c);
  }
}

// The digit of a node's children (Two or Three).
template <class T, class Item>
[[nodiscard]] Digit<Item> nodeToDigit(const Node<T>& n) {
  return Digit<Item>(n.template items<Item>(), n.arity);
}

// ---------------------------------------------------------------------------------------
// Adding at the ends

template <class T, class Item>
[[nodiscard]] FingerTree<T, Item> consTree(Item a, const FingerTree<T, Item>& t);
template <class T, class Item>
[[nodiscard]] FingerTree<T, Item> snocTree(const FingerTree<T, Item>& t, Item a);

// `consTree`: the item added at the left end. Elements are never forced; a node is forced
// where its size is read. A full prefix sends three items one level down as a deferred
// push onto the (forced) old middle.
template <class T, class Item>
[[nodiscard]] FingerTree<T, Item> consTree(Item a, const FingerTree<T, Item>& t) {
  using D = Digit<Item>;
  if (t.isEmpty()) return single<T, Item>(std::move(a));
  if (t.isSingle()) {
    std::int64_t s;
    if constexpr (isElemLevel<T, Item>) {
      s = 2;
    } else {
      std::int64_t sa = itemSize<T, Item>(a);
      s = detail::wrapAdd(sa, itemSize<T, Item>(t.item()));
    }
    return deep<T, Item>(s, D{std::move(a)}, LazyNodeTree<T>(), D{t.item()});
  }
  const D& pr = t.prefix();
  if (pr.size() < 4) {
    std::int64_t s;
    if constexpr (isElemLevel<T, Item>) s = checkedLength(t.cachedSize(), 1);
    else s = detail::wrapAdd(itemSize<T, Item>(a), t.cachedSize());
    DigitItems<Item> np;
    np.add(a);
    for (int i = 0; i < pr.size(); ++i) np.add(pr[i]);
    return deep<T, Item>(s, np, t.middle(), t.suffix());
  }
  const NodeTree<T>& m = t.middle().force();
  std::int64_t s;
  if constexpr (isElemLevel<T, Item>) s = checkedLength(t.cachedSize(), 1);
  else s = detail::wrapAdd(itemSize<T, Item>(a), t.cachedSize());
  NodeItem<T> pushed = mkNode3<T, Item>(pr[1], pr[2], pr[3]);
  LazyNodeTree<T> nm = LazyNodeTree<T>::defer([pushed = std::move(pushed), m]() { return consTree<T, NodeItem<T>>(pushed, m); });
  return deep<T, Item>(s, DigitItems<Item>().add(a).add(pr[0]), std::move(nm), t.suffix());
}

// `snocTree`: the mirror image of consTree.
template <class T, class Item>
[[nodiscard]] FingerTree<T, Item> snocTree(const FingerTree<T, Item>& t, Item a) {
  using D = Digit<Item>;
  if (t.isEmpty()) return single<T, Item>(std::move(a));
  if (t.isSingle()) {
    std::int64_t s;
    if constexpr (isElemLevel<T, Item>) {
      s = 2;
    } else {
      std::int64_t sx = itemSize<T, Item>(t.item());
      s = detail::wrapAdd(sx, itemSize<T, Item>(a));
    }
    return deep<T, Item>(s, D{t.item()}, LazyNodeTree<T>(), D{std::move(a)});
  }
  const D& sf = t.suffix();
  if (sf.size() < 4) {
    std::int64_t s;
    if constexpr (isElemLevel<T, Item>) s = checkedLength(t.cachedSize(), 1);
    else s = detail::wrapAdd(t.cachedSize(), itemSize<T, Item>(a));
    DigitItems<Item> ns;
    for (int i = 0; i < sf.size(); ++i) ns.add(sf[i]);
    ns.add(a);
    return deep<T, Item>(s, t.prefix(), t.middle(), ns);
  }
  const NodeTree<T>& m = t.middle().force();
  std::int64_t s;
  if constexpr (isElemLevel<T, Item>) s = checkedLength(t.cachedSize(), 1);
  else s = detail::wrapAdd(t.cachedSize(), itemSize<T, Item>(a));
  NodeItem<T> pushed = mkNode3<T, Item>(sf[0], sf[1], sf[2]);
  LazyNodeTree<T> nm = LazyNodeTree<T>::defer([pushed = std::move(pushed), m]() { return snocTree<T, NodeItem<T>>(m, pushed); });
  return deep<T, Item>(s, t.prefix(), std::move(nm), DigitItems<Item>().add(sf[3]).add(a));
}

// ---------------------------------------------------------------------------------------
// Looking at the ends

// The first (last) item and the rest of a tree, the rest possibly deferred; nullopt for
// EmptyT. At the top level the rest is built at once unless the end digit runs out; below
// it the rest is deferred unless the removed node is already evaluated.
template <class T, class Item>
struct TreeView {
  Item item;
  zelbase::Lazy<FingerTree<T, Item>> rest;
};

namespace detail {

// A tree from the items of one digit alone (the middle being empty).
template <class T, class Item>
FingerTree<T, Item> digitToTree(std::int64_t n, const Digit<Item>& d) {
  using D = Digit<Item>;
  switch (d.size()) {
    case 1: return single<T, Item>(d[0]);
    case 2: return deep<T, Item>(n, D{d[0]}, LazyNodeTree<T>(), D{d[1]});
    case 3: return deep<T, Item>(n, D{d[0], d[1]}, LazyNodeTree<T>(), D{d[2]});
    default: return deep<T, Item>(n, D{d[0], d[1]}, LazyNodeTree<T>(), D{d[2], d[3]});
  }
}

}  // namespace detail

template <class T, class Item>
[[nodiscard]] std::optional<TreeView<T, Item>> viewLTree(const FingerTree<T, Item>& t);
template <class T, class Item>
[[nodiscard]] std::optional<TreeView<T, Item>> viewRTree(const FingerTree<T, Item>& t);

// `refillLeft`: a tree whose prefix is used up, of size n, from its middle and suffix.
template <class T, class Item>
[[nodiscard]] FingerTree<T, Item> refillLeft(std::int64_t n, const LazyNodeTree<T>& m, const Digit<Item>& sf,
                               const Item* removed = nullptr) {
  auto v = viewLTree<T, NodeItem<T>>(m.force());
  if (removed) n = detail::wrapSub(n, itemSize<T, Item>(*removed));
  if (!v) return detail::digitToTree<T, Item>(n, sf);
  const Node<T>& x = *v->item.force();
  return deep<T, Item>(n, nodeToDigit<T, Item>(x), std::move(v->rest), sf);
}
template <class T, class Item>
[[nodiscard]] FingerTree<T, Item> refillRight(std::int64_t n, const Digit<Item>& pr, const LazyNodeTree<T>& m,
                                const Item* removed = nullptr) {
  auto v = viewRTree<T, NodeItem<T>>(m.force());
  if (removed) n = detail::wrapSub(n, itemSize<T, Item>(*removed));
  if (!v) return detail::digitToTree<T, Item>(n, pr);
  const Node<T>& x = *v->item.force();
  return deep<T, Item>(n, pr, std::move(v->rest), nodeToDigit<T, Item>(x));
}

template <class T, class Item>
[[nodiscard]] std::optional<TreeView<T, Item>> viewLTree(const FingerTree<T, Item>& t) {
  using Tree = FingerTree<T, Item>;
  using LT = zelbase::Lazy<Tree>;
  if (t.isEmpty()) return std::nullopt;
  if (t.isSingle()) return TreeView<T, Item>{t.item(), LT(Tree())};
  const Digit<Item>& pr = t.prefix();
  const Item& a = pr[0];
  if (pr.size() > 1) {
    if (isElemLevel<T, Item> || a.isEvaluated()) {
      std::int64_t n = detail::wrapSub(t.cachedSize(), itemSize<T, Item>(a));
      return TreeView<T, Item>{a, LT(deep<T, Item>(n, DigitItems<Item>::range(pr.data() + 1, pr.size() - 1), t.middle(), t.suffix()))};
    }
    return TreeView<T, Item>{a, LT::defer([t]() {
                               const Digit<Item>& p = t.prefix();
                               std::int64_t n = detail::wrapSub(t.cachedSize(), itemSize<T, Item>(p[0]));
                               return deep<T, Item>(n, DigitItems<Item>::range(p.data() + 1, p.size() - 1), t.middle(), t.suffix());
                             })};
  }
  return TreeView<T, Item>{a, LT::defer([t]() {
                             if constexpr (isElemLevel<T, Item>)
                               return refillLeft<T, Item>(t.cachedSize() - 1, t.middle(), t.suffix());
                             else
                               return refillLeft<T, Item>(t.cachedSize(), t.middle(), t.suffix(), &t.prefix()[0]);
                           })};
}

template <class T, class Item>
[[nodiscard]] std::optional<TreeView<T, Item>> viewRTree(const FingerTree<T, Item>& t) {
  using Tree = FingerTree<T, Item>;
  using LT = zelbase::Lazy<Tree>;
  if (t.isEmpty()) return std::nullopt;
  if (t.isSingle()) return TreeView<T, Item>{t.item(), LT(Tree())};
  const Digit<Item>& sf = t.suffix();
  const Item& a = sf.back();
  if (sf.size() > 1) {
    if (isElemLevel<T, Item> || a.isEvaluated()) {
      std::int64_t n = detail::wrapSub(t.cachedSize(), itemSize<T, Item>(a));
      return TreeView<T, Item>{a, LT(deep<T, Item>(n, t.prefix(), t.middle(), DigitItems<Item>::range(sf.data(), sf.size() - 1)))};
    }
    return TreeView<T, Item>{a, LT::defer([t]() {
                               const Digit<Item>& f = t.suffix();
                               std::int64_t n = detail::wrapSub(t.cachedSize(), itemSize<T, Item>(f.back()));
                               return deep<T, Item>(n, t.prefix(), t.middle(), DigitItems<Item>::range(f.data(), f.size() - 1));
                             })};
  }
  return TreeView<T, Item>{a, LT::defer([t]() {
                             if constexpr (isElemLevel<T, Item>)
                               return refillRight<T, Item>(t.cachedSize() - 1, t.prefix(), t.middle());
                             else
                               return refillRight<T, Item>(t.cachedSize(), t.prefix(), t.middle(), &t.suffix()[0]);
                           })};
}

// ---------------------------------------------------------------------------------------
// Concatenation

// `packDigits`: t items (2 to 12) grouped in order into ceil(t/3) nodes, Node3s first and
// the last 3k - t nodes Node2s. Node-level items are forced node by node from the last new
// node back to the first (left to right within one), as their sizes are read.
template <class T, class Item>
int packDigits(const Item* xs, int t, NodeItem<T>* out) {
  const int k = (t + 2) / 3;
  const int twos = 3 * k - t;
  const int threes = k - twos;
  if constexpr (!isElemLevel<T, Item>) {
    int start[4];
    int pos = 0;
    for (int i = 0; i < k; ++i) {
      start[i] = pos;
      pos += i < threes ? 3 : 2;
    }
    for (int i = k - 1; i >= 0; --i)
      for (int j = 0; j < (i < threes ? 3 : 2); ++j) xs[start[i] + j].force();
  }
  int pos = 0;
  for (int i = 0; i < k; ++i) {
    if (i < threes) {
      out[i] = mkNode3<T, Item>(xs[pos], xs[pos + 1], xs[pos + 2]);
      pos += 3;
    } else {
      out[i] = mkNode2<T, Item>(xs[pos], xs[pos + 1]);
      pos += 2;
    }
  }
  return k;
}

// `appendTree1` … `appendTree4`: the tree of xs's items, the k loose nodes and ys's items.
// The middles are handed over as they are and forced here, the left one first.
template <class T>
[[nodiscard]] NodeTree<T> appendTree(const LazyNodeTree<T>& xsL, const NodeItem<T>* ls, int k, const LazyNodeTree<T>& ysL) {
  using Item = NodeItem<T>;
  const NodeTree<T>& xs = xsL.force();
  for (int i = 0; i < k; ++i) ls[i].force();
  if (xs.isEmpty()) {
    NodeTree<T> r = ysL.force();
    for (int i = k - 1; i >= 0; --i) r = consTree<T, Item>(ls[i], r);
    return r;
  }
  const NodeTree<T>& ys = ysL.force();
  if (ys.isEmpty()) {
    NodeTree<T> r = xs;
    for (int i = 0; i < k; ++i) r = snocTree<T, Item>(r, ls[i]);
    return r;
  }
  if (xs.isSingle()) {
    NodeTree<T> r = ys;
    for (int i = k - 1; i >= 0; --i) r = consTree<T, Item>(ls[i], r);
    return consTree<T, Item>(xs.item(), r);
  }
  if (ys.isSingle()) {
    NodeTree<T> r = xs;
    for (int i = 0; i < k; ++i) r = snocTree<T, Item>(r, ls[i]);
    return snocTree<T, Item>(r, ys.item());
  }
  Item run[12];
  int t = 0;
  const Digit<Item>& sf1 = xs.suffix();
  const Digit<Item>& pr2 = ys.prefix();
  for (int i = 0; i < sf1.size(); ++i) run[t++] = sf1[i];
  for (int i = 0; i < k; ++i) run[t++] = ls[i];
  for (int i = 0; i < pr2.size(); ++i) run[t++] = pr2[i];
  Item nodes[4];
  int nk = packDigits<T, Item>(run, t, nodes);
  NodeTree<T> m = appendTree<T>(xs.middle(), nodes, nk, ys.middle());
  std::int64_t s = xs.cachedSize();
  for (int i = 0; i < k; ++i) s = detail::wrapAdd(s, ls[i].force()->size);
  s = detail::wrapAdd(s, ys.cachedSize());
  return deep<T, Item>(s, xs.prefix(), LazyNodeTree<T>(std::move(m)), ys.suffix());
}

// `><` on element-level trees.
template <class T>
[[nodiscard]] ElemTree<T> appendElemTree(const ElemTree<T>& xs, const ElemTree<T>& ys,
                           zelbase::SourceLocation where = zelbase::SourceLocation::current()) {
  using Item = Elem<T>;
  if (xs.isEmpty()) return ys;
  if (ys.isEmpty()) return xs;
  std::int64_t s = checkedLength(treeSize<T, Item>(xs), treeSize<T, Item>(ys), where);
  if (xs.isSingle()) return consTree<T, Item>(xs.item(), ys);
  if (ys.isSingle()) return snocTree<T, Item>(xs, ys.item());
  Item run[8];
  int t = 0;
  const Digit<Item>& sf1 = xs.suffix();
  const Digit<Item>& pr2 = ys.prefix();
  for (int i = 0; i < sf1.size(); ++i) run[t++] = sf1[i];
  for (int i = 0; i < pr2.size(); ++i) run[t++] = pr2[i];
  NodeItem<T> nodes[3];
  int nk = packDigits<T, Item>(run, t, nodes);
  NodeTree<T> m = appendTree<T>(xs.middle(), nodes, nk, ys.middle());
  return deep<T, Item>(s, xs.prefix(), LazyNodeTree<T>(std::move(m)), ys.suffix());
}

// ---------------------------------------------------------------------------------------
// Element walks (recursion along the height only)

namespace detail {

// f(const Elem<T>&) -> bool (false stops); true when the walk ran to the end.
template <class T, class F>
bool nodeEachL(const Node<T>& n, F& f) {
  if (n.leaf) {
    for (int i = 0; i < n.arity; ++i)
      if (!f(n.u.e[i])) return false;
    return true;
  }
  for (int i = 0; i < n.arity; ++i)
    if (!nodeEachL(*n.u.n[i].force(), f)) return false;
  return true;
}
template <class T, class F>
bool nodeEachR(const Node<T>& n, F& f) {
  if (n.leaf) {
    for (int i = n.arity - 1; i >= 0; --i)
      if (!f(n.u.e[i])) return false;
    return true;
  }
  for (int i = n.arity - 1; i >= 0; --i)
    if (!nodeEachR(*n.u.n[i].force(), f)) return false;
  return true;
}
template <class T, class Item, class F>
bool itemEachL(const Item& x, F& f) {
  if constexpr (isElemLevel<T, Item>) return f(x);
  else return nodeEachL(*x.force(), f);
}
template <class T, class Item, class F>
bool itemEachR(const Item& x, F& f) {
  if constexpr (isElemLevel<T, Item>) return f(x);
  else return nodeEachR(*x.force(), f);
}

}  // namespace detail

// Every element slot of the tree in sequence order (forEachL) or against it (forEachR);
// f returns false to stop. Middles and nodes are forced on the way, elements are not.
template <class T, class Item, class F>
bool forEachL(const FingerTree<T, Item>& t, F& f) {
  if (t.isEmpty()) return true;
  const Digit<Item>& pr = t.prefix();
  for (int i = 0; i < pr.size(); ++i)
    if (!detail::itemEachL<T, Item>(pr[i], f)) return false;
  if (t.isSingle()) return true;
  if (!forEachL<T, NodeItem<T>>(t.middle().force(), f)) return false;
  const Digit<Item>& sf = t.suffix();
  for (int i = 0; i < sf.size(); ++i)
    if (!detail::itemEachL<T, Item>(sf[i], f)) return false;
  return true;
}
template <class T, class Item, class F>
bool forEachR(const FingerTree<T, Item>& t, F& f) {
  if (t.isEmpty()) return true;
  if (!t.isSingle()) {
    const Digit<Item>& sf = t.suffix();
    for (int i = sf.size() - 1; i >= 0; --i)
      if (!detail::itemEachR<T, Item>(sf[i], f)) return false;
    if (!forEachR<T, NodeItem<T>>(t.middle().force(), f)) return false;
  }
  const Digit<Item>& pr = t.prefix();
  for (int i = pr.size() - 1; i >= 0; --i)
    if (!detail::itemEachR<T, Item>(pr[i], f)) return false;
  return true;
}

// ---------------------------------------------------------------------------------------
// The sequence

template <class T>
class Seq;

namespace detail {

// Descents by position are bound by memory latency on large sequences: everything a
// level will touch (the nodes of both digits, whose sizes are read and whose counts change
// when a digit is copied, and the middle's record) is requested at once when the level is
// reached, so the loads overlap instead of following one another.
template <class T>
inline void prefetchNode(const NodeItem<T>& x) noexcept {
  if (x.isReady()) {
    const Node<T>* n = x.force().get();
    __builtin_prefetch(n);
    __builtin_prefetch(reinterpret_cast<const char*>(n) + 64);
  }
}
template <class T>
inline void prefetchChildren(const Node<T>& n) noexcept {
  if (!n.leaf)
    for (int a = 0; a < n.arity; ++a) prefetchNode<T>(n.u.n[a]);
}
template <class T, class Item>
inline void prefetchLevel(const FingerTree<T, Item>& t) noexcept {
  if (!t.isDeep()) return;
  if (t.middle().isReady()) {
    const auto* r = t.middle().force().rec();
    __builtin_prefetch(r);
    __builtin_prefetch(reinterpret_cast<const char*>(r) + 64);
    __builtin_prefetch(reinterpret_cast<const char*>(r) + 128);
  }
  if constexpr (!isElemLevel<T, Item>) {
    for (int a = 0; a < t.prefix().size(); ++a) prefetchNode<T>(t.prefix()[a]);
    for (int a = 0; a < t.suffix().size(); ++a) prefetchNode<T>(t.suffix()[a]);
  }
}

// The summed size of xs[0 .. k).
template <class T, class Item>
std::int64_t itemsSize(const Item* xs, int k) {
  if constexpr (isElemLevel<T, Item>) {
    return k;
  } else {
    std::int64_t s = 0;
    for (int j = 0; j < k; ++j) s = wrapAdd(s, itemSize<T, Item>(xs[j]));
    return s;
  }
}

// The item of xs[0 .. k) that holds offset i: the first whose running size sum exceeds i
// (signed); the last item is taken without a test. `before` receives the sizes before it.
template <class T, class Item>
int chooseItem(const Item* xs, int k, std::int64_t i, std::int64_t& before) {
  before = 0;
  for (int j = 0; j + 1 < k; ++j) {
    std::int64_t next = wrapAdd(before, itemSize<T, Item>(xs[j]));
    if (i < next) return j;
    before = next;
  }
  return k - 1;
}

// The record of a Deep record's middle, forced; null for an empty middle. It is kept in the
// record once found, so that later descents read no cell.
template <class T, class Item>
[[gnu::noinline]] const NodeRec<T>* findMiddleRec(const TreeRec<T, Item>* r) {
  const NodeRec<T>* m = r->mid.force().rec();
  if (m) r->spine.mid.store(m, std::memory_order_release);
  return m;
}
template <class T, class Item>
[[gnu::always_inline]] inline const NodeRec<T>* middleRec(const TreeRec<T, Item>* r) {
  const NodeRec<T>* m = r->spine.mid.load(std::memory_order_acquire);
  if (m) [[likely]]
    return m;
  return findMiddleRec<T, Item>(r);
}

// The part of a node-level tree record holding offset o (0 <= o < its size): prefix item
// `slot` (slot < np), the middle (slot == np; `midRec` is the forced middle's record) or
// suffix item `slot - np - 1`; `offset` is what is left of o inside the part. The prefix size
// is read from the record's cache; the middle is forced and sized only when o is past the
// prefix, as the recursive descents do.
template <class T>
struct RecChoice {
  int slot;
  std::int64_t offset;
  const NodeItem<T>* item;     // the chosen digit item, or null for the middle
  const NodeRec<T>* midRec;    // the forced middle's record when it is chosen
};

template <class T>
[[gnu::always_inline]] inline RecChoice<T> chooseInRec(const NodeRec<T>* r, std::int64_t o) {
  using NI = NodeItem<T>;
  if (r->single) return {0, o, &r->pr[0], nullptr};
  const int np = r->npr;
  std::int64_t spr = keptDigitSize<T, NI>(r->digitSizes.pr, r->pr);
  const std::int64_t ssf = keptDigitSize<T, NI>(r->digitSizes.sf, r->sf);
  std::int64_t before;
  if (spr >= 0 && ssf >= 0) [[likely]] {
    // Both digit sizes kept: the middle is sized by the record's own size, not read.
    if (o < spr) {
      const int j = chooseItem<T, NI>(r->pr.data(), np, o, before);
      return {j, wrapSub(o, before), &r->pr[j], nullptr};
    }
    const std::int64_t spm = wrapSub(r->size, ssf);
    if (o < spm) return {np, wrapSub(o, spr), nullptr, middleRec<T, NI>(r)};
    if (!r->mid.isReady()) r->mid.force();  // forced on the way to the suffix too
    const int j = chooseItem<T, NI>(r->sf.data(), r->nsf, wrapSub(o, spm), before);
    return {np + 1 + j, wrapSub(wrapSub(o, spm), before), &r->sf[j], nullptr};
  }
  if (spr < 0) spr = itemsSize<T, NI>(r->pr.data(), np);
  if (o < spr) {
    const int j = chooseItem<T, NI>(r->pr.data(), np, o, before);
    return {j, wrapSub(o, before), &r->pr[j], nullptr};
  }
  const NodeTree<T>& m = r->mid.force();
  const std::int64_t spm = wrapAdd(spr, treeSize<T, NI>(m));
  if (o < spm) return {np, wrapSub(o, spr), nullptr, m.rec()};
  const int j = chooseItem<T, NI>(r->sf.data(), r->nsf, wrapSub(o, spm), before);
  return {np + 1 + j, wrapSub(wrapSub(o, spm), before), &r->sf[j], nullptr};
}

// The child of a node holding offset i (as chooseItem over its children), `before`
// receiving the sizes before it: for an inner node from the child ends kept in the node,
// without reading the children.
template <class T>
[[gnu::noinline]] int chooseChildBySizes(const Node<T>& n, std::int64_t i, std::int64_t& before) {
  prefetchChildren<T>(n);
  return chooseItem<T, NodeItem<T>>(n.u.n, n.arity, i, before);
}
template <class T, class Item>
[[gnu::always_inline]] inline int chooseChildOf(const Node<T>& n, std::int64_t i, std::int64_t& before) {
  if constexpr (isElemLevel<T, Item>) {
    const int j = i < 1 ? 0 : (i < 2 || n.arity == 2) ? 1 : 2;
    before = j;
    return j;
  } else {
    const std::uint64_t ends = n.packedEnds();
    if (ends != 0) [[likely]] {
      // Without branches: the choice depends on the position, which a random access makes
      // unpredictable at every level.
      const std::int64_t e0 = static_cast<std::int64_t>(ends & 0xFFFFFF);
      const std::int64_t e1 = static_cast<std::int64_t>(ends >> 24);
      const bool past0 = i >= e0;
      const bool past1 = (i >= e1) & (n.arity == 3);
      before = past1 ? e1 : past0 ? e0 : 0;
      return static_cast<int>(past0) + static_cast<int>(past1);
    }
    return chooseChildBySizes<T>(n, i, before);
  }
}
// The child of an inner node holding offset o, and the offset left inside it.
template <class T>
[[gnu::always_inline]] inline int chooseChild(const Node<T>* n, std::int64_t& o) {
  std::int64_t before;
  const int j = chooseChildOf<T, NodeItem<T>>(*n, o, before);
  o = wrapSub(o, before);
  return j;
}

// The node holding offset o of a node-level record (0 <= o < its size), and the offset left
// inside it: one loop down the middles. A record whose kept skip holds the offset is left for
// the skip at once; the records passed one level at a time fill in the skips they lack (the
// last kSpineSkip of them are remembered, with the offsets where they start).
template <class T>
[[gnu::always_inline]] inline const Node<T>* nodeAtRec(const NodeRec<T>* m, std::int64_t& o) {
  const NodeRec<T>* ring[kSpineSkip];
  std::int64_t ringStart[kSpineSkip];
  int run = 0;             // records passed one level at a time since the last jump
  std::int64_t start = 0;  // where m's elements start in the first record's
  for (;;) {
    if (const NodeRec<T>* k = m->spine.skip.load(std::memory_order_acquire)) {
      const std::int64_t off = m->spine.skipOff.load(std::memory_order_relaxed);
      const std::int64_t inK = wrapSub(o, off);
      if (static_cast<std::uint64_t>(inK) < static_cast<std::uint64_t>(k->size)) {
        o = inK;
        start = wrapAdd(start, off);
        m = k;
        run = 0;
        continue;
      }
    }
    ring[run % kSpineSkip] = m;
    ringStart[run % kSpineSkip] = start;
    ++run;
    const RecChoice<T> c = chooseInRec<T>(m, o);
    if (c.item) {
      o = c.offset;
      return c.item->force().get();
    }
    start = wrapAdd(start, wrapSub(o, c.offset));
    o = c.offset;
    m = c.midRec;
    if (run >= kSpineSkip && !m->single) {
      const int a = (run - kSpineSkip) % kSpineSkip;
      const NodeRec<T>* up = ring[a];
      if (!up->spine.skip.load(std::memory_order_relaxed)) {
        up->spine.skipOff.store(wrapSub(start, ringStart[a]), std::memory_order_relaxed);
        up->spine.skip.store(m, std::memory_order_release);
      }
    }
  }
}

// The element slot at position i of a non-empty element-level record (0 <= i < size): one
// loop down the middles, then one down the nodes. The middles and nodes on the path are
// forced, as by lookupTree.
template <class T>
const Elem<T>& slotAtRec(const TreeRec<T, Elem<T>>* r, std::int64_t i) {
  if (r->single) return r->pr[0];
  const int np = r->npr;
  if (i < np) return r->pr[i];
  const std::int64_t spm = r->size - r->nsf;
  if (i >= spm) {
    if (!r->mid.isReady()) r->mid.force();  // forced on the way to the suffix too
    return r->sf[i - spm];
  }
  std::int64_t o = i - np;
  const Node<T>* n = nodeAtRec<T>(middleRec<T, Elem<T>>(r), o);
  while (!n->leaf) {
    const int j = chooseChild<T>(n, o);
    n = n->u.n[j].force().get();
    // A node may span two cache lines, and its children's ends and the chosen child sit on
    // either: both are requested at once rather than one after the other.
    __builtin_prefetch(reinterpret_cast<const char*>(n) + 64);
  }
  return n->u.e[o <= 0 ? 0 : o >= n->arity ? n->arity - 1 : o];
}

// A walk over the element slots: a stack of frames (a tree record and a slot, or a node and
// a child) as deep as the tree, in a fixed array, plus the run of slots the current element
// belongs to (a leaf's children or a top digit), which ++ and -- step through without
// touching the stack. Tree slots: the prefix items, then the middle, then the suffix items.
// seek(p) descends from the root by the cached sizes, so a jump costs one descent.
template <class T>
class SeqWalk {
public:
  SeqWalk() noexcept = default;
  SeqWalk(const TreeRec<T, Elem<T>>* root, std::int64_t pos) noexcept : root_(root), pos_(pos) {}
  SeqWalk(const SeqWalk& o) noexcept { copyFrom(o); }
  SeqWalk& operator=(const SeqWalk& o) noexcept {
    if (this != &o) copyFrom(o);
    return *this;
  }

  const Elem<T>* current() const noexcept { return cur_; }
  std::int64_t position() const noexcept { return pos_; }

  void first() { seek(0); }

  // The slot at position p (0 <= p < size); any other position leaves no slot (the end).
  void seek(std::int64_t p) {
    pos_ = p;
    depth_ = 0;
    cur_ = runBegin_ = runEnd_ = nullptr;
    if (!root_ || static_cast<std::uint64_t>(p) >= static_cast<std::uint64_t>(rootSize())) return;
    ahead_ = rootSize() > kAheadFrom;
    const TreeRec<T, Elem<T>>* r = root_;
    const int np = r->pr.size();
    if (r->single) {
      push(r, Kind::Top, 0, 2);
      enterRun(r->pr.data(), 1, 0);
      return;
    }
    const int ns = r->sf.size();
    const int nslots = np + 1 + ns;
    if (p < np) {
      push(r, Kind::Top, p, nslots);
      enterRun(r->pr.data(), np, static_cast<int>(p));
      return;
    }
    const std::int64_t spm = r->size - ns;
    if (p >= spm) {
      if (!r->mid.isReady()) r->mid.force();  // forced on the way to the suffix too
      const int k = static_cast<int>(p - spm);
      push(r, Kind::Top, np + 1 + k, nslots);
      enterRun(r->sf.data(), ns, k);
      return;
    }
    push(r, Kind::Top, np, nslots);
    std::int64_t o = p - np;
    const Node<T>* n;
    for (const NodeRec<T>* m = middleRec<T, Elem<T>>(r);;) {
      const RecChoice<T> c = chooseInRec<T>(m, o);
      push(m, Kind::Mid, c.slot, m->single ? 2 : m->pr.size() + 1 + m->sf.size());
      o = c.offset;
      if (c.item) {
        n = c.item->force().get();
        break;
      }
      m = c.midRec;
    }
    for (;;) {
      if (n->leaf) {
        const int j = static_cast<int>(o <= 0 ? 0 : o >= n->arity ? n->arity - 1 : o);
        push(n, Kind::Node, j, n->arity);
        enterRun(n->u.e, n->arity, j);
        return;
      }
      const int j = chooseChild<T>(n, o);
      push(n, Kind::Node, j, n->arity);
      n = n->u.n[j].force().get();
    }
  }

  void next() {
    ++pos_;
    if (cur_ + 1 < runEnd_) [[likely]] {
      ++cur_;
      return;
    }
    nextRun();
  }
  void prev() {
    if (cur_ > runBegin_) [[likely]] {
      --pos_;
      --cur_;
      return;
    }
    if (!cur_) {
      // From the end (or outside): a descent to the slot before.
      seek(pos_ - 1);
      return;
    }
    --pos_;
    prevRun();
  }

private:
  enum class Kind : std::uint8_t { Top, Mid, Node };
  struct Frame {
    const void* rec;
    Kind kind;
    std::int8_t slot;
    std::int8_t slots;
    std::int8_t runStart;  // the slot of the run's first element (innermost frame only)
  };
  // A tree of 2^63 elements nests at most 63 middles, each node path as deep.
  static constexpr int kMaxDepth = 1 + 2 * 63;
  // The length from which the walk requests nodes a subtree ahead (about 1 MB of nodes).
  static constexpr std::int64_t kAheadFrom = std::int64_t{1} << 15;

  std::int64_t rootSize() const noexcept { return root_->single ? 1 : root_->size; }

  void copyFrom(const SeqWalk& o) noexcept {
    root_ = o.root_;
    pos_ = o.pos_;
    cur_ = o.cur_;
    runBegin_ = o.runBegin_;
    runEnd_ = o.runEnd_;
    depth_ = o.depth_;
    ahead_ = o.ahead_;
    std::copy(o.stack_, o.stack_ + o.depth_, stack_);
  }

  void push(const void* rec, Kind kind, std::int64_t slot, int slots) {
    if (depth_ == kMaxDepth) [[unlikely]] zelbase::raise("Data.Sequence: tree too deep to walk");
    stack_[depth_++] = Frame{rec, kind, static_cast<std::int8_t>(slot), static_cast<std::int8_t>(slots), 0};
  }
  // The innermost frame's slot k of a run of n slots starting at first.
  void enterRun(const Elem<T>* first, int n, int k) noexcept {
    Frame& f = stack_[depth_ - 1];
    f.runStart = static_cast<std::int8_t>(f.slot - k);
    runBegin_ = first;
    runEnd_ = first + n;
    cur_ = first + k;
  }
  // Writes the slot of the current element back into the innermost frame (and, for a leaf,
  // the slot count, which the steps between sibling leaves leave to the run).
  void leaveRun() noexcept {
    Frame& f = stack_[depth_ - 1];
    f.slot = static_cast<std::int8_t>(f.runStart + (cur_ - runBegin_));
    if (f.kind == Kind::Node) f.slots = static_cast<std::int8_t>(runEnd_ - runBegin_);
  }

  // Past the end of the current run. Inside a node the next leaf is reached from the
  // nearest node frame with a child left, down its first children; anything else goes
  // through the tree records.
  void nextRun() {
    if (!cur_) return;  // past the end: the position alone moves
    if (stack_[depth_ - 1].kind == Kind::Node) {
      // Most often the next leaf is the next child of the same parent: the leaf frame is
      // reused in place.
      if (depth_ >= 2) {
        Frame& p = stack_[depth_ - 2];
        if (p.kind == Kind::Node && p.slot + 1 < p.slots) {
          const Node<T>* n = static_cast<const Node<T>*>(p.rec)->u.n[p.slot + 1].force().get();
          if (n->leaf) [[likely]] {
            // The leaf frame's slot and slot count are read from the run when it is left.
            ++p.slot;
            stack_[depth_ - 1].rec = n;
            runBegin_ = cur_ = n->u.e;
            runEnd_ = n->u.e + n->arity;
            return;
          }
        }
      }
      int d = depth_ - 2;
      while (d >= 0 && stack_[d].kind == Kind::Node && stack_[d].slot + 1 == stack_[d].slots) --d;
      if (d >= 0 && stack_[d].kind == Kind::Node) {
        Frame& p = stack_[d];
        ++p.slot;
        const Node<T>* n = static_cast<const Node<T>*>(p.rec)->u.n[p.slot].force().get();
        depth_ = d + 1;
        while (!n->leaf) {
          pushNode(n, +1);
          n = n->u.n[0].force().get();
        }
        push(n, Kind::Node, 0, n->arity);
        enterRun(n->u.e, n->arity, 0);
        return;
      }
    }
    leaveRun();
    if (step(+1)) settle(+1);
    else cur_ = runBegin_ = runEnd_ = nullptr;
  }
  void prevRun() {
    if (stack_[depth_ - 1].kind == Kind::Node) {
      if (depth_ >= 2) {
        Frame& p = stack_[depth_ - 2];
        if (p.kind == Kind::Node && p.slot > 0) {
          const Node<T>* n = static_cast<const Node<T>*>(p.rec)->u.n[p.slot - 1].force().get();
          if (n->leaf) [[likely]] {
            --p.slot;
            stack_[depth_ - 1].rec = n;
            runBegin_ = n->u.e;
            runEnd_ = n->u.e + n->arity;
            cur_ = runEnd_ - 1;
            return;
          }
        }
      }
      int d = depth_ - 2;
      while (d >= 0 && stack_[d].kind == Kind::Node && stack_[d].slot == 0) --d;
      if (d >= 0 && stack_[d].kind == Kind::Node) {
        Frame& p = stack_[d];
        --p.slot;
        const Node<T>* n = static_cast<const Node<T>*>(p.rec)->u.n[p.slot].force().get();
        depth_ = d + 1;
        while (!n->leaf) {
          pushNode(n, -1);
          n = n->u.n[n->arity - 1].force().get();
        }
        push(n, Kind::Node, n->arity - 1, n->arity);
        enterRun(n->u.e, n->arity, n->arity - 1);
        return;
      }
    }
    leaveRun();
    if (step(-1)) settle(-1);
    else cur_ = runBegin_ = runEnd_ = nullptr;
  }

  // Moves the innermost frame one slot on, dropping exhausted frames; false at either end.
  bool step(int dir) noexcept {
    while (depth_ > 0) {
      Frame& f = stack_[depth_ - 1];
      const int s = f.slot + dir;
      if (s >= 0 && s < f.slots) {
        f.slot = static_cast<std::int8_t>(s);
        return true;
      }
      --depth_;
    }
    return false;
  }

  template <class Item>
  static const Item* slotItem(const TreeRec<T, Item>* r, int slot) noexcept {
    const int np = r->pr.size();
    if (slot < np) return &r->pr[slot];
    if (slot == np) return nullptr;
    return &r->sf[slot - np - 1];
  }

  // Asks for a node's memory ahead of its visit (a node spans two cache lines).
  static void prefetch(const NodeItem<T>& x) noexcept {
    if (x.isReady()) {
      const Node<T>* n = x.force().get();
      __builtin_prefetch(n);
      __builtin_prefetch(reinterpret_cast<const char*>(n) + 64);
    }
  }
  void pushNode(const Node<T>* n, int dir) {
    // On a large sequence the walk is bound by memory latency: the children of an inner
    // node are requested as soon as the node is reached, and so are those of the sibling
    // the walk reaches next (requested itself when the parent was reached), one subtree
    // ahead. A small sequence stays in the caches and skips the second request.
    if (!n->leaf)
      for (int i = 0; i < n->arity; ++i) prefetch(n->u.n[i]);
    if (ahead_ && depth_ > 0) {
      const Frame& p = stack_[depth_ - 1];
      const int s = p.slot + dir;
      if (p.kind == Kind::Node && s >= 0 && s < p.slots) {
        const NodeItem<T>& sib = static_cast<const Node<T>*>(p.rec)->u.n[s];
        if (sib.isReady()) {
          const Node<T>* sn = sib.force().get();
          if (!sn->leaf)
            for (int i = 0; i < sn->arity; ++i) prefetch(sn->u.n[i]);
        }
      }
    }
    push(n, Kind::Node, dir > 0 ? 0 : n->arity - 1, n->arity);
  }

  // Descends from the innermost frame's slot to an element, towards dir.
  void settle(int dir) {
    for (;;) {
      Frame& f = stack_[depth_ - 1];
      if (f.kind == Kind::Node) {
        const Node<T>* n = static_cast<const Node<T>*>(f.rec);
        if (n->leaf) {
          enterRun(n->u.e, n->arity, f.slot);
          return;
        }
        pushNode(n->u.n[f.slot].force().get(), dir);
        continue;
      }
      const zelbase::Lazy<NodeTree<T>>* mid;
      if (f.kind == Kind::Top) {
        auto* r = static_cast<const TreeRec<T, Elem<T>>*>(f.rec);
        const int np = r->pr.size();
        if (f.slot < np) {
          enterRun(r->pr.data(), np, f.slot);
          return;
        }
        if (f.slot > np) {
          enterRun(r->sf.data(), r->sf.size(), f.slot - np - 1);
          return;
        }
        mid = &r->mid;
      } else {
        auto* r = static_cast<const TreeRec<T, NodeItem<T>>*>(f.rec);
        if (const NodeItem<T>* x = slotItem(r, f.slot)) {
          pushNode(x->force().get(), dir);
          continue;
        }
        mid = &r->mid;
      }
      const NodeTree<T>& m = mid->force();
      if (m.isEmpty()) {
        if (!step(dir)) {
          cur_ = runBegin_ = runEnd_ = nullptr;
          return;
        }
        continue;
      }
      const TreeRec<T, NodeItem<T>>* mr = m.rec();
      const int slots = mr->single ? 2 : mr->pr.size() + 1 + mr->sf.size();
      // The nodes of both digits are requested as soon as the record is reached.
      for (int i = 0; i < mr->pr.size(); ++i) prefetch(mr->pr[i]);
      for (int i = 0; i < mr->sf.size(); ++i) prefetch(mr->sf[i]);
      push(mr, Kind::Mid, dir > 0 ? 0 : slots - 1, slots);
    }
  }

  const TreeRec<T, Elem<T>>* root_ = nullptr;
  std::int64_t pos_ = 0;
  const Elem<T>* cur_ = nullptr;
  const Elem<T>* runBegin_ = nullptr;
  const Elem<T>* runEnd_ = nullptr;
  int depth_ = 0;
  bool ahead_ = false;
  Frame stack_[kMaxDepth];
};

// The iterator over a sequence, yielding forced elements (Forced) or the slots (cells).
// Random access: a jump (it + n, it[n]) is one descent from the root by the cached sizes,
// a step (++, --) moves through the current leaf; the difference and the order of two
// iterators are those of their positions.
template <class T, bool Forced>
class SeqIterator {
public:
  using iterator_category = std::random_access_iterator_tag;
  using iterator_concept = std::random_access_iterator_tag;
  using value_type = std::conditional_t<Forced, T, Elem<T>>;
  using difference_type = std::ptrdiff_t;
  using reference = const value_type&;
  using pointer = const value_type*;

  SeqIterator() noexcept = default;

  reference operator*() const {
    if constexpr (Forced) return walk_.current()->force();
    else return *walk_.current();
  }
  pointer operator->() const { return &**this; }
  reference operator[](difference_type n) const { return *(*this + n); }

  SeqIterator& operator++() {
    walk_.next();
    return *this;
  }
  SeqIterator operator++(int) {
    SeqIterator old = *this;
    ++*this;
    return old;
  }
  SeqIterator& operator--() {
    walk_.prev();
    return *this;
  }
  SeqIterator operator--(int) {
    SeqIterator old = *this;
    --*this;
    return old;
  }
  SeqIterator& operator+=(difference_type n) {
    if (n == 1) walk_.next();
    else if (n == -1) walk_.prev();
    else if (n != 0) walk_.seek(walk_.position() + n);
    return *this;
  }
  SeqIterator& operator-=(difference_type n) { return *this += -n; }
  friend SeqIterator operator+(SeqIterator it, difference_type n) { return it += n; }
  friend SeqIterator operator+(difference_type n, SeqIterator it) { return it += n; }
  friend SeqIterator operator-(SeqIterator it, difference_type n) { return it -= n; }
  friend difference_type operator-(const SeqIterator& a, const SeqIterator& b) noexcept {
    return static_cast<difference_type>(a.position() - b.position());
  }
  friend bool operator==(const SeqIterator& a, const SeqIterator& b) noexcept {
    return a.walk_.position() == b.walk_.position();
  }
  friend std::strong_ordering operator<=>(const SeqIterator& a, const SeqIterator& b) noexcept {
    return a.walk_.position() <=> b.walk_.position();
  }
  // The position of the element reached.
  std::int64_t position() const noexcept { return walk_.position(); }

private:
  friend class Seq<T>;
  SeqIterator(const TreeRec<T, Elem<T>>* root, std::int64_t pos, bool atStart) : walk_(root, pos) {
    if (atStart) walk_.first();
  }
  SeqWalk<T> walk_;
};

}  // namespace detail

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
  enum class Kind : std::uint8_t { EmptyL, ConsL };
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
  enum class Kind : std::uint8_t { EmptyR, SnocR };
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
#include "vorel/Data/Sequence/Internal/Applicative.hpp"
#include "vorel/Data/Sequence/Internal/Sweeps.hpp"
#include "vorel/Data/Sequence/Internal/Sorting.hpp"
