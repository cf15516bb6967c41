#pragma once
// General merges of two maps with tactics chosen per side: keys only in the first map,
// keys only in the second, keys in both. merge runs plain tactics; mergeA runs tactics in an
// effect context and combines the effects in ascending key order.
//
//     namespace MM = vorel::Data::Map::Merge::Lazy;
//     auto r = MM::merge(MM::preserveMissing(), MM::dropMissing(),
//                        MM::zipWithMatched([](const K&, int x, int y) { return x + y; }), m1, m2);

#include "vorel/Data/Map/Internal.hpp"

namespace vorel::Data::Map::Merge::Lazy {

using Internal::WhenMissing;
using Internal::WhenMatched;
using Internal::WhenMissingOf;
using Internal::WhenMatchedOf;
using Internal::OptCell;
using Internal::merge;
using Internal::mergeA;
using Internal::missingSubtree;
using Internal::missingKey;
using Internal::runWhenMissing;
using Internal::matchedKey;
using Internal::runWhenMatched;
using Internal::preserveMissing;
using Internal::preserveMissing_;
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
using Internal::idWhenMissing;
using Internal::idWhenMatched;
using Internal::dot;

}  // namespace vorel::Data::Map::Merge::Lazy
