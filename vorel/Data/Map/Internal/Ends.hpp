#pragma once
// Part of the module vorel::Data::Map::Internal (included by Internal.hpp): the two
// ends: deleting, viewing and updating the least and the greatest entry.
//
// The views that may be taken apart later (minView, maxViewWithKey ...) defer the removal
// and share one run of it between their parts.
//
// Recursion: one frame per level of the leftmost (rightmost) spine, at most the tree height.

#include <optional>
#include <utility>

#include "zelbase/Error.hpp"
#include "zelbase/Lazy.hpp"
#include "vorel/Data/Map/Internal/Tree.hpp"
#include "vorel/Data/Map/Internal/Lookup.hpp"
#include "vorel/Data/Map/Internal/Update.hpp"

namespace vorel::Data::Map::Internal {

template <class K, class V, class O>
[[nodiscard]] Map<K, V, O> deleteMin(const Map<K, V, O>& t) {
  if (t.isTip()) return t;
  if (t.left().isTip()) return t.right();
  return balanceR(t.key(), t.value(), deleteMin(t.left()), t.right());
}

template <class K, class V, class O>
[[nodiscard]] Map<K, V, O> deleteMax(const Map<K, V, O>& t) {
  if (t.isTip()) return t;
  if (t.right().isTip()) return t.left();
  return balanceL(t.key(), t.value(), t.left(), deleteMax(t.right()));
}

// ((least key, its value), rest). On the empty map the entry is a deferred error: only
// using it raises; the rest is the empty map.
template <class K, class V, class O>
[[nodiscard]] std::pair<zelbase::Lazy<Entry<K, V>>, Map<K, V, O>> deleteFindMin(
    const Map<K, V, O>& t, zelbase::SourceLocation where = zelbase::SourceLocation::current()) {
  if (t.isTip())
    return {zelbase::Lazy<Entry<K, V>>::defer([where]() -> Entry<K, V> {
              zelbase::raise("Map.deleteFindMin: can not return the minimal element of an empty map", where);
            }),
            t};
  MinView<K, V, O> v = minViewSure(t.key(), t.value(), t.left(), t.right());
  return {zelbase::Lazy<Entry<K, V>>(Entry<K, V>(v.key, v.value)), v.rest};
}

template <class K, class V, class O>
[[nodiscard]] std::pair<zelbase::Lazy<Entry<K, V>>, Map<K, V, O>> deleteFindMax(
    const Map<K, V, O>& t, zelbase::SourceLocation where = zelbase::SourceLocation::current()) {
  if (t.isTip())
    return {zelbase::Lazy<Entry<K, V>>::defer([where]() -> Entry<K, V> {
              zelbase::raise("Map.deleteFindMax: can not return the maximal element of an empty map", where);
            }),
            t};
  MaxView<K, V, O> v = maxViewSure(t.key(), t.value(), t.left(), t.right());
  return {zelbase::Lazy<Entry<K, V>>(Entry<K, V>(v.key, v.value)), v.rest};
}

// No value for the empty map; otherwise ((least key, value), rest), computed on first use.
template <class K, class V, class O>
[[nodiscard]] std::optional<zelbase::Lazy<std::pair<Entry<K, V>, Map<K, V, O>>>> minViewWithKey(const Map<K, V, O>& t) {
  using R = std::pair<Entry<K, V>, Map<K, V, O>>;
  if (t.isTip()) return std::nullopt;
  return zelbase::Lazy<R>::defer([t] {
    MinView<K, V, O> v = minViewSure(t.key(), t.value(), t.left(), t.right());
    return R(Entry<K, V>(v.key, v.value), v.rest);
  });
}

template <class K, class V, class O>
[[nodiscard]] std::optional<zelbase::Lazy<std::pair<Entry<K, V>, Map<K, V, O>>>> maxViewWithKey(const Map<K, V, O>& t) {
  using R = std::pair<Entry<K, V>, Map<K, V, O>>;
  if (t.isTip()) return std::nullopt;
  return zelbase::Lazy<R>::defer([t] {
    MaxView<K, V, O> v = maxViewSure(t.key(), t.value(), t.left(), t.right());
    return R(Entry<K, V>(v.key, v.value), v.rest);
  });
}

// No value for the empty map; otherwise (least key's value, rest), both deferred and
// sharing one run of the removal.
template <class K, class V, class O>
[[nodiscard]] std::optional<std::pair<zelbase::Lazy<V>, zelbase::Lazy<Map<K, V, O>>>> minView(const Map<K, V, O>& t) {
  if (t.isTip()) return std::nullopt;
  auto view = zelbase::Lazy<MinView<K, V, O>>::defer(
      [t] { return minViewSure(t.key(), t.value(), t.left(), t.right()); });
  return std::pair<zelbase::Lazy<V>, zelbase::Lazy<Map<K, V, O>>>(
      zelbase::Lazy<V>::apply([](const MinView<K, V, O>& v) { return v.value; }, view),
      zelbase::Lazy<Map<K, V, O>>::apply([](const MinView<K, V, O>& v) { return v.rest; }, view));
}

template <class K, class V, class O>
[[nodiscard]] std::optional<std::pair<zelbase::Lazy<V>, zelbase::Lazy<Map<K, V, O>>>> maxView(const Map<K, V, O>& t) {
  if (t.isTip()) return std::nullopt;
  auto view = zelbase::Lazy<MaxView<K, V, O>>::defer(
      [t] { return maxViewSure(t.key(), t.value(), t.left(), t.right()); });
  return std::pair<zelbase::Lazy<V>, zelbase::Lazy<Map<K, V, O>>>(
      zelbase::Lazy<V>::apply([](const MaxView<K, V, O>& v) { return v.value; }, view),
      zelbase::Lazy<Map<K, V, O>>::apply([](const MaxView<K, V, O>& v) { return v.rest; }, view));
}

template <class K, class V, class O, class F>
[[nodiscard]] Map<K, V, O> updateMinWithKey(F f, const Map<K, V, O>& t) {
  if (t.isTip()) return t;
  if (t.left().isTip()) {
    std::optional<zelbase::Lazy<V>> r = detail::toOptCell<V>(f(t.key(), detail::arg<F>(t.value())));
    if (!r) return t.right();
    return makeBin(t.size(), t.key(), std::move(*r), Map<K, V, O>(), t.right());
  }
  return balanceR(t.key(), t.value(), updateMinWithKey(f, t.left()), t.right());
}

template <class K, class V, class O, class F>
[[nodiscard]] Map<K, V, O> updateMaxWithKey(F f, const Map<K, V, O>& t) {
  if (t.isTip()) return t;
  if (t.right().isTip()) {
    std::optional<zelbase::Lazy<V>> r = detail::toOptCell<V>(f(t.key(), detail::arg<F>(t.value())));
    if (!r) return t.left();
    return makeBin(t.size(), t.key(), std::move(*r), t.left(), Map<K, V, O>());
  }
  return balanceL(t.key(), t.value(), t.left(), updateMaxWithKey(f, t.right()));
}

template <class K, class V, class O, class F>
[[nodiscard]] Map<K, V, O> updateMin(F f, const Map<K, V, O>& t) {
  if (t.isTip()) return t;
  if (t.left().isTip()) {
    std::optional<zelbase::Lazy<V>> r = detail::toOptCell<V>(f(detail::arg<F>(t.value())));
    if (!r) return t.right();
    return makeBin(t.size(), t.key(), std::move(*r), Map<K, V, O>(), t.right());
  }
  return balanceR(t.key(), t.value(), updateMin(f, t.left()), t.right());
}

template <class K, class V, class O, class F>
[[nodiscard]] Map<K, V, O> updateMax(F f, const Map<K, V, O>& t) {
  if (t.isTip()) return t;
  if (t.right().isTip()) {
    std::optional<zelbase::Lazy<V>> r = detail::toOptCell<V>(f(detail::arg<F>(t.value())));
    if (!r) return t.left();
    return makeBin(t.size(), t.key(), std::move(*r), t.left(), Map<K, V, O>());
  }
  return balanceL(t.key(), t.value(), t.left(), updateMax(f, t.right()));
}

}  // namespace vorel::Data::Map::Internal
