#pragma once
// The value-strict twins of the ordered map's value-storing operations. They work on the
// same Map type, with the same comparisons, descents, rebalancing, joins and splits as the
// operations of vorel::Data::Map::Internal, and store only evaluated values: a value a twin
// computes or is given to store is evaluated before the node that holds it is built (in an
// effect context, as soon as the effect delivers it), and a client combining or updating
// function is applied at once instead of being stored deferred. A value that is only passed
// to a client function is not evaluated by the map.
//
// Every other operation of vorel::Data::Map::Internal serves this module too: qualified
// lookup (`Strict::Internal::lookup`) finds it through the using-directive below, while a
// twin declared here hides its lazy namesake.
//
// Differences from the lazy operations beyond the evaluation points:
//   - insert makes no identity short-cut: it always rebuilds the path;
//   - fromAscList / fromDescList never evaluate the earlier values of a run of equal keys;
//   - mergeWithKey stores the value its combining function returns as returned;
//   - unionWith / unionWithKey also evaluate the first map's value where they split the
//     second map and find no equal key;
//   - map, mapWithKey apply f at every node, node before subtrees; mapEither(WithKey) applies
//     f to a node before its subtrees.

#include <optional>
#include <ranges>
#include <type_traits>
#include <utility>
#include <vector>

#include "zelbase/Functor.hpp"
#include "zelbase/Lazy.hpp"
#include "vorel/Data/Map/Internal.hpp"

namespace vorel::Data::Map::Strict::Internal {

using namespace vorel::Data::Map::Internal;
namespace MI = vorel::Data::Map::Internal;

namespace sdetail {

using MI::detail::arg;
using MI::detail::CellOrValue;
using MI::detail::optArg;
using MI::takesCells;
using MI::detail::toCell;
using MI::detail::UnlazyT;

// A cell as this module stores it: evaluated (a ready cell).
template <class V>
[[nodiscard]] zelbase::Lazy<V> strictCell(const zelbase::Lazy<V>& c) {
  if (c.isReady()) return c;
  return zelbase::Lazy<V>(c.force());
}
// A function result as an evaluated cell.
template <class W, class X>
[[nodiscard]] zelbase::Lazy<W> strictOf(X&& x) {
  return strictCell(toCell<W>(std::forward<X>(x)));
}
// An optional function result with its content evaluated.
template <class R>
[[nodiscard]] auto strictOpt(R&& r) {
  using W = UnlazyT<typename std::remove_cvref_t<R>::value_type>;
  std::optional<zelbase::Lazy<W>> o;
  if (r) o = strictOf<W>(*std::forward<R>(r));
  return o;
}

// f(value) -> optional, made to give an evaluated optional cell; the value is handed over
// as f wants it.
template <class F, class V>
struct StrictOpt1 {
  F f;
  auto operator()(CellOrValue<F, V> v) { return strictOpt(f(v)); }
};
template <class F, class K, class V>
struct StrictOpt2 {
  F f;
  auto operator()(const K& k, CellOrValue<F, V> v) { return strictOpt(f(k, v)); }
};
template <class F, class V>
struct StrictAlter {
  F f;
  using Param = std::conditional_t<takesCells<F>, std::optional<zelbase::Lazy<V>>, std::optional<V>>;
  auto operator()(Param o) { return strictOpt(f(std::move(o))); }
};

// The combining insertion: at an empty subtree the given value, evaluated; at an equal key
// `present(node)` gives the key and the evaluated cell.
template <class K, class V, class O, class P>
[[nodiscard]] Map<K, V, O> insertWithGo(const K& k, const zelbase::Lazy<V>& x, const Map<K, V, O>& t, P& present) {
  if (t.isTip()) return MI::detail::leaf<K, V, O>(k, strictCell(x));
  const Node<K, V, O>* n = t.node();
  switch (zelbase::PolicyFor<O, K>::compare(k, n->key)) {
    case zelbase::Ordering::LT: return MI::balanceL(n->key, n->value, insertWithGo(k, x, t.left(), present), t.right());
    case zelbase::Ordering::GT: return MI::balanceR(n->key, n->value, t.left(), insertWithGo(k, x, t.right(), present));
    default: {
      auto [k2, x2] = present(*n);
      return MI::makeBin(n->size, std::move(k2), std::move(x2), t.left(), t.right());
    }
  }
}

}  // namespace sdetail

// --- construction of one entry and point updates ------------------------------------------

// The value evaluated, then the node of size 1.
template <class K, class V, class O = zelbase::Ord<K>>
[[nodiscard]] Map<K, V, O> singleton(K k, zelbase::Lazy<V> x) {
  zelbase::Lazy<V> c = sdetail::strictCell(x);
  return MI::singleton<K, V, O>(std::move(k), std::move(c));
}
template <class K, class V, class O = zelbase::Ord<K>>
  requires(!zelbase::isLazy<V>)
[[nodiscard]] Map<K, V, O> singleton(K k, V x) {
  return MI::singleton<K, V, O>(std::move(k), zelbase::Lazy<V>(std::move(x)));
}

// The value evaluated before the descent; no identity short-cut.
template <class K, class V, class O>
[[nodiscard]] Map<K, V, O> insert(const std::type_identity_t<K>& k, const std::type_identity_t<zelbase::Lazy<V>>& x,
                    const Map<K, V, O>& m) {
  return MI::detail::insertPlainGo(k, sdetail::strictCell(x), m);
}

// On a present key, the given key with f(x, y) applied at once and evaluated.
template <class K, class V, class O, class F>
[[nodiscard]] Map<K, V, O> insertWith(F f, const std::type_identity_t<K>& k, const std::type_identity_t<zelbase::Lazy<V>>& x,
                        const Map<K, V, O>& m) {
  auto present = [&](const Node<K, V, O>& n) {
    return std::pair<K, zelbase::Lazy<V>>(k, sdetail::strictOf<V>(f(sdetail::arg<F>(x), sdetail::arg<F>(n.value))));
  };
  return sdetail::insertWithGo(k, x, m, present);
}
// The same two for a map passed as an rvalue: the nodes only it holds are rewritten in
// place, shared ones copied (see the lazy module); the argument is left as it was when the
// update throws.
template <class K, class V, class O>
[[nodiscard]] Map<K, V, O> insert(const std::type_identity_t<K>& k, const std::type_identity_t<zelbase::Lazy<V>>& x,
                                  Map<K, V, O>&& m) {
  zelbase::Lazy<V> c = sdetail::strictCell(x);
  return MI::detail::insertTaken<K, V, O>(
      k, std::move(m),
      [&](const Node<K, V, O>&) { return std::optional(std::pair<K, zelbase::Lazy<V>>(k, c)); },
      [&](const Map<K, V, O>& s) { return MI::detail::insertPlainGo(k, c, s); });
}
template <class K, class V, class O, class F>
[[nodiscard]] Map<K, V, O> insertWith(F f, const std::type_identity_t<K>& k, const std::type_identity_t<zelbase::Lazy<V>>& x,
                                      Map<K, V, O>&& m) {
  auto present = [&](const Node<K, V, O>& n) {
    return std::pair<K, zelbase::Lazy<V>>(k, sdetail::strictOf<V>(f(sdetail::arg<F>(x), sdetail::arg<F>(n.value))));
  };
  return MI::detail::insertTaken<K, V, O>(
      k, std::move(m), [&](const Node<K, V, O>& n) { return std::optional(present(n)); },
      [&](const Map<K, V, O>& s) { return sdetail::insertWithGo(k, x, s, present); });
}

// On a present key, the stored key with f(y, x), evaluated.
template <class K, class V, class O, class F>
[[nodiscard]] Map<K, V, O> insertWithR(F f, const std::type_identity_t<K>& k, const std::type_identity_t<zelbase::Lazy<V>>& x,
                         const Map<K, V, O>& m) {
  auto present = [&](const Node<K, V, O>& n) {
    return std::pair<K, zelbase::Lazy<V>>(n.key, sdetail::strictOf<V>(f(sdetail::arg<F>(n.value), sdetail::arg<F>(x))));
  };
  return sdetail::insertWithGo(k, x, m, present);
}
template <class K, class V, class O, class F>
[[nodiscard]] Map<K, V, O> insertWithKey(F f, const std::type_identity_t<K>& k, const std::type_identity_t<zelbase::Lazy<V>>& x,
                           const Map<K, V, O>& m) {
  auto present = [&](const Node<K, V, O>& n) {
    return std::pair<K, zelbase::Lazy<V>>(k, sdetail::strictOf<V>(f(k, sdetail::arg<F>(x), sdetail::arg<F>(n.value))));
  };
  return sdetail::insertWithGo(k, x, m, present);
}
template <class K, class V, class O, class F>
[[nodiscard]] Map<K, V, O> insertWithKeyR(F f, const std::type_identity_t<K>& k, const std::type_identity_t<zelbase::Lazy<V>>& x,
                            const Map<K, V, O>& m) {
  auto present = [&](const Node<K, V, O>& n) {
    return std::pair<K, zelbase::Lazy<V>>(n.key, sdetail::strictOf<V>(f(n.key, sdetail::arg<F>(n.value), sdetail::arg<F>(x))));
  };
  return sdetail::insertWithGo(k, x, m, present);
}
// (the old value as stored, not evaluated, or none; the map as by insertWithKey).
template <class K, class V, class O, class F>
[[nodiscard]] std::pair<std::optional<zelbase::Lazy<V>>, Map<K, V, O>> insertLookupWithKey(F f, const std::type_identity_t<K>& k,
                                                                          const std::type_identity_t<zelbase::Lazy<V>>& x,
                                                                          const Map<K, V, O>& m) {
  std::optional<zelbase::Lazy<V>> old;
  auto present = [&](const Node<K, V, O>& n) {
    old = n.value;
    return std::pair<K, zelbase::Lazy<V>>(k, sdetail::strictOf<V>(f(k, sdetail::arg<F>(x), sdetail::arg<F>(n.value))));
  };
  Map<K, V, O> r = sdetail::insertWithGo(k, x, m, present);
  return {std::move(old), std::move(r)};
}

template <class K, class V, class O, class F>
[[nodiscard]] Map<K, V, O> adjust(F f, const std::type_identity_t<K>& k, const Map<K, V, O>& m) {
  auto present = [&](const Node<K, V, O>& n) { return sdetail::strictOf<V>(f(sdetail::arg<F>(n.value))); };
  return MI::detail::adjustGo(k, m, present);
}
template <class K, class V, class O, class F>
[[nodiscard]] Map<K, V, O> adjustWithKey(F f, const std::type_identity_t<K>& k, const Map<K, V, O>& m) {
  auto present = [&](const Node<K, V, O>& n) { return sdetail::strictOf<V>(f(n.key, sdetail::arg<F>(n.value))); };
  return MI::detail::adjustGo(k, m, present);
}
template <class K, class V, class O, class F>
[[nodiscard]] Map<K, V, O> updateWithKey(F f, const std::type_identity_t<K>& k, const Map<K, V, O>& m) {
  auto present = [&](const Node<K, V, O>& n) { return sdetail::strictOpt(f(n.key, sdetail::arg<F>(n.value))); };
  return MI::detail::updateGo(k, m, present);
}
template <class K, class V, class O, class F>
[[nodiscard]] Map<K, V, O> update(F f, const std::type_identity_t<K>& k, const Map<K, V, O>& m) {
  auto present = [&](const Node<K, V, O>& n) { return sdetail::strictOpt(f(sdetail::arg<F>(n.value))); };
  return MI::detail::updateGo(k, m, present);
}
// (f's value, now evaluated, when f kept the entry; the old value when it removed it; none
// when the key is absent; the map as by updateWithKey).
template <class K, class V, class O, class F>
[[nodiscard]] std::pair<std::optional<zelbase::Lazy<V>>, Map<K, V, O>> updateLookupWithKey(F f, const std::type_identity_t<K>& k,
                                                                          const Map<K, V, O>& m) {
  std::optional<zelbase::Lazy<V>> seen;
  auto present = [&](const Node<K, V, O>& n) {
    std::optional<zelbase::Lazy<V>> r = sdetail::strictOpt(f(n.key, sdetail::arg<F>(n.value)));
    seen = r ? r : std::optional<zelbase::Lazy<V>>(n.value);
    return r;
  };
  Map<K, V, O> r = MI::detail::updateGo(k, m, present);
  return {std::move(seen), std::move(r)};
}
template <class K, class V, class O, class F>
[[nodiscard]] Map<K, V, O> alter(F f, const std::type_identity_t<K>& k, const Map<K, V, O>& m) {
  sdetail::StrictAlter<F, V> g{std::move(f)};
  return MI::detail::alterGo(g, k, m);
}
// alterF with every new value evaluated before the path is rebuilt.
template <class K, class V, class O, class F>
[[nodiscard]] auto alterF(F f, const std::type_identity_t<K>& k, const Map<K, V, O>& m) {
  return MI::atKeyImpl(AreWeStrict::Strict, k, std::move(f), m);
}
template <class K, class V, class O, class F>
[[nodiscard]] Map<K, V, O> atKeyIdentity(const std::type_identity_t<K>& k, F f, const Map<K, V, O>& m) {
  return MI::atKeyPlain(AreWeStrict::Strict, k, std::move(f), m);
}
template <class K, class V, class O, class F>
[[nodiscard]] Map<K, V, O> updateAt(F f, std::int64_t i, const Map<K, V, O>& m) {
  sdetail::StrictOpt2<F, K, V> g{std::move(f)};
  return MI::detail::updateAtGo(g, i, m);
}
template <class K, class V, class O, class F>
[[nodiscard]] Map<K, V, O> updateMinWithKey(F f, const Map<K, V, O>& m) {
  return MI::updateMinWithKey(sdetail::StrictOpt2<F, K, V>{std::move(f)}, m);
}
template <class K, class V, class O, class F>
[[nodiscard]] Map<K, V, O> updateMaxWithKey(F f, const Map<K, V, O>& m) {
  return MI::updateMaxWithKey(sdetail::StrictOpt2<F, K, V>{std::move(f)}, m);
}
template <class K, class V, class O, class F>
[[nodiscard]] Map<K, V, O> updateMin(F f, const Map<K, V, O>& m) {
  return MI::updateMin(sdetail::StrictOpt1<F, V>{std::move(f)}, m);
}
template <class K, class V, class O, class F>
[[nodiscard]] Map<K, V, O> updateMax(F f, const Map<K, V, O>& m) {
  return MI::updateMax(sdetail::StrictOpt1<F, V>{std::move(f)}, m);
}

// --- builders -----------------------------------------------------------------------------

// Every value evaluated, also one that a later pair with the same key replaces.
template <class K, class V, class O = zelbase::Ord<K>, std::ranges::input_range R>
[[nodiscard]] Map<K, V, O> fromList(R&& xs) {
  return MI::detail::fromListRange<K, V, O>(Strictness::Strict, std::forward<R>(xs));
}
template <std::ranges::input_range R>
[[nodiscard]] auto fromList(R&& xs) {
  using K = MI::detail::RangeKey<R>;
  using V = MI::detail::RangeValue<R>;
  return Strict::Internal::fromList<K, V, zelbase::Ord<K>>(std::forward<R>(xs));
}
template <class K, class V, class O = zelbase::Ord<K>>
[[nodiscard]] Map<K, V, O> fromList(std::initializer_list<std::pair<K, V>> xs) {
  return Strict::Internal::fromList<K, V, O>(std::vector<std::pair<K, V>>(xs));
}
template <class K, class V, class O = zelbase::Ord<K>, std::ranges::input_range R>
[[nodiscard]] Map<K, V, O> fromListN(std::int64_t, R&& xs) {
  return Strict::Internal::fromList<K, V, O>(std::forward<R>(xs));
}
template <class K, class V, class O = zelbase::Ord<K>, class F, std::ranges::input_range R>
[[nodiscard]] Map<K, V, O> fromListWithKey(F f, R&& xs) {
  return MI::detail::fromListWithKeyEntries<K, V, O>(Strictness::Strict, f, MI::detail::entriesOf<K, V>(std::forward<R>(xs)));
}
template <class K, class V, class O = zelbase::Ord<K>, class F, std::ranges::input_range R>
[[nodiscard]] Map<K, V, O> fromListWith(F f, R&& xs) {
  MI::detail::DropKey2<F, K, V> g{std::move(f)};
  return MI::detail::fromListWithKeyEntries<K, V, O>(Strictness::Strict, g, MI::detail::entriesOf<K, V>(std::forward<R>(xs)));
}

// A run of equal keys keeps its last pair; the earlier values of the run are not evaluated.
template <class K, class V, class O = zelbase::Ord<K>, std::ranges::input_range R>
[[nodiscard]] Map<K, V, O> fromAscList(R&& xs) {
  return MI::detail::fromOrderedWith<K, V, O, true>(Strictness::Strict, MI::detail::entriesOf<K, V>(std::forward<R>(xs)),
                                                    [](const Entry<K, V>& later, const Entry<K, V>&) { return later; });
}
template <class K, class V, class O = zelbase::Ord<K>, std::ranges::input_range R>
[[nodiscard]] Map<K, V, O> fromDescList(R&& xs) {
  return MI::detail::fromOrderedWith<K, V, O, false>(Strictness::Strict, MI::detail::entriesOf<K, V>(std::forward<R>(xs)),
                                                     [](const Entry<K, V>& later, const Entry<K, V>&) { return later; });
}
// f applied at once while a run is collapsed, its result evaluated.
template <class K, class V, class O = zelbase::Ord<K>, class F, std::ranges::input_range R>
[[nodiscard]] Map<K, V, O> fromAscListWithKey(F f, R&& xs) {
  return MI::detail::fromOrderedWith<K, V, O, true>(
      Strictness::Strict, MI::detail::entriesOf<K, V>(std::forward<R>(xs)),
      [&f](const Entry<K, V>& later, const Entry<K, V>& acc) { return MI::detail::combineWithKey<K, V>(Strictness::Strict, f, later, acc); });
}
template <class K, class V, class O = zelbase::Ord<K>, class F, std::ranges::input_range R>
[[nodiscard]] Map<K, V, O> fromAscListWith(F f, R&& xs) {
  MI::detail::DropKey2<F, K, V> g{std::move(f)};
  return Strict::Internal::fromAscListWithKey<K, V, O>(std::move(g), std::forward<R>(xs));
}
template <class K, class V, class O = zelbase::Ord<K>, class F, std::ranges::input_range R>
[[nodiscard]] Map<K, V, O> fromDescListWithKey(F f, R&& xs) {
  return MI::detail::fromOrderedWith<K, V, O, false>(
      Strictness::Strict, MI::detail::entriesOf<K, V>(std::forward<R>(xs)),
      [&f](const Entry<K, V>& later, const Entry<K, V>& acc) { return MI::detail::combineWithKey<K, V>(Strictness::Strict, f, later, acc); });
}
template <class K, class V, class O = zelbase::Ord<K>, class F, std::ranges::input_range R>
[[nodiscard]] Map<K, V, O> fromDescListWith(F f, R&& xs) {
  MI::detail::DropKey2<F, K, V> g{std::move(f)};
  return Strict::Internal::fromDescListWithKey<K, V, O>(std::move(g), std::forward<R>(xs));
}
template <class K, class V, class O = zelbase::Ord<K>, std::ranges::input_range R>
[[nodiscard]] Map<K, V, O> fromDistinctAscList(R&& xs) {
  return MI::detail::fromDistinctEntries<K, V, O, true>(Strictness::Strict, std::forward<R>(xs));
}
template <class K, class V, class O = zelbase::Ord<K>, std::ranges::input_range R>
[[nodiscard]] Map<K, V, O> fromDistinctDescList(R&& xs) {
  return MI::detail::fromDistinctEntries<K, V, O, false>(Strictness::Strict, std::forward<R>(xs));
}

// The same builders with the key and value types taken from the list (default ordering).
template <class F, std::ranges::input_range R>
[[nodiscard]] auto fromListWith(F f, R&& xs) {
  using K = MI::detail::RangeKey<R>;
  return Strict::Internal::fromListWith<K, MI::detail::RangeValue<R>, zelbase::Ord<K>>(std::move(f), std::forward<R>(xs));
}
template <class F, std::ranges::input_range R>
[[nodiscard]] auto fromListWithKey(F f, R&& xs) {
  using K = MI::detail::RangeKey<R>;
  return Strict::Internal::fromListWithKey<K, MI::detail::RangeValue<R>, zelbase::Ord<K>>(std::move(f), std::forward<R>(xs));
}
template <std::ranges::input_range R>
[[nodiscard]] auto fromAscList(R&& xs) {
  using K = MI::detail::RangeKey<R>;
  return Strict::Internal::fromAscList<K, MI::detail::RangeValue<R>, zelbase::Ord<K>>(std::forward<R>(xs));
}
template <std::ranges::input_range R>
[[nodiscard]] auto fromDescList(R&& xs) {
  using K = MI::detail::RangeKey<R>;
  return Strict::Internal::fromDescList<K, MI::detail::RangeValue<R>, zelbase::Ord<K>>(std::forward<R>(xs));
}
template <std::ranges::input_range R>
[[nodiscard]] auto fromDistinctAscList(R&& xs) {
  using K = MI::detail::RangeKey<R>;
  return Strict::Internal::fromDistinctAscList<K, MI::detail::RangeValue<R>, zelbase::Ord<K>>(std::forward<R>(xs));
}
template <std::ranges::input_range R>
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
  using M = std::remove_cvref_t<std::ranges::range_value_t<R>>;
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
  if (t1.isTip()) return g2(t2);
  if (t2.isTip()) return g1(t1);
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
      zelbase::raise("mergeWithKey: Given function only1 does not fulfill required conditions (see documentation)");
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

// --- mapping --------------------------------------------------------------------------------

namespace sdetail {

template <class W, class K, class V, class O, class F>
[[nodiscard]] Map<K, W, O> mapWithKeyGo(F& f, const Map<K, V, O>& t) {
  if (t.isTip()) return Map<K, W, O>();
  zelbase::Lazy<W> y = strictOf<W>(f(t.key(), arg<F>(t.value())));
  Map<K, W, O> l = mapWithKeyGo<W>(f, t.left());
  Map<K, W, O> r = mapWithKeyGo<W>(f, t.right());
  return MI::makeBin(t.size(), t.key(), std::move(y), std::move(l), std::move(r));
}

// f's result in a context, its value delivered evaluated.
template <class F, class K, class V>
struct StrictTraverse {
  F f;
  auto operator()(const K& k, CellOrValue<F, V> v) {
    auto r = f(k, v);
    using C = zelbase::ContextTag<decltype(r)>;
    using W = UnlazyT<zelbase::ContextValue<decltype(r)>>;
    return zelbase::Functor<C>::fmap([](const auto& w) { return strictOf<W>(w); }, std::move(r));
  }
};
template <class F, class K, class V>
struct StrictTraverseMaybe {
  F f;
  auto operator()(const K& k, CellOrValue<F, V> v) {
    auto r = f(k, v);
    using C = zelbase::ContextTag<decltype(r)>;
    return zelbase::Functor<C>::fmap([](const auto& o) { return strictOpt(o); }, std::move(r));
  }
};

}  // namespace sdetail

// f(key, value) applied at every node (node, left subtree, right subtree), evaluated.
template <class K, class V, class O, class F,
          class W = MI::detail::ResultValue<F, const K&, MI::detail::CellOrValue<F, V>>>
[[nodiscard]] Map<K, W, O> mapWithKey(F f, const Map<K, V, O>& m) {
  return sdetail::mapWithKeyGo<W>(f, m);
}
template <class K, class V, class O, class F, class W = MI::detail::ResultValue<F, MI::detail::CellOrValue<F, V>>>
[[nodiscard]] Map<K, W, O> map(F f, const Map<K, V, O>& m) {
  MI::detail::DropKey1<F, K, V> g{std::move(f)};
  return sdetail::mapWithKeyGo<W>(g, m);
}
// f(key, value) at each node (node, right, left); a value it gives is evaluated at once.
template <class F, class K, class V, class O>
[[nodiscard]] auto mapMaybeWithKey(F f, const Map<K, V, O>& m) {
  return MI::mapMaybeWithKey(sdetail::StrictOpt2<F, K, V>{std::move(f)}, m);
}
template <class F, class K, class V, class O>
[[nodiscard]] auto mapMaybe(F f, const Map<K, V, O>& m) {
  MI::detail::DropKey1<F, K, V> g{std::move(f)};
  return MI::mapMaybeWithKey(sdetail::StrictOpt2<decltype(g), K, V>{std::move(g)}, m);
}
// f applied to a node, its payload evaluated, before the node's subtrees.
template <class F, class K, class V, class O>
[[nodiscard]] auto mapEitherWithKey(F f, const Map<K, V, O>& m) {
  using S = MI::detail::EitherOfResult<F, K, V>;
  return MI::detail::mapEitherGo<typename S::left, typename S::right>(Strictness::Strict, f, m);
}
template <class F, class K, class V, class O>
[[nodiscard]] auto mapEither(F f, const Map<K, V, O>& m) {
  MI::detail::DropKey1<F, K, V> g{std::move(f)};
  return Strict::Internal::mapEitherWithKey(std::move(g), m);
}
// Effects in ascending key order; each delivered value evaluated in the context.
template <class F, class K, class V, class O>
[[nodiscard]] auto traverseWithKey(F f, const Map<K, V, O>& m) {
  return MI::traverseWithKey(sdetail::StrictTraverse<F, K, V>{std::move(f)}, m);
}
template <class F, class K, class V, class O>
[[nodiscard]] auto traverseMaybeWithKey(F f, const Map<K, V, O>& m) {
  return MI::traverseMaybeWithKey(sdetail::StrictTraverseMaybe<F, K, V>{std::move(f)}, m);
}
// The accumulating maps: f applied at each node as the pass reaches it, its new value
// evaluated, then the new accumulator (a zelbase::Lazy one is forced); the accumulator is
// returned evaluated, on the empty map too.
template <class F, class A, class K, class V, class O>
[[nodiscard]] auto mapAccumWithKey(F f, A a, const Map<K, V, O>& m) {
  return MI::detail::mapAccumImpl<false, true>(Strictness::Strict, std::move(f), std::move(a), m);
}
template <class F, class A, class K, class V, class O>
[[nodiscard]] auto mapAccumRWithKey(F f, A a, const Map<K, V, O>& m) {
  return MI::detail::mapAccumImpl<true, true>(Strictness::Strict, std::move(f), std::move(a), m);
}
template <class F, class A, class K, class V, class O>
[[nodiscard]] auto mapAccum(F f, A a, const Map<K, V, O>& m) {
  return MI::detail::mapAccumImpl<false, false>(Strictness::Strict, std::move(f), std::move(a), m);
}
// Colliding keys combine with c(new, old) applied at once; every stored value evaluated.
template <class O2 = void, class C, class F, class K, class V, class O>
[[nodiscard]] auto mapKeysWith(C c, F f, const Map<K, V, O>& m) {
  using K2 = std::remove_cvref_t<std::invoke_result_t<F&, const K&>>;
  using OO = MI::detail::OrdOr<O2, K2>;
  MI::detail::DropKey2<C, K2, V> g{std::move(c)};
  return MI::detail::fromListWithKeyEntries<K2, V, OO>(Strictness::Strict, g, MI::detail::rekeyed<K2>(f, m));
}

// --- merge tactics -----------------------------------------------------------------------
// The value-strict tactics build the same tactic types as the lazy ones (WhenMissing,
// WhenMatched); merge, mergeA and the tactics that only choose entries serve both modules.

// The optional with its content evaluated; the very same optional is returned.
template <class T>
const std::optional<T>& forceMaybe(const std::optional<T>& o) {
  if constexpr (zelbase::isLazy<T>) {
    if (o) o->force();
  }
  return o;
}

namespace sdetail {

template <class C, class Z, class A>
[[nodiscard]] auto deliverStrict(A&& action) {
  return zelbase::Functor<C>::fmap([](const auto& z) { return OptCell<Z>(strictOf<Z>(z)); }, std::forward<A>(action));
}
template <class C, class Z, class A>
[[nodiscard]] auto deliverStrictMaybe(A&& action) {
  return zelbase::Functor<C>::fmap([](const auto& o) { return OptCell<Z>(strictOpt(o)); }, std::forward<A>(action));
}

}  // namespace sdetail

template <class G>
struct ZipWithMatchedStrictRecipe : MI::ZipWithMatchedRecipe<G> {
  template <class C, class K, class X, class Y, class O = zelbase::Ord<K>,
            class Z = typename MI::ZipWithMatchedRecipe<G>::template Out<K, X, Y>>
  WhenMatched<C, K, X, Y, Z, O> make() const {
    return {[g = this->g](const K& k, const zelbase::Lazy<X>& x, const zelbase::Lazy<Y>& y) mutable {
      return zelbase::Applicative<C>::pure(OptCell<Z>(sdetail::strictOf<Z>(g(k, sdetail::arg<G>(x), sdetail::arg<G>(y)))));
    }};
  }
};
// g(key, x, y) applied when the tactic runs for the key, its result evaluated.
template <class G>
[[nodiscard]] ZipWithMatchedStrictRecipe<G> zipWithMatched(G g) {
  return {{std::move(g)}};
}

template <class G>
struct ZipWithAMatchedStrictRecipe : MI::ZipWithAMatchedRecipe<G> {
  template <class C, class K, class X, class Y, class O = zelbase::Ord<K>,
            class Z = typename MI::ZipWithAMatchedRecipe<G>::template Out<K, X, Y>>
  WhenMatched<C, K, X, Y, Z, O> make() const {
    return {[g = this->g](const K& k, const zelbase::Lazy<X>& x, const zelbase::Lazy<Y>& y) mutable {
      return sdetail::deliverStrict<C, Z>(g(k, sdetail::arg<G>(x), sdetail::arg<G>(y)));
    }};
  }
};
// g(key, x, y) gives the new value in the context; the value is evaluated when delivered.
template <class G>
[[nodiscard]] ZipWithAMatchedStrictRecipe<G> zipWithAMatched(G g) {
  return {{std::move(g)}};
}

template <class G>
struct ZipWithMaybeMatchedStrictRecipe : MI::ZipWithMaybeMatchedRecipe<G> {
  template <class C, class K, class X, class Y, class O = zelbase::Ord<K>,
            class Z = typename MI::ZipWithMaybeMatchedRecipe<G>::template Out<K, X, Y>>
  WhenMatched<C, K, X, Y, Z, O> make() const {
    return {[g = this->g](const K& k, const zelbase::Lazy<X>& x, const zelbase::Lazy<Y>& y) mutable {
      return zelbase::Applicative<C>::pure(OptCell<Z>(sdetail::strictOpt(g(k, sdetail::arg<G>(x), sdetail::arg<G>(y)))));
    }};
  }
};
template <class G>
[[nodiscard]] ZipWithMaybeMatchedStrictRecipe<G> zipWithMaybeMatched(G g) {
  return {{std::move(g)}};
}

template <class G>
struct ZipWithMaybeAMatchedStrictRecipe : MI::ZipWithMaybeAMatchedRecipe<G> {
  template <class C, class K, class X, class Y, class O = zelbase::Ord<K>,
            class Z = typename MI::ZipWithMaybeAMatchedRecipe<G>::template Out<K, X, Y>>
  WhenMatched<C, K, X, Y, Z, O> make() const {
    return {[g = this->g](const K& k, const zelbase::Lazy<X>& x, const zelbase::Lazy<Y>& y) mutable {
      return sdetail::deliverStrictMaybe<C, Z>(g(k, sdetail::arg<G>(x), sdetail::arg<G>(y)));
    }};
  }
};
template <class G>
[[nodiscard]] ZipWithMaybeAMatchedStrictRecipe<G> zipWithMaybeAMatched(G g) {
  return {{std::move(g)}};
}

template <class G>
struct MapMissingStrictRecipe : MI::MapMissingRecipe<G> {
  template <class C, class K, class X, class O = zelbase::Ord<K>, class Y = typename MI::MapMissingRecipe<G>::template Out<K, X>>
  WhenMissing<C, K, X, Y, O> make() const {
    return {[g = this->g](const Map<K, X, O>& m) { return zelbase::Applicative<C>::pure(Strict::Internal::mapWithKey<K, X, O, G, Y>(g, m)); },
            [g = this->g](const K& k, const zelbase::Lazy<X>& x) mutable {
              return zelbase::Applicative<C>::pure(OptCell<Y>(sdetail::strictOf<Y>(g(k, sdetail::arg<G>(x)))));
            }};
  }
};
// g(key, value) applied when the tactic runs and evaluated; a subtree mapped completely.
template <class G>
[[nodiscard]] MapMissingStrictRecipe<G> mapMissing(G g) {
  return {{std::move(g)}};
}

template <class G>
struct MapMaybeMissingStrictRecipe : MI::MapMaybeMissingRecipe<G> {
  template <class C, class K, class X, class O = zelbase::Ord<K>,
            class Y = typename MI::MapMaybeMissingRecipe<G>::template Out<K, X>>
  WhenMissing<C, K, X, Y, O> make() const {
    auto none = MI::detail::noValueAction<C, Y>();
    return {[g = this->g](const Map<K, X, O>& m) { return zelbase::Applicative<C>::pure(Strict::Internal::mapMaybeWithKey(g, m)); },
            [g = this->g, none](const K& k, const zelbase::Lazy<X>& x) mutable {
              OptCell<Y> o = sdetail::strictOpt(g(k, sdetail::arg<G>(x)));
              if (!o) return none.force();
              return zelbase::Applicative<C>::pure(std::move(o));
            }};
  }
};
template <class G>
[[nodiscard]] MapMaybeMissingStrictRecipe<G> mapMaybeMissing(G g) {
  return {{std::move(g)}};
}

template <class G>
struct TraverseMissingStrictRecipe : MI::TraverseMissingRecipe<G> {
  template <class C, class K, class X, class O = zelbase::Ord<K>,
            class Y = typename MI::TraverseMissingRecipe<G>::template Out<K, X>>
  WhenMissing<C, K, X, Y, O> make() const {
    return {[g = this->g](const Map<K, X, O>& m) { return Strict::Internal::traverseWithKey(g, m); },
            [g = this->g](const K& k, const zelbase::Lazy<X>& x) mutable {
              return sdetail::deliverStrict<C, Y>(g(k, sdetail::arg<G>(x)));
            }};
  }
};
template <class G>
[[nodiscard]] TraverseMissingStrictRecipe<G> traverseMissing(G g) {
  return {{std::move(g)}};
}

template <class G>
struct TraverseMaybeMissingStrictRecipe : MI::TraverseMaybeMissingRecipe<G> {
  template <class C, class K, class X, class O = zelbase::Ord<K>,
            class Y = typename MI::TraverseMaybeMissingRecipe<G>::template Out<K, X>>
  WhenMissing<C, K, X, Y, O> make() const {
    return {[g = this->g](const Map<K, X, O>& m) { return Strict::Internal::traverseMaybeWithKey(g, m); },
            [g = this->g](const K& k, const zelbase::Lazy<X>& x) mutable {
              return sdetail::deliverStrictMaybe<C, Y>(g(k, sdetail::arg<G>(x)));
            }};
  }
};
template <class G>
[[nodiscard]] TraverseMaybeMissingStrictRecipe<G> traverseMaybeMissing(G g) {
  return {{std::move(g)}};
}

// The results mapped by g, applied to each delivered value and evaluated, through fmap.
template <class G, class C, class K, class X, class Y, class Z, class O,
          class Z2 = MI::detail::ResultValue<G, MI::detail::CellOrValue<G, Z>>>
[[nodiscard]] WhenMatched<C, K, X, Y, Z2, O> mapWhenMatched(G g, const WhenMatched<C, K, X, Y, Z, O>& t) {
  return vorel::Data::Internal::MergeTactics::detail::mapWhenMatchedImpl<true, Z2>(std::move(g), t);
}
// Needs only the context's fmap: a subtree through this module's map, a key's value by g.
template <class G, class C, class K, class X, class Y, class O,
          class Y2 = MI::detail::ResultValue<G, MI::detail::CellOrValue<G, Y>>>
[[nodiscard]] WhenMissing<C, K, X, Y2, O> mapWhenMissing(G g, const WhenMissing<C, K, X, Y, O>& t) {
  return vorel::Data::Internal::MergeTactics::detail::mapWhenMissingBy<true, Y2>(
      std::move(g), t, [](G& h, const Map<K, Y, O>& r) { return Strict::Internal::map<K, Y, O, G, Y2>(h, r); });
}

}  // namespace vorel::Data::Map::Strict::Internal
