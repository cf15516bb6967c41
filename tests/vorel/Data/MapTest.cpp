// The public faces of the ordered map: Data.Map, Data.Map.Lazy and Data.Map.Merge.Lazy.

#include "vorel/Data/Map.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "vorel/Data/Map/Lazy.hpp"
#include "vorel/Data/Map/Merge/Lazy.hpp"

namespace {

namespace Map = vorel::Data::Map;
namespace MM = vorel::Data::Map::Merge::Lazy;

struct StrOrd : base::OrdFromCompare<StrOrd, std::string> {
  static base::Ordering compare(const std::string& a, const std::string& b) {
    int c = a.compare(b);
    return c < 0 ? base::LT : (c > 0 ? base::GT : base::EQ);
  }
};
using SM = Map::Map<std::string, int, StrOrd>;

TEST(MapFaces, ReadsLikeTheSystem) {
  SM m;
  m = Map::insert("b", 2, m);
  m = Map::insert("a", 1, m);
  m = Map::insertWith([](int x, int y) { return x + y; }, "a", 10, m);
  EXPECT_EQ(Map::size(m), 2);
  EXPECT_EQ(Map::index(m, "a"), 11);
  EXPECT_EQ(Map::findWithDefault(0, "zz", m), 0);
  EXPECT_TRUE(Map::valid(m));
  SM n = Map::delete_("a", m);
  EXPECT_FALSE(Map::member("a", n));
  EXPECT_TRUE(Map::lookupQ(m, "b"));
  auto merged = MM::merge(MM::preserveMissing(), MM::preserveMissing(),
                          MM::zipWithMatched([](const std::string&, int x, int y) { return x * y; }), m,
                          Map::insert("b", 5, SM()));
  EXPECT_EQ(Map::index(merged, "b"), 10);
  static_assert(std::is_same_v<Map::Lazy::Map<int, int>, Map::Map<int, int>>);
}

TEST(MapFaces, DefaultOrdering) {
  Map::Map<int, std::string> m = Map::singleton(2, std::string("two"));
  m = Map::insert(1, std::string("one"), m);
  m = Map::insert(3, std::string("three"), m);
  EXPECT_EQ(Map::index(m, 1), "one");
  EXPECT_EQ(Map::lookupGE(2, m)->first, 2);
  EXPECT_EQ(Map::elemAt(2, m).first, 3);
  EXPECT_TRUE(Map::valid(m));
  Map::Map<std::string, int> w;
  for (const char* s : {"b", "a", "c", "a"}) w = Map::insertWith([](int x, int y) { return x + y; }, s, 1, w);
  EXPECT_EQ(Map::index(w, "a"), 2);
  EXPECT_EQ(Map::Internal::Debug::showTree(Map::map([](int v) { return v * 10; }, w)), "\"b\":=10\n+--\"a\":=20\n+--\"c\":=10\n");
}

}  // namespace
