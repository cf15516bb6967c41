#pragma once
// Sets of 64-bit signed integers (re-exports the integer set module).

#include "vorel/Data/IntSet/Internal.hpp"

namespace vorel::Data::IntSet {

using Internal::IntSet;
using Internal::Key;

using Internal::alterF;
using Internal::compare;
using Internal::delete_;
using Internal::deleteFindMax;
using Internal::deleteFindMin;
using Internal::deleteMax;
using Internal::deleteMin;
using Internal::difference;
using Internal::disjoint;
using Internal::dropWhileAntitone;
using Internal::elems;
using Internal::empty;
using Internal::equal;
using Internal::filter;
using Internal::findMax;
using Internal::findMin;
using Internal::fold;
using Internal::foldl;
using Internal::foldl_;
using Internal::foldr;
using Internal::foldr_;
using Internal::fromAscList;
using Internal::fromDistinctAscList;
using Internal::fromList;
using Internal::fromListN;
using Internal::fromRange;
using Internal::insert;
using Internal::intersection;
using Internal::isProperSubsetOf;
using Internal::isSubsetOf;
using Internal::lookupGE;
using Internal::lookupGT;
using Internal::lookupLE;
using Internal::lookupLT;
using Internal::map;
using Internal::mapMonotonic;
using Internal::maxView;
using Internal::member;
using Internal::minView;
using Internal::nequal;
using Internal::notMember;
using Internal::null;
using Internal::partition;
using Internal::read;
using Internal::readsPrec;
using Internal::show;
using Internal::showList;
using Internal::showsPrec;
using Internal::showTree;
using Internal::showTreeWith;
using Internal::singleton;
using Internal::size;
using Internal::spanAntitone;
using Internal::split;
using Internal::splitMember;
using Internal::splitRoot;
using Internal::takeWhileAntitone;
using Internal::toAscList;
using Internal::toDescList;
using Internal::toList;
using Internal::union_;
using Internal::unions;

}  // namespace vorel::Data::IntSet
