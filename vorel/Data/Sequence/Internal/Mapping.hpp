#pragma once
// Part of the module vorel::Data::Sequence::Internal (included by Internal.hpp): mapping,
// reversal, traversal and deep evaluation. Mapping and reversal keep the shape and copy
// every cached size; each level below the top is rebuilt only when it is first needed.

#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "zelbase/Functor.hpp"
#include "zelbase/Lazy.hpp"
#include "zelbase/NFData.hpp"
#include "vorel/Data/Sequence/Internal.hpp"
#include "vorel/Data/Sequence/Internal/Folds.hpp"

namespace vorel::Data::Sequence::Internal {

namespace detail {

template <class R> struct Unlazy { using type = std::remove_cvref_t<R>; };
template <class R> struct Unlazy<zelbase::Lazy<R>> { using type = R; };
template <class R> using UnlazyT = typename Unlazy<std::remove_cvref_t<R>>::type;

// The element type that f gives for a slot of T.
template <class F, class T>
using MappedT = UnlazyT<decltype(std::declval<const F&>()(argAt<F, 0>(std::declval<const Elem<T>&>())))>;

// A deferred application of f to one element slot.
template <class U, class F, class T>
Elem<U> mapElem(const std::shared_ptr<const F>& f, const Elem<T>& x) {
  if constexpr (paramIsLazy<F, 0>()) return Elem<U>::defer([f, x]() { return (*f)(x); });
  else return Elem<U>::apply([f](const T& v) { return (*f)(v); }, x);
}

template <class U, class F, class T>
NodeRef<U> mapNode(const std::shared_ptr<const F>& f, const Node<T>& n);

template <class U, class F, class T, class Item>
auto mapItem(const std::shared_ptr<const F>& f, const Item& x) {
  if constexpr (isElemLevel<T, Item>) {
    return mapElem<U>(f, x);
  } else {
    return NodeItem<U>::apply([f](const NodeRef<T>& n) { return mapNode<U>(f, *n); }, x);
  }
}

template <class U, class F, class T>
NodeRef<U> mapNode(const std::shared_ptr<const F>& f, const Node<T>& n) {
  if (n.leaf) {
    if (n.arity == 2) return NodeRef<U>(new Node<U>(n.size, mapElem<U>(f, n.u.e[0]), mapElem<U>(f, n.u.e[1])));
    return NodeRef<U>(new Node<U>(n.size, mapElem<U>(f, n.u.e[0]), mapElem<U>(f, n.u.e[1]), mapElem<U>(f, n.u.e[2])));
  }
  using I = NodeItem<T>;
  if (n.arity == 2) return NodeRef<U>(new Node<U>(n.size, mapItem<U, F, T, I>(f, n.u.n[0]), mapItem<U, F, T, I>(f, n.u.n[1])));
  return NodeRef<U>(new Node<U>(n.size, mapItem<U, F, T, I>(f, n.u.n[0]), mapItem<U, F, T, I>(f, n.u.n[1]),
                                mapItem<U, F, T, I>(f, n.u.n[2])));
}

template <class U, class T, class Item>
using MappedItem = std::conditional_t<isElemLevel<T, Item>, Elem<U>, NodeItem<U>>;

template <class U, class F, class T, class Item>
FingerTree<U, MappedItem<U, T, Item>> mapTree(const std::shared_ptr<const F>& f, const FingerTree<T, Item>& t) {
  using IU = MappedItem<U, T, Item>;
  if (t.isEmpty()) return {};
  if (t.isSingle()) return single<U, IU>(mapItem<U, F, T, Item>(f, t.item()));
  Digit<IU> pr, sf;
  for (int i = 0; i < t.prefix().size(); ++i) pr.push(mapItem<U, F, T, Item>(f, t.prefix()[i]));
  for (int i = 0; i < t.suffix().size(); ++i) sf.push(mapItem<U, F, T, Item>(f, t.suffix()[i]));
  LazyNodeTree<U> m = LazyNodeTree<U>::apply(
      [f](const NodeTree<T>& mt) { return mapTree<U, F, T, NodeItem<T>>(f, mt); }, t.middle());
  return deep<U, IU>(t.cachedSize(), std::move(pr), std::move(m), std::move(sf));
}

// --- reversal ---

template <class T>
NodeRef<T> reverseNode(const Node<T>& n);

template <class T, class Item>
Item reverseItem(const Item& x) {
  if constexpr (isElemLevel<T, Item>) return x;
  else return NodeItem<T>::apply([](const NodeRef<T>& n) { return reverseNode<T>(*n); }, x);
}

template <class T>
NodeRef<T> reverseNode(const Node<T>& n) {
  if (n.leaf) {
    if (n.arity == 2) return NodeRef<T>(new Node<T>(n.size, n.u.e[1], n.u.e[0]));
    return NodeRef<T>(new Node<T>(n.size, n.u.e[2], n.u.e[1], n.u.e[0]));
  }
  using I = NodeItem<T>;
  if (n.arity == 2) return NodeRef<T>(new Node<T>(n.size, reverseItem<T, I>(n.u.n[1]), reverseItem<T, I>(n.u.n[0])));
  return NodeRef<T>(new Node<T>(n.size, reverseItem<T, I>(n.u.n[2]), reverseItem<T, I>(n.u.n[1]), reverseItem<T, I>(n.u.n[0])));
}

template <class T, class Item>
Digit<Item> reverseDigit(const Digit<Item>& d) {
  Digit<Item> r;
  for (int i = d.size() - 1; i >= 0; --i) r.push(reverseItem<T, Item>(d[i]));
  return r;
}

template <class T, class Item>
FingerTree<T, Item> reverseTree(const FingerTree<T, Item>& t) {
  if (t.isEmpty()) return t;
  if (t.isSingle()) {
    if constexpr (isElemLevel<T, Item>) return t;
    else return single<T, Item>(reverseItem<T, Item>(t.item()));
  }
  LazyNodeTree<T> m =
      LazyNodeTree<T>::apply([](const NodeTree<T>& mt) { return reverseTree<T, NodeItem<T>>(mt); }, t.middle());
  return deep<T, Item>(t.cachedSize(), reverseDigit<T, Item>(t.suffix()), std::move(m), reverseDigit<T, Item>(t.prefix()));
}

// --- a shape-keeping rebuild, at once: every element slot replaced by g(slot) in order ---

template <class U, class G, class T>
NodeRef<U> rebuildNode(G& g, const Node<T>& n) {
  if (n.leaf) {
    if (n.arity == 2) {
      Elem<U> a = g(n.u.e[0]);
      return NodeRef<U>(new Node<U>(n.size, std::move(a), g(n.u.e[1])));
    }
    Elem<U> a = g(n.u.e[0]);
    Elem<U> b = g(n.u.e[1]);
    return NodeRef<U>(new Node<U>(n.size, std::move(a), std::move(b), g(n.u.e[2])));
  }
  NodeItem<U> a(rebuildNode<U>(g, *n.u.n[0].force()));
  NodeItem<U> b(rebuildNode<U>(g, *n.u.n[1].force()));
  if (n.arity == 2) return NodeRef<U>(new Node<U>(n.size, std::move(a), std::move(b)));
  return NodeRef<U>(new Node<U>(n.size, std::move(a), std::move(b), NodeItem<U>(rebuildNode<U>(g, *n.u.n[2].force()))));
}
template <class U, class G, class T, class Item>
MappedItem<U, T, Item> rebuildItem(G& g, const Item& x) {
  if constexpr (isElemLevel<T, Item>) return g(x);
  else return NodeItem<U>(rebuildNode<U>(g, *x.force()));
}

}  // namespace detail

// A tree of the same shape and sizes whose element slots are g(slot), g called on every
// slot in sequence order (at once).
template <class U, class G, class T, class Item>
[[nodiscard]] FingerTree<U, detail::MappedItem<U, T, Item>> rebuildTree(G& g, const FingerTree<T, Item>& t) {
  using IU = detail::MappedItem<U, T, Item>;
  if (t.isEmpty()) return {};
  if (t.isSingle()) return single<U, IU>(detail::rebuildItem<U, G, T, Item>(g, t.item()));
  Digit<IU> pr, sf;
  for (int i = 0; i < t.prefix().size(); ++i) pr.push(detail::rebuildItem<U, G, T, Item>(g, t.prefix()[i]));
  NodeTree<U> m = rebuildTree<U, G, T, NodeItem<T>>(g, t.middle().force());
  for (int i = 0; i < t.suffix().size(); ++i) sf.push(detail::rebuildItem<U, G, T, Item>(g, t.suffix()[i]));
  return deep<U, IU>(t.cachedSize(), std::move(pr), LazyNodeTree<U>(std::move(m)), std::move(sf));
}

// `fmap`: every element replaced by a deferred application of f; the shape and sizes are
// kept and each level is rebuilt when first needed.
template <class F, class T>
[[nodiscard]] auto fmap(F f, const Seq<T>& s) {
  using U = detail::MappedT<F, T>;
  auto fp = std::make_shared<const F>(std::move(f));
  return Seq<U>(detail::mapTree<U, F, T, Elem<T>>(fp, s.tree()));
}
// `fmapSeq`: the same operation.
template <class F, class T>
[[nodiscard]] auto fmapSeq(F f, const Seq<T>& s) {
  return fmap(std::move(f), s);
}
// `reverse`: the mirrored tree, sizes copied; each level mirrored when first needed.
template <class T>
[[nodiscard]] Seq<T> reverse(const Seq<T>& s) {
  return Seq<T>(detail::reverseTree<T, Elem<T>>(s.tree()));
}

// `traverse`: f applied to the elements in sequence order, the effects combined left to
// right; the result has the input's shape and sizes.
template <class F, class T>
[[nodiscard]] auto traverse(F f, const Seq<T>& s) {
  using R = std::remove_cvref_t<std::invoke_result_t<F&, const T&>>;
  using Tag = zelbase::ContextTag<R>;
  using W = zelbase::ContextValue<R>;
  auto vs = zelbase::traverseVector(f, s);
  return zelbase::Functor<Tag>::fmap(
      [shape = s](const std::vector<W>& xs) {
        std::size_t i = 0;
        auto g = [&](const Elem<T>&) { return Elem<W>(xs[i++]); };
        return Seq<W>(rebuildTree<W, decltype(g), T, Elem<T>>(g, shape.tree()));
      },
      std::move(vs));
}
// `sequenceA` / `sequence`: the elements are the actions.
template <class T>
[[nodiscard]] auto sequenceA(const Seq<T>& s) {
  return traverse([](const T& x) { return x; }, s);
}
template <class F, class T>
[[nodiscard]] auto mapM(F f, const Seq<T>& s) {
  return traverse(std::move(f), s);
}
template <class T>
[[nodiscard]] auto sequence(const Seq<T>& s) {
  return sequenceA(s);
}

// `unzipWith'` of one element: f applied to it, its pair returned as it is.
template <class F, class T>
[[nodiscard]] auto unzipWith_(F f, const Elem<T>& x) {
  return f(detail::argAt<F, 0>(x));
}
// `unzipWith'` of a digit of elements: f applied to each item, first to last (each result
// a pair), giving two digits with the input's number of items: the first components and
// the second components, in item order.
template <class F, class T>
[[nodiscard]] auto unzipWith_(F f, const Digit<Elem<T>>& d) {
  using P = std::remove_cvref_t<decltype(f(detail::argAt<F, 0>(std::declval<const Elem<T>&>())))>;
  using A = std::remove_cvref_t<typename P::first_type>;
  using B = std::remove_cvref_t<typename P::second_type>;
  std::vector<P> ps;
  ps.reserve(static_cast<std::size_t>(d.size()));
  for (int i = 0; i < d.size(); ++i) ps.push_back(f(detail::argAt<F, 0>(d[i])));
  Digit<Elem<A>> as;
  Digit<Elem<B>> bs;
  for (P& p : ps) {
    as.push(Elem<A>(std::move(p.first)));
    bs.push(Elem<B>(std::move(p.second)));
  }
  return std::pair<Digit<Elem<A>>, Digit<Elem<B>>>(std::move(as), std::move(bs));
}

namespace detail {

template <class T>
void rnfNode(const Node<T>& n) {
  for (int i = 0; i < n.arity; ++i) {
    if (n.leaf) zelbase::rnf(n.u.e[i].force());
    else rnfNode(*n.u.n[i].force());
  }
}
template <class T, class Item>
void rnfItem(const Item& x) {
  if constexpr (isElemLevel<T, Item>) zelbase::rnf(x.force());
  else rnfNode(*x.force());
}
// The prefix, then the suffix, then the middle, at every level.
template <class T, class Item>
void rnfTree(const FingerTree<T, Item>& t) {
  if (t.isEmpty()) return;
  for (int i = 0; i < t.prefix().size(); ++i) rnfItem<T, Item>(t.prefix()[i]);
  if (t.isSingle()) return;
  for (int i = 0; i < t.suffix().size(); ++i) rnfItem<T, Item>(t.suffix()[i]);
  rnfTree<T, NodeItem<T>>(t.middle().force());
}

}  // namespace detail

}  // namespace vorel::Data::Sequence::Internal
