#pragma once
// Part of the module vorel::Data::Sequence::Internal (included by Internal.hpp): sorting
// sequences on pairing heaps.
//
// A sort folds the sequence's tree into one pairing heap following the tree's own structure
// (at every level the prefix and suffix heaps are merged first, the middle's heap last), then
// fills a new tree of the same length, in the builders' fixed shape, by removing the minimum
// once per position from left to right. The stable sorts record each element's position and
// break ties by it; the unstable ones keep the first operand's root on ties.
//
// The heaps of the public heap interface (Queue, IndexedQueue, TaggedQueue,
// IndexedTaggedQueue) are persistent. The sorts run the same merges and the same pairing
// order on a private heap whose child lists are arrays in one arena, changed in place:
// their heap is never shared, so nothing observable differs, and nothing is allocated per
// merge.

#include <bit>
#include <cstdint>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "zelbase/Internal/Algorithm.hpp"
#include "zelbase/Error.hpp"
#include "zelbase/Lazy.hpp"
#include "zelbase/Ord.hpp"
#include "zelbase/Ref.hpp"
#include "vorel/Data/Sequence/Internal.hpp"
#include "vorel/Data/Sequence/Internal/Construction.hpp"
#include "vorel/Data/Sequence/Internal/Mapping.hpp"

namespace vorel::Data::Sequence::Internal {

// ---------------------------------------------------------------------------------------
// Pairing heaps

// What one heap node carries. Q: the element; IQ: a position and the element; TQ: a key and
// a value beside it; ITQ: a position, a key and a value.
template <class T>
struct QEntry {
  T key;
  const T& result() const noexcept { return key; }
};
template <class T>
struct IQEntry {
  std::int64_t pos;
  T key;
  const T& result() const noexcept { return key; }
};
template <class K, class V>
struct TQEntry {
  K key;
  zelbase::Lazy<V> value;
  const V& result() const { return value.force(); }
};
template <class K, class V>
struct ITQEntry {
  std::int64_t pos;
  K key;
  zelbase::Lazy<V> value;
  const V& result() const { return value.force(); }
};

template <class E>
struct HeapNode;
template <class E>
struct HeapList;

// A heap: always a node (a root and a list of child heaps); an absent heap is an
// std::optional.
template <class E>
class Heap {
public:
  explicit Heap(E root, zelbase::Ref<const HeapList<E>> kids = {})
      : n_(zelbase::makeRef<const HeapNode<E>>(std::move(root), std::move(kids))) {}
  const E& root() const noexcept { return n_->root; }
  // The children, first to last.
  std::vector<Heap> children() const {
    std::vector<Heap> r;
    for (const HeapList<E>* c = n_->kids.get(); c; c = c->rest.get()) r.push_back(c->head);
    return r;
  }
  const zelbase::Ref<const HeapList<E>>& kidList() const noexcept { return n_->kids; }

private:
  zelbase::Ref<const HeapNode<E>> n_;
};
template <class E>
struct HeapNode final : zelbase::RefCounted {
  HeapNode(E r, zelbase::Ref<const HeapList<E>> k) : root(std::move(r)), kids(std::move(k)) {}
  E root;
  zelbase::Ref<const HeapList<E>> kids;
};
template <class E>
struct HeapList final : zelbase::RefCounted {
  HeapList(Heap<E> h, zelbase::Ref<const HeapList<E>> r) : head(std::move(h)), rest(std::move(r)) {}
  Heap<E> head;
  zelbase::Ref<const HeapList<E>> rest;
};

template <class T>
using Queue = Heap<QEntry<T>>;
template <class T>
using IndexedQueue = Heap<IQEntry<T>>;
template <class K, class V>
using TaggedQueue = Heap<TQEntry<K, V>>;
template <class K, class V>
using IndexedTaggedQueue = Heap<ITQEntry<K, V>>;

namespace detail {

template <class E>
inline constexpr bool isIndexed = requires(const E& e) { e.pos; };

// True when the second operand's root wins: GT, or EQ with a smaller position (indexed).
template <class E, class Cmp>
bool secondWins(Cmp& cmp, const E& a, const E& b) {
  zelbase::Ordering o = cmp(a.key, b.key);
  if constexpr (isIndexed<E>) {
    if (o == zelbase::EQ) return b.pos < a.pos;
  }
  return o == zelbase::GT;
}

}  // namespace detail

// The merge of two heaps: one comparison (first root against second); the loser becomes the
// winner's first child.
template <class E, class Cmp>
[[nodiscard]] Heap<E> mergeHeap(Cmp cmp, const Heap<E>& h1, const Heap<E>& h2) {
  const bool second = detail::secondWins<E>(cmp, h1.root(), h2.root());
  const Heap<E>& w = second ? h2 : h1;
  const Heap<E>& l = second ? h1 : h2;
  return Heap<E>(w.root(), zelbase::makeRef<const HeapList<E>>(l, w.kidList()));
}
template <class T, class Cmp>
[[nodiscard]] Queue<T> mergeQ(Cmp cmp, const Queue<T>& a, const Queue<T>& b) { return mergeHeap(cmp, a, b); }
template <class T, class Cmp>
[[nodiscard]] IndexedQueue<T> mergeIQ(Cmp cmp, const IndexedQueue<T>& a, const IndexedQueue<T>& b) { return mergeHeap(cmp, a, b); }
template <class K, class V, class Cmp>
[[nodiscard]] TaggedQueue<K, V> mergeTQ(Cmp cmp, const TaggedQueue<K, V>& a, const TaggedQueue<K, V>& b) {
  return mergeHeap(cmp, a, b);
}
template <class K, class V, class Cmp>
[[nodiscard]] IndexedTaggedQueue<K, V> mergeITQ(Cmp cmp, const IndexedTaggedQueue<K, V>& a,
                                                const IndexedTaggedQueue<K, V>& b) {
  return mergeHeap(cmp, a, b);
}

namespace detail {

// The pairing pass: children merged in pairs from the front (left to right), the pair
// results merged from the back to the front, each pair result as the left operand.
template <class E, class Cmp>
Heap<E> mergeQs(Cmp& cmp, const HeapList<E>* list, zelbase::SourceLocation where) {
  if (!list) zelbase::raise("popMinQ: tried to pop from empty queue", where);
  std::vector<Heap<E>> pairs;
  for (const HeapList<E>* c = list; c; c = c->rest.get()) {
    if (c->rest) {
      pairs.push_back(mergeHeap(cmp, c->head, c->rest->head));
      c = c->rest.get();
    } else {
      pairs.push_back(c->head);
    }
  }
  Heap<E> acc = pairs.back();
  for (std::size_t i = pairs.size() - 1; i-- > 0;) acc = mergeHeap(cmp, pairs[i], acc);
  return acc;
}

}  // namespace detail

// Remove-minimum: (the remainder, computed when first used, the root's element or value).
// The remainder of a heap without children raises "popMinQ: tried to pop from empty queue"
// when it is used.
template <class E, class Cmp>
[[nodiscard]] auto popMinHeap(Cmp cmp, const Heap<E>& h, zelbase::SourceLocation where = zelbase::SourceLocation::current()) {
  using R = std::remove_cvref_t<decltype(h.root().result())>;
  auto rest = zelbase::Lazy<Heap<E>>::defer([cmp, kids = h.kidList(), where]() mutable {
    return detail::mergeQs<E>(cmp, kids.get(), where);
  });
  return std::pair<zelbase::Lazy<Heap<E>>, R>(std::move(rest), h.root().result());
}
template <class T, class Cmp>
[[nodiscard]] auto popMinQ(Cmp cmp, const Queue<T>& h, zelbase::SourceLocation where = zelbase::SourceLocation::current()) {
  return popMinHeap(cmp, h, where);
}
template <class T, class Cmp>
[[nodiscard]] auto popMinIQ(Cmp cmp, const IndexedQueue<T>& h, zelbase::SourceLocation where = zelbase::SourceLocation::current()) {
  return popMinHeap(cmp, h, where);
}
template <class K, class V, class Cmp>
[[nodiscard]] auto popMinTQ(Cmp cmp, const TaggedQueue<K, V>& h, zelbase::SourceLocation where = zelbase::SourceLocation::current()) {
  return popMinHeap(cmp, h, where);
}
template <class K, class V, class Cmp>
[[nodiscard]] auto popMinITQ(Cmp cmp, const IndexedTaggedQueue<K, V>& h,
                             zelbase::SourceLocation where = zelbase::SourceLocation::current()) {
  return popMinHeap(cmp, h, where);
}

// ---------------------------------------------------------------------------------------
// Building heaps along a tree's structure

namespace detail {

// The fold of a tree into one result with `combine`, following the tree's structure: at
// every level the prefix's leaves (left-nested), then the suffix's, combined, then the
// middle's result as the right operand. leaf(position, element slot); positions are the
// start plus each element's index. Recursion only along the height.
template <class R, class Combine, class Leaf, class T>
std::optional<R> foldNodeWithIndex(Combine& combine, Leaf& leaf, std::int64_t start, const Node<T>& n) {
  std::optional<R> acc;
  std::int64_t pos = start;
  for (int i = 0; i < n.arity; ++i) {
    std::optional<R> x;
    if (n.leaf) {
      x = leaf(pos, n.elem(i));
      pos += 1;
    } else {
      const Node<T>& c = *n.u.n[i].force();
      x = foldNodeWithIndex<R>(combine, leaf, pos, c);
      pos += c.size;
    }
    acc = acc ? combine(std::move(*acc), std::move(*x)) : std::move(x);
  }
  return acc;
}
template <class R, class Combine, class Leaf, class T, class Item>
std::optional<R> foldItemWithIndex(Combine& combine, Leaf& leaf, std::int64_t pos, const Item& x) {
  if constexpr (isElemLevel<T, Item>) return leaf(pos, x);
  else
    return foldNodeWithIndex<R>(combine, leaf, pos, *x.force());
}
template <class R, class Combine, class Leaf, class T, class Item>
std::optional<R> foldDigitWithIndex(Combine& combine, Leaf& leaf, std::int64_t pos, const Digit<Item>& d) {
  std::optional<R> acc;
  for (int i = 0; i < d.size(); ++i) {
    std::optional<R> x = foldItemWithIndex<R, Combine, Leaf, T, Item>(combine, leaf, pos, d[i]);
    pos += itemSize<T, Item>(d[i]);
    acc = acc ? combine(std::move(*acc), std::move(*x)) : std::move(x);
  }
  return acc;
}

}  // namespace detail

// `foldToMaybeWithIndexTree`: nullopt for an empty tree; otherwise the combined result, each
// element given start + its index.
template <class R, class Combine, class Leaf, class T, class Item>
[[nodiscard]] std::optional<R> foldToMaybeWithIndexTree(Combine& combine, Leaf& leaf, std::int64_t start,
                                                        const FingerTree<T, Item>& t) {
  if (t.isEmpty()) return std::nullopt;
  if (t.isSingle()) return detail::foldItemWithIndex<R, Combine, Leaf, T, Item>(combine, leaf, start, t.item());
  const std::int64_t sp = digitSize<T, Item>(t.prefix());
  const NodeTree<T>& m = t.middle().force();
  const std::int64_t sm = treeSize<T, NodeItem<T>>(m);
  std::optional<R> p = detail::foldDigitWithIndex<R, Combine, Leaf, T, Item>(combine, leaf, start, t.prefix());
  std::optional<R> s = detail::foldDigitWithIndex<R, Combine, Leaf, T, Item>(combine, leaf, start + sp + sm, t.suffix());
  R h = combine(std::move(*p), std::move(*s));
  std::optional<R> mr = foldToMaybeWithIndexTree<R, Combine, Leaf, T, NodeItem<T>>(combine, leaf, start + sp, m);
  if (!mr) return h;
  return combine(std::move(h), std::move(*mr));
}
// `foldToMaybeTree`: the same fold without positions.
template <class R, class Combine, class Leaf, class T, class Item>
[[nodiscard]] std::optional<R> foldToMaybeTree(Combine& combine, Leaf& leaf, const FingerTree<T, Item>& t) {
  auto withIndex = [&leaf](std::int64_t, const Elem<T>& x) { return leaf(x); };
  return foldToMaybeWithIndexTree<R>(combine, withIndex, 0, t);
}

// The four builders: one-node heaps merged along the tree's structure.
template <class T, class Cmp>
[[nodiscard]] std::optional<Queue<T>> buildQ(Cmp cmp, const Seq<T>& s) {
  auto combine = [&cmp](Queue<T> a, Queue<T> b) { return mergeQ(cmp, a, b); };
  auto leaf = [](const Elem<T>& x) { return Queue<T>(QEntry<T>{x.force()}); };
  return foldToMaybeTree<Queue<T>>(combine, leaf, s.tree());
}
template <class T, class Cmp>
[[nodiscard]] std::optional<IndexedQueue<T>> buildIQ(Cmp cmp, std::int64_t start, const Seq<T>& s) {
  auto combine = [&cmp](IndexedQueue<T> a, IndexedQueue<T> b) { return mergeIQ(cmp, a, b); };
  auto leaf = [](std::int64_t i, const Elem<T>& x) { return IndexedQueue<T>(IQEntry<T>{i, x.force()}); };
  return foldToMaybeWithIndexTree<IndexedQueue<T>>(combine, leaf, start, s.tree());
}
template <class K, class T, class Cmp, class Key>
[[nodiscard]] std::optional<TaggedQueue<K, T>> buildTQ(Cmp cmp, Key key, const Seq<T>& s) {
  auto combine = [&cmp](TaggedQueue<K, T> a, TaggedQueue<K, T> b) { return mergeTQ(cmp, a, b); };
  auto leaf = [&key](const Elem<T>& x) { return TaggedQueue<K, T>(TQEntry<K, T>{key(detail::argAt<Key, 0>(x)), x}); };
  return foldToMaybeTree<TaggedQueue<K, T>>(combine, leaf, s.tree());
}
template <class K, class T, class Cmp, class Key>
[[nodiscard]] std::optional<IndexedTaggedQueue<K, T>> buildITQ(Cmp cmp, Key key, std::int64_t start, const Seq<T>& s) {
  auto combine = [&cmp](IndexedTaggedQueue<K, T> a, IndexedTaggedQueue<K, T> b) { return mergeITQ(cmp, a, b); };
  auto leaf = [&key](std::int64_t i, const Elem<T>& x) {
    return IndexedTaggedQueue<K, T>(ITQEntry<K, T>{i, key(detail::argAt<Key, 0>(x)), x});
  };
  return foldToMaybeWithIndexTree<IndexedTaggedQueue<K, T>>(combine, leaf, start, s.tree());
}

// ---------------------------------------------------------------------------------------
// The sorts' private heap

namespace detail {

// A pairing heap that lives for one sort and is never shared, so it is linked in place.
// It runs the merges and the pairing pass of the persistent heaps above, in the same order
// with the same operands, so a comparison sees exactly the calls it would see there.
//
// A heap is held by value as its root record: the root's key (small trivially copyable keys
// in place, others by address), its position (the tie-break of the stable sorts) and the
// block of its child list. A child list is an array block holding the children's own root
// records, the first child last, so making the loser the winner's first child is an append.
// A merge therefore reads nothing but its two operands and writes the loser into the
// winner's block, so it does not hold up the next comparison; the pairing pass reads the
// root's children from one contiguous block instead of chasing a list. Blocks have
// power-of-two capacities from two up, come from one arena and are reused through a free
// list per capacity; a list moves to a block twice as large when it fills. Measured at 10^6
// random elements, a removal is bound by memory: moving lists is about a third of a sort.
template <class K, class Src>
class SortHeap {
public:
  // Keys kept in the record; the others are read through `Src`'s address.
  static constexpr bool inlineKey =
      std::is_trivially_copyable_v<K> && std::is_default_constructible_v<K> && sizeof(K) <= 16;
  using Store = std::conditional_t<inlineKey, K, const Src*>;
  struct Root {
    Store key;
    std::uint32_t pos;
    std::uint32_t off;  // the child block (meaningless while len is 0)
    std::uint32_t len;  // the number of children
  };

  static const K& keyOf(const Root& r) noexcept(inlineKey) {
    if constexpr (inlineKey) return r.key;
    else if constexpr (std::is_same_v<Src, K>)
      return *r.key;
    else
      return r.key->force();
  }

  explicit SortHeap(std::size_t n) { arena_.reserve(n + n / 2 + 64); }

  // The merge: h2 wins on GT and, for the indexed kinds, on EQ with the smaller position;
  // the loser becomes the winner's first child.
  template <bool Indexed, class Cmp>
  Root merge(Cmp& cmp, const Root& h1, const Root& h2) {
    const bool second = secondWins<Indexed>(cmp, h1, h2);
    Root w = second ? h2 : h1;
    push(w, second ? h1 : h2);
    return w;
  }

  // Remove-minimum of a heap with at least one child: the remainder. Children are merged
  // in pairs from the front, then the pair results from the back to the front, each pair
  // result as the left operand. The whole child block is fetched at once first.
  template <bool Indexed, class Cmp>
  Root pop(Cmp& cmp, const Root& root) {
    const std::uint32_t base = root.off;
    const std::uint32_t len = root.len;
    for (std::uint32_t k = 0; k < len; k += kLine) __builtin_prefetch(&arena_[base + k]);
    pairs_.clear();
    std::uint32_t i = len;
    for (; i >= 2; i -= 2) {
      // Copies: a merge may move blocks of the arena.
      const Root c1 = arena_[base + i - 1];
      const Root c2 = arena_[base + i - 2];
      pairs_.push_back(merge<Indexed>(cmp, c1, c2));
    }
    if (i == 1) pairs_.push_back(arena_[base]);
    Root acc = pairs_.back();
    for (std::size_t k = pairs_.size() - 1; k-- > 0;) acc = merge<Indexed>(cmp, pairs_[k], acc);
    release(base, len);
    return acc;
  }

private:
  static constexpr std::uint32_t none = 0xffffffffu;
  static constexpr std::uint32_t kLine = 64 / sizeof(Root) > 0 ? 64 / sizeof(Root) : 1;

  template <bool Indexed, class Cmp>
  static bool secondWins(Cmp& cmp, const Root& h1, const Root& h2) {
    const zelbase::Ordering o = cmp(keyOf(h1), keyOf(h2));
    if constexpr (Indexed) return (o == zelbase::GT) | ((o == zelbase::EQ) & (h2.pos < h1.pos));
    else
      return o == zelbase::GT;
  }
  // Block capacities are 2^class, from 2^kMin up: the smallest class saves the moves of
  // lists of one child, which nearly every list passes through.
  static constexpr int kMin = 1;
  // The class of the block for a list of len children, and whether a list of len children
  // fills its block (so the next child moves it).
  static int classOf(std::uint32_t len) noexcept { return len <= (1u << kMin) ? kMin : std::bit_width(len - 1); }
  static bool full(std::uint32_t len) noexcept { return len == 0 || (len >= (1u << kMin) && (len & (len - 1)) == 0); }

  void push(Root& w, const Root& child) {
    if (full(w.len)) grow(w);
    arena_[w.off + w.len] = child;
    w.len += 1;
  }
  // A full list (no children yet, or a power of two from two) moves to a block of the
  // next class.
  void grow(Root& w) {
    const std::uint32_t off = allocate(classOf(w.len + 1));
    if (w.len != 0) {
      zelbase::detail::copy(arena_.begin() + w.off, arena_.begin() + w.off + w.len, arena_.begin() + off);
      release(w.off, w.len);
    }
    w.off = off;
  }
  std::uint32_t allocate(int cls) {
    std::uint32_t& head = free_[cls];
    if (head != none) {
      const std::uint32_t off = head;
      head = arena_[off].off;
      return off;
    }
    const std::size_t off = arena_.size();
    const std::size_t cap = std::size_t{1} << cls;
    if (off + cap > none) zelbase::raise("Data.Sequence.sort: sequence too long");
    arena_.resize(off + cap);
    return static_cast<std::uint32_t>(off);
  }
  void release(std::uint32_t off, std::uint32_t len) {
    std::uint32_t& head = free_[classOf(len)];
    arena_[off].off = head;
    head = off;
  }

  std::vector<Root> arena_;
  std::vector<Root> pairs_;  // the pairing pass's first-pass results
  std::uint32_t free_[33] = {none, none, none, none, none, none, none, none, none, none, none,
                             none, none, none, none, none, none, none, none, none, none, none,
                             none, none, none, none, none, none, none, none, none, none, none};
};

// A key function's result as a plain value (a deferred result is evaluated).
template <class R>
UnlazyT<R> keyValue(R&& r) {
  if constexpr (zelbase::isLazy<R>) return std::forward<R>(r).force();
  else
    return std::forward<R>(r);
}

// Sorts a sequence: one heap built along the input tree's structure (the leaf of the
// element at position i made by leaf(i, slot)), then a new tree of the same length in the
// builders' shape, filled with the minimum removed once per position from left to right.
// place.at(root) gives the element slot placed for a root.
template <bool Indexed, class T, class H, class Cmp, class Leaf, class Place>
Seq<T> sortWith(Cmp& cmp, const Seq<T>& xs, H& h, Leaf& leaf, Place& place) {
  using Root = typename H::Root;
  const std::int64_t n = xs.size();
  auto combine = [&](const Root& a, const Root& b) { return h.template merge<Indexed>(cmp, a, b); };
  // The removals run two positions ahead of the placing: what the placing reads through a
  // root is fetched in two stages (place.far, then place.near), each a removal before it
  // is needed. The remainder after the last removal is never used.
  Root q[3];
  q[0] = *foldToMaybeWithIndexTree<Root>(combine, leaf, 0, xs.tree());
  for (std::int64_t i = 1; i < 3 && i < n; ++i) {
    q[i] = h.template pop<Indexed>(cmp, q[i - 1]);
    place.far(q[i]);
  }
  if (n > 1) place.near(q[1]);
  std::int64_t placed = 0;
  auto step = [&]() -> Elem<T> {
    Elem<T> x = place.at(q[0]);
    q[0] = q[1];
    q[1] = q[2];
    ++placed;
    if (placed + 2 < n) {
      q[2] = h.template pop<Indexed>(cmp, q[1]);
      place.far(q[2]);
    }
    if (placed + 1 < n) place.near(q[1]);
    return x;
  };
  return Seq<T>(drawTree<T, Elem<T>>(n, 1, step));
}

// The slot placed for an element: a ready slot is rebuilt from its value (cheaper than
// copying the variant); a deferred one is shared.
template <class T>
Elem<T> placeSlot(const Elem<T>& x) {
  return x.isReady() ? Elem<T>(x.force()) : x;
}

inline void checkSortLength(std::int64_t n) {
  if (n > std::int64_t{0xfffffffe}) zelbase::raise("Data.Sequence.sort: sequence too long");
}

template <class T>
struct DefaultCompare {
  zelbase::Ordering operator()(const T& a, const T& b) const { return zelbase::Ord<T>::compare(a, b); }
};

// The element sorts: each leaf evaluates its element. Small trivially copyable elements are
// kept in the heap and placed from there; others are read and placed from the input's slots.
template <bool Indexed, class Cmp, class T>
Seq<T> sortByImpl(Cmp cmp, const Seq<T>& xs) {
  using H = SortHeap<T, Elem<T>>;
  using Root = typename H::Root;
  const std::int64_t n = xs.size();
  if (n == 0) return Seq<T>();
  checkSortLength(n);
  H h(static_cast<std::size_t>(n));
  auto leaf = [](std::int64_t i, const Elem<T>& x) {
    if constexpr (H::inlineKey) return Root{x.force(), static_cast<std::uint32_t>(i), 0, 0};
    else {
      (void)x.force();
      return Root{&x, static_cast<std::uint32_t>(i), 0, 0};
    }
  };
  struct Place {
    static Elem<T> at(const Root& r) {
      if constexpr (H::inlineKey) return Elem<T>(r.key);
      else
        return placeSlot(*r.key);
    }
    // The slot was read by the comparisons just before.
    static void far(const Root&) noexcept {}
    static void near(const Root&) noexcept {}
  } place;
  return sortWith<Indexed, T>(cmp, xs, h, leaf, place);
}

// The keyed sorts: each leaf applies the key function once and evaluates the key; the
// element itself is not evaluated and is placed from its slot.
template <bool Indexed, class Key, class T>
Seq<T> sortOnImpl(Key f, const Seq<T>& xs) {
  using K = UnlazyT<decltype(f(argAt<Key, 0>(std::declval<const Elem<T>&>())))>;
  using H = SortHeap<K, K>;
  using Root = typename H::Root;
  const std::int64_t n = xs.size();
  if (n == 0) return Seq<T>();
  checkSortLength(n);
  H h(static_cast<std::size_t>(n));
  // The slots by address; elements that leaves may hold as values are copied (a leaf of
  // values hands out a cell made on the spot).
  using Slot = std::conditional_t<unboxedLeaves<T>, Elem<T>, const Elem<T>*>;
  std::vector<Slot> slots(static_cast<std::size_t>(n));
  std::vector<K> keys;  // the keys kept outside the heap; never reallocated
  if constexpr (!H::inlineKey) keys.reserve(static_cast<std::size_t>(n));
  auto leaf = [&](std::int64_t i, const Elem<T>& x) {
    const auto pos = static_cast<std::uint32_t>(i);
    if constexpr (unboxedLeaves<T>) slots[pos] = x;
    else
      slots[pos] = &x;
    if constexpr (H::inlineKey) return Root{keyValue(f(argAt<Key, 0>(x))), pos, 0, 0};
    else {
      keys.push_back(keyValue(f(argAt<Key, 0>(x))));
      return Root{&keys.back(), pos, 0, 0};
    }
  };
  DefaultCompare<K> cmp;
  struct Place {
    const Slot* slots;
    Elem<T> at(const Root& r) const {
      if constexpr (unboxedLeaves<T>) return placeSlot(slots[r.pos]);
      else
        return placeSlot(*slots[r.pos]);
    }
    void far(const Root& r) const noexcept { __builtin_prefetch(slots + r.pos); }
    void near(const Root& r) const noexcept {
      if constexpr (!unboxedLeaves<T>) __builtin_prefetch(slots[r.pos]);
    }
  } place{slots.data()};
  return sortWith<Indexed, T>(cmp, xs, h, leaf, place);
}

}  // namespace detail

// `sort`, `sortBy`, `sortOn`: stable (equal elements keep their input order).
// `unstableSort`, `unstableSortBy`, `unstableSortOn`: the same order, equal elements in an
// order that follows the input tree's shape. A comparison returns zelbase::Ordering; the
// key function of the *On forms is applied once per element.
template <class Cmp, class T>
[[nodiscard]] Seq<T> sortBy(Cmp cmp, const Seq<T>& xs) {
  return detail::sortByImpl<true>(std::move(cmp), xs);
}
template <class T>
[[nodiscard]] Seq<T> sort(const Seq<T>& xs) {
  return sortBy(detail::DefaultCompare<T>{}, xs);
}
template <class Key, class T>
[[nodiscard]] Seq<T> sortOn(Key f, const Seq<T>& xs) {
  return detail::sortOnImpl<true>(std::move(f), xs);
}
template <class Cmp, class T>
[[nodiscard]] Seq<T> unstableSortBy(Cmp cmp, const Seq<T>& xs) {
  return detail::sortByImpl<false>(std::move(cmp), xs);
}
template <class T>
[[nodiscard]] Seq<T> unstableSort(const Seq<T>& xs) {
  return unstableSortBy(detail::DefaultCompare<T>{}, xs);
}
template <class Key, class T>
[[nodiscard]] Seq<T> unstableSortOn(Key f, const Seq<T>& xs) {
  return detail::sortOnImpl<false>(std::move(f), xs);
}

}  // namespace vorel::Data::Sequence::Internal
