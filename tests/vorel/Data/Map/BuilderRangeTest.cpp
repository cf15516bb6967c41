// The list builders read their input where it lies: every kind of input range gives the
// map of the std::map model (the last pair of a repeated key wins).

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <ranges>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "TestSupport.hpp"
#include "vorel/Data/Map/Internal.hpp"
#include "vorel/Data/Map/Internal/Debug.hpp"
#include "vorel/Data/Map/Strict/Internal.hpp"

namespace {

using namespace maptest;
namespace MS = vorel::Data::Map::Strict::Internal;
namespace D = vorel::Data::Map::Internal::Debug;

using OM = MI::Map<int, int>;

// Lists with rising runs, breaks and repeated keys.
std::vector<std::pair<int, int>> randomList(std::mt19937& rng) {
  std::vector<std::pair<int, int>> xs;
  const int n = static_cast<int>(rng() % 300);
  int k = 0;
  for (int i = 0; i < n; ++i) {
    k = (rng() % 5 == 0) ? static_cast<int>(rng() % 200) : k + static_cast<int>(rng() % 3);
    xs.emplace_back(k, i);
  }
  return xs;
}

template <class Map>
void expectModel(const Map& m, const std::vector<std::pair<int, int>>& xs) {
  std::map<int, int> model;
  for (const auto& [k, v] : xs) model[k] = v;
  ASSERT_TRUE(D::valid(m));
  ASSERT_EQ(entries(m), entries(model));
}

TEST(MapBuilderRanges, EveryRangeKindGivesTheModel) {
  std::mt19937 rng(11);
  for (int round = 0; round < 60; ++round) {
    const auto xs = randomList(rng);
    expectModel(MI::fromList<int, int>(xs), xs);
    expectModel(MS::fromList<int, int>(xs), xs);
    // Pairs made on the fly (prvalues) and keys of another type.
    auto made = xs | std::views::transform([](const std::pair<int, int>& p) { return std::pair<long, int>(p.first, p.second); });
    expectModel(MI::fromList<int, int>(made), xs);
    expectModel(MS::fromList<int, int>(made), xs);
    // Stored cells, lazy and strict.
    std::vector<std::pair<int, zelbase::Lazy<int>>> cells;
    for (const auto& [k, v] : xs) cells.emplace_back(k, zelbase::Lazy<int>(v));
    expectModel(MI::fromList<int, int>(cells), xs);
    expectModel(MS::fromList<int, int>(cells), xs);
  }
}

TEST(MapBuilderRanges, SinglePassInputAndStrings) {
  // A single-pass range of pairs made on the fly.
  std::istringstream in("3 1 2 1 5");
  int i = 0;
  auto once = std::views::istream<int>(in) | std::views::transform([&i](int k) { return std::pair<int, int>(k, i++); });
  expectModel(MI::fromList<int, int>(once), {{3, 0}, {1, 1}, {2, 2}, {1, 3}, {5, 4}});

  std::vector<std::pair<const char*, int>> named{{"pear", 1}, {"apple", 2}, {"fig", 3}, {"apple", 4}};
  auto m = MI::fromList<std::string, int>(named);
  EXPECT_EQ(MI::keys(m), (std::vector<std::string>{"apple", "fig", "pear"}));
  EXPECT_EQ(MI::find(std::string("apple"), m), 4);
}

TEST(MapBuilderRanges, DistinctListsFromViews) {
  auto asc = std::views::iota(0, 1000) | std::views::transform([](int i) { return std::pair<int, int>(2 * i, i); });
  OM a = MI::fromDistinctAscList<int, int>(asc);
  OM as = MS::fromDistinctAscList<int, int>(asc);
  auto desc = std::views::iota(0, 1000) | std::views::transform([](int i) { return std::pair<int, int>(2000 - 2 * i, i); });
  OM d = MI::fromDistinctDescList<int, int>(desc);
  EXPECT_TRUE(D::valid(a));
  EXPECT_TRUE(D::valid(as));
  EXPECT_TRUE(D::valid(d));
  EXPECT_EQ(a.size(), 1000);
  EXPECT_EQ(MI::find(1998, a), 999);
  EXPECT_EQ(MI::find(2000, d), 0);
  EXPECT_EQ(D::showTree(a), D::showTree(as));
}

}  // namespace
