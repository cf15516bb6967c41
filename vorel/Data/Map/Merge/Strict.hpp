#pragma once
// General merges with value-strict tactics: the tactics that compute values evaluate them
// (at once, or as soon as their effect delivers them); the tactics that only choose entries,
// merge and mergeA are those of vorel::Data::Map::Merge::Lazy.
//
//     namespace MM = vorel::Data::Map::Merge::Strict;
//     auto r = MM::merge(MM::preserveMissing(), MM::dropMissing(),
//                        MM::zipWithMatched([](const K&, int x, int y) { return x + y; }), m1, m2);

#include "vorel/Data/Map/Merge/Lazy.hpp"
#include "vorel/Data/Map/Strict/Internal.hpp"

namespace vorel::Data::Map::Merge::Strict {

using Merge::Lazy::WhenMissing;
using Merge::Lazy::WhenMatched;
using Merge::Lazy::WhenMissingOf;
using Merge::Lazy::WhenMatchedOf;
using Merge::Lazy::OptCell;
using Merge::Lazy::merge;
using Merge::Lazy::mergeA;
using Merge::Lazy::missingSubtree;
using Merge::Lazy::missingKey;
using Merge::Lazy::runWhenMissing;
using Merge::Lazy::matchedKey;
using Merge::Lazy::runWhenMatched;
using Merge::Lazy::preserveMissing;
using Merge::Lazy::preserveMissing_;
using Merge::Lazy::dropMissing;
using Merge::Lazy::filterMissing;
using Merge::Lazy::filterAMissing;
using Merge::Lazy::mapGentlyWhenMissing;
using Merge::Lazy::lmapWhenMissing;
using Merge::Lazy::mapGentlyWhenMatched;
using Merge::Lazy::contramapFirstWhenMatched;
using Merge::Lazy::contramapSecondWhenMatched;
using Merge::Lazy::idWhenMissing;
using Merge::Lazy::idWhenMatched;
using Merge::Lazy::dot;

using vorel::Data::Map::Strict::Internal::mapMissing;
using vorel::Data::Map::Strict::Internal::mapMaybeMissing;
using vorel::Data::Map::Strict::Internal::traverseMissing;
using vorel::Data::Map::Strict::Internal::traverseMaybeMissing;
using vorel::Data::Map::Strict::Internal::zipWithMatched;
using vorel::Data::Map::Strict::Internal::zipWithAMatched;
using vorel::Data::Map::Strict::Internal::zipWithMaybeMatched;
using vorel::Data::Map::Strict::Internal::zipWithMaybeAMatched;
using vorel::Data::Map::Strict::Internal::mapWhenMissing;
using vorel::Data::Map::Strict::Internal::mapWhenMatched;
using vorel::Data::Map::Strict::Internal::forceMaybe;

}  // namespace vorel::Data::Map::Merge::Strict
