#pragma once
// Part of the module vorel::Data::Sequence::Internal (included by Internal.hpp): the rigid
// view of a sequence (two outer nodes and a thin middle), the size-multiplying map, repeating
// each element in place (`<*`), the applicative product (`liftA2`, `<*>`), interspersing,
// and cycling (`cycleNTimes`, `cycleTaking`, `stimes`, `*>`).
//
// Every result is written directly as a finger tree: its top level at once, each deeper level
// deferred until first used. No element of an operand is evaluated; every product element is
// a deferred application of the caller's function.

#include <concepts>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "zelbase/Error.hpp"
#include "zelbase/Lazy.hpp"
#include "vorel/Data/Sequence/Internal.hpp"
#include "vorel/Data/Sequence/Internal/Construction.hpp"
#include "vorel/Data/Sequence/Internal/Splitting.hpp"

namespace vorel::Data::Sequence::Internal {

// The size of a sequence made of parts: raises instead of wrapping.
[[nodiscard]] inline std::int64_t checkedProduct(std::int64_t a, std::int64_t b,
                                                 zelbase::SourceLocation where = zelbase::SourceLocation::current()) {
  std::int64_t r;
  if (__builtin_mul_overflow(a, b, &r)) zelbase::raise("Data.Sequence: length overflow", where);
  return r;
}

// ---------------------------------------------------------------------------------------
// Thin trees: finger trees of nodes whose digits hold one or two items

template <class T> struct ThinRec;

// `Digit12`: One12 or Two12 (a Digit holding one or two items).
template <class T> using Digit12 = Digit<NodeItem<T>>;

// `Thin`: EmptyTh (null), SingleTh or DeepTh, over nodes of any level.
template <class T>
class Thin {
public:
  enum class Kind : std::uint8_t { EmptyTh, SingleTh, DeepTh };
  Thin() noexcept = default;
  explicit Thin(zelbase::Ref<const ThinRec<T>> r) noexcept : r_(std::move(r)) {}

  Kind kind() const noexcept;
  bool isEmpty() const noexcept { return !r_; }
  bool isSingle() const noexcept;
  bool isDeep() const noexcept;
  // SingleTh: its item. DeepTh: the fields.
  const NodeItem<T>& item() const noexcept;
  std::int64_t cachedSize() const noexcept;
  const Digit12<T>& prefix() const noexcept;
  const Digit12<T>& suffix() const noexcept;
  const zelbase::Lazy<Thin>& middle() const noexcept;

private:
  zelbase::Ref<const ThinRec<T>> r_;
};

template <class T>
struct ThinRec final : zelbase::RefCounted {
  explicit ThinRec(NodeItem<T> x) : size(0), single(true) { pr.push(std::move(x)); }
  ThinRec(std::int64_t s, Digit12<T> p, zelbase::Lazy<Thin<T>> m, Digit12<T> f)
      : size(s), single(false), pr(std::move(p)), sf(std::move(f)), mid(std::move(m)) {}
  std::int64_t size;
  bool single;
  Digit12<T> pr;
  Digit12<T> sf;
  zelbase::Lazy<Thin<T>> mid;
};

template <class T>
typename Thin<T>::Kind Thin<T>::kind() const noexcept {
  if (!r_) return Kind::EmptyTh;
  return r_->single ? Kind::SingleTh : Kind::DeepTh;
}
template <class T>
bool Thin<T>::isSingle() const noexcept { return r_ && r_->single; }
template <class T>
bool Thin<T>::isDeep() const noexcept { return r_ && !r_->single; }
template <class T>
const NodeItem<T>& Thin<T>::item() const noexcept { return r_->pr[0]; }
template <class T>
std::int64_t Thin<T>::cachedSize() const noexcept { return r_->size; }
template <class T>
const Digit12<T>& Thin<T>::prefix() const noexcept { return r_->pr; }
template <class T>
const Digit12<T>& Thin<T>::suffix() const noexcept { return r_->sf; }
template <class T>
const zelbase::Lazy<Thin<T>>& Thin<T>::middle() const noexcept { return r_->mid; }

// `Rigid`: a sequence of at least four elements as an outer prefix node, a thin middle of
// nodes of elements (deferred) and an outer suffix node.
template <class T>
struct Rigid {
  std::int64_t size;
  NodeItem<T> prefix;  // a Node2 or Node3 of elements, evaluated
  zelbase::Lazy<Thin<T>> middle;
  NodeItem<T> suffix;  // a Node2 or Node3 of elements, evaluated
};

// `Rigidified`: RigidEmpty, RigidOne, RigidTwo, RigidThree (the elements), or RigidFull.
template <class T>
struct Rigidified {
  enum class Kind : std::uint8_t { RigidEmpty, RigidOne, RigidTwo, RigidThree, RigidFull };
  Kind kind = Kind::RigidEmpty;
  std::vector<Elem<T>> elems;  // RigidOne .. RigidThree, in order
  std::optional<Rigid<T>> full;
};

namespace detail {

template <class T>
NodeItem<T> leaf2(Elem<T> a, Elem<T> b) {
  return node2Sized<T, Elem<T>>(2, std::move(a), std::move(b));
}
template <class T>
NodeItem<T> leaf3(Elem<T> a, Elem<T> b, Elem<T> c) {
  return node3Sized<T, Elem<T>>(3, std::move(a), std::move(b), std::move(c));
}

// The Thin of a tree of nodes: the outer items of each digit kept in a Digit12, the inner
// surplus paired into a Node2 added to the middle when the middle is first used.
template <class T>
Thin<T> thin(const NodeTree<T>& t) {
  using D = Digit12<T>;
  if (t.isEmpty()) return {};
  if (t.isSingle()) return Thin<T>(zelbase::makeRef<const ThinRec<T>>(t.item()));
  const Digit<NodeItem<T>>& pr = t.prefix();
  const Digit<NodeItem<T>>& sf = t.suffix();
  D pr12 = pr.size() == 1 || pr.size() == 3 ? D{pr[0]} : D{pr[0], pr[1]};
  D sf12 = sf.size() == 1 ? D{sf[0]} : sf.size() == 2 ? D{sf[0], sf[1]} : sf.size() == 3 ? D{sf[2]} : D{sf[2], sf[3]};
  std::optional<std::pair<NodeItem<T>, NodeItem<T>>> front, back;
  if (pr.size() >= 3) front.emplace(pr[pr.size() - 2], pr[pr.size() - 1]);
  if (sf.size() >= 3) back.emplace(sf[0], sf[1]);
  zelbase::Lazy<NodeTree<T>> m = t.middle();
  auto mid = zelbase::Lazy<Thin<T>>::defer([m, front, back]() {
    NodeTree<T> mm = m.force();
    if (front) mm = consTree<T, NodeItem<T>>(mkNode2<T, NodeItem<T>>(front->first, front->second), mm);
    if (back) mm = snocTree<T, NodeItem<T>>(mm, mkNode2<T, NodeItem<T>>(back->first, back->second));
    return thin<T>(mm);
  });
  return Thin<T>(zelbase::makeRef<const ThinRec<T>>(t.cachedSize(), std::move(pr12), std::move(mid), std::move(sf12)));
}

template <class T>
Rigidified<T> rigidOf(typename Rigidified<T>::Kind k, const Elem<T>* xs, int n) {
  Rigidified<T> r;
  r.kind = k;
  r.elems.assign(xs, xs + n);
  return r;
}
template <class T>
Rigidified<T> rigidFull(std::int64_t s, NodeItem<T> p, zelbase::Lazy<Thin<T>> m, NodeItem<T> f) {
  Rigidified<T> r;
  r.kind = Rigidified<T>::Kind::RigidFull;
  r.full.emplace(Rigid<T>{s, std::move(p), std::move(m), std::move(f)});
  return r;
}

// `rigidifyRight`: the suffix step, with the middle M given as a tree (possibly deferred)
// and a node still to be added at its front.
template <class T>
Rigidified<T> rigidifyRight(std::int64_t s, NodeItem<T> p, zelbase::Lazy<NodeTree<T>> m,
                            std::optional<NodeItem<T>> front, const Digit<Elem<T>>& sf) {
  using LT = zelbase::Lazy<Thin<T>>;
  using K = typename Rigidified<T>::Kind;
  switch (sf.size()) {
    case 2:
    case 3: {
      NodeItem<T> S = sf.size() == 2 ? leaf2<T>(sf[0], sf[1]) : leaf3<T>(sf[0], sf[1], sf[2]);
      LT mid = LT::defer([m, front]() {
        NodeTree<T> mm = m.force();
        if (front) mm = consTree<T, NodeItem<T>>(*front, mm);
        return thin<T>(mm);
      });
      return rigidFull<T>(s, std::move(p), std::move(mid), std::move(S));
    }
    case 4: {
      NodeItem<T> S = leaf2<T>(sf[2], sf[3]);
      NodeItem<T> ef = leaf2<T>(sf[0], sf[1]);
      LT mid = LT::defer([m, front, ef]() {
        NodeTree<T> mm = m.force();
        if (front) mm = consTree<T, NodeItem<T>>(*front, mm);
        return thin<T>(snocTree<T, NodeItem<T>>(mm, ef));
      });
      return rigidFull<T>(s, std::move(p), std::move(mid), std::move(S));
    }
    default: break;
  }
  // Suffix One e: the last node of M fills the suffix.
  const Elem<T>& e = sf[0];
  NodeTree<T> mm = m.force();
  if (front) mm = consTree<T, NodeItem<T>>(*front, mm);
  auto v = viewRTree<T, NodeItem<T>>(mm);
  if (!v) {
    const Node<T>& pn = *p.force();
    if (pn.arity == 2) {
      Elem<T> xs[3] = {pn.u.e[0], pn.u.e[1], e};
      return rigidOf<T>(K::RigidThree, xs, 3);
    }
    return rigidFull<T>(s, leaf2<T>(pn.u.e[0], pn.u.e[1]), LT(Thin<T>()), leaf2<T>(pn.u.e[2], e));
  }
  const Node<T>& x = *v->item.force();
  zelbase::Lazy<NodeTree<T>> rest = v->rest;
  if (x.arity == 2) {
    LT mid = LT::apply([](const NodeTree<T>& r) { return thin<T>(r); }, rest);
    return rigidFull<T>(s, std::move(p), std::move(mid), leaf3<T>(x.u.e[0], x.u.e[1], e));
  }
  NodeItem<T> xy = leaf2<T>(x.u.e[0], x.u.e[1]);
  LT mid = LT::apply([xy](const NodeTree<T>& r) { return thin<T>(snocTree<T, NodeItem<T>>(r, xy)); }, rest);
  return rigidFull<T>(s, std::move(p), std::move(mid), leaf2<T>(x.u.e[2], e));
}

}  // namespace detail

// `rigidify`: the rigid view of a sequence's tree. Constant work; the thin middle deferred.
template <class T>
[[nodiscard]] Rigidified<T> rigidify(const ElemTree<T>& t) {
  using K = typename Rigidified<T>::Kind;
  if (t.isEmpty()) return {};
  if (t.isSingle()) return detail::rigidOf<T>(K::RigidOne, &t.item(), 1);
  const std::int64_t s = t.cachedSize();
  const Digit<Elem<T>>& pr = t.prefix();
  const Digit<Elem<T>>& sf = t.suffix();
  switch (pr.size()) {
    case 2: return detail::rigidifyRight<T>(s, detail::leaf2<T>(pr[0], pr[1]), t.middle(), std::nullopt, sf);
    case 3: return detail::rigidifyRight<T>(s, detail::leaf3<T>(pr[0], pr[1], pr[2]), t.middle(), std::nullopt, sf);
    case 4:
      return detail::rigidifyRight<T>(s, detail::leaf2<T>(pr[0], pr[1]), t.middle(), detail::leaf2<T>(pr[2], pr[3]), sf);
    default: break;
  }
  const Elem<T>& a = pr[0];
  auto v = viewLTree<T, NodeItem<T>>(t.middle().force());
  if (!v) {
    switch (sf.size()) {
      case 1: {
        Elem<T> xs[2] = {a, sf[0]};
        return detail::rigidOf<T>(K::RigidTwo, xs, 2);
      }
      case 2: {
        Elem<T> xs[3] = {a, sf[0], sf[1]};
        return detail::rigidOf<T>(K::RigidThree, xs, 3);
      }
      case 3:
        return detail::rigidFull<T>(s, detail::leaf2<T>(a, sf[0]), zelbase::Lazy<Thin<T>>(Thin<T>()),
                                    detail::leaf2<T>(sf[1], sf[2]));
      default:
        return detail::rigidFull<T>(s, detail::leaf3<T>(a, sf[0], sf[1]), zelbase::Lazy<Thin<T>>(Thin<T>()),
                                    detail::leaf2<T>(sf[2], sf[3]));
    }
  }
  const Node<T>& x = *v->item.force();
  if (x.arity == 2) return detail::rigidifyRight<T>(s, detail::leaf3<T>(a, x.u.e[0], x.u.e[1]), v->rest, std::nullopt, sf);
  return detail::rigidifyRight<T>(s, detail::leaf2<T>(a, x.u.e[0]), v->rest, detail::leaf2<T>(x.u.e[1], x.u.e[2]), sf);
}
template <class T>
[[nodiscard]] Rigidified<T> rigidify(const Seq<T>& s) {
  return rigidify<T>(s.tree());
}

// ---------------------------------------------------------------------------------------
// The size-multiplying map

namespace detail {

// f maps an element of A to an item of C whose size is mul times the element's.
template <class C, class A>
struct MulMap {
  std::int64_t mul;
  std::function<NodeItem<C>(const Elem<A>&)> f;
};
template <class C, class A>
using MulMapRef = std::shared_ptr<const MulMap<C, A>>;

template <class C, class A>
NodeItem<C> mulElem(const MulMapRef<C, A>& mm, const Elem<A>& v) {
  return NodeItem<C>::defer([mm, v]() { return mm->f(v); });
}
// `mapMulNode`: the node with its children mapped (deferred) and its size multiplied.
template <class C, class A>
NodeRef<C> mulNode(const MulMapRef<C, A>& mm, const Node<A>& n) {
  NodeItem<C> c[3];
  for (int i = 0; i < n.arity; ++i) {
    if (n.leaf) c[i] = mulElem<C, A>(mm, n.u.e[i]);
    else c[i] = NodeItem<C>::apply([mm](const NodeRef<A>& x) { return mulNode<C, A>(mm, *x); }, n.u.n[i]);
  }
  const std::int64_t size = wrapMul(mm->mul, n.size);
  if (n.arity == 2) return NodeRef<C>(new Node<C>(size, std::move(c[0]), std::move(c[1])));
  return NodeRef<C>(new Node<C>(size, std::move(c[0]), std::move(c[1]), std::move(c[2])));
}
template <class C, class A, class Item>
NodeItem<C> mulItem(const MulMapRef<C, A>& mm, const Item& x) {
  if constexpr (isElemLevel<A, Item>) return mulElem<C, A>(mm, x);
  else return NodeItem<C>::apply([mm](const NodeRef<A>& n) { return mulNode<C, A>(mm, *n); }, x);
}

}  // namespace detail

// `mapMulFT`: every item v of the tree replaced by a deferred f(v) and every cached size
// multiplied by mul (f must give items mul times as large); each middle deferred.
template <class C, class A, class Item>
[[nodiscard]] NodeTree<C> mapMulFT(const detail::MulMapRef<C, A>& mm, const FingerTree<A, Item>& t) {
  if (t.isEmpty()) return {};
  if (t.isSingle()) return single<C, NodeItem<C>>(detail::mulItem<C, A, Item>(mm, t.item()));
  Digit<NodeItem<C>> pr, sf;
  for (int i = 0; i < t.prefix().size(); ++i) pr.push(detail::mulItem<C, A, Item>(mm, t.prefix()[i]));
  for (int i = 0; i < t.suffix().size(); ++i) sf.push(detail::mulItem<C, A, Item>(mm, t.suffix()[i]));
  LazyNodeTree<C> m = LazyNodeTree<C>::apply([mm](const NodeTree<A>& x) { return mapMulFT<C, A, NodeItem<A>>(mm, x); }, t.middle());
  return deep<C, NodeItem<C>>(detail::wrapMul(mm->mul, t.cachedSize()), std::move(pr), std::move(m), std::move(sf));
}
template <class C, class A, class F>
[[nodiscard]] NodeTree<C> mapMulFT(std::int64_t mul, F f, const ElemTree<A>& t) {
  auto mm = std::make_shared<const detail::MulMap<C, A>>(detail::MulMap<C, A>{mul, std::move(f)});
  return mapMulFT<C, A, Elem<A>>(mm, t);
}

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
using GroupBuilder = std::shared_ptr<const std::function<Group<T>(const Elem<T>&)>>;

template <class T>
NodeItem<T> selectGroup(const zelbase::Lazy<Group<T>>& g, int which) {
  return NodeItem<T>::apply(
      [which](const Group<T>& x) { return which == 0 ? x.first : which == 1 ? x.full : x.last; }, g);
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
    NodeTree<T> mid = mapMulFT<T, T>(g, [gb, hs, three](const Elem<T>& x) {
      auto grp = zelbase::Lazy<Group<T>>::defer([gb, x]() { return (*gb)(x); });
      if (three) return node3Sized<T, NodeItem<T>>(hs, selectGroup<T>(grp, 0), selectGroup<T>(grp, 1), selectGroup<T>(grp, 2));
      return node2Sized<T, NodeItem<T>>(hs, selectGroup<T>(grp, 0), selectGroup<T>(grp, 2));
    }, t);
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
    GroupBuilder<T> next = std::make_shared<const std::function<Group<T>(const Elem<T>&)>>(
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
  auto gb = std::make_shared<const std::function<detail::Group<T>(const Elem<T>&)>>([r](const Elem<T>& x) {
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
    auto e = [&](int i) { return rowElem<C>(row, n.u.e[i]); };
    if (n.arity == 2) return NodeRef<C>(new Node<C>(n.size, e(0), e(1)));
    return NodeRef<C>(new Node<C>(n.size, e(0), e(1), e(2)));
  }
  auto c = [&](int i) {
    return NodeItem<C>::apply([row](const NodeRef<B>& r) { return rowNode<C>(row, *r); }, n.u.n[i]);
  };
  if (n.arity == 2) return NodeRef<C>(new Node<C>(n.size, c(0), c(1)));
  return NodeRef<C>(new Node<C>(n.size, c(0), c(1), c(2)));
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
    NodeTree<C> mid = mapMulFT<C, A>(s, [f, pr, sf, es](const Elem<A>& x) {
      const RowRef<F, A> row = rowOf(f, x);
      return node2Sized<C, NodeItem<C>>(es, rowNow<C>(row, pr), rowNow<C>(row, sf));
    }, m);
    const std::int64_t size = wrapAdd(wrapAdd(nodeSize<B>(sf), treeSize<C, NodeItem<C>>(mid)), nodeSize<B>(pr));
    return deep<C, NodeItem<C>>(size, D{rowNow<C>(r1, sf)}, LazyNodeTree<C>(std::move(mid)), D{rowNow<C>(rn, pr)});
  }
  const NodeItem<B>& q = t.item();
  const std::int64_t qs = nodeSize<B>(q);
  const std::int64_t es = wrapAdd(wrapAdd(nodeSize<B>(pr), qs), nodeSize<B>(sf));
  NodeTree<C> mid = mapMulFT<C, A>(s, [f, pr, q, sf, es](const Elem<A>& x) {
    const RowRef<F, A> row = rowOf(f, x);
    return node3Sized<C, NodeItem<C>>(es, rowLater<C>(row, pr), rowNow<C>(row, q), rowNow<C>(row, sf));
  }, m);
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
        return mapMulFT<C, A>(w, [fp, ys3](const Elem<A>& x) {
          const detail::RowRef<F, A> row = detail::rowOf(fp, x);
          if (ys3.size() == 2) return detail::node2Sized<C, Elem<C>>(2, detail::rowElem<C>(row, ys3[0]), detail::rowElem<C>(row, ys3[1]));
          return detail::node3Sized<C, Elem<C>>(3, detail::rowElem<C>(row, ys3[0]), detail::rowElem<C>(row, ys3[1]),
                                                detail::rowElem<C>(row, ys3[2]));
        }, m);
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
  for (int i = 0; i < P.arity; ++i) pr.push(detail::pairElem<C>(fp, x1, P.u.e[i]));
  for (int i = 0; i < S.arity; ++i) sf.push(detail::pairElem<C>(fp, xn, S.u.e[i]));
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

// ---------------------------------------------------------------------------------------
// Cycling

namespace detail {

template <class T>
Digit<Elem<T>> nodeDigit(const NodeItem<T>& n) {
  return nodeToDigit<T, Elem<T>>(*n.force());
}
template <class T>
Digit<NodeItem<T>> digitOf12(const Digit12<T>& d) {
  return Digit<NodeItem<T>>(d.data(), d.size());
}

// `cycleNMiddle`: the middle of k + 2 copies, m (sf pr m) repeated k + 1 times.
template <class T>
NodeTree<T> cycleNMiddle(std::int64_t k, std::int64_t s, const NodeItem<T>& pr, const Thin<T>& m, const NodeItem<T>& sf) {
  using D = Digit<NodeItem<T>>;
  if (m.isEmpty()) {
    NodeItem<T> n = NodeItem<T>::defer([pr, sf]() {
      return NodeRef<T>(new Node<T>(wrapAdd(nodeSize<T>(pr), nodeSize<T>(sf)), pr, sf));
    });
    NodeTree<T> t = replicateTree<T, NodeItem<T>>(k, s, n);
    const std::int64_t size = wrapAdd(wrapAdd(nodeSize<T>(sf), treeSize<T, NodeItem<T>>(t)), nodeSize<T>(pr));
    return deep<T, NodeItem<T>>(size, D{sf}, LazyNodeTree<T>(std::move(t)), D{pr});
  }
  if (m.isSingle()) {
    const NodeItem<T>& q = m.item();
    const std::int64_t qs = nodeSize<T>(q);
    NodeItem<T> n = NodeItem<T>::defer([pr, q, sf]() {
      return NodeRef<T>(new Node<T>(wrapAdd(wrapAdd(nodeSize<T>(pr), nodeSize<T>(q)), nodeSize<T>(sf)), pr, q, sf));
    });
    NodeTree<T> t = replicateTree<T, NodeItem<T>>(k, s, n);
    const std::int64_t size =
        wrapAdd(wrapAdd(wrapAdd(wrapAdd(qs, nodeSize<T>(sf)), treeSize<T, NodeItem<T>>(t)), nodeSize<T>(pr)), qs);
    return deep<T, NodeItem<T>>(size, D{q, sf}, LazyNodeTree<T>(std::move(t)), D{pr, q});
  }
  const Digit12<T>& prm = m.prefix();
  const Digit12<T>& sfm = m.suffix();
  zelbase::Lazy<Thin<T>> mm = m.middle();
  LazyNodeTree<T> mid = LazyNodeTree<T>::defer([k, s, pr, sf, prm, sfm, mm]() {
    NodeItem<T> pr2 = joinFront<T>(pr, prm);
    NodeItem<T> sf2 = joinBack<T>(sfm, sf);
    return cycleNMiddle<T>(k, s, pr2, mm.force(), sf2);
  });
  return deep<T, NodeItem<T>>(wrapAdd(m.cachedSize(), wrapMul(s, wrapAdd(k, 1))), digitOf12<T>(prm), std::move(mid),
                              digitOf12<T>(sfm));
}

}  // namespace detail

// `cycleNTimes`: n copies of xs one after the other, sharing structure: constant work, each
// level built when first used. A result longer than the size range raises.
template <class T>
[[nodiscard]] Seq<T> cycleNTimes(std::int64_t n, const Seq<T>& xs,
                                 zelbase::SourceLocation where = zelbase::SourceLocation::current()) {
  using K = typename Rigidified<T>::Kind;
  using D = Digit<Elem<T>>;
  if (n <= 0) return Seq<T>();
  if (n == 1) return xs;
  Rigidified<T> rg = rigidify<T>(xs.tree());
  switch (rg.kind) {
    case K::RigidEmpty: return Seq<T>();
    case K::RigidOne: return Seq<T>(replicateTree<T, Elem<T>>(n, 1, rg.elems[0]));
    case K::RigidTwo:
    case K::RigidThree: {
      const bool three = rg.kind == K::RigidThree;
      const std::int64_t w = three ? 3 : 2;
      const std::int64_t size = checkedProduct(w, n, where);
      D d = three ? D{rg.elems[0], rg.elems[1], rg.elems[2]} : D{rg.elems[0], rg.elems[1]};
      std::vector<Elem<T>> es = rg.elems;
      LazyNodeTree<T> mid = LazyNodeTree<T>::defer([three, w, n, es]() {
        NodeItem<T> node = three ? detail::leaf3<T>(es[0], es[1], es[2]) : detail::leaf2<T>(es[0], es[1]);
        return replicateTree<T, NodeItem<T>>(n - 2, w, node);
      });
      return Seq<T>(deep<T, Elem<T>>(size, d, std::move(mid), d));
    }
    default: break;
  }
  const Rigid<T>& r = *rg.full;
  const std::int64_t size = checkedProduct(n, r.size, where);
  Rigid<T> rr = r;
  LazyNodeTree<T> mid = LazyNodeTree<T>::defer([n, rr]() {
    return detail::cycleNMiddle<T>(n - 2, rr.size, rr.prefix, rr.middle.force(), rr.suffix);
  });
  return Seq<T>(deep<T, Elem<T>>(size, detail::nodeDigit<T>(r.prefix), std::move(mid), detail::nodeDigit<T>(r.suffix)));
}

// `cycleTaking`: the first n elements of the endless repetition of xs.
template <class T>
[[nodiscard]] Seq<T> cycleTaking(std::int64_t n, const Seq<T>& xs,
                                 zelbase::SourceLocation where = zelbase::SourceLocation::current()) {
  if (n <= 0) return Seq<T>();
  if (xs.empty()) zelbase::raise("cycleTaking cannot take a positive number of elements from an empty cycle.", where);
  const std::int64_t len = xs.size();
  Seq<T> taken = take(n % len, xs);
  Seq<T> copies = cycleNTimes(n / len, xs, where);
  return append(copies, taken, where);
}

namespace detail {

// A count of an unbounded integral type (an arbitrary-precision integer such as mpz_class:
// it tells whether it fits a long and converts to one).
template <class I>
concept UnboundedCount = !std::integral<I> && requires(const I& n) {
  { n.fits_slong_p() } -> std::convertible_to<bool>;
  { n.get_si() } -> std::convertible_to<long>;
};

[[noreturn]] inline void stimesCountOutOfRange(zelbase::SourceLocation where) {
  zelbase::raise("Data.Sequence.stimes: count out of range", where);
}

}  // namespace detail

// `stimes`: xs repeated count times; a count of 0 or less gives the empty sequence. A count
// outside the signed 64-bit range raises "Data.Sequence.stimes: count out of range" rather
// than being wrapped, whatever its type; a result longer than the size range raises
// "Data.Sequence: length overflow".
template <std::integral I, class T>
[[nodiscard]] Seq<T> stimes(I count, const Seq<T>& xs, zelbase::SourceLocation where = zelbase::SourceLocation::current()) {
  if constexpr (std::numeric_limits<I>::digits > std::numeric_limits<std::int64_t>::digits) {
    if (count > static_cast<I>(std::numeric_limits<std::int64_t>::max())) detail::stimesCountOutOfRange(where);
    if constexpr (std::numeric_limits<I>::is_signed)
      if (count < static_cast<I>(std::numeric_limits<std::int64_t>::min())) detail::stimesCountOutOfRange(where);
  }
  return cycleNTimes(static_cast<std::int64_t>(count), xs, where);
}
template <detail::UnboundedCount I, class T>
[[nodiscard]] Seq<T> stimes(const I& count, const Seq<T>& xs,
                            zelbase::SourceLocation where = zelbase::SourceLocation::current()) {
  static_assert(sizeof(long) == sizeof(std::int64_t), "a long holds every 64-bit count");
  if (!count.fits_slong_p()) detail::stimesCountOutOfRange(where);
  return cycleNTimes(static_cast<std::int64_t>(count.get_si()), xs, where);
}
// `*>` / `>>`: ys repeated as many times as xs has elements.
template <class T, class U>
[[nodiscard]] Seq<U> then(const Seq<T>& xs, const Seq<U>& ys, zelbase::SourceLocation where = zelbase::SourceLocation::current()) {
  return cycleNTimes(xs.size(), ys, where);
}

}  // namespace vorel::Data::Sequence::Internal

// The semigroup's `stimes` is the sequence's own (no error for a count of 0 or less).
template <class T>
template <std::integral N>
vorel::Data::Sequence::Internal::Seq<T> zelbase::Semigroup<vorel::Data::Sequence::Internal::Seq<T>>::stimes(
    N n, const vorel::Data::Sequence::Internal::Seq<T>& x) {
  return vorel::Data::Sequence::Internal::stimes(n, x);
}

namespace vorel::Data::Sequence::Internal {

// The context of sequences for the standard interfaces.
struct SeqOf {
  template <class A>
  using apply = Seq<A>;
};

}  // namespace vorel::Data::Sequence::Internal

namespace zelbase {

template <class T>
struct ContextOf<vorel::Data::Sequence::Internal::Seq<T>> {
  using type = vorel::Data::Sequence::Internal::SeqOf;
  using value = T;
};

// fmap is lazy per level; <$ is the replicating builder.
template <>
struct Functor<vorel::Data::Sequence::Internal::SeqOf> {
  template <class F, class T>
  static auto fmap(F&& f, const vorel::Data::Sequence::Internal::Seq<T>& s) {
    return vorel::Data::Sequence::Internal::fmap(std::forward<F>(f), s);
  }
  template <class B, class T>
  static auto replace(B&& b, const vorel::Data::Sequence::Internal::Seq<T>& s) {
    return vorel::Data::Sequence::Internal::replace(std::remove_cvref_t<B>(std::forward<B>(b)), s);
  }
};

// Every combination, the left operand major; *> and <* repeat without combining.
template <>
struct Applicative<vorel::Data::Sequence::Internal::SeqOf> {
  template <class A>
  static auto pure(A&& a) {
    return vorel::Data::Sequence::Internal::singleton(std::remove_cvref_t<A>(std::forward<A>(a)));
  }
  template <class F, class A, class B>
  static auto liftA2(F&& f, const vorel::Data::Sequence::Internal::Seq<A>& fa,
                     const vorel::Data::Sequence::Internal::Seq<B>& fb) {
    return vorel::Data::Sequence::Internal::liftA2Seq(std::forward<F>(f), fa, fb);
  }
  template <class G, class A>
  static auto ap(const vorel::Data::Sequence::Internal::Seq<G>& ff, const vorel::Data::Sequence::Internal::Seq<A>& fa) {
    return vorel::Data::Sequence::Internal::apSeq(ff, fa);
  }
  template <class A, class B>
  static auto then(const vorel::Data::Sequence::Internal::Seq<A>& fa, const vorel::Data::Sequence::Internal::Seq<B>& fb) {
    return vorel::Data::Sequence::Internal::then(fa, fb);
  }
  template <class A, class B>
  static auto before(const vorel::Data::Sequence::Internal::Seq<A>& fa, const vorel::Data::Sequence::Internal::Seq<B>& fb) {
    return vorel::Data::Sequence::Internal::before(fa, fb);
  }
  template <class A>
  static bool stops(const vorel::Data::Sequence::Internal::Seq<A>& fa) noexcept {
    return fa.empty();
  }
};

template <>
struct Monad<vorel::Data::Sequence::Internal::SeqOf> {
  template <class A, class K>
  static auto bind(const vorel::Data::Sequence::Internal::Seq<A>& ma, K&& k) {
    return vorel::Data::Sequence::Internal::bind(ma, std::forward<K>(k));
  }
  template <class A, class B>
  static auto then(const vorel::Data::Sequence::Internal::Seq<A>& ma, const vorel::Data::Sequence::Internal::Seq<B>& mb) {
    return vorel::Data::Sequence::Internal::then(ma, mb);
  }
  template <class A, class B>
  static auto seq(const vorel::Data::Sequence::Internal::Seq<A>& ma, const vorel::Data::Sequence::Internal::Seq<B>& mb) {
    return vorel::Data::Sequence::Internal::then(ma, mb);
  }
};

}  // namespace zelbase
