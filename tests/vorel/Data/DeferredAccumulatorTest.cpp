// Folds whose accumulator is itself a deferred value: an ordinary value to the folds.

#include <gtest/gtest.h>

#include "vorel/Data/Map.hpp"
#include "zelbase/Lazy.hpp"

namespace vorel_Data_DeferredAccumulatorTest {

namespace Mp = vorel::Data::Map;
using L = zelbase::Lazy<long>;

TEST(DeferredAccumulator, RightFoldWithTheRestDeferredOverDeferredSums) {
  const Mp::Map<int, long> m{{1, 10}, {2, 20}, {3, 30}};
  int calls = 0;
  // The rest arrives as a deferred accumulator (a Lazy<L>); each step returns an L.
  auto step = [&calls](long x, const zelbase::Lazy<L>& rest) {
    return L::defer([&calls, x, rest] {
      ++calls;
      return x + rest.force().force();
    });
  };
  const L sum = Mp::foldr(step, L(0L), m);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(sum.force(), 60);
  EXPECT_EQ(calls, 3);
  // A left fold over deferred accumulators, the same way.
  const L left = Mp::foldl([](const L& acc, long x) { return zelbase::lazyApply([x](long a) { return a * 10 + x; }, acc); },
                           L(0L), Mp::Map<int, long>{{1, 1}, {2, 2}});
  EXPECT_EQ(left.force(), 12);
}

}  // namespace vorel_Data_DeferredAccumulatorTest
