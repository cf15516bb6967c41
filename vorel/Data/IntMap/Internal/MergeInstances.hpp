#pragma once
// The integer map's names for the merge tactics as contexts (WhenMatchedOf, WhenMissingOf)
// and the composition interface (idWhenMatched, idWhenMissing, dot). The instances
// themselves are the shared ones of vorel/Data/Internal/MergeTactics.hpp.

#include <type_traits>
#include <utility>

#include "zelbase/Functor.hpp"
#include "zelbase/Lazy.hpp"
#include "vorel/Data/IntMap/Internal/Merge.hpp"

namespace vorel::Data::IntMap::Internal {

template <class C, class X, class Y>
using WhenMatchedOf = MT::WhenMatchedOf<MergeWalk, C, X, Y>;
template <class C, class X>
using WhenMissingOf = MT::WhenMissingOf<MergeWalk, C, X>;

// --- the composition interface -----------------------------------------------------------

// `id` of the composition interface: the second map's value.
template <class C, class X, class Y>
WhenMatched<C, X, Y, Y> idWhenMatched() {
  return MT::idMatched<MergeWalk, C, X, Y>();
}

// `id` of the composition interface: preserveMissing.
template <class C, class X>
WhenMissing<C, X, X> idWhenMissing() {
  return PreserveMissingRecipe{}.make<C, X>();
}

using MT::dot;

}  // namespace vorel::Data::IntMap::Internal
