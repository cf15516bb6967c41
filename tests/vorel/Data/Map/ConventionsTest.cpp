// The map as a standard C++ container: bidirectional iteration over key-value entries,
// the member spellings, the constructors, orderings from comparison objects and the
// stream form.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <random>
#include <ranges>
#include <sstream>
#include <string>
#include <vector>

#include "vorel/Data/Map.hpp"
#include "vorel/Data/Map/Strict.hpp"
#include "vorel/Data/Set/BidirectionalCheck.hpp"

namespace {

namespace Map = vorel::Data::Map;
using StrIntMap = Map::Map<std::string, int>;

// These checks run at compile time: the map is a sized bidirectional range whose value type is a
// pair with a non-const key, and std::views::keys over a const map yields const std::string
// references, so reading keys copies nothing.
static_assert(std::ranges::bidirectional_range<StrIntMap>);
static_assert(std::ranges::sized_range<StrIntMap>);
static_assert(std::bidirectional_iterator<StrIntMap::const_iterator>);
static_assert(std::same_as<std::ranges::range_value_t<StrIntMap>, std::pair<std::string, int>>);
static_assert(std::same_as<std::ranges::range_reference_t<decltype(std::declval<const StrIntMap&>() | std::views::keys)>,
                           const std::string&>);

TEST(MapConventions, IterationBothWaysAgainstStdMap) {
  const auto same = [](const auto& e, const std::pair<const int, int>& p) {
    return e.first == p.first && e.second == p.second;
  };
  for (std::uint64_t seed : {2u, 11u, 20261212u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937_64 rng(seed);
    // Sizes 0, 1 and 2 cover the empty map and the smallest trees; 700 keys drawn from 0..999
    // repeat often, so both the model and Map::insert must keep the last value written for a key.
    for (int size : {0, 1, 2, 5, 64, 700}) {
      std::map<int, int> model;
      Map::Map<int, int> m;
      for (int i = 0; i < size; ++i) {
        const int k = static_cast<int>(rng() % 1000), v = static_cast<int>(rng() % 100);
        model[k] = v;
        // insert returns a new map, so the result is assigned back to m.
        m = Map::insert(k, v, m);
      }
      // The entries are walked both ways and compared in order with the std::map's; `same`
      // compares only first and second, because the map's entry type is not std::pair<const int,
      // int>.
      itercheck::checkBidirectional(m, std::vector<std::pair<const int, int>>(model.begin(), model.end()), rng, same);
    }
  }
}

// Entries decompose, select and convert like std::map's, with deferred values forced on
// the way and nothing copied: the value read is the one stored in the node.
TEST(MapConventions, EntriesAreKeyValueReferences) {
  // The pairs are given out of order; iteration must still yield a, b, c.
  const StrIntMap m{{"b", 2}, {"a", 1}, {"c", 3}};
  std::string seen;
  for (const auto& [k, v] : m) seen += k + "=" + std::to_string(v) + " ";
  EXPECT_EQ(seen, "a=1 b=2 c=3 ");
  const auto keys = m | std::views::keys;
  EXPECT_EQ(std::vector<std::string>(keys.begin(), keys.end()), (std::vector<std::string>{"a", "b", "c"}));
  const auto values = m | std::views::values | std::views::reverse;
  EXPECT_EQ(std::vector<int>(values.begin(), values.end()), (std::vector<int>{3, 2, 1}));
  EXPECT_EQ((std::vector<std::pair<std::string, int>>(m.begin(), m.end())),
            (std::vector<std::pair<std::string, int>>{{"a", 1}, {"b", 2}, {"c", 3}}));
  EXPECT_EQ(std::prev(m.end())->first, "c");
  EXPECT_EQ(m.rbegin()->second, 3);

  // Each entry's key and value have the addresses of the node's stored key and forced value, so
  // dereferencing hands out references into the node, not copies.
  for (auto it = m.begin(); it != m.end(); ++it) {
    const auto& [k, v] = *it;
    EXPECT_EQ(&k, &it.node().key);
    EXPECT_EQ(&v, &it.node().value.force());
  }

  // The counter records how many times the deferred value's code runs.
  std::atomic<int> runs{0};
  const auto deferred = Map::insert(std::string("d"), zelbase::Lazy<int>::defer([&runs] {
                                      ++runs;
                                      return 4;
                                    }),
                                    m);
  // Inserting a deferred value does not run it; reading the last entry forces it once, and the
  // full walk that follows leaves the count at 1, so the forced result is kept.
  EXPECT_EQ(runs.load(), 0);
  EXPECT_EQ(std::prev(deferred.end())->second, 4);
  EXPECT_EQ(runs.load(), 1);
  for (const auto& [k, v] : deferred) EXPECT_GT(v, 0) << k;
  EXPECT_EQ(runs.load(), 1);
}

TEST(MapConventions, MembersAndConstructors) {
  const StrIntMap m{{"x", 1}, {"y", 2}, {"x", 3}};  // a repeated key: the last pair wins
  EXPECT_EQ(m.size(), 2);
  EXPECT_EQ(std::ranges::size(m), 2u);
  EXPECT_FALSE(m.empty());
  EXPECT_TRUE(StrIntMap().empty());
  EXPECT_TRUE(m.contains("x"));
  EXPECT_FALSE(m.contains("z"));
  EXPECT_EQ(Map::find(std::string("x"), m), 3);

  const std::list<std::pair<std::string, int>> src{{"q", 1}, {"p", 2}};
  // Any iterator pair over key-value pairs builds a map; here the source is a std::list.
  const StrIntMap fromPair(src.begin(), src.end());
  EXPECT_EQ(Map::keys(fromPair), (std::vector<std::string>{"p", "q"}));
  const StrIntMap copied(m.begin(), m.end());  // from another map's entries
  EXPECT_EQ(copied, m);
  EXPECT_EQ((Map::fromList<std::string, int>({{"a", 1}})), (StrIntMap{{"a", 1}}));
  // Without template arguments, fromList deduces key and value types from the vector.
  EXPECT_EQ(Map::fromList(std::vector<std::pair<std::string, int>>{{"a", 1}}), (StrIntMap{{"a", 1}}));

  namespace Strict = vorel::Data::Map::Strict;
  // The strict builder gives the same Map type as the lazy one.
  const Map::Map<int, int> s = Strict::fromList(std::vector<std::pair<int, int>>{{1, 10}});
  EXPECT_TRUE(s.contains(1));
  EXPECT_EQ(s.begin()->second, 10);
}

TEST(MapConventions, OrderingsFromComparisonObjects) {
  using Desc = Map::Map<int, std::string, zelbase::OrdBy<std::greater<int>>>;
  // OrdBy over std::greater<int> reverses the order, so keys come out 3, 2, 1 and lookupMin yields
  // the key that sorts first, 3.
  const Desc d{{1, "one"}, {3, "three"}, {2, "two"}};
  EXPECT_EQ(Map::keys(d), (std::vector<int>{3, 2, 1}));
  EXPECT_TRUE(Map::valid(d));
  EXPECT_EQ(Map::lookupMin(d)->first, 3);
  using Heterogeneous = Map::Map<std::string, int, zelbase::OrdBy<std::less<>>>;
  // With the transparent std::less<>, contains is called with a string literal.
  EXPECT_TRUE((Heterogeneous{{"k", 1}}.contains("k")));
}

TEST(MapConventions, StreamWritesTheTextForm) {
  std::ostringstream out;
  // The text form lists keys in ascending order with strings quoted; the empty map prints as
  // "fromList []".
  out << StrIntMap{{"b", 2}, {"a", 1}} << ' ' << StrIntMap();
  EXPECT_EQ(out.str(), "fromList [(\"a\",1),(\"b\",2)] fromList []");
}

}  // namespace
