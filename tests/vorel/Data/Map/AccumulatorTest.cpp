// Deferred accumulators of the ordered map: the strict folds evaluate the initial value and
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
#include "vorel/Data/Map.hpp"
#include "vorel/Data/Map/Strict.hpp"

namespace vorel_Data_Map_AccumulatorTest {

namespace ML = vorel::Data::Map;
namespace MS = vorel::Data::Map::Strict;
using M = ML::Map<int, int>;
using LI = zelbase::Lazy<int>;
using Key = int;

M sample() { return ML::fromList<int, int>({{-5, 1}, {-1, 2}, {0, 3}, {7, 4}}); }

M ascendingOnes(int n) {
  std::vector<std::pair<int, int>> xs;
  for (int i = 0; i < n; ++i) xs.emplace_back(i, 1);
  return ML::fromDistinctAscList(xs);
}

#define ZEL_STRICT_FOLDS_SUITE MapStrictFolds
#define ZEL_ACCUM_SUITE MapAccum
#include "vorel/Data/AccumulatorCases.inc"
#undef ZEL_STRICT_FOLDS_SUITE
#undef ZEL_ACCUM_SUITE

}  // namespace vorel_Data_Map_AccumulatorTest
