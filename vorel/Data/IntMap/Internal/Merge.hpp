#pragma once
// General merges of two integer maps driven by tactics: a WhenMissing tactic for the keys
// only in the first map, one for the keys only in the second map, and a WhenMatched tactic
// for the keys in both. mergeA runs the tactics in an effect context C (a context tag of
// zelbase/Functor.hpp) and combines their effects in ascending signed key order; merge runs
// them without effects.
//
// The ready-made tactics are recipes that become a tactic of any context and value types
// where a merge or a transformation asks for one (`make<C, X>()` / `make<C, X, Y>()` names
// them). A recipe's values are stored deferred; vorel::Data::IntMap::Merge::Strict has the
// value-strict recipes. The merged map's value type is the one the three tactics fix
// together; dropMissing stores nothing and fits any.
//
// A missingSubtree of a tactic built by a client must give a map whose keys lie where the
// subtree it was given stood; a result that does not raises (the check of the merge walk)
// instead of building a broken trie. The ready-made tactics are trusted and not checked.

#include <cstdint>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

#include "zelbase/Functor.hpp"
#include "zelbase/Lazy.hpp"
#include "vorel/Data/IntMap/Internal.hpp"
#include "vorel/Data/IntMap/Internal/MergeWalk.hpp"
#include "vorel/Data/Internal/MergeTactics.hpp"
#include "vorel/Utils/Containers/Internal/MergeResult.hpp"

namespace vorel::Data::IntMap::Internal {

namespace MT = vorel::Data::Internal::MergeTactics;

// The integer map as the merge tactics see it (see MergeTactics.hpp): keys passed as Key,
// its walks.
struct MergeWalk {
  using key_type = Key;
  using ordering = zelbase::Ord<Key>;
  using KeyArg = Key;
  template <class V>
  using MapOf = IntMap<V>;
  template <class R, class... Vs>
  using RecipeOut = typename R::template Out<Vs...>;
  template <class R, class... Vs>
  using RecipeCtx = typename R::template Ctx<Vs...>;

  template <class V, class X>
  static IntMap<V> replaceValues(const zelbase::Lazy<V>& v, const IntMap<X>& m) {
    return vorel::Data::IntMap::Internal::replaceValues(v, m);
  }
  template <class C, class Z, class KF, class X>
  static zelbase::Apply<C, IntMap<Z>> traverseMaybe(const KF& kf, const IntMap<X>& m) {
    auto g = [kf](Key k, const zelbase::Lazy<X>& x) { return kf(k, x); };
    return detail::traverseImpl<false, true>(g, m);
  }
  template <class V, class G, class X>
  static IntMap<V> mapDeferred(G& g, const IntMap<X>& m) {
    return detail::mapImpl<false, false, V>(g, m);
  }
  template <class C, class X, class Z, class R>
  static auto makeMissing(const R& r) {
    if constexpr (requires { r.template make<C, X, Z>(); }) return r.template make<C, X, Z>();
    else
      return r.template make<C, X>();
  }
  template <class C, class X, class Y, class Z, class R>
  static auto makeMatched(const R& r) {
    if constexpr (requires { r.template make<C, X, Y, Z>(); }) return r.template make<C, X, Y, Z>();
    else
      return r.template make<C, X, Y>();
  }
};

using MT::OptCell;

// The tactic for keys found in one map only, in the context C: missingSubtree handles a
// whole subtree of the map (it must return only keys it was given), missingKey one entry
// (no value drops the key). `trusted` marks the ready-made tactics, whose subtree results
// are not checked.
template <class C, class X, class Y>
using WhenMissing = MT::WhenMissing<MergeWalk, C, X, Y>;

// The tactic for keys found in both maps: from the key, the first map's value and the
// second map's value, an optional result value in the context C.
template <class C, class X, class Y, class Z>
using WhenMatched = MT::WhenMatched<MergeWalk, C, X, Y, Z>;

using MT::missingSubtree;
using MT::missingKey;
using MT::runWhenMissing;
using MT::matchedKey;
using MT::runWhenMatched;

namespace detail {

using MT::detail::asCellAction;
using MT::detail::sharedPure;

template <class G, class X>
using MissingResult = std::remove_cvref_t<std::invoke_result_t<G&, Key, ValArg<G, X>>>;
template <class G, class X, class Y>
using MatchedResult = std::remove_cvref_t<std::invoke_result_t<G&, Key, ValArg<G, X>, ValArg<G, Y>>>;

}  // namespace detail

// --- ready-made tactics ----------------------------------------------------------------

struct PreserveMissingRecipe {
  template <class C, class X>
  WhenMissing<C, X, X> make() const {
    return {[](const IntMap<X>& m) { return zelbase::Applicative<C>::pure(m); },
            [](Key, const zelbase::Lazy<X>& x) { return zelbase::Applicative<C>::pure(OptCell<X>(x)); }, true};
  }
  template <class X>
  using Out = X;
  template <class X>
  using Ctx = void;
};
// Keeps the entries, the subtrees as they are.
[[nodiscard]] inline PreserveMissingRecipe preserveMissing() { return {}; }

struct DropMissingRecipe {
  template <class C, class X, class Y = X>
  WhenMissing<C, X, Y> make() const {
    auto sub = detail::sharedPure<C>(IntMap<Y>());
    auto none = detail::sharedPure<C>(OptCell<Y>());
    return {[sub](const IntMap<X>&) { return sub.force(); }, [none](Key, const zelbase::Lazy<X>&) { return none.force(); },
            true};
  }
  // Stores no value: fits the result type the other tactics fix.
  template <class X>
  using Out = vorel::Utils::Containers::Internal::MergeResult::AnyResult;
  template <class X>
  using Ctx = void;
};
// Drops the entries without visiting them; it fits any result value type.
[[nodiscard]] inline DropMissingRecipe dropMissing() { return {}; }

template <bool Strict, class G>
struct MapMissingRecipe {
  G g;
  template <class X>
  using Out = detail::ResultValue<G, Key, detail::ValArg<G, X>>;
  template <class X>
  using Ctx = void;
  template <class C, class X, class Y = Out<X>>
  WhenMissing<C, X, Y> make() const {
    return {[g = g](const IntMap<X>& m) mutable {
              return zelbase::Applicative<C>::pure(detail::mapImpl<Strict, true, Y>(g, m));
            },
            [g = g](Key k, const zelbase::Lazy<X>& x) mutable {
              if constexpr (Strict) return zelbase::Applicative<C>::pure(OptCell<Y>(detail::storeResult<true, Y>(g(k, detail::arg<G>(x)))));
              else
                return zelbase::Applicative<C>::pure(OptCell<Y>(detail::deferApply<Y>(g, std::tuple<Key>(k), x)));
            },
            true};
  }
};
// Keeps the entries, each value the deferred g(key, value).
template <class G>
[[nodiscard]] MapMissingRecipe<false, G> mapMissing(G g) {
  return {std::move(g)};
}

template <bool Strict, class G>
struct MapMaybeMissingRecipe {
  G g;
  template <class X>
  using Out = detail::OptValue<detail::MissingResult<G, X>>;
  template <class X>
  using Ctx = void;
  template <class C, class X, class Y = Out<X>>
  WhenMissing<C, X, Y> make() const {
    auto none = detail::sharedPure<C>(OptCell<Y>());
    return {[g = g](const IntMap<X>& m) mutable {
              return zelbase::Applicative<C>::pure(detail::mapMaybeImpl<Strict, Y>(g, m));
            },
            [g = g, none](Key k, const zelbase::Lazy<X>& x) mutable {
              auto r = g(k, detail::arg<G>(x));
              if (!r) {
                if constexpr (Strict) return none.force();
                else
                  return zelbase::Applicative<C>::pure(OptCell<Y>());
              }
              return zelbase::Applicative<C>::pure(OptCell<Y>(detail::storeResult<Strict, Y>(*std::move(r))));
            },
            true};
  }
};
// g(key, value), called when the tactic runs, keeps the entry with its value or drops it.
template <class G>
[[nodiscard]] MapMaybeMissingRecipe<false, G> mapMaybeMissing(G g) {
  return {std::move(g)};
}

template <class P>
struct FilterMissingRecipe {
  P p;
  template <class X>
  using Out = X;
  template <class X>
  using Ctx = void;
  template <class C, class X>
  WhenMissing<C, X, X> make() const {
    auto none = detail::sharedPure<C>(OptCell<X>());
    return {[p = p](const IntMap<X>& m) { return zelbase::Applicative<C>::pure(filterWithKey(p, m)); },
            [p = p, none](Key k, const zelbase::Lazy<X>& x) mutable {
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

namespace detail {
// The filter in a context: p's effects in ascending key order; kept leaves are the input's.
template <class C, class X, class P>
auto filterAGo(P& p, const IntMap<X>& t) -> zelbase::Apply<C, IntMap<X>> {
  using A = zelbase::Applicative<C>;
  NodePtr<X> n = t.node();
  if (n->isTip()) {
    return zelbase::Functor<C>::fmap([t](const auto& b) { return static_cast<bool>(b) ? t : IntMap<X>(); },
                                     p(s(n->key()), arg<P>(n->value())));
  }
  const std::uint64_t pp = n->key();
  const std::uint64_t m = n->mask();
  if (s(m) < 0) {
    auto ra = filterAGo<C>(p, n->right());
    auto la = filterAGo<C>(p, n->left());
    return A::liftA2([pp, m](const IntMap<X>& r, const IntMap<X>& l) { return binNN(pp, m, l, r); }, std::move(ra),
                     std::move(la));
  }
  auto la = filterAGo<C>(p, n->left());
  auto ra = filterAGo<C>(p, n->right());
  return A::liftA2([pp, m](const IntMap<X>& l, const IntMap<X>& r) { return binNN(pp, m, l, r); }, std::move(la),
                   std::move(ra));
}
}  // namespace detail

// The entries for which p(key, value) yields true in the context, effects in ascending key
// order.
template <class P, class X>
[[nodiscard]] auto filterWithKeyA(P p, const IntMap<X>& m) {
  using C = zelbase::ContextTag<detail::MissingResult<P, X>>;
  if (m.isNil()) return zelbase::Applicative<C>::pure(m);
  return detail::filterAGo<C>(p, m);
}

template <class P>
struct FilterAMissingRecipe {
  P p;
  template <class X>
  using Out = X;
  template <class X>
  using Ctx = zelbase::ContextTag<detail::MissingResult<P, X>>;
  template <class C, class X>
  WhenMissing<C, X, X> make() const {
    return {[p = p](const IntMap<X>& m) { return filterWithKeyA(p, m); },
            [p = p](Key k, const zelbase::Lazy<X>& x) mutable {
              return zelbase::Functor<C>::fmap([x](const auto& b) { return static_cast<bool>(b) ? OptCell<X>(x) : OptCell<X>(); },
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

template <bool Strict, class G>
struct TraverseMissingRecipe {
  G g;
  template <class X>
  using Out = detail::UnlazyT<zelbase::ContextValue<detail::MissingResult<G, X>>>;
  template <class X>
  using Ctx = zelbase::ContextTag<detail::MissingResult<G, X>>;
  template <class C, class X, class Y = Out<X>>
  WhenMissing<C, X, Y> make() const {
    return {[g = g](const IntMap<X>& m) mutable { return detail::traverseImpl<Strict, false>(g, m); },
            [g = g](Key k, const zelbase::Lazy<X>& x) mutable {
              return zelbase::Functor<C>::fmap([](const auto& y) { return OptCell<Y>(detail::storeResult<Strict, Y>(y)); },
                                               g(k, detail::arg<G>(x)));
            },
            true};
  }
};
// Every entry's new value is g(key, value) in the context.
template <class G>
[[nodiscard]] TraverseMissingRecipe<false, G> traverseMissing(G g) {
  return {std::move(g)};
}

template <bool Strict, class G>
struct TraverseMaybeMissingRecipe {
  G g;
  template <class X>
  using Out = detail::OptValue<zelbase::ContextValue<detail::MissingResult<G, X>>>;
  template <class X>
  using Ctx = zelbase::ContextTag<detail::MissingResult<G, X>>;
  template <class C, class X, class Y = Out<X>>
  WhenMissing<C, X, Y> make() const {
    return {[g = g](const IntMap<X>& m) mutable { return detail::traverseImpl<Strict, true>(g, m); },
            [g = g](Key k, const zelbase::Lazy<X>& x) mutable {
              return detail::asCellAction<Strict, C, Y>(g(k, detail::arg<G>(x)));
            },
            true};
  }
};
// g(key, value) yields in the context an optional new value; no value drops the key.
template <class G>
[[nodiscard]] TraverseMaybeMissingRecipe<false, G> traverseMaybeMissing(G g) {
  return {std::move(g)};
}

template <bool Strict, class G>
struct ZipWithMatchedRecipe {
  G g;
  template <class X, class Y>
  using Out = detail::ResultValue<G, Key, detail::ValArg<G, X>, detail::ValArg<G, Y>>;
  template <class X, class Y>
  using Ctx = void;
  template <class C, class X, class Y, class Z = Out<X, Y>>
  WhenMatched<C, X, Y, Z> make() const {
    return {[g = g](Key k, const zelbase::Lazy<X>& x, const zelbase::Lazy<Y>& y) mutable {
      return zelbase::Applicative<C>::pure(OptCell<Z>(detail::combineAB<Strict, Z>(g, natFromInt(k), x, y)));
    }};
  }
};
// The deferred g(key, x, y) for a key in both maps.
template <class G>
[[nodiscard]] ZipWithMatchedRecipe<false, G> zipWithMatched(G g) {
  return {std::move(g)};
}

template <bool Strict, class G>
struct ZipWithAMatchedRecipe {
  G g;
  template <class X, class Y>
  using Out = detail::UnlazyT<zelbase::ContextValue<detail::MatchedResult<G, X, Y>>>;
  template <class X, class Y>
  using Ctx = zelbase::ContextTag<detail::MatchedResult<G, X, Y>>;
  template <class C, class X, class Y, class Z = Out<X, Y>>
  WhenMatched<C, X, Y, Z> make() const {
    return {[g = g](Key k, const zelbase::Lazy<X>& x, const zelbase::Lazy<Y>& y) mutable {
      return zelbase::Functor<C>::fmap([](const auto& z) { return OptCell<Z>(detail::storeResult<Strict, Z>(z)); },
                                       g(k, detail::arg<G>(x), detail::arg<G>(y)));
    }};
  }
};
// g(key, x, y) yields the new value in the context.
template <class G>
[[nodiscard]] ZipWithAMatchedRecipe<false, G> zipWithAMatched(G g) {
  return {std::move(g)};
}

template <bool Strict, class G>
struct ZipWithMaybeMatchedRecipe {
  G g;
  template <class X, class Y>
  using Out = detail::OptValue<detail::MatchedResult<G, X, Y>>;
  template <class X, class Y>
  using Ctx = void;
  template <class C, class X, class Y, class Z = Out<X, Y>>
  WhenMatched<C, X, Y, Z> make() const {
    return {[g = g](Key k, const zelbase::Lazy<X>& x, const zelbase::Lazy<Y>& y) mutable {
      auto r = g(k, detail::arg<G>(x), detail::arg<G>(y));
      if (!r) return zelbase::Applicative<C>::pure(OptCell<Z>());
      return zelbase::Applicative<C>::pure(OptCell<Z>(detail::storeResult<Strict, Z>(*std::move(r))));
    }};
  }
};
// g(key, x, y) gives an optional new value; no value drops the key.
template <class G>
[[nodiscard]] ZipWithMaybeMatchedRecipe<false, G> zipWithMaybeMatched(G g) {
  return {std::move(g)};
}

template <bool Strict, class G>
struct ZipWithMaybeAMatchedRecipe {
  G g;
  template <class X, class Y>
  using Out = detail::OptValue<zelbase::ContextValue<detail::MatchedResult<G, X, Y>>>;
  template <class X, class Y>
  using Ctx = zelbase::ContextTag<detail::MatchedResult<G, X, Y>>;
  template <class C, class X, class Y, class Z = Out<X, Y>>
  WhenMatched<C, X, Y, Z> make() const {
    return {[g = g](Key k, const zelbase::Lazy<X>& x, const zelbase::Lazy<Y>& y) mutable {
      return detail::asCellAction<Strict, C, Z>(g(k, detail::arg<G>(x), detail::arg<G>(y)));
    }};
  }
};
// g(key, x, y) yields in the context an optional new value: the tactic is g itself.
template <class G>
[[nodiscard]] ZipWithMaybeAMatchedRecipe<false, G> zipWithMaybeAMatched(G g) {
  return {std::move(g)};
}

namespace detail {

// A leaf for k, or nothing.
template <class Z>
IntMap<Z> leafOrEmpty(std::uint64_t k, const OptCell<Z>& o) {
  return o ? tip<Z>(k, *o) : IntMap<Z>();
}
// The map of two distinct keys ka < kb (signed) from their optional values.
template <class Z>
IntMap<Z> subdoubleton(std::uint64_t ka, std::uint64_t kb, const OptCell<Z>& ra, const OptCell<Z>& rb) {
  if (!ra) return leafOrEmpty(kb, rb);
  if (!rb) return tip<Z>(ka, *ra);
  return linkN(ka, tip<Z>(ka, *ra), kb, tip<Z>(kb, *rb));
}

// The combination of the merge in a context. Actions are formed in the order their
// effects run (the part with the smaller keys first), so a client's tactic functions are
// also called in ascending key order.
template <class C, class X, class Y, class Z>
struct MergeA {
  using A = zelbase::Applicative<C>;
  using Act = zelbase::Apply<C, IntMap<Z>>;
  using Result = Act;
  const WhenMissing<C, X, Z>& g1;
  const WhenMissing<C, Y, Z>& g2;
  const WhenMatched<C, X, Y, Z>& f;

  template <class T>
  static Act sub(const WhenMissing<C, T, Z>& g, const IntMap<T>& t) {
    if (g.trusted || t.isNil()) return g.missingSubtree(t);
    const std::uint64_t p = t.node()->key();
    const std::uint64_t m = t.node()->mask();
    return zelbase::Functor<C>::fmap(
        [p, m](const IntMap<Z>& r) {
          checkPlaced(r, p, m);
          return r;
        },
        g.missingSubtree(t));
  }
  Act sub1(const IntMap<X>& t) const { return sub(g1, t); }
  Act sub2(const IntMap<Y>& t) const { return sub(g2, t); }

  // binA: the children's actions, the smaller keys' first.
  template <class L, class R>
  Act node(std::uint64_t p, std::uint64_t m, L&& l, R&& r) const {
    if (s(m) < 0) {
      Act ra = r();
      Act la = l();
      return A::liftA2([p, m](IntMap<Z> rr, IntMap<Z> ll) { return binNN(p, m, std::move(ll), std::move(rr)); }, std::move(ra),
                       std::move(la));
    }
    Act la = l();
    Act ra = r();
    return A::liftA2([p, m](IntMap<Z> ll, IntMap<Z> rr) { return binNN(p, m, std::move(ll), std::move(rr)); }, std::move(la),
                     std::move(ra));
  }
  // The effect-ordered link of two disjoint parts; prefix and side from p1.
  template <class L, class R>
  Act join(std::uint64_t p1, L&& a1, std::uint64_t p2, R&& a2) const {
    const std::uint64_t m = branchMaskW(p1, p2);
    const std::uint64_t p = vorel::Data::IntSet::Internal::detail::maskW(p1, m);
    if (zeroW(p1, m)) return node(p, m, std::forward<L>(a1), std::forward<R>(a2));
    return node(p, m, std::forward<R>(a2), std::forward<L>(a1));
  }
  Act single1(std::uint64_t k, const zelbase::Lazy<X>& x) const {
    return zelbase::Functor<C>::fmap([k](const OptCell<Z>& o) { return leafOrEmpty(k, o); }, g1.missingKey(s(k), x));
  }
  Act single2(std::uint64_t k, const zelbase::Lazy<Y>& x) const {
    return zelbase::Functor<C>::fmap([k](const OptCell<Z>& o) { return leafOrEmpty(k, o); }, g2.missingKey(s(k), x));
  }
  Act tips(std::uint64_t k1, const zelbase::Lazy<X>& x1, std::uint64_t k2, const zelbase::Lazy<Y>& x2) const {
    if (k1 == k2)
      return zelbase::Functor<C>::fmap([k1](const OptCell<Z>& o) { return leafOrEmpty(k1, o); }, f.matchedKey(s(k1), x1, x2));
    if (s(k1) < s(k2)) {
      auto a1 = g1.missingKey(s(k1), x1);
      auto a2 = g2.missingKey(s(k2), x2);
      return A::liftA2([k1, k2](const OptCell<Z>& r1, const OptCell<Z>& r2) { return subdoubleton(k1, k2, r1, r2); },
                       std::move(a1), std::move(a2));
    }
    auto a2 = g2.missingKey(s(k2), x2);
    auto a1 = g1.missingKey(s(k1), x1);
    return A::liftA2([k1, k2](const OptCell<Z>& r2, const OptCell<Z>& r1) { return subdoubleton(k2, k1, r2, r1); },
                     std::move(a2), std::move(a1));
  }
};

// The combination of the pure merge: every action's result used directly; the right part
// of a node computed before the left part, two lone leaves of different keys smaller key
// first.
template <class X, class Y, class Z>
struct MergePure {
  using C = zelbase::Identity;
  using Result = IntMap<Z>;
  const WhenMissing<C, X, Z>& g1;
  const WhenMissing<C, Y, Z>& g2;
  const WhenMatched<C, X, Y, Z>& f;

  template <class T>
  static IntMap<Z> sub(const WhenMissing<C, T, Z>& g, const IntMap<T>& t) {
    IntMap<Z> r = g.missingSubtree(t).value;
    if (!g.trusted && !t.isNil()) checkPlaced(r, t.node()->key(), t.node()->mask());
    return r;
  }
  IntMap<Z> sub1(const IntMap<X>& t) const { return sub(g1, t); }
  IntMap<Z> sub2(const IntMap<Y>& t) const { return sub(g2, t); }
  template <class L, class R>
  IntMap<Z> node(std::uint64_t p, std::uint64_t m, L&& l, R&& r) const {
    IntMap<Z> rr = r();
    if (rr.isNil()) return l();
    IntMap<Z> ll = l();
    if (ll.isNil()) return rr;
    return binN(p, m, std::move(ll), std::move(rr));
  }
  template <class L, class R>
  IntMap<Z> join(std::uint64_t pa, L&& a, std::uint64_t pb, R&& b) const {
    const std::uint64_t m = branchMaskW(pa, pb);
    const std::uint64_t p = vorel::Data::IntSet::Internal::detail::maskW(pa, m);
    if (zeroW(pa, m)) return node(p, m, std::forward<L>(a), std::forward<R>(b));
    return node(p, m, std::forward<R>(b), std::forward<L>(a));
  }
  IntMap<Z> single1(std::uint64_t k, const zelbase::Lazy<X>& x) const { return leafOrEmpty(k, g1.missingKey(s(k), x).value); }
  IntMap<Z> single2(std::uint64_t k, const zelbase::Lazy<Y>& x) const { return leafOrEmpty(k, g2.missingKey(s(k), x).value); }
  IntMap<Z> tips(std::uint64_t k1, const zelbase::Lazy<X>& x1, std::uint64_t k2, const zelbase::Lazy<Y>& x2) const {
    if (k1 == k2) return leafOrEmpty(k1, f.matchedKey(s(k1), x1, x2).value);
    if (s(k1) < s(k2)) {
      OptCell<Z> r1 = g1.missingKey(s(k1), x1).value;
      OptCell<Z> r2 = g2.missingKey(s(k2), x2).value;
      return subdoubleton(k1, k2, r1, r2);
    }
    OptCell<Z> r2 = g2.missingKey(s(k2), x2).value;
    OptCell<Z> r1 = g1.missingKey(s(k1), x1).value;
    return subdoubleton(k2, k1, r2, r1);
  }
};

// The walk shared by mergeA and merge over the parts of two maps; the combination `c`
// decides what a node, a join of disjoint parts, a lone leaf and two leaves become.
template <class X, class Y, class Comb>
struct TacticWalk {
  using R = typename Comb::Result;
  const Comb& c;

  R go(const IntMap<X>& t1, const IntMap<Y>& t2) const {
    NodePtr<Y> b = t2.node();
    if (!b) return c.sub1(t1);
    NodePtr<X> a = t1.node();
    if (!a) return c.sub2(t2);
    if (a->isTip()) return merge2(a->key(), a->value(), t2);
    if (b->isTip()) return merge1(b->key(), b->value(), t1);
    if (a->mask() > b->mask()) {
      if (nomatchW(b->key(), a->key(), a->mask())) return c.join(
          a->key(), [&] { return c.sub1(t1); }, b->key(), [&] { return c.sub2(t2); });
      if (zeroW(b->key(), a->mask())) return c.node(
          a->key(), a->mask(), [&] { return go(a->left(), t2); }, [&] { return c.sub1(a->right()); });
      return c.node(
          a->key(), a->mask(), [&] { return c.sub1(a->left()); }, [&] { return go(a->right(), t2); });
    }
    if (b->mask() > a->mask()) {
      if (nomatchW(a->key(), b->key(), b->mask())) return c.join(
          a->key(), [&] { return c.sub1(t1); }, b->key(), [&] { return c.sub2(t2); });
      if (zeroW(a->key(), b->mask())) return c.node(
          b->key(), b->mask(), [&] { return go(t1, b->left()); }, [&] { return c.sub2(b->right()); });
      return c.node(
          b->key(), b->mask(), [&] { return c.sub2(b->left()); }, [&] { return go(t1, b->right()); });
    }
    if (a->key() == b->key())
      return c.node(
          a->key(), a->mask(), [&] { return go(a->left(), b->left()); }, [&] { return go(a->right(), b->right()); });
    return c.join(
        a->key(), [&] { return c.sub1(t1); }, b->key(), [&] { return c.sub2(t2); });
  }
  // The first map's lone leaf (k1, x1) against a part t of the second map.
  R merge2(std::uint64_t k1, const zelbase::Lazy<X>& x1, const IntMap<Y>& t) const {
    NodePtr<Y> b = t.node();
    if (!b) return c.single1(k1, x1);
    if (b->isTip()) return c.tips(k1, x1, b->key(), b->value());
    if (nomatchW(k1, b->key(), b->mask())) return c.join(
        k1, [&] { return c.single1(k1, x1); }, b->key(), [&] { return c.sub2(t); });
    if (zeroW(k1, b->mask())) return c.node(
        b->key(), b->mask(), [&] { return merge2(k1, x1, b->left()); }, [&] { return c.sub2(b->right()); });
    return c.node(
        b->key(), b->mask(), [&] { return c.sub2(b->left()); }, [&] { return merge2(k1, x1, b->right()); });
  }
  // The second map's lone leaf (k2, x2) against a part t of the first map.
  R merge1(std::uint64_t k2, const zelbase::Lazy<Y>& x2, const IntMap<X>& t) const {
    NodePtr<X> a = t.node();
    if (!a) return c.single2(k2, x2);
    if (a->isTip()) return c.tips(a->key(), a->value(), k2, x2);
    if (nomatchW(k2, a->key(), a->mask())) return c.join(
        a->key(), [&] { return c.sub1(t); }, k2, [&] { return c.single2(k2, x2); });
    if (zeroW(k2, a->mask())) return c.node(
        a->key(), a->mask(), [&] { return merge1(k2, x2, a->left()); }, [&] { return c.sub1(a->right()); });
    return c.node(
        a->key(), a->mask(), [&] { return c.sub1(a->left()); }, [&] { return merge1(k2, x2, a->right()); });
  }
};

}  // namespace detail

// Merges two maps key by key in the context C: g1 for keys only in m1, g2 for keys only in
// m2, f for keys in both; the effects run in ascending signed key order. C is taken from
// the tactics when one of them fixes it, or given explicitly (mergeA<zelbase::Maybe>(...)).
template <class C0 = void, class G1, class G2, class F, class X, class Y>
[[nodiscard]] auto mergeA(const G1& g1, const G2& g2, const F& f, const IntMap<X>& m1, const IntMap<Y>& m2) {
  using C = MT::detail::MergeContext<MergeWalk, C0, G1, G2, F, X, Y>;
  static_assert(!std::is_void_v<C>, "mergeA: name the context (mergeA<Context>(...)): no tactic fixes it");
  if constexpr (!MT::detail::MergeOut<MergeWalk, G1, G2, F, X, Y>::agree) {
    static_assert(MT::detail::MergeOut<MergeWalk, G1, G2, F, X, Y>::agree, "mergeA: the tactics give different result value types");
  } else {
    return MT::detail::withTactics<MergeWalk, C, X, Y>(g1, g2, f, [&](const auto& t1, const auto& t2, const auto& tf) {
      using Comb = detail::MergeA<C, X, Y, typename std::remove_cvref_t<decltype(tf)>::output_type>;
      Comb comb{t1, t2, tf};
      return detail::TacticWalk<X, Y, Comb>{comb}.go(m1, m2);
    });
  }
}

// The merge with tactics whose actions are plain values (the identity context). The
// result value type is the one the tactics fix together (dropMissing fits any).
template <class G1, class G2, class F, class X, class Y>
[[nodiscard]] auto merge(const G1& g1, const G2& g2, const F& f, const IntMap<X>& m1, const IntMap<Y>& m2) {
  if constexpr (!MT::detail::MergeOut<MergeWalk, G1, G2, F, X, Y>::agree) {
    static_assert(MT::detail::MergeOut<MergeWalk, G1, G2, F, X, Y>::agree, "merge: the tactics give different result value types");
  } else {
    return MT::detail::withTactics<MergeWalk, zelbase::Identity, X, Y>(g1, g2, f, [&](const auto& t1, const auto& t2, const auto& tf) {
      using Comb = detail::MergePure<X, Y, typename std::remove_cvref_t<decltype(tf)>::output_type>;
      Comb comb{t1, t2, tf};
      return detail::TacticWalk<X, Y, Comb>{comb}.go(m1, m2);
    });
  }
}

// The transforming tactics (the value-strict mapWhenMissing and mapWhenMatched are in
// vorel::Data::IntMap::Merge::Strict).
using MT::mapWhenMissing;
using MT::mapGentlyWhenMissing;
using MT::lmapWhenMissing;
using MT::mapWhenMatched;
using MT::mapGentlyWhenMatched;
using MT::contramapFirstWhenMatched;
using MT::contramapSecondWhenMatched;

}  // namespace vorel::Data::IntMap::Internal
