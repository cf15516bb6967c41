// Splits, union, difference, intersection, submaps, mergeWithKey and the combination
// interfaces of the map; order of comparisons and client calls.

#include <gtest/gtest.h>

#include <tuple>

#include <functional>

#include <map>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "TestSupport.hpp"
#include "zelbase/NonEmpty.hpp"
#include "zelbase/Semigroup.hpp"
#include "vorel/Data/Map/Internal.hpp"
#include "vorel/Data/Map/Internal/Debug.hpp"
#include "vorel/Data/Set/Internal.hpp"

namespace {

namespace MI = vorel::Data::Map::Internal;
namespace D = vorel::Data::Map::Internal::Debug;
using M = maptest::IM;
using LM = MI::Map<int, int, maptest::LogOrd>;
using maptest::entries;
using maptest::keys;
using Entries = std::vector<std::pair<int, int>>;
namespace SI = vorel::Data::Set::Internal;
using S = SI::Set<int, maptest::IntOrd>;

// Builds a set by inserting each element; Ord lets tests use the logging order as well as the
// plain int order.
template <class Ord = maptest::IntOrd>
SI::Set<int, Ord> setOf(const std::vector<int>& xs) {
  SI::Set<int, Ord> s;
  for (int x : xs) s = SI::insert(x, s);
  return s;
}

// Catches only zelbase::Error and returns its message; "<no error>" when f returns normally, and
// other exception types propagate to the test.
std::string msgOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const zelbase::Error& e) {
    return e.what();
  }
  return "<no error>";
}

// A deferred cell that throws "boom" only when forced, for showing which operations leave stored
// values unevaluated.
zelbase::Lazy<int> boomSetOps() {
  return zelbase::Lazy<int>::defer([]() -> int { throw std::runtime_error("boom"); });
}

// Inserts each key with value k * mult, e.g. {1, 2} gives {1:10, 2:20}.
M setOpsFromKeys(const std::vector<int>& ks, int mult = 10) {
  M m;
  for (int k : ks) m = MI::insert(k, k * mult, m);
  return m;
}

TEST(MapSplit, SplitsKeepStoredValuesUnevaluated) {
  // Key 5 holds the throwing cell; splitting at 5 must neither force it nor keep it in either
  // half.
  M m = MI::insert(5, boomSetOps(), maptest::range(10));
  auto [lo, hi] = MI::split(5, m);
  EXPECT_EQ(keys(lo), (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(keys(hi), (std::vector<int>{6, 7, 8, 9}));
  // splitLookup returns the stored cell for key 5 as is, still unevaluated.
  auto [l2, found, h2] = MI::splitLookup(5, m);
  ASSERT_TRUE(found);
  EXPECT_FALSE(found->isEvaluated());
  EXPECT_EQ(keys(l2), keys(lo));
  // Splitting above every key puts all 10 entries in the lower part and leaves the upper part Tip.
  auto [l3, present, h3] = MI::splitMember(11, m);
  EXPECT_FALSE(present);
  EXPECT_EQ(l3.size(), 10);
  EXPECT_TRUE(h3.isTip());
  EXPECT_TRUE(D::valid(l3));
  auto [e1, e2] = MI::split(1, M());
  EXPECT_TRUE(e1.isTip() && e2.isTip());
}

TEST(MapUnion, IdentityAndBias) {
  M m = maptest::range(20);
  // Self-union, self-intersection and difference with an empty map return the input itself, while
  // self-difference is Tip.
  EXPECT_TRUE(MI::union_(m, m).same(m));
  EXPECT_TRUE(MI::intersection(m, m).same(m));
  EXPECT_TRUE(MI::difference(m, M()).same(m));
  EXPECT_TRUE(MI::difference(m, m).isTip());
  EXPECT_TRUE(MI::union_(m, M()).same(m));
  EXPECT_TRUE(MI::union_(M(), m).same(m));  // two or more entries: returned itself
  M one = MI::singleton<int, int, maptest::IntOrd>(3, 1);
  M one2 = MI::singleton<int, int, maptest::IntOrd>(3, 2);
  // Two singletons with the same key: the left-biased union returns the first map itself.
  EXPECT_TRUE(MI::union_(one, one2).same(one));
  M u = MI::union_(M(), one);  // a new node equal to the second map
  // same is stricter than equal entries here: the result has the same entries as one but is a
  // different object.
  EXPECT_FALSE(u.same(one));
  EXPECT_EQ(entries(u), entries(one));
  // A one-entry first map whose key and value objects are already stored in the second.
  auto cell = zelbase::Lazy<int>::defer([] { return 7; });
  M withCell = MI::insert(7, cell, m);
  M single = MI::insert(7, cell, M());
  // The single entry of the first map shares its cell with withCell, so the union can return
  // withCell itself.
  EXPECT_TRUE(MI::union_(single, withCell).same(withCell));
  // Left bias: first map's values win.
  M a = setOpsFromKeys({1, 2, 3, 4, 5}, 1), b = setOpsFromKeys({4, 5, 6, 7}, 100);
  EXPECT_EQ(entries(MI::union_(a, b)), (Entries{{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 600}, {7, 700}}));
  // A union with a subset (the very same key and value objects) returns the first map.
  EXPECT_TRUE(MI::union_(m, setOpsFromKeys({1, 2, 3})).same(m));
  // An intersection with a superset, a difference with a disjoint map: the input itself.
  M sub = setOpsFromKeys({2, 4, 6, 8});
  EXPECT_TRUE(MI::intersection(sub, m).same(sub));
  EXPECT_TRUE(MI::difference(sub, setOpsFromKeys({100, 200, 300})).same(sub));
}

TEST(MapUnion, WithFormsDeferAndPassFirstMapFirst) {
  int calls = 0;
  // The combiner counts its calls and encodes which map's value came first as a * 1000 + b.
  auto f = [&](int a, int b) { ++calls; return a * 1000 + b; };
  for (auto [xs, ys] : std::vector<std::pair<std::vector<int>, std::vector<int>>>{
           {{1, 2, 3, 4, 5, 6}, {2, 4, 6, 8}}, {{4}, {1, 2, 3, 4, 5}}, {{1, 2, 3, 4}, {4}}}) {
    // Values are x * 1 in a and 2 * y in b, so a shared key y combines to y * 1000 + 2 * y.
    M a = setOpsFromKeys(xs, 1), b = setOpsFromKeys(ys, 2);
    calls = 0;
    M u = MI::unionWith(f, a, b);
    M i = MI::intersectionWith(f, a, b);
    // No call happens while the maps are built: combined values stay deferred until looked up.
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(D::valid(u));
    std::map<int, int> mu, mi;
    for (int x : xs) mu[x] = x;
    for (int y : ys) {
      if (mu.count(y) && std::count(xs.begin(), xs.end(), y)) {
        mu[y] = y * 1000 + 2 * y;
        mi[y] = y * 1000 + 2 * y;
      } else {
        mu[y] = 2 * y;
      }
    }
    EXPECT_EQ(entries(u), maptest::entries(mu));
    EXPECT_EQ(entries(i), maptest::entries(mi));
  }
  // A throwing combining function fails only when the value is used.
  M a = setOpsFromKeys({1, 2, 3}), b = setOpsFromKeys({2});
  // Key 1 exists only in a and is read without calling f; key 2 is shared, so forcing it runs the
  // throwing combiner.
  M u = MI::unionWithKey([](int, int, int) -> int { throw std::runtime_error("f"); }, a, b);
  EXPECT_EQ(MI::find(1, u), 10);
  EXPECT_THROW((void)MI::find(2, u), std::runtime_error);
  // Values of different types, and the key passed to the WithKey form.
  MI::Map<int, std::string, maptest::IntOrd> names;
  names = MI::insert(2, std::string("two"), names);
  // Key 2 pairs 20 with "two", and the key is passed too: "two" + (2 + 20) gives "two22".
  auto iw = MI::intersectionWithKey([](int k, int v, const std::string& s) { return s + std::to_string(k + v); }, a, names);
  EXPECT_EQ(MI::find(2, iw), "two22");
}

TEST(MapUnion, UnionsAndMonoid) {
  // The maps are {1:1, 2:2}, {2:4, 3:6}, {3:9, 4:12}; a left-biased union keeps the first value
  // seen for each key.
  std::vector<M> ms = {setOpsFromKeys({1, 2}, 1), setOpsFromKeys({2, 3}, 2), setOpsFromKeys({3, 4}, 3)};
  Entries expect{{1, 1}, {2, 2}, {3, 6}, {4, 12}};
  EXPECT_EQ(entries(MI::unions(ms)), expect);
  EXPECT_EQ(entries(MI::unions({ms[0], ms[1], ms[2]})), expect);
  // Summing over the first two maps gives 2 + 4 = 6 at key 2.
  EXPECT_EQ(entries(MI::unionsWith([](int x, int y) { return x + y; }, {ms[0], ms[1]})), (Entries{{1, 1}, {2, 6}, {3, 6}}));
  EXPECT_EQ(entries(zelbase::mconcat(ms)), expect);
  EXPECT_EQ(entries(zelbase::sconcat(zelbase::NonEmpty<M>(ms[0], {ms[1], ms[2]}))), expect);
  EXPECT_EQ(entries(zelbase::append(ms[0], ms[1])), (Entries{{1, 1}, {2, 2}, {3, 6}}));
  EXPECT_TRUE(zelbase::mempty<M>().isTip());
  // Union is idempotent, so any positive repeat count returns the map itself, 0 gives the empty
  // map, and a negative count raises a zelbase::Error.
  EXPECT_TRUE(zelbase::stimes(3, ms[0]).same(ms[0]));
  EXPECT_TRUE(zelbase::stimes(0, ms[0]).isTip());
  EXPECT_EQ(msgOf([&] { (void)zelbase::stimes(-1, ms[0]); }), "stimesIdempotentMonoid: negative multiplier");
  // unionsWith: f(f(a, b), c), the accumulated value first.
  std::vector<MI::Map<int, std::string, maptest::IntOrd>> ss;
  for (const char* s : {"a", "b", "c"}) ss.push_back(MI::insert(1, std::string(s), MI::Map<int, std::string, maptest::IntOrd>()));
  // The fold is left-nested with the accumulated value first, so "a", "b", "c" become "((ab)c)".
  auto u = MI::unionsWith([](const std::string& x, const std::string& y) { return "(" + x + y + ")"; }, ss);
  EXPECT_EQ(MI::find(1, u), "((ab)c)");
}

TEST(MapDifference, DifferenceWithAndArguments) {
  // a = {1:10, ..., 5:50}, b = {2:2, 4:4, 9:9}; key 9 exists only in b and has no effect on a
  // difference.
  M a = setOpsFromKeys({1, 2, 3, 4, 5}), b = setOpsFromKeys({2, 4, 9}, 1);
  // Shared key 2 has y == 2 and is removed; shared key 4 becomes 40 + 4 = 44; unshared keys keep
  // a's values.
  auto dw = MI::differenceWith([](int x, int y) -> std::optional<int> {
    if (y == 2) return std::nullopt;
    return x + y;
  },
                               a, b);
  EXPECT_EQ(entries(dw), (Entries{{1, 10}, {3, 30}, {4, 44}, {5, 50}}));
  // Returning k + x for every shared key keeps them all: 2 + 20 = 22 and 4 + 40 = 44.
  auto dwk = MI::differenceWithKey([](int k, int x, int) -> std::optional<int> { return k + x; }, a, b);
  EXPECT_EQ(entries(dwk), (Entries{{1, 10}, {2, 22}, {3, 30}, {4, 44}, {5, 50}}));
  EXPECT_TRUE(MI::differenceWith([](int, int) { return std::optional<int>(); }, a, M()).same(a));
  // The empty first map: the second is not looked at.
  using LMI = MI::Map<int, int, maptest::LogOrd>;
  maptest::LogOrd::log().clear();
  EXPECT_TRUE(MI::difference(LMI(), maptest::fromList<int, int, maptest::LogOrd>({{1, 1}, {2, 2}})).isTip());
  // A difference whose second map has another value type.
  MI::Map<int, std::string, maptest::IntOrd> s;
  s = MI::insert(3, std::string("x"), s);
  // Only keys matter for difference and intersection, so a second map with string values removes
  // or keeps key 3.
  EXPECT_EQ(keys(MI::difference(a, s)), (std::vector<int>{1, 2, 4, 5}));
  EXPECT_EQ(keys(MI::intersection(a, s)), (std::vector<int>{3}));
}

TEST(MapSubmap, Tests) {
  // a = {2:20, 4:40} matches b's values at those keys, so it is a proper submap.
  M a = setOpsFromKeys({2, 4}), b = setOpsFromKeys({1, 2, 3, 4});
  EXPECT_TRUE(MI::isSubmapOf(a, b));
  EXPECT_FALSE(MI::isSubmapOf(b, a));
  EXPECT_TRUE(MI::isSubmapOf(M(), a));
  EXPECT_TRUE(MI::isSubmapOf(M(), M()));
  EXPECT_FALSE(MI::isProperSubmapOf(M(), M()));
  EXPECT_TRUE(MI::isProperSubmapOf(M(), a));
  EXPECT_FALSE(MI::isProperSubmapOf(b, b));
  EXPECT_TRUE(MI::isSubmapOf(b, b));
  EXPECT_TRUE(MI::isProperSubmapOf(a, b));
  // Changing key 2 to 99 breaks value equality but not the always-true predicate.
  M a2 = MI::insert(2, 99, a);
  EXPECT_FALSE(MI::isSubmapOf(a2, b));
  EXPECT_TRUE(MI::isSubmapOfBy([](int, int) { return true; }, a2, b));
  EXPECT_FALSE(MI::isProperSubmapOfBy([](int x, int y) { return x == y; }, a2, b));
  // submap_ compares with <=, which holds for 20 <= 20 and 40 <= 40.
  EXPECT_TRUE(MI::submap_([](int x, int y) { return x <= y; }, a, b));
  EXPECT_TRUE(MI::disjoint(setOpsFromKeys({1, 3, 5}), setOpsFromKeys({2, 4, 6})));
  EXPECT_FALSE(MI::disjoint(setOpsFromKeys({1, 3, 5}), setOpsFromKeys({2, 5})));
  EXPECT_TRUE(MI::disjoint(M(), b));
  EXPECT_FALSE(MI::disjoint(setOpsFromKeys({3}), b));
}

TEST(MapMergeWithKey, CasesAndMessage) {
  // a = {1:10, 2:20, 3:30, 4:40}, b = {3:3, 4:4, 5:5}; f drops key 4 and sums key 3 to 33.
  M a = setOpsFromKeys({1, 2, 3, 4}), b = setOpsFromKeys({3, 4, 5}, 1);
  auto f = [](int k, int x, int y) -> std::optional<int> {
    if (k == 4) return std::nullopt;
    return x + y;
  };
  auto keep = [](const M& m) { return m; };
  auto dropAll = [](const M&) { return M(); };
  EXPECT_EQ(entries(MI::mergeWithKey(f, keep, keep, a, b)), (Entries{{1, 10}, {2, 20}, {3, 33}, {5, 5}}));
  EXPECT_EQ(entries(MI::mergeWithKey(f, dropAll, keep, a, b)), (Entries{{3, 33}, {5, 5}}));
  EXPECT_EQ(entries(MI::mergeWithKey(f, keep, dropAll, a, b)), (Entries{{1, 10}, {2, 20}, {3, 33}}));
  // only1 that renames the key: the first map's key is used with the returned value.
  auto rename = [](const M& m) { return m.size() == 1 ? MI::singleton<int, int, maptest::IntOrd>(100, 7) : m; };
  EXPECT_EQ(entries(MI::mergeWithKey(f, rename, keep, setOpsFromKeys({2}), setOpsFromKeys({1, 3}, 1))),
            (Entries{{1, 1}, {2, 7}, {3, 3}}));
  // only1 that turns one entry into two.
  auto grow = [](const M& m) { return m.size() == 1 ? MI::insert(m.key() + 1000, 0, m) : m; };
  EXPECT_EQ(msgOf([&] { (void)MI::mergeWithKey(f, grow, keep, setOpsFromKeys({2}), setOpsFromKeys({1, 3})); }),
            "mergeWithKey: Given function only1 does not fulfill required conditions (see documentation)");
  // A piece's result is joined where the piece stood: a key beyond the piece's range would
  // put the map out of order, so it is refused; sub-maps with any values pass.
  auto far = [](const M& m) { return MI::insert(1000, 0, m); };
  auto fromNothing = [](const M& m) { return m.isTip() ? setOpsFromKeys({-5}) : m; };
  // A key of 1000 added on either side is reported with the name of the offending function.
  for (const auto& [g1, g2, which] : std::vector<std::tuple<std::function<M(const M&)>, std::function<M(const M&)>, const char*>>{
           {far, keep, "only1"}, {keep, far, "only2"}}) {
    EXPECT_EQ(msgOf([&] { (void)MI::mergeWithKey(f, g1, g2, a, b); }),
              std::string("mergeWithKey: Given function ") + which + " does not fulfill required conditions (see documentation)");
  }
  // With both maps empty, only2 is still given an empty piece; answering with key -5 raises the
  // only2 message.
  EXPECT_EQ(msgOf([&] { (void)MI::mergeWithKey(f, keep, fromNothing, M(), M()); }),
            "mergeWithKey: Given function only2 does not fulfill required conditions (see documentation)");
  // only1 keeps key 2 of {1, 2}, only2 drops 5, and the matched keys give 33 at 3 and nothing at
  // 4.
  auto evens = [](const M& m) { return MI::filterWithKey([](int k, int) { return k % 2 == 0; }, m); };
  EXPECT_EQ(entries(MI::mergeWithKey(f, evens, evens, a, b)), (Entries{{2, 20}, {3, 33}}));
}

TEST(MapRestrict, WithoutAndRestrictKeys) {
  M m = setOpsFromKeys({1, 2, 3, 4, 5, 6, 7, 8});
  // An empty key set leaves withoutKeys returning the map itself and restrictKeys returning Tip;
  // sets disjoint from or covering the keys also return the map itself.
  EXPECT_TRUE(MI::withoutKeys(m, S()).same(m));
  EXPECT_TRUE(MI::restrictKeys(m, S()).isTip());
  EXPECT_TRUE(MI::withoutKeys(M(), setOf({1})).isTip());
  EXPECT_TRUE(MI::withoutKeys(m, setOf({0, 10, 20})).same(m));
  EXPECT_TRUE(MI::restrictKeys(m, setOf({0, 1, 2, 3, 4, 5, 6, 7, 8, 9})).same(m));
  EXPECT_EQ(keys(MI::withoutKeys(m, setOf({2, 4, 9}))), (std::vector<int>{1, 3, 5, 6, 7, 8}));
  EXPECT_EQ(entries(MI::restrictKeys(m, setOf({2, 4, 9}))), (Entries{{2, 20}, {4, 40}}));
  // withoutKeys splits the map at the set's elements, right halves first; restrictKeys
  // splits the set at the map's keys, left halves first.
  using LS = SI::Set<int, maptest::LogOrd>;
  // Both are built from the same insertion order, starting with 4 and then 2 and 6.
  LM lm = maptest::fromList<int, int, maptest::LogOrd>({{4, 0}, {2, 0}, {6, 0}, {1, 0}, {3, 0}, {5, 0}, {7, 0}});
  LS ls = setOf<maptest::LogOrd>({4, 2, 6, 1, 3, 5, 7});
  // Index of the first logged comparison whose left operand is k, or -1 when k was never compared
  // that way.
  auto firstWith = [](int k) {
    const auto& log = maptest::LogOrd::log();
    for (std::size_t i = 0; i < log.size(); ++i)
      if (log[i].rfind("compare " + std::to_string(k) + " ", 0) == 0) return static_cast<long>(i);
    return -1L;
  };
  maptest::LogOrd::log().clear();
  (void)MI::withoutKeys(lm, ls);
  // withoutKeys reaches 6 before 2; restrictKeys reaches 2 before 6.
  EXPECT_LT(firstWith(6), firstWith(2));
  maptest::LogOrd::log().clear();
  (void)MI::restrictKeys(lm, ls);
  EXPECT_LT(firstWith(2), firstWith(6));
}

// The order of comparisons shows which halves are computed first.
TEST(MapOrder, RightHalvesFirstInUnionAndDifference) {
  // map1 with root 4, children 2 and 6 (leaves 1, 3, 5, 7); map2 with several keys.
  LM a = maptest::fromList<int, int, maptest::LogOrd>({{4, 0}, {2, 0}, {6, 0}, {1, 0}, {3, 0}, {5, 0}, {7, 0}});
  // The test depends on 4 being the root, with 2 and 6 under it.
  ASSERT_EQ(a.key(), 4);
  LM b = maptest::fromList<int, int, maptest::LogOrd>({{10, 0}, {0, 0}, {-10, 0}, {20, 0}, {30, 0}});
  // Returns the index of the first "compare k ..." log entry, or -1 if none appears.
  auto firstCompareWithKey = [](int k) {
    const auto& log = maptest::LogOrd::log();
    for (std::size_t i = 0; i < log.size(); ++i)
      if (log[i].rfind("compare " + std::to_string(k) + " ", 0) == 0) return static_cast<long>(i);
    return -1L;
  };
  maptest::LogOrd::log().clear();
  (void)MI::union_(a, b);
  EXPECT_LT(firstCompareWithKey(6), firstCompareWithKey(2));  // right subtree's split first
  maptest::LogOrd::log().clear();
  (void)MI::intersection(a, b);
  EXPECT_LT(firstCompareWithKey(2), firstCompareWithKey(6));  // left first
  maptest::LogOrd::log().clear();
  (void)MI::unionWith([](int x, int) { return x; }, a, b);
  EXPECT_LT(firstCompareWithKey(6), firstCompareWithKey(2));
  maptest::LogOrd::log().clear();
  (void)MI::intersectionWith([](int x, int) { return x; }, a, b);
  EXPECT_LT(firstCompareWithKey(2), firstCompareWithKey(6));
  maptest::LogOrd::log().clear();
  (void)MI::disjoint(a, b);
  // disjoint compares left halves first, like intersection.
  EXPECT_LT(firstCompareWithKey(2), firstCompareWithKey(6));
  // difference splits the first map at the second map's keys: right side of map2 first.
  maptest::LogOrd::log().clear();
  (void)MI::difference(b, a);
  EXPECT_LT(firstCompareWithKey(6), firstCompareWithKey(2));
  maptest::LogOrd::log().clear();
  (void)MI::mergeWithKey([](int, int x, int) { return std::optional<int>(x); }, [](const LM& m) { return m; },
                         [](const LM& m) { return m; }, a, b);
  EXPECT_LT(firstCompareWithKey(6), firstCompareWithKey(2));
}

TEST(MapOrder, FailureOrderFollowsTheHalves) {
  // differenceWith calls f on the right halves first: the greatest shared key fails first.
  M a = setOpsFromKeys({1, 2, 3, 4, 5, 6, 7}), b = setOpsFromKeys({1, 7});
  std::vector<int> seen;
  (void)MI::differenceWith([&](int x, int) { seen.push_back(x / 10); return std::optional<int>(x); }, a, b);
  EXPECT_EQ(seen, (std::vector<int>{7, 1}));
  seen.clear();
  (void)MI::mergeWithKey([&](int k, int x, int) { seen.push_back(k); return std::optional<int>(x); },
                         [](const M& m) { return m; }, [](const M& m) { return m; }, a, b);
  EXPECT_EQ(seen, (std::vector<int>{7, 1}));
  seen.clear();
  (void)MI::isSubmapOfBy([&](int x, int) { seen.push_back(x / 10); return true; }, b, a);
  // isSubmapOfBy calls its predicate on key 1 first.
  EXPECT_EQ(seen.front(), 1);  // left first
}

// Seeded random set operations against a model built on std::map.
TEST(MapProperty, SetOperationsAgainstModel) {
  // Five seeds with 60 rounds each; na and nb inserts are under 60 and keys come from a span of
  // 1..120.
  for (unsigned seed : {7u, 8u, 9u, 10u, 11u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    for (int round = 0; round < 60; ++round) {
      std::map<int, int> ma, mb;
      M a, b;
      int na = static_cast<int>(rng() % 60), nb = static_cast<int>(rng() % 60), span = 1 + static_cast<int>(rng() % 120);
      for (int i = 0; i < na; ++i) {
        int k = static_cast<int>(rng() % span), v = static_cast<int>(rng() % 100);
        a = MI::insert(k, v, a);
        ma[k] = v;
      }
      for (int i = 0; i < nb; ++i) {
        int k = static_cast<int>(rng() % span), v = static_cast<int>(rng() % 100);
        b = MI::insert(k, v, b);
        mb[k] = v;
      }
      std::map<int, int> un = ma, inter, diff, uw = ma, merged;
      // emplace keeps a's value for shared keys (left bias); uw models unionWith as x - y on
      // shared keys.
      for (auto [k, v] : mb) {
        un.emplace(k, v);
        if (ma.count(k)) {
          inter[k] = ma[k];
          uw[k] = ma[k] - v;
        } else {
          uw[k] = v;
        }
      }
      for (auto [k, v] : ma) {
        if (!mb.count(k)) diff[k] = v;
        if (mb.count(k)) {
          // Model of the mergeWithKey below: shared keys stay as x + y when k + x is odd, a's own
          // keys stay, b's own keys are doubled.
          if ((k + v) % 2) merged[k] = v + mb[k];
        } else {
          merged[k] = v;
        }
      }
      for (auto [k, v] : mb)
        if (!ma.count(k)) merged[k] = v * 2;
      M u = MI::union_(a, b), i = MI::intersection(a, b), d = MI::difference(a, b);
      M w = MI::unionWith([](int x, int y) { return x - y; }, a, b);
      for (const M* r : {&u, &i, &d, &w}) ASSERT_TRUE(D::valid(*r));
      EXPECT_EQ(entries(u), maptest::entries(un));
      EXPECT_EQ(entries(i), maptest::entries(inter));
      EXPECT_EQ(entries(d), maptest::entries(diff));
      EXPECT_EQ(entries(w), maptest::entries(uw));
      // mergeWithKey whose only2 doubles the values, checked against the model merge.
      auto dbl = [](const M& m) {
        M r = m;
        for (int k : keys(m)) r = MI::adjust([](int x) { return 2 * x; }, k, r);
        return r;
      };
      M mg = MI::mergeWithKey([](int k, int x, int y) -> std::optional<int> {
        if ((k + x) % 2) return x + y;
        return std::nullopt; }, [](const M& m) { return m; }, dbl, a, b);
      ASSERT_TRUE(D::valid(mg));
      EXPECT_EQ(entries(mg), maptest::entries(merged));
      // sub needs every key of a to be in b with an equal value; dis fails on the first shared
      // key.
      bool sub = true, dis = true;
      for (auto [k, v] : ma) {
        if (!mb.count(k) || mb[k] != v) sub = false;
        if (mb.count(k)) dis = false;
      }
      EXPECT_EQ(MI::isSubmapOf(a, b), sub);
      // A proper submap also needs strictly fewer keys.
      EXPECT_EQ(MI::isProperSubmapOf(a, b), sub && ma.size() < mb.size());
      EXPECT_EQ(MI::disjoint(a, b), dis);
      S keySet;
      std::map<int, int> without = ma, restricted;
      // Up to 39 random keys; each is removed from the without model and copied into restricted
      // when a has it.
      for (int j = 0, nk = static_cast<int>(rng() % 40); j < nk; ++j) {
        int k = static_cast<int>(rng() % span);
        keySet = SI::insert(k, keySet);
        without.erase(k);
        if (ma.count(k)) restricted[k] = ma[k];
      }
      M wk = MI::withoutKeys(a, keySet), rk = MI::restrictKeys(a, keySet);
      ASSERT_TRUE(D::valid(wk));
      ASSERT_TRUE(D::valid(rk));
      EXPECT_EQ(entries(wk), maptest::entries(without));
      EXPECT_EQ(entries(rk), maptest::entries(restricted));
      int pivot = static_cast<int>(rng() % span);
      auto [lo, found, hi] = MI::splitLookup(pivot, a);
      ASSERT_TRUE(D::valid(lo));
      ASSERT_TRUE(D::valid(hi));
      EXPECT_EQ(found.has_value(), ma.count(pivot) == 1);
      // The two halves and the found entry together account for every entry of a.
      EXPECT_EQ(lo.size() + hi.size() + (found ? 1 : 0), a.size());
    }
  }
}

}  // namespace
