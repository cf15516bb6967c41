// The ordered map's member at(k): the value at k as a reference into the map, or the error
// of `!` (same message, the key's text form as detail), for both faces, against std::map.

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "zelbase/Error.hpp"
#include "zelbase/Lazy.hpp"
#include "vorel/Data/Map.hpp"
#include "vorel/Data/Map/Strict.hpp"

namespace {

namespace Map = vorel::Data::Map;
namespace Strict = vorel::Data::Map::Strict;

// 150 draws of numbers 0 to 399, with repeats overwriting, each stored under "k" plus the number
// and mapped to that number.
std::map<std::string, int> atModel(unsigned seed) {
  std::mt19937 rng(seed);
  std::map<std::string, int> m;
  for (int i = 0; i < 150; ++i) {
    const int k = static_cast<int>(rng() % 400);
    m["k" + std::to_string(k)] = k;
  }
  return m;
}

// Returns the message that Map::index (the `!` operation) raises for k, to compare it with at's
// message.
std::string bangMessage(const Map::Map<std::string, int>& m, const std::string& k) {
  try {
    (void)Map::index(m, k);
  } catch (const zelbase::Error& e) {
    return e.what();
  }
  return "no error";
}

template <class M>
void expectAtLikeModel(const M& m, const std::map<std::string, int>& model) {
  // Scans -5 to 409, which covers every drawn key and names that are never drawn, negative ones
  // included.
  for (int k = -5; k < 410; ++k) {
    const std::string key = "k" + std::to_string(k);
    SCOPED_TRACE(key);
    const auto found = model.find(key);
    if (found != model.end()) {
      const int& v = m.at(key);
      EXPECT_EQ(v, found->second);
      EXPECT_EQ(&v, &m.at(key));  // the stored value, not a copy
      continue;
    }
    // The line of the m.at call two lines down, which the error's location has to report.
    const int line = __LINE__ + 2;
    try {
      (void)m.at(key);
      ADD_FAILURE() << "no error";
    } catch (const zelbase::Error& e) {
      EXPECT_STREQ(e.what(), "Map.!: given key is not an element in the map");
      EXPECT_EQ(e.what(), bangMessage(m, key));
      EXPECT_EQ(e.detail(), "\"" + key + "\"");
      EXPECT_FALSE(e.position().has_value());
      ASSERT_TRUE(e.location().has_value());
      EXPECT_EQ(e.location()->line(), static_cast<unsigned>(line));
    }
  }
}

TEST(MapAt, FindsOrRaisesTheErrorOfBangOnBothFaces) {
  for (unsigned seed : {1u, 2u}) {
    const auto model = atModel(seed);
    const std::vector<std::pair<std::string, int>> pairs(model.begin(), model.end());
    expectAtLikeModel(Map::fromList(pairs), model);
    expectAtLikeModel(Strict::fromList(pairs), model);
  }
  // In the empty map every key raises.
  expectAtLikeModel(Map::Map<std::string, int>(), {});
}

// The map's ordering decides what is found.
struct NoCase {
  // Case-insensitive order: on a common prefix the shorter string is the lesser.
  bool operator()(const std::string& a, const std::string& b) const {
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
      const int x = std::tolower(static_cast<unsigned char>(a[i]));
      const int y = std::tolower(static_cast<unsigned char>(b[i]));
      if (x != y) return x < y;
    }
    return a.size() < b.size();
  }
};

TEST(MapAt, UsesTheMapsOrdering) {
  // "ALPHA" and "Beta" match the stored keys only under NoCase.
  const Map::Map<std::string, int, NoCase> m{{"Alpha", 1}, {"beta", 2}};
  EXPECT_EQ(m.at("ALPHA"), 1);
  EXPECT_EQ(m.at("Beta"), 2);
  EXPECT_THROW((void)m.at("gamma"), zelbase::Error);
}

// The deferred value at 1 runs once and is reused afterwards. The value at 2 raises only when at
// forces it, and its own message comes through.
TEST(MapAt, ForcesOnlyTheEntryFound) {
  int runs = 0;
  Map::Map<int, int> m;
  m = Map::insert(1, zelbase::Lazy<int>::defer([&] {
                    ++runs;
                    return 10;
                  }),
                  m);
  m = Map::insert(2, zelbase::Lazy<int>::defer([]() -> int { zelbase::raise("never forced"); }), m);
  EXPECT_EQ(m.at(1), 10);
  EXPECT_EQ(m.at(1), 10);
  EXPECT_EQ(runs, 1);
  try {
    (void)m.at(2);  // the value's own error passes through
    ADD_FAILURE() << "no error";
  } catch (const zelbase::Error& e) {
    EXPECT_STREQ(e.what(), "never forced");
  }
}

}  // namespace
