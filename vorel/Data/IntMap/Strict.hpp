#pragma once
// Integer maps with value-strict operations: the same map type as vorel::Data::IntMap::Lazy,
// whose value-storing operations evaluate every value before they store it.
//
//     namespace IM = vorel::Data::IntMap::Strict;
//     auto m = IM::insertWith(f, k, v, m0);   // f(v, old) is computed now

#include "vorel/Data/IntMap/Internal/Debug.hpp"
#include "vorel/Data/IntMap/Strict/Internal.hpp"

namespace vorel::Data::IntMap::Strict {

using namespace vorel::Data::IntMap::Strict::Internal;

}  // namespace vorel::Data::IntMap::Strict
