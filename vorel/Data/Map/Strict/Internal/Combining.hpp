#pragma once
// Part of the module vorel::Data::Map::Strict::Internal (included by Internal.hpp): the value-strict
// operations on two maps: unionWith, intersectionWith, differenceWith and mergeWithKey.
//
// The combining function is applied at once, after both halves of a split are done, and
// its result evaluated before it is stored.
//
// Recursion: as the lazy module's set operations, at most the sum of the two heights.

#include <optional>
#include <type_traits>
#include <utility>

#include "zelbase/Internal/Ranges.hpp"
#include "zelbase/Lazy.hpp"
#include "vorel/Data/Map/Internal.hpp"
#include "vorel/Data/Map/Strict/Internal/Updates.hpp"

namespace vorel::Data::Map::Strict::Internal {

// --- combining ----------------------------------------------------------------------------

namespace sdetail {

// g(key1, value1 cell, value2 cell) gives the evaluated combined cell.
template <class K, class V, class O, class G>
[[nodiscard]] Map<K, V, O> unionWithGo(G& g, const Map<K, V, O>& t1, const Map<K, V, O>& t2) {
  if (t2.isTip()) return t1;
  if (MI::detail::isSingle(t2)) {
    const zelbase::Lazy<V>& x = t2.value();
    auto present = [&](const Node<K, V, O>& n) { return std::pair<K, zelbase::Lazy<V>>(n.key, g(n.key, n.value, x)); };
    return insertWithGo(t2.key(), x, t1, present);
  }
  if (t1.isTip()) return t2;
  if (MI::detail::isSingle(t1)) {
    const K& k = t1.key();
    const zelbase::Lazy<V>& x = t1.value();
    auto present = [&](const Node<K, V, O>& n) { return std::pair<K, zelbase::Lazy<V>>(k, g(k, x, n.value)); };
    return insertWithGo(k, x, t2, present);
  }
  MI::detail::SplitLookup<K, V, O> s = MI::detail::splitLookupGo(t1.key(), t2);
  zelbase::Lazy<V> x = s.found ? g(t1.key(), t1.value(), *s.found) : strictCell(t1.value());
  Map<K, V, O> r = unionWithGo(g, t1.right(), s.upper);
  Map<K, V, O> l = unionWithGo(g, t1.left(), s.lower);
  return MI::link(t1.key(), x, std::move(l), std::move(r));
}

template <class K, class V, class W, class X, class O, class G>
[[nodiscard]] Map<K, X, O> intersectionWithGo(G& g, const Map<K, V, O>& t1, const Map<K, W, O>& t2) {
  if (t1.isTip() || t2.isTip()) return Map<K, X, O>();
  MI::detail::SplitLookup<K, W, O> s = MI::detail::splitLookupGo(t1.key(), t2);
  Map<K, X, O> l = intersectionWithGo<K, V, W, X, O>(g, t1.left(), s.lower);
  Map<K, X, O> r = intersectionWithGo<K, V, W, X, O>(g, t1.right(), s.upper);
  if (!s.found) return MI::link2(std::move(l), std::move(r));
  return MI::link(t1.key(), g(t1.key(), t1.value(), *s.found), std::move(l), std::move(r));
}

}  // namespace sdetail

// All keys of both; on equal keys the first map's key and f(x1, x2) evaluated.
template <class K, class V, class O, class F>
[[nodiscard]] Map<K, V, O> unionWith(F f, const Map<K, V, O>& t1, const Map<K, V, O>& t2) {
  auto g = [&](const K&, const zelbase::Lazy<V>& a, const zelbase::Lazy<V>& b) {
    return sdetail::strictOf<V>(f(sdetail::arg<F>(a), sdetail::arg<F>(b)));
  };
  return sdetail::unionWithGo(g, t1, t2);
}
template <class K, class V, class O, class F>
[[nodiscard]] Map<K, V, O> unionWithKey(F f, const Map<K, V, O>& t1, const Map<K, V, O>& t2) {
  auto g = [&](const K& k, const zelbase::Lazy<V>& a, const zelbase::Lazy<V>& b) {
    return sdetail::strictOf<V>(f(k, sdetail::arg<F>(a), sdetail::arg<F>(b)));
  };
  return sdetail::unionWithGo(g, t1, t2);
}
template <class F, class R>
[[nodiscard]] auto unionsWith(F f, const R& maps) {
  using M = std::remove_cvref_t<zelbase::RangeValue<R>>;
  M acc;
  for (const M& m : maps) acc = Strict::Internal::unionWith(f, acc, m);
  return acc;
}
template <class F, class K, class V, class O>
[[nodiscard]] Map<K, V, O> unionsWith(F f, std::initializer_list<Map<K, V, O>> maps) {
  Map<K, V, O> acc;
  for (const Map<K, V, O>& m : maps) acc = Strict::Internal::unionWith(f, acc, m);
  return acc;
}

// Keys of both, each with f(x1, x2) applied after both halves and evaluated.
template <class K, class V, class W, class O, class F,
          class X = MI::detail::ResultValue<F, MI::detail::CellOrValue<F, V>, MI::detail::CellOrValue<F, W>>>
[[nodiscard]] Map<K, X, O> intersectionWith(F f, const Map<K, V, O>& t1, const Map<K, W, O>& t2) {
  auto g = [&](const K&, const zelbase::Lazy<V>& a, const zelbase::Lazy<W>& b) {
    return sdetail::strictOf<X>(f(sdetail::arg<F>(a), sdetail::arg<F>(b)));
  };
  return sdetail::intersectionWithGo<K, V, W, X, O>(g, t1, t2);
}
template <class K, class V, class W, class O, class F,
          class X = MI::detail::ResultValue<F, const K&, MI::detail::CellOrValue<F, V>, MI::detail::CellOrValue<F, W>>>
[[nodiscard]] Map<K, X, O> intersectionWithKey(F f, const Map<K, V, O>& t1, const Map<K, W, O>& t2) {
  auto g = [&](const K& k, const zelbase::Lazy<V>& a, const zelbase::Lazy<W>& b) {
    return sdetail::strictOf<X>(f(k, sdetail::arg<F>(a), sdetail::arg<F>(b)));
  };
  return sdetail::intersectionWithGo<K, V, W, X, O>(g, t1, t2);
}

// For keys in both, f(x1, x2) after both halves: no value drops the key, a value (evaluated)
// replaces x1; an entry of t1 alone keeps its stored value object.
template <class K, class V, class W, class O, class F>
[[nodiscard]] Map<K, V, O> differenceWith(F f, const Map<K, V, O>& t1, const Map<K, W, O>& t2) {
  auto g = [&](const K&, const zelbase::Lazy<V>& a, const zelbase::Lazy<W>& b) {
    return sdetail::strictOpt(f(sdetail::arg<F>(a), sdetail::arg<F>(b)));
  };
  return MI::detail::differenceWithGo(g, t1, t2);
}
template <class K, class V, class W, class O, class F>
[[nodiscard]] Map<K, V, O> differenceWithKey(F f, const Map<K, V, O>& t1, const Map<K, W, O>& t2) {
  auto g = [&](const K& k, const zelbase::Lazy<V>& a, const zelbase::Lazy<W>& b) {
    return sdetail::strictOpt(f(k, sdetail::arg<F>(a), sdetail::arg<F>(b)));
  };
  return MI::detail::differenceWithGo(g, t1, t2);
}

namespace sdetail {

template <class K, class V, class W, class X, class O, class F, class G1, class G2>
[[nodiscard]] Map<K, X, O> mergeWithKeyGo(F& f, G1& g1, G2& g2, const Map<K, V, O>& t1, const Map<K, W, O>& t2) {
  if (t1.isTip()) return MI::detail::onlyPiece<X>(g2, t2, MI::detail::only2Message);
  if (t2.isTip()) return MI::detail::onlyPiece<X>(g1, t1, MI::detail::only1Message);
  const K& k = t1.key();
  const zelbase::Lazy<V>& x = t1.value();
  MI::detail::SplitLookup<K, W, O> s = MI::detail::splitLookupGo(k, t2);
  if (!s.found) {
    // The one-entry map handed to only1 holds x evaluated.
    Map<K, X, O> one = g1(MI::detail::leaf<K, V, O>(k, strictCell(x)));
    if (one.isTip()) {
      Map<K, X, O> r = mergeWithKeyGo<K, V, W, X, O>(f, g1, g2, t1.right(), s.upper);
      Map<K, X, O> l = mergeWithKeyGo<K, V, W, X, O>(f, g1, g2, t1.left(), s.lower);
      return MI::link2(std::move(l), std::move(r));
    }
    if (!MI::detail::isSingle(one))
      zelbase::raise(MI::detail::only1Message);
    Map<K, X, O> r = mergeWithKeyGo<K, V, W, X, O>(f, g1, g2, t1.right(), s.upper);
    Map<K, X, O> l = mergeWithKeyGo<K, V, W, X, O>(f, g1, g2, t1.left(), s.lower);
    return MI::link(k, one.value(), std::move(l), std::move(r));
  }
  // f's value is stored as f returns it.
  std::optional<zelbase::Lazy<X>> z = MI::detail::toOptCell<X>(f(k, arg<F>(x), arg<F>(*s.found)));
  Map<K, X, O> r = mergeWithKeyGo<K, V, W, X, O>(f, g1, g2, t1.right(), s.upper);
  Map<K, X, O> l = mergeWithKeyGo<K, V, W, X, O>(f, g1, g2, t1.left(), s.lower);
  if (!z) return MI::link2(std::move(l), std::move(r));
  return MI::link(k, *z, std::move(l), std::move(r));
}

}  // namespace sdetail

template <class K, class V, class W, class O, class F, class G1, class G2,
          class X = typename std::invoke_result_t<G1&, const Map<K, V, O>&>::mapped_type>
[[nodiscard]] Map<K, X, O> mergeWithKey(F f, G1 only1, G2 only2, const Map<K, V, O>& t1, const Map<K, W, O>& t2) {
  return sdetail::mergeWithKeyGo<K, V, W, X, O>(f, only1, only2, t1, t2);
}

}  // namespace vorel::Data::Map::Strict::Internal
