// Building maps from lists and sets, and converting them back: worked shapes, which key
// object and value a repeated key keeps, laziness of values, and random lists against
// std::map, for both the lazy and the value-strict builders.

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "TestSupport.hpp"
#include "vorel/Data/Map/Internal.hpp"
#include "vorel/Data/Map/Internal/Debug.hpp"
#include "vorel/Data/Map/Strict/Internal.hpp"

namespace {

namespace MI = vorel::Data::Map::Internal;
namespace MS = vorel::Data::Map::Strict::Internal;
namespace D = vorel::Data::Map::Internal::Debug;
namespace SI = vorel::Data::Set::Internal;
using maptest::entries;
using maptest::IntOrd;
using maptest::keys;
using maptest::TKey;
using maptest::TOrd;
using M = maptest::IM;
using Pairs = std::vector<std::pair<int, int>>;
using Cells = std::vector<std::pair<int, zelbase::Lazy<int>>>;

zelbase::Lazy<int> boomConstruction() {
  return zelbase::Lazy<int>::defer([]() -> int { throw std::runtime_error("boom"); });
}

// The tree drawn by the debugging printer, keys only.
std::string shape(const M& m) {
  return D::showTreeWith([](int k, const zelbase::Lazy<int>&) { return std::to_string(k); }, true, false, m);
}

TEST(MapConstruction, FromListShapesTable) {
  struct Case {
    Pairs in;
    Pairs out;
    const char* tree;
  };
  const Case cases[] = {
      {{}, {}, "|\n"},
      {{{1, 10}}, {{1, 10}}, "1\n"},
      // Two ascending pairs: the first pair's node with the second added by insertMax.
      {{{1, 10}, {2, 20}}, {{1, 10}, {2, 20}}, "1\n+--|\n+--2\n"},
      // 1, 2, 3 built without a search, then 0 inserted.
      {{{1, 10}, {2, 20}, {3, 30}, {0, 0}}, {{0, 0}, {1, 10}, {2, 20}, {3, 30}}, "2\n+--1\n|  +--0\n|  +--|\n+--3\n"},
      // The run breaks at once: 1, then 2 and 0 inserted.
      {{{1, 10}, {2, 20}, {0, 0}}, {{0, 0}, {1, 10}, {2, 20}}, "1\n+--0\n+--2\n"},
      // A repeated key: the last pair wins.
      {{{1, 10}, {1, 11}}, {{1, 11}}, "1\n"},
      {{{3, 1}, {1, 2}, {3, 3}, {2, 4}, {1, 5}}, {{1, 5}, {2, 4}, {3, 3}}, "2\n+--1\n+--3\n"},
      // Seven ascending pairs: a complete tree rooted at the fourth key.
      {{{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}},
       {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}},
       "4\n+--2\n|  +--1\n|  +--3\n+--6\n   +--5\n   +--7\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.in));
    M lazy = MI::fromList<int, int, IntOrd>(c.in);
    M strict = MS::fromList<int, int, IntOrd>(c.in);
    EXPECT_EQ(entries(lazy), c.out);
    EXPECT_EQ(shape(lazy), c.tree);
    EXPECT_EQ(shape(strict), c.tree);
    EXPECT_TRUE(D::valid(lazy));
    EXPECT_EQ((MI::fromListN<int, int, IntOrd>(99, c.in)), lazy);  // the count is ignored
  }
}

TEST(MapConstruction, FromListKeepsTheLastKeyObject) {
  using TM = MI::Map<TKey, int, TOrd>;
  std::vector<std::pair<TKey, int>> xs{{{1, 0}, 10}, {{1, 1}, 11}};
  TM m = MI::fromList<TKey, int, TOrd>(xs);
  ASSERT_EQ(m.size(), 1);
  EXPECT_EQ(m.key().tag, 1);
  EXPECT_EQ(m.value().force(), 11);
  // The combining builders keep the later pair's key too.
  TM w = MI::fromListWithKey<TKey, int, TOrd>([](const TKey& k, int a, int b) { return k.tag * 100 + a * 10 + b; }, xs);
  EXPECT_EQ(w.key().tag, 1);
  EXPECT_EQ(w.value().force(), 100 + 110 + 10);
  TM a = MI::fromAscList<TKey, int, TOrd>(xs);
  EXPECT_EQ(a.key().tag, 1);
  TM d = MS::fromDescList<TKey, int, TOrd>(xs);
  EXPECT_EQ(d.key().tag, 1);
}

TEST(MapConstruction, CombiningBuildersArgumentOrder) {
  auto show = [](const std::string& a, const std::string& b) { return "(" + a + " " + b + ")"; };
  std::vector<std::pair<int, std::string>> xs{{1, "a"}, {1, "b"}, {1, "c"}, {2, "d"}};
  using SM = MI::Map<int, std::string, IntOrd>;
  // f(later, accumulated): c (b a).
  for (const SM& m : {MI::fromListWith<int, std::string, IntOrd>(show, xs), MS::fromListWith<int, std::string, IntOrd>(show, xs),
                      MI::fromAscListWith<int, std::string, IntOrd>(show, xs), MS::fromAscListWith<int, std::string, IntOrd>(show, xs)}) {
    EXPECT_EQ(MI::find(1, m), "(c (b a))");
    EXPECT_EQ(MI::find(2, m), "d");
  }
  auto withKey = [](int k, const std::string& a, const std::string& b) { return std::to_string(k) + a + b; };
  EXPECT_EQ(MI::find(1, MI::fromListWithKey<int, std::string, IntOrd>(withKey, xs)), "1c1ba");
  EXPECT_EQ(MI::find(1, MS::fromAscListWithKey<int, std::string, IntOrd>(withKey, xs)), "1c1ba");
  std::vector<std::pair<int, std::string>> desc{{2, "c"}, {1, "a"}, {1, "b"}};
  SM dl = MI::fromDescList<int, std::string, IntOrd>(desc);
  EXPECT_EQ(MI::find(1, dl), "b");
  EXPECT_EQ(MI::find(2, dl), "c");
  EXPECT_TRUE(D::valid(dl));
  EXPECT_EQ(MI::find(1, MI::fromDescListWith<int, std::string, IntOrd>(show, desc)), "(b a)");
  EXPECT_EQ(MI::find(1, MS::fromDescListWithKey<int, std::string, IntOrd>(withKey, desc)), "1ba");
}

TEST(MapConstruction, DistinctBuildersShapes) {
  // (1, a), (2, b): a root of key 1 with a right child of key 2.
  EXPECT_EQ(shape(MI::fromDistinctAscList<int, int, IntOrd>(Pairs{{1, 1}, {2, 2}})), "1\n+--|\n+--2\n");
  EXPECT_EQ(shape(MI::fromDistinctAscList<int, int, IntOrd>(Pairs{{1, 1}, {2, 2}, {3, 3}})), "2\n+--1\n+--3\n");
  EXPECT_EQ(shape(MI::fromDistinctDescList<int, int, IntOrd>(Pairs{{3, 3}, {2, 2}, {1, 1}})), "2\n+--1\n+--3\n");
  EXPECT_EQ(shape(MI::fromDistinctDescList<int, int, IntOrd>(Pairs{{2, 2}, {1, 1}})), "2\n+--1\n+--|\n");
  Pairs seven;
  for (int i = 1; i <= 7; ++i) seven.emplace_back(i, i);
  M c = MI::fromDistinctAscList<int, int, IntOrd>(seven);
  EXPECT_EQ(c.key(), 4);
  EXPECT_EQ(c.left().key(), 2);
  EXPECT_EQ(c.right().right().key(), 7);
  // Not checked: a list out of order gives a map that is not valid.
  EXPECT_FALSE(D::valid(MI::fromDistinctAscList<int, int, IntOrd>(Pairs{{2, 2}, {1, 1}})));
  for (int n = 0; n < 70; ++n) {
    Pairs asc, desc;
    for (int i = 0; i < n; ++i) asc.emplace_back(i, i * 3);
    for (int i = n; i-- > 0;) desc.emplace_back(i, i * 3);
    M a = MS::fromDistinctAscList<int, int, IntOrd>(asc);
    M d = MI::fromDistinctDescList<int, int, IntOrd>(desc);
    ASSERT_TRUE(D::valid(a)) << n;
    ASSERT_TRUE(D::valid(d)) << n;
    ASSERT_EQ(entries(a), asc);
    ASSERT_EQ(entries(d), asc);
  }
}

TEST(MapConstruction, LazyBuildersStoreValuesStrictOnesEvaluate) {
  Cells xs{{1, boomConstruction()}, {1, zelbase::Lazy<int>(2)}};
  // The lazy fromList stores the cells; the replaced one is never used.
  M l = MI::fromList<int, int, IntOrd>(xs);
  EXPECT_EQ(MI::find(1, l), 2);
  // The strict fromList evaluates every value, also one a later pair replaces.
  EXPECT_THROW((MS::fromList<int, int, IntOrd>(xs)), std::runtime_error);
  // fromAscList keeps the last pair of a run and never evaluates the earlier ones.
  EXPECT_EQ(MI::find(1, MS::fromAscList<int, int, IntOrd>(xs)), 2);
  EXPECT_EQ(MI::find(1, MS::fromDescList<int, int, IntOrd>(xs)), 2);
  // ... but a lone throwing value is evaluated.
  Cells lone{{1, zelbase::Lazy<int>(1)}, {2, boomConstruction()}};
  EXPECT_THROW((MS::fromAscList<int, int, IntOrd>(lone)), std::runtime_error);
  EXPECT_THROW((MS::fromDistinctAscList<int, int, IntOrd>(lone)), std::runtime_error);
  EXPECT_THROW((MS::fromDescList<int, int, IntOrd>(Cells{{2, boomConstruction()}, {1, zelbase::Lazy<int>(1)}})), std::runtime_error);
  EXPECT_EQ((MI::fromDistinctAscList<int, int, IntOrd>(lone)).size(), 2);
  // The combining function: deferred by the lazy builders, applied at once by the strict.
  int calls = 0;
  auto f = [&calls](int a, int b) { ++calls; return a + b; };
  Pairs dup{{1, 1}, {1, 2}, {1, 3}};
  M lw = MI::fromListWith<int, int, IntOrd>(f, dup);
  M la = MI::fromAscListWith<int, int, IntOrd>(f, dup);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(MI::find(1, lw) + MI::find(1, la), 12);
  EXPECT_EQ(calls, 4);
  calls = 0;
  (void)MS::fromListWith<int, int, IntOrd>(f, dup);
  (void)MS::fromAscListWith<int, int, IntOrd>(f, dup);
  EXPECT_EQ(calls, 4);
  // A throwing combination: raised by the strict builder, stored by the lazy one.
  auto bad = [](int, int) -> int { throw std::runtime_error("f"); };
  EXPECT_EQ((MI::fromListWith<int, int, IntOrd>(bad, dup)).size(), 1);
  EXPECT_THROW((MS::fromListWith<int, int, IntOrd>(bad, dup)), std::runtime_error);
}

TEST(MapConstruction, RandomListsAgainstStdMap) {
  const unsigned seed = 20261212;
  std::mt19937 rng(seed);
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE("seed " + std::to_string(seed) + " round " + std::to_string(round));
    const int n = static_cast<int>(rng() % 60);
    const int range = 1 + static_cast<int>(rng() % 80);
    const int mode = round % 3;  // random, ascending with repeats, descending with repeats
    Pairs xs;
    for (int i = 0; i < n; ++i) xs.emplace_back(static_cast<int>(rng() % range), static_cast<int>(rng() % 1000));
    if (mode == 1) std::stable_sort(xs.begin(), xs.end(), [](auto& a, auto& b) { return a.first < b.first; });
    if (mode == 2) std::stable_sort(xs.begin(), xs.end(), [](auto& a, auto& b) { return a.first > b.first; });
    std::map<int, int> last, sum;
    for (auto [k, v] : xs) {
      last[k] = v;
      sum[k] += v;
    }
    M a = MI::fromList<int, int, IntOrd>(xs);
    M b = MS::fromList<int, int, IntOrd>(xs);
    M c = MI::fromListWith<int, int, IntOrd>([](int x, int y) { return x + y; }, xs);
    M d = MS::fromListWithKey<int, int, IntOrd>([](int, int x, int y) { return x + y; }, xs);
    for (const M* m : {&a, &b}) {
      ASSERT_TRUE(D::valid(*m));
      ASSERT_EQ(entries(*m), maptest::entries(last));
    }
    for (const M* m : {&c, &d}) {
      ASSERT_TRUE(D::valid(*m));
      ASSERT_EQ(entries(*m), maptest::entries(sum));
    }
    if (mode != 0) {
      M e = mode == 1 ? MI::fromAscList<int, int, IntOrd>(xs) : MI::fromDescList<int, int, IntOrd>(xs);
      M f = mode == 1 ? MS::fromAscListWith<int, int, IntOrd>([](int x, int y) { return x + y; }, xs)
                      : MS::fromDescListWith<int, int, IntOrd>([](int x, int y) { return x + y; }, xs);
      ASSERT_TRUE(D::valid(e));
      ASSERT_TRUE(D::valid(f));
      ASSERT_EQ(entries(e), maptest::entries(last));
      ASSERT_EQ(entries(f), maptest::entries(sum));
    }
    // List conversions.
    auto asc = MI::toAscList(a);
    auto desc = MI::toDescList(a);
    ASSERT_EQ(asc.size(), last.size());
    std::size_t i = 0;
    for (auto [k, v] : last) {
      ASSERT_EQ(asc[i].first, k);
      ASSERT_EQ(asc[i].second.force(), v);
      ASSERT_EQ(desc[desc.size() - 1 - i].first, k);
      ASSERT_EQ(MI::elems(a)[i].force(), v);
      ++i;
    }
    ASSERT_EQ(keys(a).size(), last.size());
  }
}

TEST(MapConstruction, SetConversionsKeepTheShape) {
  M m = MI::fromList<int, int, IntOrd>(Pairs{{5, 50}, {2, 20}, {8, 80}, {1, 10}, {9, 90}, {3, 30}});
  SI::Set<int, IntOrd> ks = MI::keysSet(m);
  EXPECT_TRUE(SI::valid(ks));
  EXPECT_EQ(SI::toAscList(ks), (std::vector<int>{1, 2, 3, 5, 8, 9}));
  EXPECT_EQ(SI::showTree(ks), D::showTreeWith([](int k, const zelbase::Lazy<int>&) { return std::to_string(k); }, true, false, m));
  EXPECT_TRUE(MI::keysSet(M()).isTip());
  // fromSet: same shape, values deferred f(element).
  int calls = 0;
  M fs = MI::fromSet([&calls](int k) { ++calls; return k * 2; }, ks);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(shape(fs), shape(m));
  EXPECT_EQ(MI::find(9, fs), 18);
  EXPECT_EQ(calls, 1);
  // The strict fromSet applies f node first.
  std::vector<int> order;
  M ss = MS::fromSet([&order](int k) { order.push_back(k); return k; }, ks);
  EXPECT_EQ(order, (std::vector<int>{5, 2, 1, 3, 8, 9}));
  EXPECT_TRUE(MI::fromSet([](int k) { return k; }, SI::Set<int, IntOrd>()).isTip());
  EXPECT_THROW(MS::fromSet([](int) -> int { throw std::runtime_error("f"); }, ks), std::runtime_error);
  // argSet and fromArgSet: values travel as cells, unevaluated.
  M lz = MI::insert(2, boomConstruction(), m);
  auto as = MI::argSet(lz);
  EXPECT_EQ(as.size(), m.size());
  EXPECT_EQ(as.element().first, 5);
  M back = MI::fromArgSet(as);
  EXPECT_EQ(shape(back), shape(m));
  EXPECT_EQ(MI::find(8, back), 80);
  EXPECT_THROW((void)MI::find(2, back), std::runtime_error);
  EXPECT_THROW(MS::fromArgSet(as), std::runtime_error);
  EXPECT_EQ(MS::fromArgSet(MI::argSet(m)), m);
}

}  // namespace
