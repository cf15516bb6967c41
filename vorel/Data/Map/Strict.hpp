#pragma once
// The ordered map with value-strict operations: the same map type as vorel::Data::Map::Lazy,
// whose value-storing operations evaluate every value before they store it.
//
//     namespace Map = vorel::Data::Map::Strict;
//     auto m = Map::insertWith(f, k, v, m0);   // f(v, old) is computed now

#include "vorel/Data/Map/Internal/Debug.hpp"
#include "vorel/Data/Map/Strict/Internal.hpp"

namespace vorel::Data::Map::Strict {

// The twins.
using Internal::singleton;
using Internal::insert;
using Internal::insertWith;
using Internal::insertWithKey;
using Internal::insertLookupWithKey;
using Internal::adjust;
using Internal::adjustWithKey;
using Internal::update;
using Internal::updateWithKey;
using Internal::updateLookupWithKey;
using Internal::alter;
using Internal::alterF;
using Internal::updateAt;
using Internal::updateMin;
using Internal::updateMax;
using Internal::updateMinWithKey;
using Internal::updateMaxWithKey;
using Internal::fromList;
using Internal::fromListWith;
using Internal::fromListWithKey;
using Internal::fromAscList;
using Internal::fromAscListWith;
using Internal::fromAscListWithKey;
using Internal::fromDescList;
using Internal::fromDescListWith;
using Internal::fromDescListWithKey;
using Internal::fromDistinctAscList;
using Internal::fromDistinctDescList;
using Internal::fromSet;
using Internal::fromArgSet;
using Internal::unionWith;
using Internal::unionWithKey;
using Internal::unionsWith;
using Internal::intersectionWith;
using Internal::intersectionWithKey;
using Internal::differenceWith;
using Internal::differenceWithKey;
using Internal::mergeWithKey;
using Internal::map;
using Internal::mapWithKey;
using Internal::mapMaybe;
using Internal::mapMaybeWithKey;
using Internal::mapEither;
using Internal::mapEitherWithKey;
using Internal::traverseWithKey;
using Internal::traverseMaybeWithKey;
using Internal::mapAccum;
using Internal::mapAccumWithKey;
using Internal::mapAccumRWithKey;
using Internal::mapKeysWith;

// Shared with the lazy module.
using vorel::Data::Map::Internal::Map;
using vorel::Data::Map::Internal::Entry;
using vorel::Data::Map::Internal::Arg;
using vorel::Data::Map::Internal::size;
using vorel::Data::Map::Internal::null;
using vorel::Data::Map::Internal::lookup;
using vorel::Data::Map::Internal::lookupQ;
using vorel::Data::Map::Internal::index;
using vorel::Data::Map::Internal::member;
using vorel::Data::Map::Internal::notMember;
using vorel::Data::Map::Internal::find;
using vorel::Data::Map::Internal::findWithDefault;
using vorel::Data::Map::Internal::lookupLT;
using vorel::Data::Map::Internal::lookupGT;
using vorel::Data::Map::Internal::lookupLE;
using vorel::Data::Map::Internal::lookupGE;
using vorel::Data::Map::Internal::lookupMin;
using vorel::Data::Map::Internal::lookupMax;
using vorel::Data::Map::Internal::findMin;
using vorel::Data::Map::Internal::findMax;
using vorel::Data::Map::Internal::delete_;
using vorel::Data::Map::Internal::deleteMin;
using vorel::Data::Map::Internal::deleteMax;
using vorel::Data::Map::Internal::deleteFindMin;
using vorel::Data::Map::Internal::deleteFindMax;
using vorel::Data::Map::Internal::minView;
using vorel::Data::Map::Internal::maxView;
using vorel::Data::Map::Internal::minViewWithKey;
using vorel::Data::Map::Internal::maxViewWithKey;
using vorel::Data::Map::Internal::findIndex;
using vorel::Data::Map::Internal::lookupIndex;
using vorel::Data::Map::Internal::elemAt;
using vorel::Data::Map::Internal::deleteAt;
using vorel::Data::Map::Internal::take;
using vorel::Data::Map::Internal::drop;
using vorel::Data::Map::Internal::splitAt;
using vorel::Data::Map::Internal::split;
using vorel::Data::Map::Internal::splitLookup;
using vorel::Data::Map::Internal::splitRoot;
using vorel::Data::Map::Internal::union_;
using vorel::Data::Map::Internal::unions;
using vorel::Data::Map::Internal::difference;
using vorel::Data::Map::Internal::intersection;
using vorel::Data::Map::Internal::withoutKeys;
using vorel::Data::Map::Internal::restrictKeys;
using vorel::Data::Map::Internal::disjoint;
using vorel::Data::Map::Internal::compose;
using vorel::Data::Map::Internal::isSubmapOf;
using vorel::Data::Map::Internal::isSubmapOfBy;
using vorel::Data::Map::Internal::isProperSubmapOf;
using vorel::Data::Map::Internal::isProperSubmapOfBy;
using vorel::Data::Map::Internal::filter;
using vorel::Data::Map::Internal::filterWithKey;
using vorel::Data::Map::Internal::filterWithKeyA;
using vorel::Data::Map::Internal::partition;
using vorel::Data::Map::Internal::partitionWithKey;
using vorel::Data::Map::Internal::spanAntitone;
using vorel::Data::Map::Internal::takeWhileAntitone;
using vorel::Data::Map::Internal::dropWhileAntitone;
using vorel::Data::Map::Internal::mapKeys;
using vorel::Data::Map::Internal::mapKeysMonotonic;
using vorel::Data::Map::Internal::keysSet;
using vorel::Data::Map::Internal::argSet;
using vorel::Data::Map::Internal::toAscList;
using vorel::Data::Map::Internal::toDescList;
using vorel::Data::Map::Internal::toList;
using vorel::Data::Map::Internal::assocs;
using vorel::Data::Map::Internal::keys;
using vorel::Data::Map::Internal::elems;
using vorel::Data::Map::Internal::foldr;
using vorel::Data::Map::Internal::foldl;
using vorel::Data::Map::Internal::foldr_;
using vorel::Data::Map::Internal::foldl_;
using vorel::Data::Map::Internal::foldrWithKey;
using vorel::Data::Map::Internal::foldlWithKey;
using vorel::Data::Map::Internal::foldrWithKey_;
using vorel::Data::Map::Internal::foldlWithKey_;
using vorel::Data::Map::Internal::foldMapWithKey;
using vorel::Data::Map::Internal::Debug::valid;

}  // namespace vorel::Data::Map::Strict
