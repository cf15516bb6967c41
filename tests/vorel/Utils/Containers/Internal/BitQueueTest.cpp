#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <ranges>
#include <string>
#include <vector>

#include "vorel/Utils/Containers/Internal/BitQueue.hpp"

namespace {

using namespace vorel::Utils::Containers::Internal::BitQueue;

BitQueueB builderOf(const std::vector<bool>& bits) {
  BitQueueB b = emptyQB;
  for (bool bit : bits) b = snocQB(b, bit);
  return b;
}

std::vector<bool> drain(BitQueue q) {
  std::vector<bool> out;
  while (auto step = unconsQ(q)) {
    out.push_back(step->first);
    q = step->second;
    if (out.size() > 200) break;  // a queue without its end marker
  }
  return out;
}

std::vector<bool> listOf(BitQueue q) {
  std::vector<bool> out;
  for (bool b : toListQ(q)) {
    out.push_back(b);
    if (out.size() > 200) break;
  }
  return out;
}

bool bitAt(const BitQueueB& w, int pos) {
  return pos >= 64 ? ((w.high >> (pos - 64)) & 1) != 0 : ((w.low >> pos) & 1) != 0;
}

TEST(BitQueue, EmptyBuilderAndQueue) {
  EXPECT_EQ(emptyQB.high, 0x8000000000000000ULL);
  EXPECT_EQ(emptyQB.low, 0u);
  const BitQueue q = buildQ(emptyQB);
  EXPECT_EQ(q.words.high, 0u);
  EXPECT_EQ(q.words.low, 1u);
  EXPECT_FALSE(unconsQ(q).has_value());
  EXPECT_TRUE(toListQ(q).empty());
  EXPECT_TRUE(listOf(q).empty());
}

TEST(BitQueue, ThreeBitsComeOutInAppendOrder) {
  const BitQueue q = buildQ(builderOf({true, false, false}));
  EXPECT_EQ(q.words.high, 0u);
  EXPECT_EQ(q.words.low, 0b1001u);  // end marker at 3, first bit at 0
  auto s1 = unconsQ(q);
  ASSERT_TRUE(s1);
  EXPECT_TRUE(s1->first);
  auto s2 = unconsQ(s1->second);
  ASSERT_TRUE(s2);
  EXPECT_FALSE(s2->first);
  auto s3 = unconsQ(s2->second);
  ASSERT_TRUE(s3);
  EXPECT_FALSE(s3->first);
  EXPECT_FALSE(unconsQ(s3->second).has_value());
  EXPECT_EQ(listOf(q), (std::vector<bool>{true, false, false}));
}

TEST(BitQueue, WordLayoutAtTheBoundaries) {
  // 63 bits: everything in the high word, the guard at bit 0 of the high word.
  std::vector<bool> ones63(63, true);
  BitQueueB b63 = builderOf(ones63);
  EXPECT_EQ(b63.high, ~std::uint64_t{0});
  EXPECT_EQ(b63.low, 0u);
  BitQueue q63 = buildQ(b63);
  EXPECT_EQ(q63.words.high, 0u);
  EXPECT_EQ(q63.words.low, ~std::uint64_t{0});  // 63 ones and the end marker at 63
  EXPECT_EQ(listOf(q63), ones63);

  // 64 bits: the low word is the guard alone; the queue's end marker is bit 0 of high.
  std::vector<bool> zeros64(64, false);
  BitQueueB b64 = builderOf(zeros64);
  EXPECT_EQ(b64.high, 0u);
  EXPECT_EQ(b64.low, 0x8000000000000000ULL);
  BitQueue q64 = buildQ(b64);
  EXPECT_EQ(q64.words.high, 1u);
  EXPECT_EQ(q64.words.low, 0u);
  EXPECT_EQ(listOf(q64), zeros64);
  EXPECT_EQ(drain(q64), zeros64);

  // 126 bits: the guard at position 1.
  std::vector<bool> alt126;
  for (int i = 0; i < 126; ++i) alt126.push_back(i % 3 == 0);
  BitQueueB b126 = builderOf(alt126);
  EXPECT_EQ(b126.low & 3u, 2u);
  BitQueue q126 = buildQ(b126);
  EXPECT_EQ(q126.words.high >> 62, 1u);  // end marker at position 126
  EXPECT_EQ(listOf(q126), alt126);
  EXPECT_EQ(drain(q126), alt126);
}

// Every length the queue holds, with random bits: the builder's and the queue's layout,
// and both readers give back exactly the appended bits.
TEST(BitQueue, RandomRoundTripForEveryLength) {
  const unsigned seed = 20240611;
  SCOPED_TRACE(testing::Message() << "seed " << seed);
  std::mt19937_64 rng(seed);
  for (int n = 0; n <= 126; ++n) {
    SCOPED_TRACE(testing::Message() << "length " << n);
    for (int round = 0; round < 8; ++round) {
      std::vector<bool> bits;
      for (int i = 0; i < n; ++i) bits.push_back((rng() & 1) != 0);
      const BitQueueB b = builderOf(bits);
      // Builder: guard at 127 - n, bit k (1-based) at 127 - n + k, zeros below.
      ASSERT_TRUE(bitAt(b, 127 - n));
      for (int k = 1; k <= n; ++k) ASSERT_EQ(bitAt(b, 127 - n + k), bits[k - 1]);
      for (int p = 0; p < 127 - n; ++p) ASSERT_FALSE(bitAt(b, p));
      // Queue: bit i at position i, end marker at n, zeros above.
      const BitQueue q = buildQ(b);
      for (int i = 0; i < n; ++i) ASSERT_EQ(bitAt(q.words, i), bits[i]);
      ASSERT_TRUE(bitAt(q.words, n));
      for (int p = n + 1; p < 128; ++p) ASSERT_FALSE(bitAt(q.words, p));
      ASSERT_EQ(drain(q), bits);
      ASSERT_EQ(listOf(q), bits);
    }
  }
}

TEST(BitQueue, EarlierStatesStayUsable) {
  const BitQueueB b2 = builderOf({true, true});
  const BitQueueB left = snocQB(b2, false);
  const BitQueueB right = snocQB(b2, true);
  EXPECT_EQ(listOf(buildQ(left)), (std::vector<bool>{true, true, false}));
  EXPECT_EQ(listOf(buildQ(right)), (std::vector<bool>{true, true, true}));
  EXPECT_EQ(listOf(buildQ(b2)), (std::vector<bool>{true, true}));
  const BitQueue q = buildQ(right);
  auto rest = unconsQ(q)->second;
  EXPECT_EQ(listOf(rest), (std::vector<bool>{true, true}));
  EXPECT_EQ(listOf(q), (std::vector<bool>{true, true, true}));
  // The list is a forward range and fills a container directly.
  static_assert(std::ranges::forward_range<BitList>);
  static_assert(std::ranges::common_range<BitList>);
  const auto l = toListQ(q);
  EXPECT_EQ(std::vector<bool>(l.begin(), l.end()), (std::vector<bool>{true, true, true}));
}

// Appending more than the capacity gives meaningless bits, but stays defined.
TEST(BitQueue, OverfullBuildersStayDefined) {
  BitQueueB b = emptyQB;
  for (int n = 1; n <= 140; ++n) {
    b = snocQB(b, n % 2 == 0);
    (void)buildQ(b);
  }
  (void)buildQ(BQB(0, 0));
  (void)buildQ(BQB(0, 1));
}

std::string expectedBuilderText(const BitQueueB& b) {
  std::string s = "BQ[";
  for (int pos = 127; pos >= 0; --pos) {
    if (pos != 127) s += ',';
    s += bitAt(b, pos) ? "True" : "False";
  }
  return s + "]";
}

TEST(BitQueue, TextForms) {
  std::string empty = "BQ[True";
  for (int i = 0; i < 127; ++i) empty += ",False";
  empty += "]";
  EXPECT_EQ(zelbase::show(emptyQB), empty);
  // The precedence never adds parentheses to a builder.
  std::string at11;
  zelbase::showsPrec(11, emptyQB, at11);
  EXPECT_EQ(at11, empty);

  const BitQueueB b = BQB(0x8000000000000001ULL, 0xC000000000000002ULL);
  EXPECT_EQ(zelbase::show(b), expectedBuilderText(b));

  const BitQueue q = buildQ(emptyQB);
  const std::string inner = expectedBuilderText(q.words);
  EXPECT_EQ(zelbase::show(q), "BQ " + inner);
  std::string p10, p11;
  zelbase::showsPrec(10, q, p10);
  zelbase::showsPrec(11, q, p11);
  EXPECT_EQ(p10, "BQ " + inner);
  EXPECT_EQ(p11, "(BQ " + inner + ")");

  // showsPrec appends to what is already there; lists use the standard list form.
  std::string out = "x";
  zelbase::showsPrec(0, BQ(BQB(0, 1)), out);
  EXPECT_EQ(out, "xBQ " + inner);
  std::vector<BitQueueB> two{emptyQB, emptyQB};
  std::string list;
  zelbase::showList(two.begin(), two.end(), list);
  EXPECT_EQ(list, "[" + empty + "," + empty + "]");
}

}  // namespace

namespace {

// Past its capacity a builder's bits are meaningless, but reading the queue ends: 128
// zero bits leave no end marker (words 0 and 0), which reads as the empty queue (reading
// never ended before the fix).
TEST(BitQueue, PastCapacityReadingEnds) {
  for (int n : {127, 128, 129, 200}) {
    for (bool bit : {false, true}) {
      BitQueueB b = emptyQB;
      for (int i = 0; i < n; ++i) b = snocQB(b, bit);
      const BitQueue q = buildQ(b);
      std::size_t count = 0;
      for (bool x : toListQ(q)) {
        (void)x;
        ASSERT_LE(++count, 128u) << n << " bits of " << bit;
      }
      std::size_t steps = 0;
      for (std::optional<std::pair<bool, BitQueue>> u = unconsQ(q); u; u = unconsQ(u->second))
        ASSERT_LE(++steps, 128u) << n << " bits of " << bit;
    }
  }
  EXPECT_FALSE(unconsQ(BQ(BQB(0, 0))));
  EXPECT_TRUE(toListQ(BQ(BQB(0, 0))).empty());
}

}  // namespace
