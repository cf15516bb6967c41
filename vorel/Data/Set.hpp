#pragma once
// Ordered sets: the public interface of vorel::Data::Set::Internal (without the tree
// primitives). A user writes `namespace Set = vorel::Data::Set;` and then
// `Set::insert(x, s)`, `Set::member(x, s)`, `Set::union_(a, b)`.

#include "vorel/Data/Set/Internal.hpp"

namespace vorel::Data::Set {

using Internal::AlteredSet;
using Internal::alteredSet;
using Internal::alterF;
using Internal::cartesianProduct;
using Internal::delete_;
using Internal::deleteAt;
using Internal::Deleted;
using Internal::deleteFindMax;
using Internal::deleteFindMin;
using Internal::deleteMax;
using Internal::deleteMin;
using Internal::difference;
using Internal::disjoint;
using Internal::disjointUnion;
using Internal::drop;
using Internal::dropWhileAntitone;
using Internal::elem;
using Internal::elemAt;
using Internal::elems;
using Internal::filter;
using Internal::findIndex;
using Internal::findMax;
using Internal::findMin;
using Internal::fold;
using Internal::foldl;
using Internal::foldl1;
using Internal::foldl_;
using Internal::foldMap;
using Internal::foldMap_;
using Internal::foldr;
using Internal::foldr1;
using Internal::foldr_;
using Internal::fromAscList;
using Internal::fromDescList;
using Internal::fromDistinctAscList;
using Internal::fromDistinctDescList;
using Internal::fromList;
using Internal::fromListN;
using Internal::insert;
using Internal::Inserted;
using Internal::insertR;
using Internal::Intersection;
using Internal::intersection;
using Internal::intersections;
using Internal::isProperSubsetOf;
using Internal::isSubsetOf;
using Internal::length;
using Internal::lookupGE;
using Internal::lookupGT;
using Internal::lookupIndex;
using Internal::lookupLE;
using Internal::lookupLT;
using Internal::lookupMax;
using Internal::lookupMin;
using Internal::map;
using Internal::mapMonotonic;
using Internal::maximum;
using Internal::maxView;
using Internal::member;
using Internal::MergeSet;
using Internal::minimum;
using Internal::minView;
using Internal::notMember;
using Internal::null;
using Internal::partition;
using Internal::powerSet;
using Internal::product;
using Internal::Set;
using Internal::showTree;
using Internal::showTreeWith;
using Internal::singleton;
using Internal::size;
using Internal::spanAntitone;
using Internal::split;
using Internal::splitAt;
using Internal::splitMember;
using Internal::splitRoot;
using Internal::sum;
using Internal::take;
using Internal::takeWhileAntitone;
using Internal::toAscList;
using Internal::toDescList;
using Internal::toList;
using Internal::union_;
using Internal::unions;
using Internal::valid;

}  // namespace vorel::Data::Set
