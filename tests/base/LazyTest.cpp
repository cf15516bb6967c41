#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/Error.hpp"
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

TEST(Lazy, EveryCopySeesTheOneComputation) {
  int calls = 0;
  auto a = base::Lazy<std::string>::defer([&] { ++calls; return std::string("v"); });
  std::vector<base::Lazy<std::string>> copies(10, a);
  EXPECT_FALSE(a.isEvaluated());
  EXPECT_EQ(copies[3].force(), "v");
  for (const auto& c : copies) {
    EXPECT_TRUE(c.isEvaluated());
    EXPECT_TRUE(c.sameCell(a));
    EXPECT_EQ(&c.force(), &a.force());  // one stored value
  }
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(a.isReady());
}

// Once computed, a cell drops its callable (and what it captured) and the cells it
// depended on.
TEST(Lazy, ComputedCellDropsItsCallableAndDependencies) {
  auto captured = std::make_shared<int>(4);
  auto a = base::Lazy<int>::defer([captured] { return *captured * 2; });
  EXPECT_EQ(captured.use_count(), 2);
  EXPECT_EQ(a.force(), 8);
  EXPECT_EQ(captured.use_count(), 1);

  auto dep = base::Lazy<int>::defer([] { return 1; });
  auto b = base::lazyApply([captured](int x) { return x + *captured; }, dep);
  EXPECT_EQ(captured.use_count(), 2);
  const auto depCell = dep.cell();
  EXPECT_EQ(depCell->useCount(), 3u);  // dep, depCell and b's declared dependency
  EXPECT_EQ(b.force(), 5);
  EXPECT_EQ(captured.use_count(), 1);
  EXPECT_EQ(depCell->useCount(), 2u);
  EXPECT_TRUE(dep.isEvaluated());  // declared dependencies are forced first
}

// A computation that throws leaves the cell unevaluated: the next force runs it again.
TEST(Lazy, ThrowingComputationThrowsAgainOnTheNextForce) {
  int calls = 0;
  auto a = base::Lazy<int>::defer([&]() -> int {
    ++calls;
    base::raise("bad " + std::to_string(calls));
  });
  auto copy = a;
  try {
    (void)a.force();
    FAIL();
  } catch (const base::Error& e) {
    EXPECT_STREQ(e.what(), "bad 1");
  }
  EXPECT_FALSE(a.isEvaluated());
  try {
    (void)copy.force();
    FAIL();
  } catch (const base::Error& e) {
    EXPECT_STREQ(e.what(), "bad 2");
  }
  EXPECT_EQ(calls, 2);

  // A computation that fails once and then succeeds stores its value.
  int tries = 0;
  auto flaky = base::Lazy<int>::defer([&]() -> int {
    if (++tries == 1) throw std::runtime_error("first try");
    return 9;
  });
  auto user = base::lazyApply([](int x) { return x * 10; }, flaky);
  EXPECT_THROW((void)user.force(), std::runtime_error);
  EXPECT_FALSE(user.isEvaluated());
  EXPECT_FALSE(flaky.isEvaluated());
  EXPECT_EQ(user.force(), 90);
  EXPECT_EQ(tries, 2);
}

// Forcing a cell from inside its own computation raises LoopError, not a deadlock; the
// cell stays unevaluated and raises it again.
TEST(Lazy, SelfForcingRaisesLoopError) {
  base::Lazy<int> x = 0;
  x = base::Lazy<int>::defer([&x] { return x.force() + 1; });
  EXPECT_THROW((void)x.force(), base::LoopError);
  EXPECT_FALSE(x.isEvaluated());
  try {
    (void)x.force();
    FAIL();
  } catch (const base::Error& e) {
    EXPECT_STREQ(e.what(), "<<loop>>");
  }

  // A loop through a second cell is found as well.
  base::Lazy<int> p = 0, q = 0;
  p = base::Lazy<int>::defer([&q] { return q.force(); });
  q = base::lazyApply([](int v) { return v; }, p);
  EXPECT_THROW((void)q.force(), base::LoopError);
  x = 0;  // break the captures before the cells go
  p = 0;
}

// A cell whose computation gives back the cell itself is a loop too, and the cell holds no
// reference to itself afterwards (the leak check would report it).
TEST(Lazy, SelfFollowingCellRaisesLoopErrorAndIsFreed) {
  base::Lazy<int> x = 0;
  x = base::Lazy<int>::defer([&x] { return x; });
  EXPECT_THROW((void)x.force(), base::LoopError);
}

// A computation that returns another Lazy is followed: the cell takes that cell's value.
TEST(Lazy, ReturnedLazyIsFollowed) {
  int innerCalls = 0;
  auto inner = base::Lazy<int>::defer([&] { ++innerCalls; return 42; });
  auto outer = base::Lazy<int>::defer([inner] { return inner; });
  EXPECT_EQ(outer.force(), 42);
  EXPECT_TRUE(inner.isEvaluated());
  EXPECT_EQ(inner.force(), 42);
  EXPECT_EQ(innerCalls, 1);
  // A ready value returned as a Lazy is taken at once.
  auto ready = base::Lazy<int>::defer([] { return base::Lazy<int>(3); });
  EXPECT_EQ(ready.force(), 3);
  // delay deduces the value type through a returned Lazy.
  auto d = base::delay([inner] { return inner; });
  static_assert(std::is_same_v<decltype(d), base::Lazy<int>>);
  EXPECT_EQ(d.force(), 42);
}

// Long chains of deferred tail calls, each returning a fresh deferred cell: followed in a loop.
base::Lazy<long> countdown(long n, long acc) {
  return base::Lazy<long>::defer([n, acc]() -> base::Lazy<long> {
    if (n == 0) return acc;
    return countdown(n - 1, acc + 1);
  });
}

TEST(Lazy, LongFollowChainForcesWithoutRecursion) {
  auto c = countdown(100'000, 0);
  EXPECT_EQ(c.force(), 100'000);
}

// Forcing the middle of a chain first, then the head, computes each cell once; a chain
// forced halfway is freed like an unforced one.
TEST(Lazy, PartlyForcedChains) {
  long calls = 0;
  std::vector<base::Lazy<long>> cells;
  base::Lazy<long> x = 0L;
  for (int i = 0; i < 1000; ++i) {
    x = base::lazyApply([&calls](long v) { ++calls; return v + 1; }, x);
    cells.push_back(x);
  }
  EXPECT_EQ(cells[499].force(), 500);
  EXPECT_EQ(calls, 500);
  EXPECT_EQ(x.force(), 1000);
  EXPECT_EQ(calls, 1000);

  base::Lazy<long> y = 0L;
  base::Lazy<long> mid = 0L;
  for (int i = 0; i < 100'000; ++i) {
    y = base::lazyApply([](long v) { return v + 1; }, y);
    if (i == 50'000) mid = y;
  }
  EXPECT_EQ(mid.force(), 50'001);
  // y, with its unforced upper half and forced lower half, is freed at scope end.
}

TEST(Lazy, ApplyWithSeveralDependenciesForcesThemInOrder) {
  std::vector<int> order;
  auto a = base::Lazy<int>::defer([&] { order.push_back(1); return 1; });
  auto b = base::Lazy<int>::defer([&] { order.push_back(2); return 2; });
  auto c = base::Lazy<int>::apply([&](int x, int y) { order.push_back(3); return x * 10 + y; }, a, b);
  EXPECT_TRUE(order.empty());
  EXPECT_EQ(c.force(), 12);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

}  // namespace
