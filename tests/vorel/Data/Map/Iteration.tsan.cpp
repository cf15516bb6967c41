// One map with deferred values iterated by several threads at once, forwards and
// backwards: reading an entry forces its value, and every value is computed once.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <ranges>
#include <thread>
#include <vector>

#include "vorel/Data/Map.hpp"

namespace {

namespace Map = vorel::Data::Map;

TEST(MapIterationSharing, ThreadsForceEntriesWhileIterating) {
  constexpr int n = 3000;
  std::atomic<int> runs{0};
  Map::Map<int, std::int64_t> m;
  for (int k = 0; k < n; ++k)
    m = Map::insert(k, zelbase::Lazy<std::int64_t>::defer([k, &runs] {
                      runs.fetch_add(1);
                      return std::int64_t{k} * 3;
                    }),
                    m);
  std::vector<std::thread> ts;
  std::vector<std::int64_t> sums(6, 0);
  for (std::size_t t = 0; t < sums.size(); ++t) {
    ts.emplace_back([&, t] {
      std::int64_t s = 0;
      if (t % 2 == 0) {
        for (const auto& [k, v] : m) s += v - k;
      } else {
        for (const auto& [k, v] : m | std::views::reverse) s += v - k;
      }
      sums[t] = s;
    });
  }
  for (auto& th : ts) th.join();
  const std::int64_t expected = std::int64_t{2} * (n - 1) * n / 2;
  for (std::int64_t s : sums) EXPECT_EQ(s, expected);
  EXPECT_EQ(runs.load(), n);
}

}  // namespace
