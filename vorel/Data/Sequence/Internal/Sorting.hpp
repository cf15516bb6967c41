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
// order on a private array of nodes that they link in place: their heap is never shared, so
// nothing observable differs, and no node is allocated per merge.

#include <cstdint>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "zelbase/Error.hpp"
#include "zelbase/Lazy.hpp"
#include "zelbase/Ord.hpp"
#include "zelbase/Ref.hpp"
#include "vorel/Data/Sequence/Internal.hpp"

namespace vorel::Data::Sequence::Internal {

// ---------------------------------------------------------------------------------------
// Pairing heaps

// What one heap node carries. Q: the element; IQ: a position and the element; TQ: a key and
// a value beside it; ITQ: a position, a key and a value.
template <class T> struct QEntry { T key; const T& result() const noexcept { return key; } };
template <class T> struct IQEntry { std::int64_t pos; T key; const T& result() const noexcept { return key; } };
template <class K, class V> struct TQEntry { K key; zelbase::Lazy<V> value; const V& result() const { return value.force(); } };
template <class K, class V> struct ITQEntry {
  std::int64_t pos;
  K key;
  zelbase::Lazy<V> value;
  const V& result() const { return value.force(); }
};

template <class E> struct HeapNode;
template <class E> struct HeapList;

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

template <class T> using Queue = Heap<QEntry<T>>;
template <class T> using IndexedQueue = Heap<IQEntry<T>>;
template <class K, class V> using TaggedQueue = Heap<TQEntry<K, V>>;
template <class K, class V> using IndexedTaggedQueue = Heap<ITQEntry<K, V>>;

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
      x = leaf(pos, n.u.e[i]);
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
  else return foldNodeWithIndex<R>(combine, leaf, pos, *x.force());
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
// Filling a tree in the builders' fixed shape, items drawn in position order

namespace detail {

template <class T>
struct NodeSource {
  virtual NodeItem<T> next() = 0;

protected:
  ~NodeSource() = default;
};
template <class T>
struct NodeNext {
  NodeSource<T>* src;
  NodeItem<T> operator()() { return src->next(); }
};
// Node3s of three consecutive items of the level above, of cached size 3s.
template <class T, class Next>
struct Node3Source final : NodeSource<T> {
  Node3Source(Next& n, std::int64_t s) : nx(n), size(3 * s) {}
  NodeItem<T> next() override {
    auto a = nx();
    auto b = nx();
    auto c = nx();
    return NodeItem<T>(NodeRef<T>(new Node<T>(size, std::move(a), std::move(b), std::move(c))));
  }
  Next& nx;
  std::int64_t size;
};

// A tree of n items of size s: EmptyT, Single, digits One/One … Three/Three for 2 to 6
// items, from 7 on Three|Two digits around a middle of Node3s built the same way (n = 3q:
// Three, q - 2 nodes, Three; 3q + 1: Two, q - 1, Two; 3q + 2: Three, q - 1, Two). next() is
// called once per item, in position order; the whole tree is built at once.
template <class T, class Item, class Next>
FingerTree<T, Item> fillTree(std::int64_t n, std::int64_t s, Next& next) {
  if (n <= 0) return {};
  if (n == 1) return single<T, Item>(next());
  int left, right;
  std::int64_t count = 0;
  if (n <= 6) {
    static constexpr int L[] = {0, 0, 1, 2, 2, 3, 3};
    static constexpr int R[] = {0, 0, 1, 1, 2, 2, 3};
    left = L[n];
    right = R[n];
  } else {
    const std::int64_t q = n / 3, r = n % 3;
    left = r == 1 ? 2 : 3;
    right = r == 0 ? 3 : 2;
    count = r == 0 ? q - 2 : q - 1;
  }
  Digit<Item> pr, sf;
  for (int i = 0; i < left; ++i) pr.push(next());
  NodeTree<T> mid;
  if (count > 0) {
    Node3Source<T, Next> src(next, s);
    NodeNext<T> nn{&src};
    mid = fillTree<T, NodeItem<T>, NodeNext<T>>(count, 3 * s, nn);
  }
  for (int i = 0; i < right; ++i) sf.push(next());
  return deep<T, Item>(n * s, std::move(pr), LazyNodeTree<T>(std::move(mid)), std::move(sf));
}

// The sorts' private heap: nodes in one array, linked in place (child: first child;
// sibling: the next child of the same parent). Merges and the pairing pass are those of the
// persistent heaps above. A node's index is its element's position, so it doubles as the
// position that breaks ties. Small trivially copyable keys are stored in the node (a pop is
// bound by memory latency: one node read per comparison, no second read for the key).
template <class K>
struct SortHeap {
  static constexpr bool inlineKey = std::is_trivially_copyable_v<K> && sizeof(K) <= 16;
  using Store = std::conditional_t<inlineKey, K, const K*>;
  struct N {
    Store key;
    std::uint32_t child;
    std::uint32_t sibling;
  };
  static constexpr std::uint32_t none = 0xffffffffu;
  std::vector<N> nodes;
  std::vector<std::uint32_t> pairs;

  static const K& keyOf(const N& x) noexcept {
    if constexpr (inlineKey) return x.key;
    else return *x.key;
  }

  template <bool Indexed, class Cmp>
  std::uint32_t merge(Cmp& cmp, std::uint32_t a, std::uint32_t b) {
    N& x = nodes[a];
    N& y = nodes[b];
    zelbase::Ordering o = cmp(keyOf(x), keyOf(y));
    bool second = o == zelbase::GT;
    if constexpr (Indexed) {
      if (o == zelbase::EQ) second = b < a;
    }
    std::uint32_t w = second ? b : a, l = second ? a : b;
    nodes[l].sibling = nodes[w].child;
    nodes[w].child = l;
    return w;
  }
  // The root removed; the remainder's root, or none.
  template <bool Indexed, class Cmp>
  std::uint32_t pop(Cmp& cmp, std::uint32_t root) {
    std::uint32_t c = nodes[root].child;
    if (c == none) return none;
    pairs.clear();
    while (c != none) {
      std::uint32_t d = nodes[c].sibling;
      if (d == none) {
        nodes[c].sibling = none;
        pairs.push_back(c);
        break;
      }
      std::uint32_t e = nodes[d].sibling;
      __builtin_prefetch(&nodes[e == none ? d : e]);
      nodes[c].sibling = none;
      nodes[d].sibling = none;
      pairs.push_back(merge<Indexed>(cmp, c, d));
      c = e;
    }
    std::uint32_t acc = pairs.back();
    for (std::size_t i = pairs.size() - 1; i-- > 0;) acc = merge<Indexed>(cmp, pairs[i], acc);
    return acc;
  }
};

// Sorts a sequence: the key of the element at position i is keys[i] (or the element); the
// heap is built along the input tree's structure, then a new tree of the same length is
// filled with the minimum removed once per position.
template <bool Indexed, class T, class K, class Cmp>
Seq<T> sortWith(Cmp& cmp, const Seq<T>& xs, const std::vector<const Elem<T>*>& slots, const std::vector<K>* ownKeys) {
  using H = SortHeap<K>;
  const std::int64_t n = xs.size();
  if (n == 0) return Seq<T>();
  if (n > std::int64_t{0xfffffffe}) zelbase::raise("Data.Sequence.sort: sequence too long");
  H h;
  h.nodes.resize(static_cast<std::size_t>(n));
  // When the keys are the ready elements themselves, the result is built from the nodes'
  // copies without going back to the input's slots.
  bool fromNodes = std::is_same_v<K, T> && H::inlineKey && ownKeys == nullptr;
  for (std::size_t i = 0; i < h.nodes.size(); ++i) {
    fromNodes = fromNodes && slots[i]->isReady();
    const K* key;
    if constexpr (std::is_same_v<K, T>) key = ownKeys ? &(*ownKeys)[i] : &slots[i]->force();
    else key = &(*ownKeys)[i];
    if constexpr (H::inlineKey) h.nodes[i] = typename H::N{*key, H::none, H::none};
    else h.nodes[i] = typename H::N{key, H::none, H::none};
  }
  auto combine = [&](std::uint32_t a, std::uint32_t b) { return h.template merge<Indexed>(cmp, a, b); };
  auto leaf = [](std::int64_t i, const Elem<T>&) { return static_cast<std::uint32_t>(i); };
  std::uint32_t root = *foldToMaybeWithIndexTree<std::uint32_t>(combine, leaf, 0, xs.tree());
  std::int64_t drawn = 0;
  auto next = [&]() -> Elem<T> {
    const std::uint32_t r = root;
    if constexpr (std::is_same_v<K, T> && H::inlineKey) {
      if (fromNodes) {
        Elem<T> x(h.nodes[r].key);
        if (++drawn < n) root = h.template pop<Indexed>(cmp, r);
        return x;
      }
    }
    const Elem<T>& x = *slots[r];
    if (++drawn < n) root = h.template pop<Indexed>(cmp, r);
    // A ready slot is rebuilt from its value (cheaper than copying the variant).
    return x.isReady() ? Elem<T>(x.force()) : x;
  };
  return Seq<T>(fillTree<T, Elem<T>>(n, 1, next));
}

template <class T>
std::vector<const Elem<T>*> slotsOf(const Seq<T>& xs) {
  std::vector<const Elem<T>*> v;
  v.reserve(static_cast<std::size_t>(xs.size()));
  auto add = [&v](const Elem<T>& x) {
    v.push_back(&x);
    return true;
  };
  forEachL(xs.tree(), add);
  return v;
}

template <class T>
struct DefaultCompare {
  zelbase::Ordering operator()(const T& a, const T& b) const { return zelbase::Ord<T>::compare(a, b); }
};

template <bool Indexed, class Cmp, class T>
Seq<T> sortByImpl(Cmp cmp, const Seq<T>& xs) {
  auto slots = slotsOf(xs);
  for (const Elem<T>* s : slots) (void)s->force();
  return sortWith<Indexed, T, T>(cmp, xs, slots, nullptr);
}
template <bool Indexed, class Key, class T>
Seq<T> sortOnImpl(Key f, const Seq<T>& xs) {
  using K = UnlazyT<decltype(f(argAt<Key, 0>(std::declval<const Elem<T>&>())))>;
  auto slots = slotsOf(xs);
  std::vector<K> keys;
  keys.reserve(slots.size());
  for (const Elem<T>* s : slots) keys.push_back(f(argAt<Key, 0>(*s)));
  DefaultCompare<K> cmp;
  return sortWith<Indexed, T, K>(cmp, xs, slots, &keys);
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
