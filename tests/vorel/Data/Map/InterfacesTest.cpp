// Folds and the standard interfaces of the map: equality, ordering, text form and reading
// back, deep evaluation, and the mapping and traversal interfaces.

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "TestSupport.hpp"
#include "zelbase/Functor.hpp"
#include "zelbase/NFData.hpp"
#include "zelbase/Read.hpp"
#include "zelbase/Semigroup.hpp"
#include "zelbase/Show.hpp"
#include "vorel/Data/Map/Internal.hpp"

namespace {

namespace MI = vorel::Data::Map::Internal;
using maptest::IntOrd;
using M = maptest::IM;
using DM = MI::Map<int, int>;  // the default ordering
using Pairs = std::vector<std::pair<int, int>>;
using Log = std::vector<std::string>;

zelbase::Lazy<int> boomInterfaces(const char* what = "boom") {
  return zelbase::Lazy<int>::defer([what]() -> int { throw std::runtime_error(what); });
}
std::string errorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "<no error>";
}

// Keys 1..7 as a complete tree rooted at 4, value = 10 * key.
M sevenInterfaces() { return MI::fromList<int, int, IntOrd>(Pairs{{1, 10}, {2, 20}, {3, 30}, {4, 40}, {5, 50}, {6, 60}, {7, 70}}); }

TEST(MapFolds, OrderAndArguments) {
  M m = sevenInterfaces();
  EXPECT_EQ(MI::foldr([](int v, std::vector<int> acc) { acc.insert(acc.begin(), v); return acc; }, std::vector<int>{}, m),
            (std::vector<int>{10, 20, 30, 40, 50, 60, 70}));
  EXPECT_EQ(MI::foldl([](std::vector<int> acc, int v) { acc.insert(acc.begin(), v); return acc; }, std::vector<int>{}, m),
            (std::vector<int>{70, 60, 50, 40, 30, 20, 10}));
  auto rk = [](int k, int v, std::string acc) { return "(" + std::to_string(k) + ":" + std::to_string(v) + " " + acc + ")"; };
  EXPECT_EQ(MI::foldrWithKey(rk, std::string("z"), M()), "z");
  EXPECT_EQ(MI::foldrWithKey(rk, std::string("z"), MI::take(2, m)), "(1:10 (2:20 z))");
  EXPECT_EQ(MI::foldrWithKey_(rk, std::string("z"), MI::take(2, m)), "(1:10 (2:20 z))");
  auto lk = [](std::string acc, int k, int v) { return "(" + acc + " " + std::to_string(k) + ":" + std::to_string(v) + ")"; };
  EXPECT_EQ(MI::foldlWithKey(lk, std::string("z"), MI::take(2, m)), "((z 1:10) 2:20)");
  EXPECT_EQ(MI::foldlWithKey_(lk, std::string("z"), MI::take(2, m)), "((z 1:10) 2:20)");
  EXPECT_EQ(MI::foldrFB(rk, std::string("z"), MI::take(1, m)), "(1:10 z)");
  EXPECT_EQ(MI::foldlFB(lk, std::string("z"), MI::take(1, m)), "(z 1:10)");
  // The strict folds visit the entries in the order their names say.
  std::vector<int> seen;
  (void)MI::foldr_([&](int v, int acc) { seen.push_back(v); return acc; }, 0, m);
  EXPECT_EQ(seen, (std::vector<int>{70, 60, 50, 40, 30, 20, 10}));
  seen.clear();
  (void)MI::foldl_([&](int acc, int v) { seen.push_back(v); return acc; }, 0, m);
  EXPECT_EQ(seen, (std::vector<int>{10, 20, 30, 40, 50, 60, 70}));
  EXPECT_EQ(MI::bifoldr([](int k, std::string a) { return std::to_string(k) + a; },
                        [](int v, std::string a) { return "=" + std::to_string(v) + ";" + a; }, std::string(), MI::take(2, m)),
            "1=10;2=20;");
  EXPECT_EQ(MI::bifoldl([](std::string a, int k) { return a + std::to_string(k); },
                        [](std::string a, int v) { return a + "=" + std::to_string(v) + ";"; }, std::string(), MI::take(2, m)),
            "1=10;2=20;");
}

TEST(MapFolds, LazyRightFoldStopsEarly) {
  // A step that ignores the rest: only the least entry is used, other values may throw.
  M m = MI::insert(5, boomInterfaces(), sevenInterfaces());
  int calls = 0;
  int r = MI::foldr([&calls](int v, zelbase::Lazy<int>) { ++calls; return zelbase::Lazy<int>(v); }, 0, m);
  EXPECT_EQ(r, 10);
  EXPECT_EQ(calls, 1);
  // A step that uses the rest goes on; the first key whose rest is not needed stops it.
  int found = MI::foldrWithKey(
      [](int k, const zelbase::Lazy<int>& v, zelbase::Lazy<int> rest) { return k == 3 ? zelbase::Lazy<int>(v.force()) : rest; }, -1, m);
  EXPECT_EQ(found, 30);
  EXPECT_THROW((void)MI::foldr([](int v, zelbase::Lazy<int> rest) { return zelbase::Lazy<int>(v + rest.force()); }, 0, m),
               std::runtime_error);
  // A long map folds without a deep recursion when the step passes the rest on.
  M big;
  for (int i = 0; i < 5000; ++i) big = MI::insert(i, i, big);
  EXPECT_EQ(MI::foldr([](int, zelbase::Lazy<int> rest) { return rest; }, 7, big), 7);
}

TEST(MapFolds, MonoidFoldsFollowTheShape) {
  M m = sevenInterfaces();
  auto show = [](int k, int v) { return std::to_string(k) + "=" + std::to_string(v) + ";"; };
  EXPECT_EQ(MI::foldMapWithKey(show, m), "1=10;2=20;3=30;4=40;5=50;6=60;7=70;");
  EXPECT_EQ(MI::foldMapWithKey(show, M()), "");
  // A leaf contributes alone: no mempty combined in. A logging monoid shows the nesting.
  auto nest = [](int v) { return std::vector<std::string>{std::to_string(v)}; };
  EXPECT_EQ(MI::foldMap(nest, MI::take(1, m)), (Log{"10"}));
  EXPECT_EQ(MI::foldMap_(nest, m), (Log{"10", "20", "30", "40", "50", "60", "70"}));
  MI::Map<int, std::string, IntOrd> sm = MI::map([](int v) { return std::to_string(v / 10); }, m);
  EXPECT_EQ(MI::fold(sm), "1234567");
  EXPECT_EQ(MI::bifoldMap([](int k) { return std::to_string(k); }, [](int v) { return "=" + std::to_string(v) + " "; }, MI::take(3, m)),
            "1=10 2=20 3=30 ");
  MI::Map<std::string, std::string> ss = MI::fromList<std::string, std::string>(
      std::vector<std::pair<std::string, std::string>>{{"a", "1"}, {"b", "2"}});
  EXPECT_EQ(MI::bifold(ss), "a1b2");
}

}  // namespace

// A monoid that spells out its combinations, to show the shape of a monoid fold.
struct Spelled {
  std::string s;
};
template <>
struct zelbase::Semigroup<Spelled> {
  static Spelled append(const Spelled& a, const Spelled& b) { return {"(" + a.s + "<>" + b.s + ")"}; }
};
template <>
struct zelbase::Monoid<Spelled> {
  static Spelled mempty() { return {"e"}; }
};

namespace {

TEST(MapFolds, MonoidFoldShapeSpelledOut) {
  auto part = [](int v) { return Spelled{std::to_string(v / 10)}; };
  EXPECT_EQ(MI::foldMap(part, MI::take(1, sevenInterfaces())).s, "1");  // a leaf: no mempty
  EXPECT_EQ(MI::foldMap(part, M()).s, "e");
  // Keys 1..3 rooted at 2: left <> (node <> right).
  EXPECT_EQ(MI::foldMap(part, MI::take(3, sevenInterfaces())).s, "(1<>(2<>3))");
  // A node with an empty left side combines the shared mempty.
  M two = MI::fromList<int, int, IntOrd>(Pairs{{1, 10}, {2, 20}});
  EXPECT_EQ(MI::foldMap(part, two).s, "(e<>(1<>2))");
  EXPECT_EQ(MI::foldMapWithKey([](int k, int) { return Spelled{std::to_string(k)}; }, two).s, "(e<>(1<>2))");
  // bifoldMap: a leaf gives key <> value; a node left <> (key <> (value <> right)).
  auto key = [](int k) { return Spelled{"k" + std::to_string(k)}; };
  auto val = [](int v) { return Spelled{"v" + std::to_string(v / 10)}; };
  EXPECT_EQ(MI::bifoldMap(key, val, MI::take(1, sevenInterfaces())).s, "(k1<>v1)");
  EXPECT_EQ(MI::bifoldMap(key, val, two).s, "(e<>(k1<>(v1<>(k2<>v2))))");
  // foldMap': mempty first, then acc <> f(value) from the least key.
  EXPECT_EQ(MI::foldMap_(part, two).s, "((e<>1)<>2)");
}

TEST(MapFolds, FoldingInterfaceAndErrors) {
  M m = sevenInterfaces();
  EXPECT_EQ(MI::sum(m), 280);
  EXPECT_EQ(MI::product(MI::take(3, m)), 6000);
  EXPECT_EQ(MI::sum(M()), 0);
  EXPECT_EQ(MI::product(M()), 1);
  EXPECT_EQ(MI::length(m), 7);
  EXPECT_TRUE(MI::elem(30, m));
  EXPECT_FALSE(MI::elem(31, m));
  EXPECT_FALSE(MI::elem(0, M()));
  EXPECT_EQ(MI::minimum(m), 10);
  EXPECT_EQ(MI::maximum(m), 70);
  EXPECT_EQ(MI::foldr1([](int a, int b) { return a - b; }, MI::take(3, m)), 10 - (20 - 30));
  EXPECT_EQ(MI::foldl1([](int a, int b) { return a - b; }, MI::take(3, m)), (10 - 20) - 30);
  struct Case {
    std::function<void()> run;
    const char* message;
    bool located;
  };
  const Case cases[] = {
      {[] { (void)MI::minimum(M()); }, "Data.Foldable.minimum (for Data.Map): empty map", true},
      {[] { (void)MI::maximum(M()); }, "Data.Foldable.maximum (for Data.Map): empty map", true},
      {[] { (void)MI::foldr1([](int a, int) { return a; }, M()); }, "foldr1: empty structure", false},
      {[] { (void)MI::foldl1([](int a, int) { return a; }, M()); }, "foldl1: empty structure", false},
  };
  for (const Case& c : cases) {
    try {
      c.run();
      ADD_FAILURE() << c.message;
    } catch (const zelbase::Error& e) {
      EXPECT_STREQ(e.what(), c.message);
      EXPECT_EQ(e.location().has_value(), c.located) << c.message;
    }
  }
}

// An ordering on values whose min and max record their arguments.
struct LogValueOrd : zelbase::OrdFromCompare<LogValueOrd, int> {
  static Log& log() {
    thread_local Log l;
    return l;
  }
  static zelbase::Ordering compare(int a, int b) { return IntOrd::compare(a, b); }
  static int min(int a, int b) {
    log().push_back(std::to_string(a) + "," + std::to_string(b));
    return a <= b ? a : b;
  }
  static int max(int a, int b) { return min(a, b) == a ? b : a; }
};

TEST(MapFolds, MinimumVisitsInPreorderAccumulatorFirst) {
  LogValueOrd::log().clear();
  M m = sevenInterfaces();
  EXPECT_EQ((MI::minimum<int, int, IntOrd, LogValueOrd>(m)), 10);
  // root 40, then its left subtree (20, 10, 30), then its right (60, 50, 70).
  EXPECT_EQ(LogValueOrd::log(), (Log{"40,20", "20,10", "10,30", "10,60", "10,50", "10,70"}));
}

TEST(MapInterfaces, EqualityTestsSizesFirst) {
  M a = sevenInterfaces();
  EXPECT_TRUE(a == sevenInterfaces());
  EXPECT_FALSE(a == MI::delete_(3, a));
  EXPECT_FALSE(a == MI::insert(3, 31, a));
  EXPECT_TRUE(M() == M());
  // Different sizes: no entry is looked at.
  int calls = 0;
  auto eq = [&calls](int x, int y) { ++calls; return x == y; };
  EXPECT_FALSE(MI::liftEq(eq, a, MI::delete_(1, a)));
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(MI::liftEq(eq, a, a));
  EXPECT_EQ(calls, 7);
  // Equal sizes: pairwise from the least key; stops at the first difference.
  calls = 0;
  EXPECT_FALSE(MI::liftEq2([&calls](int x, int y) { ++calls; return x == y; }, [](int, int) { return true; }, a,
                           MI::insert(0, 10, MI::delete_(1, a))));
  EXPECT_EQ(calls, 1);
  MI::Map<int, std::string, IntOrd> s = MI::map([](int v) { return std::to_string(v); }, a);
  EXPECT_TRUE(MI::liftEq2([](int x, int y) { return x == y; }, [](int v, const std::string& t) { return std::to_string(v) == t; }, a, s));
}

TEST(MapInterfaces, OrderingOfEntryLists) {
  M a = sevenInterfaces();
  M prefix = MI::take(3, a);
  EXPECT_EQ(MI::liftCompare([](int x, int y) { return IntOrd::compare(x, y); }, a, prefix), zelbase::GT);
  EXPECT_TRUE(prefix < a);
  EXPECT_TRUE(a > prefix);
  EXPECT_TRUE(a >= a);
  EXPECT_TRUE(a <= a);
  EXPECT_TRUE((a <=> sevenInterfaces()) == 0);
  EXPECT_TRUE(M() < a);
  // The first differing key decides before any value.
  M other = MI::insert(0, 1000, M());
  EXPECT_TRUE(other < a);
  EXPECT_TRUE(MI::insert(1, 11, a) > a);
  // max of equal maps gives the second, min the first.
  M a2 = sevenInterfaces();
  EXPECT_TRUE(MI::max(a, a2).same(a2));
  EXPECT_TRUE(MI::min(a, a2).same(a));
  EXPECT_TRUE(MI::max(prefix, a).same(a));
  // Random maps against std::map's lexicographic ordering.
  std::mt19937 rng(7);
  for (int i = 0; i < 300; ++i) {
    SCOPED_TRACE(i);
    std::map<int, int> x, y;
    for (int j = static_cast<int>(rng() % 6); j > 0; --j) x[static_cast<int>(rng() % 5)] = static_cast<int>(rng() % 3);
    for (int j = static_cast<int>(rng() % 6); j > 0; --j) y[static_cast<int>(rng() % 5)] = static_cast<int>(rng() % 3);
    DM mx = MI::fromList(maptest::entries(x)), my = MI::fromList(maptest::entries(y));
    ASSERT_EQ(mx < my, x < y);
    ASSERT_EQ(mx == my, x == y);
    ASSERT_EQ(mx <= my, x <= y);
  }
}

TEST(MapInterfaces, TextFormAndReadingBack) {
  DM m = MI::fromList(Pairs{{2, 20}, {1, -10}});
  EXPECT_EQ(zelbase::show(m), "fromList [(1,-10),(2,20)]");
  std::string out;
  zelbase::showsPrec(11, m, out);
  EXPECT_EQ(out, "(fromList [(1,-10),(2,20)])");
  EXPECT_EQ(zelbase::show(DM()), "fromList []");
  out.clear();
  MI::liftShowsPrec2([](int d, int k, std::string& o) { zelbase::showsPrec(d, k, o); }, 0,
                     [](int d, int v, std::string& o) { zelbase::showsPrec(d, v, o); }, 0, 11, m, out);
  EXPECT_EQ(out, "(fromList [(1,-10),(2,20)])");
  out.clear();
  MI::liftShowsPrec([](int d, int v, std::string& o) { zelbase::showsPrec(d, v, o); }, 0, 10, m, out);
  EXPECT_EQ(out, "fromList [(1,-10),(2,20)]");
  out.clear();
  MI::liftShowList([](int d, int v, std::string& o) { zelbase::showsPrec(d, v, o); }, 0, std::vector<DM>{m, DM()}, out);
  EXPECT_EQ(out, "[fromList [(1,-10),(2,20)],fromList []]");
  EXPECT_EQ(zelbase::show(std::vector<DM>{DM()}), "[fromList []]");
  EXPECT_EQ(zelbase::show(MI::Map<std::string, std::optional<int>>(MI::fromList(
                std::vector<std::pair<std::string, std::optional<int>>>{{"a", 1}, {"b", std::nullopt}}))),
            "fromList [(\"a\",Just 1),(\"b\",Nothing)]");
  // Reading: any order, repeated keys as fromList treats them, parentheses and precedence.
  EXPECT_EQ(zelbase::read<DM>("fromList [(2,20),(1,-10)]"), m);
  EXPECT_EQ(zelbase::read<DM>(" ( ( fromList [ (2 , 20) , (1,-10) , (2, 20) ] ) ) "), m);
  EXPECT_EQ(zelbase::read<DM>("fromList []"), DM());
  EXPECT_TRUE(zelbase::reads<DM>(11, "fromList [(1,2)]").empty());
  EXPECT_EQ(zelbase::reads<DM>(11, "(fromList [(1,2)])").size(), 1u);
  EXPECT_FALSE(zelbase::readMaybe<DM>("fromLis [(1,2)]"));
  EXPECT_FALSE(zelbase::readMaybe<DM>("fromList [(1,2),]"));
  EXPECT_EQ(zelbase::read<std::vector<DM>>("[fromList [(1,2)],fromList []]").size(), 2u);
  EXPECT_EQ((zelbase::read<std::optional<DM>>("Just (fromList [(3,4)])")->size()), 1);
  // Round trip of random maps.
  std::mt19937 rng(11);
  for (int i = 0; i < 100; ++i) {
    std::vector<std::pair<std::string, int>> xs;
    for (int j = static_cast<int>(rng() % 12); j > 0; --j)
      xs.emplace_back(std::string(1 + rng() % 3, static_cast<char>('a' + rng() % 4)), static_cast<int>(rng() % 200) - 100);
    auto r = MI::fromList(xs);
    ASSERT_EQ(zelbase::read<decltype(r)>(zelbase::show(r)), r) << zelbase::show(r);
  }
}

TEST(MapInterfaces, DeepEvaluationPreorderKeyBeforeValue) {
  M ok = sevenInterfaces();
  zelbase::rnf(ok);
  M bad = MI::insert(6, boomInterfaces("six"), MI::insert(2, boomInterfaces("two"), sevenInterfaces()));
  // Pre-order: 4, then the left subtree (2 ...) before the right (6 ...).
  EXPECT_EQ(errorOf([&] { zelbase::rnf(bad); }), "two");
  EXPECT_EQ(errorOf([&] { zelbase::rnf(MI::delete_(2, bad)); }), "six");
  // Keys are evaluated deeply too: a map of maps.
  MI::Map<int, M, IntOrd> nested = MI::singleton<int, M, IntOrd>(1, bad);
  EXPECT_EQ(errorOf([&] { zelbase::rnf(nested); }), "two");
}

TEST(MapInterfaces, MappingAndTraversalInterfaces) {
  M m = sevenInterfaces();
  int calls = 0;
  auto doubled = zelbase::fmap([&calls](int v) { ++calls; return v * 2; }, m);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(MI::find(3, doubled), 60);
  auto same = zelbase::replace(std::string("x"), m);
  EXPECT_EQ(MI::find(7, same), "x");
  EXPECT_TRUE(MI::lookup(1, same)->sameCell(*MI::lookup(2, same)) || MI::lookup(1, same)->isReady());
  // traverse: ascending effects, the same shape.
  auto t = MI::traverse([](int v) { return zelbase::record(std::to_string(v), v + 1); }, m);
  EXPECT_EQ(t.log, (Log{"10", "20", "30", "40", "50", "60", "70"}));
  EXPECT_EQ(t.value.key(), 4);
  EXPECT_EQ(MI::find(7, t.value), 71);
  // sequenceA / sequence of a map of context values; Nothing anywhere gives Nothing.
  MI::Map<int, std::optional<int>, IntOrd> opts = MI::map([](int v) { return std::optional<int>(v); }, m);
  auto seq = MI::sequenceA(opts);
  ASSERT_TRUE(seq);
  EXPECT_EQ(*seq, m);
  EXPECT_FALSE(MI::sequence(MI::insert(3, std::optional<int>(), opts)));
  EXPECT_FALSE(MI::mapM([](int v) { return v == 50 ? std::optional<int>() : std::optional<int>(v); }, m));
  auto e = MI::traverse([](int v) { return std::optional<int>(v); }, M());
  ASSERT_TRUE(e);
  EXPECT_TRUE(e->isTip());
}

}  // namespace
