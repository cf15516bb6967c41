/*
 * Checks base::show on a negative int, an optional, a string with control and non-ASCII bytes,
 * doubles and a tuple, against fixed text.
 */
#include "base/Show.hpp"

#include <gtest/gtest.h>

namespace {
TEST(ShowTest, Smoke) {
  EXPECT_EQ(base::show(-5), "-5");
  EXPECT_EQ(base::show(std::optional<int>(-5)), "Just (-5)");
  EXPECT_EQ(base::show(std::string("\x0eH\xc3\xa9" "5")), "\"\\SO\\&H\\233\\&5\"");
  EXPECT_EQ(base::show(0.1), "0.1");
  EXPECT_EQ(base::show(1e7), "1.0e7");
  EXPECT_EQ(base::show(std::make_tuple(1, std::string("a"), true)), "(1,\"a\",True)");
}
}  // namespace
