// Where a failed read stopped is kept per thread: many threads failing at once, each at its
// own place, each get their own position.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "zelbase/Error.hpp"
#include "zelbase/Read.hpp"

namespace {

TEST(ReadErrorPositionConcurrent, EachThreadGetsWhereItsOwnReadStopped) {
  constexpr int kThreads = 4;
  std::vector<int> right(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &right] {
      // "[1,1,...,1,x]" with 3 + 5 t numbers before the "x".
      std::string text = "[";
      for (int k = 0; k < 3 + 5 * t; ++k) text += "1,";
      const auto stop = static_cast<std::int64_t>(text.size());
      text += "x]";
      int good = 0;
      for (int i = 0; i < 300; ++i) {
        try {
          (void)zelbase::read<std::vector<int>>(text);
        } catch (const zelbase::ReadError& e) {
          if (e.position() == std::optional<std::int64_t>(stop)) ++good;
        }
      }
      right[static_cast<std::size_t>(t)] = good;
    });
  }
  for (auto& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(right[static_cast<std::size_t>(t)], 300) << t;
}

}  // namespace
