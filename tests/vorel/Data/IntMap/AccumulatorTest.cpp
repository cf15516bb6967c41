// Deferred accumulators of the integer map: the strict folds evaluate the initial value and
// every accumulator they produce; the deferring accumulating maps call the client only
// when a new value or an accumulator is demanded, once per entry; the value-strict ones
// run the whole walk at once and give their accumulator evaluated.

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "zelbase/Lazy.hpp"
#include "vorel/Data/IntMap.hpp"
#include "vorel/Data/IntMap/Strict.hpp"

namespace vorel_Data_IntMap_AccumulatorTest {

namespace ML = vorel::Data::IntMap;
namespace MS = vorel::Data::IntMap::Strict;
using M = ML::IntMap<int>;
using Key = ML::Key;
using LI = zelbase::Lazy<int>;

// The root of these keys has the sign bit as its mask: the negative half comes first.
M sample() { return ML::fromList<int>({{-5, 1}, {-1, 2}, {0, 3}, {7, 4}}); }

M ascendingOnes(Key n) {
  std::vector<std::pair<Key, zelbase::Lazy<int>>> xs;
  for (Key i = 0; i < n; ++i) xs.emplace_back(i, 1);
  return ML::fromDistinctAscList<int>(xs);
}

#define ZEL_STRICT_FOLDS_SUITE IntMapStrictFolds
#define ZEL_ACCUM_SUITE IntMapAccum
#include "vorel/Data/AccumulatorCases.inc"
#undef ZEL_STRICT_FOLDS_SUITE
#undef ZEL_ACCUM_SUITE

}  // namespace vorel_Data_IntMap_AccumulatorTest
