#pragma once
// The ordered map with lazy values: the map type and its operations. Values are stored as
// deferred cells; combining and updating functions are applied when a value is first used.
//
//     namespace Map = vorel::Data::Map::Lazy;
//     auto m = Map::insertWith(f, k, v, m0);   // f is called when m's value at k is read

#include "vorel/Data/Map/Internal.hpp"
#include "vorel/Data/Map/Internal/Debug.hpp"

namespace vorel::Data::Map::Lazy {

using Internal::Map;
using Internal::size;
using Internal::null;
using Internal::singleton;
using Internal::lookup;
using Internal::lookupQ;
using Internal::index;
using Internal::member;
using Internal::notMember;
using Internal::find;
using Internal::findWithDefault;
using Internal::lookupLT;
using Internal::lookupGT;
using Internal::lookupLE;
using Internal::lookupGE;
using Internal::lookupMin;
using Internal::lookupMax;
using Internal::findMin;
using Internal::findMax;
using Internal::insert;
using Internal::insertWith;
using Internal::insertWithKey;
using Internal::insertLookupWithKey;
using Internal::delete_;
using Internal::adjust;
using Internal::adjustWithKey;
using Internal::update;
using Internal::updateWithKey;
using Internal::updateLookupWithKey;
using Internal::alter;
using Internal::alterF;
using Internal::deleteMin;
using Internal::deleteMax;
using Internal::deleteFindMin;
using Internal::deleteFindMax;
using Internal::minView;
using Internal::maxView;
using Internal::minViewWithKey;
using Internal::maxViewWithKey;
using Internal::updateMin;
using Internal::updateMax;
using Internal::updateMinWithKey;
using Internal::updateMaxWithKey;
using Internal::findIndex;
using Internal::lookupIndex;
using Internal::elemAt;
using Internal::updateAt;
using Internal::deleteAt;
using Internal::take;
using Internal::drop;
using Internal::splitAt;
using Internal::split;
using Internal::splitLookup;
using Internal::splitRoot;
using Internal::union_;
using Internal::unions;
using Internal::unionWith;
using Internal::unionWithKey;
using Internal::unionsWith;
using Internal::difference;
using Internal::differenceWith;
using Internal::differenceWithKey;
using Internal::intersection;
using Internal::intersectionWith;
using Internal::intersectionWithKey;
using Internal::withoutKeys;
using Internal::restrictKeys;
using Internal::disjoint;
using Internal::compose;
using Internal::isSubmapOf;
using Internal::isSubmapOfBy;
using Internal::isProperSubmapOf;
using Internal::isProperSubmapOfBy;
using Internal::mergeWithKey;
using Internal::map;
using Internal::mapWithKey;
using Internal::mapMaybeWithKey;
using Internal::filterWithKey;
using Internal::filterWithKeyA;
using Internal::traverseWithKey;
using Internal::traverseMaybeWithKey;
using Internal::Debug::valid;

}  // namespace vorel::Data::Map::Lazy
