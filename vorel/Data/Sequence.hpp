#pragma once
// General sequences on 2-3 finger trees with cached sizes: constant-time length, amortised
// constant-time access and growth at both ends, concatenation in logarithmic time.
//
//     namespace Seq = vorel::Data::Sequence;
//     Seq::Seq<int> s = Seq::snoc(Seq::cons(0, Seq::Seq<int>{1, 2}), 3);   // fromList [0,1,2,3]

#include "vorel/Data/Sequence/Internal.hpp"

namespace vorel::Data::Sequence {

using Internal::Seq;
using Internal::ViewL;
using Internal::ViewR;
using Internal::length;
using Internal::null;
using Internal::empty;
using Internal::singleton;
using Internal::cons;
using Internal::snoc;
using Internal::append;
using Internal::viewl;
using Internal::viewr;
using Internal::matchEmpty;
using Internal::matchConsL;
using Internal::matchSnocR;
using Internal::foldr;
using Internal::foldr_;
using Internal::foldr1;
using Internal::foldl;
using Internal::foldl_;
using Internal::foldl1;
using Internal::foldMap;
using Internal::foldMap_;
using Internal::fold;
using Internal::toList;
using Internal::elem;
using Internal::sum;
using Internal::product;
using Internal::maximum;
using Internal::minimum;
using Internal::fmap;
using Internal::replace;
using Internal::reverse;
using Internal::traverse;
using Internal::sequenceA;
using Internal::mapM;
using Internal::sequence;
using Internal::liftEq;
using Internal::liftCompare;
using Internal::compare;
using Internal::splitAt;
using Internal::take;
using Internal::drop;
using Internal::insertAt;
using Internal::deleteAt;
using Internal::lookup;
using Internal::lookupQ;
using Internal::index;
using Internal::adjust;
using Internal::adjust_;
using Internal::update;
using Internal::mapWithIndex;
using Internal::foldlWithIndex;
using Internal::foldrWithIndex;
using Internal::findIndexL;
using Internal::findIndexR;
using Internal::findIndicesL;
using Internal::findIndicesR;
using Internal::elemIndexL;
using Internal::elemIndexR;
using Internal::elemIndicesL;
using Internal::elemIndicesR;
using Internal::foldMapWithIndex;
using Internal::traverseWithIndex;
using Internal::filter;
using Internal::partition;
using Internal::spanl;
using Internal::breakl;
using Internal::spanr;
using Internal::breakr;
using Internal::takeWhileL;
using Internal::dropWhileL;
using Internal::takeWhileR;
using Internal::dropWhileR;
using Internal::scanl;
using Internal::scanl1;
using Internal::scanr;
using Internal::scanr1;
using Internal::tails;
using Internal::inits;
using Internal::zipWith_;
using Internal::zipWith;
using Internal::zip;
using Internal::zipWith3;
using Internal::zip3;
using Internal::zipWith4;
using Internal::zip4;
using Internal::chunksOf;
using Internal::unzipWith;
using Internal::unzip;
using Internal::mzipWith;
using Internal::mzip;
using Internal::munzip;
using Internal::sort;
using Internal::sortBy;
using Internal::sortOn;
using Internal::unstableSort;
using Internal::unstableSortBy;
using Internal::unstableSortOn;

}  // namespace vorel::Data::Sequence
