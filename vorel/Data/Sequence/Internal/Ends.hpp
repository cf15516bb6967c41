// Part of the module vorel::Data::Sequence::Internal, included by Internal.hpp between the
// representation (above it) and the sequence type (below): adding at the ends, the end
// views, concatenation, and the walks over every element slot.
//
// Representation notes: a full end digit sends three items one level down as a deferred
// push onto the forced old middle; a view whose end digit runs out defers the refill from
// the middle; joins pack the facing digits and the loose nodes into at most four nodes and
// compute their middles at once.
//
// Recursion: consTree, snocTree, viewLTree, viewRTree, appendTree and the walks recurse
// only from one spine level (or node level) to the next, so at most about 2 log2 n deep.

#if !defined(VOREL_DATA_SEQUENCE_INTERNAL_CORE)
// Included on its own: the module header includes this file in its place.
#include "vorel/Data/Sequence/Internal.hpp"
#elif !defined(VOREL_DATA_SEQUENCE_INTERNAL_ENDS_HPP)
#define VOREL_DATA_SEQUENCE_INTERNAL_ENDS_HPP

#include <cstdint>
#include <optional>
#include <utility>

namespace vorel::Data::Sequence::Internal {

// ---------------------------------------------------------------------------------------
// Adding at the ends

template <class T, class Item>
[[nodiscard]] FingerTree<T, Item> consTree(Item a, const FingerTree<T, Item>& t);
template <class T, class Item>
[[nodiscard]] FingerTree<T, Item> snocTree(const FingerTree<T, Item>& t, Item a);

namespace detail {

// The record of a node-level tree whose only reference is the caller's, which is about to drop
// it (the tree captured by a deferred push, forced once): the push may change it in place, or
// move its items into the new record instead of copying them, which saves a count step on
// every item and the middle and another when the old record goes. Null when the record is
// shared (or the tree is not Deep).
// Nobody else can take a count meanwhile, and no kept pointer reaches it: a record's kept
// spine pointers reach only records it owns through its middles.
template <class T>
[[nodiscard]] NodeRec<T>* ownedDeep(const NodeTree<T>& t) noexcept {
  if (!t.isDeep() || !t.rec()->soleReference()) return nullptr;
  return const_cast<NodeRec<T>*>(t.rec());  // made as a non-const object by deep()
}
template <class Item>
[[nodiscard]] Item& taken(const Item& x) noexcept {
  return const_cast<Item&>(x);
}
// A kept digit size after an evaluated item of size `sa` joins the digit (-1 stays unknown).
inline void grownKeptSize(std::atomic<std::int64_t>& kept, std::int64_t sa) noexcept {
  const std::int64_t k = kept.load(std::memory_order_relaxed);
  const std::int64_t n = wrapAdd(k, sa);
  kept.store(k >= 0 && n >= 0 ? n : -1, std::memory_order_relaxed);
}

// consTree and snocTree on a node-level tree the caller owns and gives up. A push onto a digit
// with room changes the record in place (nothing is allocated); a push onto a full digit
// builds a new record, moving the items into it only inside its constructor, after every
// allocation. A failure (an allocation) thus leaves t and a as they were, so the deferred
// push can run again.
template <class T>
[[nodiscard]] NodeTree<T> consTreeOwned(NodeItem<T>& a, NodeTree<T>&& t);
template <class T>
[[nodiscard]] NodeTree<T> snocTreeOwned(NodeTree<T>&& t, NodeItem<T>& a);

}  // namespace detail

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
    else
      s = detail::wrapAdd(itemSize<T, Item>(a), t.cachedSize());
    DigitItems<Item> np;
    np.add(a);
    for (int i = 0; i < pr.size(); ++i) np.add(pr[i]);
    return deep<T, Item>(s, np, t.middle(), t.suffix());
  }
  const NodeTree<T>& m = t.middle().force();
  std::int64_t s;
  if constexpr (isElemLevel<T, Item>) s = checkedLength(t.cachedSize(), 1);
  else
    s = detail::wrapAdd(itemSize<T, Item>(a), t.cachedSize());
  NodeItem<T> pushed = mkNode3<T, Item>(pr[1], pr[2], pr[3]);
  LazyNodeTree<T> nm =
      LazyNodeTree<T>::defer([pushed = std::move(pushed), mid = m]() mutable { return detail::consTreeOwned<T>(pushed, std::move(mid)); });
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
    else
      s = detail::wrapAdd(t.cachedSize(), itemSize<T, Item>(a));
    DigitItems<Item> ns;
    for (int i = 0; i < sf.size(); ++i) ns.add(sf[i]);
    ns.add(a);
    return deep<T, Item>(s, t.prefix(), t.middle(), ns);
  }
  const NodeTree<T>& m = t.middle().force();
  std::int64_t s;
  if constexpr (isElemLevel<T, Item>) s = checkedLength(t.cachedSize(), 1);
  else
    s = detail::wrapAdd(t.cachedSize(), itemSize<T, Item>(a));
  NodeItem<T> pushed = mkNode3<T, Item>(sf[0], sf[1], sf[2]);
  LazyNodeTree<T> nm =
      LazyNodeTree<T>::defer([pushed = std::move(pushed), mid = m]() mutable { return detail::snocTreeOwned<T>(std::move(mid), pushed); });
  return deep<T, Item>(s, t.prefix(), std::move(nm), DigitItems<Item>().add(sf[3]).add(a));
}

namespace detail {

template <class T>
[[nodiscard]] NodeTree<T> consTreeOwned(NodeItem<T>& a, NodeTree<T>&& t) {
  using Item = NodeItem<T>;
  NodeRec<T>* r = ownedDeep<T>(t);
  if (!r) return consTree<T, Item>(a, t);
  const Digit<Item>& pr = r->pr;
  DigitMoves<Item> sf;
  for (int i = 0; i < r->sf.size(); ++i) sf.add(taken(r->sf[i]));
  const std::int64_t sa = itemSize<T, Item>(a);
  const std::int64_t s = wrapAdd(sa, r->size);
  if (pr.size() < 4) {
    // In place: the record becomes the result. Its prefix grows, so its kept prefix size
    // grows with it and its skip (whose offset counts from its first element) is dropped.
    DigitMoves<Item> np;
    np.add(a);
    for (int i = 0; i < pr.size(); ++i) np.add(taken(pr[i]));
    r->pr = Digit<Item>(np);
    r->npr = static_cast<std::uint8_t>(r->pr.size());
    r->size = s;
    grownKeptSize(r->digitSizes.pr, sa);
    r->spine.skip.store(nullptr, std::memory_order_relaxed);
    r->spine.skipOff.store(0, std::memory_order_relaxed);
    r->skipLevels.store(0, std::memory_order_relaxed);
    return std::move(t);
  }
  const NodeTree<T>& m = r->mid.force();
  NodeItem<T> pushed = mkNode3<T, Item>(pr[1], pr[2], pr[3]);
  LazyNodeTree<T> nm =
      LazyNodeTree<T>::defer([pushed = std::move(pushed), mid = m]() mutable { return consTreeOwned<T>(pushed, std::move(mid)); });
  return deep<T, Item>(s, DigitMoves<Item>().add(a).add(taken(pr[0])), std::move(nm), sf);
}

template <class T>
[[nodiscard]] NodeTree<T> snocTreeOwned(NodeTree<T>&& t, NodeItem<T>& a) {
  using Item = NodeItem<T>;
  NodeRec<T>* r = ownedDeep<T>(t);
  if (!r) return snocTree<T, Item>(t, a);
  const Digit<Item>& sf = r->sf;
  DigitMoves<Item> pr;
  for (int i = 0; i < r->pr.size(); ++i) pr.add(taken(r->pr[i]));
  const std::int64_t sa = itemSize<T, Item>(a);
  const std::int64_t s = wrapAdd(r->size, sa);
  if (sf.size() < 4) {
    // In place: the record becomes the result. Only its suffix and size change (its prefix,
    // middle and the skip into the middle's chain stay as they are).
    taken(sf).push(std::move(a));
    r->nsf = static_cast<std::uint8_t>(sf.size());
    r->size = s;
    grownKeptSize(r->digitSizes.sf, sa);
    return std::move(t);
  }
  const NodeTree<T>& m = r->mid.force();
  NodeItem<T> pushed = mkNode3<T, Item>(sf[0], sf[1], sf[2]);
  LazyNodeTree<T> nm =
      LazyNodeTree<T>::defer([pushed = std::move(pushed), mid = m]() mutable { return snocTreeOwned<T>(std::move(mid), pushed); });
  return deep<T, Item>(s, pr, std::move(nm), DigitMoves<Item>().add(taken(sf[3])).add(a));
}

}  // namespace detail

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
// The items are read through at(j) (a const Item&), so a run of element cells can be
// addressed without copying it into an array (the element need not be default-constructible).
template <class T, class Item, class At>
int packItems(const At& at, int t, NodeItem<T>* out) {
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
      for (int j = 0; j < (i < threes ? 3 : 2); ++j) at(start[i] + j).force();
  }
  int pos = 0;
  for (int i = 0; i < k; ++i) {
    if (i < threes) {
      out[i] = mkNode3<T, Item>(at(pos), at(pos + 1), at(pos + 2));
      pos += 3;
    } else {
      out[i] = mkNode2<T, Item>(at(pos), at(pos + 1));
      pos += 2;
    }
  }
  return k;
}
template <class T, class Item>
int packDigits(const Item* xs, int t, NodeItem<T>* out) {
  return packItems<T, Item>([xs](int j) -> const Item& { return xs[j]; }, t, out);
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
  // The cells of xs's suffix then ys's prefix, read in place.
  const Digit<Item>& sf1 = xs.suffix();
  const Digit<Item>& pr2 = ys.prefix();
  const int n1 = sf1.size();
  const int t = n1 + pr2.size();
  NodeItem<T> nodes[3];
  int nk = packItems<T, Item>([&](int j) -> const Item& { return j < n1 ? sf1[j] : pr2[j - n1]; }, t, nodes);
  NodeTree<T> m = appendTree<T>(xs.middle(), nodes, nk, ys.middle());
  return deep<T, Item>(s, xs.prefix(), LazyNodeTree<T>(std::move(m)), ys.suffix());
}

// ---------------------------------------------------------------------------------------
// Element walks (recursion along the height only)

namespace detail {

// f(const Elem<T>&) -> bool (false stops); true when the walk ran to the end.
template <class T, class F>
bool nodeEachL(const Node<T>& n, F& f) {
  const int k = n.arity;  // read once: f may write memory the node could alias
  if (n.leaf) {
    for (int i = 0; i < k; ++i)
      if (!f(n.elem(i))) return false;
    return true;
  }
  for (int i = 0; i < k; ++i)
    if (!nodeEachL(*n.u.n[i].force(), f)) return false;
  return true;
}
template <class T, class F>
bool nodeEachR(const Node<T>& n, F& f) {
  const int k = n.arity;
  if (n.leaf) {
    for (int i = k - 1; i >= 0; --i)
      if (!f(n.elem(i))) return false;
    return true;
  }
  for (int i = k - 1; i >= 0; --i)
    if (!nodeEachR(*n.u.n[i].force(), f)) return false;
  return true;
}
template <class T, class Item, class F>
bool itemEachL(const Item& x, F& f) {
  if constexpr (isElemLevel<T, Item>) return f(x);
  else
    return nodeEachL(*x.force(), f);
}
template <class T, class Item, class F>
bool itemEachR(const Item& x, F& f) {
  if constexpr (isElemLevel<T, Item>) return f(x);
  else
    return nodeEachR(*x.force(), f);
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

}  // namespace vorel::Data::Sequence::Internal

#endif  // VOREL_DATA_SEQUENCE_INTERNAL_ENDS_HPP
