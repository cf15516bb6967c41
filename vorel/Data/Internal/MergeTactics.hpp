#pragma once
// The merge tactics of the ordered map and the integer map, written once: the tactic types
// (WhenMissing for the keys of one map only, WhenMatched for the keys of both), their parts
// and runners, the transforming tactics, composition, the choice of a merge's context and
// result value type, and the tactics as mapping, applicative and monadic contexts.
//
// Each map describes itself by a walk type W, defined next to its merge walk:
//   key_type, ordering, KeyArg      the key and how a tactic function receives it
//                                   (`const K&` for the ordered map, `Key` for the integer map);
//   MapOf<V>                        the map with values of type V;
//   replaceValues(v, m)             every value of m replaced by the cell v;
//   traverseMaybe(kf, m)            m rebuilt key by key through kf (key, cell) -> action of
//                                   an optional cell, effects in ascending key order;
//   mapDeferred<V2>(g, m)           every value replaced by the deferred g(value);
//   makeMissing<C, X, Z>(r),        a recipe (a ready-made tactic not yet typed) as a tactic
//   makeMatched<C, X, Y, Z>(r)      of the context and value types a merge asks for;
//   RecipeOut / RecipeCtx           the result value type and the context a recipe fixes.
// The map's own names (Map::Internal::WhenMissing<C, K, X, Y, O>, IntMap::Internal::
// WhenMissing<C, X, Y>, ...) are aliases of the templates below with its walk. The walk type
// lives in the map's own namespace, so argument-dependent lookup of a tactic still finds the
// map's functions.
//
// Nothing here recurses: the walks the tactics call are the maps' own. The header is reached
// through a map's headers (it builds on the ordered map's client-argument helpers, and
// the ordered map includes it in turn).

#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

#include "zelbase/Function.hpp"
#include "zelbase/Functor.hpp"
#include "zelbase/Lazy.hpp"
#include "vorel/Data/Map/Internal/Tree.hpp"
#include "vorel/Utils/Containers/Internal/MergeResult.hpp"

namespace vorel::Data::Internal::MergeTactics {

template <class V>
using OptCell = std::optional<zelbase::Lazy<V>>;

// The tactic for keys found in one map only, in the context C: missingSubtree handles a
// whole piece of the map (it must return only keys it was given), missingKey one entry
// (no value drops the key); both describe the same behaviour per key. `trusted` marks the
// ready-made tactics, whose subtree results a walk that checks them need not check.
template <class W, class C, class X, class Y>
struct WhenMissing {
  using context = C;
  using key_type = typename W::key_type;
  using input_type = X;
  using output_type = Y;
  using ordering = typename W::ordering;
  using SubtreeFn = zelbase::Function<zelbase::Apply<C, typename W::template MapOf<Y>>(const typename W::template MapOf<X>&)>;
  using KeyFn = zelbase::Function<zelbase::Apply<C, OptCell<Y>>(typename W::KeyArg, const zelbase::Lazy<X>&)>;

  SubtreeFn missingSubtree;
  KeyFn missingKey;
  bool trusted = false;
};

// The tactic for keys found in both maps: from the key, the first map's value and the
// second map's value, an optional result value in the context C.
template <class W, class C, class X, class Y, class Z>
struct WhenMatched {
  using context = C;
  using key_type = typename W::key_type;
  using first_type = X;
  using second_type = Y;
  using output_type = Z;
  using ordering = typename W::ordering;
  using Fn = zelbase::Function<zelbase::Apply<C, OptCell<Z>>(typename W::KeyArg, const zelbase::Lazy<X>&, const zelbase::Lazy<Y>&)>;

  Fn matchedKey;
};

// The context tags: a tactic type with everything but its result type fixed.
template <class W, class C, class X, class Y>
struct WhenMatchedOf {
  template <class Z>
  using apply = WhenMatched<W, C, X, Y, Z>;
};
template <class W, class C, class X>
struct WhenMissingOf {
  template <class Y>
  using apply = WhenMissing<W, C, X, Y>;
};

template <class W, class C, class X, class Y>
[[nodiscard]] const typename WhenMissing<W, C, X, Y>::SubtreeFn& missingSubtree(const WhenMissing<W, C, X, Y>& t) {
  return t.missingSubtree;
}
template <class W, class C, class X, class Y>
[[nodiscard]] const typename WhenMissing<W, C, X, Y>::KeyFn& missingKey(const WhenMissing<W, C, X, Y>& t) {
  return t.missingKey;
}
template <class W, class C, class X, class Y>
[[nodiscard]] zelbase::Apply<C, OptCell<Y>> runWhenMissing(const WhenMissing<W, C, X, Y>& t, typename W::KeyArg k,
                                                           const std::type_identity_t<zelbase::Lazy<X>>& x) {
  return t.missingKey(k, x);
}
template <class W, class C, class X, class Y, class Z>
[[nodiscard]] const typename WhenMatched<W, C, X, Y, Z>::Fn& matchedKey(const WhenMatched<W, C, X, Y, Z>& t) {
  return t.matchedKey;
}
template <class W, class C, class X, class Y, class Z>
[[nodiscard]] zelbase::Apply<C, OptCell<Z>> runWhenMatched(const WhenMatched<W, C, X, Y, Z>& t, typename W::KeyArg k,
                                                           const std::type_identity_t<zelbase::Lazy<X>>& x,
                                                           const std::type_identity_t<zelbase::Lazy<Y>>& y) {
  return t.matchedKey(k, x, y);
}

namespace detail {

namespace MapI = vorel::Data::Map::Internal;
using MapI::takesCells;
using MapI::detail::arg;
using MapI::detail::deferApply;
using MapI::detail::toCell;
using MapI::detail::UnlazyT;

// How a client function takes a stored value, and the value type of its result.
template <class F, class V>
using ValArg = std::conditional_t<takesCells<F>, const zelbase::Lazy<V>&, const V&>;
template <class F, class... A>
using ResultValue = UnlazyT<std::invoke_result_t<F&, A...>>;

template <class T>
struct IsWhenMissing : std::false_type {};
template <class W, class C, class X, class Y>
struct IsWhenMissing<WhenMissing<W, C, X, Y>> : std::true_type {};
template <class T>
struct IsWhenMatched : std::false_type {};
template <class W, class C, class X, class Y, class Z>
struct IsWhenMatched<WhenMatched<W, C, X, Y, Z>> : std::true_type {};

// An action made once and shared by every call of a tactic.
template <class C, class T>
zelbase::Lazy<zelbase::Apply<C, T>> sharedPure(T v) {
  return zelbase::Lazy<zelbase::Apply<C, T>>::defer([v = std::move(v)] { return zelbase::Applicative<C>::pure(v); });
}
// The action that yields no value.
template <class C, class Z>
zelbase::Lazy<zelbase::Apply<C, OptCell<Z>>> noValueAction() {
  return sharedPure<C>(OptCell<Z>());
}

// A function result as a cell: deferred as given, or evaluated when Strict.
template <bool Strict, class V, class X>
zelbase::Lazy<V> storeResult(X&& x) {
  zelbase::Lazy<V> c = toCell<V>(std::forward<X>(x));
  if constexpr (Strict) {
    if (!c.isReady()) return zelbase::Lazy<V>(c.force());
  }
  return c;
}

// An optional cell mapped by g: a value v becomes the deferred g(v) (g(v) evaluated when
// Strict).
template <bool Strict, class Z2, class G, class Z>
OptCell<Z2> mapOpt(G& g, const OptCell<Z>& o) {
  if (!o) return std::nullopt;
  if constexpr (Strict) return storeResult<true, Z2>(g(arg<G>(*o)));
  else
    return deferApply<Z2>(g, std::tuple<>(), *o);
}

// An action yielding an optional of plain or deferred values, as one yielding cells
// (evaluated first when Strict).
template <bool Strict, class C, class Y, class R>
zelbase::Apply<C, OptCell<Y>> asCellAction(R&& r) {
  using RV = std::remove_cvref_t<R>;
  if constexpr (!Strict && std::is_same_v<RV, zelbase::Apply<C, OptCell<Y>>>) {
    return std::forward<R>(r);
  } else {
    return zelbase::Functor<C>::fmap(
        [](const auto& o) -> OptCell<Y> {
          if (!o) return std::nullopt;
          return storeResult<Strict, Y>(*o);
        },
        std::forward<R>(r));
  }
}
// An action yielding a plain or deferred value, as one yielding a cell.
template <bool Strict, class C, class Y, class R>
zelbase::Apply<C, OptCell<Y>> asSomeCellAction(R&& r) {
  return zelbase::Functor<C>::fmap([](const auto& y) { return OptCell<Y>(storeResult<Strict, Y>(y)); }, std::forward<R>(r));
}

// A WhenMissing whose subtree function processes the map key by key with `key`.
template <class W, class C, class X, class Z, class KeyFn>
WhenMissing<W, C, X, Z> byKey(KeyFn key) {
  typename WhenMissing<W, C, X, Z>::KeyFn kf = std::move(key);
  return {[kf](const typename W::template MapOf<X>& m) { return W::template traverseMaybe<C, Z>(kf, m); }, kf};
}

// --- the context and result value type of a merge ----------------------------------------

// A tactic or recipe as the tactic of the named types, its result values of type Z.
template <class W, class C, class X, class Z, class T>
auto asMissing(const T& t) {
  if constexpr (IsWhenMissing<T>::value) return t;
  else
    return W::template makeMissing<C, X, Z>(t);
}
template <class W, class C, class X, class Y, class Z, class T>
auto asMatched(const T& t) {
  if constexpr (IsWhenMatched<T>::value) return t;
  else
    return W::template makeMatched<C, X, Y, Z>(t);
}

// The result value type a tactic or recipe fixes (MergeResult::AnyResult when it fits any).
template <class W, class T, class X>
struct MissingOut { using type = typename W::template RecipeOut<T, X>; };
template <class W, class W2, class C, class X, class Y, class X2>
struct MissingOut<W, WhenMissing<W2, C, X, Y>, X2> { using type = Y; };
template <class W, class T, class X, class Y>
struct MatchedOut { using type = typename W::template RecipeOut<T, X, Y>; };
template <class W, class W2, class C, class X, class Y, class Z, class X2, class Y2>
struct MatchedOut<W, WhenMatched<W2, C, X, Y, Z>, X2, Y2> { using type = Z; };

// The result value type of a merge with these tactics, and whether they agree on it.
template <class W, class G1, class G2, class F, class X, class Y>
using MergeOut = vorel::Utils::Containers::Internal::MergeResult::Combine<
    typename MissingOut<W, G1, X>::type, typename MissingOut<W, G2, Y>::type, typename MatchedOut<W, F, X, Y>::type>;
template <class W, class G1, class G2, class F, class X, class Y>
using MergeValue = vorel::Utils::Containers::Internal::MergeResult::CombinedOr<
    X, typename MissingOut<W, G1, X>::type, typename MissingOut<W, G2, Y>::type, typename MatchedOut<W, F, X, Y>::type>;

// The context a tactic or recipe fixes (void when it fits any).
template <class W, class T, class X, class = void>
struct MissingCtx { using type = void; };
template <class W, class W2, class C, class X, class Y, class X2>
struct MissingCtx<W, WhenMissing<W2, C, X, Y>, X2> { using type = C; };
template <class W, class T, class X>
struct MissingCtx<W, T, X, std::void_t<typename W::template RecipeCtx<T, X>>> {
  using type = typename W::template RecipeCtx<T, X>;
};
template <class W, class T, class X, class Y, class = void>
struct MatchedCtx { using type = void; };
template <class W, class W2, class C, class X, class Y, class Z, class X2, class Y2>
struct MatchedCtx<W, WhenMatched<W2, C, X, Y, Z>, X2, Y2> { using type = C; };
template <class W, class T, class X, class Y>
struct MatchedCtx<W, T, X, Y, std::void_t<typename W::template RecipeCtx<T, X, Y>>> {
  using type = typename W::template RecipeCtx<T, X, Y>;
};

template <class... Cs>
struct FirstCtx { using type = void; };
template <class C, class... Cs>
struct FirstCtx<C, Cs...> {
  using type = std::conditional_t<std::is_void_v<C>, typename FirstCtx<Cs...>::type, C>;
};

// The context of a merge: C0 when named, else the first one a tactic fixes (void if none).
template <class W, class C0, class G1, class G2, class F, class X, class Y>
using MergeContext =
    std::conditional_t<std::is_void_v<C0>,
                       typename FirstCtx<typename MissingCtx<W, G1, X>::type, typename MissingCtx<W, G2, Y>::type,
                                         typename MatchedCtx<W, F, X, Y>::type>::type,
                       C0>;

// run(t1, t2, tf) with the three tactics typed for the context C and the merge's result
// value type.
template <class W, class C, class X, class Y, class G1, class G2, class F, class Run>
auto withTactics(const G1& g1, const G2& g2, const F& f, Run run) {
  using Z = MergeValue<W, G1, G2, F, X, Y>;
  WhenMissing<W, C, X, Z> t1 = asMissing<W, C, X, Z>(g1);
  WhenMissing<W, C, Y, Z> t2 = asMissing<W, C, Y, Z>(g2);
  WhenMatched<W, C, X, Y, Z> tf = asMatched<W, C, X, Y, Z>(f);
  return run(t1, t2, tf);
}

// --- transforming tactics (the bodies; the maps' functions name the walk) ----------------

// Every produced value mapped by g: deferred, or evaluated when Strict; mapSub(g, r) maps a
// whole result map.
template <bool Strict, class Y2, class G, class W, class C, class X, class Y, class MapSub>
WhenMissing<W, C, X, Y2> mapWhenMissingBy(G g, const WhenMissing<W, C, X, Y>& t, MapSub mapSub) {
  using MapY = typename W::template MapOf<Y>;
  return {[g, t, mapSub](const typename W::template MapOf<X>& m) mutable {
            return zelbase::Functor<C>::fmap([g, mapSub](const MapY& r) mutable { return mapSub(g, r); }, t.missingSubtree(m));
          },
          [g, t](typename W::KeyArg k, const zelbase::Lazy<X>& x) mutable {
            return zelbase::Functor<C>::fmap([g](const OptCell<Y>& o) mutable { return mapOpt<Strict, Y2>(g, o); },
                                             t.missingKey(k, x));
          },
          t.trusted};
}
template <bool Strict, class Z2, class G, class W, class C, class X, class Y, class Z>
WhenMatched<W, C, X, Y, Z2> mapWhenMatchedImpl(G g, const WhenMatched<W, C, X, Y, Z>& t) {
  return {[g, t](typename W::KeyArg k, const zelbase::Lazy<X>& x, const zelbase::Lazy<Y>& y) mutable {
    return zelbase::Functor<C>::fmap([g](const OptCell<Z>& o) mutable { return mapOpt<Strict, Z2>(g, o); }, t.matchedKey(k, x, y));
  }};
}

}  // namespace detail

// Every produced value mapped by the deferred g.
template <class G, class W, class C, class X, class Y, class Z,
          class Z2 = detail::ResultValue<G, detail::ValArg<G, Z>>>
[[nodiscard]] WhenMatched<W, C, X, Y, Z2> mapWhenMatched(G g, const WhenMatched<W, C, X, Y, Z>& t) {
  return detail::mapWhenMatchedImpl<false, Z2>(std::move(g), t);
}
template <class G, class W, class C, class X, class Y, class Z,
          class Z2 = detail::ResultValue<G, detail::ValArg<G, Z>>>
[[nodiscard]] WhenMatched<W, C, X, Y, Z2> mapGentlyWhenMatched(G g, const WhenMatched<W, C, X, Y, Z>& t) {
  return detail::mapWhenMatchedImpl<false, Z2>(std::move(g), t);
}

// The first (second) map's value passed through the deferred g before t sees it.
template <class X2, class G, class W, class C, class X, class Y, class Z>
[[nodiscard]] WhenMatched<W, C, X2, Y, Z> contramapFirstWhenMatched(G g, const WhenMatched<W, C, X, Y, Z>& t) {
  return {[g, t](typename W::KeyArg k, const zelbase::Lazy<X2>& x, const zelbase::Lazy<Y>& y) {
    return t.matchedKey(k, detail::deferApply<X>(g, std::tuple<>(), x), y);
  }};
}
template <class Y2, class G, class W, class C, class X, class Y, class Z>
[[nodiscard]] WhenMatched<W, C, X, Y2, Z> contramapSecondWhenMatched(G g, const WhenMatched<W, C, X, Y, Z>& t) {
  return {[g, t](typename W::KeyArg k, const zelbase::Lazy<X>& x, const zelbase::Lazy<Y2>& y) {
    return t.matchedKey(k, x, detail::deferApply<Y>(g, std::tuple<>(), y));
  }};
}

// The input values passed through the deferred g before t sees them.
template <class X2, class G, class W, class C, class X, class Y>
[[nodiscard]] WhenMissing<W, C, X2, Y> lmapWhenMissing(G g, const WhenMissing<W, C, X, Y>& t) {
  return {[g, t](const typename W::template MapOf<X2>& m) { return t.missingSubtree(W::template mapDeferred<X>(g, m)); },
          [g, t](typename W::KeyArg k, const zelbase::Lazy<X2>& x) {
            return t.missingKey(k, detail::deferApply<X>(g, std::tuple<>(), x));
          }};
}

// Every produced value mapped by the deferred g, through the context's fmap (a result map
// is mapped completely as soon as the operand's action yields it).
template <class G, class W, class C, class X, class Y, class Y2 = detail::ResultValue<G, detail::ValArg<G, Y>>>
[[nodiscard]] WhenMissing<W, C, X, Y2> mapWhenMissing(G g, const WhenMissing<W, C, X, Y>& t) {
  return detail::mapWhenMissingBy<false, Y2>(std::move(g), t, [](G& h, const typename W::template MapOf<Y>& r) {
    return W::template mapDeferred<Y2>(h, r);
  });
}
template <class G, class W, class C, class X, class Y, class Y2 = detail::ResultValue<G, detail::ValArg<G, Y>>>
[[nodiscard]] WhenMissing<W, C, X, Y2> mapGentlyWhenMissing(G g, const WhenMissing<W, C, X, Y>& t) {
  return mapWhenMissing<G, W, C, X, Y, Y2>(std::move(g), t);
}

// --- composition -------------------------------------------------------------------------

// Composition (.): the action of tg, then (given a value v) tf at the same key with v in
// place of the second value; no value gives no value.
template <class W, class C, class X, class Y, class Y2, class Z>
[[nodiscard]] WhenMatched<W, C, X, Y, Z> dot(const WhenMatched<W, C, X, Y2, Z>& tf, const WhenMatched<W, C, X, Y, Y2>& tg) {
  return {[tf, tg](typename W::KeyArg k, const zelbase::Lazy<X>& x, const zelbase::Lazy<Y>& y) {
    auto none = detail::noValueAction<C, Z>();
    return zelbase::Monad<C>::bind(tg.matchedKey(k, x, y), [=](const OptCell<Y2>& o) {
      if (!o) return none.force();
      return tf.matchedKey(k, x, *o);
    });
  }};
}

// `.`: tg's action, then (given a value v) tf's at the same key with v.
template <class W, class C, class X, class Y, class Z>
[[nodiscard]] WhenMissing<W, C, X, Z> dot(const WhenMissing<W, C, Y, Z>& tf, const WhenMissing<W, C, X, Y>& tg) {
  auto none = detail::noValueAction<C, Z>();
  return detail::byKey<W, C, X, Z>([tf, tg, none](typename W::KeyArg k, const zelbase::Lazy<X>& x) {
    return zelbase::Monad<C>::bind(tg.missingKey(k, x), [=](const OptCell<Y>& o) {
      if (!o) return none.force();
      return tf.missingKey(k, *o);
    });
  });
}

// `id` of the composition interface for keys in both maps: the second map's value.
template <class W, class C, class X, class Y>
[[nodiscard]] WhenMatched<W, C, X, Y, Y> idMatched() {
  return {[](typename W::KeyArg, const zelbase::Lazy<X>&, const zelbase::Lazy<Y>& y) {
    return zelbase::Applicative<C>::pure(OptCell<Y>(y));
  }};
}

}  // namespace vorel::Data::Internal::MergeTactics

// ---------------------------------------------------------------------------------------
// The tactics as contexts: WhenMatched and WhenMissing with the walk, context and input
// types fixed are mapping, applicative and monadic contexts over their result type, so
// zelbase::fmap, zelbase::liftA2, zelbase::ap, zelbase::bind ... apply to them. An operand
// answering no value ends the combined answer with no value; a combined WhenMissing handles
// a subtree key by key.

namespace zelbase {

template <class W, class C, class X, class Y, class Z>
struct ContextOf<vorel::Data::Internal::MergeTactics::WhenMatched<W, C, X, Y, Z>> {
  using type = vorel::Data::Internal::MergeTactics::WhenMatchedOf<W, C, X, Y>;
  using value = Z;
};
template <class W, class C, class X, class Y>
struct ContextOf<vorel::Data::Internal::MergeTactics::WhenMissing<W, C, X, Y>> {
  using type = vorel::Data::Internal::MergeTactics::WhenMissingOf<W, C, X>;
  using value = Y;
};

template <class W, class C, class X, class Y>
struct Functor<vorel::Data::Internal::MergeTactics::WhenMatchedOf<W, C, X, Y>> {
  template <class G, class T>
  static auto fmap(G&& g, T&& t) {
    return vorel::Data::Internal::MergeTactics::mapWhenMatched(std::forward<G>(g), t);
  }
  // v <$ t: any value becomes v.
  template <class B, class T>
  static auto replace(B&& b, T&& t) {
    using namespace vorel::Data::Internal::MergeTactics;
    using Z = typename std::remove_cvref_t<T>::output_type;
    using B0 = std::remove_cvref_t<B>;
    zelbase::Lazy<B0> v(std::forward<B>(b));
    return WhenMatched<W, C, X, Y, B0>{
        [v, t](typename W::KeyArg k, const zelbase::Lazy<X>& x, const zelbase::Lazy<Y>& y) {
          return Functor<C>::fmap([v](const OptCell<Z>& o) { return o ? OptCell<B0>(v) : OptCell<B0>(); },
                                  t.matchedKey(k, x, y));
        }};
  }
};

template <class W, class C, class X, class Y>
struct Applicative<vorel::Data::Internal::MergeTactics::WhenMatchedOf<W, C, X, Y>> {
  template <class Z>
  using WM = vorel::Data::Internal::MergeTactics::WhenMatched<W, C, X, Y, Z>;
  template <class Z>
  using OC = vorel::Data::Internal::MergeTactics::OptCell<Z>;

  template <class A>
  static WM<std::remove_cvref_t<A>> pure(A&& a) {
    using Z = std::remove_cvref_t<A>;
    zelbase::Lazy<Z> v(std::forward<A>(a));
    return {[v](typename W::KeyArg, const zelbase::Lazy<X>&, const zelbase::Lazy<Y>&) { return Applicative<C>::pure(OC<Z>(v)); }};
  }
  // tf's action first; no value ends with no value (tx not run); a function g maps tx's
  // result by g.
  template <class TF, class TX>
  static auto ap(TF&& tf, TX&& tx) {
    using Fn = typename std::remove_cvref_t<TF>::output_type;
    using A = typename std::remove_cvref_t<TX>::output_type;
    using Z = vorel::Data::Internal::MergeTactics::detail::UnlazyT<std::invoke_result_t<const Fn&, const A&>>;
    WM<Fn> f = tf;
    WM<A> x = tx;
    return WM<Z>{[f, x](typename W::KeyArg k, const zelbase::Lazy<X>& a, const zelbase::Lazy<Y>& b) {
      auto none = vorel::Data::Internal::MergeTactics::detail::sharedPure<C>(vorel::Data::Internal::MergeTactics::OptCell<Z>());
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
    using Z = vorel::Data::Internal::MergeTactics::detail::UnlazyT<std::invoke_result_t<H&, const A&, const B&>>;
    using Fn = zelbase::Function<Z(const B&)>;
    WM<A> a0 = ta;
    // ta's results mapped to the partial application of h, then as ap with tb.
    WM<Fn> partial{[a0, h](typename W::KeyArg k, const zelbase::Lazy<X>& x, const zelbase::Lazy<Y>& y) {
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
    return WM<B>{[a0, b0](typename W::KeyArg k, const zelbase::Lazy<X>& x, const zelbase::Lazy<Y>& y) {
      auto none = vorel::Data::Internal::MergeTactics::detail::sharedPure<C>(vorel::Data::Internal::MergeTactics::OptCell<B>());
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

template <class W, class C, class X, class Y>
struct Monad<vorel::Data::Internal::MergeTactics::WhenMatchedOf<W, C, X, Y>> {
  template <class Z>
  using WM = vorel::Data::Internal::MergeTactics::WhenMatched<W, C, X, Y, Z>;
  template <class Z>
  using OC = vorel::Data::Internal::MergeTactics::OptCell<Z>;

  // t's action; no value gives no value; a value v continues with g(v) at the same key.
  template <class T, class G>
  static auto bind(T&& t, G g) {
    using A = typename std::remove_cvref_t<T>::output_type;
    using R = std::remove_cvref_t<std::invoke_result_t<G&, const A&>>;
    using Z = typename R::output_type;
    WM<A> a0 = t;
    return WM<Z>{[a0, g](typename W::KeyArg k, const zelbase::Lazy<X>& x, const zelbase::Lazy<Y>& y) {
      auto none = vorel::Data::Internal::MergeTactics::detail::sharedPure<C>(vorel::Data::Internal::MergeTactics::OptCell<Z>());
      return Monad<C>::bind(a0.matchedKey(k, x, y), [=](const OC<A>& o) {
        if (!o) return none.force();
        return g(o->force()).matchedKey(k, x, y);
      });
    }};
  }
  // `>>`: ta's action; no value gives no value; any value continues with tb.
  template <class TA, class TB>
  static auto then(TA&& ta, TB&& tb) {
    return Applicative<vorel::Data::Internal::MergeTactics::WhenMatchedOf<W, C, X, Y>>::then(std::forward<TA>(ta),
                                                                                             std::forward<TB>(tb));
  }
  template <class TA, class TB>
  static auto seq(TA&& ta, TB&& tb) {
    return then(std::forward<TA>(ta), std::forward<TB>(tb));
  }
};

template <class W, class C, class X>
struct Functor<vorel::Data::Internal::MergeTactics::WhenMissingOf<W, C, X>> {
  template <class G, class T>
  static auto fmap(G&& g, T&& t) {
    return vorel::Data::Internal::MergeTactics::mapWhenMissing(std::forward<G>(g), t);
  }
  template <class B, class T>
  static auto replace(B&& b, T&& t) {
    using namespace vorel::Data::Internal::MergeTactics;
    using Y = typename std::remove_cvref_t<T>::output_type;
    using B0 = std::remove_cvref_t<B>;
    zelbase::Lazy<B0> v(std::forward<B>(b));
    auto someV = zelbase::Lazy<zelbase::Apply<C, OptCell<B0>>>::defer([v] { return Applicative<C>::pure(OptCell<B0>(v)); });
    auto none = vorel::Data::Internal::MergeTactics::detail::sharedPure<C>(vorel::Data::Internal::MergeTactics::OptCell<B0>());
    WhenMissing<W, C, X, Y> t0 = t;
    return WhenMissing<W, C, X, B0>{
        [t0, v](const typename W::template MapOf<X>& m) {
          return Monad<C>::bind(t0.missingSubtree(m), [v](const typename W::template MapOf<Y>& r) {
            return Applicative<C>::pure(W::replaceValues(v, r));
          });
        },
        [t0, someV, none](typename W::KeyArg k, const zelbase::Lazy<X>& x) {
          return Monad<C>::bind(t0.missingKey(k, x), [=](const OptCell<Y>& o) { return o ? someV.force() : none.force(); });
        }};
  }
};

template <class W, class C, class X>
struct Applicative<vorel::Data::Internal::MergeTactics::WhenMissingOf<W, C, X>> {
  template <class Z>
  using WM = vorel::Data::Internal::MergeTactics::WhenMissing<W, C, X, Z>;
  template <class Z>
  using OC = vorel::Data::Internal::MergeTactics::OptCell<Z>;
  template <class Z>
  using MapZ = typename W::template MapOf<Z>;

  template <class A>
  static WM<std::remove_cvref_t<A>> pure(A&& a) {
    using Z = std::remove_cvref_t<A>;
    zelbase::Lazy<Z> v(std::forward<A>(a));
    auto shared = zelbase::Lazy<zelbase::Apply<C, OC<Z>>>::defer([v] { return Applicative<C>::pure(OC<Z>(v)); });
    return {[v](const typename W::template MapOf<X>& m) {
              return Applicative<C>::pure(W::replaceValues(v, m));
            },
            [shared](typename W::KeyArg, const zelbase::Lazy<X>&) { return shared.force(); }};
  }
  template <class TF, class TX>
  static auto ap(TF&& tf, TX&& tx) {
    using Fn = typename std::remove_cvref_t<TF>::output_type;
    using A = typename std::remove_cvref_t<TX>::output_type;
    using Z = vorel::Data::Internal::MergeTactics::detail::UnlazyT<std::invoke_result_t<const Fn&, const A&>>;
    WM<Fn> f = tf;
    WM<A> x = tx;
    auto none = vorel::Data::Internal::MergeTactics::detail::sharedPure<C>(vorel::Data::Internal::MergeTactics::OptCell<Z>());
    return vorel::Data::Internal::MergeTactics::detail::byKey<W, C, X, Z>([f, x, none](typename W::KeyArg k, const zelbase::Lazy<X>& a) {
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
    using Z = vorel::Data::Internal::MergeTactics::detail::UnlazyT<std::invoke_result_t<H&, const A&, const B&>>;
    using Fn = zelbase::Function<Z(const B&)>;
    WM<A> a0 = ta;
    auto partial = vorel::Data::Internal::MergeTactics::detail::byKey<W, C, X, Fn>([a0, h](typename W::KeyArg k, const zelbase::Lazy<X>& x) {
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
    using Fn = zelbase::Function<B(const B&)>;
    WM<A> a0 = ta;
    // (id <$ ta) <*> tb
    WM<Fn> ids = Functor<vorel::Data::Internal::MergeTactics::WhenMissingOf<W, C, X>>::replace(Fn([](const B& b) { return b; }), a0);
    return ap(std::move(ids), std::forward<TB>(tb));
  }
  template <class TA, class TB>
  static auto before(TA&& ta, TB&& tb) {
    using A = typename std::remove_cvref_t<TA>::output_type;
    using B = typename std::remove_cvref_t<TB>::output_type;
    return liftA2([](const A& a, const B&) { return a; }, std::forward<TA>(ta), std::forward<TB>(tb));
  }
};

template <class W, class C, class X>
struct Monad<vorel::Data::Internal::MergeTactics::WhenMissingOf<W, C, X>> {
  template <class Z>
  using WM = vorel::Data::Internal::MergeTactics::WhenMissing<W, C, X, Z>;
  template <class Z>
  using OC = vorel::Data::Internal::MergeTactics::OptCell<Z>;

  template <class T, class G>
  static auto bind(T&& t, G g) {
    using A = typename std::remove_cvref_t<T>::output_type;
    using R = std::remove_cvref_t<std::invoke_result_t<G&, const A&>>;
    using Z = typename R::output_type;
    WM<A> a0 = t;
    auto none = vorel::Data::Internal::MergeTactics::detail::sharedPure<C>(vorel::Data::Internal::MergeTactics::OptCell<Z>());
    return vorel::Data::Internal::MergeTactics::detail::byKey<W, C, X, Z>([a0, g, none](typename W::KeyArg k, const zelbase::Lazy<X>& x) {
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
    auto none = vorel::Data::Internal::MergeTactics::detail::sharedPure<C>(vorel::Data::Internal::MergeTactics::OptCell<B>());
    return vorel::Data::Internal::MergeTactics::detail::byKey<W, C, X, B>([a0, b0, none](typename W::KeyArg k, const zelbase::Lazy<X>& x) {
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
