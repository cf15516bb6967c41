#pragma once
// Part of the module vorel::Data::Map::Internal (included by Internal.hpp): general merges
// driven by tactics (WhenMissing for the keys of one map only, WhenMatched for the keys of
// both), the ready-made tactics, the transforming tactics, compose, and the tactics as
// contexts. The walk splits the second map at the first map's root keys; its recursion
// depth is the first map's height.

#include <functional>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

#include "zelbase/Functor.hpp"
#include "zelbase/Lazy.hpp"
#include "vorel/Data/Map/Internal.hpp"
#include "vorel/Data/Map/Internal/Traversal.hpp"
#include "vorel/Utils/Containers/Internal/MergeResult.hpp"

namespace vorel::Data::Map::Internal {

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
