// The public faces of the ordered map: Data.Map, Data.Map.Lazy, Data.Map.Strict and the two
// merge modules.

#include "vorel/Data/Map.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "vorel/Data/Map/Lazy.hpp"
#include "vorel/Data/Map/Merge/Lazy.hpp"
#include "vorel/Data/Map/Merge/Strict.hpp"
#include "vorel/Data/Map/Strict.hpp"
#include "zelbase/Read.hpp"
#include "zelbase/Show.hpp"

namespace {

namespace Map = vorel::Data::Map;
namespace MM = vorel::Data::Map::Merge::Lazy;
namespace MMS = vorel::Data::Map::Merge::Strict;
namespace MS = vorel::Data::Map::Strict;

// Only compare is written here. OrdFromCompare supplies the other comparisons from it, mapping the
// sign of std::string::compare to LT, GT or EQ.
struct StrOrd : zelbase::OrdFromCompare<StrOrd, std::string> {
  static zelbase::Ordering compare(const std::string& a, const std::string& b) {
    int c = a.compare(b);
    return c < 0 ? zelbase::LT : (c > 0 ? zelbase::GT : zelbase::EQ);
  }
};
using SM = Map::Map<std::string, int, StrOrd>;

TEST(MapFaces, ReadsLikeTheSystem) {
  SM m;
  m = Map::insert("b", 2, m);
  m = Map::insert("a", 1, m);
  // insertWith combines the new value with the old one as f(new, old): 10 + 1 = 11 at "a".
  m = Map::insertWith([](int x, int y) { return x + y; }, "a", 10, m);
  EXPECT_EQ(Map::size(m), 2);
  EXPECT_EQ(Map::index(m, "a"), 11);
  EXPECT_EQ(Map::findWithDefault(0, "zz", m), 0);
  EXPECT_TRUE(Map::valid(m));
  SM n = Map::delete_("a", m);
  EXPECT_FALSE(Map::member("a", n));
  // lookupQ takes the map first and the key second, the reverse of member.
  EXPECT_TRUE(Map::lookupQ(m, "b"));
  // Keys in only one map are kept unchanged. "b", present in both, gets 2 * 5 = 10.
  auto merged = MM::merge(MM::preserveMissing(), MM::preserveMissing(),
                          MM::zipWithMatched([](const std::string&, int x, int y) { return x * y; }), m,
                          Map::insert("b", 5, SM()));
  EXPECT_EQ(Map::index(merged, "b"), 10);
  // The lazy face names the very same map type as Data.Map.
  static_assert(std::is_same_v<Map::Lazy::Map<int, int>, Map::Map<int, int>>);
}

TEST(MapFaces, DefaultOrdering) {
  // With no ordering type given, the default ordering of int and std::string is used.
  Map::Map<int, std::string> m = Map::singleton(2, std::string("two"));
  m = Map::insert(1, std::string("one"), m);
  m = Map::insert(3, std::string("three"), m);
  EXPECT_EQ(Map::index(m, 1), "one");
  EXPECT_EQ(Map::lookupGE(2, m)->first, 2);
  // elemAt counts from zero in key order, so index 2 of keys 1, 2, 3 is key 3.
  EXPECT_EQ(Map::elemAt(2, m).first, 3);
  EXPECT_TRUE(Map::valid(m));
  Map::Map<std::string, int> w;
  // "a" is inserted twice, so insertWith sums its values to 1 + 1 = 2.
  for (const char* s : {"b", "a", "c", "a"}) w = Map::insertWith([](int x, int y) { return x + y; }, s, 1, w);
  EXPECT_EQ(Map::index(w, "a"), 2);
  // showTree prints the root, then each child on a line prefixed "+--". Here "b" is the root over
  // "a" and "c", with the values scaled by 10.
  EXPECT_EQ(Map::Internal::Debug::showTree(Map::map([](int v) { return v * 10; }, w)), "\"b\":=10\n+--\"a\":=20\n+--\"c\":=10\n");
}

TEST(MapFaces, BuildFoldPrintAndTheStrictFace) {
  std::vector<std::pair<std::string, int>> xs{{"b", 2}, {"a", 1}, {"b", 3}};
  // The duplicate "b" keeps the later value, 3, so the map holds a=1 and b=3.
  Map::Map<std::string, int> m = Map::fromList(xs);
  EXPECT_EQ(zelbase::show(m), "fromList [(\"a\",1),(\"b\",3)]");
  // Reading the shown text back gives a map equal to m.
  EXPECT_EQ((zelbase::read<Map::Map<std::string, int>>(zelbase::show(m))), m);
  EXPECT_EQ((Map::foldrWithKey([](const std::string& k, int v, std::string acc) { return k + std::to_string(v) + acc; },
                               std::string(), m)),
            "a1b3");
  EXPECT_EQ(Map::keys(m), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(Map::toDescList(m).front().first, "b");
  // partition splits on the predicate: only a=1 satisfies v < 2.
  auto [lo, hi] = Map::partition([](int v) { return v < 2; }, m);
  EXPECT_EQ(Map::size(lo), 1);
  EXPECT_EQ(Map::size(hi), 1);
  EXPECT_EQ(Map::keysSet(m).size(), 2);
  // The value-strict face: the same map type, values computed at once.
  Map::Map<std::string, int> s = MS::fromListWith<std::string, int>([](int a, int b) { return a + b; }, xs);
  EXPECT_EQ(MS::index(s, "b"), 5);
  // The key and value types may also come from the list.
  EXPECT_EQ(MS::fromListWith([](int a, int b) { return a + b; }, xs), s);
  EXPECT_EQ(Map::fromListWith([](int a, int b) { return a + b; }, xs), s);
  // In the strict face a stored value is already computed (isReady) after building or inserting.
  EXPECT_TRUE(MS::lookup("b", s)->isReady());
  // The new value 7 meets the old value 1 at "a", giving 7 * 1 = 7; mapping then adds 1 for 8.
  s = MS::insertWith([](int a, int b) { return a * b; }, "a", 7, s);
  EXPECT_TRUE(MS::lookup("a", s)->isReady());
  EXPECT_EQ(MS::find("a", MS::map([](int v) { return v + 1; }, s)), 8);
  // Keys only in s are kept and keys only in m are dropped. "b", in both, gets 5 - 3 = 2.
  auto merged = MMS::merge(MMS::preserveMissing(), MMS::dropMissing(),
                           MMS::zipWithMatched([](const std::string&, int x, int y) { return x - y; }), s, m);
  EXPECT_EQ(MS::find("b", merged), 2);
  EXPECT_TRUE(MS::valid(merged));
}

}  // namespace
