// Readers are built on first use and shared: many threads reading at once, from the very
// first read, all get the right values.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "zelbase/Read.hpp"

namespace {

TEST(ReadConcurrentTest, FirstUseFromManyThreads) {
  constexpr int kThreads = 4;
  std::vector<int> ok(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &ok] {
      int good = 0;
      for (int i = 0; i < 200; ++i) {
        using V = std::vector<std::pair<std::optional<int>, std::string>>;
        const V v{{i - t, "s" + std::to_string(i)}, {std::nullopt, ""}};
        if (zelbase::read<V>(zelbase::show(v)) == v) ++good;
        if (zelbase::read<double>(zelbase::show(i * 0.25 - t)) == i * 0.25 - t) ++good;
      }
      ok[static_cast<std::size_t>(t)] = good;
    });
  }
  for (auto& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(ok[static_cast<std::size_t>(t)], 400);
}

}  // namespace
