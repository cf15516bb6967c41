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
#include <initializer_list>
#include <optional>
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

// The mapping, filtering and traversal walks, and the general merge built on them.
#include "vorel/Data/Map/Internal/Traversal.hpp"
#include "vorel/Data/Map/Internal/Merge.hpp"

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

// The readers compiled in the library.
#include "vorel/Data/Map/Internal/Instantiations.hpp"
