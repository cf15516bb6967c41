// Part of the module vorel::Data::Sequence::Internal (included by Internal.hpp): mapping,
// reversal, traversal and deep evaluation. Mapping and reversal keep the shape and copy
// every cached size; each level below the top is rebuilt only when it is first needed.

#include <concepts>
#include <cstdint>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "zelbase/Functor.hpp"
#include "zelbase/Lazy.hpp"
#include "zelbase/NFData.hpp"
#include "vorel/Data/Sequence/Internal.hpp"

// Included first, this file is reached again through the module header above, in its place
// among the parts; the guard below keeps the one body that comes at that place.
#ifndef VOREL_DATA_SEQUENCE_INTERNAL_MAPPING_HPP
#define VOREL_DATA_SEQUENCE_INTERNAL_MAPPING_HPP
#include "vorel/Data/Sequence/Internal/Folds.hpp"

namespace vorel::Data::Sequence::Internal {

namespace detail {

template <class R>
struct Unlazy { using type = std::remove_cvref_t<R>; };
template <class R>
struct Unlazy<zelbase::Lazy<R>> { using type = R; };
template <class R>
using UnlazyT = typename Unlazy<std::remove_cvref_t<R>>::type;

// The element type that f gives for a slot of T.
template <class F, class T>
using MappedT = UnlazyT<decltype(std::declval<const F&>()(argAt<F, 0>(std::declval<const Elem<T>&>())))>;

// A deferred application of f to one element slot.
template <class U, class F, class T>
Elem<U> mapElem(const std::shared_ptr<const F>& f, const Elem<T>& x) {
  if constexpr (paramIsLazy<F, 0>()) return Elem<U>::defer([f, x]() { return (*f)(x); });
  else
    return Elem<U>::apply([f](const T& v) { return (*f)(v); }, x);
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
    if (n.arity == 2) return NodeRef<U>(Node<U>::make(n.size, mapElem<U>(f, n.elem(0)), mapElem<U>(f, n.elem(1))));
    return NodeRef<U>(Node<U>::make(n.size, mapElem<U>(f, n.elem(0)), mapElem<U>(f, n.elem(1)), mapElem<U>(f, n.elem(2))));
  }
  using I = NodeItem<T>;
  if (n.arity == 2) return NodeRef<U>(Node<U>::make(n.size, mapItem<U, F, T, I>(f, n.u.n[0]), mapItem<U, F, T, I>(f, n.u.n[1])));
  return NodeRef<U>(Node<U>::make(n.size, mapItem<U, F, T, I>(f, n.u.n[0]), mapItem<U, F, T, I>(f, n.u.n[1]),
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
  else
    return NodeItem<T>::apply([](const NodeRef<T>& n) { return reverseNode<T>(*n); }, x);
}

template <class T>
NodeRef<T> reverseNode(const Node<T>& n) {
  if (n.leaf) {
    if (n.arity == 2) return NodeRef<T>(Node<T>::make(n.size, n.elem(1), n.elem(0)));
    return NodeRef<T>(Node<T>::make(n.size, n.elem(2), n.elem(1), n.elem(0)));
  }
  using I = NodeItem<T>;
  if (n.arity == 2) return NodeRef<T>(Node<T>::make(n.size, reverseItem<T, I>(n.u.n[1]), reverseItem<T, I>(n.u.n[0])));
  return NodeRef<T>(Node<T>::make(n.size, reverseItem<T, I>(n.u.n[2]), reverseItem<T, I>(n.u.n[1]), reverseItem<T, I>(n.u.n[0])));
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
    else
      return single<T, Item>(reverseItem<T, Item>(t.item()));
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
      Elem<U> a = g(n.elem(0));
      return NodeRef<U>(Node<U>::make(n.size, std::move(a), g(n.elem(1))));
    }
    Elem<U> a = g(n.elem(0));
    Elem<U> b = g(n.elem(1));
    return NodeRef<U>(Node<U>::make(n.size, std::move(a), std::move(b), g(n.elem(2))));
  }
  NodeItem<U> a(rebuildNode<U>(g, *n.u.n[0].force()));
  NodeItem<U> b(rebuildNode<U>(g, *n.u.n[1].force()));
  if (n.arity == 2) return NodeRef<U>(Node<U>::make(n.size, std::move(a), std::move(b)));
  return NodeRef<U>(Node<U>::make(n.size, std::move(a), std::move(b), NodeItem<U>(rebuildNode<U>(g, *n.u.n[2].force()))));
}
template <class U, class G, class T, class Item>
MappedItem<U, T, Item> rebuildItem(G& g, const Item& x) {
  if constexpr (isElemLevel<T, Item>) return g(x);
  else
    return NodeItem<U>(rebuildNode<U>(g, *x.force()));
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

namespace detail {

// The walk of a traversal, shared by `traverse` and `traverseWithIndex`. g(position, slot)
// gives the caller's action for one element (context C, value V); the result has the
// input's shape and sizes, its element slots made of the values (a value that is an Elem<W>
// is stored as it is). The combinations follow the tree exactly:
//   EmptyT                  pure of the empty tree
//   Single x                fmap of the Single builder over x's action
//   Deep s pr m sf          (liftA2 of the Deep builder over pr's action and m's) <*> sf's
//   One a / Two a b         fmap / liftA2 of the digit builder
//   Three, Four             liftA2 over the first two items, then one <*> per further item
//   Node2 / Node3           liftA2, then <*> for the third child; the size is copied
// Without Wrapped (`traverse`), g's actions are combined as they are and the top level's
// builders make the sequence itself (pure of the empty sequence, fmap of the one-element
// sequence builder). With Wrapped (`traverseWithIndex`), every element's action is
// fmap(wrap, g(p, x)), wrap storing the value as the new element, and the result is
// fmap(wrap, T), wrap making the sequence of the tree that T, the action of the tree, yields.
// No other call of the context is made. Every call is made as soon as its operands exist,
// and each operand is built, left to right, just before the call that takes it: the calls
// come in the order in which a deferred combination would complete them.
// g is called once per element in sequence order; after an element action that stops the
// combination (zelbase::stopsCombination), the later elements are given that action again
// instead of calling g (the combination never looks at them).
template <class C, class W, class G, class T, bool Wrapped>
class TraverseTree {
public:
  using Ap = zelbase::Applicative<C>;
  using Fn = zelbase::Functor<C>;
  using R = std::remove_cvref_t<std::invoke_result_t<G&, std::int64_t, const Elem<T>&>>;
  using V = zelbase::ContextValue<R>;

  explicit TraverseTree(G& g) : g_(g) {}

  // The action of the whole sequence.
  zelbase::Apply<C, Seq<W>> run(const ElemTree<T>& t) {
    if constexpr (Wrapped) return Fn::fmap([](const ElemTree<W>& x) { return Seq<W>(x); }, tree<Elem<T>>(0, t));
    else
      return tree<Elem<T>>(0, t);
  }

private:
  template <class Item>
  using IW = MappedItem<W, T, Item>;
  // The value of an element's action: the caller's value, or the new element.
  using EV = std::conditional_t<Wrapped, Elem<W>, V>;
  using Act = std::conditional_t<Wrapped, zelbase::Apply<C, EV>, R>;
  // The value an item's action yields: an element's value, or a built node.
  template <class Item>
  using ValueOf = std::conditional_t<isElemLevel<T, Item>, EV, NodeItem<W>>;
  // What a tree's action yields: the sequence (or, wrapped, its tree) at the top, a tree
  // of nodes below.
  template <class Item>
  using TreeOut = std::conditional_t<isElemLevel<T, Item>, std::conditional_t<Wrapped, ElemTree<W>, Seq<W>>, NodeTree<W>>;

  static constexpr bool canStop = requires(const Act& a) {
    { Ap::stops(a) } -> std::convertible_to<bool>;
  };

  // A value of the caller's as an element slot.
  static Elem<W> toSlot(const V& v) {
    if constexpr (std::is_same_v<V, Elem<W>>) return v;
    else
      return Elem<W>(v);
  }
  template <class Item>
  static IW<Item> slot(const ValueOf<Item>& v) {
    if constexpr (!isElemLevel<T, Item> || std::is_same_v<ValueOf<Item>, Elem<W>>) return v;
    else
      return toSlot(v);
  }
  template <class Item>
  static TreeOut<Item> out(FingerTree<W, IW<Item>> t) {
    if constexpr (isElemLevel<T, Item> && !Wrapped) return Seq<W>(std::move(t));
    else
      return t;
  }

  Act action(std::int64_t p, const Elem<T>& x) {
    if constexpr (Wrapped) return Fn::fmap([](const V& v) { return toSlot(v); }, g_(p, x));
    else
      return g_(p, x);
  }
  Act elem(std::int64_t p, const Elem<T>& x) {
    if constexpr (canStop) {
      if (stopped_) return *stopped_;
      Act r = action(p, x);
      if (Ap::stops(r)) stopped_.emplace(r);
      return r;
    } else {
      return action(p, x);
    }
  }

  template <class Item>
  zelbase::Apply<C, ValueOf<Item>> item(std::int64_t p, const Item& x) {
    if constexpr (isElemLevel<T, Item>) return elem(p, x);
    else
      return node(p, *x.force());
  }

  zelbase::Apply<C, NodeItem<W>> node(std::int64_t s, const Node<T>& n) {
    if (n.leaf) return nodeOf<Elem<T>>(s, n);
    return nodeOf<NodeItem<T>>(s, n);
  }
  template <class Item>
  zelbase::Apply<C, NodeItem<W>> nodeOf(std::int64_t s, const Node<T>& n) {
    using A = ValueOf<Item>;
    const ChildItems<T, Item> c(n);
    const std::int64_t size = n.size;
    const std::int64_t s1 = wrapAdd(s, itemSize<T, Item>(c[0]));
    if (n.arity == 2) {
      auto a = item<Item>(s, c[0]);
      return Ap::liftA2(
          [size](const A& x, const A& y) { return NodeItem<W>(NodeRef<W>(Node<W>::make(size, slot<Item>(x), slot<Item>(y)))); },
          std::move(a), item<Item>(s1, c[1]));
    }
    const std::int64_t s2 = wrapAdd(s1, itemSize<T, Item>(c[1]));
    auto a = item<Item>(s, c[0]);
    auto two = Ap::liftA2(
        [size](const A& x, const A& y) {
          return [size, x2 = slot<Item>(x), y2 = slot<Item>(y)](const A& z) {
            return NodeItem<W>(NodeRef<W>(Node<W>::make(size, x2, y2, slot<Item>(z))));
          };
        },
        std::move(a), item<Item>(s1, c[1]));
    return Ap::ap(std::move(two), item<Item>(s2, c[2]));
  }

  template <class Item>
  zelbase::Apply<C, Digit<IW<Item>>> digit(std::int64_t s, const Digit<Item>& d) {
    using A = ValueOf<Item>;
    using D = Digit<IW<Item>>;
    std::int64_t p[4];
    p[0] = s;
    for (int k = 1; k < d.size(); ++k) p[k] = wrapAdd(p[k - 1], itemSize<T, Item>(d[k - 1]));
    if (d.size() == 1) return Fn::fmap([](const A& x) { return D{slot<Item>(x)}; }, item<Item>(p[0], d[0]));
    auto a = item<Item>(p[0], d[0]);
    if (d.size() == 2) {
      return Ap::liftA2([](const A& x, const A& y) { return D{slot<Item>(x), slot<Item>(y)}; }, std::move(a),
                        item<Item>(p[1], d[1]));
    }
    if (d.size() == 3) {
      auto two = Ap::liftA2(
          [](const A& x, const A& y) {
            return [x2 = slot<Item>(x), y2 = slot<Item>(y)](const A& z) { return D{x2, y2, slot<Item>(z)}; };
          },
          std::move(a), item<Item>(p[1], d[1]));
      return Ap::ap(std::move(two), item<Item>(p[2], d[2]));
    }
    auto two = Ap::liftA2(
        [](const A& x, const A& y) {
          return [x2 = slot<Item>(x), y2 = slot<Item>(y)](const A& z) {
            return [x2, y2, z2 = slot<Item>(z)](const A& u) { return D{x2, y2, z2, slot<Item>(u)}; };
          };
        },
        std::move(a), item<Item>(p[1], d[1]));
    auto three = Ap::ap(std::move(two), item<Item>(p[2], d[2]));
    return Ap::ap(std::move(three), item<Item>(p[3], d[3]));
  }

  template <class Item>
  zelbase::Apply<C, TreeOut<Item>> tree(std::int64_t s, const FingerTree<T, Item>& t) {
    using A = ValueOf<Item>;
    using I = IW<Item>;
    if (t.isEmpty()) return Ap::pure(TreeOut<Item>());
    if (t.isSingle())
      return Fn::fmap([](const A& x) { return out<Item>(single<W, I>(slot<Item>(x))); }, item<Item>(s, t.item()));
    const std::int64_t size = t.cachedSize();
    const std::int64_t spr = digitSize<T, Item>(t.prefix());
    const NodeTree<T>& m = t.middle().force();
    const std::int64_t ssf = wrapAdd(s, wrapAdd(spr, treeSize<T, NodeItem<T>>(m)));
    auto pr = digit<Item>(s, t.prefix());
    auto front = Ap::liftA2(
        [size](const Digit<I>& a, const NodeTree<W>& mm) {
          return [size, a, mm](const Digit<I>& b) { return out<Item>(deep<W, I>(size, a, LazyNodeTree<W>(mm), b)); };
        },
        std::move(pr), tree<NodeItem<T>>(wrapAdd(s, spr), m));
    return Ap::ap(std::move(front), digit<Item>(ssf, t.suffix()));
  }

  G& g_;
  std::optional<Act> stopped_;  // the first element action that stops the combination
};

}  // namespace detail

// `traverse`: f applied to the elements in sequence order, the effects combined along the
// tree's own shape (see detail::TraverseTree); the result has the input's shape and sizes.
template <class F, class T>
[[nodiscard]] auto traverse(F f, const Seq<T>& s) {
  using R = std::remove_cvref_t<decltype(f(detail::argAt<F, 0>(std::declval<const Elem<T>&>())))>;
  using C = zelbase::ContextTag<R>;
  using W = zelbase::ContextValue<R>;
  auto g = [&f](std::int64_t, const Elem<T>& x) -> R { return f(detail::argAt<F, 0>(x)); };
  detail::TraverseTree<C, W, decltype(g), T, false> walk(g);
  return walk.run(s.tree());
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
    if (n.leaf) zelbase::rnf(n.elem(i).force());
    else
      rnfNode(*n.u.n[i].force());
  }
}
template <class T, class Item>
void rnfItem(const Item& x) {
  if constexpr (isElemLevel<T, Item>) zelbase::rnf(x.force());
  else
    rnfNode(*x.force());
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

#endif  // VOREL_DATA_SEQUENCE_INTERNAL_MAPPING_HPP
