#pragma once
// Ordered maps: size-balanced binary search trees with a value beside every key.
//
// This header is the module: it includes its parts, each in a header of its own under
// Internal/ (the representation and balancing in Tree.hpp, then lookups, copying and
// owned updates, the two ends, recorded paths, positions, set operations; construction,
// folds and mapping after the merge tactics below), so including it gives the whole
// module.
//
// A Map<K, V, O> is one reference to an immutable node `Bin` (size, key, value, left,
// right); the empty map `Tip` is the null reference, shared by every empty map and every
// empty subtree. The key is stored evaluated; the value is a zelbase::Lazy<V> cell, so the
// lazy operations here store deferred applications of client functions and the
// value-strict operations store ready cells in the same node type.
//
// Keys are ordered by the policy O (static members compare, lt, le, gt, ge), or by a
// comparison object type O taken as zelbase::OrdBy<O> (zelbase::PolicyFor); the searched
// key is always the first argument of a comparison.
//
// Client functions and deferred values. A client function that the map applies to stored
// values is handed the values (forced) unless its parameters are declared as zelbase::Lazy
// cells (or optionals of cells), in which case it is handed the cells unforced. Deferred
// applications declare the cells they read, so a long chain of them (for example a
// million insertWith on one key) is forced without recursion. A function that takes cells
// and forces them itself recurses once per chained value instead (a million insertWith on
// one key with such a function overflows the stack when the value is forced); one that
// returns a zelbase::Lazy built with zelbase::lazyApply over the cells does not.

#include <concepts>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <ranges>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "zelbase/Error.hpp"
#include "zelbase/Functor.hpp"
#include "zelbase/Lazy.hpp"
#include "zelbase/NonEmpty.hpp"
#include "zelbase/Ord.hpp"
#include "zelbase/Pool.hpp"
#include "zelbase/Ref.hpp"
#include "zelbase/SameObject.hpp"
#include "zelbase/Unit.hpp"
#include "zelbase/Semigroup.hpp"
#include "vorel/Data/Set/Internal.hpp"
#include "vorel/Utils/Containers/Internal/InorderWalk.hpp"
#include "vorel/Utils/Containers/Internal/BitQueue.hpp"
#include "vorel/Utils/Containers/Internal/InPlace.hpp"
#include "vorel/Utils/Containers/Internal/KeySearch.hpp"
#include "vorel/Utils/Containers/Internal/MergeResult.hpp"

#include "vorel/Data/Map/Internal/Tree.hpp"
#include "vorel/Data/Map/Internal/Lookup.hpp"
#include "vorel/Data/Map/Internal/Update.hpp"
#include "vorel/Data/Map/Internal/OwnedUpdate.hpp"
#include "vorel/Data/Map/Internal/Ends.hpp"
#include "vorel/Data/Map/Internal/Alter.hpp"
#include "vorel/Data/Map/Internal/Positions.hpp"
#include "vorel/Data/Map/Internal/SetOperations.hpp"

namespace vorel::Data::Map::Internal {

// ---------------------------------------------------------------------------------------
// Mapping, filtering and traversal (the walks the merge tactics are built on)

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

// ---------------------------------------------------------------------------------------
// Merge tactics and the general merge

template <class V>
using OptCell = std::optional<zelbase::Lazy<V>>;

// The tactic for keys found in one map only, in the context C: missingSubtree handles a
// whole piece of the map (it must return only keys it was given), missingKey one entry
// (no value drops the key). Both must describe the same behaviour per key.
template <class C, class K, class X, class Y, class O = zelbase::Ord<K>>
struct WhenMissing {
  using context = C;
  using key_type = K;
  using input_type = X;
  using output_type = Y;
  using ordering = O;
  using SubtreeFn = std::function<zelbase::Apply<C, Map<K, Y, O>>(const Map<K, X, O>&)>;
  using KeyFn = std::function<zelbase::Apply<C, OptCell<Y>>(const K&, const zelbase::Lazy<X>&)>;

  SubtreeFn missingSubtree;
  KeyFn missingKey;
};

// The tactic for keys found in both maps: from the key, the first map's value and the
// second map's value, an optional result value in the context C.
template <class C, class K, class X, class Y, class Z, class O = zelbase::Ord<K>>
struct WhenMatched {
  using context = C;
  using key_type = K;
  using first_type = X;
  using second_type = Y;
  using output_type = Z;
  using ordering = O;
  using Fn = std::function<zelbase::Apply<C, OptCell<Z>>(const K&, const zelbase::Lazy<X>&, const zelbase::Lazy<Y>&)>;

  Fn matchedKey;
};

template <class C, class K, class X, class Y, class O>
const typename WhenMissing<C, K, X, Y, O>::SubtreeFn& missingSubtree(const WhenMissing<C, K, X, Y, O>& t) {
  return t.missingSubtree;
}
template <class C, class K, class X, class Y, class O>
const typename WhenMissing<C, K, X, Y, O>::KeyFn& missingKey(const WhenMissing<C, K, X, Y, O>& t) {
  return t.missingKey;
}
template <class C, class K, class X, class Y, class O>
[[nodiscard]] zelbase::Apply<C, OptCell<Y>> runWhenMissing(const WhenMissing<C, K, X, Y, O>& t, const std::type_identity_t<K>& k,
                                          const std::type_identity_t<zelbase::Lazy<X>>& x) {
  return t.missingKey(k, x);
}
template <class C, class K, class X, class Y, class Z, class O>
const typename WhenMatched<C, K, X, Y, Z, O>::Fn& matchedKey(const WhenMatched<C, K, X, Y, Z, O>& t) {
  return t.matchedKey;
}
template <class C, class K, class X, class Y, class Z, class O>
[[nodiscard]] zelbase::Apply<C, OptCell<Z>> runWhenMatched(const WhenMatched<C, K, X, Y, Z, O>& t, const std::type_identity_t<K>& k,
                                          const std::type_identity_t<zelbase::Lazy<X>>& x,
                                          const std::type_identity_t<zelbase::Lazy<Y>>& y) {
  return t.matchedKey(k, x, y);
}

namespace detail {

template <class T> struct IsWhenMissing : std::false_type {};
template <class C, class K, class X, class Y, class O>
struct IsWhenMissing<WhenMissing<C, K, X, Y, O>> : std::true_type {};
template <class T> struct IsWhenMatched : std::false_type {};
template <class C, class K, class X, class Y, class Z, class O>
struct IsWhenMatched<WhenMatched<C, K, X, Y, Z, O>> : std::true_type {};

// The action that yields no value, made once and shared.
template <class C, class Z>
zelbase::Lazy<zelbase::Apply<C, OptCell<Z>>> noValueAction() {
  return zelbase::Lazy<zelbase::Apply<C, OptCell<Z>>>::defer([] { return zelbase::Applicative<C>::pure(OptCell<Z>()); });
}

// An optional cell mapped by g: a value v becomes the deferred g(v).
template <class Z2, class G, class Z>
OptCell<Z2> mapOpt(const G& g, const OptCell<Z>& o) {
  if (!o) return std::nullopt;
  return deferApply<Z2>(g, std::tuple<>(), *o);
}

// An action yielding an optional of plain or deferred values, as one yielding cells.
template <class C, class Y, class R>
zelbase::Apply<C, OptCell<Y>> asCellAction(R&& r) {
  using RV = std::remove_cvref_t<R>;
  if constexpr (std::is_same_v<RV, zelbase::Apply<C, OptCell<Y>>>) {
    return std::forward<R>(r);
  } else {
    return zelbase::Functor<C>::fmap([](const auto& o) { return toOptCell<Y>(o); }, std::forward<R>(r));
  }
}

}  // namespace detail

// --- tactic recipes --------------------------------------------------------------------
// The builders below return recipes that become a tactic of any context, key and value
// types where a merge or a tactic type asks for one (WhenMissing and WhenMatched convert
// from them; `make<C, K, X, O>()` names the types explicitly).

namespace detail {

template <class R, class C, class K, class X, class O>
concept MissingRecipe = requires(const R& r) { r.template make<C, K, X, O>(); };
template <class R, class C, class K, class X, class Y, class O>
concept MatchedRecipe = requires(const R& r) { r.template make<C, K, X, Y, O>(); };

}  // namespace detail

struct PreserveMissingRecipe {
  template <class C, class K, class X, class O = zelbase::Ord<K>>
  WhenMissing<C, K, X, X, O> make() const {
    return {[](const Map<K, X, O>& m) { return zelbase::Applicative<C>::pure(m); },
            [](const K&, const zelbase::Lazy<X>& x) { return zelbase::Applicative<C>::pure(OptCell<X>(x)); }};
  }
  template <class K, class X> using Out = X;
  template <class K, class X> using Ctx = void;
};

// Keeps the entries, values as they are.
[[nodiscard]] inline PreserveMissingRecipe preserveMissing() { return {}; }

struct PreserveMissingStrictRecipe {
  template <class C, class K, class X, class O = zelbase::Ord<K>>
  WhenMissing<C, K, X, X, O> make() const {
    return {[](const Map<K, X, O>& m) {
              forceTree(m);
              return zelbase::Applicative<C>::pure(m);
            },
            [](const K&, const zelbase::Lazy<X>& x) {
              x.force();
              return zelbase::Applicative<C>::pure(OptCell<X>(x));
            }};
  }
  template <class K, class X> using Out = X;
  template <class K, class X> using Ctx = void;
};

// `preserveMissing'`: keeps the entries, evaluating every value first.
[[nodiscard]] inline PreserveMissingStrictRecipe preserveMissing_() { return {}; }

struct DropMissingRecipe {
  template <class C, class K, class X, class O = zelbase::Ord<K>, class Y = X>
  WhenMissing<C, K, X, Y, O> make() const {
    auto sub = zelbase::Lazy<zelbase::Apply<C, Map<K, Y, O>>>::defer([] { return zelbase::Applicative<C>::pure(Map<K, Y, O>()); });
    auto none = detail::noValueAction<C, Y>();
    return {[sub](const Map<K, X, O>&) { return sub.force(); }, [none](const K&, const zelbase::Lazy<X>&) { return none.force(); }};
  }
  // Stores no value: fits the result type the other tactics fix.
  template <class K, class X> using Out = vorel::Utils::Containers::Internal::MergeResult::AnyResult;
  template <class K, class X> using Ctx = void;
};

// Drops the entries without visiting them; it fits any result value type.
[[nodiscard]] inline DropMissingRecipe dropMissing() { return {}; }

template <class G>
struct MapMissingRecipe {
  G g;
  template <class K, class X> using Out = detail::ResultValue<G, const K&, detail::CellOrValue<G, X>>;
  template <class K, class X> using Ctx = void;
  template <class C, class K, class X, class O = zelbase::Ord<K>, class Y = Out<K, X>>
  WhenMissing<C, K, X, Y, O> make() const {
    return {[g = g](const Map<K, X, O>& m) { return zelbase::Applicative<C>::pure(mapWithKey<K, X, O, G, Y>(g, m)); },
            [g = g](const K& k, const zelbase::Lazy<X>& x) {
              return zelbase::Applicative<C>::pure(OptCell<Y>(detail::deferApply<Y>(g, std::tuple<K>(k), x)));
            }};
  }
};

// Keeps the entries, each value the deferred g(key, value).
template <class G>
[[nodiscard]] MapMissingRecipe<G> mapMissing(G g) {
  return {std::move(g)};
}

template <class G>
struct MapMaybeMissingRecipe {
  G g;
  template <class K, class X>
  using Out = detail::UnlazyT<typename detail::ResultValue<G, const K&, detail::CellOrValue<G, X>>::value_type>;
  template <class K, class X> using Ctx = void;
  template <class C, class K, class X, class O = zelbase::Ord<K>, class Y = Out<K, X>>
  WhenMissing<C, K, X, Y, O> make() const {
    return {[g = g](const Map<K, X, O>& m) {
              return zelbase::Applicative<C>::pure(mapMaybeWithKey<K, X, O, G, Y>(g, m));
            },
            [g = g](const K& k, const zelbase::Lazy<X>& x) mutable {
              return zelbase::Applicative<C>::pure(detail::toOptCell<Y>(g(k, detail::arg<G>(x))));
            }};
  }
};

// g(key, value), called at once, keeps the entry with its result or drops it.
template <class G>
[[nodiscard]] MapMaybeMissingRecipe<G> mapMaybeMissing(G g) {
  return {std::move(g)};
}

template <class P>
struct FilterMissingRecipe {
  P p;
  template <class K, class X> using Out = X;
  template <class K, class X> using Ctx = void;
  template <class C, class K, class X, class O = zelbase::Ord<K>>
  WhenMissing<C, K, X, X, O> make() const {
    auto none = detail::noValueAction<C, X>();
    return {[p = p](const Map<K, X, O>& m) { return zelbase::Applicative<C>::pure(filterWithKey(p, m)); },
            [p = p, none](const K& k, const zelbase::Lazy<X>& x) mutable {
              if (!static_cast<bool>(p(k, detail::arg<P>(x)))) return none.force();
              return zelbase::Applicative<C>::pure(OptCell<X>(x));
            }};
  }
};

// Keeps the entries that satisfy p(key, value).
template <class P>
[[nodiscard]] FilterMissingRecipe<P> filterMissing(P p) {
  return {std::move(p)};
}

template <class P>
struct FilterAMissingRecipe {
  P p;
  template <class K, class X> using Out = X;
  template <class K, class X> using Ctx = zelbase::ContextTag<detail::TraverseResult<P, K, X>>;
  template <class C, class K, class X, class O = zelbase::Ord<K>>
  WhenMissing<C, K, X, X, O> make() const {
    return {[p = p](const Map<K, X, O>& m) { return filterWithKeyA(p, m); },
            [p = p](const K& k, const zelbase::Lazy<X>& x) mutable {
              return zelbase::Functor<C>::fmap([x](const auto& b) { return b ? OptCell<X>(x) : OptCell<X>(); },
                                            p(k, detail::arg<P>(x)));
            }};
  }
};

// Keeps the entries for which p(key, value) yields true in the context.
template <class P>
[[nodiscard]] FilterAMissingRecipe<P> filterAMissing(P p) {
  return {std::move(p)};
}

template <class G>
struct TraverseMissingRecipe {
  G g;
  template <class K, class X> using Out = detail::UnlazyT<zelbase::ContextValue<detail::TraverseResult<G, K, X>>>;
  template <class K, class X> using Ctx = zelbase::ContextTag<detail::TraverseResult<G, K, X>>;
  template <class C, class K, class X, class O = zelbase::Ord<K>, class Y = Out<K, X>>
  WhenMissing<C, K, X, Y, O> make() const {
    return {[g = g](const Map<K, X, O>& m) { return traverseWithKey(g, m); },
            [g = g](const K& k, const zelbase::Lazy<X>& x) mutable {
              return zelbase::Functor<C>::fmap([](const auto& y) { return OptCell<Y>(detail::toCell<Y>(y)); },
                                            g(k, detail::arg<G>(x)));
            }};
  }
};

// Every entry's new value is g(key, value) in the context.
template <class G>
[[nodiscard]] TraverseMissingRecipe<G> traverseMissing(G g) {
  return {std::move(g)};
}

template <class G>
struct TraverseMaybeMissingRecipe {
  G g;
  template <class K, class X>
  using Out = detail::UnlazyT<typename zelbase::ContextValue<detail::TraverseResult<G, K, X>>::value_type>;
  template <class K, class X> using Ctx = zelbase::ContextTag<detail::TraverseResult<G, K, X>>;
  template <class C, class K, class X, class O = zelbase::Ord<K>, class Y = Out<K, X>>
  WhenMissing<C, K, X, Y, O> make() const {
    return {[g = g](const Map<K, X, O>& m) { return traverseMaybeWithKey(g, m); },
            [g = g](const K& k, const zelbase::Lazy<X>& x) mutable {
              return detail::asCellAction<C, Y>(g(k, detail::arg<G>(x)));
            }};
  }
};

// g(key, value) yields in the context an optional new value; no value drops the key.
template <class G>
[[nodiscard]] TraverseMaybeMissingRecipe<G> traverseMaybeMissing(G g) {
  return {std::move(g)};
}

template <class G>
struct ZipWithMatchedRecipe {
  G g;
  template <class K, class X, class Y>
  using Out = detail::ResultValue<G, const K&, detail::CellOrValue<G, X>, detail::CellOrValue<G, Y>>;
  template <class K, class X, class Y> using Ctx = void;
  template <class C, class K, class X, class Y, class O = zelbase::Ord<K>, class Z = Out<K, X, Y>>
  WhenMatched<C, K, X, Y, Z, O> make() const {
    return {[g = g](const K& k, const zelbase::Lazy<X>& x, const zelbase::Lazy<Y>& y) {
      return zelbase::Applicative<C>::pure(OptCell<Z>(detail::deferApply<Z>(g, std::tuple<K>(k), x, y)));
    }};
  }
};

// The deferred g(key, x, y) for a key in both maps.
template <class G>
[[nodiscard]] ZipWithMatchedRecipe<G> zipWithMatched(G g) {
  return {std::move(g)};
}

template <class G>
struct ZipWithAMatchedRecipe {
  G g;
  template <class K, class X, class Y>
  using R = std::remove_cvref_t<std::invoke_result_t<G&, const K&, detail::CellOrValue<G, X>, detail::CellOrValue<G, Y>>>;
  template <class K, class X, class Y> using Out = detail::UnlazyT<zelbase::ContextValue<R<K, X, Y>>>;
  template <class K, class X, class Y> using Ctx = zelbase::ContextTag<R<K, X, Y>>;
  template <class C, class K, class X, class Y, class O = zelbase::Ord<K>, class Z = Out<K, X, Y>>
  WhenMatched<C, K, X, Y, Z, O> make() const {
    return {[g = g](const K& k, const zelbase::Lazy<X>& x, const zelbase::Lazy<Y>& y) mutable {
      return zelbase::Functor<C>::fmap([](const auto& z) { return OptCell<Z>(detail::toCell<Z>(z)); },
                                    g(k, detail::arg<G>(x), detail::arg<G>(y)));
    }};
  }
};

// g(key, x, y) yields the new value in the context.
template <class G>
[[nodiscard]] ZipWithAMatchedRecipe<G> zipWithAMatched(G g) {
  return {std::move(g)};
}

template <class G>
struct ZipWithMaybeMatchedRecipe {
  G g;
  template <class K, class X, class Y>
  using Out = detail::UnlazyT<
      typename detail::ResultValue<G, const K&, detail::CellOrValue<G, X>, detail::CellOrValue<G, Y>>::value_type>;
  template <class K, class X, class Y> using Ctx = void;
  template <class C, class K, class X, class Y, class O = zelbase::Ord<K>, class Z = Out<K, X, Y>>
  WhenMatched<C, K, X, Y, Z, O> make() const {
    return {[g = g](const K& k, const zelbase::Lazy<X>& x, const zelbase::Lazy<Y>& y) mutable {
      return zelbase::Applicative<C>::pure(detail::toOptCell<Z>(g(k, detail::arg<G>(x), detail::arg<G>(y))));
    }};
  }
};

// g(key, x, y) gives an optional new value; no value drops the key.
template <class G>
[[nodiscard]] ZipWithMaybeMatchedRecipe<G> zipWithMaybeMatched(G g) {
  return {std::move(g)};
}

template <class G>
struct ZipWithMaybeAMatchedRecipe {
  G g;
  template <class K, class X, class Y>
  using R = std::remove_cvref_t<std::invoke_result_t<G&, const K&, detail::CellOrValue<G, X>, detail::CellOrValue<G, Y>>>;
  template <class K, class X, class Y> using Out = detail::UnlazyT<typename zelbase::ContextValue<R<K, X, Y>>::value_type>;
  template <class K, class X, class Y> using Ctx = zelbase::ContextTag<R<K, X, Y>>;
  template <class C, class K, class X, class Y, class O = zelbase::Ord<K>, class Z = Out<K, X, Y>>
  WhenMatched<C, K, X, Y, Z, O> make() const {
    return {[g = g](const K& k, const zelbase::Lazy<X>& x, const zelbase::Lazy<Y>& y) mutable {
      return detail::asCellAction<C, Z>(g(k, detail::arg<G>(x), detail::arg<G>(y)));
    }};
  }
};

// g(key, x, y) yields in the context an optional new value: the tactic is g itself.
template <class G>
[[nodiscard]] ZipWithMaybeAMatchedRecipe<G> zipWithMaybeAMatched(G g) {
  return {std::move(g)};
}

namespace detail {

// A tactic or recipe as the tactic of the named types, its result values of type Z.
template <class C, class K, class X, class O, class Z, class T>
auto asMissing(const T& t) {
  if constexpr (IsWhenMissing<T>::value) return t;
  else if constexpr (requires { t.template make<C, K, X, O, Z>(); }) return t.template make<C, K, X, O, Z>();
  else return t.template make<C, K, X, O>();
}
template <class C, class K, class X, class Y, class O, class Z, class T>
auto asMatched(const T& t) {
  if constexpr (IsWhenMatched<T>::value) return t;
  else if constexpr (requires { t.template make<C, K, X, Y, O, Z>(); }) return t.template make<C, K, X, Y, O, Z>();
  else return t.template make<C, K, X, Y, O>();
}

// The result value type a tactic or recipe fixes (MergeResult::AnyResult when it fits any).
template <class T, class K, class X> struct MissingOut { using type = typename T::template Out<K, X>; };
template <class C, class K, class X, class Y, class O, class K2, class X2>
struct MissingOut<WhenMissing<C, K, X, Y, O>, K2, X2> { using type = Y; };
template <class T, class K, class X, class Y> struct MatchedOut { using type = typename T::template Out<K, X, Y>; };
template <class C, class K, class X, class Y, class Z, class O, class K2, class X2, class Y2>
struct MatchedOut<WhenMatched<C, K, X, Y, Z, O>, K2, X2, Y2> { using type = Z; };

// The result value type of a merge with these tactics, and whether they agree on it.
template <class G1, class G2, class F, class K, class X, class Y>
using MergeOut = vorel::Utils::Containers::Internal::MergeResult::Combine<
    typename MissingOut<G1, K, X>::type, typename MissingOut<G2, K, Y>::type, typename MatchedOut<F, K, X, Y>::type>;
template <class G1, class G2, class F, class K, class X, class Y>
using MergeValue = vorel::Utils::Containers::Internal::MergeResult::CombinedOr<
    X, typename MissingOut<G1, K, X>::type, typename MissingOut<G2, K, Y>::type, typename MatchedOut<F, K, X, Y>::type>;

// The context a tactic or recipe fixes (void when it fits any).
template <class T, class K, class X, class = void> struct MissingCtx { using type = void; };
template <class C, class K, class X, class Y, class O, class K2, class X2>
struct MissingCtx<WhenMissing<C, K, X, Y, O>, K2, X2> { using type = C; };
template <class T, class K, class X>
struct MissingCtx<T, K, X, std::void_t<typename T::template Ctx<K, X>>> { using type = typename T::template Ctx<K, X>; };
template <class T, class K, class X, class Y, class = void> struct MatchedCtx { using type = void; };
template <class C, class K, class X, class Y, class Z, class O, class K2, class X2, class Y2>
struct MatchedCtx<WhenMatched<C, K, X, Y, Z, O>, K2, X2, Y2> { using type = C; };
template <class T, class K, class X, class Y>
struct MatchedCtx<T, K, X, Y, std::void_t<typename T::template Ctx<K, X, Y>>> {
  using type = typename T::template Ctx<K, X, Y>;
};

template <class... Cs> struct FirstCtx { using type = void; };
template <class C, class... Cs> struct FirstCtx<C, Cs...> {
  using type = std::conditional_t<std::is_void_v<C>, typename FirstCtx<Cs...>::type, C>;
};

// The merge walk in a context: the second map is split at the first map's root keys; the
// right halves are walked first, then the left ones, and the effects are combined as
// liftA2(join, left, key action) <*> right, which runs them in ascending key order.
template <class C, class K, class X, class Y, class Z, class O>
struct MergeA {
  const WhenMissing<C, K, X, Z, O>& g1;
  const WhenMissing<C, K, Y, Z, O>& g2;
  const WhenMatched<C, K, X, Y, Z, O>& f;

  zelbase::Apply<C, Map<K, Z, O>> go(const Map<K, X, O>& t1, const Map<K, Y, O>& t2) const {
    using MZ = Map<K, Z, O>;
    if (t2.isTip()) return g1.missingSubtree(t1);
    if (t1.isTip()) return g2.missingSubtree(t2);
    const K& k = t1.key();
    SplitLookup<K, Y, O> s = splitLookupGo(k, t2);
    auto ra = go(t1.right(), s.upper);
    auto la = go(t1.left(), s.lower);
    auto ka = s.found ? f.matchedKey(k, t1.value(), *s.found) : g1.missingKey(k, t1.value());
    auto join = [k](const MZ& l, const OptCell<Z>& z) {
      return [k, l, z](const MZ& r) {
        if (!z) return link2(std::move(l), std::move(r));
        return link(k, *z, std::move(l), std::move(r));
      };
    };
    return zelbase::Applicative<C>::ap(zelbase::Applicative<C>::liftA2(join, std::move(la), std::move(ka)), std::move(ra));
  }
};

template <class K, class X, class Y, class Z, class O>
struct MergeId {
  using C = zelbase::Identity;
  const WhenMissing<C, K, X, Z, O>& g1;
  const WhenMissing<C, K, Y, Z, O>& g2;
  const WhenMatched<C, K, X, Y, Z, O>& f;

  Map<K, Z, O> go(const Map<K, X, O>& t1, const Map<K, Y, O>& t2) const {
    if (t2.isTip()) return g1.missingSubtree(t1).value;
    if (t1.isTip()) return g2.missingSubtree(t2).value;
    const K& k = t1.key();
    SplitLookup<K, Y, O> s = splitLookupGo(k, t2);
    Map<K, Z, O> r = go(t1.right(), s.upper);
    Map<K, Z, O> l = go(t1.left(), s.lower);
    OptCell<Z> z = s.found ? f.matchedKey(k, t1.value(), *s.found).value : g1.missingKey(k, t1.value()).value;
    if (!z) return link2(std::move(l), std::move(r));
    return link(k, *z, std::move(l), std::move(r));
  }
};

}  // namespace detail

// Merges two maps key by key in the context C: g1 for keys only in m1, g2 for keys only in
// m2 (only its missingSubtree is used), f for keys in both. The effects run in ascending
// key order. C is taken from the tactics when one of them fixes it, or given explicitly.
// The result value type is the one the tactics fix together (dropMissing fits any).
template <class C0 = void, class G1, class G2, class F, class K, class X, class Y, class O>
[[nodiscard]] auto mergeA(const G1& g1, const G2& g2, const F& f, const Map<K, X, O>& m1, const Map<K, Y, O>& m2) {
  using C = std::conditional_t<
      std::is_void_v<C0>,
      typename detail::FirstCtx<typename detail::MissingCtx<G1, K, X>::type, typename detail::MissingCtx<G2, K, Y>::type,
                                typename detail::MatchedCtx<F, K, X, Y>::type>::type,
      C0>;
  static_assert(!std::is_void_v<C>, "mergeA: name the context (mergeA<Context>(...)): no tactic fixes it");
  if constexpr (!detail::MergeOut<G1, G2, F, K, X, Y>::agree) {
    static_assert(detail::MergeOut<G1, G2, F, K, X, Y>::agree, "mergeA: the tactics give different result value types");
  } else {
    using Z = detail::MergeValue<G1, G2, F, K, X, Y>;
    WhenMissing<C, K, X, Z, O> t1 = detail::asMissing<C, K, X, O, Z>(g1);
    WhenMissing<C, K, Y, Z, O> t2 = detail::asMissing<C, K, Y, O, Z>(g2);
    WhenMatched<C, K, X, Y, Z, O> tf = detail::asMatched<C, K, X, Y, O, Z>(f);
    return detail::MergeA<C, K, X, Y, Z, O>{t1, t2, tf}.go(m1, m2);
  }
}

// The merge with tactics whose actions are plain values (the identity context).
template <class G1, class G2, class F, class K, class X, class Y, class O>
[[nodiscard]] auto merge(const G1& g1, const G2& g2, const F& f, const Map<K, X, O>& m1, const Map<K, Y, O>& m2) {
  using C = zelbase::Identity;
  if constexpr (!detail::MergeOut<G1, G2, F, K, X, Y>::agree) {
    static_assert(detail::MergeOut<G1, G2, F, K, X, Y>::agree, "merge: the tactics give different result value types");
  } else {
    using Z = detail::MergeValue<G1, G2, F, K, X, Y>;
    WhenMissing<C, K, X, Z, O> t1 = detail::asMissing<C, K, X, O, Z>(g1);
    WhenMissing<C, K, Y, Z, O> t2 = detail::asMissing<C, K, Y, O, Z>(g2);
    WhenMatched<C, K, X, Y, Z, O> tf = detail::asMatched<C, K, X, Y, O, Z>(f);
    return detail::MergeId<K, X, Y, Z, O>{t1, t2, tf}.go(m1, m2);
  }
}

// --- transforming tactics ----------------------------------------------------------------

// The results mapped by the deferred g.
template <class G, class C, class K, class X, class Y, class Z, class O,
          class Z2 = detail::ResultValue<G, detail::CellOrValue<G, Z>>>
[[nodiscard]] WhenMatched<C, K, X, Y, Z2, O> mapWhenMatched(G g, const WhenMatched<C, K, X, Y, Z, O>& t) {
  return {[g, t](const K& k, const zelbase::Lazy<X>& x, const zelbase::Lazy<Y>& y) {
    return zelbase::Functor<C>::fmap([g](const OptCell<Z>& o) { return detail::mapOpt<Z2>(g, o); }, t.matchedKey(k, x, y));
  }};
}

template <class G, class C, class K, class X, class Y, class Z, class O>
[[nodiscard]] auto mapGentlyWhenMatched(G g, const WhenMatched<C, K, X, Y, Z, O>& t) {
  return mapWhenMatched(std::move(g), t);
}

// The first map's value passed through the deferred g first.
template <class X2, class G, class C, class K, class X, class Y, class Z, class O>
[[nodiscard]] WhenMatched<C, K, X2, Y, Z, O> contramapFirstWhenMatched(G g, const WhenMatched<C, K, X, Y, Z, O>& t) {
  return {[g, t](const K& k, const zelbase::Lazy<X2>& x, const zelbase::Lazy<Y>& y) {
    return t.matchedKey(k, detail::deferApply<X>(g, std::tuple<>(), x), y);
  }};
}

// The second map's value passed through the deferred g first.
template <class Y2, class G, class C, class K, class X, class Y, class Z, class O>
[[nodiscard]] WhenMatched<C, K, X, Y2, Z, O> contramapSecondWhenMatched(G g, const WhenMatched<C, K, X, Y, Z, O>& t) {
  return {[g, t](const K& k, const zelbase::Lazy<X>& x, const zelbase::Lazy<Y2>& y) {
    return t.matchedKey(k, x, detail::deferApply<Y>(g, std::tuple<>(), y));
  }};
}

// The input values passed through the deferred g first.
template <class X2, class G, class C, class K, class X, class Y, class O>
[[nodiscard]] WhenMissing<C, K, X2, Y, O> lmapWhenMissing(G g, const WhenMissing<C, K, X, Y, O>& t) {
  return {[g, t](const Map<K, X2, O>& m) { return t.missingSubtree(map<K, X2, O, G, X>(g, m)); },
          [g, t](const K& k, const zelbase::Lazy<X2>& x) { return t.missingKey(k, detail::deferApply<X>(g, std::tuple<>(), x)); }};
}

// The results mapped by the deferred g, through the context's fmap.
template <class G, class C, class K, class X, class Y, class O, class Y2 = detail::ResultValue<G, detail::CellOrValue<G, Y>>>
[[nodiscard]] WhenMissing<C, K, X, Y2, O> mapGentlyWhenMissing(G g, const WhenMissing<C, K, X, Y, O>& t) {
  return {[g, t](const Map<K, X, O>& m) {
            return zelbase::Functor<C>::fmap([g](const Map<K, Y, O>& r) { return map<K, Y, O, G, Y2>(g, r); },
                                          t.missingSubtree(m));
          },
          [g, t](const K& k, const zelbase::Lazy<X>& x) {
            return zelbase::Functor<C>::fmap([g](const OptCell<Y>& o) { return detail::mapOpt<Y2>(g, o); },
                                          t.missingKey(k, x));
          }};
}

// The results mapped by the deferred g, through the context's bind; the mapped map is
// built completely before it is handed on.
template <class G, class C, class K, class X, class Y, class O, class Y2 = detail::ResultValue<G, detail::CellOrValue<G, Y>>>
[[nodiscard]] WhenMissing<C, K, X, Y2, O> mapWhenMissing(G g, const WhenMissing<C, K, X, Y, O>& t) {
  return {[g, t](const Map<K, X, O>& m) {
            return zelbase::Monad<C>::bind(t.missingSubtree(m), [g](const Map<K, Y, O>& r) {
              return zelbase::Applicative<C>::pure(map<K, Y, O, G, Y2>(g, r));
            });
          },
          [g, t](const K& k, const zelbase::Lazy<X>& x) {
            return zelbase::Monad<C>::bind(t.missingKey(k, x), [g](const OptCell<Y>& o) {
              return zelbase::Applicative<C>::pure(detail::mapOpt<Y2>(g, o));
            });
          }};
}

// --- compose ---------------------------------------------------------------------------

// The map from each key of ab to bc's value at ab's value; keys whose value is not a key
// of bc are dropped.
template <class A, class B, class Cv, class Oa, class Ob>
[[nodiscard]] Map<A, Cv, Oa> compose(const Map<B, Cv, Ob>& bc, const Map<A, B, Oa>& ab) {
  if (bc.isTip()) return Map<A, Cv, Oa>();
  return mapMaybeWithKey<A, B, Oa>(
      [bc](const A&, const zelbase::Lazy<B>& b) -> std::optional<zelbase::Lazy<Cv>> {
        return lookup(b.force(), bc);
      },
      ab);
}

}  // namespace vorel::Data::Map::Internal

// ---------------------------------------------------------------------------------------
// The tactics as contexts: WhenMatched and WhenMissing with the context, key and input
// types fixed are themselves mapping, applicative and monadic contexts over their result
// type, so zelbase::fmap, zelbase::liftA2, zelbase::ap, zelbase::bind ... apply to them.

namespace vorel::Data::Map::Internal {

template <class C, class K, class X, class Y, class O>
struct WhenMatchedOf {
  template <class Z>
  using apply = WhenMatched<C, K, X, Y, Z, O>;
};
template <class C, class K, class X, class O>
struct WhenMissingOf {
  template <class Y>
  using apply = WhenMissing<C, K, X, Y, O>;
};

}  // namespace vorel::Data::Map::Internal

namespace zelbase {

template <class C, class K, class X, class Y, class Z, class O>
struct ContextOf<vorel::Data::Map::Internal::WhenMatched<C, K, X, Y, Z, O>> {
  using type = vorel::Data::Map::Internal::WhenMatchedOf<C, K, X, Y, O>;
  using value = Z;
};
template <class C, class K, class X, class Y, class O>
struct ContextOf<vorel::Data::Map::Internal::WhenMissing<C, K, X, Y, O>> {
  using type = vorel::Data::Map::Internal::WhenMissingOf<C, K, X, O>;
  using value = Y;
};

template <class C, class K, class X, class Y, class O>
struct Functor<vorel::Data::Map::Internal::WhenMatchedOf<C, K, X, Y, O>> {
  template <class G, class T>
  static auto fmap(G&& g, T&& t) {
    return vorel::Data::Map::Internal::mapWhenMatched(std::forward<G>(g), t);
  }
  // v <$ t: any value becomes v.
  template <class B, class T>
  static auto replace(B&& b, T&& t) {
    using namespace vorel::Data::Map::Internal;
    using Z = typename std::remove_cvref_t<T>::output_type;
    using B0 = std::remove_cvref_t<B>;
    zelbase::Lazy<B0> v(std::forward<B>(b));
    return WhenMatched<C, K, X, Y, B0, O>{
        [v, t](const K& k, const zelbase::Lazy<X>& x, const zelbase::Lazy<Y>& y) {
          return Functor<C>::fmap([v](const OptCell<Z>& o) { return o ? OptCell<B0>(v) : OptCell<B0>(); },
                                  t.matchedKey(k, x, y));
        }};
  }
};

template <class C, class K, class X, class Y, class O>
struct Applicative<vorel::Data::Map::Internal::WhenMatchedOf<C, K, X, Y, O>> {
  template <class Z>
  using WM = vorel::Data::Map::Internal::WhenMatched<C, K, X, Y, Z, O>;
  template <class Z>
  using OC = vorel::Data::Map::Internal::OptCell<Z>;

  template <class A>
  static WM<std::remove_cvref_t<A>> pure(A&& a) {
    using Z = std::remove_cvref_t<A>;
    zelbase::Lazy<Z> v(std::forward<A>(a));
    return {[v](const K&, const zelbase::Lazy<X>&, const zelbase::Lazy<Y>&) { return Applicative<C>::pure(OC<Z>(v)); }};
  }
  // tf's action first; no value ends with no value (tx not run); a function g maps tx's
  // result by g.
  template <class TF, class TX>
  static auto ap(TF&& tf, TX&& tx) {
    using Fn = typename std::remove_cvref_t<TF>::output_type;
    using A = typename std::remove_cvref_t<TX>::output_type;
    using Z = vorel::Data::Map::Internal::detail::UnlazyT<std::invoke_result_t<const Fn&, const A&>>;
    WM<Fn> f = tf;
    WM<A> x = tx;
    return WM<Z>{[f, x](const K& k, const zelbase::Lazy<X>& a, const zelbase::Lazy<Y>& b) {
      auto none = vorel::Data::Map::Internal::detail::noValueAction<C, Z>();
      return Monad<C>::bind(f.matchedKey(k, a, b), [=](const OC<Fn>& og) {
        if (!og) return none.force();
        zelbase::Lazy<Fn> g = *og;
        return Monad<C>::bind(x.matchedKey(k, a, b), [g](const OC<A>& ov) {
          OC<Z> r;
          if (ov) r = zelbase::Lazy<Z>::apply([](const Fn& gg, const A& v) { return gg(v); }, g, *ov);
          return Applicative<C>::pure(std::move(r));
        });
      });
    }};
  }
  template <class H, class TA, class TB>
  static auto liftA2(H h, TA&& ta, TB&& tb) {
    using A = typename std::remove_cvref_t<TA>::output_type;
    using B = typename std::remove_cvref_t<TB>::output_type;
    using Z = vorel::Data::Map::Internal::detail::UnlazyT<std::invoke_result_t<H&, const A&, const B&>>;
    using Fn = std::function<Z(const B&)>;
    WM<A> a0 = ta;
    // ta's results mapped to the partial application of h, then as ap with tb.
    WM<Fn> partial{[a0, h](const K& k, const zelbase::Lazy<X>& x, const zelbase::Lazy<Y>& y) {
      return Functor<C>::fmap(
          [h](const OC<A>& o) {
            if (!o) return OC<Fn>();
            return OC<Fn>(zelbase::Lazy<Fn>::apply([h](const A& a) { return Fn([h, a](const B& b) { return h(a, b); }); }, *o));
          },
          a0.matchedKey(k, x, y));
    }};
    return ap(std::move(partial), std::forward<TB>(tb));
  }
  // ta's action first; no value ends with no value and tb is not run; otherwise tb's.
  template <class TA, class TB>
  static auto then(TA&& ta, TB&& tb) {
    using A = typename std::remove_cvref_t<TA>::output_type;
    using B = typename std::remove_cvref_t<TB>::output_type;
    WM<A> a0 = ta;
    WM<B> b0 = tb;
    return WM<B>{[a0, b0](const K& k, const zelbase::Lazy<X>& x, const zelbase::Lazy<Y>& y) {
      auto none = vorel::Data::Map::Internal::detail::noValueAction<C, B>();
      return Monad<C>::bind(a0.matchedKey(k, x, y), [=](const OC<A>& o) {
        if (!o) return none.force();
        return b0.matchedKey(k, x, y);
      });
    }};
  }
  template <class TA, class TB>
  static auto before(TA&& ta, TB&& tb) {
    using A = typename std::remove_cvref_t<TA>::output_type;
    using B = typename std::remove_cvref_t<TB>::output_type;
    return liftA2([](const A& a, const B&) { return a; }, std::forward<TA>(ta), std::forward<TB>(tb));
  }
};

template <class C, class K, class X, class Y, class O>
struct Monad<vorel::Data::Map::Internal::WhenMatchedOf<C, K, X, Y, O>> {
  template <class Z>
  using WM = vorel::Data::Map::Internal::WhenMatched<C, K, X, Y, Z, O>;
  template <class Z>
  using OC = vorel::Data::Map::Internal::OptCell<Z>;

  // t's action; no value gives no value; a value v continues with g(v) at the same key.
  template <class T, class G>
  static auto bind(T&& t, G g) {
    using A = typename std::remove_cvref_t<T>::output_type;
    using R = std::remove_cvref_t<std::invoke_result_t<G&, const A&>>;
    using Z = typename R::output_type;
    WM<A> a0 = t;
    return WM<Z>{[a0, g](const K& k, const zelbase::Lazy<X>& x, const zelbase::Lazy<Y>& y) {
      auto none = vorel::Data::Map::Internal::detail::noValueAction<C, Z>();
      return Monad<C>::bind(a0.matchedKey(k, x, y), [=](const OC<A>& o) {
        if (!o) return none.force();
        return g(o->force()).matchedKey(k, x, y);
      });
    }};
  }
  // `>>`: ta's action; no value gives no value; any value continues with tb.
  template <class TA, class TB>
  static auto then(TA&& ta, TB&& tb) {
    return Applicative<vorel::Data::Map::Internal::WhenMatchedOf<C, K, X, Y, O>>::then(std::forward<TA>(ta),
                                                                                     std::forward<TB>(tb));
  }
  template <class TA, class TB>
  static auto seq(TA&& ta, TB&& tb) {
    return then(std::forward<TA>(ta), std::forward<TB>(tb));
  }
};

template <class C, class K, class X, class O>
struct Functor<vorel::Data::Map::Internal::WhenMissingOf<C, K, X, O>> {
  template <class G, class T>
  static auto fmap(G&& g, T&& t) {
    return vorel::Data::Map::Internal::mapWhenMissing(std::forward<G>(g), t);
  }
  template <class B, class T>
  static auto replace(B&& b, T&& t) {
    using namespace vorel::Data::Map::Internal;
    using Y = typename std::remove_cvref_t<T>::output_type;
    using B0 = std::remove_cvref_t<B>;
    zelbase::Lazy<B0> v(std::forward<B>(b));
    auto someV = zelbase::Lazy<zelbase::Apply<C, OptCell<B0>>>::defer([v] { return Applicative<C>::pure(OptCell<B0>(v)); });
    auto none = vorel::Data::Map::Internal::detail::noValueAction<C, B0>();
    WhenMissing<C, K, X, Y, O> t0 = t;
    return WhenMissing<C, K, X, B0, O>{
        [t0, v](const Map<K, X, O>& m) {
          return Monad<C>::bind(t0.missingSubtree(m), [v](const Map<K, Y, O>& r) {
            return Applicative<C>::pure(replaceValues(v, r));
          });
        },
        [t0, someV, none](const K& k, const zelbase::Lazy<X>& x) {
          return Monad<C>::bind(t0.missingKey(k, x), [=](const OptCell<Y>& o) { return o ? someV.force() : none.force(); });
        }};
  }
};

namespace detail_map_tactics {

// A WhenMissing whose subtree function processes the map key by key with `key`.
template <class C, class K, class X, class Z, class O, class KeyFn>
vorel::Data::Map::Internal::WhenMissing<C, K, X, Z, O> byKey(KeyFn key) {
  using namespace vorel::Data::Map::Internal;
  typename WhenMissing<C, K, X, Z, O>::KeyFn kf = std::move(key);
  return {[kf](const Map<K, X, O>& m) {
            return traverseMaybeWithKey(
                [kf](const K& k, const zelbase::Lazy<X>& x) { return kf(k, x); }, m);
          },
          kf};
}

}  // namespace detail_map_tactics

template <class C, class K, class X, class O>
struct Applicative<vorel::Data::Map::Internal::WhenMissingOf<C, K, X, O>> {
  template <class Z>
  using WM = vorel::Data::Map::Internal::WhenMissing<C, K, X, Z, O>;
  template <class Z>
  using OC = vorel::Data::Map::Internal::OptCell<Z>;
  template <class Z>
  using MapZ = vorel::Data::Map::Internal::Map<K, Z, O>;

  template <class A>
  static WM<std::remove_cvref_t<A>> pure(A&& a) {
    using Z = std::remove_cvref_t<A>;
    zelbase::Lazy<Z> v(std::forward<A>(a));
    auto shared = zelbase::Lazy<zelbase::Apply<C, OC<Z>>>::defer([v] { return Applicative<C>::pure(OC<Z>(v)); });
    return {[v](const vorel::Data::Map::Internal::Map<K, X, O>& m) {
              return Applicative<C>::pure(vorel::Data::Map::Internal::mapWithKey<K, X, O>(
                  [v](const K&, const zelbase::Lazy<X>&) { return v; }, m));
            },
            [shared](const K&, const zelbase::Lazy<X>&) { return shared.force(); }};
  }
  template <class TF, class TX>
  static auto ap(TF&& tf, TX&& tx) {
    using Fn = typename std::remove_cvref_t<TF>::output_type;
    using A = typename std::remove_cvref_t<TX>::output_type;
    using Z = vorel::Data::Map::Internal::detail::UnlazyT<std::invoke_result_t<const Fn&, const A&>>;
    WM<Fn> f = tf;
    WM<A> x = tx;
    auto none = vorel::Data::Map::Internal::detail::noValueAction<C, Z>();
    return detail_map_tactics::byKey<C, K, X, Z, O>([f, x, none](const K& k, const zelbase::Lazy<X>& a) {
      return Monad<C>::bind(f.missingKey(k, a), [=](const OC<Fn>& og) {
        if (!og) return none.force();
        zelbase::Lazy<Fn> g = *og;
        return Monad<C>::bind(x.missingKey(k, a), [g](const OC<A>& ov) {
          OC<Z> r;
          if (ov) r = zelbase::Lazy<Z>::apply([](const Fn& gg, const A& v) { return gg(v); }, g, *ov);
          return Applicative<C>::pure(std::move(r));
        });
      });
    });
  }
  template <class H, class TA, class TB>
  static auto liftA2(H h, TA&& ta, TB&& tb) {
    using A = typename std::remove_cvref_t<TA>::output_type;
    using B = typename std::remove_cvref_t<TB>::output_type;
    using Z = vorel::Data::Map::Internal::detail::UnlazyT<std::invoke_result_t<H&, const A&, const B&>>;
    using Fn = std::function<Z(const B&)>;
    WM<A> a0 = ta;
    auto partial = detail_map_tactics::byKey<C, K, X, Fn, O>([a0, h](const K& k, const zelbase::Lazy<X>& x) {
      return Monad<C>::bind(a0.missingKey(k, x), [h](const OC<A>& o) {
        OC<Fn> r;
        if (o) r = zelbase::Lazy<Fn>::apply([h](const A& a) { return Fn([h, a](const B& b) { return h(a, b); }); }, *o);
        return Applicative<C>::pure(std::move(r));
      });
    });
    return ap(std::move(partial), std::forward<TB>(tb));
  }
  template <class TA, class TB>
  static auto then(TA&& ta, TB&& tb) {
    using A = typename std::remove_cvref_t<TA>::output_type;
    using B = typename std::remove_cvref_t<TB>::output_type;
    using Fn = std::function<B(const B&)>;
    WM<A> a0 = ta;
    // (id <$ ta) <*> tb
    WM<Fn> ids = Functor<vorel::Data::Map::Internal::WhenMissingOf<C, K, X, O>>::replace(Fn([](const B& b) { return b; }), a0);
    return ap(std::move(ids), std::forward<TB>(tb));
  }
  template <class TA, class TB>
  static auto before(TA&& ta, TB&& tb) {
    using A = typename std::remove_cvref_t<TA>::output_type;
    using B = typename std::remove_cvref_t<TB>::output_type;
    return liftA2([](const A& a, const B&) { return a; }, std::forward<TA>(ta), std::forward<TB>(tb));
  }
};

template <class C, class K, class X, class O>
struct Monad<vorel::Data::Map::Internal::WhenMissingOf<C, K, X, O>> {
  template <class Z>
  using WM = vorel::Data::Map::Internal::WhenMissing<C, K, X, Z, O>;
  template <class Z>
  using OC = vorel::Data::Map::Internal::OptCell<Z>;

  template <class T, class G>
  static auto bind(T&& t, G g) {
    using A = typename std::remove_cvref_t<T>::output_type;
    using R = std::remove_cvref_t<std::invoke_result_t<G&, const A&>>;
    using Z = typename R::output_type;
    WM<A> a0 = t;
    auto none = vorel::Data::Map::Internal::detail::noValueAction<C, Z>();
    return detail_map_tactics::byKey<C, K, X, Z, O>([a0, g, none](const K& k, const zelbase::Lazy<X>& x) {
      return Monad<C>::bind(a0.missingKey(k, x), [=](const OC<A>& o) {
        if (!o) return none.force();
        return g(o->force()).missingKey(k, x);
      });
    });
  }
  template <class TA, class TB>
  static auto then(TA&& ta, TB&& tb) {
    using A = typename std::remove_cvref_t<TA>::output_type;
    using B = typename std::remove_cvref_t<TB>::output_type;
    WM<A> a0 = ta;
    WM<B> b0 = tb;
    auto none = vorel::Data::Map::Internal::detail::noValueAction<C, B>();
    return detail_map_tactics::byKey<C, K, X, B, O>([a0, b0, none](const K& k, const zelbase::Lazy<X>& x) {
      return Monad<C>::bind(a0.missingKey(k, x), [=](const OC<A>& o) {
        if (!o) return none.force();
        return b0.missingKey(k, x);
      });
    });
  }
  template <class TA, class TB>
  static auto seq(TA&& ta, TB&& tb) {
    return then(std::forward<TA>(ta), std::forward<TB>(tb));
  }
};

}  // namespace zelbase

namespace vorel::Data::Map::Internal {

// --- the composition interface -----------------------------------------------------------

// `id` of the composition interface: the second map's value.
template <class C, class K, class X, class Y, class O = zelbase::Ord<K>>
[[nodiscard]] WhenMatched<C, K, X, Y, Y, O> idWhenMatched() {
  return {[](const K&, const zelbase::Lazy<X>&, const zelbase::Lazy<Y>& y) { return zelbase::Applicative<C>::pure(OptCell<Y>(y)); }};
}

// `id` of the composition interface: preserveMissing.
template <class C, class K, class X, class O = zelbase::Ord<K>>
[[nodiscard]] WhenMissing<C, K, X, X, O> idWhenMissing() {
  return PreserveMissingRecipe{}.make<C, K, X, O>();
}

// Composition (.): the action of tg, then (given a value v) tf at the same key with v in place of the
// second value; no value gives no value.
template <class C, class K, class X, class Y, class Y2, class Z, class O>
[[nodiscard]] WhenMatched<C, K, X, Y, Z, O> dot(const WhenMatched<C, K, X, Y2, Z, O>& tf, const WhenMatched<C, K, X, Y, Y2, O>& tg) {
  return {[tf, tg](const K& k, const zelbase::Lazy<X>& x, const zelbase::Lazy<Y>& y) {
    auto none = detail::noValueAction<C, Z>();
    return zelbase::Monad<C>::bind(tg.matchedKey(k, x, y), [=](const OptCell<Y2>& o) {
      if (!o) return none.force();
      return tf.matchedKey(k, x, *o);
    });
  }};
}

// `.`: tg's action, then (given a value v) tf's at the same key with v.
template <class C, class K, class X, class Y, class Z, class O>
[[nodiscard]] WhenMissing<C, K, X, Z, O> dot(const WhenMissing<C, K, Y, Z, O>& tf, const WhenMissing<C, K, X, Y, O>& tg) {
  auto none = detail::noValueAction<C, Z>();
  return zelbase::detail_map_tactics::byKey<C, K, X, Z, O>([tf, tg, none](const K& k, const zelbase::Lazy<X>& x) {
    return zelbase::Monad<C>::bind(tg.missingKey(k, x), [=](const OptCell<Y>& o) {
      if (!o) return none.force();
      return tf.missingKey(k, *o);
    });
  });
}

}  // namespace vorel::Data::Map::Internal

// ---------------------------------------------------------------------------------------
// Combination: <> is union, mempty the empty map.

namespace zelbase {

template <class K, class V, class O>
struct Semigroup<vorel::Data::Map::Internal::Map<K, V, O>> {
  using M = vorel::Data::Map::Internal::Map<K, V, O>;
  static M append(const M& a, const M& b) { return vorel::Data::Map::Internal::union_(a, b); }
  // m1 <> (m2 <> (... <> mn)), the inner unions first.
  static M sconcat(const NonEmpty<M>& xs) {
    const std::vector<M>& v = xs.toList();
    M acc = v.back();
    for (std::size_t i = v.size() - 1; i-- > 0;) acc = vorel::Data::Map::Internal::union_(v[i], acc);
    return acc;
  }
  template <std::integral N>
  static M stimes(N n, const M& x) {
    return zelbase::stimesIdempotentMonoid(n, x);
  }
};

template <class K, class V, class O>
struct Monoid<vorel::Data::Map::Internal::Map<K, V, O>> {
  using M = vorel::Data::Map::Internal::Map<K, V, O>;
  static M mempty() { return M(); }
  // The accumulator starts as the first map and takes the union with each following one.
  template <class R>
  static M mconcat(const R& xs) {
    M acc;
    bool first = true;
    for (const M& m : xs) {
      acc = first ? vorel::Data::Map::Internal::union_(M(), m) : vorel::Data::Map::Internal::union_(acc, m);
      first = false;
    }
    return acc;
  }
};

}  // namespace zelbase

// An iteration entry is a pair-like value of two references.
template <class K, class V>
struct std::tuple_size<vorel::Data::Map::Internal::EntryRef<K, V>> : std::integral_constant<std::size_t, 2> {};
template <class K, class V>
struct std::tuple_element<0, vorel::Data::Map::Internal::EntryRef<K, V>> {
  using type = const K&;
};
template <class K, class V>
struct std::tuple_element<1, vorel::Data::Map::Internal::EntryRef<K, V>> {
  using type = const V&;
};

// Its common reference with the pair it reads as is that pair, so a map iterator is a
// standard bidirectional iterator whose value type is std::pair<K, V>.
template <class K, class V, template <class> class TQual, template <class> class UQual>
struct std::basic_common_reference<vorel::Data::Map::Internal::EntryRef<K, V>, std::pair<K, V>, TQual, UQual> {
  using type = std::pair<K, V>;
};
template <class K, class V, template <class> class TQual, template <class> class UQual>
struct std::basic_common_reference<std::pair<K, V>, vorel::Data::Map::Internal::EntryRef<K, V>, TQual, UQual> {
  using type = std::pair<K, V>;
};

// The rest of the module, in headers of its own.
#include "vorel/Data/Map/Internal/Construction.hpp"
#include "vorel/Data/Map/Internal/Folds.hpp"
#include "vorel/Data/Map/Internal/Mapping.hpp"
