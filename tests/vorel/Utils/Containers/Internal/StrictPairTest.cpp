#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "zelbase/Error.hpp"
#include "zelbase/Lazy.hpp"
#include "vorel/Utils/Containers/Internal/StrictPair.hpp"

namespace {

using namespace vorel::Utils::Containers::Internal::StrictPair;

TEST(StrictPair, BuildsFromValuesAndConvertsToAnOrdinaryPair) {
  auto p = sp(1, std::string("one"));
  static_assert(std::is_same_v<decltype(p), StrictPair<int, std::string>>);
  EXPECT_EQ(p.first, 1);
  EXPECT_EQ(p.second, "one");
  std::pair<int, std::string> q = toPair(p);
  EXPECT_EQ(q, (std::pair<int, std::string>(1, "one")));
  auto [a, b] = sp('x', 2.5);
  EXPECT_EQ(a, 'x');
  EXPECT_EQ(b, 2.5);
}

// Cells are forced when the pair is built, the first before the second, and the pair
// holds their values, never a deferred component.
TEST(StrictPair, ForcesCellsFirstThenSecond) {
  std::vector<int> order;
  auto x = zelbase::Lazy<int>::defer([&] { order.push_back(1); return 10; });
  auto y = zelbase::Lazy<std::string>::defer([&] { order.push_back(2); return std::string("b"); });
  auto p = sp(x, y);
  static_assert(std::is_same_v<decltype(p), StrictPair<int, std::string>>);
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  EXPECT_EQ(p.first, 10);
  EXPECT_EQ(p.second, "b");
  EXPECT_TRUE(x.isEvaluated());
  EXPECT_TRUE(y.isEvaluated());
}

TEST(StrictPair, TheFirstFieldsErrorWinsAndAFailingSecondFieldFailsTheBuild) {
  auto bad1 = zelbase::Lazy<int>::defer([]() -> int { zelbase::raise("first"); });
  auto bad2 = zelbase::Lazy<int>::defer([]() -> int { zelbase::raise("second"); });
  auto good = zelbase::Lazy<int>(7);
  try {
    (void)sp(bad1, bad2);
    FAIL() << "no error";
  } catch (const zelbase::Error& e) {
    EXPECT_STREQ(e.what(), "first");
  }
  // Only the first field would ever be used, yet the second one's error is raised.
  try {
    auto p = sp(good, bad2);
    (void)p.first;
    FAIL() << "no error";
  } catch (const zelbase::Error& e) {
    EXPECT_STREQ(e.what(), "second");
  }
  // A mixed pair: a plain first value and a failing cell.
  EXPECT_THROW((void)sp(1, bad2), zelbase::Error);
}

TEST(StrictPair, BracedFormEvaluatesLeftToRight) {
  std::vector<int> order;
  auto p = StrictPair<int, int>{(order.push_back(1), 1), (order.push_back(2), 2)};
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  EXPECT_EQ(p.second, 2);
}

}  // namespace
