#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "zelbase/Error.hpp"
#include "zelbase/Lazy.hpp"

namespace {

TEST(Lazy, ReadyValueNeedsNoCell) {
  zelbase::Lazy<int> a = 5;
  EXPECT_TRUE(a.isReady());
  EXPECT_EQ(a.force(), 5);
}

TEST(Lazy, ComputesOnceAndCopiesShareTheResult) {
  int calls = 0;
  auto b = zelbase::Lazy<int>::defer([&] { return ++calls * 10; });
  auto c = b;
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(c.force(), 10);
  EXPECT_EQ(b.force(), 10);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(b.isEvaluated());
}

TEST(Lazy, MillionLongChainForcesAndFreesWithoutRecursion) {
  zelbase::Lazy<long> x = 0L;
  for (int i = 0; i < 1'000'000; ++i) x = zelbase::lazyApply([](long v) { return v + 1; }, x);
  EXPECT_EQ(x.force(), 1'000'000);
  zelbase::Lazy<long> y = 0L;
  for (int i = 0; i < 1'000'000; ++i) y = zelbase::lazyApply([](long v) { return v + 1; }, y);
  // y is freed unforced at scope end.
}

TEST(Lazy, EveryCopySeesTheOneComputation) {
  int calls = 0;
  auto a = zelbase::Lazy<std::string>::defer([&] { ++calls; return std::string("v"); });
  std::vector<zelbase::Lazy<std::string>> copies(10, a);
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
  auto a = zelbase::Lazy<int>::defer([captured] { return *captured * 2; });
  EXPECT_EQ(captured.use_count(), 2);
  EXPECT_EQ(a.force(), 8);
  EXPECT_EQ(captured.use_count(), 1);

  auto dep = zelbase::Lazy<int>::defer([] { return 1; });
  auto b = zelbase::lazyApply([captured](int x) { return x + *captured; }, dep);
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
  auto a = zelbase::Lazy<int>::defer([&]() -> int {
    ++calls;
    zelbase::raise("bad " + std::to_string(calls));
  });
  auto copy = a;
  try {
    (void)a.force();
    FAIL();
  } catch (const zelbase::Error& e) {
    EXPECT_STREQ(e.what(), "bad 1");
  }
  EXPECT_FALSE(a.isEvaluated());
  try {
    (void)copy.force();
    FAIL();
  } catch (const zelbase::Error& e) {
    EXPECT_STREQ(e.what(), "bad 2");
  }
  EXPECT_EQ(calls, 2);

  // A computation that fails once and then succeeds stores its value.
  int tries = 0;
  auto flaky = zelbase::Lazy<int>::defer([&]() -> int {
    if (++tries == 1) throw std::runtime_error("first try");
    return 9;
  });
  auto user = zelbase::lazyApply([](int x) { return x * 10; }, flaky);
  EXPECT_THROW((void)user.force(), std::runtime_error);
  EXPECT_FALSE(user.isEvaluated());
  EXPECT_FALSE(flaky.isEvaluated());
  EXPECT_EQ(user.force(), 90);
  EXPECT_EQ(tries, 2);
}

// Forcing a cell from inside its own computation raises LoopError, not a deadlock; the
// cell stays unevaluated and raises it again.
TEST(Lazy, SelfForcingRaisesLoopError) {
  zelbase::Lazy<int> x = 0;
  x = zelbase::Lazy<int>::defer([&x] { return x.force() + 1; });
  EXPECT_THROW((void)x.force(), zelbase::LoopError);
  EXPECT_FALSE(x.isEvaluated());
  try {
    (void)x.force();
    FAIL();
  } catch (const zelbase::Error& e) {
    EXPECT_STREQ(e.what(), "<<loop>>");
  }

  // A loop through a second cell is found as well.
  zelbase::Lazy<int> p = 0, q = 0;
  p = zelbase::Lazy<int>::defer([&q] { return q.force(); });
  q = zelbase::lazyApply([](int v) { return v; }, p);
  EXPECT_THROW((void)q.force(), zelbase::LoopError);
  x = 0;  // break the captures before the cells go
  p = 0;
}

// A cell whose computation gives back the cell itself is a loop too, and the cell holds no
// reference to itself afterwards (the leak check would report it).
TEST(Lazy, SelfFollowingCellRaisesLoopErrorAndIsFreed) {
  zelbase::Lazy<int> x = 0;
  x = zelbase::Lazy<int>::defer([&x] { return x; });
  EXPECT_THROW((void)x.force(), zelbase::LoopError);
}

// A computation that returns another Lazy is followed: the cell takes that cell's value.
TEST(Lazy, ReturnedLazyIsFollowed) {
  int innerCalls = 0;
  auto inner = zelbase::Lazy<int>::defer([&] { ++innerCalls; return 42; });
  auto outer = zelbase::Lazy<int>::defer([inner] { return inner; });
  EXPECT_EQ(outer.force(), 42);
  EXPECT_TRUE(inner.isEvaluated());
  EXPECT_EQ(inner.force(), 42);
  EXPECT_EQ(innerCalls, 1);
  // A ready value returned as a Lazy is taken at once.
  auto ready = zelbase::Lazy<int>::defer([] { return zelbase::Lazy<int>(3); });
  EXPECT_EQ(ready.force(), 3);
  // delay deduces the value type through a returned Lazy.
  auto d = zelbase::delay([inner] { return inner; });
  static_assert(std::is_same_v<decltype(d), zelbase::Lazy<int>>);
  EXPECT_EQ(d.force(), 42);
}

// Long chains of deferred tail calls, each returning a fresh deferred cell: followed in a loop.
zelbase::Lazy<long> countdown(long n, long acc) {
  return zelbase::Lazy<long>::defer([n, acc]() -> zelbase::Lazy<long> {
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
  std::vector<zelbase::Lazy<long>> cells;
  zelbase::Lazy<long> x = 0L;
  for (int i = 0; i < 1000; ++i) {
    x = zelbase::lazyApply([&calls](long v) { ++calls; return v + 1; }, x);
    cells.push_back(x);
  }
  EXPECT_EQ(cells[499].force(), 500);
  EXPECT_EQ(calls, 500);
  EXPECT_EQ(x.force(), 1000);
  EXPECT_EQ(calls, 1000);

  zelbase::Lazy<long> y = 0L;
  zelbase::Lazy<long> mid = 0L;
  for (int i = 0; i < 100'000; ++i) {
    y = zelbase::lazyApply([](long v) { return v + 1; }, y);
    if (i == 50'000) mid = y;
  }
  EXPECT_EQ(mid.force(), 50'001);
  // y, with its unforced upper half and forced lower half, is freed at scope end.
}

// A deferred value of a deferred value is an ordinary value: a computation that returns
// the inner type stores it as it is (unforced), one that returns the outer type is
// followed.
TEST(Lazy, DeferredValueOfADeferredValue) {
  using Inner = zelbase::Lazy<int>;
  using Outer = zelbase::Lazy<Inner>;
  int calls = 0;
  const Inner inner = Inner::defer([&calls] { ++calls; return 7; });

  const Outer stored = Outer::defer([inner] { return inner; });
  const Inner& got = stored.force();
  EXPECT_TRUE(got.sameCell(inner));
  EXPECT_EQ(calls, 0);

  const Outer followed = Outer::defer([stored] { return stored; });
  EXPECT_TRUE(followed.force().sameCell(inner));
  EXPECT_EQ(calls, 0);

  // Over the outer value, a function of the inner cell: still nothing forced inside.
  const Outer mapped =
      Outer::apply([](const Inner& i) { return zelbase::lazyApply([](int v) { return v + 1; }, i); }, stored);
  const Inner next = mapped.force();
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(next.force(), 8);
  EXPECT_EQ(calls, 1);

  // Ready values, copies and assignments.
  Outer ready = Inner(3);
  EXPECT_TRUE(ready.isReady());
  EXPECT_EQ(ready.force().force(), 3);
  ready = followed;
  EXPECT_EQ(ready->force(), 7);
  Outer moved = std::move(ready);
  EXPECT_EQ((*moved).force(), 7);
  EXPECT_EQ(Outer().force().force(), 0);

  // A failing outer computation fails without touching the inner value, and again.
  const Outer failing = Outer::defer([]() -> Inner { throw std::runtime_error("outer"); });
  EXPECT_THROW((void)failing.force(), std::runtime_error);
  EXPECT_THROW((void)failing.force(), std::runtime_error);
  // A failing inner value is handed out unforced.
  const Outer holdsFailure = Outer::defer([] { return Inner::defer([]() -> int { throw std::runtime_error("inner"); }); });
  EXPECT_THROW((void)holdsFailure.force().force(), std::runtime_error);
}

TEST(Lazy, ApplyWithSeveralDependenciesForcesThemInOrder) {
  std::vector<int> order;
  auto a = zelbase::Lazy<int>::defer([&] { order.push_back(1); return 1; });
  auto b = zelbase::Lazy<int>::defer([&] { order.push_back(2); return 2; });
  auto c = zelbase::Lazy<int>::apply([&](int x, int y) { order.push_back(3); return x * 10 + y; }, a, b);
  EXPECT_TRUE(order.empty());
  EXPECT_EQ(c.force(), 12);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

}  // namespace

namespace {

// A followed computation that fails gives the held cells back from the top of the stack:
// abandoning the lower cell drops its only count of the cell it followed, which must not
// be touched afterwards (a use after free under AddressSanitizer before the fix).
TEST(LazyFailure, FollowedCellThatThrowsIsReleasedTopDown) {
  auto x = zelbase::Lazy<int>::defer([] {
    return zelbase::Lazy<int>::defer([]() -> int { zelbase::raise("inner fails"); });
  });
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      (void)x.force();
      FAIL();
    } catch (const zelbase::Error& e) {
      EXPECT_STREQ(e.what(), "inner fails");
    }
    EXPECT_FALSE(x.isEvaluated());
  }

  // X follows F and F follows X: a loop, reported as such, with both cells released.
  zelbase::Lazy<int> loopX = 0;
  loopX = zelbase::Lazy<int>::defer([&loopX] {
    return zelbase::Lazy<int>::defer([&loopX] { return loopX; });
  });
  EXPECT_THROW((void)loopX.force(), zelbase::LoopError);
  EXPECT_THROW((void)loopX.force(), zelbase::LoopError);
  loopX = 0;
}

// A computation that overwrites the very Lazy being forced (a memo slot refreshed from
// inside) does not free the running cell; the force then raises, and the slot keeps what the
// computation put there while a copy keeps the computed value.
TEST(LazyFailure, ComputationOverwritingItsOwnSlot) {
  using L = zelbase::Lazy<std::string>;
  L slot;
  slot = L::defer([&slot] {
    slot = std::string("replacement");
    return std::string(64, 'c');  // a heap-allocated value in the freed cell would show
  });
  EXPECT_THROW((void)slot.force(), zelbase::Error);
  EXPECT_EQ(slot.force(), "replacement");

  // The same with a deferred replacement, and a copy taken before the force.
  slot = L::defer([&slot] {
    slot = L::defer([] { return std::string("later"); });
    return std::string("computed");
  });
  const L copy = slot;
  EXPECT_THROW((void)slot.force(), zelbase::Error);
  EXPECT_EQ(slot.force(), "later");
  EXPECT_EQ(copy.force(), "computed");
}

// force() on an rvalue returns the value itself, so a reference bound to it does not
// dangle (stack-use-after-scope under AddressSanitizer before the fix), ready or deferred.
TEST(LazyFailure, ForceOnATemporaryReturnsByValue) {
  auto make = [](bool deferred) {
    return deferred ? zelbase::Lazy<std::string>::defer([] { return std::string(40, 'v'); })
                    : zelbase::Lazy<std::string>(std::string(40, 'v'));
  };
  for (bool deferred : {false, true}) {
    const std::string& v = make(deferred).force();
    EXPECT_EQ(v, std::string(40, 'v'));
    const std::string& w = *make(deferred);
    EXPECT_EQ(w, std::string(40, 'v'));
  }
  static_assert(std::is_same_v<decltype(std::declval<zelbase::Lazy<int>>().force()), int>);
  static_assert(std::is_same_v<decltype(std::declval<const zelbase::Lazy<int>&>().force()), const int&>);
}

// A computed cell keeps two words and its value; its computation (the callable and what it
// captured) is gone.
TEST(LazyFailure, ComputedCellIsSmall) {
  static_assert(sizeof(zelbase::detail::Cell<std::int64_t>) <= 24);
  static_assert(sizeof(zelbase::Lazy<std::int64_t>) == 16);
}

}  // namespace
