#pragma once
// Part of the module vorel::Data::Map::Strict::Internal (included by Internal.hpp): value-strict
// mapping: map, mapWithKey, mapMaybe, mapEither, the traversals, the accumulating maps and
// mapKeysWith.
//
// f is applied at every node, node before subtrees, and each result is evaluated before
// it is stored; a traversal evaluates each value its effect delivers.
//
// Recursion: one frame per level, at most the tree height.

#include <optional>
#include <type_traits>
#include <utility>

#include "zelbase/Lazy.hpp"
#include "vorel/Data/Map/Internal.hpp"
#include "vorel/Data/Map/Strict/Internal/Updates.hpp"
#include "vorel/Data/Map/Strict/Internal/Construction.hpp"

namespace vorel::Data::Map::Strict::Internal {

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

}  // namespace vorel::Data::Map::Strict::Internal
