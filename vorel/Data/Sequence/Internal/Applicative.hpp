// Part of the module vorel::Data::Sequence::Internal (included by Internal.hpp): repeating
// each element in place (`<*`), the applicative product (`liftA2`, `<*>`), `pure`,
// interspersing, and `some`/`many`.
//
// Representation notes: every result is written directly as a finger tree: its top level at
// once, each deeper level deferred until first used. No element of an operand is evaluated;
// every product element is a deferred application of the caller's function. The product
// rests on the rigid view and the size-multiplying map of Internal/Rigid.hpp.
//
// Recursion: along the height of the tree only.

#include <concepts>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "zelbase/Function.hpp"
#include "zelbase/Error.hpp"
#include "zelbase/Lazy.hpp"
#include "vorel/Data/Sequence/Internal.hpp"

// Included first, this file is reached again through the module header above, in its place
// among the parts; the guard below keeps the one body that comes at that place.
#ifndef VOREL_DATA_SEQUENCE_INTERNAL_APPLICATIVE_HPP
#define VOREL_DATA_SEQUENCE_INTERNAL_APPLICATIVE_HPP
#include "vorel/Data/Sequence/Internal/Construction.hpp"
#include "vorel/Data/Sequence/Internal/Rigid.hpp"
#include "vorel/Data/Sequence/Internal/Splitting.hpp"

namespace vorel::Data::Sequence::Internal {

// ---------------------------------------------------------------------------------------
// Repeating each element in place

namespace detail {

// How the g copies of one element are cut into nodes of one level: first, some full
// nodes, last.
template <class T>
struct Group {
  NodeItem<T> first, full, last;
};
template <class T>
using GroupBuilder = std::shared_ptr<const zelbase::Function<Group<T>(const Elem<T>&)>>;

template <class T>
NodeItem<T> selectGroup(const zelbase::Lazy<Group<T>>& g, int which) {
  return NodeItem<T>::apply(
      [which](const Group<T>& x) { return which == 0 ? x.first : which == 1 ? x.full
                                                                            : x.last; }, g);
}

// One level of `replicateEach`'s middle: c runs of Nf then ef; for each element x of t,
// first(x), c times full(x), last(x); then el and c runs of Nl.
template <class T>
NodeTree<T> repEachMiddle(GroupBuilder<T> gb, std::int64_t g, std::int64_t s, NodeItem<T> nf, NodeItem<T> nl,
                          NodeItem<T> ef, std::int64_t c, NodeItem<T> el, const ElemTree<T>& t) {
  using D = Digit<NodeItem<T>>;
  const std::int64_t k = treeSize<T, Elem<T>>(t);
  const std::int64_t size = wrapAdd(wrapMul(c, s), wrapMul(g, wrapAdd(k, 1)));
  if (c <= 1) {
    const std::int64_t hs = c == 0 ? wrapAdd(nodeSize<T>(ef), nodeSize<T>(el)) : wrapAdd(wrapAdd(nodeSize<T>(ef), nodeSize<T>(el)), s);
    const bool three = c == 1;
    NodeTree<T> mid = mapMulFT<T, T>(
        g, [gb, hs, three](const Elem<T>& x) {
          auto grp = zelbase::Lazy<Group<T>>::defer([gb, x]() { return (*gb)(x); });
          if (three) return node3Sized<T, NodeItem<T>>(hs, selectGroup<T>(grp, 0), selectGroup<T>(grp, 1), selectGroup<T>(grp, 2));
          return node2Sized<T, NodeItem<T>>(hs, selectGroup<T>(grp, 0), selectGroup<T>(grp, 2));
        },
        t);
    if (c == 0) return deep<T, NodeItem<T>>(size, D{ef}, LazyNodeTree<T>(std::move(mid)), D{el});
    return deep<T, NodeItem<T>>(size, D{ef, nf}, LazyNodeTree<T>(std::move(mid)), D{nl, el});
  }
  const std::int64_t q = c / 3, r = c % 3;
  D pr = r == 2 ? D{nf} : D{nf, nf};
  D sf = r == 1 ? D{nl, nl} : D{nl};
  LazyNodeTree<T> mid = LazyNodeTree<T>::defer([gb, g, s, nf, nl, ef, el, q, r, t]() {
    const std::int64_t sNf = nodeSize<T>(nf), sNl = nodeSize<T>(nl), sEf = nodeSize<T>(ef), sEl = nodeSize<T>(el);
    const std::int64_t s3 = wrapMul(3, s);
    NodeItem<T> nf2 = node3Sized<T, NodeItem<T>>(s3, nf, nf, nf);
    NodeItem<T> nl2 = node3Sized<T, NodeItem<T>>(s3, nl, nl, nl);
    NodeItem<T> ef2 = r == 1 ? node3Sized<T, NodeItem<T>>(wrapAdd(wrapMul(2, sNf), sEf), nf, nf, ef)
                             : node2Sized<T, NodeItem<T>>(wrapAdd(sNf, sEf), nf, ef);
    NodeItem<T> el2 = r == 2 ? node2Sized<T, NodeItem<T>>(wrapAdd(sNl, sEl), nl, el)
                             : node3Sized<T, NodeItem<T>>(wrapAdd(wrapMul(2, sNl), sEl), nl, nl, el);
    const std::int64_t c2 = r == 2 ? q : q - 1;
    const std::int64_t el1 = wrapAdd(sEl, s), el2s = wrapAdd(sEl, wrapMul(2, s));
    const std::int64_t ef1 = wrapAdd(sEf, s), ef2s = wrapAdd(sEf, wrapMul(2, s));
    GroupBuilder<T> next = std::make_shared<const zelbase::Function<Group<T>(const Elem<T>&)>>(
        [gb, r, s3, el1, el2s, ef1, ef2s](const Elem<T>& x) {
          Group<T> gr = (*gb)(x);
          NodeItem<T> full = node3Sized<T, NodeItem<T>>(s3, gr.full, gr.full, gr.full);
          NodeItem<T> first = r == 2 ? node2Sized<T, NodeItem<T>>(el1, gr.first, gr.full)
                                     : node3Sized<T, NodeItem<T>>(el2s, gr.first, gr.full, gr.full);
          NodeItem<T> last = r == 1 ? node3Sized<T, NodeItem<T>>(ef2s, gr.last, gr.full, gr.full)
                                    : node2Sized<T, NodeItem<T>>(ef1, gr.last, gr.full);
          return Group<T>{std::move(first), std::move(full), std::move(last)};
        });
    return repEachMiddle<T>(std::move(next), g, s3, std::move(nf2), std::move(nl2), std::move(ef2), c2, std::move(el2), t);
  });
  return deep<T, NodeItem<T>>(size, std::move(pr), std::move(mid), std::move(sf));
}

// The first element, the tree between, and the last element of a tree of two or more.
template <class T>
struct Ends {
  Elem<T> first;
  zelbase::Lazy<ElemTree<T>> middle;
  Elem<T> last;
};
template <class T>
Ends<T> endsOf(const ElemTree<T>& t) {
  auto l = viewLTree<T, Elem<T>>(t);
  auto r = viewRTree<T, Elem<T>>(l->rest.force());
  return Ends<T>{std::move(l->item), std::move(r->rest), std::move(r->item)};
}

}  // namespace detail

// `replicateEach`: each element of xs n times in place (n >= 0).
template <class T>
[[nodiscard]] Seq<T> replicateEach(std::int64_t n, const Seq<T>& xs,
                                   zelbase::SourceLocation where = zelbase::SourceLocation::current()) {
  using D = Digit<Elem<T>>;
  const ElemTree<T>& t = xs.tree();
  if (t.isEmpty() || n <= 0) return Seq<T>();
  if (t.isSingle()) return Seq<T>(replicateTree<T, Elem<T>>(n, 1, t.item()));
  if (n == 1) return xs;
  const std::int64_t size = checkedProduct(n, xs.size(), where);
  detail::Ends<T> e = detail::endsOf<T>(t);
  const Elem<T>& f = e.first;
  const Elem<T>& l = e.last;
  if (n <= 3) {
    const bool three = n == 3;
    D pr = three ? D{f, f, f} : D{f, f};
    D sf = three ? D{l, l, l} : D{l, l};
    auto rep = [three](const Elem<T>& x) {
      return three ? detail::leaf3<T>(x, x, x) : detail::leaf2<T>(x, x);
    };
    const ElemTree<T>& m = e.middle.force();
    LazyNodeTree<T> mid;
    if (m.isSingle()) mid = LazyNodeTree<T>(single<T, NodeItem<T>>(rep(m.item())));
    else if (m.isDeep())
      mid = LazyNodeTree<T>::defer([m, n, rep]() { return mapMulFT<T, T>(n, rep, m); });
    return Seq<T>(deep<T, Elem<T>>(size, std::move(pr), std::move(mid), std::move(sf)));
  }
  const std::int64_t q = n / 3, r = n % 3;
  NodeItem<T> nf = detail::leaf3<T>(f, f, f);
  NodeItem<T> nl = detail::leaf3<T>(l, l, l);
  D pr = r == 1 ? D{f, f} : D{f, f, f};
  D sf = r == 0 ? D{l, l, l} : D{l, l};
  NodeItem<T> ef = r == 0 ? nf : detail::leaf2<T>(f, f);
  NodeItem<T> el = r == 1 ? detail::leaf2<T>(l, l) : nl;
  const std::int64_t c = r == 0 ? q - 2 : q - 1;
  auto gb = std::make_shared<const zelbase::Function<detail::Group<T>(const Elem<T>&)>>([r](const Elem<T>& x) {
    NodeItem<T> n3 = detail::leaf3<T>(x, x, x);
    if (r == 0) return detail::Group<T>{n3, n3, n3};
    NodeItem<T> n2 = detail::leaf2<T>(x, x);
    if (r == 1) return detail::Group<T>{n2, n3, n2};
    return detail::Group<T>{n3, n3, n2};
  });
  zelbase::Lazy<ElemTree<T>> m = e.middle;
  LazyNodeTree<T> mid = LazyNodeTree<T>::defer([gb, n, nf, nl, ef, c, el, m]() {
    return detail::repEachMiddle<T>(gb, n, 3, nf, nl, ef, c, el, m.force());
  });
  return Seq<T>(deep<T, Elem<T>>(size, std::move(pr), std::move(mid), std::move(sf)));
}

// `<*`: the elements of xs, each repeated as many times as ys has elements.
template <class T, class U>
[[nodiscard]] Seq<T> before(const Seq<T>& xs, const Seq<U>& ys,
                            zelbase::SourceLocation where = zelbase::SourceLocation::current()) {
  if (xs.empty()) return xs;
  return replicateEach(ys.size(), xs, where);
}

// ---------------------------------------------------------------------------------------
// The applicative product

namespace detail {

// The outer nodes one level down: pr followed by the items of a thin prefix digit, and the
// items of a thin suffix digit followed by sf (each node's size the sum of its children's).
template <class T>
NodeItem<T> joinFront(const NodeItem<T>& pr, const Digit12<T>& d) {
  std::int64_t s = nodeSize<T>(pr);
  for (int i = 0; i < d.size(); ++i) s = wrapAdd(s, nodeSize<T>(d[i]));
  return d.size() == 1 ? node2Sized<T, NodeItem<T>>(s, pr, d[0]) : node3Sized<T, NodeItem<T>>(s, pr, d[0], d[1]);
}
template <class T>
NodeItem<T> joinBack(const Digit12<T>& d, const NodeItem<T>& sf) {
  std::int64_t s = 0;
  for (int i = 0; i < d.size(); ++i) s = wrapAdd(s, nodeSize<T>(d[i]));
  s = wrapAdd(s, nodeSize<T>(sf));
  return d.size() == 1 ? node2Sized<T, NodeItem<T>>(s, d[0], sf) : node3Sized<T, NodeItem<T>>(s, d[0], d[1], sf);
}

// The product element of x and y: a deferred f(x, y).
template <class C, class F, class A, class B>
Elem<C> pairElem(const std::shared_ptr<const F>& f, const Elem<A>& x, const Elem<B>& y) {
  return Elem<C>::defer([f, x, y]() { return (*f)(argAt<F, 0>(x), argAt<F, 1>(y)); });
}
// One left element's row: f and x, shared by every product element of the row.
template <class F, class A>
struct Row {
  std::shared_ptr<const F> f;
  Elem<A> x;
};
template <class F, class A>
using RowRef = std::shared_ptr<const Row<F, A>>;
template <class F, class A>
RowRef<F, A> rowOf(const std::shared_ptr<const F>& f, const Elem<A>& x) {
  return std::make_shared<const Row<F, A>>(Row<F, A>{f, x});
}
template <class C, class F, class A, class B>
Elem<C> rowElem(const RowRef<F, A>& row, const Elem<B>& y) {
  return Elem<C>::defer([row, y]() { return (*row->f)(argAt<F, 0>(row->x), argAt<F, 1>(y)); });
}

// A right node mapped to the row of x over it: same kind and size, children deferred.
template <class C, class F, class A, class B>
NodeRef<C> rowNode(const RowRef<F, A>& row, const Node<B>& n) {
  if (n.leaf) {
    auto e = [&](int i) { return rowElem<C>(row, n.elem(i)); };
    if (n.arity == 2) return NodeRef<C>(Node<C>::make(n.size, e(0), e(1)));
    return NodeRef<C>(Node<C>::make(n.size, e(0), e(1), e(2)));
  }
  auto c = [&](int i) {
    return NodeItem<C>::apply([row](const NodeRef<B>& r) { return rowNode<C>(row, *r); }, n.u.n[i]);
  };
  if (n.arity == 2) return NodeRef<C>(Node<C>::make(n.size, c(0), c(1)));
  return NodeRef<C>(Node<C>::make(n.size, c(0), c(1), c(2)));
}
// At once, and deferred.
template <class C, class F, class A, class B>
NodeItem<C> rowNow(const RowRef<F, A>& row, const NodeItem<B>& n) {
  return NodeItem<C>(rowNode<C>(row, *n.force()));
}
template <class C, class F, class A, class B>
NodeItem<C> rowLater(const RowRef<F, A>& row, const NodeItem<B>& n) {
  return NodeItem<C>::apply([row](const NodeRef<B>& r) { return rowNode<C>(row, *r); }, n);
}

// `liftA2Middle`: the middle of the product of x1 m xn with a right operand of s elements
// whose outer nodes at this depth are pr and sf and whose thin middle is t.
template <class C, class F, class A, class B>
NodeTree<C> liftA2Middle(const std::shared_ptr<const F>& f, const Elem<A>& x1, const Elem<A>& xn, const ElemTree<A>& m,
                         std::int64_t s, const NodeItem<B>& pr, const Thin<B>& t, const NodeItem<B>& sf) {
  using D = Digit<NodeItem<C>>;
  const std::int64_t km = treeSize<A, Elem<A>>(m);
  const RowRef<F, A> r1 = rowOf(f, x1), rn = rowOf(f, xn);
  if (t.isDeep()) {
    const Digit12<B>& prm = t.prefix();
    const Digit12<B>& sfm = t.suffix();
    D p, q;
    for (int i = 0; i < prm.size(); ++i) p.push(rowLater<C>(r1, prm[i]));
    for (int i = 0; i < sfm.size(); ++i) q.push(rowLater<C>(rn, sfm[i]));
    const std::int64_t size = wrapAdd(t.cachedSize(), wrapMul(s, wrapAdd(km, 1)));
    zelbase::Lazy<Thin<B>> mm = t.middle();
    LazyNodeTree<C> mid = LazyNodeTree<C>::defer([f, x1, xn, m, s, pr, sf, prm, sfm, mm]() {
      NodeItem<B> pr2 = joinFront<B>(pr, prm);
      NodeItem<B> sf2 = joinBack<B>(sfm, sf);
      return liftA2Middle<C>(f, x1, xn, m, s, pr2, mm.force(), sf2);
    });
    return deep<C, NodeItem<C>>(size, std::move(p), std::move(mid), std::move(q));
  }
  if (t.isEmpty()) {
    const std::int64_t es = wrapAdd(nodeSize<B>(pr), nodeSize<B>(sf));
    NodeTree<C> mid = mapMulFT<C, A>(
        s, [f, pr, sf, es](const Elem<A>& x) {
          const RowRef<F, A> row = rowOf(f, x);
          return node2Sized<C, NodeItem<C>>(es, rowNow<C>(row, pr), rowNow<C>(row, sf));
        },
        m);
    const std::int64_t size = wrapAdd(wrapAdd(nodeSize<B>(sf), treeSize<C, NodeItem<C>>(mid)), nodeSize<B>(pr));
    return deep<C, NodeItem<C>>(size, D{rowNow<C>(r1, sf)}, LazyNodeTree<C>(std::move(mid)), D{rowNow<C>(rn, pr)});
  }
  const NodeItem<B>& q = t.item();
  const std::int64_t qs = nodeSize<B>(q);
  const std::int64_t es = wrapAdd(wrapAdd(nodeSize<B>(pr), qs), nodeSize<B>(sf));
  NodeTree<C> mid = mapMulFT<C, A>(
      s, [f, pr, q, sf, es](const Elem<A>& x) {
        const RowRef<F, A> row = rowOf(f, x);
        return node3Sized<C, NodeItem<C>>(es, rowLater<C>(row, pr), rowNow<C>(row, q), rowNow<C>(row, sf));
      },
      m);
  const std::int64_t size =
      wrapAdd(wrapAdd(wrapAdd(wrapAdd(qs, nodeSize<B>(sf)), treeSize<C, NodeItem<C>>(mid)), nodeSize<B>(pr)), qs);
  return deep<C, NodeItem<C>>(size, D{rowNow<C>(r1, q), rowNow<C>(r1, sf)}, LazyNodeTree<C>(std::move(mid)),
                              D{rowNow<C>(rn, pr), rowNow<C>(rn, q)});
}

template <class F, class A, class B>
using ProductT = UnlazyT<decltype(std::declval<const F&>()(argAt<F, 0>(std::declval<const Elem<A>&>()),
                                                           argAt<F, 1>(std::declval<const Elem<B>&>())))>;

}  // namespace detail

// `liftA2`: f x y for every x of xs and y of ys, xs major. The top level at once; the rows
// between are built when first used; every element a deferred application of f.
template <class F, class A, class B>
[[nodiscard]] auto liftA2Seq(F f, const Seq<A>& xs, const Seq<B>& ys,
                             zelbase::SourceLocation where = zelbase::SourceLocation::current()) {
  using C = detail::ProductT<F, A, B>;
  using D = Digit<Elem<C>>;
  auto fp = std::make_shared<const F>(std::move(f));
  const ElemTree<A>& xt = xs.tree();
  if (xt.isEmpty()) return Seq<C>();
  if (xt.isSingle()) {
    Elem<A> x1 = xt.item();
    return fmap([fp, x1](const Elem<B>& y) { return detail::pairElem<C>(fp, x1, y); }, ys);
  }
  detail::Ends<A> e = detail::endsOf<A>(xt);
  const Elem<A>& x1 = e.first;
  const Elem<A>& xn = e.last;
  Rigidified<B> rg = rigidify<B>(ys.tree());
  using K = typename Rigidified<B>::Kind;
  switch (rg.kind) {
    case K::RigidEmpty: return Seq<C>();
    case K::RigidOne: {
      Elem<B> y = rg.elems[0];
      return fmap([fp, y](const Elem<A>& x) { return detail::pairElem<C>(fp, x, y); }, xs);
    }
    case K::RigidTwo:
    case K::RigidThree: {
      const int w = rg.kind == K::RigidTwo ? 2 : 3;
      const ElemTree<A>& m = e.middle.force();
      const std::int64_t size = checkedProduct(w, xs.size(), where);
      D pr, sf;
      for (int i = 0; i < w; ++i) pr.push(detail::pairElem<C>(fp, x1, rg.elems[i]));
      for (int i = 0; i < w; ++i) sf.push(detail::pairElem<C>(fp, xn, rg.elems[i]));
      std::vector<Elem<B>> ys3 = rg.elems;
      LazyNodeTree<C> mid = LazyNodeTree<C>::defer([fp, m, ys3, w]() {
        return mapMulFT<C, A>(
            w, [fp, ys3](const Elem<A>& x) {
              const detail::RowRef<F, A> row = detail::rowOf(fp, x);
              if (ys3.size() == 2) return detail::node2Sized<C, Elem<C>>(2, detail::rowElem<C>(row, ys3[0]), detail::rowElem<C>(row, ys3[1]));
              return detail::node3Sized<C, Elem<C>>(3, detail::rowElem<C>(row, ys3[0]), detail::rowElem<C>(row, ys3[1]),
                                                    detail::rowElem<C>(row, ys3[2]));
            },
            m);
      });
      return Seq<C>(deep<C, Elem<C>>(size, std::move(pr), std::move(mid), std::move(sf)));
    }
    default: break;
  }
  const Rigid<B>& r = *rg.full;
  const std::int64_t size = checkedProduct(r.size, xs.size(), where);
  const Node<B>& P = *r.prefix.force();
  const Node<B>& S = *r.suffix.force();
  D pr, sf;
  for (int i = 0; i < P.arity; ++i) pr.push(detail::pairElem<C>(fp, x1, P.elem(i)));
  for (int i = 0; i < S.arity; ++i) sf.push(detail::pairElem<C>(fp, xn, S.elem(i)));
  zelbase::Lazy<ElemTree<A>> m = e.middle;
  Rigid<B> rr = r;
  Elem<A> a1 = x1, an = xn;
  LazyNodeTree<C> mid = LazyNodeTree<C>::defer([fp, a1, an, m, rr]() {
    return detail::liftA2Middle<C>(fp, a1, an, m.force(), rr.size, rr.prefix, rr.middle.force(), rr.suffix);
  });
  return Seq<C>(deep<C, Elem<C>>(size, std::move(pr), std::move(mid), std::move(sf)));
}

// `<*>`: every function of fs applied to every element of xs, fs major.
template <class G, class A>
[[nodiscard]] auto apSeq(const Seq<G>& fs, const Seq<A>& xs,
                         zelbase::SourceLocation where = zelbase::SourceLocation::current()) {
  return liftA2Seq([](const G& g, const zelbase::Lazy<A>& x) { return g(detail::argAt<G, 0>(x)); }, fs, xs, where);
}

// `pure`: the one-element sequence.
template <class T>
[[nodiscard]] Seq<T> pure(T x) {
  return singleton(std::move(x));
}

// `intersperse`: y between every two adjacent elements.
template <class T>
[[nodiscard]] Seq<T> intersperse(const T& y, const Seq<T>& xs) {
  ViewL<T> v = viewl(xs);
  if (v.empty()) return Seq<T>();
  static const Seq<bool> choice{true, false};  // the separator, then the element
  Elem<T> yc(y);
  Seq<T> rest = liftA2Seq([yc](const zelbase::Lazy<T>& a, const zelbase::Lazy<bool>& sep) { return sep.force() ? yc : a; },
                          v.rest(), choice);
  return cons(v.headCell(), rest);
}

// `some` and `many` of `Alternative`: only the empty sequence has a finite answer (no
// sequences for `some`, the one empty list for `many`); any other raises at once.
template <class T>
[[nodiscard]] Seq<std::vector<T>> some(const Seq<T>& v, zelbase::SourceLocation where = zelbase::SourceLocation::current()) {
  if (!v.empty()) zelbase::raise("Data.Sequence.some: a non-empty sequence has no finite result", where);
  return Seq<std::vector<T>>();
}
template <class T>
[[nodiscard]] Seq<std::vector<T>> many(const Seq<T>& v, zelbase::SourceLocation where = zelbase::SourceLocation::current()) {
  if (!v.empty()) zelbase::raise("Data.Sequence.many: a non-empty sequence has no finite result", where);
  return singleton(std::vector<T>());
}

}  // namespace vorel::Data::Sequence::Internal

#endif  // VOREL_DATA_SEQUENCE_INTERNAL_APPLICATIVE_HPP
