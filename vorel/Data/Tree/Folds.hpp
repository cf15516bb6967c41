#pragma once
// Part of the module vorel::Data::Tree (included by vorel/Data/Tree.hpp): folds, traversal,
// equality, ordering, deep evaluation and the list views flatten and levels. Every fold
// visits the labels in pre-order and is a loop with an explicit stack.

#include <compare>
#include <cstdint>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "zelbase/Internal/Memory.hpp"
#include "zelbase/Functor.hpp"
#include "zelbase/NFData.hpp"
#include "zelbase/NonEmpty.hpp"
#include "zelbase/Ord.hpp"
#include "zelbase/Semigroup.hpp"
#include "vorel/Data/Tree/Core.hpp"

namespace vorel::Data::Tree {

// `flatten` / `toList`: the labels in pre-order.
template <class T>
[[nodiscard]] std::vector<T> flatten(const Tree<T>& t) {
  return std::vector<T>(t.begin(), t.end());
}
template <class T>
[[nodiscard]] std::vector<T> toList(const Tree<T>& t) {
  return flatten(t);
}
// `levels`: the labels level by level, each level from left to right; no level is empty.
template <class T>
[[nodiscard]] std::vector<std::vector<T>> levels(const Tree<T>& t) {
  std::vector<std::vector<T>> out;
  std::vector<const Tree<T>*> level{&t};
  while (!level.empty()) {
    std::vector<T> labels;
    labels.reserve(level.size());
    std::vector<const Tree<T>*> next;
    for (const Tree<T>* n : level) labels.push_back(n->rootLabel());
    for (const Tree<T>* n : level)
      for (const Tree<T>& c : n->subForest()) next.push_back(&c);
    out.push_back(std::move(labels));
    level = std::move(next);
  }
  return out;
}

namespace detail {
// The right fold with the rest handed over deferred, built only as the step demands it.
template <class T, class B, class Step>
struct LazyRightFold {
  zelbase::detail::Shared<Step> step;
  zelbase::detail::Shared<const B> z;
  Tree<T> tree;  // keeps the nodes the iterators point into alive

  zelbase::Lazy<B> from(PreorderIterator<T> it) const {
    if (it == PreorderIterator<T>()) return zelbase::Lazy<B>(*z);
    return zelbase::Lazy<B>::defer([self = *this, it]() {
      auto next = it;
      ++next;
      return (*self.step)(*it, self.from(std::move(next)));
    });
  }
};
}  // namespace detail

// `foldr'`: f(x1, f(x2, ... f(xn, z))), applied from the last label.
template <class F, class B, class T>
[[nodiscard]] B foldr_(F f, B z, const Tree<T>& t) {
  std::vector<const T*> xs;
  for (const T& x : t) xs.push_back(&x);
  for (auto it = xs.rbegin(); it != xs.rend(); ++it) z = f(**it, std::move(z));
  return z;
}
// `foldr`: a step whose last parameter is a zelbase::Lazy<B> receives the rest deferred
// (it may stop early, also on an endless tree); any other step runs from the last label.
template <class F, class B, class T>
[[nodiscard]] B foldr(F f, B z, const Tree<T>& t) {
  if constexpr (detail::lastParamIsLazy<F>()) {
    using S = F;
    detail::LazyRightFold<T, B, S> fold{zelbase::detail::makeShared<S>(std::move(f)), zelbase::detail::makeShared<const B>(std::move(z)), t};
    PreorderIterator<T> it = t.begin();
    return fold.from(std::move(it)).force();
  } else {
    return foldr_(std::move(f), std::move(z), t);
  }
}
// `foldl` / `foldl'`: f(... f(f(z, x1), x2) ..., xn).
template <class F, class B, class T>
[[nodiscard]] B foldl(F f, B z, const Tree<T>& t) {
  for (const T& x : t) z = f(std::move(z), x);
  return z;
}
template <class F, class B, class T>
[[nodiscard]] B foldl_(F f, B z, const Tree<T>& t) {
  return foldl(std::move(f), std::move(z), t);
}
// `foldrMap1` f g: g(x1, g(x2, ... g(xn-1, f(xn)))); `foldlMap1` f g: g(... g(f(x1), x2) ..., xn).
template <class F, class G, class T>
[[nodiscard]] auto foldrMap1(F f, G g, const Tree<T>& t) {
  std::vector<const T*> xs;
  for (const T& x : t) xs.push_back(&x);
  auto acc = f(*xs.back());
  for (std::size_t i = xs.size() - 1; i-- > 0;) acc = g(*xs[i], std::move(acc));
  return acc;
}
template <class F, class G, class T>
[[nodiscard]] auto foldrMap1_(F f, G g, const Tree<T>& t) {
  return foldrMap1(std::move(f), std::move(g), t);
}
template <class F, class G, class T>
[[nodiscard]] auto foldlMap1(F f, G g, const Tree<T>& t) {
  auto it = t.begin();
  auto acc = f(*it);
  for (++it; it != t.end(); ++it) acc = g(std::move(acc), *it);
  return acc;
}
template <class F, class G, class T>
[[nodiscard]] auto foldlMap1_(F f, G g, const Tree<T>& t) {
  return foldlMap1(std::move(f), std::move(g), t);
}
// `foldr1`: f(x1, f(x2, ... f(xn-1, xn))); `foldl1`: f(... f(f(x1, x2), x3) ..., xn); a
// one-node tree gives its label.
template <class F, class T>
[[nodiscard]] T foldr1(F f, const Tree<T>& t) {
  return foldrMap1([](const T& x) { return x; }, std::move(f), t);
}
template <class F, class T>
[[nodiscard]] T foldl1(F f, const Tree<T>& t) {
  return foldlMap1([](const T& x) { return x; }, std::move(f), t);
}

namespace detail {
// rs[0] <> (rs[1] <> ... (rs[count - 1] <> rest)).
template <class M>
M appendRight(const std::vector<M>& rs, std::size_t count, M rest) {
  for (std::size_t i = count; i-- > 0;) rest = zelbase::Semigroup<M>::append(rs[i], rest);
  return rest;
}
}  // namespace detail

// `foldMap`: go(Node x ts) = f(x) <> rest(ts), rest([]) = mempty, rest(c : cs) = go(c) <> rest(cs).
template <class F, class T>
[[nodiscard]] auto foldMap(F f, const Tree<T>& t) {
  using M = std::remove_cvref_t<std::invoke_result_t<F&, const T&>>;
  return foldTree<M>(
      [&f](const T& x, std::vector<M> rs) {
        return zelbase::Semigroup<M>::append(f(x), detail::appendRight(rs, rs.size(), zelbase::Monoid<M>::mempty()));
      },
      t);
}
// `fold`: foldMap with the labels themselves.
template <class T>
[[nodiscard]] T fold(const Tree<T>& t) {
  return foldMap([](const T& x) { return x; }, t);
}
// `foldMap'`: ((mempty <> f x1) <> f x2) ... <> f xn.
template <class F, class T>
[[nodiscard]] auto foldMap_(F f, const Tree<T>& t) {
  using M = std::remove_cvref_t<std::invoke_result_t<F&, const T&>>;
  M acc = zelbase::Monoid<M>::mempty();
  for (const T& x : t) acc = zelbase::Semigroup<M>::append(acc, f(x));
  return acc;
}
// `foldMap1`: f(x) for a leaf; f(x) <> (r1 <> (r2 <> ... rk)) over the children's results.
template <class F, class T>
[[nodiscard]] auto foldMap1(F f, const Tree<T>& t) {
  using M = std::remove_cvref_t<std::invoke_result_t<F&, const T&>>;
  return foldTree<M>(
      [&f](const T& x, std::vector<M> rs) {
        if (rs.empty()) return f(x);
        return zelbase::Semigroup<M>::append(f(x), detail::appendRight(rs, rs.size() - 1, rs.back()));
      },
      t);
}
template <class T>
[[nodiscard]] T fold1(const Tree<T>& t) {
  return foldMap1([](const T& x) { return x; }, t);
}
// `foldMap1'`: ((f x1 <> f x2) <> f x3) ... <> f xn.
template <class F, class T>
[[nodiscard]] auto foldMap1_(F f, const Tree<T>& t) {
  using M = std::remove_cvref_t<std::invoke_result_t<F&, const T&>>;
  return foldlMap1(
      f, [&f](M acc, const T& x) { return zelbase::Semigroup<M>::append(acc, f(x)); }, t);
}
template <class T>
[[nodiscard]] zelbase::NonEmpty<T> toNonEmpty(const Tree<T>& t) {
  return zelbase::NonEmpty<T>::fromList(flatten(t));
}
// `head`: the root's label; `last`: the label reached by taking the last child until a leaf.
template <class T>
[[nodiscard]] const T& head(const Tree<T>& t) {
  return t.rootLabel();
}
template <class T>
[[nodiscard]] const T& last(const Tree<T>& t) {
  const Tree<T>* n = &t;
  while (!n->subForest().empty()) n = &n->subForest().back();
  return n->rootLabel();
}
// `null`: always false; the tree is not looked at.
template <class T>
[[nodiscard]] bool null(const Tree<T>&) noexcept {
  return false;
}
// `length`: the number of nodes; no label is evaluated.
template <class T>
[[nodiscard]] std::int64_t length(const Tree<T>& t) {
  return t.size();
}
// `elem`: y == x for some label, tested in pre-order, stopping at the first match.
template <class T>
[[nodiscard]] bool elem(const T& y, const Tree<T>& t) {
  return t.contains(y);
}
// maximum, minimum, sum, product: from the left, starting from x1 (no seed).
template <class T, class O = zelbase::Ord<T>>
[[nodiscard]] T maximum(const Tree<T>& t) {
  return foldl1([](const T& a, const T& b) { return O::max(a, b); }, t);
}
template <class T, class O = zelbase::Ord<T>>
[[nodiscard]] T minimum(const Tree<T>& t) {
  return foldl1([](const T& a, const T& b) { return O::min(a, b); }, t);
}
template <class T>
[[nodiscard]] T sum(const Tree<T>& t) {
  return foldl1([](const T& a, const T& b) { return a + b; }, t);
}
template <class T>
[[nodiscard]] T product(const Tree<T>& t) {
  return foldl1([](const T& a, const T& b) { return a * b; }, t);
}

// `traverse`: f is called on the labels in pre-order (and no more after a result that
// stops the combination); the effects are combined as
// go(Node x ts) = liftA2(Node, f x, [go c | c <- ts] combined left to right).
template <class F, class T>
[[nodiscard]] auto traverse(F f, const Tree<T>& t) {
  using R = std::remove_cvref_t<std::invoke_result_t<F&, const T&>>;
  using Tag = zelbase::ContextTag<R>;
  using U = zelbase::ContextValue<R>;
  using Out = zelbase::Apply<Tag, Tree<U>>;
  auto leaf = [](U u) { return Node<U>(std::move(u)); };
  std::vector<R> effs;
  for (const T& x : t) {
    effs.push_back(f(x));
    if (zelbase::stopsCombination(effs.back())) {
      // The effects before it, then the one that stops.
      R stop = std::move(effs.back());
      effs.pop_back();
      auto before = zelbase::sequenceVector(std::move(effs));
      return zelbase::Applicative<Tag>::liftA2([](auto&&, Tree<U> r) { return r; }, std::move(before),
                                               zelbase::Functor<Tag>::fmap(leaf, std::move(stop)));
    }
  }
  // Combine bottom-up: every node's children's results wait in `done`.
  struct Frame {
    const Tree<T>* node;
    std::size_t index;  // pre-order index of the node
    std::size_t next;
    std::size_t base;
  };
  std::vector<Out> done;
  std::size_t counter = 0;
  std::vector<Frame> stack{{&t, counter++, 0, 0}};
  for (;;) {
    Frame& top = stack.back();
    const Forest<T>& cs = top.node->subForest();
    if (top.next < cs.size()) {
      const Tree<T>* c = &cs[top.next++];
      stack.push_back({c, counter++, 0, done.size()});
      continue;
    }
    std::vector<Out> mine(std::make_move_iterator(done.begin() + static_cast<std::ptrdiff_t>(top.base)),
                          std::make_move_iterator(done.end()));
    done.erase(done.begin() + static_cast<std::ptrdiff_t>(top.base), done.end());
    Out r = zelbase::Applicative<Tag>::liftA2([](U u, Forest<U> kids) { return Node<U>(std::move(u), std::move(kids)); },
                                              std::move(effs[top.index]), zelbase::sequenceVector(std::move(mine)));
    stack.pop_back();
    if (stack.empty()) return r;
    done.push_back(std::move(r));
  }
}
template <class F, class T>
[[nodiscard]] auto mapM(F f, const Tree<T>& t) {
  return traverse(std::move(f), t);
}
template <class T>
[[nodiscard]] auto sequenceA(const Tree<T>& t) {
  return traverse([](const T& x) { return x; }, t);
}
template <class T>
[[nodiscard]] auto sequence(const Tree<T>& t) {
  return sequenceA(t);
}

// `liftEq`: the root labels by eq (the first tree's label first); on equality the child
// lists position by position, lists of different lengths unequal.
template <class E, class A, class B>
[[nodiscard]] bool liftEq(E eq, const Tree<A>& a, const Tree<B>& b) {
  if (!eq(a.rootLabel(), b.rootLabel())) return false;
  struct Frame {
    const Forest<A>* xs;
    const Forest<B>* ys;
    std::size_t i;
  };
  std::vector<Frame> stack{{&a.subForest(), &b.subForest(), 0}};
  while (!stack.empty()) {
    Frame& f = stack.back();
    const bool moreX = f.i < f.xs->size(), moreY = f.i < f.ys->size();
    if (!moreX || !moreY) {
      if (moreX != moreY) return false;
      stack.pop_back();
      continue;
    }
    const Tree<A>& x = (*f.xs)[f.i];
    const Tree<B>& y = (*f.ys)[f.i];
    ++f.i;
    if (!eq(x.rootLabel(), y.rootLabel())) return false;
    stack.push_back({&x.subForest(), &y.subForest(), 0});
  }
  return true;
}
// `liftCompare`: the root labels by cmp; on EQ the child lists lexicographically, a
// proper prefix being smaller.
template <class C, class A, class B>
[[nodiscard]] zelbase::Ordering liftCompare(C cmp, const Tree<A>& a, const Tree<B>& b) {
  if (auto o = cmp(a.rootLabel(), b.rootLabel()); o != zelbase::EQ) return o;
  struct Frame {
    const Forest<A>* xs;
    const Forest<B>* ys;
    std::size_t i;
  };
  std::vector<Frame> stack{{&a.subForest(), &b.subForest(), 0}};
  while (!stack.empty()) {
    Frame& f = stack.back();
    const bool moreX = f.i < f.xs->size(), moreY = f.i < f.ys->size();
    if (!moreX || !moreY) {
      if (moreX) return zelbase::GT;
      if (moreY) return zelbase::LT;
      stack.pop_back();
      continue;
    }
    const Tree<A>& x = (*f.xs)[f.i];
    const Tree<B>& y = (*f.ys)[f.i];
    ++f.i;
    if (auto o = cmp(x.rootLabel(), y.rootLabel()); o != zelbase::EQ) return o;
    stack.push_back({&x.subForest(), &y.subForest(), 0});
  }
  return zelbase::EQ;
}
template <class T, class O = zelbase::Ord<T>>
[[nodiscard]] zelbase::Ordering compare(const Tree<T>& a, const Tree<T>& b) {
  return liftCompare([](const T& x, const T& y) { return O::compare(x, y); }, a, b);
}

template <class T>
  requires requires(const T& x) { x == x; }
[[nodiscard]] bool operator==(const Tree<T>& a, const Tree<T>& b) {
  return liftEq([](const T& x, const T& y) { return x == y; }, a, b);
}
template <class T>
  requires requires(const T& x) { zelbase::Ord<T>::compare(x, x); }
[[nodiscard]] std::weak_ordering operator<=>(const Tree<T>& a, const Tree<T>& b) {
  switch (compare(a, b)) {
    case zelbase::Ordering::LT: return std::weak_ordering::less;
    case zelbase::Ordering::GT: return std::weak_ordering::greater;
    default: return std::weak_ordering::equivalent;
  }
}

}  // namespace vorel::Data::Tree

namespace zelbase {

// Deep evaluation: the labels in pre-order, each completely.
template <class T>
struct NFData<vorel::Data::Tree::Tree<T>> {
  static void rnf(const vorel::Data::Tree::Tree<T>& t) {
    for (const T& x : t) zelbase::rnf(x);
  }
};

}  // namespace zelbase
