// Part of the module vorel::Data::Sequence::Internal (included by Internal.hpp): folds.
//
// Client functions receive elements forced, except a parameter declared as a
// zelbase::Lazy<T>, which receives the stored slot unforced. A right fold whose step
// declares its last parameter (the rest of the fold) as a zelbase::Lazy<B> gets the rest
// deferred and may stop early; every other fold is a loop in the order its name says.

#include <cstdint>
#include <memory>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "zelbase/Error.hpp"
#include "zelbase/Lazy.hpp"
#include "zelbase/Ord.hpp"
#include "zelbase/Semigroup.hpp"
#include "vorel/Utils/Containers/Internal/ClientArgs.hpp"
#include "vorel/Data/Sequence/Internal.hpp"

// Included first, this file is reached again through the module header above, in its place
// among the parts; the guard below keeps the one body that comes at that place.
#ifndef VOREL_DATA_SEQUENCE_INTERNAL_FOLDS_HPP
#define VOREL_DATA_SEQUENCE_INTERNAL_FOLDS_HPP

namespace vorel::Data::Sequence::Internal {

namespace detail {

using vorel::Utils::Containers::Internal::ClientArgs::argAt;
using vorel::Utils::Containers::Internal::ClientArgs::paramIsLazy;
using vorel::Utils::Containers::Internal::ClientArgs::ParamsOf;

// The right fold with the rest handed over deferred, built only as the step demands it
// (with WithIndex, the step also receives each element's position). The walk moves on to
// the next element only when the rest after the current one is demanded, so a step that
// never demands its rest leaves everything after its element untouched.
template <class T, class B, class Step, bool WithIndex = false>
struct LazyRightFold {
  std::shared_ptr<Step> step;
  std::shared_ptr<const B> z;
  Seq<T> seq;  // keeps the records the iterators point into alive

  // The step applied to the element at it, with the rest after it deferred (the step may
  // give a B or a zelbase::Lazy<B>).
  auto at(const typename Seq<T>::cell_iterator& it) const {
    if constexpr (WithIndex) return (*step)(it.position(), *it, after(it));
    else
      return (*step)(*it, after(it));
  }
  // The fold of everything after the element at it; the walk advances when it is forced.
  zelbase::Lazy<B> after(const typename Seq<T>::cell_iterator& it) const {
    if (it.position() + 1 >= seq.size()) return zelbase::Lazy<B>(*z);
    return zelbase::Lazy<B>::defer([self = *this, it]() {
      auto next = it;
      ++next;
      return self.at(next);
    });
  }
  // The whole fold.
  B run() const {
    if (seq.empty()) return *z;
    if constexpr (zelbase::isLazy<decltype(at(seq.cells().begin()))>) return B(at(seq.cells().begin()).force());
    else
      return at(seq.cells().begin());
  }
};
}  // namespace detail

// --- right folds ----------------------------------------------------------------------------

namespace detail {

using vorel::Utils::Containers::Internal::ClientArgs::evaluateAccumulator;

// f applied from the last element to the first; with Strict, every accumulator f returns
// is evaluated before the next application.
template <bool Strict, class F, class B, class T>
B foldrFromTheEnd(F& f, B z, const Seq<T>& s) {
  B acc = std::move(z);
  auto g = [&](const Elem<T>& x) {
    acc = f(detail::argAt<F, 0>(x), std::move(acc));
    if constexpr (Strict) evaluateAccumulator(acc);
    return true;
  };
  forEachR<T, Elem<T>>(s.tree(), g);
  return acc;
}

}  // namespace detail

// `foldr'`: the strict right fold, f applied from the last element to the first. Every
// accumulator f returns is evaluated when it is made (a zelbase::Lazy one is forced); the
// start value is handed to f as it is.
template <class F, class B, class T>
[[nodiscard]] B foldr_(F f, B z, const Seq<T>& s) {
  return detail::foldrFromTheEnd<true>(f, std::move(z), s);
}
// f(x1, f(x2, ... f(xn, z))). A step whose last parameter is a zelbase::Lazy<B> receives
// the rest deferred (it may stop early); any other step is applied from the last element.
template <class F, class B, class T>
[[nodiscard]] B foldr(F f, B z, const Seq<T>& s) {
  if constexpr (detail::paramIsLazy<F, 1>()) {
    auto step = [f](const Elem<T>& x, zelbase::Lazy<B> rest) mutable { return f(detail::argAt<F, 0>(x), std::move(rest)); };
    using S = decltype(step);
    detail::LazyRightFold<T, B, S> fold{std::make_shared<S>(std::move(step)), std::make_shared<const B>(std::move(z)), s};
    return fold.run();
  } else {
    return detail::foldrFromTheEnd<false>(f, std::move(z), s);
  }
}
// `foldr1`: f(x1, f(x2, ... f(xn-1, xn))); the last element is returned as it is.
template <class F, class T>
[[nodiscard]] T foldr1(F f, const Seq<T>& s, zelbase::SourceLocation where = zelbase::SourceLocation::current()) {
  if (s.empty()) zelbase::raise("foldr1: empty sequence", where);
  std::optional<T> acc;
  auto g = [&](const Elem<T>& x) {
    if (!acc) acc.emplace(x.force());
    else
      acc.emplace(f(x.force(), std::move(*acc)));
    return true;
  };
  forEachR<T, Elem<T>>(s.tree(), g);
  return std::move(*acc);
}

// --- left folds -------------------------------------------------------------------------------

// f(... f(f(z, x1), x2) ..., xn), from the first element.
template <class F, class B, class T>
[[nodiscard]] B foldl(F f, B z, const Seq<T>& s) {
  B acc = std::move(z);
  auto g = [&](const Elem<T>& x) {
    acc = f(std::move(acc), detail::argAt<F, 1>(x));
    return true;
  };
  forEachL<T, Elem<T>>(s.tree(), g);
  return acc;
}
// `foldl'`: the same, every accumulator f returns evaluated when it is made (a
// zelbase::Lazy one is forced); the start value is handed to f as it is.
template <class F, class B, class T>
[[nodiscard]] B foldl_(F f, B z, const Seq<T>& s) {
  B acc = std::move(z);
  auto g = [&](const Elem<T>& x) {
    acc = f(std::move(acc), detail::argAt<F, 1>(x));
    detail::evaluateAccumulator(acc);
    return true;
  };
  forEachL<T, Elem<T>>(s.tree(), g);
  return acc;
}
// `foldl1`: f(... f(f(x1, x2), x3) ..., xn); the first element is returned as it is.
template <class F, class T>
[[nodiscard]] T foldl1(F f, const Seq<T>& s, zelbase::SourceLocation where = zelbase::SourceLocation::current()) {
  if (s.empty()) zelbase::raise("foldl1: empty sequence", where);
  std::optional<T> acc;
  auto g = [&](const Elem<T>& x) {
    if (!acc) acc.emplace(x.force());
    else
      acc.emplace(f(std::move(*acc), x.force()));
    return true;
  };
  forEachL<T, Elem<T>>(s.tree(), g);
  return std::move(*acc);
}

// --- monoid folds -------------------------------------------------------------------------------

namespace detail {

template <class M, class F, class T>
M foldMapNode(F& f, const Node<T>& n) {
  if (n.leaf) {
    M r = f(n.elem(0));
    for (int i = 1; i < n.arity; ++i) r = zelbase::Semigroup<M>::append(r, f(n.elem(i)));
    return r;
  }
  M r = foldMapNode<M>(f, *n.u.n[0].force());
  for (int i = 1; i < n.arity; ++i) r = zelbase::Semigroup<M>::append(r, foldMapNode<M>(f, *n.u.n[i].force()));
  return r;
}
template <class M, class F, class T, class Item>
M foldMapItem(F& f, const Item& x) {
  if constexpr (isElemLevel<T, Item>) return f(x);
  else
    return foldMapNode<M>(f, *x.force());
}
template <class M, class F, class T, class Item>
M foldMapDigit(F& f, const Digit<Item>& d) {
  M r = foldMapItem<M, F, T, Item>(f, d[0]);
  for (int i = 1; i < d.size(); ++i) r = zelbase::Semigroup<M>::append(r, foldMapItem<M, F, T, Item>(f, d[i]));
  return r;
}
// mappend(prefix, mappend(middle, suffix)) at every level; digits and nodes nest to the left.
template <class M, class F, class T, class Item>
M foldMapTree(F& f, const FingerTree<T, Item>& t) {
  if (t.isEmpty()) return zelbase::Monoid<M>::mempty();
  if (t.isSingle()) return foldMapItem<M, F, T, Item>(f, t.item());
  M p = foldMapDigit<M, F, T, Item>(f, t.prefix());
  M m = foldMapTree<M, F, T, NodeItem<T>>(f, t.middle().force());
  M s = foldMapDigit<M, F, T, Item>(f, t.suffix());
  return zelbase::Semigroup<M>::append(p, zelbase::Semigroup<M>::append(m, s));
}

}  // namespace detail

// The monoid fold: each element mapped by f and combined with the monoid's append, in
// sequence order (the prefix with the combination of the middle and the suffix).
template <class F, class T>
[[nodiscard]] auto foldMap(F f, const Seq<T>& s) {
  using M = std::remove_cvref_t<decltype(f(detail::argAt<F, 0>(std::declval<const Elem<T>&>())))>;
  auto g = [&f](const Elem<T>& x) -> M { return f(detail::argAt<F, 0>(x)); };
  return detail::foldMapTree<M, decltype(g), T, Elem<T>>(g, s.tree());
}
// `foldMap'`: ((mempty <> f x1) <> f x2) ... <> f xn, every partial result evaluated.
template <class F, class T>
[[nodiscard]] auto foldMap_(F f, const Seq<T>& s) {
  using M = std::remove_cvref_t<decltype(f(detail::argAt<F, 0>(std::declval<const Elem<T>&>())))>;
  M acc = zelbase::Monoid<M>::mempty();
  auto g = [&](const Elem<T>& x) {
    acc = zelbase::Semigroup<M>::append(acc, f(detail::argAt<F, 0>(x)));
    return true;
  };
  forEachL<T, Elem<T>>(s.tree(), g);
  return acc;
}
// `fold`: the elements combined by their monoid.
template <class T>
[[nodiscard]] T fold(const Seq<T>& s) {
  return foldMap([](const T& x) { return x; }, s);
}

// --- summaries ----------------------------------------------------------------------------------

// The elements in order.
template <class T>
[[nodiscard]] std::vector<T> toList(const Seq<T>& s) {
  std::vector<T> out;
  out.reserve(static_cast<std::size_t>(s.size()));
  auto g = [&](const Elem<T>& x) {
    out.push_back(x.force());
    return true;
  };
  forEachL<T, Elem<T>>(s.tree(), g);
  return out;
}
// Whether y equals an element (y the left operand), searching from the first element.
template <class T>
[[nodiscard]] bool elem(const std::type_identity_t<T>& y, const Seq<T>& s) {
  bool found = false;
  auto g = [&](const Elem<T>& x) {
    found = y == x.force();
    return !found;
  };
  forEachL<T, Elem<T>>(s.tree(), g);
  return found;
}
// ((0 + x1) + x2) ... + xn.
template <class T>
[[nodiscard]] T sum(const Seq<T>& s) {
  return foldl_([](T a, const T& x) { return a + x; }, T(0), s);
}
template <class T>
[[nodiscard]] T product(const Seq<T>& s) {
  return foldl_([](T a, const T& x) { return a * x; }, T(1), s);
}
namespace detail {

// The first greatest (or first least) element: a kept element m gives way to the
// next one e unless m >= e (m <= e).
template <class T, class O>
T extreme(const Seq<T>& s, bool greatest, const char* message) {
  if (s.empty()) zelbase::raiseMessage(message);
  const T* best = nullptr;
  auto g = [&](const Elem<T>& x) {
    const T& v = x.force();
    if (!best || !(greatest ? O::ge(*best, v) : O::le(*best, v))) best = &v;
    return true;
  };
  forEachL<T, Elem<T>>(s.tree(), g);
  return *best;
}

}  // namespace detail

// The greatest element (the first of several equal ones); O is the ordering policy.
template <class T, class O = zelbase::Ord<T>>
[[nodiscard]] T maximum(const Seq<T>& s) {
  return detail::extreme<T, O>(s, true, "maximum: empty structure");
}
template <class T, class O = zelbase::Ord<T>>
[[nodiscard]] T minimum(const Seq<T>& s) {
  return detail::extreme<T, O>(s, false, "minimum: empty structure");
}

}  // namespace vorel::Data::Sequence::Internal

#endif  // VOREL_DATA_SEQUENCE_INTERNAL_FOLDS_HPP
