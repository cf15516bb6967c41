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
//
// The twins live in Internal/ beside this header (Updates, Construction, Combining,
// Mapping); this header includes them and holds the value-strict merge tactics.

#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "zelbase/Functor.hpp"
#include "zelbase/Lazy.hpp"
#include "vorel/Data/Map/Internal.hpp"
#include "vorel/Data/Map/Strict/Internal/Updates.hpp"
#include "vorel/Data/Map/Strict/Internal/Construction.hpp"
#include "vorel/Data/Map/Strict/Internal/Combining.hpp"
#include "vorel/Data/Map/Strict/Internal/Mapping.hpp"

namespace vorel::Data::Map::Strict::Internal {

using namespace vorel::Data::Map::Internal;
namespace MI = vorel::Data::Map::Internal;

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
            },
            true};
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
            },
            true};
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
            },
            true};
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
            },
            true};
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
