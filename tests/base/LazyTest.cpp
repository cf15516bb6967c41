#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

#include "base/Lazy.hpp"

namespace {

TEST(Lazy, ReadyValueNeedsNoCell) {
  base::Lazy<int> a = 5;
  EXPECT_TRUE(a.isReady());
  EXPECT_EQ(a.force(), 5);
}

TEST(Lazy, ComputesOnceAndCopiesShareTheResult) {
  int calls = 0;
  auto b = base::Lazy<int>::defer([&] { return ++calls * 10; });
  auto c = b;
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(c.force(), 10);
  EXPECT_EQ(b.force(), 10);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(b.isEvaluated());
}

TEST(Lazy, MillionLongChainForcesAndFreesWithoutRecursion) {
  base::Lazy<long> x = 0L;
  for (int i = 0; i < 1'000'000; ++i) x = base::lazyApply([](long v) { return v + 1; }, x);
  EXPECT_EQ(x.force(), 1'000'000);
  base::Lazy<long> y = 0L;
  for (int i = 0; i < 1'000'000; ++i) y = base::lazyApply([](long v) { return v + 1; }, y);
  // y is freed unforced at scope end.
}

}  // namespace
