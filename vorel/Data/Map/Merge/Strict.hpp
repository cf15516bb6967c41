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

using namespace Merge::Common;

// The tactics that compute values evaluate them.
namespace SI = vorel::Data::Map::Strict::Internal;
using SI::mapMissing, SI::mapMaybeMissing, SI::traverseMissing, SI::traverseMaybeMissing;
using SI::zipWithMatched, SI::zipWithAMatched, SI::zipWithMaybeMatched, SI::zipWithMaybeAMatched;
using SI::mapWhenMissing, SI::mapWhenMatched, SI::forceMaybe;

}  // namespace vorel::Data::Map::Merge::Strict
