/*
 * Smoke test for base::read, which parses values from text. Surrounding spaces and nested
 * parentheses are skipped, and negative elements appear in parentheses. Rationals come back
 * reduced, as -3/6 shows as (-1) % 2.
 */
#include "base/Read.hpp"

#include <gtest/gtest.h>

namespace {
TEST(ReadTest, Smoke) {
  EXPECT_EQ(base::read<int>("-5"), -5);
  EXPECT_EQ(base::read<int>(" ( (  7 ) ) "), 7);
  EXPECT_EQ(base::read<std::vector<int>>("[1,2,(-3)]"), (std::vector<int>{1, 2, -3}));
  EXPECT_EQ(base::read<std::string>("\"a\\SO\\&H\""), "a\x0eH");
  EXPECT_EQ((base::read<std::pair<int, std::optional<int>>>("(1,Just (-2))")), std::make_pair(1, std::optional<int>(-2)));
  EXPECT_EQ(base::read<double>("1.0e-2"), 0.01);
  EXPECT_EQ(base::show(base::read<mpq_class>("(-3) % 6")), "(-1) % 2");
}
}  // namespace
