#pragma once
// Part of the module vorel::Data::Set::Internal (included by Internal.hpp): the sets
// built from two sets without comparing their elements: disjoint union, cartesian product
// and power set, with the orderings of pairs (PairOrd) and tagged values (EitherOrd).
//
// The results are built in ascending order straight from the inputs' ascending orders.
//
// Recursion: at most the tree height of the inputs; the power set adds the elements one at
// a time, the greatest first.

#include <cstdint>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "zelbase/Either.hpp"
#include "zelbase/Ord.hpp"
#include "vorel/Data/Set/Internal/Tree.hpp"
#include "vorel/Data/Set/Internal/Construction.hpp"

namespace vorel::Data::Set::Internal {

// ---------------------------------------------------------------------------------------
// Disjoint union, cartesian product, power set

// Lexicographic ordering of pairs from the orderings of the two components.
template <class A, class B, class OA, class OB>
struct PairOrd : zelbase::OrdFromCompare<PairOrd<A, B, OA, OB>, std::pair<A, B>> {
  static zelbase::Ordering compare(const std::pair<A, B>& x, const std::pair<A, B>& y) {
    return zelbase::thenCompare(zelbase::PolicyFor<OA, A>::compare(x.first, y.first),
                                zelbase::PolicyFor<OB, B>::compare(x.second, y.second));
  }
};

// Left values before Right values, each ordered by its side's ordering.
template <class A, class B, class OA, class OB>
struct EitherOrd : zelbase::OrdFromCompare<EitherOrd<A, B, OA, OB>, zelbase::Either<A, B>> {
  static zelbase::Ordering compare(const zelbase::Either<A, B>& x, const zelbase::Either<A, B>& y) {
    if (x.isLeft() != y.isLeft()) return x.isLeft() ? zelbase::LT : zelbase::GT;
    if (x.isLeft()) return zelbase::PolicyFor<OA, A>::compare(*x.leftPtr(), *y.leftPtr());
    return zelbase::PolicyFor<OB, B>::compare(*x.rightPtr(), *y.rightPtr());
  }
};

namespace detail {

template <class A, class B, class OA, class OB>
using PairOrdOf = std::conditional_t<std::is_same_v<OA, zelbase::Ord<A>> && std::is_same_v<OB, zelbase::Ord<B>>,
                                     zelbase::Ord<std::pair<A, B>>, PairOrd<A, B, OA, OB>>;
template <class A, class B, class OA, class OB>
using EitherOrdOf = std::conditional_t<std::is_same_v<OA, zelbase::Ord<A>> && std::is_same_v<OB, zelbase::Ord<B>>,
                                       zelbase::Ord<zelbase::Either<A, B>>, EitherOrd<A, B, OA, OB>>;

}  // namespace detail

// Every element of t1 tagged Left, then every element of t2 tagged Right; no comparisons.
template <class A, class OA, class B, class OB>
[[nodiscard]] Set<zelbase::Either<A, B>, detail::EitherOrdOf<A, B, OA, OB>> disjointUnion(const Set<A, OA>& t1,
                                                                                          const Set<B, OB>& t2) {
  using E = zelbase::Either<A, B>;
  using OE = detail::EitherOrdOf<A, B, OA, OB>;
  Set<E, OE> rights = mapMonotonic<OE>([](const B& b) { return E::right(b); }, t2);
  Set<E, OE> lefts = mapMonotonic<OE>([](const A& a) { return E::left(a); }, t1);
  return merge(lefts, rights);
}

namespace detail {

template <class P, class OP, class A, class OA, class B, class OB>
Set<P, OP> productGo(const Set<A, OA>& t1, const Set<B, OB>& t2) {
  if (t1.isTip()) return Set<P, OP>();
  auto row = [&t2](const A& a) { return mapMonotonic<OP>([&a](const B& b) { return P(a, b); }, t2); };
  if (t1.size() == 1) return row(t1.element());
  Set<P, OP> pr = productGo<P, OP>(t1.right(), t2);
  Set<P, OP> mr = merge(row(t1.element()), pr);
  Set<P, OP> pl = productGo<P, OP>(t1.left(), t2);
  return merge(pl, mr);
}

}  // namespace detail

// Every pair (a, b), ordered by a and then by b; no comparisons.
template <class A, class OA, class B, class OB>
[[nodiscard]] Set<std::pair<A, B>, detail::PairOrdOf<A, B, OA, OB>> cartesianProduct(const Set<A, OA>& t1,
                                                                                     const Set<B, OB>& t2) {
  using P = std::pair<A, B>;
  using OP = detail::PairOrdOf<A, B, OA, OB>;
  if (t2.isTip()) return Set<P, OP>();
  if (t2.size() == 1) {
    const B& b = t2.element();
    return mapMonotonic<OP>([&b](const A& a) { return P(a, b); }, t1);
  }
  return detail::productGo<P, OP>(t1, t2);
}

namespace detail {

template <class T, class O>
void descendingInto(const Set<T, O>& t, std::vector<const T*>& out) {
  std::vector<const Set<T, O>*> stack;
  const Set<T, O>* n = &t;
  for (;;) {
    for (; n->isBin(); n = &n->right()) stack.push_back(n);
    if (stack.empty()) return;
    n = stack.back();
    stack.pop_back();
    out.push_back(&n->element());
    n = &n->left();
  }
}

}  // namespace detail

// The set of all subsets, the empty set first; no comparisons of elements.
template <class T, class O>
[[nodiscard]] Set<Set<T, O>> powerSet(const Set<T, O>& s) {
  using S = Set<T, O>;
  using PS = Set<S>;
  std::vector<const T*> desc;
  desc.reserve(static_cast<std::size_t>(s.size()));
  detail::descendingInto(s, desc);
  PS p;
  for (const T* x : desc) {
    PS q = mapMonotonic<zelbase::Ord<S>>([x](const S& sub) { return insertMin<T, O>(*x, sub); }, p);
    PS withX = insertMin<S, zelbase::Ord<S>>(singleton<T, O>(*x), q);
    p = glue(withX, p);
  }
  return insertMin<S, zelbase::Ord<S>>(S(), p);
}

}  // namespace vorel::Data::Set::Internal
