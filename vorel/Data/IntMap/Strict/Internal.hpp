#pragma once
// The value-strict twins of the integer map's value-storing operations. They work on the
// same IntMap type, with the same descents and node builders as the operations of
// vorel::Data::IntMap::Internal, and store only evaluated values: a value a twin is given
// or computes is evaluated before the leaf that holds it is built, and a client combining or
// updating function is applied at once instead of being stored deferred. A value that is
// only passed to a client function is not evaluated by the map.
//
// Every other operation of vorel::Data::IntMap::Internal serves this module too: qualified
// lookup finds it through the using-directive below, while a twin declared here hides its
// lazy namesake.
//
// Differences beyond the evaluation points: adjust, adjustWithKey, update, updateWithKey and
// updateLookupWithKey test prefixes on the way down (a Bin that cannot hold the key is
// returned as it is); map and mapWithKey call f in trie order (the non-negative keys first
// in a map of mixed signs); fromList evaluates every value of its list, also one a later
// pair replaces; fromAscList never evaluates the earlier values of a run of equal keys.

#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "vorel/Data/IntMap/Internal.hpp"
#include "vorel/Data/IntMap/Internal/MergeWalk.hpp"

#include "zelbase/Internal/Ranges.hpp"

namespace vorel::Data::IntMap::Strict::Internal {

using namespace vorel::Data::IntMap::Internal;
namespace II = vorel::Data::IntMap::Internal;

// --- one entry and point updates ----------------------------------------------------------

// The value is evaluated, then the leaf built.
template <class V>
[[nodiscard]] IntMap<V> singleton(Key k, std::type_identity_t<zelbase::Lazy<V>> x) {
  return II::detail::tip<V>(natFromInt(k), II::detail::strictCell(x));
}
template <class V>
  requires(!zelbase::isLazy<V>)
[[nodiscard]] IntMap<V> singleton(Key k, V x) {
  return II::detail::tip<V>(natFromInt(k), zelbase::Lazy<V>(std::move(x)));
}

template <class V>
[[nodiscard]] IntMap<V> insert(Key k, const std::type_identity_t<zelbase::Lazy<V>>& x, const IntMap<V>& m) {
  zelbase::Lazy<V> c = II::detail::strictCell(x);
  auto present = [&](NodePtr<V>) { return c; };
  return II::detail::insertGo<false>(natFromInt(k), c, m, present);
}
// The same on a map the caller gives up: nodes on the key's path that nobody else holds
// are updated in place instead of copied. The argument is left empty, or as it was when
// the update throws.
template <class V>
[[nodiscard]] IntMap<V> insert(Key k, const std::type_identity_t<zelbase::Lazy<V>>& x, IntMap<V>&& m) {
  zelbase::Lazy<V> c = II::detail::strictCell(x);
  auto present = [&](NodePtr<V>) { return c; };
  II::detail::insertOwned<false>(natFromInt(k), c, m, present);
  return std::move(m);
}
// An absent key stores x evaluated; a present one f(k, x, old) computed now and evaluated.
template <class V, class F>
[[nodiscard]] IntMap<V> insertWithKey(F f, Key k, const std::type_identity_t<zelbase::Lazy<V>>& x,
                                      const IntMap<V>& m) {
  return II::detail::insertWithKeyImpl<true>(f, k, x, m);
}
template <class V, class F>
[[nodiscard]] IntMap<V> insertWith(F f, Key k, const std::type_identity_t<zelbase::Lazy<V>>& x, const IntMap<V>& m) {
  II::detail::DropKey<F> g{std::move(f)};
  return II::detail::insertWithKeyImpl<true>(g, k, x, m);
}
template <class V, class F>
[[nodiscard]] std::pair<std::optional<zelbase::Lazy<V>>, IntMap<V>> insertLookupWithKey(
    F f, Key k, const std::type_identity_t<zelbase::Lazy<V>>& x, const IntMap<V>& m) {
  NodePtr<V> old = II::detail::findNode(natFromInt(k), m.node());
  std::optional<zelbase::Lazy<V>> o;
  if (old) o = old->value();
  return {std::move(o), II::detail::insertWithKeyImpl<true>(f, k, x, m)};
}

template <class V, class F>
[[nodiscard]] IntMap<V> adjustWithKey(F f, Key k, const IntMap<V>& m) {
  auto change = [&](NodePtr<V> n) {
    return std::optional<zelbase::Lazy<V>>(II::detail::storeResult<true, V>(f(k, II::detail::arg<F>(n.value()))));
  };
  return II::detail::updateGo<true, false>(natFromInt(k), m, change);
}
template <class V, class F>
[[nodiscard]] IntMap<V> adjust(F f, Key k, const IntMap<V>& m) {
  auto change = [&](NodePtr<V> n) {
    return std::optional<zelbase::Lazy<V>>(II::detail::storeResult<true, V>(f(II::detail::arg<F>(n.value()))));
  };
  return II::detail::updateGo<true, false>(natFromInt(k), m, change);
}

namespace detail {
template <class V, class R>
std::optional<zelbase::Lazy<V>> strictOpt(R&& r) {
  if (!r) return std::nullopt;
  return II::detail::storeResult<true, V>(*std::forward<R>(r));
}
}  // namespace detail

template <class V, class F>
[[nodiscard]] IntMap<V> updateWithKey(F f, Key k, const IntMap<V>& m) {
  auto change = [&](NodePtr<V> n) { return detail::strictOpt<V>(f(k, II::detail::arg<F>(n.value()))); };
  return II::detail::updateGo<true, true>(natFromInt(k), m, change);
}
template <class V, class F>
[[nodiscard]] IntMap<V> update(F f, Key k, const IntMap<V>& m) {
  auto change = [&](NodePtr<V> n) { return detail::strictOpt<V>(f(II::detail::arg<F>(n.value()))); };
  return II::detail::updateGo<true, true>(natFromInt(k), m, change);
}
template <class V, class F>
[[nodiscard]] std::pair<std::optional<zelbase::Lazy<V>>, IntMap<V>> updateLookupWithKey(F f, Key k,
                                                                                        const IntMap<V>& m) {
  std::optional<zelbase::Lazy<V>> old;
  auto change = [&](NodePtr<V> n) {
    old = n.value();
    return detail::strictOpt<V>(f(k, II::detail::arg<F>(n.value())));
  };
  IntMap<V> r = II::detail::updateGo<true, true>(natFromInt(k), m, change);
  return {std::move(old), std::move(r)};
}
template <class V, class F>
[[nodiscard]] IntMap<V> alter(F f, Key k, const IntMap<V>& m) {
  auto decide = [&](std::optional<zelbase::Lazy<V>> c) { return detail::strictOpt<V>(f(II::detail::optArg<F>(c))); };
  return II::detail::alterGo(natFromInt(k), m, decide);
}
template <class V, class F>
[[nodiscard]] auto alterF(F f, Key k, const IntMap<V>& m) {
  return II::detail::alterFImpl<true>(f, k, m);
}

template <class F, class V>
[[nodiscard]] IntMap<V> updateMinWithKey(F f, const IntMap<V>& m,
                                         zelbase::SourceLocation where = zelbase::SourceLocation::current()) {
  return II::detail::updateExtremeImpl<true, false, true>(f, m, where);
}
template <class F, class V>
[[nodiscard]] IntMap<V> updateMaxWithKey(F f, const IntMap<V>& m,
                                         zelbase::SourceLocation where = zelbase::SourceLocation::current()) {
  return II::detail::updateExtremeImpl<true, true, true>(f, m, where);
}
template <class F, class V>
[[nodiscard]] IntMap<V> updateMin(F f, const IntMap<V>& m, zelbase::SourceLocation where = zelbase::SourceLocation::current()) {
  return II::detail::updateExtremeImpl<true, false, false>(f, m, where);
}
template <class F, class V>
[[nodiscard]] IntMap<V> updateMax(F f, const IntMap<V>& m, zelbase::SourceLocation where = zelbase::SourceLocation::current()) {
  return II::detail::updateExtremeImpl<true, true, false>(f, m, where);
}

// --- construction -----------------------------------------------------------------------

// Every value of the list is evaluated just before its pair is inserted.
template <class V = II::detail::Deduce, zelbase::InputRange R, class W = II::detail::ValueFor<V, R>>
[[nodiscard]] IntMap<W> fromList(R&& xs) {
  return II::detail::fromListImpl<true, W>(std::forward<R>(xs));
}
template <class V>
[[nodiscard]] IntMap<V> fromList(std::initializer_list<std::pair<Key, zelbase::Lazy<V>>> xs) {
  return II::detail::fromListImpl<true, V>(xs);
}
template <class V = II::detail::Deduce, class F, zelbase::InputRange R, class W = II::detail::ValueFor<V, R>>
[[nodiscard]] IntMap<W> fromListWithKey(F f, R&& xs) {
  return II::detail::insertAll<true>(f, II::detail::entriesOf<W>(xs));
}
template <class V, class F>
[[nodiscard]] IntMap<V> fromListWithKey(F f, std::initializer_list<std::pair<Key, zelbase::Lazy<V>>> xs) {
  return II::detail::insertAll<true>(f, II::detail::entriesOf<V>(xs));
}
template <class V = II::detail::Deduce, class F, zelbase::InputRange R, class W = II::detail::ValueFor<V, R>>
[[nodiscard]] IntMap<W> fromListWith(F f, R&& xs) {
  II::detail::DropKey<F> g{std::move(f)};
  return II::detail::insertAll<true>(g, II::detail::entriesOf<W>(xs));
}
template <class V, class F>
[[nodiscard]] IntMap<V> fromListWith(F f, std::initializer_list<std::pair<Key, zelbase::Lazy<V>>> xs) {
  II::detail::DropKey<F> g{std::move(f)};
  return II::detail::insertAll<true>(g, II::detail::entriesOf<V>(xs));
}
template <class V = II::detail::Deduce, class F, zelbase::InputRange R, class W = II::detail::ValueFor<V, R>>
[[nodiscard]] IntMap<W> fromAscListWithKey(F f, R&& xs) {
  return II::detail::fromMonoList<true>(f, Nondistinct, II::detail::entriesOf<W>(xs));
}
template <class V, class F>
[[nodiscard]] IntMap<V> fromAscListWithKey(F f, std::initializer_list<std::pair<Key, zelbase::Lazy<V>>> xs) {
  return II::detail::fromMonoList<true>(f, Nondistinct, II::detail::entriesOf<V>(xs));
}
template <class V = II::detail::Deduce, class F, zelbase::InputRange R, class W = II::detail::ValueFor<V, R>>
[[nodiscard]] IntMap<W> fromAscListWith(F f, R&& xs) {
  II::detail::DropKey<F> g{std::move(f)};
  return II::detail::fromMonoList<true>(g, Nondistinct, II::detail::entriesOf<W>(xs));
}
template <class V, class F>
[[nodiscard]] IntMap<V> fromAscListWith(F f, std::initializer_list<std::pair<Key, zelbase::Lazy<V>>> xs) {
  II::detail::DropKey<F> g{std::move(f)};
  return II::detail::fromMonoList<true>(g, Nondistinct, II::detail::entriesOf<V>(xs));
}
template <class V = II::detail::Deduce, zelbase::InputRange R, class W = II::detail::ValueFor<V, R>>
[[nodiscard]] IntMap<W> fromAscList(R&& xs) {
  II::detail::KeepLater<W> f;
  return II::detail::fromMonoList<true>(f, Nondistinct, II::detail::entriesOf<W>(xs));
}
template <class V>
[[nodiscard]] IntMap<V> fromAscList(std::initializer_list<std::pair<Key, zelbase::Lazy<V>>> xs) {
  II::detail::KeepLater<V> f;
  return II::detail::fromMonoList<true>(f, Nondistinct, II::detail::entriesOf<V>(xs));
}
template <class V = II::detail::Deduce, zelbase::InputRange R, class W = II::detail::ValueFor<V, R>>
[[nodiscard]] IntMap<W> fromDistinctAscList(R&& xs) {
  II::detail::KeepLater<W> f;
  return II::detail::fromMonoList<true>(f, Distinct, II::detail::entriesOf<W>(xs));
}
template <class V>
[[nodiscard]] IntMap<V> fromDistinctAscList(std::initializer_list<std::pair<Key, zelbase::Lazy<V>>> xs) {
  II::detail::KeepLater<V> f;
  return II::detail::fromMonoList<true>(f, Distinct, II::detail::entriesOf<V>(xs));
}
template <class C, class G, class V>
[[nodiscard]] IntMap<V> mapKeysWith(C c, G g, const IntMap<V>& m) {
  II::detail::DropKey<C> f{std::move(c)};
  return II::detail::insertAll<true>(f, II::detail::rekeyed(g, m));
}
// f is called for each member while the map is built, and its result evaluated.
template <class F>
[[nodiscard]] auto fromSet(F f, const IntSet& set) {
  return II::detail::fromSetImpl<true>(f, set);
}

// --- mapping, filtering, accumulation, traversal ---------------------------------------

template <class F, class V, class W = II::detail::ResultValue<F, II::detail::ValArg<F, V>>>
[[nodiscard]] IntMap<W> map(F f, const IntMap<V>& m) {
  return II::detail::mapImpl<true, false, W>(f, m);
}
template <class F, class V, class W = II::detail::ResultValue<F, Key, II::detail::ValArg<F, V>>>
[[nodiscard]] IntMap<W> mapWithKey(F f, const IntMap<V>& m) {
  return II::detail::mapImpl<true, true, W>(f, m);
}
template <class F, class V, class W = II::detail::OptValue<std::invoke_result_t<F&, Key, II::detail::ValArg<F, V>>>>
[[nodiscard]] IntMap<W> mapMaybeWithKey(F f, const IntMap<V>& m) {
  return II::detail::mapMaybeImpl<true, W>(f, m);
}
template <class F, class V, class W = II::detail::OptValue<std::invoke_result_t<F&, II::detail::ValArg<F, V>>>>
[[nodiscard]] IntMap<W> mapMaybe(F f, const IntMap<V>& m) {
  II::detail::DropKey<F> g{std::move(f)};
  return II::detail::mapMaybeImpl<true, W>(g, m);
}
template <class F, class V, class E = std::remove_cvref_t<std::invoke_result_t<F&, Key, II::detail::ValArg<F, V>>>>
[[nodiscard]] auto mapEitherWithKey(F f, const IntMap<V>& m) {
  return II::detail::mapEitherImpl<true, typename II::detail::EitherSides<E>::left,
                                   typename II::detail::EitherSides<E>::right>(f, m);
}
template <class F, class V, class E = std::remove_cvref_t<std::invoke_result_t<F&, II::detail::ValArg<F, V>>>>
[[nodiscard]] auto mapEither(F f, const IntMap<V>& m) {
  II::detail::DropKey<F> g{std::move(f)};
  return II::detail::mapEitherImpl<true, typename II::detail::EitherSides<E>::left,
                                   typename II::detail::EitherSides<E>::right>(g, m);
}
// The whole walk now: each new value evaluated, then the new accumulator (a zelbase::Lazy
// one is forced); the accumulator is returned evaluated, on the empty map too.
template <class F, class A, class V>
[[nodiscard]] auto mapAccumWithKey(F f, A a, const IntMap<V>& m) {
  return II::detail::mapAccumImpl<true, true, true>(std::move(f), std::move(a), m);
}
template <class F, class A, class V>
[[nodiscard]] auto mapAccum(F f, A a, const IntMap<V>& m) {
  return II::detail::mapAccumImpl<true, true, false>(std::move(f), std::move(a), m);
}
template <class F, class A, class V>
[[nodiscard]] auto mapAccumRWithKey(F f, A a, const IntMap<V>& m) {
  return II::detail::mapAccumImpl<true, false, true>(std::move(f), std::move(a), m);
}
template <class F, class V>
[[nodiscard]] auto traverseWithKey(F f, const IntMap<V>& m) {
  return II::detail::traverseImpl<true, false>(f, m);
}
// The entries whose action yields a value, evaluated before its leaf is built.
template <class F, class V>
[[nodiscard]] auto traverseMaybeWithKey(F f, const IntMap<V>& m) {
  return II::detail::traverseImpl<true, true>(f, m);
}

// --- combining two maps ------------------------------------------------------------------

// f(k, x, y) is applied when the two leaves meet (left halves before right halves where
// both maps reach) and its result evaluated before the leaf is built.
template <class F, class A>
[[nodiscard]] IntMap<A> unionWithKey(F f, const IntMap<A>& t1, const IntMap<A>& t2) {
  return II::detail::unionWithKeyImpl<true, F, A, A>(f, t1, t2);
}
template <class F, class A>
[[nodiscard]] IntMap<A> unionWith(F f, const IntMap<A>& t1, const IntMap<A>& t2) {
  II::detail::DropKey<F> g{std::move(f)};
  return II::detail::unionWithKeyImpl<true, II::detail::DropKey<F>, A, A>(g, t1, t2);
}
template <class F, zelbase::InputRange R, class M = std::remove_cvref_t<zelbase::RangeReference<R>>>
[[nodiscard]] M unionsWith(F f, R&& maps) {
  M acc;
  for (const auto& m : maps) acc = Strict::Internal::unionWith(f, acc, m);
  return acc;
}
template <class F, class A>
[[nodiscard]] IntMap<A> unionsWith(F f, std::initializer_list<IntMap<A>> maps) {
  IntMap<A> acc;
  for (const auto& m : maps) acc = Strict::Internal::unionWith(f, acc, m);
  return acc;
}
// f is applied when the leaves meet (right halves before left halves) and its result
// evaluated.
template <class F, class A, class B, class C = II::detail::Combined<F, A, B>>
[[nodiscard]] IntMap<C> intersectionWithKey(F f, const IntMap<A>& t1, const IntMap<B>& t2) {
  return II::detail::intersectionWithKeyImpl<true, C>(f, t1, t2);
}
template <class F, class A, class B, class C = II::detail::ResultValue<F, II::detail::ValArg<F, A>, II::detail::ValArg<F, B>>>
[[nodiscard]] IntMap<C> intersectionWith(F f, const IntMap<A>& t1, const IntMap<B>& t2) {
  II::detail::DropKey<F> g{std::move(f)};
  return II::detail::intersectionWithKeyImpl<true, C>(g, t1, t2);
}
template <class F, class A, class B>
[[nodiscard]] IntMap<A> differenceWithKey(F f, const IntMap<A>& t1, const IntMap<B>& t2) {
  return II::detail::differenceWithKeyImpl<true>(f, t1, t2);
}
template <class F, class A, class B>
[[nodiscard]] IntMap<A> differenceWith(F f, const IntMap<A>& t1, const IntMap<B>& t2) {
  II::detail::DropKey<F> g{std::move(f)};
  return II::detail::differenceWithKeyImpl<true>(g, t1, t2);
}
template <class F, class G1, class G2, class A, class B, class C = II::detail::CombinedMaybe<F, A, B>>
[[nodiscard]] IntMap<C> mergeWithKey(F f, G1 only1, G2 only2, const IntMap<A>& t1, const IntMap<B>& t2) {
  return II::detail::mergeWithKeyImpl<true, C>(f, only1, only2, t1, t2);
}

}  // namespace vorel::Data::IntMap::Strict::Internal
