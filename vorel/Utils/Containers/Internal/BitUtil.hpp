#pragma once
// Word operations of the integer-keyed sets and maps, on unsigned 64-bit words.
//
// Every operation is total: a shift count outside 0..63 never reaches the shift operator
// (such a count shifts every bit out and gives 0), and the highest-bit mask of 0 is
// computed without counting the leading zeros of 0.

#include <bit>
#include <cstdint>

namespace vorel::Utils::Containers::Internal::BitUtil {

// The number of bits of a machine word.
inline constexpr int wordSize = 64;

// The word shifted left by `count`. A count of 64 or more (a negative count converts to
// one) gives 0, as if every bit had been shifted out.
[[nodiscard]] constexpr std::uint64_t shiftLL(std::uint64_t word, std::uint64_t count) noexcept {
  return count < 64 ? word << count : 0;
}

// The word shifted right (logically) by `count`. A count of 64 or more gives 0.
[[nodiscard]] constexpr std::uint64_t shiftRL(std::uint64_t word, std::uint64_t count) noexcept {
  return count < 64 ? word >> count : 0;
}

// The accumulator plus the number of 1 bits of the word. The sum wraps around like
// machine arithmetic instead of overflowing.
[[nodiscard]] constexpr std::int64_t bitcount(std::int64_t acc, std::uint64_t word) noexcept {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(acc) +
                                   static_cast<std::uint64_t>(std::popcount(word)));
}

// The word in which only the highest set bit of `word` is set. For 0 (which callers do
// not pass) it gives 0x8000000000000000, the mask of bit 63.
[[nodiscard]] constexpr std::uint64_t highestBitMask(std::uint64_t word) noexcept {
  if (word == 0) return std::uint64_t{1} << 63;
  return std::uint64_t{1} << (63 - std::countl_zero(word));
}

}  // namespace vorel::Utils::Containers::Internal::BitUtil
