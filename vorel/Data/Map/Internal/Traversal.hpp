#pragma once
// Part of the module vorel::Data::Map::Internal (included by Internal.hpp): the mapping,
// filtering and traversal walks that keep the tree's shape or rebuild it by linking (map,
// mapWithKey, mapMaybeWithKey, filterWithKey and their forms in a context); the merge
// tactics are built on them. Recursion depth is the tree's height.

#include <cstdint>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

#include "zelbase/Functor.hpp"
#include "zelbase/Lazy.hpp"
#include "zelbase/Unit.hpp"
#include "vorel/Data/Map/Internal/Tree.hpp"
#include "vorel/Data/Map/Internal/Lookup.hpp"
#include "vorel/Data/Map/Internal/Update.hpp"
#include "vorel/Data/Map/Internal/OwnedUpdate.hpp"
#include "vorel/Data/Map/Internal/Ends.hpp"
#include "vorel/Data/Map/Internal/Alter.hpp"
#include "vorel/Data/Map/Internal/Positions.hpp"
#include "vorel/Data/Map/Internal/SetOperations.hpp"

namespace vorel::Data::Map::Internal {

// Every value replaced by the deferred f(value); same shape, no comparison.
template <class K, class V, class O, class F,
          class W = detail::ResultValue<F, detail::CellOrValue<F, V>>>
[[nodiscard]] Map<K, W, O> map(F f, const Map<K, V, O>& m) {
  if (m.isTip()) return Map<K, W, O>();
  Map<K, W, O> l = map<K, V, O, F, W>(f, m.left());
  Map<K, W, O> r = map<K, V, O, F, W>(f, m.right());
  return makeBin(m.size(), m.key(), detail::deferApply<W>(f, std::tuple<>(), m.value()), l, r);
}

// Every value replaced by the deferred f(key, value).
template <class K, class V, class O, class F,
          class W = detail::ResultValue<F, const K&, detail::CellOrValue<F, V>>>
[[nodiscard]] Map<K, W, O> mapWithKey(F f, const Map<K, V, O>& m) {
  if (m.isTip()) return Map<K, W, O>();
  Map<K, W, O> l = mapWithKey<K, V, O, F, W>(f, m.left());
  Map<K, W, O> r = mapWithKey<K, V, O, F, W>(f, m.right());
  return makeBin(m.size(), m.key(), detail::deferApply<W>(f, std::tuple<K>(m.key()), m.value()), l, r);
}

// `<$`: every value replaced by the one given object.
template <class K, class V, class O, class W>
[[nodiscard]] Map<K, W, O> replaceValues(const zelbase::Lazy<W>& v, const Map<K, V, O>& m) {
  if (m.isTip()) return Map<K, W, O>();
  Map<K, W, O> l = replaceValues(v, m.left());
  Map<K, W, O> r = replaceValues(v, m.right());
  return makeBin(m.size(), m.key(), v, l, r);
}

// f(key, value) is called at each node (node, then right subtree, then left) and its
// optional result decides whether the entry stays, with the returned value.
template <class K, class V, class O, class F,
          class W = detail::UnlazyT<typename detail::ResultValue<F, const K&, detail::CellOrValue<F, V>>::value_type>>
[[nodiscard]] Map<K, W, O> mapMaybeWithKey(F f, const Map<K, V, O>& m) {
  if (m.isTip()) return Map<K, W, O>();
  std::optional<zelbase::Lazy<W>> y = detail::toOptCell<W>(f(m.key(), detail::arg<F>(m.value())));
  Map<K, W, O> r = mapMaybeWithKey<K, V, O, F, W>(f, m.right());
  Map<K, W, O> l = mapMaybeWithKey<K, V, O, F, W>(f, m.left());
  if (!y) return link2(std::move(l), std::move(r));
  return link(m.key(), *y, std::move(l), std::move(r));
}

// The entries that satisfy p(key, value): right subtree, left subtree, then the node; a
// map all of whose entries satisfy p is returned itself.
template <class K, class V, class O, class P>
[[nodiscard]] Map<K, V, O> filterWithKey(P p, const Map<K, V, O>& m) {
  if (m.isTip()) return m;
  Map<K, V, O> r = filterWithKey(p, m.right());
  Map<K, V, O> l = filterWithKey(p, m.left());
  if (!static_cast<bool>(p(m.key(), detail::arg<P>(m.value())))) return link2(std::move(l), std::move(r));
  if (l.same(m.left()) && r.same(m.right())) return m;
  return link(m.key(), m.value(), std::move(l), std::move(r));
}

// Evaluates every value: the node's, then the left subtree's, then the right subtree's.
template <class K, class V, class O>
zelbase::Unit forceTree(const Map<K, V, O>& m) {
  if (m.isTip()) return zelbase::unit;
  m.value().force();
  forceTree(m.left());
  forceTree(m.right());
  return zelbase::unit;
}

namespace detail {

template <class C, class K, class V, class O, class P>
auto filterWithKeyAGo(P& p, const Map<K, V, O>& m) -> zelbase::Apply<C, Map<K, V, O>> {
  using M = Map<K, V, O>;
  if (m.isTip()) return zelbase::Applicative<C>::pure(M());
  auto choose = [m](bool b, const M& l) {
    return [m, b, l](const M& r) -> M {
      if (!b) return link2(std::move(l), std::move(r));
      if (l.same(m.left()) && r.same(m.right())) return m;
      return link(m.key(), m.value(), std::move(l), std::move(r));
    };
  };
  auto pa = p(m.key(), arg<P>(m.value()));
  auto la = filterWithKeyAGo<C>(p, m.left());
  auto ra = filterWithKeyAGo<C>(p, m.right());
  return zelbase::Applicative<C>::ap(
      zelbase::Applicative<C>::liftA2([choose](const auto& b, const auto& l) { return choose(static_cast<bool>(b), l); },
                                      std::move(pa), std::move(la)),
      std::move(ra));
}

template <class C, class K, class V, class W, class O, class F>
auto traverseWithKeyGo(F& f, const zelbase::Lazy<zelbase::Apply<C, Map<K, W, O>>>& empty, const Map<K, V, O>& m)
    -> zelbase::Apply<C, Map<K, W, O>> {
  using MW = Map<K, W, O>;
  if (m.isTip()) return empty.force();
  const K& k = m.key();
  if (isSingle(m)) {
    return zelbase::Functor<C>::fmap([k](const auto& w) { return leaf<K, W, O>(k, toCell<W>(w)); },
                                     f(k, arg<F>(m.value())));
  }
  auto la = traverseWithKeyGo<C, K, V, W, O>(f, empty, m.left());
  auto xa = f(k, arg<F>(m.value()));
  auto ra = traverseWithKeyGo<C, K, V, W, O>(f, empty, m.right());
  std::int64_t s = m.size();
  auto build = [k, s](const MW& l, const auto& w) {
    return [k, s, l, x = toCell<W>(w)](const MW& r) { return makeBin(s, k, x, l, r); };
  };
  return zelbase::Applicative<C>::ap(zelbase::Applicative<C>::liftA2(build, std::move(la), std::move(xa)),
                                     std::move(ra));
}

template <class C, class K, class V, class W, class O, class F>
auto traverseMaybeWithKeyGo(F& f, const zelbase::Lazy<zelbase::Apply<C, Map<K, W, O>>>& empty,
                            const Map<K, V, O>& m) -> zelbase::Apply<C, Map<K, W, O>> {
  using MW = Map<K, W, O>;
  if (m.isTip()) return empty.force();
  const K& k = m.key();
  if (isSingle(m)) {
    return zelbase::Functor<C>::fmap(
        [k](const auto& o) {
          if (!o) return MW();
          return leaf<K, W, O>(k, toCell<W>(*o));
        },
        f(k, arg<F>(m.value())));
  }
  auto la = traverseMaybeWithKeyGo<C, K, V, W, O>(f, empty, m.left());
  auto xa = f(k, arg<F>(m.value()));
  auto ra = traverseMaybeWithKeyGo<C, K, V, W, O>(f, empty, m.right());
  auto combine = [k](const MW& l, const auto& o) {
    return [k, l, y = toOptCell<W>(o)](const MW& r) {
      if (!y) return link2(std::move(l), std::move(r));
      return link(k, *y, std::move(l), std::move(r));
    };
  };
  return zelbase::Applicative<C>::ap(zelbase::Applicative<C>::liftA2(combine, std::move(la), std::move(xa)),
                                     std::move(ra));
}

template <class F, class K, class V>
using TraverseResult = std::remove_cvref_t<std::invoke_result_t<F&, const K&, CellOrValue<F, V>>>;

}  // namespace detail

// The entries accepted by p(key, value), which gives a Boolean in a context; the effects are
// combined node first, then the left subtree, then the right subtree.
template <class K, class V, class O, class P, class C = zelbase::ContextTag<detail::TraverseResult<P, K, V>>>
[[nodiscard]] auto filterWithKeyA(P p, const Map<K, V, O>& m) -> zelbase::Apply<C, Map<K, V, O>> {
  return detail::filterWithKeyAGo<C>(p, m);
}

// f(key, value) gives the new value in a context; the effects are combined in ascending key
// order and the new map (same shape) comes back in the context.
template <class K, class V, class O, class F, class C = zelbase::ContextTag<detail::TraverseResult<F, K, V>>,
          class W = detail::UnlazyT<zelbase::ContextValue<detail::TraverseResult<F, K, V>>>>
[[nodiscard]] auto traverseWithKey(F f, const Map<K, V, O>& m) -> zelbase::Apply<C, Map<K, W, O>> {
  auto empty = zelbase::Lazy<zelbase::Apply<C, Map<K, W, O>>>::defer([] { return zelbase::Applicative<C>::pure(Map<K, W, O>()); });
  return detail::traverseWithKeyGo<C, K, V, W, O>(f, empty, m);
}

// f(key, value) gives an optional new value in a context; the kept entries come back in
// the context, the effects combined in ascending key order.
template <class K, class V, class O, class F, class C = zelbase::ContextTag<detail::TraverseResult<F, K, V>>,
          class W = detail::UnlazyT<typename zelbase::ContextValue<detail::TraverseResult<F, K, V>>::value_type>>
[[nodiscard]] auto traverseMaybeWithKey(F f, const Map<K, V, O>& m) -> zelbase::Apply<C, Map<K, W, O>> {
  auto empty = zelbase::Lazy<zelbase::Apply<C, Map<K, W, O>>>::defer([] { return zelbase::Applicative<C>::pure(Map<K, W, O>()); });
  return detail::traverseMaybeWithKeyGo<C, K, V, W, O>(f, empty, m);
}

}  // namespace vorel::Data::Map::Internal
