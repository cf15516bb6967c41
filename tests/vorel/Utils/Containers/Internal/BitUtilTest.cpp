/*
 * Checks three bit helpers against tables and sweeps. highestBitMask keeps only the top set bit of
 * a word and gives bit 63 for zero. bitcount adds a word's set-bit count to a signed accumulator,
 * wrapping on overflow. shiftLL and shiftRL shift logically, and any count of 64 or more gives
 * zero. The tests share no state.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "vorel/Utils/Containers/Internal/BitUtil.hpp"

namespace {

using namespace vorel::Utils::Containers::Internal::BitUtil;

TEST(BitUtil, HighestBitMaskTable) {
  struct Case {
    std::uint64_t word, mask;
  };
  const Case cases[] = {
      {0, 0x8000000000000000ULL},  // no bit set: bit 63 by definition
      {1, 1},
      {2, 2},
      {3, 2},
      {0x00F0, 0x0080},
      {0x0100, 0x0100},
      {0x7FFFFFFFFFFFFFFFULL, 0x4000000000000000ULL},
      {0x8000000000000000ULL, 0x8000000000000000ULL},
      {0xFFFFFFFFFFFFFFFFULL, 0x8000000000000000ULL},
      {0x8000000000000001ULL, 0x8000000000000000ULL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(highestBitMask(c.word), c.mask);
  }
  // For each i, bit | (bit - 1) sets every bit up to i, and bit | (bit >> 1) sets bits i and i-1.
  // With i = 3 that is 0b1111 and 0b1100, and both give 0b1000. At i = 0 both words are 1, and at
  // i = 63 the first is all ones.
  for (int i = 0; i < 64; ++i) {
    const std::uint64_t bit = std::uint64_t{1} << i;
    EXPECT_EQ(highestBitMask(bit | (bit - 1)), bit) << i;
    EXPECT_EQ(highestBitMask(bit | (bit >> 1)), bit) << i;
  }
  // The same zero case checked at compile time, which needs highestBitMask to be usable in a
  // constant expression.
  static_assert(highestBitMask(0) == 0x8000000000000000ULL);
}

TEST(BitUtil, BitcountAddsThePopulationToTheAccumulator) {
  EXPECT_EQ(bitcount(5, 0xFF), 13);
  EXPECT_EQ(bitcount(0, 0), 0);
  // The accumulator may be negative: -3 plus one set bit is -2.
  EXPECT_EQ(bitcount(-3, 1), -2);
  EXPECT_EQ(bitcount(0, ~std::uint64_t{0}), 64);
  EXPECT_EQ(bitcount(10, 0x8000000000000001ULL), 12);
  // The sum wraps like machine arithmetic instead of overflowing.
  EXPECT_EQ(bitcount(std::numeric_limits<std::int64_t>::max(), 1),
            std::numeric_limits<std::int64_t>::min());
}

TEST(BitUtil, ShiftsAreLogicalAndTotal) {
  const std::uint64_t all = ~std::uint64_t{0};
  EXPECT_EQ(shiftLL(1, 0), 1u);
  EXPECT_EQ(shiftLL(1, 63), 0x8000000000000000ULL);
  EXPECT_EQ(shiftLL(all, 63), 0x8000000000000000ULL);
  EXPECT_EQ(shiftRL(0x8000000000000000ULL, 63), 1u);
  EXPECT_EQ(shiftRL(all, 63), 1u);  // logical: no sign fill
  EXPECT_EQ(shiftRL(all, 1), 0x7FFFFFFFFFFFFFFFULL);
  EXPECT_EQ(shiftLL(0xF0, 4), 0xF00u);
  EXPECT_EQ(shiftRL(0xF0, 4), 0xFu);
  // Counts of 64 or more shift every bit out; they never reach the shift operator.
  for (std::uint64_t c : {64ULL, 65ULL, 127ULL, 1ULL << 40, ~0ULL}) {
    EXPECT_EQ(shiftLL(all, c), 0u) << c;
    EXPECT_EQ(shiftRL(all, c), 0u) << c;
  }
  // -1 cast to uint64 is the largest possible count, all ones.
  EXPECT_EQ(shiftLL(all, static_cast<std::uint64_t>(-1)), 0u);
  EXPECT_EQ(wordSize, 64);
}

}  // namespace
