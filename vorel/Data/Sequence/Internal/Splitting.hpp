#pragma once
// Part of the module vorel::Data::Sequence::Internal (included by Internal.hpp): cutting a
// sequence at a position (splitAt, take, drop) and the size-guided descents under them,
// insertion and deletion at a position.
//
// Every descent follows the cached sizes from the root to the one place where the position
// falls and rebuilds only that path; everything else is shared with the input. At the top
// level sizes come from the digits' item counts (no element is evaluated); below it they
// are the nodes' cached sizes. Recursion runs along the middles only (the tree's height).

#include <cstdint>
#include <optional>
#include <utility>
#include <variant>

#include "zelbase/Internal/Algorithm.hpp"
#include "zelbase/Error.hpp"
#include "zelbase/Lazy.hpp"
#include "vorel/Data/Sequence/Internal.hpp"
#include "vorel/Utils/Containers/Internal/StrictPair.hpp"

namespace vorel::Data::Sequence::Internal {

template <class A, class B>
using StrictPair = vorel::Utils::Containers::Internal::StrictPair::StrictPair<A, B>;

namespace detail {

// A tree of zero to five loose items with no middle: Single a; One a | One b;
// Two a b | One c; Two a b | Two c d; Three a b c | Two d e. The size is given.
template <class T, class Item>
FingerTree<T, Item> smallTreeOf(const Item* const* xs, int k, std::int64_t size) {
  using D = DigitItems<Item>;
  switch (k) {
    case 0: return {};
    case 1: return single<T, Item>(*xs[0]);
    case 2: return deep<T, Item>(size, D().add(*xs[0]), LazyNodeTree<T>(), D().add(*xs[1]));
    case 3: return deep<T, Item>(size, D().add(*xs[0]).add(*xs[1]), LazyNodeTree<T>(), D().add(*xs[2]));
    case 4: return deep<T, Item>(size, D().add(*xs[0]).add(*xs[1]), LazyNodeTree<T>(), D().add(*xs[2]).add(*xs[3]));
    default:
      return deep<T, Item>(size, D().add(*xs[0]).add(*xs[1]).add(*xs[2]), LazyNodeTree<T>(), D().add(*xs[3]).add(*xs[4]));
  }
}
template <class T, class Item>
FingerTree<T, Item> smallTree(const Item* xs, int k, std::int64_t size) {
  const Item* ps[5];
  for (int a = 0; a < k; ++a) ps[a] = xs + a;
  return smallTreeOf<T, Item>(ps, k, size);
}

}  // namespace detail

// The result of a node-level split: the nodes before the found node, the node (evaluated)
// and the nodes after it. A side that was not asked for is left empty.
template <class T>
struct SplitN {
  NodeTree<T> left;
  NodeItem<T> node;
  NodeTree<T> right;
};

// The descent under splitTreeN, takeTreeN and takeTreeNR: the node of t that holds
// position i (counted from t's first element) and the trees of the nodes before it (when
// Left) and after it (when Right). Offsets outside the tree choose its first or last node.
template <class T, bool Left, bool Right>
[[nodiscard]] SplitN<T> splitTreeNWith(std::int64_t i, const NodeTree<T>& t, const char* emptyMessage,
                                       zelbase::SourceLocation where = zelbase::SourceLocation::current()) {
  using Item = NodeItem<T>;
  using DI = DigitItems<Item>;
  using LT = LazyNodeTree<T>;
  SplitN<T> r;
  if (t.isEmpty()) zelbase::raise(emptyMessage, where);
  if (t.isSingle()) {
    t.item().force();
    r.node = t.item();
    return r;
  }
  const std::int64_t s = t.cachedSize();
  const Digit<Item>& pr = t.prefix();
  const Digit<Item>& sf = t.suffix();
  detail::prefetchLevel<T, Item>(t);
  const std::int64_t spr = prefixSize<T, Item>(t);
  std::int64_t before;
  if (i < spr) {
    const int j = detail::chooseItem<T, Item>(pr.data(), pr.size(), i, before);
    pr[j].force();
    r.node = pr[j];
    if constexpr (Left) r.left = detail::smallTree<T, Item>(pr.data(), j, before);
    if constexpr (Right) {
      const std::int64_t rs = detail::wrapSub(s, detail::wrapAdd(before, itemSize<T, Item>(pr[j])));
      if (j + 1 < pr.size()) r.right = deep<T, Item>(rs, DI::range(pr.data() + j + 1, pr.size() - j - 1), t.middle(), sf);
      else
        r.right = refillLeft<T, Item>(rs, t.middle(), sf);
    }
    return r;
  }
  const NodeTree<T>& m = t.middle().force();
  const std::int64_t spm = detail::wrapAdd(spr, treeSize<T, Item>(m));
  if (i < spm) {
    SplitN<T> in = splitTreeNWith<T, Left, Right>(detail::wrapSub(i, spr), m, emptyMessage, where);
    const Node<T>& n = *in.node.force();
    detail::prefetchChildren<T>(n);
    // The elements before n: read from the side that was built.
    std::int64_t q;
    if constexpr (Left) q = detail::wrapAdd(spr, treeSize<T, Item>(in.left));
    else
      q = detail::wrapSub(detail::wrapSub(spm, treeSize<T, Item>(in.right)), n.size);
    const ChildItems<T, Item> cs(n);
    const int j = detail::chooseChildOf<T, Item>(n, detail::wrapSub(i, q), before);
    cs[j].force();
    r.node = cs[j];
    if constexpr (Left) {
      if (j == 0) r.left = refillRight<T, Item>(q, pr, LT(std::move(in.left)));
      else
        r.left = deep<T, Item>(detail::wrapAdd(q, before), pr, LT(std::move(in.left)), DI::range(cs.data(), j));
    }
    if constexpr (Right) {
      const std::int64_t rs =
          detail::wrapSub(s, detail::wrapAdd(q, detail::wrapAdd(before, itemSize<T, Item>(cs[j]))));
      if (j + 1 < n.arity) r.right = deep<T, Item>(rs, DI::range(cs.data() + j + 1, n.arity - j - 1), LT(std::move(in.right)), sf);
      else
        r.right = refillLeft<T, Item>(rs, LT(std::move(in.right)), sf);
    }
    return r;
  }
  const int j = detail::chooseItem<T, Item>(sf.data(), sf.size(), detail::wrapSub(i, spm), before);
  const std::int64_t ssf = suffixSize<T, Item>(t);
  sf[j].force();
  r.node = sf[j];
  if constexpr (Left) {
    if (j == 0) r.left = refillRight<T, Item>(detail::wrapSub(s, ssf), pr, t.middle());
    else
      r.left = deep<T, Item>(detail::wrapSub(s, detail::wrapSub(ssf, before)), pr, t.middle(), DI::range(sf.data(), j));
  }
  if constexpr (Right) {
    const std::int64_t rs = detail::wrapSub(ssf, detail::wrapAdd(before, itemSize<T, Item>(sf[j])));
    r.right = detail::smallTree<T, Item>(sf.data() + j + 1, sf.size() - j - 1, rs);
  }
  return r;
}

// `splitTreeN`: the nodes of a tree of nodes before the node holding position i, that node
// and the nodes after it. Raises "splitTreeN of empty tree" on EmptyT.
template <class T>
[[nodiscard]] SplitN<T> splitTreeN(std::int64_t i, const NodeTree<T>& t,
                                   zelbase::SourceLocation where = zelbase::SourceLocation::current()) {
  return splitTreeNWith<T, true, true>(i, t, "splitTreeN of empty tree", where);
}
// `takeTreeN`: the nodes before the node holding position i, and that node (`right` empty).
template <class T>
[[nodiscard]] SplitN<T> takeTreeN(std::int64_t i, const NodeTree<T>& t,
                                  zelbase::SourceLocation where = zelbase::SourceLocation::current()) {
  return splitTreeNWith<T, true, false>(i, t, "takeTreeN of empty tree", where);
}
// `takeTreeNR`: the node holding the element at offset i counted from the right end (0 for
// the last element), and the nodes after it (`left` empty).
template <class T>
[[nodiscard]] SplitN<T> takeTreeNR(std::int64_t i, const NodeTree<T>& t,
                                   zelbase::SourceLocation where = zelbase::SourceLocation::current()) {
  if (t.isEmpty()) zelbase::raise("takeTreeNR of empty tree", where);
  const std::int64_t fromLeft = detail::wrapSub(detail::wrapSub(treeSize<T, NodeItem<T>>(t), 1), i);
  return splitTreeNWith<T, false, true>(fromLeft, t, "takeTreeNR of empty tree", where);
}

namespace detail {

// The element-level cut at 0 < i < size of a Deep tree: the elements before i (when Left)
// and from i on (when Right). The top digits' sizes are their item counts.
template <class T, bool Left, bool Right>
StrictPair<ElemTree<T>, ElemTree<T>> splitDeepE(std::int64_t i, const ElemTree<T>& t) {
  using Item = Elem<T>;
  using DI = DigitItems<Item>;
  using LT = LazyNodeTree<T>;
  StrictPair<ElemTree<T>, ElemTree<T>> r;
  const std::int64_t s = t.cachedSize();
  const Digit<Item>& pr = t.prefix();
  const Digit<Item>& sf = t.suffix();
  const int p = pr.size();
  prefetchLevel<T, Item>(t);
  if (i < p) {
    const int k = static_cast<int>(i);
    if constexpr (Left) r.first = smallTree<T, Item>(pr.data(), k, i);
    if constexpr (Right) r.second = deep<T, Item>(s - i, DI::range(pr.data() + k, p - k), t.middle(), sf);
    return r;
  }
  const NodeTree<T>& m = t.middle().force();
  const std::int64_t spm = p + treeSize<T, NodeItem<T>>(m);
  if (i < spm) {
    SplitN<T> in = splitTreeNWith<T, Left, Right>(i - p, m, Right ? "splitTreeN of empty tree" : "takeTreeN of empty tree");
    const Node<T>& n = *in.node.force();
    detail::prefetchChildren<T>(n);
    const std::int64_t q = p + treeSize<T, NodeItem<T>>(in.left);
    const ChildItems<T, Item> cs(n);
    // Within the node; kept inside it even for a hand-built node with false sizes.
    const int k = static_cast<int>(zelbase::detail::min<std::int64_t>(zelbase::detail::max<std::int64_t>(i - q, 0), n.arity - 1));
    if constexpr (Left) {
      if (k == 0) r.first = refillRight<T, Item>(q, pr, LT(std::move(in.left)));
      else
        r.first = deep<T, Item>(q + k, pr, LT(std::move(in.left)), DI::range(cs.data(), k));
    }
    if constexpr (Right) r.second = deep<T, Item>(s - q - k, DI::range(cs.data() + k, n.arity - k), LT(std::move(in.right)), sf);
    return r;
  }
  const int q = sf.size();
  const int j = static_cast<int>(zelbase::detail::min<std::int64_t>(i - spm, q - 1));
  if constexpr (Left) {
    if (j == 0) r.first = refillRight<T, Item>(s - q, pr, t.middle());
    else
      r.first = deep<T, Item>(s - q + j, pr, t.middle(), DI::range(sf.data(), j));
  }
  if constexpr (Right) r.second = smallTree<T, Item>(sf.data() + j, q - j, q - j);
  return r;
}

}  // namespace detail

// `splitTreeE`: the element-level tree cut before position i, the left tree holding the
// elements before i. Positions at or below 0 give (EmptyT, t) and positions at or past the
// size give (t, EmptyT), t being the input itself; every result is a well-formed tree.
template <class T>
[[nodiscard]] StrictPair<ElemTree<T>, ElemTree<T>> splitTreeE(std::int64_t i, const ElemTree<T>& t) {
  if (t.isEmpty()) return {};
  if (i <= 0) return {ElemTree<T>(), t};
  if (t.isSingle() || i >= t.cachedSize()) return {t, ElemTree<T>()};
  return detail::splitDeepE<T, true, true>(i, t);
}

// `splitAt`: the first i elements and the rest. A position at or below 0 gives (empty, s),
// one at or past the length (s, empty), s being the input itself.
template <class T>
[[nodiscard]] std::pair<Seq<T>, Seq<T>> splitAt(std::int64_t i, const Seq<T>& s) {
  const auto n = static_cast<std::uint64_t>(s.size());
  if (static_cast<std::uint64_t>(i) - 1 < n - 1) {
    auto p = splitTreeE<T>(i, s.tree());
    return {Seq<T>(std::move(p.first)), Seq<T>(std::move(p.second))};
  }
  if (i <= 0) return {Seq<T>(), s};
  return {s, Seq<T>()};
}

// `take`: the first i elements; the input itself when i is at or past the length. Only
// the part before the cut is built.
template <class T>
[[nodiscard]] Seq<T> take(std::int64_t i, const Seq<T>& s) {
  const auto n = static_cast<std::uint64_t>(s.size());
  if (static_cast<std::uint64_t>(i) - 1 < n - 1) {
    if (s.tree().isEmpty()) return s;
    return Seq<T>(std::move(detail::splitDeepE<T, true, false>(i, s.tree()).first));
  }
  if (i > 0) return s;
  return Seq<T>();
}

// `drop`: all but the first i elements; the input itself when i is at or below 0. Only the
// part after the cut is built, counting the kept elements from the right end.
template <class T>
[[nodiscard]] Seq<T> drop(std::int64_t i, const Seq<T>& s) {
  using Item = Elem<T>;
  using DI = DigitItems<Item>;
  using LT = LazyNodeTree<T>;
  const auto n = static_cast<std::uint64_t>(s.size());
  if (!(static_cast<std::uint64_t>(i) - 1 < n - 1)) {
    if (i > 0) return Seq<T>();
    return s;
  }
  const ElemTree<T>& t = s.tree();
  if (t.isEmpty()) return s;
  const std::int64_t sz = t.cachedSize();
  const std::int64_t k = sz - i;  // kept, 1 .. sz - 1
  const Digit<Item>& pr = t.prefix();
  const Digit<Item>& sf = t.suffix();
  const int q = sf.size();
  detail::prefetchLevel<T, Item>(t);
  if (k < q) return Seq<T>(detail::smallTree<T, Item>(sf.data() + (q - k), static_cast<int>(k), k));
  const NodeTree<T>& m = t.middle().force();
  const std::int64_t sm = treeSize<T, NodeItem<T>>(m);
  if (k < q + sm) {
    SplitN<T> in = takeTreeNR<T>(k - q, m);
    const Node<T>& x = *in.node.force();
    const std::int64_t smr = treeSize<T, NodeItem<T>>(in.right);
    const int j = static_cast<int>(zelbase::detail::min<std::int64_t>(k - q - smr, x.arity - 1));  // kept of x
    const ChildItems<T, Item> cs(x);
    if (j <= 0) return Seq<T>(refillLeft<T, Item>(q + smr, LT(std::move(in.right)), sf));
    return Seq<T>(deep<T, Item>(q + smr + j, DI::range(cs.data() + (x.arity - j), j), LT(std::move(in.right)), sf));
  }
  const int p = pr.size();
  const int r = static_cast<int>(zelbase::detail::min<std::int64_t>(k - q - sm, p - 1));  // kept of pr
  if (r <= 0) return Seq<T>(refillLeft<T, Item>(sz - p, t.middle(), sf));
  return Seq<T>(deep<T, Item>(sz - (p - r), DI::range(pr.data() + (p - r), r), t.middle(), sf));
}

// ---------------------------------------------------------------------------------------
// Insertion

// What inserting into one item left in its place: one item (n == 1, `a`) or two (a, b).
template <class T, class Item>
struct Ins {
  int n;
  Item a;
  Item b;
};

namespace detail {

template <class T>
NodeItem<T> nodeOf(std::int64_t size, const Elem<T>& a, const Elem<T>& b) {
  return NodeItem<T>(NodeRef<T>(Node<T>::make(size, a, b)));
}
template <class T>
NodeItem<T> nodeOf(std::int64_t size, const Elem<T>& a, const Elem<T>& b, const Elem<T>& c) {
  return NodeItem<T>(NodeRef<T>(Node<T>::make(size, a, b, c)));
}
template <class T>
NodeItem<T> nodeOf(std::int64_t size, const NodeItem<T>& a, const NodeItem<T>& b) {
  return NodeItem<T>(NodeRef<T>(Node<T>::make(size, a, b)));
}
template <class T>
NodeItem<T> nodeOf(std::int64_t size, const NodeItem<T>& a, const NodeItem<T>& b, const NodeItem<T>& c) {
  return NodeItem<T>(NodeRef<T>(Node<T>::make(size, a, b, c)));
}
template <class T>
std::int64_t nodeSize(const NodeItem<T>& x) {
  return x.force()->size;
}

// x inserted before the element at offset i of the node n (`insNode`): a Node2 grows into a
// Node3; a Node3 splits into two Node2s only when its child split.
template <class T>
Ins<T, NodeItem<T>> insNode(std::int64_t i, const Elem<T>& x, const Node<T>& n) {
  using NI = NodeItem<T>;
  const std::int64_t s = n.size;
  if (n.leaf) {
    const ChildItems<T, Elem<T>> c(n);
    if (n.arity == 2) {
      NI r = i < 1 ? nodeOf<T>(wrapAdd(s, 1), x, c[0], c[1]) : nodeOf<T>(wrapAdd(s, 1), c[0], x, c[1]);
      return {1, r, r};
    }
    if (i < 1) return {2, nodeOf<T>(2, x, c[0]), nodeOf<T>(wrapSub(s, 1), c[1], c[2])};
    if (i < 2) return {2, nodeOf<T>(2, c[0], x), nodeOf<T>(wrapSub(s, 1), c[1], c[2])};
    return {2, nodeOf<T>(2, c[0], c[1]), nodeOf<T>(wrapSub(s, 1), x, c[2])};
  }
  const NI* c = n.u.n;
  prefetchChildren<T>(n);
  std::int64_t before;
  const int j = chooseChildOf<T, NI>(n, i, before);
  Ins<T, NI> r = insNode<T>(wrapSub(i, before), x, *c[j].force());
  const std::int64_t s1 = wrapAdd(s, 1);
  if (r.n == 1) {
    NI y;
    if (n.arity == 2) y = j == 0 ? nodeOf<T>(s1, r.a, c[1]) : nodeOf<T>(s1, c[0], r.a);
    else if (j == 0)
      y = nodeOf<T>(s1, r.a, c[1], c[2]);
    else if (j == 1)
      y = nodeOf<T>(s1, c[0], r.a, c[2]);
    else
      y = nodeOf<T>(s1, c[0], c[1], r.a);
    return {1, y, y};
  }
  if (n.arity == 2) {
    NI y = j == 0 ? nodeOf<T>(s1, r.a, r.b, c[1]) : nodeOf<T>(s1, c[0], r.a, r.b);
    return {1, y, y};
  }
  const std::int64_t sa = nodeSize<T>(c[0]);
  if (j == 0) return {2, nodeOf<T>(wrapAdd(sa, 1), r.a, r.b), nodeOf<T>(wrapSub(s, sa), c[1], c[2])};
  if (j == 1)
    return {2, nodeOf<T>(wrapAdd(sa, nodeSize<T>(r.a)), c[0], r.a), nodeOf<T>(wrapAdd(nodeSize<T>(r.b), nodeSize<T>(c[2])), r.b, c[2])};
  const std::int64_t sab = wrapAdd(sa, nodeSize<T>(c[1]));
  return {2, nodeOf<T>(sab, c[0], c[1]), nodeOf<T>(wrapAdd(wrapSub(s, sab), 1), r.a, r.b)};
}

// x inserted before offset i of one item: an element splits into x and itself.
template <class T, class Item>
Ins<T, Item> insItem(std::int64_t i, const Elem<T>& x, const Item& y) {
  if constexpr (isElemLevel<T, Item>) return {2, x, y};
  else
    return insNode<T>(i, x, *y.force());
}

// The items of digit d with x inserted before offset i: 1 to 5 item addresses, pointing
// into d and into `r` (which must outlive them).
template <class T, class Item>
int insDigit(const Digit<Item>& d, std::int64_t i, const Elem<T>& x, std::optional<Ins<T, Item>>& res, const Item** out) {
  std::int64_t before;
  const int j = chooseItem<T, Item>(d.data(), d.size(), i, before);
  const Ins<T, Item>& r = res.emplace(insItem<T, Item>(wrapSub(i, before), x, d[j]));
  int k = 0;
  for (int a = 0; a < j; ++a) out[k++] = &d[a];
  out[k++] = &r.a;
  if (r.n == 2) out[k++] = &r.b;
  for (int a = j + 1; a < d.size(); ++a) out[k++] = &d[a];
  return k;
}

template <class Item>
DigitItems<Item> itemsOf(const Item* const* xs, int k) {
  DigitItems<Item> d;
  for (int a = 0; a < k; ++a) d.add(*xs[a]);
  return d;
}

}  // namespace detail

// `insTree`: x inserted before offset i (0 <= i < size) of a tree; one element more. A full
// digit that overflows leaves two items and pushes a Node3 onto its end of the middle, as
// a deferred computation on the (forced) old middle.
template <class T, class Item>
[[nodiscard]] FingerTree<T, Item> insTree(std::int64_t i, const Elem<T>& x, const FingerTree<T, Item>& t) {
  using NI = NodeItem<T>;
  if (t.isEmpty()) return t;
  if (t.isSingle()) {
    Ins<T, Item> r = detail::insItem<T, Item>(i, x, t.item());
    if (r.n == 1) return single<T, Item>(r.a);
    std::int64_t sz;
    if constexpr (isElemLevel<T, Item>) sz = 2;
    else
      sz = detail::wrapAdd(itemSize<T, Item>(r.a), itemSize<T, Item>(r.b));
    return deep<T, Item>(sz, DigitItems<Item>().add(r.a), LazyNodeTree<T>(), DigitItems<Item>().add(r.b));
  }
  std::int64_t s;
  if constexpr (isElemLevel<T, Item>) s = checkedLength(t.cachedSize(), 1);
  else
    s = detail::wrapAdd(t.cachedSize(), 1);
  const Digit<Item>& pr = t.prefix();
  const Digit<Item>& sf = t.suffix();
  detail::prefetchLevel<T, Item>(t);
  const std::int64_t spr = prefixSize<T, Item>(t);
  const Item* xs[5];
  if (i < spr) {
    std::optional<Ins<T, Item>> r;
    const int k = detail::insDigit<T, Item>(pr, i, x, r, xs);
    if (k <= 4) return deep<T, Item>(s, detail::itemsOf<Item>(xs, k), t.middle(), sf);
    const NodeTree<T>& m = t.middle().force();
    NI pushed = mkNode3<T, Item>(*xs[2], *xs[3], *xs[4]);
    LazyNodeTree<T> nm = LazyNodeTree<T>::defer([pushed = std::move(pushed), m]() { return consTree<T, NI>(pushed, m); });
    return deep<T, Item>(s, detail::itemsOf<Item>(xs, 2), std::move(nm), sf);
  }
  const NodeTree<T>& m = t.middle().force();
  const std::int64_t spm = detail::wrapAdd(spr, treeSize<T, NI>(m));
  if (i < spm) {
    NodeTree<T> nm = insTree<T, NI>(detail::wrapSub(i, spr), x, m);
    return deep<T, Item>(s, pr, LazyNodeTree<T>(std::move(nm)), sf);
  }
  std::optional<Ins<T, Item>> r;
  const int k = detail::insDigit<T, Item>(sf, detail::wrapSub(i, spm), x, r, xs);
  if (k <= 4) return deep<T, Item>(s, pr, t.middle(), detail::itemsOf<Item>(xs, k));
  NI pushed = mkNode3<T, Item>(*xs[0], *xs[1], *xs[2]);
  LazyNodeTree<T> nm = LazyNodeTree<T>::defer([pushed = std::move(pushed), m]() { return snocTree<T, NI>(m, pushed); });
  return deep<T, Item>(s, pr, std::move(nm), detail::itemsOf<Item>(xs + 3, 2));
}

// `insertAt`: x before the element at position i, so that x has position i. A position at
// or below 0 puts x in front, one at or past the length puts it at the end; x is not
// evaluated.
template <class T>
[[nodiscard]] Seq<T> insertAt(std::int64_t i, Elem<T> x, const Seq<T>& s) {
  if (static_cast<std::uint64_t>(i) < static_cast<std::uint64_t>(s.size()))
    return Seq<T>(insTree<T, Elem<T>>(i, x, s.tree()));
  if (i <= 0) return cons(std::move(x), s);
  return snoc(s, std::move(x));
}
template <class T>
[[nodiscard]] Seq<T> insertAt(std::int64_t i, const std::type_identity_t<T>& x, const Seq<T>& s) {
  return insertAt(i, Elem<T>(x), s);
}

// ---------------------------------------------------------------------------------------
// Deletion

// An item left over when a node or digit lost an element and dissolved: an element (below
// a node of elements) or a node.
template <class T>
using Orphan = std::variant<Elem<T>, NodeItem<T>>;

// The result of deleting inside one node, digit or tree: the structure one element
// smaller (`full`), or the orphan it dissolved into.
template <class T, class S>
struct Del {
  bool full;
  S value;
  std::optional<Orphan<T>> orphan;
};

namespace detail {

// The orphan e taken up by the neighbouring node N, in front of it or after it: one node
// (N was a Node2) or two Node2s (N was a Node3), written to out.
template <class T>
int absorb(const Orphan<T>& e, const NodeItem<T>& N, bool front, NodeItem<T>* out) {
  const Node<T>& n = *N.force();
  const std::int64_t s = n.size;
  auto go = [&](const auto& x, const auto* c, std::int64_t se, auto childSize) {
    if (n.arity == 2) {
      out[0] = front ? nodeOf<T>(wrapAdd(se, s), x, c[0], c[1]) : nodeOf<T>(wrapAdd(s, se), c[0], c[1], x);
      return 1;
    }
    if (front) {
      const std::int64_t sx = childSize(c[0]);
      out[0] = nodeOf<T>(wrapAdd(se, sx), x, c[0]);
      out[1] = nodeOf<T>(wrapSub(s, sx), c[1], c[2]);
    } else {
      const std::int64_t sz = childSize(c[2]);
      out[0] = nodeOf<T>(wrapSub(s, sz), c[0], c[1]);
      out[1] = nodeOf<T>(wrapAdd(sz, se), c[2], x);
    }
    return 2;
  };
  if (const Elem<T>* x = std::get_if<0>(&e)) {
    const ChildItems<T, Elem<T>> c(n);
    return go(*x, c.data(), 1, [](const Elem<T>&) { return std::int64_t{1}; });
  }
  const NodeItem<T>& x = std::get<1>(e);
  return go(x, n.u.n, nodeSize<T>(x), [](const NodeItem<T>& c) { return nodeSize<T>(c); });
}

// The items xs[0 .. k) with the item hit (j) and its neighbour replaced by the nodes of
// an absorption; the addresses go to out, the count is returned.
template <class Item>
int replacePair(const Item* xs, int k, int j, int nb, const Item* ns, int nn, const Item** out) {
  const int lo = zelbase::detail::min(j, nb);
  int c = 0;
  for (int a = 0; a < k; ++a) {
    if (a == lo)
      for (int b = 0; b < nn; ++b) out[c++] = &ns[b];
    else if (a != j && a != nb)
      out[c++] = &xs[a];
  }
  return c;
}

// `delNode` (and `delNodeE` for a node of elements): the element at offset i removed.
template <class T>
Del<T, NodeItem<T>> delNode(std::int64_t i, const Node<T>& n) {
  using NI = NodeItem<T>;
  if (n.leaf) {
    const ChildItems<T, Elem<T>> c(n);
    if (n.arity == 2) return {false, NI(), Orphan<T>(std::in_place_index<0>, i == 0 ? c[1] : c[0])};
    if (i == 0) return {true, nodeOf<T>(2, c[1], c[2]), std::nullopt};
    if (i == 1) return {true, nodeOf<T>(2, c[0], c[2]), std::nullopt};
    return {true, nodeOf<T>(2, c[0], c[1]), std::nullopt};
  }
  const NI* c = n.u.n;
  prefetchChildren<T>(n);
  const std::int64_t s1 = wrapSub(n.size, 1);
  std::int64_t before;
  const int j = chooseChildOf<T, NI>(n, i, before);
  Del<T, NI> r = delNode<T>(wrapSub(i, before), *c[j].force());
  if (r.full) {
    const NI& y = r.value;
    if (n.arity == 2) return {true, j == 0 ? nodeOf<T>(s1, y, c[1]) : nodeOf<T>(s1, c[0], y), std::nullopt};
    if (j == 0) return {true, nodeOf<T>(s1, y, c[1], c[2]), std::nullopt};
    if (j == 1) return {true, nodeOf<T>(s1, c[0], y, c[2]), std::nullopt};
    return {true, nodeOf<T>(s1, c[0], c[1], y), std::nullopt};
  }
  NI ns[2];
  const int nb = j == 0 ? 1 : j - 1;
  const int nn = absorb<T>(*r.orphan, c[nb], j == 0, ns);
  const NI* xs[3];
  const int k = replacePair<NI>(c, n.arity, j, nb, ns, nn, xs);
  if (k == 1) return {false, NI(), Orphan<T>(std::in_place_index<1>, *xs[0])};
  if (k == 2) return {true, nodeOf<T>(s1, *xs[0], *xs[1]), std::nullopt};
  return {true, nodeOf<T>(s1, *xs[0], *xs[1], *xs[2]), std::nullopt};
}

// `delDigit`: the element at offset i removed from a digit of nodes; only a One digit
// dissolves.
template <class T>
Del<T, Digit<NodeItem<T>>> delDigit(std::int64_t i, const Digit<NodeItem<T>>& d) {
  using NI = NodeItem<T>;
  std::int64_t before;
  const int j = chooseItem<T, NI>(d.data(), d.size(), i, before);
  Del<T, NI> r = delNode<T>(wrapSub(i, before), *d[j].force());
  const NI* xs[4];
  if (r.full) {
    for (int a = 0; a < d.size(); ++a) xs[a] = a == j ? &r.value : &d[a];
    return {true, Digit<NI>(itemsOf<NI>(xs, d.size())), std::nullopt};
  }
  if (d.size() == 1) return {false, Digit<NI>(), std::move(r.orphan)};
  NI ns[2];
  const int nb = j == 0 ? 1 : j - 1;
  const int nn = absorb<T>(*r.orphan, d[nb], j == 0, ns);
  const int k = replacePair<NI>(d.data(), d.size(), j, nb, ns, nn, xs);
  return {true, Digit<NI>(itemsOf<NI>(xs, k)), std::nullopt};
}

// `delRebuildMiddle`: a tree of size s whose middle dissolved into the orphan e, which
// joins the prefix at its end (a full prefix sends its last two items and e down as a
// Node3).
template <class T, class Item>
FingerTree<T, Item> delRebuildMiddle(std::int64_t s, const Digit<Item>& pr, const Item& e, const Digit<Item>& sf) {
  if (pr.size() < 4) {
    DigitItems<Item> np = DigitItems<Item>::range(pr.data(), pr.size());
    np.add(e);
    return deep<T, Item>(s, np, LazyNodeTree<T>(), sf);
  }
  NodeItem<T> q = mkNode3<T, Item>(pr[2], pr[3], e);
  return deep<T, Item>(s, DigitItems<Item>().add(pr[0]).add(pr[1]), LazyNodeTree<T>(single<T, NodeItem<T>>(std::move(q))), sf);
}

}  // namespace detail

// `delTree`: the element at offset i (0 <= i < size) removed from a tree of nodes. Only a
// Single tree whose node dissolved gives an orphan.
template <class T>
[[nodiscard]] Del<T, NodeTree<T>> delTree(std::int64_t i, const NodeTree<T>& t) {
  using NI = NodeItem<T>;
  using R = Del<T, NodeTree<T>>;
  if (t.isEmpty()) return {true, t, std::nullopt};
  if (t.isSingle()) {
    Del<T, NI> r = detail::delNode<T>(i, *t.item().force());
    if (r.full) return {true, single<T, NI>(std::move(r.value)), std::nullopt};
    return {false, NodeTree<T>(), std::move(r.orphan)};
  }
  const std::int64_t s1 = detail::wrapSub(t.cachedSize(), 1);
  const Digit<NI>& pr = t.prefix();
  const Digit<NI>& sf = t.suffix();
  detail::prefetchLevel<T, NI>(t);
  const std::int64_t spr = prefixSize<T, NI>(t);
  NI ns[2];
  const NI* xs[5];
  if (i < spr) {
    auto r = detail::delDigit<T>(i, pr);
    if (r.full) return R{true, deep<T, NI>(s1, std::move(r.value), t.middle(), sf), std::nullopt};
    // The prefix dissolved: its orphan goes in front of the first child of the middle's
    // first node, or in front of the suffix's first node.
    auto v = viewLTree<T, NI>(t.middle().force());
    if (v) {
      const Node<T>& n = *v->item.force();
      const int nn = detail::absorb<T>(*r.orphan, n.u.n[0], true, ns);
      const int k = detail::replacePair<NI>(n.u.n, n.arity, 0, 0, ns, nn, xs);
      return R{true, deep<T, NI>(s1, detail::itemsOf<NI>(xs, k), std::move(v->rest), sf), std::nullopt};
    }
    const int nn = detail::absorb<T>(*r.orphan, sf[0], true, ns);
    const int k = detail::replacePair<NI>(sf.data(), sf.size(), 0, 0, ns, nn, xs);
    return R{true, detail::smallTreeOf<T, NI>(xs, k, s1), std::nullopt};
  }
  const NodeTree<T>& m = t.middle().force();
  const std::int64_t spm = detail::wrapAdd(spr, treeSize<T, NI>(m));
  if (i < spm) {
    R r = delTree<T>(detail::wrapSub(i, spr), m);
    if (r.full) return R{true, deep<T, NI>(s1, pr, LazyNodeTree<T>(std::move(r.value)), sf), std::nullopt};
    return R{true, detail::delRebuildMiddle<T, NI>(s1, pr, std::get<1>(*r.orphan), sf), std::nullopt};
  }
  auto r = detail::delDigit<T>(detail::wrapSub(i, spm), sf);
  if (r.full) return R{true, deep<T, NI>(s1, pr, t.middle(), std::move(r.value)), std::nullopt};
  // The suffix dissolved: its orphan goes after the last child of the middle's last node,
  // or after the prefix's last node.
  auto v = viewRTree<T, NI>(m);
  if (v) {
    const Node<T>& n = *v->item.force();
    const int last = n.arity - 1;
    const int nn = detail::absorb<T>(*r.orphan, n.u.n[last], false, ns);
    const int k = detail::replacePair<NI>(n.u.n, n.arity, last, last, ns, nn, xs);
    return R{true, deep<T, NI>(s1, pr, std::move(v->rest), detail::itemsOf<NI>(xs, k)), std::nullopt};
  }
  const int last = pr.size() - 1;
  const int nn = detail::absorb<T>(*r.orphan, pr[last], false, ns);
  const int k = detail::replacePair<NI>(pr.data(), pr.size(), last, last, ns, nn, xs);
  return R{true, detail::smallTreeOf<T, NI>(xs, k, s1), std::nullopt};
}

// `deleteAt`: the sequence without the element at position i; the input itself when i is
// outside it. No element is evaluated.
template <class T>
[[nodiscard]] Seq<T> deleteAt(std::int64_t i, const Seq<T>& s) {
  using Item = Elem<T>;
  using DI = DigitItems<Item>;
  if (!(static_cast<std::uint64_t>(i) < static_cast<std::uint64_t>(s.size()))) return s;
  const ElemTree<T>& t = s.tree();
  if (t.isSingle()) return Seq<T>();
  const std::int64_t s1 = t.cachedSize() - 1;
  const Digit<Item>& pr = t.prefix();
  const Digit<Item>& sf = t.suffix();
  const int p = pr.size();
  detail::prefetchLevel<T, Item>(t);
  auto without = [](const Digit<Item>& d, int j) {
    DI r;
    for (int a = 0; a < d.size(); ++a)
      if (a != j) r.add(d[a]);
    return r;
  };
  if (i < p) {
    if (p == 1) return Seq<T>(refillLeft<T, Item>(s1, t.middle(), sf));
    return Seq<T>(deep<T, Item>(s1, without(pr, static_cast<int>(i)), t.middle(), sf));
  }
  const NodeTree<T>& m = t.middle().force();
  const std::int64_t q = p + treeSize<T, NodeItem<T>>(m);
  if (i < q) {
    Del<T, NodeTree<T>> r = delTree<T>(i - p, m);
    if (r.full) return Seq<T>(deep<T, Item>(s1, pr, LazyNodeTree<T>(std::move(r.value)), sf));
    return Seq<T>(detail::delRebuildMiddle<T, Item>(s1, pr, std::get<0>(*r.orphan), sf));
  }
  const int j = static_cast<int>(zelbase::detail::min<std::int64_t>(i - q, sf.size() - 1));
  if (sf.size() == 1) return Seq<T>(refillRight<T, Item>(s1, pr, t.middle()));
  return Seq<T>(deep<T, Item>(s1, pr, t.middle(), without(sf, j)));
}

}  // namespace vorel::Data::Sequence::Internal
