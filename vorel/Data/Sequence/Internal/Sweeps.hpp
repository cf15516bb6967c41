// Part of the module vorel::Data::Sequence::Internal (included by Internal.hpp): filtering
// and partitioning, the span and break families and the scans, with the deferred two-slot
// calls that the zips (Internal/Zips.hpp) share.
//
// Representation notes: `filter` and `partition` append with the core's `snocTree`; the
// searches from either end are the core's stoppable walks followed by one `splitAt`; the
// scans chain their running values as dependency cells (forced without recursion), so no
// element is evaluated before it is asked for.
//
// Recursion: along the height of the tree only (the core's element walks).

#include <cstdint>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "zelbase/Error.hpp"
#include "zelbase/Lazy.hpp"
#include "vorel/Data/Sequence/Internal.hpp"

// Included first, this file is reached again through the module header above, in its place
// among the parts; the guard below keeps the one body that comes at that place.
#ifndef VOREL_DATA_SEQUENCE_INTERNAL_SWEEPS_HPP
#define VOREL_DATA_SEQUENCE_INTERNAL_SWEEPS_HPP
#include "vorel/Data/Sequence/Internal/Folds.hpp"
#include "vorel/Data/Sequence/Internal/Mapping.hpp"
#include "vorel/Data/Sequence/Internal/Splitting.hpp"

namespace vorel::Data::Sequence::Internal {

namespace detail {

// A deferred f(a, b) over two slots: the cells are declared as dependencies (forced without
// recursion) unless f takes a parameter as a zelbase::Lazy.
template <class R, class F, class A, class B>
zelbase::Lazy<R> lazyCall2(const std::shared_ptr<const F>& f, const zelbase::Lazy<A>& a, const zelbase::Lazy<B>& b) {
  if constexpr (!paramIsLazy<F, 0>() && !paramIsLazy<F, 1>()) {
    return zelbase::Lazy<R>::apply([f](const A& x, const B& y) { return (*f)(x, y); }, a, b);
  } else {
    return zelbase::Lazy<R>::defer([f, a, b]() { return (*f)(argAt<F, 0>(a), argAt<F, 1>(b)); });
  }
}

template <class F, class A, class B>
using Result2T = UnlazyT<decltype(std::declval<const F&>()(argAt<F, 0>(std::declval<const zelbase::Lazy<A>&>()),
                                                           argAt<F, 1>(std::declval<const zelbase::Lazy<B>&>())))>;

// The one-level placeholder used as the items of a shape.
struct Unit {};

}  // namespace detail

// ---------------------------------------------------------------------------------------
// Filtering and partitioning

// `filter`: the elements satisfying p, in order, appended one at a time to a new tree
// (the shape repeated appending gives). p is called once per element, in order.
template <class P, class T>
[[nodiscard]] Seq<T> filter(P p, const Seq<T>& xs) {
  ElemTree<T> acc;
  auto step = [&](const Elem<T>& x) {
    if (p(detail::argAt<P, 0>(x))) acc = snocTree<T, Elem<T>>(acc, x);
    return true;
  };
  forEachL(xs.tree(), step);
  return Seq<T>(std::move(acc));
}

// `partition`: (the elements satisfying p, the others), each in order.
template <class P, class T>
[[nodiscard]] std::pair<Seq<T>, Seq<T>> partition(P p, const Seq<T>& xs) {
  ElemTree<T> yes, no;
  auto step = [&](const Elem<T>& x) {
    if (p(detail::argAt<P, 0>(x))) yes = snocTree<T, Elem<T>>(yes, x);
    else
      no = snocTree<T, Elem<T>>(no, x);
    return true;
  };
  forEachL(xs.tree(), step);
  return {Seq<T>(std::move(yes)), Seq<T>(std::move(no))};
}

// ---------------------------------------------------------------------------------------
// Span and break families: a search from one end, one element at a time, stopping at the
// decisive element; the cut is splitAt.

namespace detail {

// The position of the first element (from the front) for which p gives `stopOn`, or -1.
template <class P, class T>
std::int64_t searchL(P& p, const Seq<T>& xs, bool stopOn) {
  std::int64_t i = 0, found = -1;
  auto step = [&](const Elem<T>& x) {
    if (static_cast<bool>(p(argAt<P, 0>(x))) == stopOn) {
      found = i;
      return false;
    }
    ++i;
    return true;
  };
  forEachL(xs.tree(), step);
  return found;
}
// The position of the last element for which p gives `stopOn`, or -1.
template <class P, class T>
std::int64_t searchR(P& p, const Seq<T>& xs, bool stopOn) {
  std::int64_t i = xs.size() - 1, found = -1;
  auto step = [&](const Elem<T>& x) {
    if (static_cast<bool>(p(argAt<P, 0>(x))) == stopOn) {
      found = i;
      return false;
    }
    --i;
    return true;
  };
  forEachR(xs.tree(), step);
  return found;
}
template <class T>
std::pair<Seq<T>, Seq<T>> cutL(std::int64_t i, const Seq<T>& xs) {
  if (i < 0) return {xs, Seq<T>()};
  return splitAt(i, xs);
}
template <class T>
std::pair<Seq<T>, Seq<T>> cutR(std::int64_t i, const Seq<T>& xs) {
  if (i < 0) return {xs, Seq<T>()};
  auto [front, back] = splitAt(i + 1, xs);
  return {std::move(back), std::move(front)};
}

}  // namespace detail

// `spanl`: (the longest prefix whose elements satisfy p, the rest).
template <class P, class T>
[[nodiscard]] std::pair<Seq<T>, Seq<T>> spanl(P p, const Seq<T>& xs) {
  return detail::cutL(detail::searchL(p, xs, false), xs);
}
// `breakl`: (the longest prefix whose elements fail p, the rest).
template <class P, class T>
[[nodiscard]] std::pair<Seq<T>, Seq<T>> breakl(P p, const Seq<T>& xs) {
  return detail::cutL(detail::searchL(p, xs, true), xs);
}
// `spanr`: (the longest suffix whose elements satisfy p, the rest in front of it).
template <class P, class T>
[[nodiscard]] std::pair<Seq<T>, Seq<T>> spanr(P p, const Seq<T>& xs) {
  return detail::cutR(detail::searchR(p, xs, false), xs);
}
// `breakr`: (the longest suffix whose elements fail p, the rest in front of it).
template <class P, class T>
[[nodiscard]] std::pair<Seq<T>, Seq<T>> breakr(P p, const Seq<T>& xs) {
  return detail::cutR(detail::searchR(p, xs, true), xs);
}
template <class P, class T>
[[nodiscard]] Seq<T> takeWhileL(P p, const Seq<T>& xs) {
  return spanl(std::move(p), xs).first;
}
template <class P, class T>
[[nodiscard]] Seq<T> dropWhileL(P p, const Seq<T>& xs) {
  return spanl(std::move(p), xs).second;
}
template <class P, class T>
[[nodiscard]] Seq<T> takeWhileR(P p, const Seq<T>& xs) {
  return spanr(std::move(p), xs).first;
}
template <class P, class T>
[[nodiscard]] Seq<T> dropWhileR(P p, const Seq<T>& xs) {
  return spanr(std::move(p), xs).second;
}

// ---------------------------------------------------------------------------------------
// Scans: the running values are deferred, each holding its neighbour as its accumulator, so
// building a scan calls f not once and a value is computed when first used (the chain
// towards the initial value forced without recursion).

// `scanl`: z, f(z, x0), f(f(z, x0), x1), ...
template <class F, class A, class T>
[[nodiscard]] Seq<A> scanl(F f, A z, const Seq<T>& xs) {
  auto fp = std::make_shared<const F>(std::move(f));
  zelbase::Lazy<A> first(std::move(z));
  zelbase::Lazy<A> acc = first;
  auto g = [&](const Elem<T>& x) {
    acc = detail::lazyCall2<A>(fp, acc, x);
    return acc;
  };
  ElemTree<A> t = rebuildTree<A, decltype(g), T, Elem<T>>(g, xs.tree());
  return Seq<A>(consTree<A, Elem<A>>(first, t));
}
// `scanr`: element k is f(xk, element k + 1); the last is z.
template <class F, class A, class T>
[[nodiscard]] Seq<A> scanr(F f, A z, const Seq<T>& xs) {
  auto fp = std::make_shared<const F>(std::move(f));
  zelbase::Lazy<A> last(std::move(z));
  std::vector<zelbase::Lazy<A>> vals(static_cast<std::size_t>(xs.size()));
  std::size_t k = vals.size();
  zelbase::Lazy<A> acc = last;
  auto back = [&](const Elem<T>& x) {
    acc = detail::lazyCall2<A>(fp, x, acc);
    vals[--k] = acc;
    return true;
  };
  forEachR(xs.tree(), back);
  std::size_t i = 0;
  auto g = [&](const Elem<T>&) { return vals[i++]; };
  ElemTree<A> t = rebuildTree<A, decltype(g), T, Elem<T>>(g, xs.tree());
  return Seq<A>(snocTree<A, Elem<A>>(t, last));
}
// `scanl1`: scanl f x0 over the rest; the sequence must not be empty.
template <class F, class T>
[[nodiscard]] Seq<T> scanl1(F f, const Seq<T>& xs, zelbase::SourceLocation where = zelbase::SourceLocation::current()) {
  auto v = viewLTree<T, Elem<T>>(xs.tree());
  if (!v) zelbase::raise("scanl1 takes a nonempty sequence as an argument", where);
  auto fp = std::make_shared<const F>(std::move(f));
  zelbase::Lazy<T> acc = v->item;
  auto g = [&](const Elem<T>& x) {
    acc = detail::lazyCall2<T>(fp, acc, x);
    return acc;
  };
  ElemTree<T> t = rebuildTree<T, decltype(g), T, Elem<T>>(g, v->rest.force());
  return Seq<T>(consTree<T, Elem<T>>(v->item, t));
}
// `scanr1`: scanr f x(n-1) over the front; the sequence must not be empty.
template <class F, class T>
[[nodiscard]] Seq<T> scanr1(F f, const Seq<T>& xs, zelbase::SourceLocation where = zelbase::SourceLocation::current()) {
  auto v = viewRTree<T, Elem<T>>(xs.tree());
  if (!v) zelbase::raise("scanr1 takes a nonempty sequence as an argument", where);
  const ElemTree<T>& front = v->rest.force();
  auto fp = std::make_shared<const F>(std::move(f));
  std::vector<zelbase::Lazy<T>> vals(static_cast<std::size_t>(treeSize<T, Elem<T>>(front)));
  std::size_t k = vals.size();
  zelbase::Lazy<T> acc = v->item;
  auto back = [&](const Elem<T>& x) {
    acc = detail::lazyCall2<T>(fp, x, acc);
    vals[--k] = acc;
    return true;
  };
  forEachR(front, back);
  std::size_t i = 0;
  auto g = [&](const Elem<T>&) { return vals[i++]; };
  ElemTree<T> t = rebuildTree<T, decltype(g), T, Elem<T>>(g, front);
  return Seq<T>(snocTree<T, Elem<T>>(t, v->item));
}

}  // namespace vorel::Data::Sequence::Internal

#endif  // VOREL_DATA_SEQUENCE_INTERNAL_SWEEPS_HPP
