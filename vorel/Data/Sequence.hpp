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
using Internal::fromList;
using Internal::fromString;
using Internal::fromFunction;
using Internal::fromArray;
using Internal::mfix;
using Internal::replicate;
using Internal::replicateA;
using Internal::replicateM;
using Internal::replicateAState;
using Internal::fromListN;
using Internal::iterateN;
using Internal::unfoldr;
using Internal::unfoldl;
using Internal::bind;
using Internal::mconcat;
using Internal::sconcat;
using Internal::liftReadsPrec;
using Internal::liftA2Seq;
using Internal::apSeq;
using Internal::pure;
using Internal::before;
using Internal::then;
using Internal::intersperse;
using Internal::some;
using Internal::many;
using Internal::cycleNTimes;
using Internal::cycleTaking;
using Internal::stimes;
using Internal::SeqOf;

}  // namespace vorel::Data::Sequence
