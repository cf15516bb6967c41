// Part of the module vorel::Data::Sequence::Internal (included by Internal.hpp): the checked
// size of a product, the rigid view of a sequence (two outer nodes and a thin middle whose
// digits hold one or two items) and the size-multiplying map, on which the applicative
// product and the cycling builders rest.
//
// Representation notes: a thin tree is a finger tree of nodes whose digits hold one or two
// items (`ThinRec`), each middle deferred; the size-multiplying map rewrites a tree level by
// level through the run-time `leaf` flag of `Node`, every size multiplied by one factor, so
// that no template is instantiated per level.
//
// Recursion: along the height of the tree only (one step per middle and per node level).

#include <cstdint>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "zelbase/Function.hpp"
#include "zelbase/Error.hpp"
#include "zelbase/Lazy.hpp"
#include "vorel/Data/Sequence/Internal.hpp"

// Included first, this file is reached again through the module header above, in its place
// among the parts; the guard below keeps the one body that comes at that place.
#ifndef VOREL_DATA_SEQUENCE_INTERNAL_RIGID_HPP
#define VOREL_DATA_SEQUENCE_INTERNAL_RIGID_HPP
#include "vorel/Data/Sequence/Internal/Construction.hpp"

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

template <class T>
struct ThinRec;

// `Digit12`: One12 or Two12 (a Digit holding one or two items).
template <class T>
using Digit12 = Digit<NodeItem<T>>;

// `Thin`: EmptyTh (null), SingleTh or DeepTh, over nodes of any level.
template <class T>
class Thin {
public:
  enum class Kind : std::uint8_t { EmptyTh,
                                   SingleTh,
                                   DeepTh };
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
  enum class Kind : std::uint8_t { RigidEmpty,
                                   RigidOne,
                                   RigidTwo,
                                   RigidThree,
                                   RigidFull };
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
  D sf12 = sf.size() == 1 ? D{sf[0]} : sf.size() == 2 ? D{sf[0], sf[1]}
                                   : sf.size() == 3   ? D{sf[2]}
                                                      : D{sf[2], sf[3]};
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
      Elem<T> xs[3] = {pn.elem(0), pn.elem(1), e};
      return rigidOf<T>(K::RigidThree, xs, 3);
    }
    return rigidFull<T>(s, leaf2<T>(pn.elem(0), pn.elem(1)), LT(Thin<T>()), leaf2<T>(pn.elem(2), e));
  }
  const Node<T>& x = *v->item.force();
  zelbase::Lazy<NodeTree<T>> rest = v->rest;
  if (x.arity == 2) {
    LT mid = LT::apply([](const NodeTree<T>& r) { return thin<T>(r); }, rest);
    return rigidFull<T>(s, std::move(p), std::move(mid), leaf3<T>(x.elem(0), x.elem(1), e));
  }
  NodeItem<T> xy = leaf2<T>(x.elem(0), x.elem(1));
  LT mid = LT::apply([xy](const NodeTree<T>& r) { return thin<T>(snocTree<T, NodeItem<T>>(r, xy)); }, rest);
  return rigidFull<T>(s, std::move(p), std::move(mid), leaf2<T>(x.elem(2), e));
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
  if (x.arity == 2) return detail::rigidifyRight<T>(s, detail::leaf3<T>(a, x.elem(0), x.elem(1)), v->rest, std::nullopt, sf);
  return detail::rigidifyRight<T>(s, detail::leaf2<T>(a, x.elem(0)), v->rest, detail::leaf2<T>(x.elem(1), x.elem(2)), sf);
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
  zelbase::Function<NodeItem<C>(const Elem<A>&)> f;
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
    if (n.leaf) c[i] = mulElem<C, A>(mm, n.elem(i));
    else
      c[i] = NodeItem<C>::apply([mm](const NodeRef<A>& x) { return mulNode<C, A>(mm, *x); }, n.u.n[i]);
  }
  const std::int64_t size = wrapMul(mm->mul, n.size);
  if (n.arity == 2) return NodeRef<C>(Node<C>::make(size, std::move(c[0]), std::move(c[1])));
  return NodeRef<C>(Node<C>::make(size, std::move(c[0]), std::move(c[1]), std::move(c[2])));
}
template <class C, class A, class Item>
NodeItem<C> mulItem(const MulMapRef<C, A>& mm, const Item& x) {
  if constexpr (isElemLevel<A, Item>) return mulElem<C, A>(mm, x);
  else
    return NodeItem<C>::apply([mm](const NodeRef<A>& n) { return mulNode<C, A>(mm, *n); }, x);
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

}  // namespace vorel::Data::Sequence::Internal

#endif  // VOREL_DATA_SEQUENCE_INTERNAL_RIGID_HPP
