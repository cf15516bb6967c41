#pragma once
// General merges of two integer maps with tactics chosen per side: keys only in the first
// map, keys only in the second, keys in both. merge runs plain tactics; mergeA runs tactics
// in an effect context and combines the effects in ascending signed key order. The values
// the tactics produce are stored deferred.
//
//     namespace MM = vorel::Data::IntMap::Merge::Lazy;
//     auto r = MM::merge(MM::preserveMissing(), MM::dropMissing(),
//                        MM::zipWithMatched([](Key, int x, int y) { return x + y; }), m1, m2);

#include "vorel/Data/IntMap/Internal/MergeInstances.hpp"

// The names both merge faces (Lazy and Strict) offer: the tactic types and their parts,
// the merges, and the tactics that store no value of their own making.
namespace vorel::Data::IntMap::Merge::Common {

using Internal::WhenMissing, Internal::WhenMatched, Internal::WhenMissingOf, Internal::WhenMatchedOf, Internal::OptCell;
using Internal::missingSubtree, Internal::missingKey, Internal::runWhenMissing, Internal::matchedKey,
    Internal::runWhenMatched;
using Internal::merge, Internal::mergeA, Internal::filterWithKeyA;
using Internal::preserveMissing, Internal::dropMissing, Internal::filterMissing, Internal::filterAMissing;
using Internal::mapGentlyWhenMissing, Internal::lmapWhenMissing, Internal::mapGentlyWhenMatched,
    Internal::contramapFirstWhenMatched, Internal::contramapSecondWhenMatched;
using Internal::idWhenMissing, Internal::idWhenMatched, Internal::dot;

}  // namespace vorel::Data::IntMap::Merge::Common

namespace vorel::Data::IntMap::Merge::Lazy {

using namespace Merge::Common;

// The tactics that compute values store them deferred.
using Internal::mapMissing, Internal::mapMaybeMissing, Internal::traverseMissing, Internal::traverseMaybeMissing;
using Internal::zipWithMatched, Internal::zipWithAMatched, Internal::zipWithMaybeMatched, Internal::zipWithMaybeAMatched;
using Internal::mapWhenMissing, Internal::mapWhenMatched;

}  // namespace vorel::Data::IntMap::Merge::Lazy

// The merges' walk compiled in the library.
#include "vorel/Data/IntMap/MergeInstantiations.hpp"
