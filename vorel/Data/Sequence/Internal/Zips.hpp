#pragma once
// Part of the module vorel::Data::Sequence::Internal (included by Internal.hpp): the
// shape-guided splitting walk, the zips and chunking built on it, and unzipping.
//
// Representation notes: the results return their top level at once and build each deeper
// level, cut and element when it is first used; a deferred pair (a cut, an unzipped node or
// middle) is one zelbase::Lazy<std::pair> read through two selection cells; every cached size
// is copied from the input or computed from counts.
//
// Recursion: along the height of the tree only (the node walk recurses by node kind).

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

#include "zelbase/Error.hpp"
#include "zelbase/Lazy.hpp"
#include "vorel/Data/Sequence/Internal.hpp"
#include "vorel/Data/Sequence/Internal/Mapping.hpp"
#include "vorel/Data/Sequence/Internal/Splitting.hpp"
#include "vorel/Data/Sequence/Internal/Sweeps.hpp"

namespace vorel::Data::Sequence::Internal {

// ---------------------------------------------------------------------------------------
// Shape-guided splitting: a guide's shape mapped while a value is cut along its cached
// sizes. Every cut is one deferred pair, computed at most once and shared by its two halves.

namespace detail {

// The caller's two steps behind one interface, so that the walk below is compiled once per
// result, value and guide type rather than once per pair of step types.
template <class U, class V, class G>
struct SplitMapSteps {
  SplitMapSteps() = default;
  SplitMapSteps(const SplitMapSteps&) = delete;
  SplitMapSteps& operator=(const SplitMapSteps&) = delete;
  virtual ~SplitMapSteps() = default;
  // (first k positions' part of v, the rest)
  virtual std::pair<V, V> split(std::int64_t k, const V& v) const = 0;
  // The deferred result element for guide element x: leaf(piece, x) when first used. self
  // is this object's own owner, kept by the deferred call.
  virtual Elem<U> leaf(const std::shared_ptr<const SplitMapSteps>& self, const zelbase::Lazy<V>& piece,
                       const Elem<G>& x) const = 0;
};

template <class U, class V, class G, class Split, class Leaf>
struct SplitMapFns final : SplitMapSteps<U, V, G> {
  SplitMapFns(Split s, Leaf l) : split_(std::move(s)), leaf_(std::move(l)) {}
  std::pair<V, V> split(std::int64_t k, const V& v) const override { return split_(k, v); }
  Elem<U> leaf(const std::shared_ptr<const SplitMapSteps<U, V, G>>& self, const zelbase::Lazy<V>& piece,
               const Elem<G>& x) const override {
    return Elem<U>::defer([self, piece, x]() { return static_cast<const SplitMapFns&>(*self).leaf_(piece, x); });
  }
  Split split_;  // (k, const V&) -> std::pair<V, V>
  Leaf leaf_;  // (const zelbase::Lazy<V>& piece, const Elem<G>& x) -> result element
};

template <class V>
using LazyPair = zelbase::Lazy<std::pair<V, V>>;

template <class V>
zelbase::Lazy<V> firstOf(const LazyPair<V>& p) {
  return zelbase::Lazy<V>::apply([](const std::pair<V, V>& q) { return q.first; }, p);
}
template <class V>
zelbase::Lazy<V> secondOf(const LazyPair<V>& p) {
  return zelbase::Lazy<V>::apply([](const std::pair<V, V>& q) { return q.second; }, p);
}

// A deferred cut of s after size() elements; size is read when the cut is made.
template <class V, class Fns, class SizeF>
LazyPair<V> cutAt(const std::shared_ptr<const Fns>& fns, const zelbase::Lazy<V>& s, SizeF size) {
  return LazyPair<V>::apply([fns, size](const V& v) { return fns->split(size(), v); }, s);
}

template <class U, class V, class Fns, class G>
NodeRef<U> splitMapNode(const std::shared_ptr<const Fns>& fns, const zelbase::Lazy<V>& s, const NodeRef<G>& node);

// One item of a level: an element gets the leaf step, a node the node walk, both deferred.
template <class U, class V, class Fns, class G, class Item>
auto splitMapItem(const std::shared_ptr<const Fns>& fns, const zelbase::Lazy<V>& s, const Item& x) {
  if constexpr (isElemLevel<G, Item>) {
    return fns->leaf(fns, s, x);
  } else {
    return NodeItem<U>::apply([fns, s](const NodeRef<G>& n) { return splitMapNode<U, V, Fns, G>(fns, s, n); }, x);
  }
}

template <class U, class V, class Fns, class G>
NodeRef<U> splitMapNode(const std::shared_ptr<const Fns>& fns, const zelbase::Lazy<V>& s, const NodeRef<G>& node) {
  const Node<G>& n = *node;
  auto sizeAt = [node](int i) {
    return [node, i]() { return node->leaf ? std::int64_t{1} : node->u.n[i].force()->size; };
  };
  LazyPair<V> p = cutAt<V>(fns, s, sizeAt(0));
  if (n.arity == 2) {
    if (n.leaf) {
      return NodeRef<U>(Node<U>::make(n.size, splitMapItem<U, V, Fns, G, Elem<G>>(fns, firstOf(p), n.elem(0)),
                                      splitMapItem<U, V, Fns, G, Elem<G>>(fns, secondOf(p), n.elem(1))));
    }
    return NodeRef<U>(Node<U>::make(n.size, splitMapItem<U, V, Fns, G, NodeItem<G>>(fns, firstOf(p), n.u.n[0]),
                                    splitMapItem<U, V, Fns, G, NodeItem<G>>(fns, secondOf(p), n.u.n[1])));
  }
  LazyPair<V> q = cutAt<V>(fns, secondOf(p), sizeAt(1));
  if (n.leaf) {
    return NodeRef<U>(Node<U>::make(n.size, splitMapItem<U, V, Fns, G, Elem<G>>(fns, firstOf(p), n.elem(0)),
                                    splitMapItem<U, V, Fns, G, Elem<G>>(fns, firstOf(q), n.elem(1)),
                                    splitMapItem<U, V, Fns, G, Elem<G>>(fns, secondOf(q), n.elem(2))));
  }
  return NodeRef<U>(Node<U>::make(n.size, splitMapItem<U, V, Fns, G, NodeItem<G>>(fns, firstOf(p), n.u.n[0]),
                                  splitMapItem<U, V, Fns, G, NodeItem<G>>(fns, firstOf(q), n.u.n[1]),
                                  splitMapItem<U, V, Fns, G, NodeItem<G>>(fns, secondOf(q), n.u.n[2])));
}

template <class U, class G, class Item>
using SplitItem = std::conditional_t<isElemLevel<G, Item>, Elem<U>, NodeItem<U>>;

template <class U, class V, class Fns, class G, class Item>
Digit<SplitItem<U, G, Item>> splitMapDigit(const std::shared_ptr<const Fns>& fns, const zelbase::Lazy<V>& s,
                                           const Digit<Item>& d) {
  Digit<SplitItem<U, G, Item>> r;
  auto item = [&](const zelbase::Lazy<V>& part, int i) { r.push(splitMapItem<U, V, Fns, G, Item>(fns, part, d[i])); };
  auto sizeOfItems = [d](int from, int count) {
    return [d, from, count]() {
      std::int64_t k = 0;
      for (int i = from; i < from + count; ++i) k = wrapAdd(k, itemSize<G, Item>(d[i]));
      return k;
    };
  };
  switch (d.size()) {
    case 1: item(s, 0); break;
    case 2: {
      LazyPair<V> p = cutAt<V>(fns, s, sizeOfItems(0, 1));
      item(firstOf(p), 0);
      item(secondOf(p), 1);
      break;
    }
    case 3: {
      LazyPair<V> p = cutAt<V>(fns, s, sizeOfItems(0, 1));
      LazyPair<V> q = cutAt<V>(fns, secondOf(p), sizeOfItems(1, 1));
      item(firstOf(p), 0);
      item(firstOf(q), 1);
      item(secondOf(q), 2);
      break;
    }
    default: {
      LazyPair<V> p = cutAt<V>(fns, s, sizeOfItems(0, 1));
      LazyPair<V> q = cutAt<V>(fns, secondOf(p), sizeOfItems(1, 2));
      LazyPair<V> r2 = cutAt<V>(fns, firstOf(q), sizeOfItems(1, 1));
      item(firstOf(p), 0);
      item(firstOf(r2), 1);
      item(secondOf(r2), 2);
      item(secondOf(q), 3);
      break;
    }
  }
  return r;
}

template <class U, class V, class Fns, class G, class Item>
FingerTree<U, SplitItem<U, G, Item>> splitMapTree(const std::shared_ptr<const Fns>& fns, const zelbase::Lazy<V>& s,
                                                  const FingerTree<G, Item>& t) {
  using IU = SplitItem<U, G, Item>;
  if (t.isEmpty()) return {};
  if (t.isSingle()) return single<U, IU>(splitMapItem<U, V, Fns, G, Item>(fns, s, t.item()));
  LazyPair<V> p;
  LazyPair<V> q;
  if constexpr (isElemLevel<G, Item>) {
    const std::int64_t spr = t.prefix().size(), ssf = t.suffix().size();
    const std::int64_t smid = wrapSub(wrapSub(t.cachedSize(), spr), ssf);
    p = cutAt<V>(fns, s, [spr]() { return spr; });
    q = cutAt<V>(fns, secondOf(p), [smid]() { return smid; });
  } else {
    Digit<Item> pr = t.prefix();
    p = cutAt<V>(fns, s, [pr]() { return digitSize<G, Item>(pr); });
    LazyNodeTree<G> m = t.middle();
    q = cutAt<V>(fns, secondOf(p), [m]() { return treeSize<G, NodeItem<G>>(m.force()); });
  }
  auto pre = splitMapDigit<U, V, Fns, G, Item>(fns, firstOf(p), t.prefix());
  zelbase::Lazy<V> midPart = firstOf(q);
  LazyNodeTree<U> mid = LazyNodeTree<U>::apply(
      [fns, midPart](const NodeTree<G>& mt) { return splitMapTree<U, V, Fns, G, NodeItem<G>>(fns, midPart, mt); },
      t.middle());
  auto suf = splitMapDigit<U, V, Fns, G, Item>(fns, secondOf(q), t.suffix());
  return deep<U, IU>(t.cachedSize(), std::move(pre), std::move(mid), std::move(suf));
}

}  // namespace detail

// `splitMap`: a sequence of the guide's shape and sizes whose element at each position is
// leaf(piece, guide element), the piece being the part of the value cut out for that
// position by split(k, value) -> (first k positions' part, the rest). Only the root is built
// at once; every cut and element is deferred.
template <class U, class V, class Split, class Leaf, class G>
[[nodiscard]] Seq<U> splitMap(Split split, Leaf leaf, zelbase::Lazy<V> value, const Seq<G>& guide) {
  using Fns = detail::SplitMapSteps<U, V, G>;
  std::shared_ptr<const Fns> fns =
      std::make_shared<const detail::SplitMapFns<U, V, G, Split, Leaf>>(std::move(split), std::move(leaf));
  return Seq<U>(detail::splitMapTree<U, V, Fns, G, Elem<G>>(fns, value, guide.tree()));
}

// ---------------------------------------------------------------------------------------
// Zips

namespace detail {

template <class T>
struct CutByPosition {
  std::pair<ElemTree<T>, ElemTree<T>> operator()(std::int64_t i, const ElemTree<T>& v) const {
    auto p = splitTreeE<T>(i, v);
    return {std::move(p.first), std::move(p.second)};
  }
};

// `zipWith'` on a second operand given as a (possibly deferred) tree.
template <class F, class A, class B>
auto zipWithLazy(F f, const Seq<A>& s1, zelbase::Lazy<ElemTree<B>> s2) {
  using C = Result2T<F, A, B>;
  auto fp = std::make_shared<const F>(std::move(f));
  // The element is computed inside its own deferred cell (no second cell to follow).
  auto leaf = [fp](const zelbase::Lazy<ElemTree<B>>& piece, const Elem<A>& x) {
    const ElemTree<B>& t = piece.force();
    if (!t.isSingle()) zelbase::raise("Data.Sequence.zipWith'.goLeaf internal error: not a singleton");
    return (*fp)(argAt<F, 0>(x), argAt<F, 1>(t.item()));
  };
  return splitMap<C>(CutByPosition<B>{}, std::move(leaf), std::move(s2), s1);
}

template <class T>
zelbase::Lazy<ElemTree<T>> takeLater(std::int64_t m, const Seq<T>& s) {
  if (m >= s.size()) return zelbase::Lazy<ElemTree<T>>(s.tree());
  return zelbase::Lazy<ElemTree<T>>::defer([m, s]() { return take(m, s).tree(); });
}

}  // namespace detail

// `zipWith'`: s1 and s2 of equal length; the result has s1's shape and sizes, its element i
// f(s1[i], s2[i]) computed when first used, s2 cut along s1's shape by deferred splits.
template <class F, class A, class B>
[[nodiscard]] auto zipWith_(F f, const Seq<A>& s1, const Seq<B>& s2) {
  return detail::zipWithLazy(std::move(f), s1, zelbase::Lazy<ElemTree<B>>(s2.tree()));
}

// The common length of several sequences: a running minimum over all lengths in order.
[[nodiscard]] inline std::int64_t minLength(std::int64_t a, std::int64_t b, std::initializer_list<std::int64_t> rest) {
  std::int64_t m = a > b ? b : a;
  for (std::int64_t x : rest) {
    if (x < m) m = x;
  }
  return m;
}

// `zipWith`: cut to the shorter length, then zipped position by position.
template <class F, class A, class B>
[[nodiscard]] auto zipWith(F f, const Seq<A>& s1, const Seq<B>& s2) {
  const std::int64_t n1 = s1.size(), n2 = s2.size();
  const std::int64_t m = n1 <= n2 ? n1 : n2;
  return detail::zipWithLazy(std::move(f), take(m, s1), detail::takeLater(m, s2));
}
// `zip`: pairs of the elements at each position.
template <class A, class B>
[[nodiscard]] Seq<std::pair<A, B>> zip(const Seq<A>& s1, const Seq<B>& s2) {
  return zipWith([](const A& a, const B& b) { return std::pair<A, B>(a, b); }, s1, s2);
}

// `zipWith3`: cut to the common length; the first two zipped, then the third.
template <class F, class A, class B, class C>
[[nodiscard]] auto zipWith3(F f, const Seq<A>& s1, const Seq<B>& s2, const Seq<C>& s3) {
  const std::int64_t m = minLength(s1.size(), s2.size(), {s3.size()});
  auto fp = std::make_shared<const F>(std::move(f));
  auto ab = detail::zipWithLazy([](const Elem<A>& a, const Elem<B>& b) { return std::pair<Elem<A>, Elem<B>>(a, b); },
                                take(m, s1), detail::takeLater(m, s2));
  return detail::zipWithLazy(
      [fp](const std::pair<Elem<A>, Elem<B>>& p, const Elem<C>& c) {
        return (*fp)(detail::argAt<F, 0>(p.first), detail::argAt<F, 1>(p.second), detail::argAt<F, 2>(c));
      },
      ab, detail::takeLater(m, s3));
}
template <class A, class B, class C>
[[nodiscard]] Seq<std::tuple<A, B, C>> zip3(const Seq<A>& s1, const Seq<B>& s2, const Seq<C>& s3) {
  return zipWith3([](const A& a, const B& b, const C& c) { return std::tuple<A, B, C>(a, b, c); }, s1, s2, s3);
}
// `zipWith4`: cut to the common length; zipped one further operand at a time.
template <class F, class A, class B, class C, class D>
[[nodiscard]] auto zipWith4(F f, const Seq<A>& s1, const Seq<B>& s2, const Seq<C>& s3, const Seq<D>& s4) {
  const std::int64_t m = minLength(s1.size(), s2.size(), {s3.size(), s4.size()});
  auto fp = std::make_shared<const F>(std::move(f));
  using AB = std::pair<Elem<A>, Elem<B>>;
  using ABC = std::pair<AB, Elem<C>>;
  auto ab = detail::zipWithLazy([](const Elem<A>& a, const Elem<B>& b) { return AB(a, b); }, take(m, s1),
                                detail::takeLater(m, s2));
  auto abc = detail::zipWithLazy([](const AB& p, const Elem<C>& c) { return ABC(p, c); }, ab, detail::takeLater(m, s3));
  return detail::zipWithLazy(
      [fp](const ABC& p, const Elem<D>& d) {
        return (*fp)(detail::argAt<F, 0>(p.first.first), detail::argAt<F, 1>(p.first.second),
                     detail::argAt<F, 2>(p.second), detail::argAt<F, 3>(d));
      },
      abc, detail::takeLater(m, s4));
}
template <class A, class B, class C, class D>
[[nodiscard]] Seq<std::tuple<A, B, C, D>> zip4(const Seq<A>& s1, const Seq<B>& s2, const Seq<C>& s3, const Seq<D>& s4) {
  return zipWith4([](const A& a, const B& b, const C& c, const D& d) { return std::tuple<A, B, C, D>(a, b, c, d); }, s1,
                  s2, s3, s4);
}

// ---------------------------------------------------------------------------------------
// Chunking

// `chunksOf`: chunks of n consecutive elements, the last one shorter when n does not divide
// the length. The full chunks are cut along a tree of placeholders, each cut made when a
// chunk under it is first used.
template <class T>
[[nodiscard]] Seq<Seq<T>> chunksOf(std::int64_t n, const Seq<T>& xs,
                                   zelbase::SourceLocation where = zelbase::SourceLocation::current()) {
  using U = Seq<T>;
  if (n <= 0) {
    if (xs.empty()) return {};
    zelbase::raise("chunksOf: A non-empty sequence can only be broken up into positively-sized chunks.", where);
  }
  if (n == 1) return fmap([](const Elem<T>& x) { return U(single<T, Elem<T>>(x)); }, xs);
  const std::int64_t len = xs.size();
  const std::int64_t q = len / n, r = len % n;
  auto [most, end] = splitAt(len - r, xs);
  Seq<U> tail = end.empty() ? Seq<U>() : Seq<U>(single<U, Elem<U>>(Elem<U>(end)));
  using Unit = detail::Unit;
  Seq<Unit> shape(replicateTree<Unit, Elem<Unit>>(q, 1, Elem<Unit>(Unit{})));
  auto split = [n](std::int64_t k, const ElemTree<T>& s) {
    auto p = splitTreeE<T>(k * n, s);
    return std::pair<ElemTree<T>, ElemTree<T>>(std::move(p.first), std::move(p.second));
  };
  auto leaf = [](const zelbase::Lazy<ElemTree<T>>& piece, const Elem<Unit>&) { return U(piece.force()); };
  Seq<U> body = splitMap<U>(split, leaf, zelbase::Lazy<ElemTree<T>>(most.tree()), shape);
  return append(body, tail);
}

// ---------------------------------------------------------------------------------------
// Unzipping: both results are built side by side, level by level when either needs it;
// each node of the input is split once for both.

namespace detail {

template <class A, class B, class G, class T>
std::pair<NodeRef<A>, NodeRef<B>> unzipNode(const std::shared_ptr<const G>& g, const Node<T>& n) {
  if (n.leaf) {
    Elem<A> as[3];
    Elem<B> bs[3];
    for (int i = 0; i < n.arity; ++i) {
      auto p = (*g)(n.elem(i));
      as[i] = std::move(p.first);
      bs[i] = std::move(p.second);
    }
    return {nodeOfItems<A>(n.size, n.arity, as), nodeOfItems<B>(n.size, n.arity, bs)};
  }
  using PR = std::pair<NodeRef<A>, NodeRef<B>>;
  NodeItem<A> as[3];
  NodeItem<B> bs[3];
  for (int i = 0; i < n.arity; ++i) {
    auto fx = zelbase::Lazy<PR>::apply([g](const NodeRef<T>& c) { return unzipNode<A, B, G, T>(g, *c); }, n.u.n[i]);
    as[i] = NodeItem<A>::apply([](const PR& p) { return p.first; }, fx);
    bs[i] = NodeItem<B>::apply([](const PR& p) { return p.second; }, fx);
  }
  return {nodeOfItems<A>(n.size, n.arity, as), nodeOfItems<B>(n.size, n.arity, bs)};
}

template <class A, class B, class T, class Item>
using UnzipItems =
    std::pair<std::conditional_t<isElemLevel<T, Item>, Elem<A>, NodeItem<A>>, std::conditional_t<isElemLevel<T, Item>, Elem<B>, NodeItem<B>>>;

template <class A, class B, class G, class T, class Item>
UnzipItems<A, B, T, Item> unzipItem(const std::shared_ptr<const G>& g, const Item& x) {
  if constexpr (isElemLevel<T, Item>) {
    return (*g)(x);
  } else {
    auto p = unzipNode<A, B, G, T>(g, *x.force());
    return {NodeItem<A>(std::move(p.first)), NodeItem<B>(std::move(p.second))};
  }
}

template <class A, class B, class G, class T, class Item>
auto unzipTree(const std::shared_ptr<const G>& g, const FingerTree<T, Item>& t) {
  using IA = typename UnzipItems<A, B, T, Item>::first_type;
  using IB = typename UnzipItems<A, B, T, Item>::second_type;
  using TA = FingerTree<A, IA>;
  using TB = FingerTree<B, IB>;
  if (t.isEmpty()) return std::pair<TA, TB>();
  if (t.isSingle()) {
    auto p = unzipItem<A, B, G, T, Item>(g, t.item());
    return std::pair<TA, TB>(single<A, IA>(std::move(p.first)), single<B, IB>(std::move(p.second)));
  }
  Digit<IA> pa, sa;
  Digit<IB> pb, sb;
  for (int i = 0; i < t.prefix().size(); ++i) {
    auto p = unzipItem<A, B, G, T, Item>(g, t.prefix()[i]);
    pa.push(std::move(p.first));
    pb.push(std::move(p.second));
  }
  using MP = std::pair<NodeTree<A>, NodeTree<B>>;
  auto m1m2 = zelbase::Lazy<MP>::apply(
      [g](const NodeTree<T>& m) { return unzipTree<A, B, G, T, NodeItem<T>>(g, m); }, t.middle());
  for (int i = 0; i < t.suffix().size(); ++i) {
    auto p = unzipItem<A, B, G, T, Item>(g, t.suffix()[i]);
    sa.push(std::move(p.first));
    sb.push(std::move(p.second));
  }
  LazyNodeTree<A> m1 = LazyNodeTree<A>::apply([](const MP& p) { return p.first; }, m1m2);
  LazyNodeTree<B> m2 = LazyNodeTree<B>::apply([](const MP& p) { return p.second; }, m1m2);
  return std::pair<TA, TB>(deep<A, IA>(t.cachedSize(), std::move(pa), std::move(m1), std::move(sa)),
                           deep<B, IB>(t.cachedSize(), std::move(pb), std::move(m2), std::move(sb)));
}

template <class A, class B, class G, class T>
std::pair<Seq<A>, Seq<B>> unzipWithSlots(G g, const Seq<T>& xs) {
  auto gp = std::make_shared<const G>(std::move(g));
  auto p = unzipTree<A, B, G, T, Elem<T>>(gp, xs.tree());
  return {Seq<A>(std::move(p.first)), Seq<B>(std::move(p.second))};
}

}  // namespace detail

// `unzipWith`: (first components, second components) of f applied to every element; both
// results have the input's shape and sizes. f runs once per element, when either component
// of that element is first used.
template <class F, class T>
[[nodiscard]] auto unzipWith(F f, const Seq<T>& xs) {
  using P = detail::MappedT<F, T>;
  using A = std::remove_cvref_t<typename P::first_type>;
  using B = std::remove_cvref_t<typename P::second_type>;
  auto fp = std::make_shared<const F>(std::move(f));
  auto g = [fp](const Elem<T>& x) {
    zelbase::Lazy<P> p = zelbase::Lazy<P>::defer([fp, x]() { return (*fp)(detail::argAt<F, 0>(x)); });
    return std::pair<Elem<A>, Elem<B>>(Elem<A>::apply([](const P& q) { return q.first; }, p),
                                       Elem<B>::apply([](const P& q) { return q.second; }, p));
  };
  return detail::unzipWithSlots<A, B>(std::move(g), xs);
}
// `unzip`: a sequence of pairs as a pair of sequences.
template <class A, class B>
[[nodiscard]] std::pair<Seq<A>, Seq<B>> unzip(const Seq<std::pair<A, B>>& xs) {
  using P = std::pair<A, B>;
  auto g = [](const Elem<P>& x) {
    return std::pair<Elem<A>, Elem<B>>(Elem<A>::apply([](const P& q) { return q.first; }, x),
                                       Elem<B>::apply([](const P& q) { return q.second; }, x));
  };
  return detail::unzipWithSlots<A, B>(std::move(g), xs);
}
// The zipping interface of sequences: `mzipWith` is zipWith, `mzip` is zip, `munzip` is unzip.
template <class F, class A, class B>
[[nodiscard]] auto mzipWith(F f, const Seq<A>& s1, const Seq<B>& s2) {
  return zipWith(std::move(f), s1, s2);
}
template <class A, class B>
[[nodiscard]] Seq<std::pair<A, B>> mzip(const Seq<A>& s1, const Seq<B>& s2) {
  return zip(s1, s2);
}
template <class A, class B>
[[nodiscard]] std::pair<Seq<A>, Seq<B>> munzip(const Seq<std::pair<A, B>>& xs) {
  return unzip(xs);
}
// The strict unzip of a sequence (`unzipWith_`): g(slot), giving a pair of element cells, applied to every element of the
// top level's digits at once (the rest as the levels are built).
template <class A, class B, class G, class T>
[[nodiscard]] std::pair<Seq<A>, Seq<B>> unzipWithSeq_(G g, const Seq<T>& xs) {
  return detail::unzipWithSlots<A, B>(std::move(g), xs);
}

}  // namespace vorel::Data::Sequence::Internal
