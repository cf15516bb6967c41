#pragma once
// Part of the module vorel::Data::Set::Internal (included by Internal.hpp): building sets
// from lists (fromList, the ascending and descending builders) and the list conversions.
//
// fromList builds complete trees from the rising runs of its input and inserts the
// elements that break a run; the ascending and descending builders make one pass with a
// stack of complete subtrees, comparing only to drop duplicates.
//
// Recursion: none along the list; building a complete tree of s elements recurses log2 s
// deep.

#include <cstdint>
#include <iterator>
#include <utility>
#include <vector>

#include "vorel/Data/Set/Internal/Tree.hpp"
#include "vorel/Data/Set/Internal/Update.hpp"

#include "zelbase/Internal/Ranges.hpp"

namespace vorel::Data::Set::Internal {

// ---------------------------------------------------------------------------------------
// Construction from lists

namespace detail {

template <class T>
using RangeElem = std::remove_cvref_t<zelbase::RangeValue<T>>;

// fromList over a forward range [first, last).
template <class T, class O, class It>
struct FromList {
  enum class Rest : std::uint8_t { None,
                                   Next,
                                   Break };
  // A tree built from a rising run, and where the input goes on: nowhere (None), with the
  // rest of a rising run (Next), or with an element that broke the run (Break).
  struct Created {
    Set<T, O> tree;
    It pos;
    Rest rest;
  };

  // A complete tree of 2s - 1 elements of a rising run (fewer at the end of the input or
  // where the run breaks). Recursion depth is log2 s.
  static Created create(std::int64_t s, It x, It last) {
    if (s == 1) {
      Set<T, O> t = singleton<T, O>(*x);
      It y = std::next(x);
      if (y == last) return {std::move(t), y, Rest::None};
      if (zelbase::PolicyFor<O, T>::ge(*x, *y)) return {std::move(t), y, Rest::Break};
      return {std::move(t), y, Rest::Next};
    }
    Created a = create(s >> 1, x, last);
    if (a.rest != Rest::Next) return a;
    It y = a.pos;
    It y2 = std::next(y);
    if (y2 == last) return {insertMax<T, O>(*y, a.tree), y2, Rest::None};
    if (zelbase::PolicyFor<O, T>::ge(*y, *y2)) return {std::move(a.tree), y, Rest::Break};
    Created b = create(s >> 1, y2, last);
    return {link<T, O>(*y, std::move(a.tree), std::move(b.tree)), b.pos, b.rest};
  }

  // Every remaining element inserted in list order.
  static Set<T, O> fallback(Set<T, O> t, It x, It last) {
    for (; x != last; ++x) t = insert<T, O>(*x, t);
    return t;
  }

  static Set<T, O> run(It first, It last) {
    if (first == last) return Set<T, O>();
    It x1 = std::next(first);
    if (x1 == last) return singleton<T, O>(*first);
    if (zelbase::PolicyFor<O, T>::ge(*first, *x1)) return fallback(singleton<T, O>(*first), x1, last);
    Set<T, O> l = singleton<T, O>(*first);
    std::int64_t s = 1;
    It cur = x1;
    for (;;) {
      It nx = std::next(cur);
      if (nx == last) return insertMax<T, O>(*cur, l);
      if (zelbase::PolicyFor<O, T>::ge(*cur, *nx)) return fallback(std::move(l), cur, last);
      Created r = create(s, nx, last);
      Set<T, O> t = link<T, O>(*cur, std::move(l), std::move(r.tree));
      if (r.rest == Rest::Break) return fallback(std::move(t), r.pos, last);
      if (r.rest == Rest::None) return t;
      l = std::move(t);
      s <<= 1;
      cur = r.pos;
    }
  }
};

template <class T, class O, class R>
Set<T, O> fromListRange(R&& xs) {
  if constexpr (zelbase::ForwardRange<R>) {
    using It = zelbase::RangeIterator<R>;
    if constexpr (zelbase::CommonRange<R>) {
      return FromList<T, O, It>::run(std::ranges::begin(xs), std::ranges::end(xs));
    } else {
      std::vector<T> v(std::ranges::begin(xs), std::ranges::end(xs));
      return FromList<T, O, typename std::vector<T>::const_iterator>::run(v.cbegin(), v.cend());
    }
  } else {
    std::vector<T> v;
    for (auto&& x : xs) v.push_back(std::forward<decltype(x)>(x));
    return FromList<T, O, typename std::vector<T>::const_iterator>::run(v.cbegin(), v.cend());
  }
}

// One pass over a strictly ascending (Asc) or descending list, with a stack of complete
// subtrees; no comparisons.
template <class T, class O, bool Asc, class R>
Set<T, O> fromDistinctRange(R&& xs) {
  struct Push {
    T x;
    Set<T, O> tree;
  };
  std::vector<Push> stack;  // bottom first
  std::optional<Set<T, O>> pending;  // State1's tree; none in State0
  for (auto&& e : xs) {
    if (pending) {
      stack.push_back(Push{T(std::forward<decltype(e)>(e)), std::move(*pending)});
      pending.reset();
      continue;
    }
    Set<T, O> r = singleton<T, O>(T(std::forward<decltype(e)>(e)));
    while (!stack.empty() && stack.back().tree.isBin() && stack.back().tree.size() == r.size()) {
      Push& top = stack.back();
      const std::int64_t n = detail::plus(top.tree.size(), r.size(), 1);
      if constexpr (Asc) {
        r = Bin<T, O>(n, top.x, top.tree, std::move(r));
      } else {
        r = Bin<T, O>(n, top.x, std::move(r), top.tree);
      }
      stack.pop_back();
    }
    pending = std::move(r);
  }
  Set<T, O> acc = pending ? std::move(*pending) : Set<T, O>();
  for (std::size_t i = stack.size(); i-- > 0;) {
    if constexpr (Asc) {
      acc = link<T, O>(stack[i].x, stack[i].tree, std::move(acc));
    } else {
      acc = link<T, O>(stack[i].x, std::move(acc), stack[i].tree);
    }
  }
  return acc;
}

}  // namespace detail

// Drops adjacent duplicates, keeping the first of each run; every element is compared
// with the first element of its run (that element on the left).
template <class O, zelbase::InputRange R>
[[nodiscard]] std::vector<detail::RangeElem<R>> combineEq(R&& xs) {
  using T = detail::RangeElem<R>;
  std::vector<T> out;
  if constexpr (zelbase::SizedRange<R>) out.reserve(std::ranges::size(xs));
  for (auto&& x : xs) {
    if (!out.empty() && detail::eqElem<O>(out.back(), static_cast<const T&>(x))) continue;
    out.push_back(std::forward<decltype(x)>(x));
  }
  return out;
}

// Any list; of equal elements the last one in the list is kept.
template <class T, class O = zelbase::Ord<T>, zelbase::InputRange R>
[[nodiscard]] Set<T, O> fromList(R&& xs) {
  return detail::fromListRange<T, O>(std::forward<R>(xs));
}
template <zelbase::InputRange R>
[[nodiscard]] Set<detail::RangeElem<R>> fromList(R&& xs) {
  return detail::fromListRange<detail::RangeElem<R>, zelbase::Ord<detail::RangeElem<R>>>(std::forward<R>(xs));
}
template <class T, class O = zelbase::Ord<T>>
[[nodiscard]] Set<T, O> fromList(std::initializer_list<T> xs) {
  return detail::fromListRange<T, O>(xs);
}

// The list-conversion interface's fromListN: the count is ignored.
template <class T, class O = zelbase::Ord<T>, zelbase::InputRange R>
[[nodiscard]] Set<T, O> fromListN(std::int64_t, R&& xs) {
  return detail::fromListRange<T, O>(std::forward<R>(xs));
}

// A strictly ascending list; nothing is compared (an unsorted list gives an invalid tree).
template <class T, class O = zelbase::Ord<T>, zelbase::InputRange R>
[[nodiscard]] Set<T, O> fromDistinctAscList(R&& xs) {
  return detail::fromDistinctRange<T, O, true>(std::forward<R>(xs));
}
template <zelbase::InputRange R>
[[nodiscard]] Set<detail::RangeElem<R>> fromDistinctAscList(R&& xs) {
  using T = detail::RangeElem<R>;
  return detail::fromDistinctRange<T, zelbase::Ord<T>, true>(std::forward<R>(xs));
}
template <class T, class O = zelbase::Ord<T>>
[[nodiscard]] Set<T, O> fromDistinctAscList(std::initializer_list<T> xs) {
  return detail::fromDistinctRange<T, O, true>(xs);
}

// A strictly descending list; nothing is compared.
template <class T, class O = zelbase::Ord<T>, zelbase::InputRange R>
[[nodiscard]] Set<T, O> fromDistinctDescList(R&& xs) {
  return detail::fromDistinctRange<T, O, false>(std::forward<R>(xs));
}
template <zelbase::InputRange R>
[[nodiscard]] Set<detail::RangeElem<R>> fromDistinctDescList(R&& xs) {
  using T = detail::RangeElem<R>;
  return detail::fromDistinctRange<T, zelbase::Ord<T>, false>(std::forward<R>(xs));
}
template <class T, class O = zelbase::Ord<T>>
[[nodiscard]] Set<T, O> fromDistinctDescList(std::initializer_list<T> xs) {
  return detail::fromDistinctRange<T, O, false>(xs);
}

// A non-decreasing list; of each run of equal elements the first is kept.
template <class T, class O = zelbase::Ord<T>, zelbase::InputRange R>
[[nodiscard]] Set<T, O> fromAscList(R&& xs) {
  return detail::fromDistinctRange<T, O, true>(combineEq<O>(std::forward<R>(xs)));
}
template <zelbase::InputRange R>
[[nodiscard]] Set<detail::RangeElem<R>> fromAscList(R&& xs) {
  using T = detail::RangeElem<R>;
  return fromAscList<T, zelbase::Ord<T>>(std::forward<R>(xs));
}
template <class T, class O = zelbase::Ord<T>>
[[nodiscard]] Set<T, O> fromAscList(std::initializer_list<T> xs) {
  return fromAscList<T, O>(std::vector<T>(xs));
}

// A non-increasing list; of each run of equal elements the first is kept.
template <class T, class O = zelbase::Ord<T>, zelbase::InputRange R>
[[nodiscard]] Set<T, O> fromDescList(R&& xs) {
  return detail::fromDistinctRange<T, O, false>(combineEq<O>(std::forward<R>(xs)));
}
template <zelbase::InputRange R>
[[nodiscard]] Set<detail::RangeElem<R>> fromDescList(R&& xs) {
  using T = detail::RangeElem<R>;
  return fromDescList<T, zelbase::Ord<T>>(std::forward<R>(xs));
}
template <class T, class O = zelbase::Ord<T>>
[[nodiscard]] Set<T, O> fromDescList(std::initializer_list<T> xs) {
  return fromDescList<T, O>(std::vector<T>(xs));
}

template <class T, class O>
  requires(zelbase::OrderingPolicy<O, T>)
Set<T, O>::Set(std::initializer_list<T> xs) : Set(detail::fromListRange<T, O>(xs)) {}

template <class T, class O>
  requires(zelbase::OrderingPolicy<O, T>)
template <std::input_iterator I, std::sentinel_for<I> S>
  requires(std::convertible_to<std::iter_reference_t<I>, T>)
Set<T, O>::Set(I first, S last) : Set(detail::fromListRange<T, O>(zelbase::IteratorRange(std::move(first), std::move(last)))) {}

template <class T, class O>
  requires(zelbase::OrderingPolicy<O, T>)
bool Set<T, O>::contains(const T& x) const {
  return member<T, O>(x, *this);
}

// ---------------------------------------------------------------------------------------
// List conversion

template <class T, class O>
[[nodiscard]] std::vector<T> toAscList(const Set<T, O>& s) {
  std::vector<T> out;
  out.reserve(static_cast<std::size_t>(s.size()));
  for (const T& x : s) out.push_back(x);
  return out;
}
template <class T, class O>
[[nodiscard]] std::vector<T> toList(const Set<T, O>& s) {
  return toAscList(s);
}
template <class T, class O>
[[nodiscard]] std::vector<T> elems(const Set<T, O>& s) {
  return toAscList(s);
}
template <class T, class O>
[[nodiscard]] std::vector<T> toDescList(const Set<T, O>& s) {
  std::vector<T> out = toAscList(s);
  zelbase::reverseRange(out.begin(), out.end());
  return out;
}

}  // namespace vorel::Data::Set::Internal
