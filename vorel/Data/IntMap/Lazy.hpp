#pragma once
// Integer maps whose operations store values deferred: a value given or computed is stored
// as a cell and evaluated on first use.
//
//     namespace IM = vorel::Data::IntMap::Lazy;
//     IM::IntMap<int> m = IM::fromList<int>({{5, 1}, {-3, 2}});
//     auto n = IM::insertWith([](int x, int y) { return x + y; }, 5, 10, m);   // 5 -> 11, deferred

#include "vorel/Data/IntMap/Internal.hpp"
#include "vorel/Data/IntMap/Internal/Debug.hpp"
#include "vorel/Data/IntMap/Internal/MergeWalk.hpp"

namespace vorel::Data::IntMap::Lazy {

using namespace vorel::Data::IntMap::Internal;

}  // namespace vorel::Data::IntMap::Lazy
