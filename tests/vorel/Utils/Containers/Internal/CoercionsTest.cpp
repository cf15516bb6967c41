/*
 * Checks that composeCoerce and composeCoerce2 give back the first callable and never invoke the
 * conversion g.
 */
#include <gtest/gtest.h>

#include <functional>

#include "vorel/Utils/Containers/Internal/Coercions.hpp"

namespace {

using namespace vorel::Utils::Containers::Internal::Coercions;

struct Wrapped {
  int v;
};

TEST(Coercions, GiveTheFunctionAndNeverCallTheConversion) {
  int gCalls = 0;
  auto f = [](int x) { return x + 1; };
  auto g = [&](Wrapped w) { ++gCalls; return w.v; };
  auto h = composeCoerce(f, g);
  auto h2 = composeCoerce2(f, g);
  static_assert(std::is_same_v<decltype(h), decltype(f)>);
  EXPECT_EQ(h(1), 2);
  EXPECT_EQ(h2(41), 42);
  EXPECT_EQ(gCalls, 0);
  // The very same callable comes back: a stateful function keeps its state.
  std::function<int(int)> counter = [n = 0](int x) mutable { return x + n++; };
  // counter's captured n advances on each call through c: 10 + 0, then 10 + 1.
  auto c = composeCoerce(counter, g);
  EXPECT_EQ(c(10), 10);
  EXPECT_EQ(c(10), 11);
}

}  // namespace
