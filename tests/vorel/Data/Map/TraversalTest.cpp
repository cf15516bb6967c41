// The mapping, filtering and traversal walks that the merge tactics are built on: what
// they store, and the order of client calls and effects.

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "TestSupport.hpp"
#include "zelbase/Functor.hpp"
#include "vorel/Data/Map/Internal.hpp"
#include "vorel/Data/Map/Internal/Debug.hpp"

namespace {

namespace MI = vorel::Data::Map::Internal;
namespace D = vorel::Data::Map::Internal::Debug;
using M = maptest::IM;
using maptest::entries;
using maptest::keys;
using Entries = std::vector<std::pair<int, int>>;
using Log = std::vector<std::string>;

// Keys 1..7 as a complete tree rooted at 4.
M sevenTraversal() { return maptest::fromList({{4, 40}, {2, 20}, {6, 60}, {1, 10}, {3, 30}, {5, 50}, {7, 70}}); }

// mapWithKey builds its result without running the function, so calls stays 0. Forcing every value
// through entries runs it once per key, 7 calls in all, giving k + v (for example 3 + 30 = 33).
// The root key is still 4, so the tree keeps its shape.
TEST(MapTraversal, MapDefersAndKeepsShape) {
  M m = sevenTraversal();
  int calls = 0;
  auto r = MI::mapWithKey([&](int k, int v) { ++calls; return k + v; }, m);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(entries(r), (Entries{{1, 11}, {2, 22}, {3, 33}, {4, 44}, {5, 55}, {6, 66}, {7, 77}}));
  EXPECT_EQ(calls, 7);
  EXPECT_EQ(r.key(), 4);
  auto s = MI::map([](int v) -> std::string { return std::to_string(v); }, m);
  EXPECT_EQ(MI::find(7, s), "70");
  // A function that always throws still yields a map of all 7 keys. The throw surfaces only when
  // find forces the value at key 1.
  auto bad = MI::map([](int) -> int { throw std::runtime_error("f"); }, m);
  EXPECT_EQ(bad.size(), 7);
  EXPECT_THROW((void)MI::find(1, bad), std::runtime_error);
  // replaceValues puts the one given lazy value at every key and keeps the keys.
  auto same = MI::replaceValues(zelbase::Lazy<int>(5), m);
  EXPECT_EQ(entries(same), (Entries{{1, 5}, {2, 5}, {3, 5}, {4, 5}, {5, 5}, {6, 5}, {7, 5}}));
}

// The two selecting walks call the client in different orders. mapMaybeWithKey goes node, right
// subtree, left subtree (4, 6, 7, 5, 2, 3, 1). filterWithKey goes right, left, node (7, 5, 6, 3,
// 1, 2, 4).
TEST(MapTraversal, CallOrderOfTheSelectingWalks) {
  M m = sevenTraversal();
  std::vector<int> seen;
  (void)MI::mapMaybeWithKey([&](int k, int v) { seen.push_back(k); return std::optional<int>(v); }, m);
  EXPECT_EQ(seen, (std::vector<int>{4, 6, 7, 5, 2, 3, 1}));  // node, right, left
  seen.clear();
  M f = MI::filterWithKey([&](int k, int) { seen.push_back(k); return true; }, m);
  EXPECT_EQ(seen, (std::vector<int>{7, 5, 6, 3, 1, 2, 4}));  // right, left, node
  // When every key is kept, filterWithKey hands back the input tree itself (same), not a rebuilt
  // copy.
  EXPECT_TRUE(f.same(m));
  M odd = MI::filterWithKey([](int k, int) { return k % 2 == 1; }, m);
  EXPECT_EQ(keys(odd), (std::vector<int>{1, 3, 5, 7}));
  EXPECT_TRUE(D::valid(odd));
  // A function that returns nullopt for every key leaves the empty tree.
  EXPECT_TRUE(MI::mapMaybeWithKey([](int, int) { return std::optional<int>(); }, m).isTip());
}

TEST(MapTraversal, EffectOrders) {
  M m = sevenTraversal();
  auto rec = [](int k, int v) { return zelbase::record(std::to_string(k), v + 1); };
  // traverseWithKey records effects in ascending key order. Its result keeps the shape, with value
  // v + 1 (40 + 1 = 41 at key 4).
  auto t = MI::traverseWithKey(rec, m);
  EXPECT_EQ(t.log, (Log{"1", "2", "3", "4", "5", "6", "7"}));
  EXPECT_EQ(MI::find(4, t.value), 41);
  EXPECT_EQ(t.value.key(), 4);  // same shape
  // The odd keys keep their values, and the even keys give nullopt and are dropped. Effects still
  // run for all seven keys in ascending order, and the result is a valid tree.
  auto tm = MI::traverseMaybeWithKey([](int k, int v) { return zelbase::record(std::to_string(k), k % 2 ? std::optional<int>(v) : std::nullopt); }, m);
  EXPECT_EQ(tm.log, (Log{"1", "2", "3", "4", "5", "6", "7"}));
  EXPECT_EQ(keys(tm.value), (std::vector<int>{1, 3, 5, 7}));
  EXPECT_TRUE(D::valid(tm.value));
  // filterWithKeyA: the node's effect before its left subtree's.
  auto fa = MI::filterWithKeyA([](int k, int) { return zelbase::record(std::to_string(k), k != 3); }, m);
  EXPECT_EQ(fa.log, (Log{"4", "2", "1", "3", "6", "5", "7"}));
  EXPECT_EQ(keys(fa.value), (std::vector<int>{1, 2, 4, 5, 6, 7}));
  // In the optional context, a predicate that always answers true gives a present result that
  // shares the input map.
  auto all = MI::filterWithKeyA([](int, int) { return std::optional<bool>(true); }, m);
  ASSERT_TRUE(all);
  EXPECT_TRUE(all->same(m));
  // The empty map gives the context's pure of the empty map.
  auto e = MI::traverseWithKey(rec, M());
  EXPECT_TRUE(e.log.empty());
  EXPECT_TRUE(e.value.isTip());
}

TEST(MapTraversal, ForceTreeOrder) {
  std::vector<int> order;
  M m;
  // Each value is deferred and logs its key when forced. Inserting 2, 1, 3 makes 2 the root with 1
  // and 3 below it.
  for (int k : {2, 1, 3}) m = MI::insert(k, zelbase::Lazy<int>::defer([&order, k] { order.push_back(k); return k; }), m);
  MI::forceTree(m);
  // forceTree runs the deferred values node first, then left, then right: 2, 1, 3.
  EXPECT_EQ(order, (std::vector<int>{2, 1, 3}));
}

}  // namespace
