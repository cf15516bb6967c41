#pragma once
// Part of the module vorel::Data::IntMap::Internal (included by Internal.hpp): mapping,
// filtering, partitioning, accumulating maps and traversals.
//
// Representation: a result keeps the input's shape where every entry stays (map, the
// accumulating maps, traversals); filters rebuild with bin, dropping a Bin whose child
// became empty.
// Recursion: walks go down the height of the trie only, which the key width bounds (at
// most 64 inner levels), never along the number of entries.

#include "vorel/Data/IntMap/Internal/Construction.hpp"

#include "zelbase/Internal/Memory.hpp"

namespace vorel::Data::IntMap::Internal {

// ---------------------------------------------------------------------------------------
// Mapping, filtering, accumulation, traversal

namespace detail {

template <class F, class... A>
using ResultValue = UnlazyT<std::invoke_result_t<F&, A...>>;

template <bool Strict, bool WithKey, class W, class F, class V>
IntMap<W> mapGo(F& f, NodePtr<V> n) {
  if (n->isTip()) {
    if constexpr (Strict) {
      if constexpr (WithKey) return tip<W>(n->key(), storeResult<true, W>(f(s(n->key()), arg<F>(n->value()))));
      else
        return tip<W>(n->key(), storeResult<true, W>(f(arg<F>(n->value()))));
    } else {
      if constexpr (WithKey) return tip<W>(n->key(), deferApply<W>(f, std::tuple<Key>(s(n->key())), n->value()));
      else
        return tip<W>(n->key(), deferApply<W>(f, std::tuple<>(), n->value()));
    }
  }
  IntMap<W> l = mapGo<Strict, WithKey, W>(f, n->left().node());
  IntMap<W> r = mapGo<Strict, WithKey, W>(f, n->right().node());
  return binN(n->key(), n->mask(), std::move(l), std::move(r));
}

template <bool Strict, bool WithKey, class W, class F, class V>
IntMap<W> mapImpl(F& f, const IntMap<V>& m) {
  if (m.isNil()) return IntMap<W>();
  return mapGo<Strict, WithKey, W>(f, m.node());
}

}  // namespace detail

// Every value replaced by the deferred f(value); same shape.
template <class F, class V, class W = detail::ResultValue<F, detail::ValArg<F, V>>>
[[nodiscard]] IntMap<W> map(F f, const IntMap<V>& m) {
  return detail::mapImpl<false, false, W>(f, m);
}
template <class F, class V, class W = detail::ResultValue<F, Key, detail::ValArg<F, V>>>
[[nodiscard]] IntMap<W> mapWithKey(F f, const IntMap<V>& m) {
  return detail::mapImpl<false, true, W>(f, m);
}
// `<$`: every value replaced by the one given cell.
template <class W, class V>
[[nodiscard]] IntMap<W> replaceValues(const zelbase::Lazy<W>& v, const IntMap<V>& m) {
  if (m.isNil()) return IntMap<W>();
  struct Go {
    static IntMap<W> run(const zelbase::Lazy<W>& c, NodePtr<V> n) {
      if (n->isTip()) return detail::tip<W>(n->key(), c);
      IntMap<W> l = run(c, n->left().node());
      return detail::binN(n->key(), n->mask(), std::move(l), run(c, n->right().node()));
    }
  };
  return Go::run(v, m.node());
}

namespace detail {

// The filtering walk: right subtree before left at every Bin, joined by the rule of bin.
template <class V, class P>
IntMap<V> filterGo(P& keep, const IntMap<V>& t) {
  NodePtr<V> n = t.node();
  if (n->isTip()) return keep(*n) ? t : IntMap<V>();
  IntMap<V> r = filterGo(keep, n->right());
  IntMap<V> l = filterGo(keep, n->left());
  return binNN(n->key(), n->mask(), std::move(l), std::move(r));
}
template <class W, class V, class G>
IntMap<W> mapMaybeGo(G& g, NodePtr<V> n) {
  if (n->isTip()) {
    std::optional<zelbase::Lazy<W>> y = g(*n);
    return y ? tip<W>(n->key(), std::move(*y)) : IntMap<W>();
  }
  IntMap<W> r = mapMaybeGo<W>(g, n->right().node());
  IntMap<W> l = mapMaybeGo<W>(g, n->left().node());
  return binNN(n->key(), n->mask(), std::move(l), std::move(r));
}
template <class V, class P>
Utils::Containers::Internal::StrictPair::StrictPair<IntMap<V>, IntMap<V>> partitionGo(P& keep, const IntMap<V>& t) {
  NodePtr<V> n = t.node();
  if (n->isTip()) {
    if (keep(*n)) return {t, IntMap<V>()};
    return {IntMap<V>(), t};
  }
  auto r = partitionGo(keep, n->right());
  auto l = partitionGo(keep, n->left());
  return {binNN(n->key(), n->mask(), std::move(l.first), std::move(r.first)),
          binNN(n->key(), n->mask(), std::move(l.second), std::move(r.second))};
}
template <class B, class C, class V, class G>
Utils::Containers::Internal::StrictPair::StrictPair<IntMap<B>, IntMap<C>> mapEitherGo(G& g, NodePtr<V> n) {
  if (n->isTip()) return g(*n);
  auto r = mapEitherGo<B, C>(g, n->right().node());
  auto l = mapEitherGo<B, C>(g, n->left().node());
  return {binNN(n->key(), n->mask(), std::move(l.first), std::move(r.first)),
          binNN(n->key(), n->mask(), std::move(l.second), std::move(r.second))};
}

template <class R>
using OptValue = UnlazyT<typename std::remove_cvref_t<R>::value_type>;
template <class R>
struct OptValueOf {
  using type = OptValue<R>;
};

template <bool Strict, class W, class F, class V>
IntMap<W> mapMaybeImpl(F& f, const IntMap<V>& m) {
  if (m.isNil()) return IntMap<W>();
  auto g = [&](NodePtr<V> n) -> std::optional<zelbase::Lazy<W>> {
    auto r = f(s(n.key()), arg<F>(n.value()));
    if (!r) return std::nullopt;
    return storeResult<Strict, W>(*std::move(r));
  };
  return mapMaybeGo<W>(g, m.node());
}

template <bool Strict, class B, class C, class F, class V>
std::pair<IntMap<B>, IntMap<C>> mapEitherImpl(F& f, const IntMap<V>& m) {
  if (m.isNil()) return {};
  auto g = [&](NodePtr<V> n) -> Utils::Containers::Internal::StrictPair::StrictPair<IntMap<B>, IntMap<C>> {
    auto e = f(s(n.key()), arg<F>(n.value()));
    if (e.isLeft()) return {tip<B>(n.key(), storeResult<Strict, B>(e.fromLeft())), IntMap<C>()};
    return {IntMap<B>(), tip<C>(n.key(), storeResult<Strict, C>(e.fromRight()))};
  };
  auto p = mapEitherGo<B, C>(g, m.node());
  return {std::move(p.first), std::move(p.second)};
}

template <class R>
struct EitherSides;
template <class L, class R>
struct EitherSides<zelbase::Either<L, R>> {
  using left = UnlazyT<L>;
  using right = UnlazyT<R>;
};

}  // namespace detail

// The entries with p(k, x) true; kept leaves are the input's own. The predicate meets the
// entries in reverse trie order (right subtree before left at every Bin).
template <class P, class V>
[[nodiscard]] IntMap<V> filterWithKey(P p, const IntMap<V>& m) {
  if (m.isNil()) return m;
  auto keep = [&](NodePtr<V> n) { return static_cast<bool>(p(intFromNat(n.key()), detail::arg<P>(n.value()))); };
  return detail::filterGo(keep, m);
}
template <class P, class V>
[[nodiscard]] IntMap<V> filter(P p, const IntMap<V>& m) {
  if (m.isNil()) return m;
  auto keep = [&](NodePtr<V> n) { return static_cast<bool>(p(detail::arg<P>(n.value()))); };
  return detail::filterGo(keep, m);
}
template <class F, class V, class W = detail::OptValue<std::invoke_result_t<F&, Key, detail::ValArg<F, V>>>>
[[nodiscard]] IntMap<W> mapMaybeWithKey(F f, const IntMap<V>& m) {
  return detail::mapMaybeImpl<false, W>(f, m);
}
template <class F, class V, class W = detail::OptValue<std::invoke_result_t<F&, detail::ValArg<F, V>>>>
[[nodiscard]] IntMap<W> mapMaybe(F f, const IntMap<V>& m) {
  detail::DropKey<F> g{std::move(f)};
  return detail::mapMaybeImpl<false, W>(g, m);
}
template <class P, class V>
[[nodiscard]] std::pair<IntMap<V>, IntMap<V>> partitionWithKey(P p, const IntMap<V>& m) {
  if (m.isNil()) return {};
  auto keep = [&](NodePtr<V> n) { return static_cast<bool>(p(intFromNat(n.key()), detail::arg<P>(n.value()))); };
  auto r = detail::partitionGo(keep, m);
  return {std::move(r.first), std::move(r.second)};
}
template <class P, class V>
[[nodiscard]] std::pair<IntMap<V>, IntMap<V>> partition(P p, const IntMap<V>& m) {
  detail::DropKey<P> g{std::move(p)};
  return partitionWithKey(std::move(g), m);
}
template <class F, class V, class E = std::remove_cvref_t<std::invoke_result_t<F&, Key, detail::ValArg<F, V>>>>
[[nodiscard]] auto mapEitherWithKey(F f, const IntMap<V>& m) {
  return detail::mapEitherImpl<false, typename detail::EitherSides<E>::left, typename detail::EitherSides<E>::right>(f, m);
}
template <class F, class V, class E = std::remove_cvref_t<std::invoke_result_t<F&, detail::ValArg<F, V>>>>
[[nodiscard]] auto mapEither(F f, const IntMap<V>& m) {
  detail::DropKey<F> g{std::move(f)};
  return detail::mapEitherImpl<false, typename detail::EitherSides<E>::left, typename detail::EitherSides<E>::right>(g, m);
}

namespace detail {

// The accumulating walk: f(acc, k, x) gives (new acc, new value). Asc visits entries in
// ascending signed order, otherwise descending. F is the client's function (its parameters
// decide what it is handed), `call` calls it. Strict evaluates each new value, then the new
// accumulator when it is a cell.
template <bool Strict, bool Asc, class W, class F, bool WithKey, class A, class V>
IntMap<W> mapAccumGo(MapI::detail::AccCall<F, WithKey>& call, A& acc, NodePtr<V> n) {
  if (n->isTip()) {
    if constexpr (zelbase::isLazy<A>) {
      auto r = call(MapI::detail::accArg<F>(acc), s(n->key()), MapI::detail::accValueArg<F, WithKey>(n->value()));
      zelbase::Lazy<W> y = storeResult<Strict, W>(std::move(r.second));
      acc = toCell<typename A::value_type>(std::move(r.first));
      if constexpr (Strict) acc.force();
      return tip<W>(n->key(), std::move(y));
    } else {
      auto r = call(acc, s(n->key()), MapI::detail::accValueArg<F, WithKey>(n->value()));
      zelbase::Lazy<W> y = storeResult<Strict, W>(std::move(r.second));
      acc = std::move(r.first);
      return tip<W>(n->key(), std::move(y));
    }
  }
  const bool swap = s(n->mask()) < 0;
  const bool leftFirst = Asc ? !swap : swap;
  if (leftFirst) {
    IntMap<W> l = mapAccumGo<Strict, Asc, W>(call, acc, n->left().node());
    IntMap<W> r = mapAccumGo<Strict, Asc, W>(call, acc, n->right().node());
    return binN(n->key(), n->mask(), std::move(l), std::move(r));
  }
  IntMap<W> r = mapAccumGo<Strict, Asc, W>(call, acc, n->right().node());
  IntMap<W> l = mapAccumGo<Strict, Asc, W>(call, acc, n->left().node());
  return binN(n->key(), n->mask(), std::move(l), std::move(r));
}

// The deferring walk: the map is built at once with the input's shape; each entry's step,
// its new value and the accumulator after it are cells, so f runs only when a new value or
// an accumulator that needs it is demanded, once per entry.
template <bool Asc, class W, class R, class F, bool WithKey, class T, class V>
IntMap<W> mapAccumDeferGo(const zelbase::detail::Shared<MapI::detail::AccCall<F, WithKey>>& call, zelbase::Lazy<T>& acc,
                          NodePtr<V> n) {
  if (n->isTip()) {
    zelbase::Lazy<R> step = MapI::detail::deferAccStep<R>(call, acc, s(n->key()), n->value());
    acc = zelbase::Lazy<T>::apply([](const R& r) { return MapI::detail::valueOrCell<T>(r.first); }, step);
    auto y = zelbase::Lazy<W>::apply([](const R& r) { return MapI::detail::valueOrCell<W>(r.second); }, step);
    return tip<W>(n->key(), std::move(y));
  }
  const bool swap = s(n->mask()) < 0;
  const bool leftFirst = Asc ? !swap : swap;
  if (leftFirst) {
    IntMap<W> l = mapAccumDeferGo<Asc, W, R>(call, acc, n->left().node());
    IntMap<W> r = mapAccumDeferGo<Asc, W, R>(call, acc, n->right().node());
    return binN(n->key(), n->mask(), std::move(l), std::move(r));
  }
  IntMap<W> r = mapAccumDeferGo<Asc, W, R>(call, acc, n->right().node());
  IntMap<W> l = mapAccumDeferGo<Asc, W, R>(call, acc, n->left().node());
  return binN(n->key(), n->mask(), std::move(l), std::move(r));
}

// A deferred accumulator (a zelbase::Lazy) under the deferring module defers every call;
// any other accumulation runs now. The value-strict one returns its accumulator evaluated.
template <bool Strict, bool Asc, bool WithKey, class F, class A, class V>
auto mapAccumImpl(F f, A a, const IntMap<V>& m) {
  using Call = MapI::detail::AccCall<F, WithKey>;
  using W = UnlazyT<typename MapI::detail::AccumResult<F, WithKey, A, Key, V>::second_type>;
  if constexpr (!Strict && zelbase::isLazy<A>) {
    using T = typename A::value_type;
    using R = MapI::detail::AccStepResult<F, WithKey, T, Key, V>;
    if (m.isNil()) return std::pair<A, IntMap<W>>(std::move(a), IntMap<W>());
    auto call = zelbase::detail::makeShared<Call>(Call{std::move(f)});
    IntMap<W> r = mapAccumDeferGo<Asc, W, R>(call, a, m.node());
    return std::pair<A, IntMap<W>>(std::move(a), std::move(r));
  } else {
    Call call{std::move(f)};
    IntMap<W> r;
    if (!m.isNil()) r = mapAccumGo<Strict, Asc, W>(call, a, m.node());
    if constexpr (Strict && zelbase::isLazy<A>) a.force();
    return std::pair<A, IntMap<W>>(std::move(a), std::move(r));
  }
}

}  // namespace detail

// Threads an accumulator through the entries in ascending key order: f(acc, k, x) gives
// (new accumulator, new value); the result is (final accumulator, map of new values). With
// a deferred accumulator (a zelbase::Lazy) nothing is called now: the map's shape is built,
// and f runs for an entry when its new value or an accumulator after it is first demanded.
// f gets the accumulator as a cell when it declares that parameter a zelbase::Lazy.
template <class F, class A, class V>
[[nodiscard]] auto mapAccumWithKey(F f, A a, const IntMap<V>& m) {
  return detail::mapAccumImpl<false, true, true>(std::move(f), std::move(a), m);
}
template <class F, class A, class V>
[[nodiscard]] auto mapAccum(F f, A a, const IntMap<V>& m) {
  return detail::mapAccumImpl<false, true, false>(std::move(f), std::move(a), m);
}
// The same in descending key order.
template <class F, class A, class V>
[[nodiscard]] auto mapAccumRWithKey(F f, A a, const IntMap<V>& m) {
  return detail::mapAccumImpl<false, false, true>(std::move(f), std::move(a), m);
}

namespace detail {

// The traversal: actions in ascending signed key order (the root's negative half first).
template <bool Strict, bool Maybe, class C, class W, class F, class V>
auto traverseGo(F& f, NodePtr<V> n) -> zelbase::Apply<C, IntMap<W>> {
  using A = zelbase::Applicative<C>;
  if (n->isTip()) {
    const std::uint64_t k = n->key();
    return zelbase::Functor<C>::fmap(
        [k](const auto& y) -> IntMap<W> {
          if constexpr (Maybe) {
            if (!y) return IntMap<W>();
            return tip<W>(k, storeResult<Strict, W>(*y));
          } else {
            return tip<W>(k, storeResult<Strict, W>(y));
          }
        },
        f(s(k), arg<F>(n->value())));
  }
  const std::uint64_t p = n->key();
  const std::uint64_t m = n->mask();
  auto build = [p, m](const IntMap<W>& l, const IntMap<W>& r) -> IntMap<W> {
    if constexpr (Maybe) return binNN(p, m, l, r);
    else
      return binN(p, m, l, r);
  };
  if (s(m) < 0) {
    auto ra = traverseGo<Strict, Maybe, C, W>(f, n->right().node());
    auto la = traverseGo<Strict, Maybe, C, W>(f, n->left().node());
    return A::liftA2([build](const IntMap<W>& r, const IntMap<W>& l) { return build(l, r); }, std::move(ra),
                     std::move(la));
  }
  auto la = traverseGo<Strict, Maybe, C, W>(f, n->left().node());
  auto ra = traverseGo<Strict, Maybe, C, W>(f, n->right().node());
  return A::liftA2(build, std::move(la), std::move(ra));
}

template <bool Strict, bool Maybe, class F, class V>
auto traverseImpl(F& f, const IntMap<V>& m) {
  using R = std::remove_cvref_t<std::invoke_result_t<F&, Key, ValArg<F, V>>>;
  using C = zelbase::ContextTag<R>;
  using Y = zelbase::ContextValue<R>;
  using W = typename std::conditional_t<Maybe, OptValueOf<Y>, std::type_identity<UnlazyT<Y>>>::type;
  if (m.isNil()) return zelbase::Applicative<C>::pure(IntMap<W>());
  return traverseGo<Strict, Maybe, C, W>(f, m.node());
}

}  // namespace detail

// f(k, x) is an action yielding the new value; the actions run in ascending key order and
// the result is the action yielding the map of new values.
template <class F, class V>
[[nodiscard]] auto traverseWithKey(F f, const IntMap<V>& m) {
  return detail::traverseImpl<false, false>(f, m);
}
template <class F, class V>
[[nodiscard]] auto traverse(F f, const IntMap<V>& m) {
  detail::DropKey<F> g{std::move(f)};
  return detail::traverseImpl<false, false>(g, m);
}
template <class F, class V>
[[nodiscard]] auto mapM(F f, const IntMap<V>& m) {
  return traverse(std::move(f), m);
}
// The stored actions run in ascending key order.
template <class V>
[[nodiscard]] auto sequenceA(const IntMap<V>& m) {
  return traverse([](const V& a) { return a; }, m);
}
template <class V>
[[nodiscard]] auto sequence(const IntMap<V>& m) {
  return sequenceA(m);
}
// The traversal that keeps the entries whose action yields a value (left deferred).
template <class F, class V>
[[nodiscard]] auto traverseMaybeWithKey(F f, const IntMap<V>& m) {
  return detail::traverseImpl<false, true>(f, m);
}

}  // namespace vorel::Data::IntMap::Internal
