/*
 * Four threads each add 1 to the user era 1000 times, interleaved with reads, and no update may be
 * lost, so the final value must be exactly 4000.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

#include "zel-experimental/Zel/Profiling/Eras.hpp"

namespace Eras = zel::Profiling::Eras;

namespace {

TEST(ProfilingErasConcurrency, IncrementsFromManyThreadsAllCount) {
  Eras::setUserEra(0);
  std::vector<std::thread> pool;
  for (int t = 0; t < 4; ++t)
    pool.emplace_back([] {
      for (int i = 0; i < 1000; ++i) {
        (void)Eras::incrementUserEra(1);
        (void)Eras::getUserEra();
      }
    });
  for (auto& th : pool) th.join();
  EXPECT_EQ(Eras::getUserEra(), 4000u);
}

}  // namespace
