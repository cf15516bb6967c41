// One sequence of ten million elements: built, folded, reversed and freed without deep
// recursion.

#include <gtest/gtest.h>

#include <cstdint>

#include "vorel/Data/Sequence/Internal.hpp"

namespace {

namespace S = vorel::Data::Sequence::Internal;
using Sq = S::Seq<int>;

// Under the sanitizers a smaller size still proves that nothing recurses along the
// length (so many frames would overflow the stack just the same).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int kLength = 300'000;
#else
constexpr int kLength = 10'000'000;
#endif

TEST(SequenceBig, TenMillionElementsWithoutDeepRecursion) {
  Sq s;
  for (int i = 0; i < kLength; ++i) s = S::snoc(s, i);
  EXPECT_EQ(s.size(), kLength);
  EXPECT_EQ(S::foldl_([](std::int64_t a, int x) { return a + x; }, std::int64_t{0}, s), std::int64_t{kLength} * (kLength - 1) / 2);
  Sq r = S::reverse(s);
  EXPECT_EQ(S::viewl(r).head(), kLength - 1);
  s = Sq();
  r = Sq();
}

}  // namespace
