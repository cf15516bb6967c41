#include "zelbase/Array.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

namespace {

// Copies of one array, made and dropped on several threads, read the same shared elements.
TEST(ArrayConcurrency, SharedReadersAndCopies) {
  auto big = zelbase::listArray(0, 9999, std::vector<long>(10000, 3));
  std::vector<std::thread> ts;
  std::vector<long> sums(4);
  for (int t = 0; t < 4; ++t)
    ts.emplace_back([&big, &sums, t] {
      long s = 0;
      for (int round = 0; round < 10; ++round) {
        zelbase::Array<long> copy = big;
        for (std::int64_t i = 0; i <= 9999; i += 7) s += copy[i];
      }
      sums[t] = s;
    });
  for (auto& t : ts) t.join();
  EXPECT_EQ(sums, (std::vector<long>(4, 10 * 1429 * 3)));
}

}  // namespace
