#pragma once
// Part of the module vorel::Data::Map::Internal (included by Internal.hpp): the rest of
// mapping, filtering and traversal (accumulating maps, re-keying, the Maybe and Either
// families, partitions, the antitone cuts) and the mapping and traversal interfaces.

#include <optional>
#include <type_traits>
#include <utility>

#include "zelbase/Internal/Memory.hpp"
#include "zelbase/Either.hpp"
#include "zelbase/Functor.hpp"
#include "vorel/Data/Map/Internal.hpp"
#include "vorel/Data/Map/Internal/Construction.hpp"

namespace vorel::Data::Map::Internal {

namespace detail {

// f without the key: a function of (key, value) that hands f the cell exactly when f
// takes cells.
template <class F, class K, class V>
struct DropKey1 {
  F f;
  decltype(auto) operator()(const K&, CellOrValue<F, V> a) { return f(a); }
};

template <class T>
struct EitherSides;
template <class L, class R>
struct EitherSides<zelbase::Either<L, R>> {
  using left = UnlazyT<L>;
  using right = UnlazyT<R>;
};

}  // namespace detail

// --- accumulating maps ------------------------------------------------------------------

namespace detail {

// The accumulator handed to f when it is deferred: the cell when f declares its first
// parameter a zelbase::Lazy, its value otherwise.
template <class F, class T>
decltype(auto) accArg(const zelbase::Lazy<T>& a) {
  if constexpr (paramIsLazy<F, 0>()) return (a);
  else
    return (a.force());
}

// Whether f declares its value parameter (after the key when it takes one) a zelbase::Lazy:
// it is then handed the stored cell, otherwise the value.
template <class F, bool WithKey>
inline constexpr bool accValueIsCell = paramIsLazy<F, WithKey ? 2 : 1>();
template <class F, bool WithKey, class V>
using AccValueArg = std::conditional_t<accValueIsCell<F, WithKey>, const zelbase::Lazy<V>&, const V&>;
template <class F, bool WithKey, class V>
decltype(auto) accValueArg(const zelbase::Lazy<V>& c) {
  if constexpr (accValueIsCell<F, WithKey>) return (c);
  else
    return (c.force());
}

// f(acc, key, value), or f(acc, value) when f takes no key.
template <class F, bool WithKey>
struct AccCall {
  F f;
  template <class A, class K, class X>
  decltype(auto) operator()(A&& a, const K& k, X&& x) {
    if constexpr (WithKey) return f(std::forward<A>(a), k, std::forward<X>(x));
    else
      return f(std::forward<A>(a), std::forward<X>(x));
  }
};

// A component of a callback's result as a T or a cell of T (the cell is then followed).
template <class T, class X>
auto valueOrCell(const X& x) {
  if constexpr (zelbase::isLazy<X>) return zelbase::Lazy<T>(x);
  else
    return T(x);
}

// The result of one deferred accumulation step of the client function F (called through
// `call`), the accumulator a cell of T.
template <class F, bool WithKey, class T, class K, class V>
using AccStepResult =
    UnlazyT<std::invoke_result_t<AccCall<F, WithKey>&, std::conditional_t<paramIsLazy<F, 0>(), const zelbase::Lazy<T>&, const T&>,
                                 const K&, AccValueArg<F, WithKey, V>>>;

// One deferred step: the pair f(acc, key, value), computed on first use. The cells f takes
// as values are declared as dependencies, so a long chain of accumulators is forced without
// recursion.
template <class R, class F, bool WithKey, class T, class K, class V>
zelbase::Lazy<R> deferAccStep(const zelbase::detail::Shared<AccCall<F, WithKey>>& call, const zelbase::Lazy<T>& acc, const K& k,
                              const zelbase::Lazy<V>& x) {
  constexpr bool accCell = paramIsLazy<F, 0>();
  constexpr bool valueCell = accValueIsCell<F, WithKey>;
  if constexpr (accCell && valueCell) {
    return zelbase::Lazy<R>::defer([call, acc, k, x] { return (*call)(acc, k, x); });
  } else if constexpr (accCell) {
    return zelbase::Lazy<R>::apply([call, acc, k](const V& v) { return (*call)(acc, k, v); }, x);
  } else if constexpr (valueCell) {
    return zelbase::Lazy<R>::apply([call, k, x](const T& a) { return (*call)(a, k, x); }, acc);
  } else {
    return zelbase::Lazy<R>::apply([call, k](const T& a, const V& v) { return (*call)(a, k, v); }, acc, x);
  }
}

// The deferring accumulation: the map is built at once with the input's shape; each entry's
// step, its new value and the accumulator after it are cells, so f runs only when a new
// value or an accumulator that needs it is demanded, once per entry.
template <bool Desc, class W, class R, class F, bool WithKey, class T, class K, class V, class O>
Map<K, W, O> mapAccumDeferGo(const zelbase::detail::Shared<AccCall<F, WithKey>>& call, zelbase::Lazy<T>& acc, const Map<K, V, O>& t) {
  if (t.isTip()) return Map<K, W, O>();
  Map<K, W, O> first = mapAccumDeferGo<Desc, W, R>(call, acc, Desc ? t.right() : t.left());
  zelbase::Lazy<R> step = deferAccStep<R>(call, acc, t.key(), t.value());
  acc = zelbase::Lazy<T>::apply([](const R& r) { return valueOrCell<T>(r.first); }, step);
  auto y = zelbase::Lazy<W>::apply([](const R& r) { return valueOrCell<W>(r.second); }, step);
  Map<K, W, O> second = mapAccumDeferGo<Desc, W, R>(call, acc, Desc ? t.left() : t.right());
  if constexpr (Desc) return makeBin(t.size(), t.key(), std::move(y), std::move(second), std::move(first));
  else
    return makeBin(t.size(), t.key(), std::move(y), std::move(first), std::move(second));
}

// The accumulator threaded through the entries (ascending unless Desc); f(acc, key, value)
// gives (acc, new value). `strict` evaluates each new value before it is stored, and then
// the new accumulator when it is a cell. F is the client's function (its parameters decide
// what it is handed), `call` calls it.
template <bool Desc, class W, class F, bool WithKey, class A, class K, class V, class O>
Map<K, W, O> mapAccumGo(Strictness strict, AccCall<F, WithKey>& call, A& acc, const Map<K, V, O>& t) {
  if (t.isTip()) return Map<K, W, O>();
  Map<K, W, O> first = mapAccumGo<Desc, W>(strict, call, acc, Desc ? t.right() : t.left());
  if constexpr (zelbase::isLazy<A>) {
    auto r = call(accArg<F>(acc), t.key(), accValueArg<F, WithKey>(t.value()));
    zelbase::Lazy<W> y = storeCell(strict, toCell<W>(std::move(r.second)));
    acc = toCell<typename A::value_type>(std::move(r.first));
    if (strict == Strictness::Strict) acc.force();
    Map<K, W, O> second = mapAccumGo<Desc, W>(strict, call, acc, Desc ? t.left() : t.right());
    if constexpr (Desc) return makeBin(t.size(), t.key(), std::move(y), std::move(second), std::move(first));
    else
      return makeBin(t.size(), t.key(), std::move(y), std::move(first), std::move(second));
  } else {
    auto r = call(std::move(acc), t.key(), accValueArg<F, WithKey>(t.value()));
    acc = std::move(r.first);
    zelbase::Lazy<W> y = storeCell(strict, toCell<W>(std::move(r.second)));
    Map<K, W, O> second = mapAccumGo<Desc, W>(strict, call, acc, Desc ? t.left() : t.right());
    if constexpr (Desc) return makeBin(t.size(), t.key(), std::move(y), std::move(second), std::move(first));
    else
      return makeBin(t.size(), t.key(), std::move(y), std::move(first), std::move(second));
  }
}

// The type of f's result for an accumulator of type A (the value, or the cell when f
// declares it a cell and A is one).
template <class F, bool WithKey, class A, class K, class V>
using AccumResult = std::remove_cvref_t<std::invoke_result_t<
    AccCall<F, WithKey>&,
    std::conditional_t<zelbase::isLazy<A> && !paramIsLazy<F, 0>(), const UnlazyT<A>&, A>, const K&,
    AccValueArg<F, WithKey, V>>>;

// The accumulation of the given strictness, in both directions: a deferred accumulator
// (a zelbase::Lazy) under the deferring walk defers every call; any other runs the walk now.
template <bool Desc, bool WithKey, class F, class A, class K, class V, class O>
auto mapAccumImpl(Strictness strict, F f, A a, const Map<K, V, O>& m) {
  using W = UnlazyT<typename AccumResult<F, WithKey, A, K, V>::second_type>;
  using Call = AccCall<F, WithKey>;
  if constexpr (zelbase::isLazy<A>) {
    if (strict == Strictness::Lazy) {
      using T = typename A::value_type;
      using R = AccStepResult<F, WithKey, T, K, V>;
      auto call = zelbase::detail::makeShared<Call>(Call{std::move(f)});
      Map<K, W, O> r = mapAccumDeferGo<Desc, W, R>(call, a, m);
      return std::pair<A, Map<K, W, O>>(std::move(a), std::move(r));
    }
  }
  Call call{std::move(f)};
  Map<K, W, O> r = mapAccumGo<Desc, W>(strict, call, a, m);
  // The value-strict accumulation gives its accumulator evaluated, the empty map's too.
  if constexpr (zelbase::isLazy<A>) {
    if (strict == Strictness::Strict) a.force();
  }
  return std::pair<A, Map<K, W, O>>(std::move(a), std::move(r));
}

}  // namespace detail

// (final accumulator, map of the new values): f(acc, key, value) gives (acc, new value),
// the keys visited in ascending order. The new values are stored as f returns them. With a
// deferred accumulator (a zelbase::Lazy), nothing is called now: the map's shape is built,
// and f runs for an entry when its new value or an accumulator after it is first demanded.
// f gets the accumulator as a cell when it declares that parameter a zelbase::Lazy.
template <class F, class A, class K, class V, class O>
[[nodiscard]] auto mapAccumWithKey(F f, A a, const Map<K, V, O>& m) {
  return detail::mapAccumImpl<false, true>(Strictness::Lazy, std::move(f), std::move(a), m);
}
// As mapAccumWithKey, the keys visited from the greatest down.
template <class F, class A, class K, class V, class O>
[[nodiscard]] auto mapAccumRWithKey(F f, A a, const Map<K, V, O>& m) {
  return detail::mapAccumImpl<true, true>(Strictness::Lazy, std::move(f), std::move(a), m);
}
// f(acc, value) gives (acc, new value), keys ascending.
template <class F, class A, class K, class V, class O>
[[nodiscard]] auto mapAccum(F f, A a, const Map<K, V, O>& m) {
  return detail::mapAccumImpl<false, false>(Strictness::Lazy, std::move(f), std::move(a), m);
}

// --- re-keying ----------------------------------------------------------------------------

namespace detail {

template <class O2, class K2>
using OrdOr = std::conditional_t<std::is_void_v<O2>, zelbase::Ord<K2>, O2>;

// (f(key), stored cell) in ascending order of the old keys.
template <class K2, class F, class K, class V, class O>
std::vector<Entry<K2, V>> rekeyed(F& f, const Map<K, V, O>& m) {
  std::vector<Entry<K2, V>> out;
  out.reserve(static_cast<std::size_t>(m.size()));
  for (const auto& n : detail::nodes(m)) out.emplace_back(K2(f(n.key)), n.value);
  return out;
}

template <class K2, class O2, class V, class F, class K, class O>
Map<K2, V, O2> mapKeysMonotonicGo(F& f, const Map<K, V, O>& t) {
  if (t.isTip()) return {};
  K2 k = f(t.key());
  auto l = mapKeysMonotonicGo<K2, O2, V>(f, t.left());
  auto r = mapKeysMonotonicGo<K2, O2, V>(f, t.right());
  return makeBin(t.size(), std::move(k), t.value(), std::move(l), std::move(r));
}

}  // namespace detail

// The map on the new keys f(k) (ordered by O2, default zelbase::Ord); where keys collide the
// entry of the greatest old key wins.
template <class O2 = void, class F, class K, class V, class O>
[[nodiscard]] auto mapKeys(F f, const Map<K, V, O>& m) {
  using K2 = std::remove_cvref_t<std::invoke_result_t<F&, const K&>>;
  using OO = detail::OrdOr<O2, K2>;
  return detail::fromListEntries<K2, V, OO>(Strictness::Lazy, detail::rekeyed<K2>(f, m));
}
// Colliding keys combine their values with the deferred c(new, old): the value of the
// greater old key first.
template <class O2 = void, class C, class F, class K, class V, class O>
[[nodiscard]] auto mapKeysWith(C c, F f, const Map<K, V, O>& m) {
  using K2 = std::remove_cvref_t<std::invoke_result_t<F&, const K&>>;
  using OO = detail::OrdOr<O2, K2>;
  detail::DropKey2<C, K2, V> g{std::move(c)};
  return detail::fromListWithKeyEntries<K2, V, OO>(Strictness::Lazy, g, detail::rekeyed<K2>(f, m));
}
// The same shape with each key replaced by f(key) (node, left, right); f must be strictly
// increasing: nothing is compared.
template <class O2 = void, class F, class K, class V, class O>
[[nodiscard]] auto mapKeysMonotonic(F f, const Map<K, V, O>& m) {
  using K2 = std::remove_cvref_t<std::invoke_result_t<F&, const K&>>;
  return detail::mapKeysMonotonicGo<K2, detail::OrdOr<O2, K2>, V>(f, m);
}

// --- the Maybe and Either families ----------------------------------------------------------

template <class F, class K, class V, class O>
[[nodiscard]] auto mapMaybe(F f, const Map<K, V, O>& m) {
  detail::DropKey1<F, K, V> g{std::move(f)};
  return mapMaybeWithKey(std::move(g), m);
}

namespace detail {

template <class L, class R, class K, class V, class O, class F>
std::pair<Map<K, L, O>, Map<K, R, O>> mapEitherGo(Strictness strict, F& f, const Map<K, V, O>& t) {
  using ML = Map<K, L, O>;
  using MR = Map<K, R, O>;
  if (t.isTip()) return {ML(), MR()};
  if (strict == Strictness::Strict) {
    // The value-strict order: the node first, its payload evaluated, then the subtrees.
    auto e = f(t.key(), arg<F>(t.value()));
    if (auto* y = e.leftPtr()) {
      zelbase::Lazy<L> c = storeCell(strict, toCell<L>(*y));
      auto [l1, r1] = mapEitherGo<L, R>(strict, f, t.left());
      auto [l2, r2] = mapEitherGo<L, R>(strict, f, t.right());
      ML a = link(t.key(), c, std::move(l1), std::move(l2));
      return {std::move(a), link2(std::move(r1), std::move(r2))};
    }
    zelbase::Lazy<R> c = storeCell(strict, toCell<R>(*e.rightPtr()));
    auto [l1, r1] = mapEitherGo<L, R>(strict, f, t.left());
    auto [l2, r2] = mapEitherGo<L, R>(strict, f, t.right());
    ML a = link2(std::move(l1), std::move(l2));
    return {std::move(a), link(t.key(), c, std::move(r1), std::move(r2))};
  }
  auto [l1, r1] = mapEitherGo<L, R>(strict, f, t.left());
  auto [l2, r2] = mapEitherGo<L, R>(strict, f, t.right());
  auto e = f(t.key(), arg<F>(t.value()));
  if (auto* y = e.leftPtr()) {
    ML a = link(t.key(), toCell<L>(*y), std::move(l1), std::move(l2));
    return {std::move(a), link2(std::move(r1), std::move(r2))};
  }
  ML a = link2(std::move(l1), std::move(l2));
  return {std::move(a), link(t.key(), toCell<R>(*e.rightPtr()), std::move(r1), std::move(r2))};
}

template <class F, class K, class V>
using EitherOfResult = EitherSides<std::remove_cvref_t<std::invoke_result_t<F&, const K&, CellOrValue<F, V>>>>;

}  // namespace detail

// f(key, value) gives Left or Right: (map of the Left payloads, map of the Right payloads).
// f is applied to a node after both of its subtrees.
template <class F, class K, class V, class O>
[[nodiscard]] auto mapEitherWithKey(F f, const Map<K, V, O>& m) {
  using S = detail::EitherOfResult<F, K, V>;
  return detail::mapEitherGo<typename S::left, typename S::right>(Strictness::Lazy, f, m);
}
template <class F, class K, class V, class O>
[[nodiscard]] auto mapEither(F f, const Map<K, V, O>& m) {
  detail::DropKey1<F, K, V> g{std::move(f)};
  return mapEitherWithKey(std::move(g), m);
}

// --- selection ----------------------------------------------------------------------------

template <class P, class K, class V, class O>
[[nodiscard]] Map<K, V, O> filter(P p, const Map<K, V, O>& m) {
  detail::DropKey1<P, K, V> g{std::move(p)};
  return filterWithKey(std::move(g), m);
}

namespace detail {

template <class K, class V, class O, class P>
std::pair<Map<K, V, O>, Map<K, V, O>> partitionGo(P& p, const Map<K, V, O>& t) {
  using M = Map<K, V, O>;
  if (t.isTip()) return {t, t};
  const bool b = static_cast<bool>(p(t.key(), arg<P>(t.value())));
  auto [in1, out1] = partitionGo(p, t.left());
  auto [in2, out2] = partitionGo(p, t.right());
  if (b) {
    M a = (in1.same(t.left()) && in2.same(t.right())) ? t : link(t.key(), t.value(), std::move(in1), std::move(in2));
    return {std::move(a), link2(std::move(out1), std::move(out2))};
  }
  M a = link2(std::move(in1), std::move(in2));
  M c = (out1.same(t.left()) && out2.same(t.right())) ? t : link(t.key(), t.value(), std::move(out1), std::move(out2));
  return {std::move(a), std::move(c)};
}

}  // namespace detail

// (entries satisfying p(key, value), the others); p is applied to a node before its
// subtrees. A side that keeps a whole subtree keeps it itself.
template <class P, class K, class V, class O>
[[nodiscard]] std::pair<Map<K, V, O>, Map<K, V, O>> partitionWithKey(P p, const Map<K, V, O>& m) {
  return detail::partitionGo(p, m);
}
template <class P, class K, class V, class O>
[[nodiscard]] std::pair<Map<K, V, O>, Map<K, V, O>> partition(P p, const Map<K, V, O>& m) {
  detail::DropKey1<P, K, V> g{std::move(p)};
  return detail::partitionGo(g, m);
}

// --- the antitone cuts: p true on an initial run of keys, false after it -----------------

template <class P, class K, class V, class O>
[[nodiscard]] std::pair<Map<K, V, O>, Map<K, V, O>> spanAntitone(P p, const Map<K, V, O>& m) {
  auto go = [&](auto& self, const Map<K, V, O>& t) -> std::pair<Map<K, V, O>, Map<K, V, O>> {
    if (t.isTip()) return {t, t};
    if (p(t.key())) {
      auto [u, v] = self(self, t.right());
      return {link(t.key(), t.value(), t.left(), std::move(u)), std::move(v)};
    }
    auto [u, v] = self(self, t.left());
    return {std::move(u), link(t.key(), t.value(), std::move(v), t.right())};
  };
  return go(go, m);
}
template <class P, class K, class V, class O>
[[nodiscard]] Map<K, V, O> takeWhileAntitone(P p, const Map<K, V, O>& m) {
  auto go = [&](auto& self, const Map<K, V, O>& t) -> Map<K, V, O> {
    if (t.isTip()) return t;
    if (p(t.key())) return link(t.key(), t.value(), t.left(), self(self, t.right()));
    return self(self, t.left());
  };
  return go(go, m);
}
template <class P, class K, class V, class O>
[[nodiscard]] Map<K, V, O> dropWhileAntitone(P p, const Map<K, V, O>& m) {
  auto go = [&](auto& self, const Map<K, V, O>& t) -> Map<K, V, O> {
    if (t.isTip()) return t;
    if (p(t.key())) return self(self, t.right());
    return link(t.key(), t.value(), self(self, t.left()), t.right());
  };
  return go(go, m);
}

// --- the traversal interface ----------------------------------------------------------------

// f(value) in a context for every entry, the effects in ascending key order.
template <class F, class K, class V, class O>
[[nodiscard]] auto traverse(F f, const Map<K, V, O>& m) {
  detail::DropKey1<F, K, V> g{std::move(f)};
  return traverseWithKey(std::move(g), m);
}
// The map of context values turned into the context of a map, effects in key order.
template <class K, class V, class O>
[[nodiscard]] auto sequenceA(const Map<K, V, O>& m) {
  return traverseWithKey([](const K&, const V& v) { return v; }, m);
}
template <class F, class K, class V, class O>
[[nodiscard]] auto mapM(F f, const Map<K, V, O>& m) {
  return traverse(std::move(f), m);
}
template <class K, class V, class O>
[[nodiscard]] auto sequence(const Map<K, V, O>& m) {
  return sequenceA(m);
}

// The mapping interface's context of maps with keys K ordered by O.
template <class K, class O = zelbase::Ord<K>>
struct MapOf {
  template <class A>
  using apply = Map<K, A, O>;
};

}  // namespace vorel::Data::Map::Internal

namespace zelbase {

template <class K, class V, class O>
struct ContextOf<vorel::Data::Map::Internal::Map<K, V, O>> {
  using type = vorel::Data::Map::Internal::MapOf<K, O>;
  using value = V;
};

// fmap is map (deferred applications), <$ stores the one given object in every entry.
template <class K, class O>
struct Functor<vorel::Data::Map::Internal::MapOf<K, O>> {
  template <class F, class V>
  static auto fmap(F&& f, const vorel::Data::Map::Internal::Map<K, V, O>& m) {
    return vorel::Data::Map::Internal::map(std::forward<F>(f), m);
  }
  template <class B, class V>
  static auto replace(B&& b, const vorel::Data::Map::Internal::Map<K, V, O>& m) {
    using W = std::remove_cvref_t<B>;
    return vorel::Data::Map::Internal::replaceValues(zelbase::Lazy<W>(std::forward<B>(b)), m);
  }
};

}  // namespace zelbase
