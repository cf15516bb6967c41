#pragma once
// Part of the module vorel::Data::Map::Internal (included by Internal.hpp): general merges
// driven by tactics (WhenMissing for the keys of one map only, WhenMatched for the keys of
// both), the ready-made tactics, the transforming tactics, compose, and the tactics as
// contexts. The walk splits the second map at the first map's root keys; its recursion
// depth is the first map's height.

#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

#include "zelbase/Functor.hpp"
#include "zelbase/Lazy.hpp"
#include "vorel/Data/Map/Internal.hpp"
#include "vorel/Data/Map/Internal/Traversal.hpp"
#include "vorel/Data/Internal/MergeTactics.hpp"
#include "vorel/Utils/Containers/Internal/MergeResult.hpp"

namespace vorel::Data::Map::Internal {

namespace MT = vorel::Data::Internal::MergeTactics;

// The ordered map as the merge tactics see it (see MergeTactics.hpp): keys passed as
// const K&, its walks.
template <class K, class O>
struct MergeWalk {
  using key_type = K;
  using ordering = O;
  using KeyArg = const K&;
  template <class V>
  using MapOf = Map<K, V, O>;
  template <class R, class... Vs>
  using RecipeOut = typename R::template Out<K, Vs...>;
  template <class R, class... Vs>
  using RecipeCtx = typename R::template Ctx<K, Vs...>;

  template <class V, class X>
  static Map<K, V, O> replaceValues(const zelbase::Lazy<V>& v, const Map<K, X, O>& m) {
    return vorel::Data::Map::Internal::replaceValues(v, m);
  }
  template <class C, class Z, class KF, class X>
  static zelbase::Apply<C, Map<K, Z, O>> traverseMaybe(const KF& kf, const Map<K, X, O>& m) {
    return traverseMaybeWithKey([kf](const K& k, const zelbase::Lazy<X>& x) { return kf(k, x); }, m);
  }
  template <class V, class G, class X>
  static Map<K, V, O> mapDeferred(G& g, const Map<K, X, O>& m) {
    return map<K, X, O, std::remove_const_t<G>, V>(g, m);
  }
  template <class C, class X, class Z, class R>
  static auto makeMissing(const R& r) {
    if constexpr (requires { r.template make<C, K, X, O, Z>(); }) return r.template make<C, K, X, O, Z>();
    else
      return r.template make<C, K, X, O>();
  }
  template <class C, class X, class Y, class Z, class R>
  static auto makeMatched(const R& r) {
    if constexpr (requires { r.template make<C, K, X, Y, O, Z>(); }) return r.template make<C, K, X, Y, O, Z>();
    else
      return r.template make<C, K, X, Y, O>();
  }
};

using MT::OptCell;

// The tactic for keys found in one map only, in the context C: missingSubtree handles a
// whole piece of the map (it must return only keys it was given), missingKey one entry
// (no value drops the key). Both must describe the same behaviour per key.
template <class C, class K, class X, class Y, class O = zelbase::Ord<K>>
using WhenMissing = MT::WhenMissing<MergeWalk<K, O>, C, X, Y>;

// The tactic for keys found in both maps: from the key, the first map's value and the
// second map's value, an optional result value in the context C.
template <class C, class K, class X, class Y, class Z, class O = zelbase::Ord<K>>
using WhenMatched = MT::WhenMatched<MergeWalk<K, O>, C, X, Y, Z>;

// The tactics as contexts (zelbase::fmap, zelbase::liftA2, zelbase::bind ... apply to them).
template <class C, class K, class X, class Y, class O>
using WhenMatchedOf = MT::WhenMatchedOf<MergeWalk<K, O>, C, X, Y>;
template <class C, class K, class X, class O>
using WhenMissingOf = MT::WhenMissingOf<MergeWalk<K, O>, C, X>;

using MT::missingSubtree;
using MT::missingKey;
using MT::runWhenMissing;
using MT::matchedKey;
using MT::runWhenMatched;
using MT::mapWhenMatched;
using MT::mapGentlyWhenMatched;
using MT::contramapFirstWhenMatched;
using MT::contramapSecondWhenMatched;
using MT::lmapWhenMissing;
using MT::mapWhenMissing;
using MT::mapGentlyWhenMissing;
using MT::dot;

namespace detail {
using MT::detail::noValueAction;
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
            [](const K&, const zelbase::Lazy<X>& x) { return zelbase::Applicative<C>::pure(OptCell<X>(x)); }, true};
  }
  template <class K, class X>
  using Out = X;
  template <class K, class X>
  using Ctx = void;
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
            },
            true};
  }
  template <class K, class X>
  using Out = X;
  template <class K, class X>
  using Ctx = void;
};

// `preserveMissing'`: keeps the entries, evaluating every value first.
[[nodiscard]] inline PreserveMissingStrictRecipe preserveMissing_() { return {}; }

struct DropMissingRecipe {
  template <class C, class K, class X, class O = zelbase::Ord<K>, class Y = X>
  WhenMissing<C, K, X, Y, O> make() const {
    auto sub = zelbase::Lazy<zelbase::Apply<C, Map<K, Y, O>>>::defer([] { return zelbase::Applicative<C>::pure(Map<K, Y, O>()); });
    auto none = detail::noValueAction<C, Y>();
    return {[sub](const Map<K, X, O>&) { return sub.force(); }, [none](const K&, const zelbase::Lazy<X>&) { return none.force(); }, true};
  }
  // Stores no value: fits the result type the other tactics fix.
  template <class K, class X>
  using Out = vorel::Utils::Containers::Internal::MergeResult::AnyResult;
  template <class K, class X>
  using Ctx = void;
};

// Drops the entries without visiting them; it fits any result value type.
[[nodiscard]] inline DropMissingRecipe dropMissing() { return {}; }

template <class G>
struct MapMissingRecipe {
  G g;
  template <class K, class X>
  using Out = detail::ResultValue<G, const K&, detail::CellOrValue<G, X>>;
  template <class K, class X>
  using Ctx = void;
  template <class C, class K, class X, class O = zelbase::Ord<K>, class Y = Out<K, X>>
  WhenMissing<C, K, X, Y, O> make() const {
    return {[g = g](const Map<K, X, O>& m) { return zelbase::Applicative<C>::pure(mapWithKey<K, X, O, G, Y>(g, m)); },
            [g = g](const K& k, const zelbase::Lazy<X>& x) {
              return zelbase::Applicative<C>::pure(OptCell<Y>(detail::deferApply<Y>(g, std::tuple<K>(k), x)));
            },
            true};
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
  template <class K, class X>
  using Ctx = void;
  template <class C, class K, class X, class O = zelbase::Ord<K>, class Y = Out<K, X>>
  WhenMissing<C, K, X, Y, O> make() const {
    return {[g = g](const Map<K, X, O>& m) {
              return zelbase::Applicative<C>::pure(mapMaybeWithKey<K, X, O, G, Y>(g, m));
            },
            [g = g](const K& k, const zelbase::Lazy<X>& x) mutable {
              return zelbase::Applicative<C>::pure(detail::toOptCell<Y>(g(k, detail::arg<G>(x))));
            },
            true};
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
  template <class K, class X>
  using Out = X;
  template <class K, class X>
  using Ctx = void;
  template <class C, class K, class X, class O = zelbase::Ord<K>>
  WhenMissing<C, K, X, X, O> make() const {
    auto none = detail::noValueAction<C, X>();
    return {[p = p](const Map<K, X, O>& m) { return zelbase::Applicative<C>::pure(filterWithKey(p, m)); },
            [p = p, none](const K& k, const zelbase::Lazy<X>& x) mutable {
              if (!static_cast<bool>(p(k, detail::arg<P>(x)))) return none.force();
              return zelbase::Applicative<C>::pure(OptCell<X>(x));
            },
            true};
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
  template <class K, class X>
  using Out = X;
  template <class K, class X>
  using Ctx = zelbase::ContextTag<detail::TraverseResult<P, K, X>>;
  template <class C, class K, class X, class O = zelbase::Ord<K>>
  WhenMissing<C, K, X, X, O> make() const {
    return {[p = p](const Map<K, X, O>& m) { return filterWithKeyA(p, m); },
            [p = p](const K& k, const zelbase::Lazy<X>& x) mutable {
              return zelbase::Functor<C>::fmap([x](const auto& b) { return b ? OptCell<X>(x) : OptCell<X>(); },
                                               p(k, detail::arg<P>(x)));
            },
            true};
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
  template <class K, class X>
  using Out = detail::UnlazyT<zelbase::ContextValue<detail::TraverseResult<G, K, X>>>;
  template <class K, class X>
  using Ctx = zelbase::ContextTag<detail::TraverseResult<G, K, X>>;
  template <class C, class K, class X, class O = zelbase::Ord<K>, class Y = Out<K, X>>
  WhenMissing<C, K, X, Y, O> make() const {
    return {[g = g](const Map<K, X, O>& m) { return traverseWithKey(g, m); },
            [g = g](const K& k, const zelbase::Lazy<X>& x) mutable {
              return zelbase::Functor<C>::fmap([](const auto& y) { return OptCell<Y>(detail::toCell<Y>(y)); },
                                               g(k, detail::arg<G>(x)));
            },
            true};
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
  template <class K, class X>
  using Ctx = zelbase::ContextTag<detail::TraverseResult<G, K, X>>;
  template <class C, class K, class X, class O = zelbase::Ord<K>, class Y = Out<K, X>>
  WhenMissing<C, K, X, Y, O> make() const {
    return {[g = g](const Map<K, X, O>& m) { return traverseMaybeWithKey(g, m); },
            [g = g](const K& k, const zelbase::Lazy<X>& x) mutable {
              return MT::detail::asCellAction<false, C, Y>(g(k, detail::arg<G>(x)));
            },
            true};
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
  template <class K, class X, class Y>
  using Ctx = void;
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
  template <class K, class X, class Y>
  using Out = detail::UnlazyT<zelbase::ContextValue<R<K, X, Y>>>;
  template <class K, class X, class Y>
  using Ctx = zelbase::ContextTag<R<K, X, Y>>;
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
  template <class K, class X, class Y>
  using Ctx = void;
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
  template <class K, class X, class Y>
  using Out = detail::UnlazyT<typename zelbase::ContextValue<R<K, X, Y>>::value_type>;
  template <class K, class X, class Y>
  using Ctx = zelbase::ContextTag<R<K, X, Y>>;
  template <class C, class K, class X, class Y, class O = zelbase::Ord<K>, class Z = Out<K, X, Y>>
  WhenMatched<C, K, X, Y, Z, O> make() const {
    return {[g = g](const K& k, const zelbase::Lazy<X>& x, const zelbase::Lazy<Y>& y) mutable {
      return MT::detail::asCellAction<false, C, Z>(g(k, detail::arg<G>(x), detail::arg<G>(y)));
    }};
  }
};

// g(key, x, y) yields in the context an optional new value: the tactic is g itself.
template <class G>
[[nodiscard]] ZipWithMaybeAMatchedRecipe<G> zipWithMaybeAMatched(G g) {
  return {std::move(g)};
}

namespace detail {

inline constexpr const char* misplacedMessage =
    "Map merge: a client function returned keys outside the subtree it was given";

// The result r of a client's missingSubtree is joined where the piece it was given stood,
// between that piece's neighbours: its keys must lie within the piece's own range (the
// tactic's contract makes them a subset of the piece's keys), or the joined map would be
// out of order. The ready-made tactics keep that by construction and are not checked.
template <class K, class Z, class X, class O>
void checkPlaced(const Map<K, Z, O>& r, const Map<K, X, O>& piece) {
  if (!keysWithin(r, piece)) zelbase::raise(misplacedMessage);
}

// The merge walk in a context: the second map is split at the first map's root keys; the
// right halves are walked first, then the left ones, and the effects are combined as
// liftA2(join, left, key action) <*> right, which runs them in ascending key order.
template <class C, class K, class X, class Y, class Z, class O>
struct MergeA {
  const WhenMissing<C, K, X, Z, O>& g1;
  const WhenMissing<C, K, Y, Z, O>& g2;
  const WhenMatched<C, K, X, Y, Z, O>& f;

  template <class T>
  static zelbase::Apply<C, Map<K, Z, O>> sub(const WhenMissing<C, K, T, Z, O>& g, const Map<K, T, O>& t) {
    if (g.trusted) return g.missingSubtree(t);
    return zelbase::Functor<C>::fmap(
        [t](const Map<K, Z, O>& r) {
          checkPlaced(r, t);
          return r;
        },
        g.missingSubtree(t));
  }

  zelbase::Apply<C, Map<K, Z, O>> go(const Map<K, X, O>& t1, const Map<K, Y, O>& t2) const {
    using MZ = Map<K, Z, O>;
    if (t2.isTip()) return sub(g1, t1);
    if (t1.isTip()) return sub(g2, t2);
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

  template <class T>
  static Map<K, Z, O> sub(const WhenMissing<C, K, T, Z, O>& g, const Map<K, T, O>& t) {
    Map<K, Z, O> r = g.missingSubtree(t).value;
    if (!g.trusted) checkPlaced(r, t);
    return r;
  }

  Map<K, Z, O> go(const Map<K, X, O>& t1, const Map<K, Y, O>& t2) const {
    if (t2.isTip()) return sub(g1, t1);
    if (t1.isTip()) return sub(g2, t2);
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
  using W = MergeWalk<K, O>;
  using C = MT::detail::MergeContext<W, C0, G1, G2, F, X, Y>;
  static_assert(!std::is_void_v<C>, "mergeA: name the context (mergeA<Context>(...)): no tactic fixes it");
  if constexpr (!MT::detail::MergeOut<W, G1, G2, F, X, Y>::agree) {
    static_assert(MT::detail::MergeOut<W, G1, G2, F, X, Y>::agree, "mergeA: the tactics give different result value types");
  } else {
    return MT::detail::withTactics<W, C, X, Y>(g1, g2, f, [&](const auto& t1, const auto& t2, const auto& tf) {
      using Z = typename std::remove_cvref_t<decltype(tf)>::output_type;
      return detail::MergeA<C, K, X, Y, Z, O>{t1, t2, tf}.go(m1, m2);
    });
  }
}

// The merge with tactics whose actions are plain values (the identity context).
template <class G1, class G2, class F, class K, class X, class Y, class O>
[[nodiscard]] auto merge(const G1& g1, const G2& g2, const F& f, const Map<K, X, O>& m1, const Map<K, Y, O>& m2) {
  using W = MergeWalk<K, O>;
  if constexpr (!MT::detail::MergeOut<W, G1, G2, F, X, Y>::agree) {
    static_assert(MT::detail::MergeOut<W, G1, G2, F, X, Y>::agree, "merge: the tactics give different result value types");
  } else {
    return MT::detail::withTactics<W, zelbase::Identity, X, Y>(g1, g2, f, [&](const auto& t1, const auto& t2, const auto& tf) {
      using Z = typename std::remove_cvref_t<decltype(tf)>::output_type;
      return detail::MergeId<K, X, Y, Z, O>{t1, t2, tf}.go(m1, m2);
    });
  }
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

// --- the composition interface -----------------------------------------------------------

// `id` of the composition interface: the second map's value.
template <class C, class K, class X, class Y, class O = zelbase::Ord<K>>
[[nodiscard]] WhenMatched<C, K, X, Y, Y, O> idWhenMatched() {
  return MT::idMatched<MergeWalk<K, O>, C, X, Y>();
}

// `id` of the composition interface: preserveMissing.
template <class C, class K, class X, class O = zelbase::Ord<K>>
[[nodiscard]] WhenMissing<C, K, X, X, O> idWhenMissing() {
  return PreserveMissingRecipe{}.make<C, K, X, O>();
}

}  // namespace vorel::Data::Map::Internal
