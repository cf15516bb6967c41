/*
 * Checks that the user era stores and returns full 64-bit values, that incrementUserEra returns
 * the new value and wraps modulo 2^64, and that the PrimOps and Prelude re-exports reach the same
 * counter.
 */
#include "zel-experimental/Zel/Profiling/Eras.hpp"

#include <gtest/gtest.h>

#include <cstdint>

#include "zel-experimental/Prelude/Experimental.hpp"

namespace Eras = zel::Profiling::Eras;

namespace {

TEST(ProfilingEras, SetGetAndIncrementPassAllSixtyFourBits) {
  for (std::uint64_t e : {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{0x8000000000000000u}, ~std::uint64_t{0}}) {
    Eras::setUserEra(e);
    EXPECT_EQ(Eras::getUserEra(), e);
  }
  Eras::setUserEra(10);
  EXPECT_EQ(Eras::incrementUserEra(5), 15u);
  // An increment of 0 returns the current value and leaves it unchanged.
  EXPECT_EQ(Eras::incrementUserEra(0), 15u);
  EXPECT_EQ(Eras::getUserEra(), 15u);
  Eras::setUserEra(~std::uint64_t{0});
  EXPECT_EQ(Eras::incrementUserEra(2), 1u);  // wraps modulo 2^64
  // The re-exporting modules name the same operations.
  zel::PrimOps::setUserEra(7);
  EXPECT_EQ(zel::Prelude::Experimental::getUserEra(), 7u);
}

}  // namespace
