#pragma once
// Ordered sets: the public interface of vorel::Data::Set::Internal.

#include "vorel/Data/Set/Internal.hpp"

namespace vorel::Data::Set {

using Internal::Set;

using Internal::delete_;
using Internal::deleteFindMax;
using Internal::deleteFindMin;
using Internal::deleteMax;
using Internal::deleteMin;
using Internal::elems;
using Internal::findMax;
using Internal::findMin;
using Internal::fromAscList;
using Internal::fromDescList;
using Internal::fromDistinctAscList;
using Internal::fromDistinctDescList;
using Internal::fromList;
using Internal::insert;
using Internal::lookupGE;
using Internal::lookupGT;
using Internal::lookupLE;
using Internal::lookupLT;
using Internal::lookupMax;
using Internal::lookupMin;
using Internal::maxView;
using Internal::member;
using Internal::minView;
using Internal::notMember;
using Internal::null;
using Internal::singleton;
using Internal::size;
using Internal::split;
using Internal::splitMember;
using Internal::splitRoot;
using Internal::toAscList;
using Internal::toDescList;
using Internal::toList;

}  // namespace vorel::Data::Set
