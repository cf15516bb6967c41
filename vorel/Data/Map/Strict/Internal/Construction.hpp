#pragma once
// Part of the module vorel::Data::Map::Strict::Internal (included by Internal.hpp): the value-strict
// builders from lists (fromList, fromListWith, the ascending and descending builders),
// from sets (fromSet, fromArgSet), and their forms that take the key and value types from
// the list.
//
// Every value is evaluated as its pair is read, except the earlier values of a run of equal
// keys in the ascending and descending builders.
//
// Recursion: none along the list; as the lazy module's builders.

#include <vector>
#include <optional>
#include <type_traits>
#include <utility>

#include "zelbase/Internal/Ranges.hpp"
#include "zelbase/Lazy.hpp"
#include "vorel/Data/Map/Internal.hpp"
#include "vorel/Data/Map/Strict/Internal/Updates.hpp"

namespace vorel::Data::Map::Strict::Internal {

// --- builders -----------------------------------------------------------------------------

// Every value evaluated, also one that a later pair with the same key replaces.
template <class K, class V, class O = zelbase::Ord<K>, zelbase::InputRange R>
[[nodiscard]] Map<K, V, O> fromList(R&& xs) {
  return MI::detail::fromListRange<K, V, O>(Strictness::Strict, std::forward<R>(xs));
}
template <zelbase::InputRange R>
[[nodiscard]] auto fromList(R&& xs) {
  using K = MI::detail::RangeKey<R>;
  using V = MI::detail::RangeValue<R>;
  return Strict::Internal::fromList<K, V, zelbase::Ord<K>>(std::forward<R>(xs));
}
template <class K, class V, class O = zelbase::Ord<K>>
[[nodiscard]] Map<K, V, O> fromList(std::initializer_list<std::pair<K, V>> xs) {
  return Strict::Internal::fromList<K, V, O>(std::vector<std::pair<K, V>>(xs));
}
template <class K, class V, class O = zelbase::Ord<K>, zelbase::InputRange R>
[[nodiscard]] Map<K, V, O> fromListN(std::int64_t, R&& xs) {
  return Strict::Internal::fromList<K, V, O>(std::forward<R>(xs));
}
template <class K, class V, class O = zelbase::Ord<K>, class F, zelbase::InputRange R>
[[nodiscard]] Map<K, V, O> fromListWithKey(F f, R&& xs) {
  return MI::detail::fromListWithKeyEntries<K, V, O>(Strictness::Strict, f, MI::detail::entriesOf<K, V>(std::forward<R>(xs)));
}
template <class K, class V, class O = zelbase::Ord<K>, class F, zelbase::InputRange R>
[[nodiscard]] Map<K, V, O> fromListWith(F f, R&& xs) {
  MI::detail::DropKey2<F, K, V> g{std::move(f)};
  return MI::detail::fromListWithKeyEntries<K, V, O>(Strictness::Strict, g, MI::detail::entriesOf<K, V>(std::forward<R>(xs)));
}

// A run of equal keys keeps its last pair; the earlier values of the run are not evaluated.
template <class K, class V, class O = zelbase::Ord<K>, zelbase::InputRange R>
[[nodiscard]] Map<K, V, O> fromAscList(R&& xs) {
  return MI::detail::fromOrderedWith<K, V, O, true>(Strictness::Strict, MI::detail::entriesOf<K, V>(std::forward<R>(xs)),
                                                    [](const Entry<K, V>& later, const Entry<K, V>&) { return later; });
}
template <class K, class V, class O = zelbase::Ord<K>, zelbase::InputRange R>
[[nodiscard]] Map<K, V, O> fromDescList(R&& xs) {
  return MI::detail::fromOrderedWith<K, V, O, false>(Strictness::Strict, MI::detail::entriesOf<K, V>(std::forward<R>(xs)),
                                                     [](const Entry<K, V>& later, const Entry<K, V>&) { return later; });
}
// f applied at once while a run is collapsed, its result evaluated.
template <class K, class V, class O = zelbase::Ord<K>, class F, zelbase::InputRange R>
[[nodiscard]] Map<K, V, O> fromAscListWithKey(F f, R&& xs) {
  return MI::detail::fromOrderedWith<K, V, O, true>(
      Strictness::Strict, MI::detail::entriesOf<K, V>(std::forward<R>(xs)),
      [&f](const Entry<K, V>& later, const Entry<K, V>& acc) { return MI::detail::combineWithKey<K, V>(Strictness::Strict, f, later, acc); });
}
template <class K, class V, class O = zelbase::Ord<K>, class F, zelbase::InputRange R>
[[nodiscard]] Map<K, V, O> fromAscListWith(F f, R&& xs) {
  MI::detail::DropKey2<F, K, V> g{std::move(f)};
  return Strict::Internal::fromAscListWithKey<K, V, O>(std::move(g), std::forward<R>(xs));
}
template <class K, class V, class O = zelbase::Ord<K>, class F, zelbase::InputRange R>
[[nodiscard]] Map<K, V, O> fromDescListWithKey(F f, R&& xs) {
  return MI::detail::fromOrderedWith<K, V, O, false>(
      Strictness::Strict, MI::detail::entriesOf<K, V>(std::forward<R>(xs)),
      [&f](const Entry<K, V>& later, const Entry<K, V>& acc) { return MI::detail::combineWithKey<K, V>(Strictness::Strict, f, later, acc); });
}
template <class K, class V, class O = zelbase::Ord<K>, class F, zelbase::InputRange R>
[[nodiscard]] Map<K, V, O> fromDescListWith(F f, R&& xs) {
  MI::detail::DropKey2<F, K, V> g{std::move(f)};
  return Strict::Internal::fromDescListWithKey<K, V, O>(std::move(g), std::forward<R>(xs));
}
template <class K, class V, class O = zelbase::Ord<K>, zelbase::InputRange R>
[[nodiscard]] Map<K, V, O> fromDistinctAscList(R&& xs) {
  return MI::detail::fromDistinctEntries<K, V, O, true>(Strictness::Strict, std::forward<R>(xs));
}
template <class K, class V, class O = zelbase::Ord<K>, zelbase::InputRange R>
[[nodiscard]] Map<K, V, O> fromDistinctDescList(R&& xs) {
  return MI::detail::fromDistinctEntries<K, V, O, false>(Strictness::Strict, std::forward<R>(xs));
}

// The same builders with the key and value types taken from the list (default ordering).
template <class F, zelbase::InputRange R>
[[nodiscard]] auto fromListWith(F f, R&& xs) {
  using K = MI::detail::RangeKey<R>;
  return Strict::Internal::fromListWith<K, MI::detail::RangeValue<R>, zelbase::Ord<K>>(std::move(f), std::forward<R>(xs));
}
template <class F, zelbase::InputRange R>
[[nodiscard]] auto fromListWithKey(F f, R&& xs) {
  using K = MI::detail::RangeKey<R>;
  return Strict::Internal::fromListWithKey<K, MI::detail::RangeValue<R>, zelbase::Ord<K>>(std::move(f), std::forward<R>(xs));
}
template <zelbase::InputRange R>
[[nodiscard]] auto fromAscList(R&& xs) {
  using K = MI::detail::RangeKey<R>;
  return Strict::Internal::fromAscList<K, MI::detail::RangeValue<R>, zelbase::Ord<K>>(std::forward<R>(xs));
}
template <zelbase::InputRange R>
[[nodiscard]] auto fromDescList(R&& xs) {
  using K = MI::detail::RangeKey<R>;
  return Strict::Internal::fromDescList<K, MI::detail::RangeValue<R>, zelbase::Ord<K>>(std::forward<R>(xs));
}
template <zelbase::InputRange R>
[[nodiscard]] auto fromDistinctAscList(R&& xs) {
  using K = MI::detail::RangeKey<R>;
  return Strict::Internal::fromDistinctAscList<K, MI::detail::RangeValue<R>, zelbase::Ord<K>>(std::forward<R>(xs));
}
template <zelbase::InputRange R>
[[nodiscard]] auto fromDistinctDescList(R&& xs) {
  using K = MI::detail::RangeKey<R>;
  return Strict::Internal::fromDistinctDescList<K, MI::detail::RangeValue<R>, zelbase::Ord<K>>(std::forward<R>(xs));
}

// f applied to each element (node before its subtrees) and evaluated.
template <class F, class K, class O, class W = sdetail::UnlazyT<std::invoke_result_t<F&, const K&>>>
[[nodiscard]] Map<K, W, O> fromSet(F f, const vorel::Data::Set::Internal::Set<K, O>& s) {
  return MI::detail::fromSetGo<K, W, O>(Strictness::Strict, f, s);
}
template <class K, class B, class OA, class O = zelbase::Ord<K>>
[[nodiscard]] Map<K, sdetail::UnlazyT<B>, O> fromArgSet(const vorel::Data::Set::Internal::Set<Arg<K, B>, OA>& s) {
  return MI::detail::fromArgSetGo<K, sdetail::UnlazyT<B>, O>(Strictness::Strict, s);
}
template <class K, class V, class O>
[[nodiscard]] Map<K, V, O> fromArgSet(const ArgSet<K, V, O>& s) {
  return MI::detail::fromArgSetGo<K, V, O>(Strictness::Strict, s);
}

}  // namespace vorel::Data::Map::Strict::Internal
