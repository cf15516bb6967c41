// One sequence of ten million elements: built, folded, reversed and freed without deep
// recursion.

#include <gtest/gtest.h>

#include <cstdint>

#include "vorel/Data/Sequence/Internal.hpp"

namespace {

namespace S = vorel::Data::Sequence::Internal;
using Sq = S::Seq<int>;

TEST(SequenceBig, TenMillionElementsWithoutDeepRecursion) {
  Sq s;
  for (int i = 0; i < 10'000'000; ++i) s = S::snoc(s, i);
  EXPECT_EQ(s.size(), 10'000'000);
  EXPECT_EQ(S::foldl_([](std::int64_t a, int x) { return a + x; }, std::int64_t{0}, s), std::int64_t{49'999'995'000'000});
  Sq r = S::reverse(s);
  EXPECT_EQ(S::viewl(r).head(), 9'999'999);
  s = Sq();
  r = Sq();
}

}  // namespace
