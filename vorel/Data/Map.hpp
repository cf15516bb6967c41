#pragma once
// The ordered map: the lazy-valued map and its operations (as vorel::Data::Map::Lazy),
// and the names of removed operations, whose use does not compile.
//
//     namespace Map = vorel::Data::Map;
//     Map::Map<std::string, int> m = Map::insert(std::string("a"), 1, Map::Map<std::string, int>());

#include "vorel/Data/Map/Lazy.hpp"
#include "vorel/Data/Map/Removed.hpp"

namespace vorel::Data::Map {

using Lazy::Map;
using Lazy::size;
using Lazy::null;
using Lazy::singleton;
using Lazy::lookup;
using Lazy::lookupQ;
using Lazy::index;
using Lazy::member;
using Lazy::notMember;
using Lazy::find;
using Lazy::findWithDefault;
using Lazy::lookupLT;
using Lazy::lookupGT;
using Lazy::lookupLE;
using Lazy::lookupGE;
using Lazy::lookupMin;
using Lazy::lookupMax;
using Lazy::findMin;
using Lazy::findMax;
using Lazy::insert;
using Lazy::insertWith;
using Lazy::insertWithKey;
using Lazy::insertLookupWithKey;
using Lazy::delete_;
using Lazy::adjust;
using Lazy::adjustWithKey;
using Lazy::update;
using Lazy::updateWithKey;
using Lazy::updateLookupWithKey;
using Lazy::alter;
using Lazy::alterF;
using Lazy::deleteMin;
using Lazy::deleteMax;
using Lazy::deleteFindMin;
using Lazy::deleteFindMax;
using Lazy::minView;
using Lazy::maxView;
using Lazy::minViewWithKey;
using Lazy::maxViewWithKey;
using Lazy::updateMin;
using Lazy::updateMax;
using Lazy::updateMinWithKey;
using Lazy::updateMaxWithKey;
using Lazy::findIndex;
using Lazy::lookupIndex;
using Lazy::elemAt;
using Lazy::updateAt;
using Lazy::deleteAt;
using Lazy::take;
using Lazy::drop;
using Lazy::splitAt;
using Lazy::split;
using Lazy::splitLookup;
using Lazy::splitRoot;
using Lazy::union_;
using Lazy::unions;
using Lazy::unionWith;
using Lazy::unionWithKey;
using Lazy::unionsWith;
using Lazy::difference;
using Lazy::differenceWith;
using Lazy::differenceWithKey;
using Lazy::intersection;
using Lazy::intersectionWith;
using Lazy::intersectionWithKey;
using Lazy::withoutKeys;
using Lazy::restrictKeys;
using Lazy::disjoint;
using Lazy::compose;
using Lazy::isSubmapOf;
using Lazy::isSubmapOfBy;
using Lazy::isProperSubmapOf;
using Lazy::isProperSubmapOfBy;
using Lazy::mergeWithKey;
using Lazy::map;
using Lazy::mapWithKey;
using Lazy::mapMaybeWithKey;
using Lazy::filterWithKey;
using Lazy::filterWithKeyA;
using Lazy::traverseWithKey;
using Lazy::traverseMaybeWithKey;
using Lazy::valid;

}  // namespace vorel::Data::Map
