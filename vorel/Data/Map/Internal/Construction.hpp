#pragma once
// Part of the module vorel::Data::Map::Internal (included by Internal.hpp): building maps
// from lists and sets, and turning maps back into lists and sets.
//
// Input lists are ranges of pairs (key, value); a value may be given as a zelbase::Lazy cell,
// which is stored as it is. The builders of this file store values as given (deferred); the
// value-strict module runs the same algorithms with `Strictness::Strict`, which evaluates
// every value it stores. Output lists hold the stored cells (std::pair<K, zelbase::Lazy<V>>),
// so converting a map to a list evaluates nothing.

#include <iterator>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "vorel/Data/Map/Internal/Tree.hpp"
#include "vorel/Data/Map/Internal/Lookup.hpp"
#include "vorel/Data/Map/Internal/Update.hpp"
#include "vorel/Data/Map/Internal/OwnedUpdate.hpp"
#include "vorel/Data/Map/Internal/Ends.hpp"
#include "vorel/Data/Map/Internal/Alter.hpp"
#include "vorel/Data/Map/Internal/Positions.hpp"
#include "vorel/Data/Map/Internal/SetOperations.hpp"
#include "vorel/Data/Set/Internal.hpp"

#include "zelbase/Internal/Ranges.hpp"

namespace vorel::Data::Map::Internal {

// Whether a builder evaluates the values it stores.
enum class Strictness { Lazy,
                        Strict };

// The two-field pair whose ordering and equality look at the first field only: the element
// type of the sets that argSet builds and fromArgSet reads.
template <class A, class B>
struct Arg {
  A first;
  B second;
};

template <class A, class B, class OA = zelbase::Ord<A>>
struct ArgOrd : zelbase::OrdFromCompare<ArgOrd<A, B, OA>, Arg<A, B>> {
  static zelbase::Ordering compare(const Arg<A, B>& x, const Arg<A, B>& y) { return zelbase::PolicyFor<OA, A>::compare(x.first, y.first); }
  static bool eq(const Arg<A, B>& x, const Arg<A, B>& y) { return zelbase::PolicyFor<OA, A>::compare(x.first, y.first) == zelbase::EQ; }
};

template <class K, class V, class O>
using ArgSet = vorel::Data::Set::Internal::Set<Arg<K, zelbase::Lazy<V>>, ArgOrd<K, zelbase::Lazy<V>, O>>;

namespace detail {

// A cell as stored by a builder of the given strictness: evaluated first when strict.
template <class V>
zelbase::Lazy<V> storeCell(Strictness s, const zelbase::Lazy<V>& c) {
  if (s == Strictness::Strict && !c.isReady()) return zelbase::Lazy<V>(c.force());
  return c;
}

template <class R>
using PairOf = std::remove_cvref_t<zelbase::RangeReference<R>>;
template <class R>
using RangeKey = std::remove_cvref_t<decltype(std::declval<PairOf<R>&>().first)>;
template <class R>
using RangeValue = UnlazyT<decltype(std::declval<PairOf<R>&>().second)>;

// The input list as (key, cell) entries, in list order.
template <class K, class V, class R>
std::vector<Entry<K, V>> entriesOf(R&& xs) {
  std::vector<Entry<K, V>> out;
  if constexpr (zelbase::SizedRange<R>) out.reserve(static_cast<std::size_t>(std::ranges::size(xs)));
  for (auto&& e : xs) out.emplace_back(K(e.first), toCell<V>(e.second));
  return out;
}

// insert without the identity short-cut (the value-strict insert).
template <class K, class V, class O>
Map<K, V, O> insertPlainGo(const K& k, const zelbase::Lazy<V>& x, const Map<K, V, O>& t) {
  if (t.isTip()) return leaf<K, V, O>(k, x);
  const Node<K, V, O>* n = t.node();
  switch (zelbase::PolicyFor<O, K>::compare(k, n->key)) {
    case zelbase::Ordering::LT: return balanceL(n->key, n->value, insertPlainGo(k, x, t.left()), t.right());
    case zelbase::Ordering::GT: return balanceR(n->key, n->value, t.left(), insertPlainGo(k, x, t.right()));
    default: return makeBin(n->size, k, x, t.left(), t.right());
  }
}

// How the builders read one input pair: its key (a reference into the input when the input
// holds K itself in an lvalue, a converted copy otherwise) and its value as a stored cell.
template <class K, class V, class It>
struct PairAccess {
  using Ref = std::iter_reference_t<It>;
  static constexpr bool keyInPlace =
      std::is_lvalue_reference_v<Ref> && std::is_same_v<std::remove_cvref_t<decltype(std::declval<Ref>().first)>, K>;
  static decltype(auto) key(const It& i) {
    if constexpr (keyInPlace) return static_cast<const K&>((*i).first);
    else
      return K((*i).first);
  }
  static zelbase::Lazy<V> cell(Strictness strict, const It& i) { return storeCell(strict, toCell<V>((*i).second)); }
};

// fromList over a forward range [first, last) of pairs: a rising prefix is built bottom-up
// from complete trees of doubling size; from the first pair out of order on, every pair is
// inserted. Each pair is read where the tree needs it: the input is not copied.
template <class K, class V, class O, class It>
struct FromListBuilder {
  using M = Map<K, V, O>;
  using A = PairAccess<K, V, It>;
  enum class Rest : std::uint8_t { None,
                                   Next,
                                   Break };
  struct Created {
    M tree;
    It pos;
    Rest rest;
  };

  It last;
  Strictness strict;

  static bool outOfOrder(const It& i, const It& j) { return zelbase::PolicyFor<O, K>::ge(A::key(i), A::key(j)); }
  M one(const It& i) const { return leaf<K, V, O>(A::key(i), A::cell(strict, i)); }

  Created create(std::int64_t s, It x) const {
    if (s == 1) {
      M t = one(x);
      It y = std::next(x);
      if (y == last) return {std::move(t), y, Rest::None};
      if (outOfOrder(x, y)) return {std::move(t), y, Rest::Break};
      return {std::move(t), y, Rest::Next};
    }
    Created a = create(s >> 1, x);
    if (a.rest != Rest::Next) return a;
    It y = a.pos, y2 = std::next(a.pos);
    if (y2 == last) return {insertMax(A::key(y), A::cell(strict, y), std::move(a.tree)), y2, Rest::None};
    if (outOfOrder(y, y2)) return {std::move(a.tree), y, Rest::Break};
    Created b = create(s >> 1, y2);
    return {link(A::key(y), A::cell(strict, y), std::move(a.tree), std::move(b.tree)), b.pos, b.rest};
  }

  // The tree built so far is held by nobody else: each pair is inserted in place.
  M fallback(M t, It from) const {
    for (; from != last; ++from) {
      const zelbase::Lazy<V> x = A::cell(strict, from);
      decltype(auto) k = A::key(from);
      t = insertTaken<K, V, O>(
          k, std::move(t), [&](const Node<K, V, O>&) { return std::optional(std::pair<K, zelbase::Lazy<V>>(k, x)); },
          [&](const M& s) { return strict == Strictness::Strict ? insertPlainGo(k, x, s) : insertGo(k, x, s); });
    }
    return t;
  }

  M run(It first) const {
    if (first == last) return M();
    It x1 = std::next(first);
    if (x1 == last) return one(first);
    if (outOfOrder(first, x1)) return fallback(one(first), x1);
    M l = one(first);
    std::int64_t s = 1;
    It cur = x1;
    for (;;) {
      It nx = std::next(cur);
      if (nx == last) return insertMax(A::key(cur), A::cell(strict, cur), std::move(l));
      if (outOfOrder(cur, nx)) return fallback(std::move(l), cur);
      Created r = create(s, nx);
      M t = link(A::key(cur), A::cell(strict, cur), std::move(l), std::move(r.tree));
      if (r.rest == Rest::Break) return fallback(std::move(t), r.pos);
      if (r.rest == Rest::None) return t;
      l = std::move(t);
      s <<= 1;
      cur = r.pos;
    }
  }
};

template <class K, class V, class O>
Map<K, V, O> fromListEntries(Strictness strict, std::vector<Entry<K, V>> xs) {
  if (strict == Strictness::Strict)
    for (auto& e : xs) e.second = storeCell(strict, e.second);
  using It = typename std::vector<Entry<K, V>>::const_iterator;
  return FromListBuilder<K, V, O, It>{xs.cend(), strict}.run(xs.cbegin());
}

// fromList of any input range: read in place when it is a forward range whose values need
// no evaluation up front; otherwise through a list of entries (a strict builder evaluates
// every given cell, in list order, before it compares keys).
template <class K, class V, class O, class R>
Map<K, V, O> fromListRange(Strictness strict, R&& xs) {
  if constexpr (zelbase::ForwardRange<R> && zelbase::CommonRange<R>) {
    using It = zelbase::RangeIterator<R>;
    constexpr bool givenCells = zelbase::isLazy<std::remove_cvref_t<decltype((*std::declval<It>()).second)>>;
    if (strict == Strictness::Lazy || !givenCells)
      return FromListBuilder<K, V, O, It>{std::ranges::end(xs), strict}.run(std::ranges::begin(xs));
  }
  return fromListEntries<K, V, O>(strict, entriesOf<K, V>(std::forward<R>(xs)));
}

// The builder of strictly ordered lists: a stack of complete subtrees waiting for their
// partner, no comparison; one pass over any input range. Asc: each pushed tree holds
// smaller keys; descending: larger.
template <class K, class V, class O, bool Asc, class R>
Map<K, V, O> fromDistinctEntries(Strictness strict, R&& xs) {
  using M = Map<K, V, O>;
  struct Push {
    K key;
    zelbase::Lazy<V> x;
    M tree;
  };
  std::vector<Push> stack;  // bottom first
  std::optional<M> pending;  // State1's finished tree; none in State0
  for (auto&& e : xs) {
    zelbase::Lazy<V> x = storeCell(strict, toCell<V>(e.second));
    if (pending) {
      stack.push_back(Push{K(e.first), std::move(x), std::move(*pending)});
      pending.reset();
      continue;
    }
    M r = leaf<K, V, O>(K(e.first), x);
    while (!stack.empty() && stack.back().tree.isBin() && stack.back().tree.size() == r.size()) {
      Push& top = stack.back();
      const std::int64_t sz = top.tree.size() + r.size() + 1;
      if constexpr (Asc) r = makeBin(sz, std::move(top.key), std::move(top.x), std::move(top.tree), std::move(r));
      else
        r = makeBin(sz, std::move(top.key), std::move(top.x), std::move(r), std::move(top.tree));
      stack.pop_back();
    }
    pending = std::move(r);
  }
  M acc = pending ? std::move(*pending) : M();
  for (std::size_t i = stack.size(); i-- > 0;) {
    if constexpr (Asc) acc = link(stack[i].key, stack[i].x, std::move(stack[i].tree), std::move(acc));
    else
      acc = link(stack[i].key, stack[i].x, std::move(acc), std::move(stack[i].tree));
  }
  return acc;
}

// Collapses runs of adjacent equal keys (the later key tested first); `join(later, acc)`
// gives the run's new (key, cell). The collapsed list keeps list order.
template <class K, class V, class O, class J>
std::vector<Entry<K, V>> collapseRuns(std::vector<Entry<K, V>> xs, J join) {
  std::vector<Entry<K, V>> out;
  if (xs.empty()) return out;
  out.reserve(xs.size());
  Entry<K, V> acc = std::move(xs[0]);
  for (std::size_t i = 1; i < xs.size(); ++i) {
    if (vorel::Data::Set::Internal::detail::eqElem<O>(xs[i].first, acc.first)) {
      acc = join(xs[i], acc);
    } else {
      out.push_back(std::move(acc));
      acc = std::move(xs[i]);
    }
  }
  out.push_back(std::move(acc));
  return out;
}

// The (key, cell) of a run of equal keys combined by f(key, later, accumulated): deferred,
// or applied at once and evaluated when strict.
template <class K, class V, class F>
Entry<K, V> combineWithKey(Strictness strict, F& f, const Entry<K, V>& later, const Entry<K, V>& acc) {
  if (strict == Strictness::Strict)
    return Entry<K, V>(later.first, storeCell(strict, toCell<V>(f(later.first, arg<F>(later.second), arg<F>(acc.second)))));
  return Entry<K, V>(later.first, deferApply<V>(f, std::tuple<K>(later.first), later.second, acc.second));
}

template <class K, class V, class O, class F>
Map<K, V, O> fromListWithKeyEntries(Strictness strict, F& f, const std::vector<Entry<K, V>>& xs) {
  Map<K, V, O> m;
  for (const Entry<K, V>& e : xs) {
    const K& k = e.first;
    auto present = [&](const Node<K, V, O>& n) { return combineWithKey<K, V>(strict, f, e, Entry<K, V>(n.key, n.value)); };
    m = insertWithGo(k, storeCell(strict, e.second), m, present);
  }
  return m;
}

// A combining function of (key, later, accumulated) that calls f(later, accumulated) and
// hands it the cells exactly when f takes cells.
template <class F, class K, class V>
struct DropKey2 {
  F f;
  decltype(auto) operator()(const K&, CellOrValue<F, V> a, CellOrValue<F, V> b) { return f(a, b); }
};

template <class K, class V, class O, bool Asc, class J>
Map<K, V, O> fromOrderedWith(Strictness strict, std::vector<Entry<K, V>> xs, J join) {
  return fromDistinctEntries<K, V, O, Asc>(strict, collapseRuns<K, V, O>(std::move(xs), join));
}

}  // namespace detail

// --- from lists in any order ------------------------------------------------------------

// Any list; for a repeated key the last pair wins (its key and its value).
template <class K, class V, class O = zelbase::Ord<K>, zelbase::InputRange R>
[[nodiscard]] Map<K, V, O> fromList(R&& xs) {
  return detail::fromListRange<K, V, O>(Strictness::Lazy, std::forward<R>(xs));
}
template <zelbase::InputRange R>
[[nodiscard]] auto fromList(R&& xs) {
  using K = detail::RangeKey<R>;
  using V = detail::RangeValue<R>;
  return fromList<K, V, zelbase::Ord<K>>(std::forward<R>(xs));
}
template <class K, class V, class O = zelbase::Ord<K>>
[[nodiscard]] Map<K, V, O> fromList(std::initializer_list<std::pair<K, V>> xs) {
  return fromList<K, V, O>(std::vector<std::pair<K, V>>(xs));
}

template <class K, class V, class O>
  requires(zelbase::OrderingPolicy<O, K>)
Map<K, V, O>::Map(std::initializer_list<std::pair<K, V>> xs) : Map(fromList<K, V, O>(xs)) {}

template <class K, class V, class O>
  requires(zelbase::OrderingPolicy<O, K>)
template <std::input_iterator I, std::sentinel_for<I> S>
Map<K, V, O>::Map(I first, S last)
    : Map(fromList<K, V, O>(zelbase::IteratorRange(std::move(first), std::move(last)))) {}

template <class K, class V, class O>
  requires(zelbase::OrderingPolicy<O, K>)
bool Map<K, V, O>::contains(const K& k) const {
  return member<K, V, O>(k, *this);
}

// The list-conversion interface's fromListN: the count is ignored.
template <class K, class V, class O = zelbase::Ord<K>, zelbase::InputRange R>
[[nodiscard]] Map<K, V, O> fromListN(std::int64_t, R&& xs) {
  return fromList<K, V, O>(std::forward<R>(xs));
}

// A repeated key stores the deferred f(key, later value, accumulated value), with the
// later pair's key.
template <class K, class V, class O = zelbase::Ord<K>, class F, zelbase::InputRange R>
[[nodiscard]] Map<K, V, O> fromListWithKey(F f, R&& xs) {
  return detail::fromListWithKeyEntries<K, V, O>(Strictness::Lazy, f, detail::entriesOf<K, V>(std::forward<R>(xs)));
}
// A repeated key stores the deferred f(later value, accumulated value).
template <class K, class V, class O = zelbase::Ord<K>, class F, zelbase::InputRange R>
[[nodiscard]] Map<K, V, O> fromListWith(F f, R&& xs) {
  detail::DropKey2<F, K, V> g{std::move(f)};
  return detail::fromListWithKeyEntries<K, V, O>(Strictness::Lazy, g, detail::entriesOf<K, V>(std::forward<R>(xs)));
}

// --- from ordered lists -----------------------------------------------------------------

// A non-decreasing list; a run of equal keys keeps its last pair.
template <class K, class V, class O = zelbase::Ord<K>, zelbase::InputRange R>
[[nodiscard]] Map<K, V, O> fromAscList(R&& xs) {
  return detail::fromOrderedWith<K, V, O, true>(Strictness::Lazy, detail::entriesOf<K, V>(std::forward<R>(xs)),
                                                [](const Entry<K, V>& later, const Entry<K, V>&) { return later; });
}
template <class K, class V, class O = zelbase::Ord<K>, zelbase::InputRange R>
[[nodiscard]] Map<K, V, O> fromDescList(R&& xs) {
  return detail::fromOrderedWith<K, V, O, false>(Strictness::Lazy, detail::entriesOf<K, V>(std::forward<R>(xs)),
                                                 [](const Entry<K, V>& later, const Entry<K, V>&) { return later; });
}
// A run of equal keys becomes the deferred f(k, later, accumulated) with the last key.
template <class K, class V, class O = zelbase::Ord<K>, class F, zelbase::InputRange R>
[[nodiscard]] Map<K, V, O> fromAscListWithKey(F f, R&& xs) {
  return detail::fromOrderedWith<K, V, O, true>(
      Strictness::Lazy, detail::entriesOf<K, V>(std::forward<R>(xs)),
      [&f](const Entry<K, V>& later, const Entry<K, V>& acc) { return detail::combineWithKey<K, V>(Strictness::Lazy, f, later, acc); });
}
template <class K, class V, class O = zelbase::Ord<K>, class F, zelbase::InputRange R>
[[nodiscard]] Map<K, V, O> fromAscListWith(F f, R&& xs) {
  detail::DropKey2<F, K, V> g{std::move(f)};
  return fromAscListWithKey<K, V, O>(g, std::forward<R>(xs));
}
template <class K, class V, class O = zelbase::Ord<K>, class F, zelbase::InputRange R>
[[nodiscard]] Map<K, V, O> fromDescListWithKey(F f, R&& xs) {
  return detail::fromOrderedWith<K, V, O, false>(
      Strictness::Lazy, detail::entriesOf<K, V>(std::forward<R>(xs)),
      [&f](const Entry<K, V>& later, const Entry<K, V>& acc) { return detail::combineWithKey<K, V>(Strictness::Lazy, f, later, acc); });
}
template <class K, class V, class O = zelbase::Ord<K>, class F, zelbase::InputRange R>
[[nodiscard]] Map<K, V, O> fromDescListWith(F f, R&& xs) {
  detail::DropKey2<F, K, V> g{std::move(f)};
  return fromDescListWithKey<K, V, O>(g, std::forward<R>(xs));
}

// A strictly ascending (descending) list; nothing is compared, so a list out of order
// gives a map that is not valid.
template <class K, class V, class O = zelbase::Ord<K>, zelbase::InputRange R>
[[nodiscard]] Map<K, V, O> fromDistinctAscList(R&& xs) {
  return detail::fromDistinctEntries<K, V, O, true>(Strictness::Lazy, std::forward<R>(xs));
}
template <class K, class V, class O = zelbase::Ord<K>, zelbase::InputRange R>
[[nodiscard]] Map<K, V, O> fromDistinctDescList(R&& xs) {
  return detail::fromDistinctEntries<K, V, O, false>(Strictness::Lazy, std::forward<R>(xs));
}

// The same builders with the key and value types taken from the list (default ordering).
template <class F, zelbase::InputRange R>
[[nodiscard]] auto fromListWith(F f, R&& xs) {
  using K = detail::RangeKey<R>;
  return fromListWith<K, detail::RangeValue<R>, zelbase::Ord<K>>(std::move(f), std::forward<R>(xs));
}
template <class F, zelbase::InputRange R>
[[nodiscard]] auto fromListWithKey(F f, R&& xs) {
  using K = detail::RangeKey<R>;
  return fromListWithKey<K, detail::RangeValue<R>, zelbase::Ord<K>>(std::move(f), std::forward<R>(xs));
}
template <zelbase::InputRange R>
[[nodiscard]] auto fromAscList(R&& xs) {
  using K = detail::RangeKey<R>;
  return fromAscList<K, detail::RangeValue<R>, zelbase::Ord<K>>(std::forward<R>(xs));
}
template <zelbase::InputRange R>
[[nodiscard]] auto fromDescList(R&& xs) {
  using K = detail::RangeKey<R>;
  return fromDescList<K, detail::RangeValue<R>, zelbase::Ord<K>>(std::forward<R>(xs));
}
template <zelbase::InputRange R>
[[nodiscard]] auto fromDistinctAscList(R&& xs) {
  using K = detail::RangeKey<R>;
  return fromDistinctAscList<K, detail::RangeValue<R>, zelbase::Ord<K>>(std::forward<R>(xs));
}
template <zelbase::InputRange R>
[[nodiscard]] auto fromDistinctDescList(R&& xs) {
  using K = detail::RangeKey<R>;
  return fromDistinctDescList<K, detail::RangeValue<R>, zelbase::Ord<K>>(std::forward<R>(xs));
}

// --- to lists ---------------------------------------------------------------------------

// The entries in ascending key order, values as stored.
template <class K, class V, class O>
[[nodiscard]] std::vector<Entry<K, V>> toAscList(const Map<K, V, O>& m) {
  std::vector<Entry<K, V>> out;
  out.reserve(static_cast<std::size_t>(m.size()));
  for (const auto& n : detail::nodes(m)) out.emplace_back(n.key, n.value);
  return out;
}
template <class K, class V, class O>
[[nodiscard]] std::vector<Entry<K, V>> toList(const Map<K, V, O>& m) {
  return toAscList(m);
}
template <class K, class V, class O>
[[nodiscard]] std::vector<Entry<K, V>> assocs(const Map<K, V, O>& m) {
  return toAscList(m);
}
template <class K, class V, class O>
[[nodiscard]] std::vector<Entry<K, V>> toDescList(const Map<K, V, O>& m) {
  std::vector<Entry<K, V>> out = toAscList(m);
  zelbase::reverseRange(out.begin(), out.end());
  return out;
}
template <class K, class V, class O>
[[nodiscard]] std::vector<K> keys(const Map<K, V, O>& m) {
  std::vector<K> out;
  out.reserve(static_cast<std::size_t>(m.size()));
  for (const auto& n : detail::nodes(m)) out.push_back(n.key);
  return out;
}
// The stored cells in ascending key order.
template <class K, class V, class O>
[[nodiscard]] std::vector<zelbase::Lazy<V>> elems(const Map<K, V, O>& m) {
  std::vector<zelbase::Lazy<V>> out;
  out.reserve(static_cast<std::size_t>(m.size()));
  for (const auto& n : detail::nodes(m)) out.push_back(n.value);
  return out;
}

// --- to and from sets (same shape, nothing compared) -----------------------------------

template <class K, class V, class O>
[[nodiscard]] vorel::Data::Set::Internal::Set<K, O> keysSet(const Map<K, V, O>& m) {
  if (m.isTip()) return {};
  auto l = keysSet(m.left());
  auto r = keysSet(m.right());
  return vorel::Data::Set::Internal::Bin<K, O>(m.size(), m.key(), std::move(l), std::move(r));
}

// The set of Arg(key, stored cell); no value is evaluated.
template <class K, class V, class O>
[[nodiscard]] ArgSet<K, V, O> argSet(const Map<K, V, O>& m) {
  using A = Arg<K, zelbase::Lazy<V>>;
  if (m.isTip()) return {};
  auto l = argSet(m.left());
  auto r = argSet(m.right());
  return vorel::Data::Set::Internal::Bin<A, ArgOrd<K, zelbase::Lazy<V>, O>>(m.size(), A{m.key(), m.value()}, std::move(l),
                                                                            std::move(r));
}

namespace detail {

template <class K, class W, class O, class F>
Map<K, W, O> fromSetGo(Strictness strict, F& f, const vorel::Data::Set::Internal::Set<K, O>& s) {
  if (s.isTip()) return {};
  const K& k = s.element();
  zelbase::Lazy<W> x = strict == Strictness::Strict
                           ? zelbase::Lazy<W>(W(toCell<W>(f(k)).force()))
                           : zelbase::Lazy<W>::defer([f, k] { return f(k); });
  auto l = fromSetGo<K, W, O>(strict, f, s.left());
  auto r = fromSetGo<K, W, O>(strict, f, s.right());
  return makeBin(s.size(), k, std::move(x), std::move(l), std::move(r));
}

template <class K, class V, class O, class B, class OA>
Map<K, V, O> fromArgSetGo(Strictness strict, const vorel::Data::Set::Internal::Set<Arg<K, B>, OA>& s) {
  if (s.isTip()) return {};
  zelbase::Lazy<V> x = storeCell(strict, toCell<V>(s.element().second));
  auto l = fromArgSetGo<K, V, O>(strict, s.left());
  auto r = fromArgSetGo<K, V, O>(strict, s.right());
  return makeBin(s.size(), s.element().first, std::move(x), std::move(l), std::move(r));
}

}  // namespace detail

// The map of the set's shape, each element bound to the deferred f(element).
template <class F, class K, class O, class W = detail::UnlazyT<std::invoke_result_t<F&, const K&>>>
[[nodiscard]] Map<K, W, O> fromSet(F f, const vorel::Data::Set::Internal::Set<K, O>& s) {
  return detail::fromSetGo<K, W, O>(Strictness::Lazy, f, s);
}

// The map of the set's shape: each Arg's first field as key, its second as value.
template <class K, class B, class OA, class O = zelbase::Ord<K>>
[[nodiscard]] Map<K, detail::UnlazyT<B>, O> fromArgSet(const vorel::Data::Set::Internal::Set<Arg<K, B>, OA>& s) {
  return detail::fromArgSetGo<K, detail::UnlazyT<B>, O>(Strictness::Lazy, s);
}
template <class K, class V, class O>
[[nodiscard]] Map<K, V, O> fromArgSet(const ArgSet<K, V, O>& s) {
  return detail::fromArgSetGo<K, V, O>(Strictness::Lazy, s);
}

}  // namespace vorel::Data::Map::Internal
