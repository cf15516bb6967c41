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

namespace vorel::Data::IntMap::Merge::Lazy {

using Internal::WhenMissing;
using Internal::WhenMatched;
using Internal::OptCell;
using Internal::merge;
using Internal::mergeA;
using Internal::missingSubtree;
using Internal::missingKey;
using Internal::runWhenMissing;
using Internal::matchedKey;
using Internal::runWhenMatched;
using Internal::preserveMissing;
using Internal::dropMissing;
using Internal::mapMissing;
using Internal::mapMaybeMissing;
using Internal::filterMissing;
using Internal::filterAMissing;
using Internal::traverseMissing;
using Internal::traverseMaybeMissing;
using Internal::zipWithMatched;
using Internal::zipWithAMatched;
using Internal::zipWithMaybeMatched;
using Internal::zipWithMaybeAMatched;
using Internal::mapWhenMissing;
using Internal::mapGentlyWhenMissing;
using Internal::lmapWhenMissing;
using Internal::mapWhenMatched;
using Internal::mapGentlyWhenMatched;
using Internal::contramapFirstWhenMatched;
using Internal::contramapSecondWhenMatched;
using Internal::WhenMissingOf;
using Internal::WhenMatchedOf;
using Internal::idWhenMissing;
using Internal::idWhenMatched;
using Internal::dot;
using Internal::filterWithKeyA;

}  // namespace vorel::Data::IntMap::Merge::Lazy
