// Shapes, identity returns, call order, errors and text forms of the ordered set.

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <numeric>
#include <ranges>
#include <string>
#include <utility>
#include <vector>

#include "zelbase/Functor.hpp"
#include "zelbase/Read.hpp"
#include "zelbase/Semigroup.hpp"
#include "tests/vorel/Data/Set/SetTestSupport.hpp"
#include "vorel/Data/Set.hpp"
#include "vorel/Data/Set/Internal.hpp"

namespace {

namespace S = vorel::Data::Set::Internal;
using settest::IS;
using settest::LogOrd;
using settest::LS;
using settest::Lt;
using settest::Tagged;
using settest::TaggedOrd;
using settest::TS;

IS leaf(int x) { return S::Bin(1, x, IS(), IS()); }
IS node(int x, const IS& l, const IS& r) { return S::bin(x, l, r); }
IS range(int from, int to) {
  std::vector<int> v(static_cast<std::size_t>(to - from + 1));
  std::iota(v.begin(), v.end(), from);
  return S::fromDistinctAscList<int, Lt<int>>(v);
}
LS lrange(int from, int to) {
  std::vector<int> v(static_cast<std::size_t>(to - from + 1));
  std::iota(v.begin(), v.end(), from);
  return S::fromDistinctAscList<int, LogOrd>(v);
}
std::vector<std::string>& calls() { return LogOrd::log(); }

const char* kSeven = "4\n+--2\n|  +--1\n|  +--3\n+--6\n   +--5\n   +--7\n";

// ---------------------------------------------------------------------------------------
// Rebalancing and joins

TEST(SetTree, RebalancingShapes) {
  struct Case {
    const char* name;
    std::function<IS()> build;
    const char* drawing;
  };
  const std::vector<Case> cases = {
      {"balanceL both empty", [] { return S::balanceL(5, IS(), IS()); }, "5\n"},
      {"balanceL one on the left", [] { return S::balanceL(5, leaf(3), IS()); }, "5\n+--3\n+--|\n"},
      {"balanceL left-left single element", [] { return S::balanceL(3, node(2, leaf(1), IS()), IS()); },
       "2\n+--1\n+--3\n"},
      {"balanceL left-right single element", [] { return S::balanceL(3, node(1, IS(), leaf(2)), IS()); },
       "2\n+--1\n+--3\n"},
      {"balanceL single rotation, right empty",
       [] { return S::balanceL(4, node(2, leaf(1), leaf(3)), IS()); }, "2\n+--1\n+--4\n   +--3\n   +--|\n"},
      {"balanceL double rotation, right empty",
       [] { return S::balanceL(5, node(2, leaf(1), node(4, leaf(3), IS())), IS()); },
       "4\n+--2\n|  +--1\n|  +--3\n+--5\n"},
      {"balanceL left empty", [] { return S::balanceL(1, IS(), leaf(2)); }, "1\n+--|\n+--2\n"},
      {"balanceL exactly three times keeps the root", [] { return S::balanceL(4, range(1, 3), leaf(5)); },
       "4\n+--2\n|  +--1\n|  +--3\n+--5\n"},
      {"balanceL four times rotates (double)",
       [] { return S::balanceL(5, node(2, leaf(1), node(3, IS(), leaf(4))), leaf(6)); },
       "3\n+--2\n|  +--1\n|  +--|\n+--5\n   +--4\n   +--6\n"},
      {"balanceR both empty", [] { return S::balanceR(5, IS(), IS()); }, "5\n"},
      {"balanceR one on the right", [] { return S::balanceR(1, IS(), leaf(3)); }, "1\n+--|\n+--3\n"},
      {"balanceR right-right single element", [] { return S::balanceR(1, IS(), node(2, IS(), leaf(3))); },
       "2\n+--1\n+--3\n"},
      {"balanceR right-left single element", [] { return S::balanceR(1, IS(), node(3, leaf(2), IS())); },
       "2\n+--1\n+--3\n"},
      {"balanceR single rotation, left empty", [] { return S::balanceR(1, IS(), node(3, leaf(2), leaf(4))); },
       "3\n+--1\n|  +--|\n|  +--2\n+--4\n"},
      {"balanceR double rotation, left empty",
       [] { return S::balanceR(1, IS(), node(4, node(2, IS(), leaf(3)), leaf(5))); },
       "2\n+--1\n+--4\n   +--3\n   +--5\n"},
      {"balanceR four times rotates (single)",
       [] { return S::balanceR(2, leaf(1), node(4, leaf(3), node(5, IS(), leaf(6)))); },
       "4\n+--2\n|  +--1\n|  +--3\n+--5\n   +--|\n   +--6\n"},
      {"glue of equal sizes: least of the right side is the root", [] { return S::glue(leaf(1), leaf(3)); },
       "3\n+--1\n+--|\n"},
      {"glue, left larger", [] { return S::glue(node(2, leaf(1), IS()), leaf(4)); }, "2\n+--1\n+--4\n"},
      {"link with empty left is insertMin", [] { return S::link(0, IS(), range(1, 3)); },
       "2\n+--1\n|  +--0\n|  +--|\n+--3\n"},
      {"link with empty right is insertMax", [] { return S::link(4, range(1, 3), IS()); },
       "2\n+--1\n+--3\n   +--|\n   +--4\n"},
      {"link descends the larger tree", [] { return S::link(0, IS(leaf(-1)), range(1, 7)); },
       "4\n+--0\n|  +---1\n|  +--2\n|     +--1\n|     +--3\n+--6\n   +--5\n   +--7\n"},
      {"merge of unequal trees", [] { return S::merge(leaf(0), range(1, 7)); },
       "4\n+--1\n|  +--0\n|  +--2\n|     +--|\n|     +--3\n+--6\n   +--5\n   +--7\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IS t = c.build();
    EXPECT_EQ(S::showTree(t), c.drawing);
    EXPECT_TRUE(S::validsize(t));
  }
}

TEST(SetTree, SingleRotationSharesTheOuterGrandchild) {
  IS ll = node(2, leaf(1), IS());
  IS single = S::balanceL(5, node(3, ll, leaf(4)), leaf(6));
  EXPECT_TRUE(single.left().same(ll));
  IS lr = node(3, IS(), leaf(4));
  IS dbl = S::balanceL(5, node(2, leaf(1), lr), leaf(6));
  EXPECT_FALSE(dbl.left().same(lr));
  EXPECT_FALSE(dbl.right().same(lr));
  EXPECT_EQ(dbl.element(), 3);
}

TEST(SetTree, LinkMergeSharing) {
  IS l = range(1, 3);
  IS r = range(7, 9);
  IS t = S::link(5, l, r);
  EXPECT_EQ(t.size(), 7);
  EXPECT_TRUE(t.left().same(l));
  EXPECT_TRUE(t.right().same(r));
  EXPECT_TRUE(S::merge(l, IS()).same(l));
  EXPECT_TRUE(S::merge(IS(), r).same(r));
  EXPECT_EQ(S::size(IS()), 0);
  EXPECT_FALSE(S::null(S::singleton<int, Lt<int>>(1)));
  EXPECT_EQ(IS().kind(), IS::Kind::Tip);
  EXPECT_EQ(leaf(1).kind(), IS::Kind::Bin);
}

TEST(SetTree, RotationOnBrokenSizesRaises) {
  // A node claiming ten elements without children: the rotation has nothing to rotate.
  IS liar = S::Bin(10, 5, IS(), IS());
  try {
    (void)S::balanceL(9, liar, leaf(20));
    FAIL() << "no error";
  } catch (const zelbase::Error& e) {
    EXPECT_STREQ(e.what(), "Failure in Data.Set.balanceL");
    EXPECT_TRUE(e.location().has_value());
  }
  try {
    (void)S::balanceR(0, leaf(-5), liar);
    FAIL() << "no error";
  } catch (const zelbase::Error& e) {
    EXPECT_STREQ(e.what(), "Failure in Data.Set.balanceR");
  }
}

// ---------------------------------------------------------------------------------------
// Tree printer

TEST(SetPrinter, WorkedDrawings) {
  struct Case {
    IS tree;
    bool hang, wide;
    const char* out;
  };
  IS three = node(2, leaf(1), leaf(3));
  IS seven = range(1, 7);
  IS lopsided = node(2, leaf(1), IS());
  const std::vector<Case> cases = {
      {three, true, false, "2\n+--1\n+--3\n"},
      {three, true, true, "2\n|\n+--1\n|\n+--3\n"},
      {three, false, false, "+--3\n2\n+--1\n"},
      {three, false, true, "+--3\n|\n2\n|\n+--1\n"},
      {seven, true, false, kSeven},
      {seven, true, true,
       "4\n|\n+--2\n|  |\n|  +--1\n|  |\n|  +--3\n|\n+--6\n   |\n   +--5\n   |\n   +--7\n"},
      {seven, false, false, "   +--7\n+--6\n|  +--5\n4\n|  +--3\n+--2\n   +--1\n"},
      {seven, false, true,
       "   +--7\n   |\n+--6\n|  |\n|  +--5\n|\n4\n|\n|  +--3\n|  |\n+--2\n   |\n   +--1\n"},
      {lopsided, true, false, "2\n+--1\n+--|\n"},
      {lopsided, false, false, "+--|\n2\n+--1\n"},
      {lopsided, true, true, "2\n|\n+--1\n|\n+--|\n"},
      {lopsided, false, true, "+--|\n|\n2\n|\n+--1\n"},
      {IS(), true, false, "|\n"},
      {IS(), true, true, "|\n"},
      {IS(), false, false, "|\n"},
      {IS(), false, true, "|\n"},
      {leaf(7), true, false, "7\n"},
      {leaf(7), true, true, "7\n"},
      {leaf(7), false, false, "7\n"},
      {leaf(7), false, true, "7\n"},
      {node(0, leaf(-1), IS()), true, false, "0\n+---1\n+--|\n"},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(S::showTreeWith(cases[i].hang, cases[i].wide, cases[i].tree), cases[i].out);
  }
  EXPECT_EQ(S::showTree(seven), kSeven);
}

// ---------------------------------------------------------------------------------------
// Validity checks

TEST(SetValid, EachCheckCatchesItsFault) {
  EXPECT_TRUE(S::valid(IS()));
  EXPECT_TRUE(S::valid(range(1, 100)));
  EXPECT_FALSE(S::balanced(node(5, node(2, leaf(1), IS()), IS())));  // 2 against 0
  EXPECT_TRUE(S::balanced(node(5, range(1, 3), leaf(6))));           // 3 against 1
  EXPECT_FALSE(S::balanced(node(5, S::fromDistinctAscList<int, Lt<int>>({1, 2, 3, 4}), leaf(6))));
  EXPECT_FALSE(S::ordered(node(2, leaf(2), IS())));                       // equal to its bound
  EXPECT_FALSE(S::ordered(node(4, node(2, leaf(1), leaf(5)), leaf(6))));  // 5 above 4 on the left
  EXPECT_FALSE(S::validsize(S::Bin(4, 2, leaf(1), leaf(3))));
  EXPECT_FALSE(S::valid(S::Bin(4, 2, leaf(1), leaf(3))));
  EXPECT_FALSE(S::valid(S::fromDistinctAscList<int, Lt<int>>({3, 2, 1})));  // unchecked precondition
}

// ---------------------------------------------------------------------------------------
// Builders

TEST(SetBuild, WorkedShapes) {
  struct Case {
    const char* name;
    IS set;
    const char* drawing;
  };
  const std::vector<Case> cases = {
      {"fromList []", S::fromList<int, Lt<int>>(std::vector<int>{}), "|\n"},
      {"fromList [1]", S::fromList<int, Lt<int>>({1}), "1\n"},
      {"fromList [2,1] (fallback)", S::fromList<int, Lt<int>>({2, 1}), "2\n+--1\n+--|\n"},
      {"fromList [1,2]", S::fromList<int, Lt<int>>({1, 2}), "1\n+--|\n+--2\n"},
      {"fromList [1,2,3]", S::fromList<int, Lt<int>>({1, 2, 3}), "2\n+--1\n+--3\n"},
      {"fromList [1..4]", S::fromList<int, Lt<int>>({1, 2, 3, 4}), "2\n+--1\n+--3\n   +--|\n   +--4\n"},
      {"fromList [1..7]", S::fromList<int, Lt<int>>({1, 2, 3, 4, 5, 6, 7}), kSeven},
      {"fromDistinctAscList [1..4]", S::fromDistinctAscList<int, Lt<int>>({1, 2, 3, 4}),
       "2\n+--1\n+--3\n   +--|\n   +--4\n"},
      {"fromDistinctAscList [1..5]", S::fromDistinctAscList<int, Lt<int>>({1, 2, 3, 4, 5}),
       "4\n+--2\n|  +--1\n|  +--3\n+--5\n"},
      {"fromDistinctAscList [1..7]", range(1, 7), kSeven},
      {"fromDistinctDescList [5..1]", S::fromDistinctDescList<int, Lt<int>>({5, 4, 3, 2, 1}),
       "2\n+--1\n+--4\n   +--3\n   +--5\n"},
      {"fromDistinctDescList [7..1]", S::fromDistinctDescList<int, Lt<int>>({7, 6, 5, 4, 3, 2, 1}), kSeven},
      {"fromAscList with runs", S::fromAscList<int, Lt<int>>({1, 1, 2, 3, 3, 3}), "2\n+--1\n+--3\n"},
      {"fromDescList with runs", S::fromDescList<int, Lt<int>>({3, 2, 2, 1}), "2\n+--1\n+--3\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(S::showTree(c.set), c.drawing);
    EXPECT_TRUE(S::valid(c.set));
  }
}

TEST(SetBuild, AscendingInputsAreBalancedAndPerfectWhereTheyCanBe) {
  for (int n : {1, 2, 3, 4, 7, 8, 15, 16, 31, 100, 1000}) {
    SCOPED_TRACE(n);
    std::vector<int> v(static_cast<std::size_t>(n));
    std::iota(v.begin(), v.end(), 1);
    IS a = S::fromList<int, Lt<int>>(v);
    IS b = S::fromDistinctAscList<int, Lt<int>>(v);
    std::vector<int> d(v.rbegin(), v.rend());
    IS c = S::fromDistinctDescList<int, Lt<int>>(d);
    for (const IS* s : {&a, &b, &c}) {
      EXPECT_TRUE(S::valid(*s));
      EXPECT_EQ(settest::elements(*s), v);
    }
    if (n == 7 || n == 15 || n == 31) {
      EXPECT_EQ(S::showTree(a), S::showTree(b));  // perfect trees
      EXPECT_EQ(a.left().size(), a.right().size());
    }
  }
}

TEST(SetBuild, BrokenRunsGiveTheSetOfOneByOneInsertion) {
  for (const std::vector<int>& v :
       {std::vector<int>{1, 2, 3, 5, 6, 4, 7}, std::vector<int>{1, 2, 3, 5, 4, 6},
        std::vector<int>{5, 1, 9, 2, 2, 8, 3}, std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 0}}) {
    IS byInsert;
    for (int x : v) byInsert = S::insert(x, byInsert);
    IS built = S::fromList<int, Lt<int>>(v);
    EXPECT_TRUE(S::valid(built));
    EXPECT_EQ(settest::elements(built), settest::elements(byInsert));
  }
}

TEST(SetBuild, WhichOfEqualElementsSurvives) {
  std::vector<Tagged> xs = {{1, 'a'}, {2, 'b'}, {3, 'c'}, {3, 'd'}, {4, 'e'}};
  EXPECT_EQ(settest::tags(S::fromList<Tagged, TaggedOrd>(xs)), "1:a 2:b 3:d 4:e");  // the last
  std::vector<Tagged> asc = {{1, 'a'}, {1, 'b'}, {2, 'c'}, {2, 'd'}, {2, 'e'}, {3, 'f'}};
  EXPECT_EQ(settest::tags(S::fromAscList<Tagged, TaggedOrd>(asc)), "1:a 2:c 3:f");  // the first
  std::vector<Tagged> desc = {{3, 'a'}, {2, 'b'}, {2, 'c'}, {1, 'd'}};
  EXPECT_EQ(settest::tags(S::fromDescList<Tagged, TaggedOrd>(desc)), "1:d 2:b 3:a");
  std::vector<Tagged> runs = {{1, 'a'}, {3, 'b'}, {2, 'c'}, {3, 'd'}, {1, 'e'}};
  EXPECT_EQ(settest::tags(S::fromList<Tagged, TaggedOrd>(runs)), "1:e 2:c 3:d");
  // fromListN ignores its count.
  EXPECT_EQ(settest::elements(S::fromListN<int, Lt<int>>(-3, std::vector<int>{3, 1, 2})),
            (std::vector<int>{1, 2, 3}));
}

TEST(SetBuild, LargeInputsDoNotRecursePerElement) {
  const int n = 100000;
  std::vector<int> up(n);
  std::iota(up.begin(), up.end(), 0);
  IS a = S::fromList<int, Lt<int>>(up);
  EXPECT_EQ(a.size(), n);
  EXPECT_TRUE(S::valid(a));
  std::vector<int> mixed(n);
  for (int i = 0; i < n; ++i) mixed[static_cast<std::size_t>(i)] = static_cast<int>((i * 7919LL) % n);
  IS b = S::fromList<int, Lt<int>>(mixed);
  EXPECT_EQ(b.size(), n);
  EXPECT_TRUE(S::valid(b));
  EXPECT_EQ(S::toAscList(b), up);
  std::vector<int> down(up.rbegin(), up.rend());
  EXPECT_EQ(S::toDescList(S::fromDistinctDescList<int, Lt<int>>(down)), down);
}

// ---------------------------------------------------------------------------------------
// Identity returns

TEST(SetIdentity, UnchangedResultsAreTheInputItself) {
  const IS t = range(1, 20);
  const IS evens = S::fromList<int, Lt<int>>({2, 4, 6, 8});
  struct Case {
    const char* name;
    std::function<IS()> op;
  };
  const std::vector<Case> cases = {
      {"insert of a stored element", [&] { return S::insert(7, t); }},
      {"insertR of an equal element", [&] { return S::insertR(7, t); }},
      {"delete of an absent element", [&] { return S::delete_(99, t); }},
      {"filter keeping everything", [&] { return S::filter([](int) { return true; }, t); }},
      {"partition, all true: first", [&] { return S::partition([](int) { return true; }, t).first; }},
      {"partition, all false: second", [&] { return S::partition([](int) { return false; }, t).second; }},
      {"union with a subset", [&] { return S::union_(t, evens); }},
      {"union with empty", [&] { return S::union_(t, IS()); }},
      {"union of empty with a larger set", [&] { return S::union_(IS(), t); }},
      {"union with one stored element", [&] { return S::union_(t, leaf(5)); }},
      {"intersection with a superset", [&] { return S::intersection(evens, t); }},
      {"intersection with an equal copy", [&] { return S::intersection(t, range(1, 20)); }},
      {"difference with a disjoint set", [&] { return S::difference(t, range(30, 40)); }},
      {"difference with empty", [&] { return S::difference(t, IS()); }},
      {"take of the size", [&] { return S::take(20, t); }},
      {"take beyond the size", [&] { return S::take(21, t); }},
      {"splitAt beyond the size", [&] { return S::splitAt(25, t).first; }},
      {"merge with empty", [&] { return S::merge(t, IS()); }},
      {"alterF keeping a present element",
       [&] { return S::alterF([](bool) { return zelbase::IdentityV<bool>{true}; }, 5, t).value; }},
      {"alterF keeping an absent element out",
       [&] { return S::alterF([](bool) { return zelbase::IdentityV<bool>{false}; }, 50, t).value; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IS r = c.op();
    EXPECT_TRUE(r.same(c.name == std::string("intersection with a superset") ? evens : t));
  }
  // The counter-cases: changes give new sets.
  EXPECT_FALSE(S::insert(21, t).same(t));
  EXPECT_FALSE(S::union_(t, S::fromList<int, Lt<int>>({0, 5})).same(t));
  const IS five = leaf(5);  // a one-element right side is inserted with insertR: a new set
  EXPECT_EQ(settest::elements(S::union_(IS(), five)), (std::vector<int>{5}));
  EXPECT_FALSE(S::union_(IS(), five).same(five));
}

TEST(SetIdentity, UnvisitedAndUnchangedSubtreesAreShared) {
  const IS t = range(1, 15);  // perfect: root 8, left 1..7, right 9..15
  IS noTen = S::filter([](int x) { return x != 10; }, t);
  EXPECT_TRUE(noTen.left().same(t.left()));
  EXPECT_TRUE(S::delete_(3, t).right().same(t.right()));
  EXPECT_TRUE(S::insert(100, t).left().same(t.left()));
  auto [lo, hi] = S::split(8, t);
  EXPECT_TRUE(lo.same(t.left()));
  EXPECT_TRUE(hi.same(t.right()));
  // The kept left subtree merged with an empty right part is that subtree itself.
  auto parts = S::partition([](int x) { return x < 8; }, t);
  EXPECT_TRUE(parts.first.same(t.left()));
  EXPECT_EQ(settest::elements(parts.second), (std::vector<int>{8, 9, 10, 11, 12, 13, 14, 15}));
}

TEST(SetIdentity, EqualButDistinctElementReplacesTheStoredOne) {
  TS t = S::fromList<Tagged, TaggedOrd>(std::vector<Tagged>{{1, 'a'}, {2, 'b'}, {3, 'c'}});
  TS r = S::insert(Tagged{2, 'z'}, t);
  EXPECT_FALSE(r.same(t));
  EXPECT_EQ(settest::tags(r), "1:a 2:z 3:c");
  EXPECT_TRUE(r.left().same(t.left()));
  EXPECT_TRUE(r.right().same(t.right()));
  TS kept = S::insertR(Tagged{2, 'z'}, t);
  EXPECT_TRUE(kept.same(t));
  // union keeps the first set's element; intersection stores the first set's elements.
  TS other = S::fromList<Tagged, TaggedOrd>(std::vector<Tagged>{{2, 'x'}, {3, 'y'}, {4, 'w'}});
  EXPECT_EQ(settest::tags(S::union_(t, other)), "1:a 2:b 3:c 4:w");
  EXPECT_EQ(settest::tags(S::intersection(other, t)), "2:x 3:y");
  EXPECT_EQ(S::lookupLE(Tagged{2, 'q'}, t)->tag, 'b');  // the stored element
}

// ---------------------------------------------------------------------------------------
// Order of client calls

TEST(SetCallOrder, SearchesAndBuilders) {
  const LS p7 = lrange(1, 7);
  struct Case {
    const char* name;
    std::function<void()> run;
    std::vector<std::string> log;
  };
  const std::vector<Case> cases = {
      {"insert", [&] { EXPECT_TRUE(S::insert(5, p7).same(p7)); }, {"cmp 5 4", "cmp 5 6", "cmp 5 5"}},
      {"member", [&] { EXPECT_FALSE(S::member(0, p7)); }, {"cmp 0 4", "cmp 0 2", "cmp 0 1"}},
      {"lookupLT", [&] { EXPECT_EQ(S::lookupLT(5, p7), 4); }, {"le 5 4", "le 5 6", "le 5 5"}},
      {"lookupGT", [&] { EXPECT_EQ(S::lookupGT(5, p7), 6); }, {"lt 5 4", "lt 5 6", "lt 5 5"}},
      {"lookupLE stops at equality", [&] { EXPECT_EQ(S::lookupLE(6, p7), 6); }, {"cmp 6 4", "cmp 6 6"}},
      {"lookupGE", [&] { EXPECT_EQ(S::lookupGE(0, p7), 1); }, {"cmp 0 4", "cmp 0 2", "cmp 0 1"}},
      {"findIndex", [&] { EXPECT_EQ(S::findIndex(3, p7), 2); }, {"cmp 3 4", "cmp 3 2", "cmp 3 3"}},
      {"fromList: run test, then insertion",
       [] {
         EXPECT_EQ((S::fromList<int, LogOrd>({1, 3, 2}).size()), 3);
       },
       {"ge 1 3", "ge 3 2", "cmp 3 1", "cmp 2 1", "cmp 2 3"}},
      {"fromAscList compares with the first of a run",
       [] {
         EXPECT_EQ((S::fromAscList<int, LogOrd>({1, 1, 1, 2}).size()), 2);
       },
       {"eq 1 1", "eq 1 1", "eq 1 2"}},
      {"union: right halves first",
       [] {
         EXPECT_EQ(S::union_(S::fromDistinctAscList<int, LogOrd>({2, 4, 6}),
                             S::fromDistinctAscList<int, LogOrd>({1, 3, 5, 7}))
                       .size(),
                   7);
       },
       {"cmp 4 3", "cmp 4 5", "cmp 6 7", "cmp 6 5", "cmp 2 1", "cmp 2 3"}},
      {"intersection: left halves first",
       [&] {
         EXPECT_EQ(S::intersection(S::fromDistinctAscList<int, LogOrd>({2, 4, 6}), p7).size(), 3);
       },
       {"cmp 4 4", "cmp 2 2", "cmp 6 6"}},
      {"difference: right halves first",
       [&] {
         EXPECT_EQ(S::difference(p7, S::fromDistinctAscList<int, LogOrd>({2, 4, 6})).size(), 4);
       },
       {"cmp 4 4", "cmp 6 6", "cmp 2 2"}},
      {"equality reads sizes first", [&] { EXPECT_FALSE(p7 == lrange(1, 6)); }, {}},
      {"equality, first set's element on the left",
       [] { EXPECT_TRUE(lrange(1, 2) == lrange(1, 2)); },
       {"eq 1 1", "eq 2 2"}},
      {"< compares the second list with the first",
       [] {
         EXPECT_TRUE(
             (S::fromDistinctAscList<int, LogOrd>({1, 2}) < S::fromDistinctAscList<int, LogOrd>({1, 3})));
       },
       {"cmp 1 1", "cmp 3 2"}},
      {"ordered uses lt and gt", [] { EXPECT_TRUE(S::valid(lrange(1, 3))); }, {"lt 1 2", "gt 3 2"}},
      {"disjoint of a singleton searches",
       [&] { EXPECT_FALSE(S::disjoint(S::singleton<int, LogOrd>(6), p7)); },
       {"cmp 6 4", "cmp 6 6"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    calls().clear();
    c.run();
    EXPECT_EQ(calls(), c.log);
  }
}

TEST(SetCallOrder, FromListRunBrokenInsideCreate) {
  // The rising run 1..5 is built bottom-up with one >= per neighbour pair; 7 >= 6 ends it
  // inside the second create, and 7 and 6 are then inserted with compare.
  calls().clear();
  LS s = S::fromList<int, LogOrd>({1, 2, 3, 4, 5, 7, 6});
  EXPECT_EQ(calls(), (std::vector<std::string>{"ge 1 2", "ge 2 3", "ge 3 4", "ge 4 5", "ge 5 7", "ge 7 6",
                                               "cmp 7 4", "cmp 7 5", "cmp 6 4", "cmp 6 5", "cmp 6 7"}));
  EXPECT_EQ(S::showTree(S::mapMonotonic<Lt<int>>([](int x) { return x; }, s)), kSeven);
}

TEST(SetCallOrder, PredicatesAndFunctions) {
  const IS p7 = range(1, 7);
  std::vector<int> seen;
  auto record = [&](int x) {
    seen.push_back(x);
    return x % 2 == 0;
  };
  (void)S::filter(record, p7);
  EXPECT_EQ(seen, (std::vector<int>{7, 5, 6, 3, 1, 2, 4}));  // right, left, node
  seen.clear();
  (void)S::partition(record, p7);
  EXPECT_EQ(seen, (std::vector<int>{1, 3, 2, 5, 7, 6, 4}));  // left, right, node
  seen.clear();
  auto below = [&](int x) {
    seen.push_back(x);
    return x < 6;
  };
  auto [u, v] = S::spanAntitone(below, p7);
  EXPECT_EQ(seen, (std::vector<int>{4, 6, 5}));
  EXPECT_EQ(settest::elements(u), (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(settest::elements(v), (std::vector<int>{6, 7}));
  EXPECT_TRUE(S::valid(u));
  EXPECT_TRUE(S::valid(v));
  EXPECT_EQ(settest::elements(S::takeWhileAntitone(below, p7)), settest::elements(u));
  EXPECT_EQ(settest::elements(S::dropWhileAntitone(below, p7)), settest::elements(v));
  seen.clear();
  (void)S::mapMonotonic<Lt<int>>(
      [&](int x) {
        seen.push_back(x);
        return x;
      },
      p7);
  EXPECT_EQ(seen, (std::vector<int>{4, 2, 1, 3, 6, 5, 7}));  // node, left, right
}

// ---------------------------------------------------------------------------------------
// Errors

TEST(SetErrors, ExactMessages) {
  const IS t = range(1, 5);
  struct Case {
    std::function<void()> run;
    const char* message;
    bool located;
  };
  const std::vector<Case> cases = {
      {[] { (void)S::findMin(IS()); }, "Set.findMin: empty set has no minimal element", true},
      {[] { (void)S::findMax(IS()); }, "Set.findMax: empty set has no maximal element", true},
      {[] { (void)S::minimum(IS()); }, "Set.findMin: empty set has no minimal element", true},
      {[] { (void)S::maximum(IS()); }, "Set.findMax: empty set has no maximal element", true},
      {[&] { (void)S::elemAt(-1, t); }, "Set.elemAt: index out of range", true},
      {[&] { (void)S::elemAt(5, t); }, "Set.elemAt: index out of range", true},
      {[&] { (void)S::deleteAt(5, t); }, "Set.deleteAt: index out of range", true},
      {[&] { (void)S::deleteAt(-1, t); }, "Set.deleteAt: index out of range", true},
      {[&] { (void)S::findIndex(9, t); }, "Set.findIndex: element is not in the set", true},
      {[] { S::deleteFindMin(IS()).first.force(); },
       "Set.deleteFindMin: can not return the minimal element of an empty set", true},
      {[] { S::deleteFindMax(IS()).first.force(); },
       "Set.deleteFindMax: can not return the maximal element of an empty set", true},
      {[] { (void)S::foldr1(std::plus<>{}, IS()); }, "foldr1: empty structure", false},
      {[] { (void)S::foldl1(std::plus<>{}, IS()); }, "foldl1: empty structure", false},
      {[] { (void)zelbase::stimes(0, S::MergeSet<int, Lt<int>>{IS()}); }, "stimes: positive multiplier expected",
       false},
      {[] { (void)zelbase::stimes(0, S::Intersection<int, Lt<int>>{IS()}); }, "stimes: positive multiplier expected",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    try {
      c.run();
      ADD_FAILURE() << "no error";
    } catch (const zelbase::Error& e) {
      EXPECT_STREQ(e.what(), c.message);
      EXPECT_EQ(e.location().has_value(), c.located);
    }
  }
  // deleteFindMin of the empty set returns without raising.
  auto [m, rest] = S::deleteFindMin(IS());
  EXPECT_TRUE(rest.isTip());
  EXPECT_FALSE(m.isEvaluated());
}

// ---------------------------------------------------------------------------------------
// Point and positional operations

TEST(SetPoint, NeighboursViewsAndToggles) {
  const IS t = S::fromList<int, Lt<int>>({10, 20, 30});
  EXPECT_EQ(S::lookupLT(10, t), std::nullopt);
  EXPECT_EQ(S::lookupLE(9, t), std::nullopt);
  EXPECT_EQ(S::lookupGT(30, t), std::nullopt);
  EXPECT_EQ(S::lookupGE(31, t), std::nullopt);
  EXPECT_EQ(S::lookupLT(20, t), 10);
  EXPECT_EQ(S::lookupGE(11, t), 20);
  EXPECT_EQ(S::lookupMin(t), 10);
  EXPECT_EQ(S::lookupMax(t), 30);
  EXPECT_EQ(S::lookupMin(IS()), std::nullopt);
  EXPECT_EQ(S::minView(IS()), std::nullopt);
  auto mv = S::maxView(t);
  ASSERT_TRUE(mv);
  EXPECT_EQ(mv->first, 30);
  EXPECT_EQ(settest::elements(mv->second), (std::vector<int>{10, 20}));
  auto dm = S::deleteFindMin(t);
  EXPECT_EQ(dm.first.force(), 10);
  EXPECT_EQ(settest::elements(S::deleteMin(t)), (std::vector<int>{20, 30}));
  EXPECT_EQ(settest::elements(S::deleteMax(t)), (std::vector<int>{10, 20}));
  EXPECT_TRUE(S::deleteMin(IS()).isTip());
  EXPECT_TRUE(S::delete_(5, leaf(5)).isTip());

  S::AlteredSet<int, Lt<int>> a = S::alteredSet(20, t);
  EXPECT_TRUE(a.isDeleted());
  EXPECT_EQ(settest::elements(a.set()), (std::vector<int>{10, 30}));
  S::AlteredSet<int, Lt<int>> b = S::alteredSet(25, t);
  EXPECT_TRUE(b.isInserted());
  EXPECT_EQ(settest::elements(b.set()), (std::vector<int>{10, 20, 25, 30}));
}

TEST(SetPoint, AlterFInContexts) {
  const IS t = S::fromList<int, Lt<int>>({1, 2, 3});
  auto flip = [](bool present) { return std::optional<bool>(!present); };
  auto removed = S::alterF(flip, 2, t);
  ASSERT_TRUE(removed);
  EXPECT_EQ(settest::elements(*removed), (std::vector<int>{1, 3}));
  auto added = S::alterF(flip, 5, t);
  EXPECT_EQ(settest::elements(*added), (std::vector<int>{1, 2, 3, 5}));
  EXPECT_FALSE(S::alterF([](bool) { return std::optional<bool>(); }, 2, t));
  // One effect, from f; the set comes back through a single fmap.
  auto rec = S::alterF([](bool p) { return zelbase::record(p ? "present" : "absent", true); }, 7, t);
  EXPECT_EQ(rec.log, (std::vector<std::string>{"absent"}));
  EXPECT_EQ(settest::elements(rec.value), (std::vector<int>{1, 2, 3, 7}));
  // A context that never uses the answer, with f taking the presence unforced: the tree is
  // not searched at all.
  const LS l = lrange(1, 7);
  calls().clear();
  auto c = S::alterF([](zelbase::Lazy<bool>) { return zelbase::Const<std::string, bool>{"k"}; }, 3, l);
  EXPECT_EQ(c.value, "k");
  EXPECT_TRUE(calls().empty());
  // Forcing the cell searches once.
  auto d = S::alterF([](zelbase::Lazy<bool> p) { return zelbase::IdentityV<bool>{!p.force()}; }, 3, l);
  EXPECT_EQ(calls(), (std::vector<std::string>{"cmp 3 4", "cmp 3 2", "cmp 3 3"}));
  EXPECT_EQ(d.value.size(), 6);
}

TEST(SetPositional, IndicesAndCuts) {
  const IS t = range(0, 9);
  EXPECT_EQ(S::findIndex(0, t), 0);
  EXPECT_EQ(S::findIndex(9, t), 9);
  EXPECT_EQ(S::lookupIndex(10, t), std::nullopt);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(S::elemAt(i, t), i);
    IS d = S::deleteAt(i, t);
    EXPECT_TRUE(S::valid(d));
    EXPECT_FALSE(S::member(i, d));
    EXPECT_EQ(d.size(), 9);
  }
  for (int i = -2; i <= 12; ++i) {
    SCOPED_TRACE(i);
    const int k = std::clamp(i, 0, 10);
    std::vector<int> all = settest::elements(t);
    std::vector<int> front(all.begin(), all.begin() + k);
    std::vector<int> back(all.begin() + k, all.end());
    IS a = S::take(i, t);
    IS b = S::drop(i, t);
    auto [c, d] = S::splitAt(i, t);
    EXPECT_EQ(settest::elements(a), front);
    EXPECT_EQ(settest::elements(b), back);
    EXPECT_EQ(settest::elements(c), front);
    EXPECT_EQ(settest::elements(d), back);
    for (const IS* s : {&a, &b, &c, &d}) EXPECT_TRUE(S::valid(*s));
  }
  EXPECT_TRUE(S::take(0, t).isTip());
  EXPECT_TRUE(S::drop(10, t).isTip());
  EXPECT_TRUE(S::splitAt(-1, t).second.same(t));
}

// ---------------------------------------------------------------------------------------
// Set algebra

TEST(SetAlgebra, SplitsAndTests) {
  const IS t = range(1, 9);
  auto [lo, hi] = S::split(5, t);
  EXPECT_EQ(settest::elements(lo), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(settest::elements(hi), (std::vector<int>{6, 7, 8, 9}));
  auto [l2, found, h2] = S::splitMember(5, t);
  EXPECT_TRUE(found);
  EXPECT_FALSE(std::get<1>(S::splitMember(50, t)));
  EXPECT_TRUE(S::splitRoot(IS()).empty());
  std::vector<IS> parts = S::splitRoot(leaf(3));
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_TRUE(parts[0].isTip());
  EXPECT_EQ(settest::elements(parts[1]), (std::vector<int>{3}));
  EXPECT_TRUE(parts[2].isTip());

  EXPECT_TRUE(S::isSubsetOf(IS(), t));
  EXPECT_TRUE(S::isSubsetOf(range(2, 4), t));
  EXPECT_FALSE(S::isSubsetOf(range(0, 4), t));
  EXPECT_FALSE(S::isProperSubsetOf(t, t));
  EXPECT_FALSE(S::isProperSubsetOf(IS(), IS()));
  EXPECT_TRUE(S::isProperSubsetOf(IS(), t));
  EXPECT_TRUE(S::disjoint(t, IS()));
  EXPECT_TRUE(S::disjoint(IS(), t));
  EXPECT_TRUE(S::disjoint(range(1, 3), range(4, 9)));
  EXPECT_FALSE(S::disjoint(range(1, 4), range(4, 9)));

  std::vector<IS> many = {range(1, 3), range(3, 6), range(10, 12)};
  EXPECT_EQ(settest::elements(S::unions(many)), (std::vector<int>{1, 2, 3, 4, 5, 6, 10, 11, 12}));
  EXPECT_EQ(settest::elements(S::intersections(zelbase::NonEmpty<IS>{range(1, 9), range(3, 12), range(0, 5)})),
            (std::vector<int>{3, 4, 5}));
}

TEST(SetAlgebra, IntersectionsStopAtAnEmptySet) {
  const LS big = lrange(1, 7);
  calls().clear();
  LS r = S::intersections(zelbase::NonEmpty<LS>{LS(), big, big});
  EXPECT_TRUE(r.isTip());
  EXPECT_TRUE(calls().empty());
}

TEST(SetAlgebra, ProductsUnionsAndPowerSets) {
  using CS = S::Set<char, Lt<char>>;
  const IS t = S::fromList<int, Lt<int>>({1, 2});
  const CS ab = S::fromList<char, Lt<char>>({'a', 'b'});
  auto prod = S::cartesianProduct(t, ab);
  EXPECT_EQ(zelbase::show(prod), "fromList [(1,'a'),(1,'b'),(2,'a'),(2,'b')]");
  EXPECT_TRUE(S::valid(prod));
  EXPECT_TRUE(S::cartesianProduct(t, CS()).isTip());
  auto one = S::cartesianProduct(range(1, 7), S::singleton<char, Lt<char>>('z'));
  EXPECT_EQ(
      S::showTreeWith(true, false, S::mapMonotonic<Lt<int>>([](const auto& p) { return p.first; }, one)),
      kSeven);  // the first set's shape
  auto big = S::cartesianProduct(range(1, 20), range(1, 15));
  EXPECT_EQ(big.size(), 300);
  EXPECT_TRUE(S::valid(big));

  auto du = S::disjointUnion(t, S::singleton<char, Lt<char>>('x'));
  EXPECT_EQ(zelbase::show(du), "fromList [Left 1,Left 2,Right 'x']");
  EXPECT_TRUE(S::valid(du));
  EXPECT_EQ(zelbase::show(S::disjointUnion(t, CS())), "fromList [Left 1,Left 2]");

  auto ps = S::powerSet(S::fromList<int, Lt<int>>({1, 2, 3}));
  EXPECT_EQ(zelbase::show(ps),
            "fromList [fromList [],fromList [1],fromList [1,2],fromList [1,2,3],fromList [1,3],"
            "fromList [2],fromList [2,3],fromList [3]]");
  EXPECT_TRUE(S::valid(ps));
  EXPECT_EQ(zelbase::show(S::powerSet(IS())), "fromList [fromList []]");
  auto ps10 = S::powerSet(range(1, 10));
  EXPECT_EQ(ps10.size(), 1024);
  EXPECT_TRUE(S::valid(ps10));
}

// ---------------------------------------------------------------------------------------
// Mapping

TEST(SetMap, MapKeepsTheResultOfTheLargerElement) {
  const IS t = range(1, 6);
  auto halves = S::map<Lt<int>>([](int x) { return x / 2; }, t);
  EXPECT_EQ(settest::elements(halves), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_TRUE(S::valid(halves));
  TS tagged = S::map<TaggedOrd>([](int x) { return Tagged{0, static_cast<char>('a' + x)}; }, t);
  EXPECT_EQ(settest::tags(tagged), "0:g");
  EXPECT_TRUE(S::map<Lt<int>>([](int x) { return x; }, IS()).isTip());
  EXPECT_TRUE(S::mapMonotonic<Lt<int>>([](int x) { return x; }, IS()).isTip());
  // A non-monotonic function keeps the shape and yields an invalid tree, nothing worse.
  IS bad = S::mapMonotonic<Lt<int>>([](int x) { return -x; }, range(1, 50));
  EXPECT_TRUE(S::balanced(bad));
  EXPECT_TRUE(S::validsize(bad));
  EXPECT_FALSE(S::valid(bad));
  EXPECT_EQ(S::insert(0, bad).size(), 51);
  EXPECT_EQ(S::union_(bad, range(1, 50)).size() > 0, true);
}

// ---------------------------------------------------------------------------------------
// Folds

TEST(SetFolds, OrderAndResults) {
  const IS t = range(1, 4);
  auto cons = [](int x, std::string acc) { return std::to_string(x) + "(" + acc + ")"; };
  auto snoc = [](std::string acc, int x) { return "(" + acc + ")" + std::to_string(x); };
  EXPECT_EQ(S::foldr(cons, std::string("z"), t), "1(2(3(4(z))))");
  EXPECT_EQ(S::foldr_(cons, std::string("z"), t), "1(2(3(4(z))))");
  EXPECT_EQ(S::fold(cons, std::string("z"), t), "1(2(3(4(z))))");
  EXPECT_EQ(S::foldl(snoc, std::string("z"), t), "((((z)1)2)3)4");
  EXPECT_EQ(S::foldl_(snoc, std::string("z"), t), "((((z)1)2)3)4");
  auto minus = [](int a, int b) { return a - b; };
  EXPECT_EQ(S::foldr1(minus, t), 1 - (2 - (3 - 4)));
  EXPECT_EQ(S::foldl1(minus, t), ((1 - 2) - 3) - 4);
  int called = 0;
  auto counting = [&](int a, int) {
    ++called;
    return a;
  };
  EXPECT_EQ(S::foldr1(counting, leaf(9)), 9);
  EXPECT_EQ(S::foldl1(counting, leaf(9)), 9);
  EXPECT_EQ(called, 0);
  EXPECT_EQ(S::sum(t), 10);
  EXPECT_EQ(S::product(t), 24);
  EXPECT_EQ(S::sum(IS()), 0);
  EXPECT_EQ(S::product(IS()), 1);
  EXPECT_EQ(S::length(t), 4);
  EXPECT_EQ(S::foldMap([](int x) { return zelbase::Sum<int>{x}; }, t).value, 10);
  EXPECT_EQ(S::foldMap_([](int x) { return std::to_string(x); }, t), "1234");
  EXPECT_EQ(S::foldMap([](int x) { return std::to_string(x); }, t), "1234");
  using StrS = S::Set<std::string, Lt<std::string>>;
  EXPECT_EQ(S::fold(S::fromList<std::string, Lt<std::string>>({"b", "a", "c"})), "abc");
  EXPECT_EQ(S::fold(StrS()), "");
  // elem searches with ==, wherever the element lies.
  IS scrambled = S::fromDistinctAscList<int, Lt<int>>({5, 1, 9, 3, 7});
  EXPECT_TRUE(S::elem(9, scrambled));
  EXPECT_FALSE(S::member(9, scrambled));
  EXPECT_FALSE(S::elem(4, scrambled));
}

TEST(SetFolds, RightFoldWithADeferredRestStopsEarly) {
  const IS t = range(1, 100000);
  int calls = 0;
  auto find = [&calls](int target) {
    return [&calls, target](int x, zelbase::Lazy<bool> rest) -> zelbase::Lazy<bool> {
      ++calls;
      if (x == target) return zelbase::Lazy<bool>(true);
      return rest;  // the rest, still deferred
    };
  };
  EXPECT_TRUE(S::foldr(find(3), false, t));
  EXPECT_EQ(calls, 3);
  calls = 0;
  EXPECT_FALSE(S::fold(find(-1), false, t));  // the whole set, without deep recursion
  EXPECT_EQ(calls, 100000);
  EXPECT_EQ(S::foldr([](int x, zelbase::Lazy<int> rest) { return x - rest.force(); }, 0, range(1, 4)),
            1 - (2 - (3 - (4 - 0))));
}

// ---------------------------------------------------------------------------------------
// Equality, ordering, iteration

TEST(SetCompare, EqualityAndOrdering) {
  const IS a = S::fromList<int, Lt<int>>({1, 2});
  const IS b = S::fromList<int, Lt<int>>({1, 2, 3});
  const IS c = S::fromList<int, Lt<int>>({2});
  const IS d = S::fromList<int, Lt<int>>({1, 3});
  EXPECT_TRUE((a == S::fromList<int, Lt<int>>({2, 1})));
  EXPECT_FALSE(a == b);
  EXPECT_TRUE(a != b);
  EXPECT_TRUE(a < b);
  EXPECT_TRUE(c > d);
  EXPECT_TRUE(a <= b);
  EXPECT_TRUE(b >= a);
  EXPECT_EQ(a <=> b, std::weak_ordering::less);
  EXPECT_EQ(c <=> d, std::weak_ordering::greater);
  EXPECT_EQ(IS() <=> IS(), std::weak_ordering::equivalent);
  EXPECT_EQ(S::liftCompare([](int x, int y) { return Lt<int>::compare(y, x); }, a, d), zelbase::GT);
  EXPECT_TRUE((S::liftEq([](int x, int y) { return x % 2 == y % 2; }, a, S::fromList<int, Lt<int>>({3, 4}))));
  using I = S::Intersection<int, Lt<int>>;
  EXPECT_TRUE((I{a} == I{S::fromList<int, Lt<int>>({1, 2})}));
  EXPECT_TRUE(I{a} < I{b});
}

TEST(SetIterate, AscendingIteration) {
  static_assert(std::ranges::forward_range<IS>);
  static_assert(std::forward_iterator<IS::const_iterator>);
  const IS t = range(1, 1000);
  int expect = 1;
  for (int x : t) EXPECT_EQ(x, expect++);
  EXPECT_EQ(expect, 1001);
  EXPECT_EQ(std::distance(t.begin(), t.end()), 1000);
  EXPECT_TRUE(IS().begin() == IS().end());
  auto it = t.begin();
  auto copy = it++;
  EXPECT_EQ(*copy, 1);
  EXPECT_EQ(*it, 2);
  EXPECT_EQ(S::toDescList(S::fromList<int, Lt<int>>({3, 1, 2})), (std::vector<int>{3, 2, 1}));
  EXPECT_EQ(S::elems(t), S::toList(t));
  EXPECT_TRUE(S::toAscList(IS()).empty());
  IS braced{5, 3, 4};
  EXPECT_EQ(settest::elements(braced), (std::vector<int>{3, 4, 5}));
}

// ---------------------------------------------------------------------------------------
// Text forms

TEST(SetText, ShowAndRead) {
  const IS t = S::fromList<int, Lt<int>>({1, 2});
  std::string out;
  zelbase::showsPrec(11, t, out);
  EXPECT_EQ(out, "(fromList [1,2])");
  out.clear();
  zelbase::showsPrec(10, t, out);
  EXPECT_EQ(out, "fromList [1,2]");
  EXPECT_EQ(zelbase::show(IS()), "fromList []");
  EXPECT_EQ(zelbase::show(S::fromList<int, Lt<int>>({-3, 4})), "fromList [-3,4]");
  EXPECT_EQ(zelbase::show(S::fromList<char, Lt<char>>({'b', 'a'})), "fromList \"ab\"");
  std::vector<IS> two = {leaf(1), leaf(2)};
  out.clear();
  zelbase::showList(two.begin(), two.end(), out);
  EXPECT_EQ(out, "[fromList [1],fromList [2]]");
  using I = S::Intersection<int, Lt<int>>;
  EXPECT_EQ(zelbase::show(I{t}), "Intersection {getIntersection = fromList [1,2]}");
  out.clear();
  zelbase::showsPrec(11, I{t}, out);
  EXPECT_EQ(out, "(Intersection {getIntersection = fromList [1,2]})");

  EXPECT_EQ(settest::elements(zelbase::read<IS>("fromList [3,1,2]")), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(settest::elements(zelbase::read<IS>(" ( fromList [ 3 , -1 ] ) ")), (std::vector<int>{-1, 3}));
  EXPECT_EQ(zelbase::reads<IS>(11, "(fromList [1])").size(), 1u);
  EXPECT_TRUE(zelbase::reads<IS>(11, "fromList [1]").empty());
  EXPECT_FALSE(zelbase::readMaybe<IS>("fromLis [1]"));
  EXPECT_FALSE(zelbase::readMaybe<IS>("fromList [1,"));
  for (const IS& s : {IS(), range(1, 50), S::fromList<int, Lt<int>>({-5, 0, 5})}) {
    IS back = zelbase::read<IS>(zelbase::show(s));
    EXPECT_TRUE(back == s);
    EXPECT_TRUE(S::valid(back));
  }
  using SS = S::Set<IS>;
  SS nested = S::powerSet(range(1, 3));
  EXPECT_TRUE(zelbase::read<SS>(zelbase::show(nested)) == nested);
}

TEST(SetText, LiftedForms) {
  auto showElem = [](int, int x, std::string& o) { o += "#" + std::to_string(x); };
  auto showElems = [](const std::vector<int>& xs, std::string& o) {
    o += '<';
    for (int x : xs) o += std::to_string(x) + ";";
    o += '>';
  };
  std::string out;
  S::liftShowsPrec(showElem, showElems, 11, S::fromList<int, Lt<int>>({2, 1}), out);
  EXPECT_EQ(out, "(fromList <1;2;>)");
  out.clear();
  S::liftShowList(showElem, showElems, std::vector<IS>{leaf(1), IS()}, out);
  EXPECT_EQ(out, "[fromList <1;>,fromList <>]");
}

// Nodes built by hand with sizes that lie: every operation stays defined (no overflow, no
// null access), though the results mean nothing.
TEST(SetRobust, HandBuiltSizesThatLie) {
  const std::int64_t big = std::numeric_limits<std::int64_t>::max();
  const std::vector<IS> liars = {S::Bin(big, 5, IS(), IS()), S::Bin(-7, 5, leaf(1), leaf(9)),
                                 S::Bin(big, 5, S::Bin(big, 2, IS(), IS()), S::Bin(big, 8, IS(), IS()))};
  for (const IS& t : liars) {
    EXPECT_FALSE(S::valid(t));
    for (auto op : std::vector<std::function<void()>>{
             [&] { (void)S::link(100, t, range(101, 110)); }, [&] { (void)S::merge(t, range(101, 110)); },
             [&] { (void)S::merge(range(-10, -1), t); }, [&] { (void)S::insert(3, t); },
             [&] { (void)S::delete_(5, t); }, [&] { (void)S::elemAt(big, t); },
             [&] { (void)S::elemAt(-big, t); }, [&] { (void)S::take(big, t); }, [&] { (void)S::drop(3, t); },
             [&] { (void)S::splitAt(2, t); }, [&] { (void)S::deleteAt(1, t); },
             [&] { (void)S::lookupIndex(9, t); }, [&] { (void)S::union_(t, range(1, 20)); },
             [&] { (void)S::difference(range(1, 20), t); }, [&] { (void)S::isSubsetOf(t, range(1, 20)); }}) {
      try {
        op();
      } catch (const zelbase::Error&) {
        // a rotation that finds nothing to rotate, or an index that runs off the tree
      }
    }
  }
}

TEST(SetDefaultOrdering, StandardTypes) {
  S::Set<int> ints{5, -2, 9, 5};
  EXPECT_EQ(zelbase::show(ints), "fromList [-2,5,9]");
  EXPECT_TRUE(S::valid(ints));
  EXPECT_TRUE((zelbase::read<S::Set<int>>("fromList [9,5,-2]") == ints));
  S::Set<std::string> words = S::fromList(std::vector<std::string>{"pear", "fig", "apple"});
  EXPECT_EQ(zelbase::show(words), "fromList [\"apple\",\"fig\",\"pear\"]");
  EXPECT_EQ(S::lookupGT(std::string("b"), words), "fig");
  auto pairs = S::cartesianProduct(ints, words);
  static_assert(std::is_same_v<decltype(pairs)::ordering, zelbase::Ord<std::pair<int, std::string>>>);
  EXPECT_EQ(pairs.size(), 9);
  EXPECT_TRUE(S::valid(pairs));
}

// ---------------------------------------------------------------------------------------
// Combination interfaces and deep evaluation

TEST(SetCombine, SemigroupAndMonoid) {
  const IS a = range(1, 3);
  const IS b = range(3, 5);
  EXPECT_EQ(settest::elements(zelbase::append(a, b)), (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(settest::elements(zelbase::sconcat(zelbase::NonEmpty<IS>{a, b, range(9, 9)})),
            (std::vector<int>{1, 2, 3, 4, 5, 9}));
  EXPECT_TRUE(zelbase::stimes(3, a).same(a));
  EXPECT_TRUE(zelbase::stimes(0, a).isTip());
  EXPECT_TRUE(zelbase::mempty<IS>().isTip());
  EXPECT_EQ(settest::elements(zelbase::mconcat(std::vector<IS>{a, b})), (std::vector<int>{1, 2, 3, 4, 5}));
  TS first = S::fromList<Tagged, TaggedOrd>(std::vector<Tagged>{{1, 'a'}});
  TS second = S::fromList<Tagged, TaggedOrd>(std::vector<Tagged>{{1, 'b'}, {2, 'c'}});
  EXPECT_EQ(settest::tags(zelbase::mconcat(std::vector<TS>{first, second})), "1:a 2:c");

  using I = S::Intersection<int, Lt<int>>;
  EXPECT_EQ(settest::elements(zelbase::append(I{range(1, 5)}, I{range(4, 9)}).getIntersection),
            (std::vector<int>{4, 5}));
  EXPECT_EQ(
      settest::elements(
          zelbase::sconcat(zelbase::NonEmpty<I>{I{range(1, 5)}, I{range(2, 9)}, I{range(0, 3)}}).getIntersection),
      (std::vector<int>{2, 3}));
  EXPECT_TRUE(zelbase::stimes(5, I{a}).getIntersection.same(a));
  using LI = S::Intersection<int, LogOrd>;
  calls().clear();
  EXPECT_TRUE(
      zelbase::sconcat(zelbase::NonEmpty<LI>{LI{}, LI{lrange(1, 3)}, LI{lrange(1, 3)}}).getIntersection.isTip());
  EXPECT_TRUE(calls().empty());

  using M = S::MergeSet<int, Lt<int>>;
  EXPECT_EQ(settest::elements(zelbase::append(M{range(1, 3)}, M{range(4, 6)}).getMergeSet),
            (std::vector<int>{1, 2, 3, 4, 5, 6}));
  M joined = zelbase::mconcat(std::vector<M>{M{range(1, 2)}, M{range(3, 4)}, M{range(5, 40)}});
  EXPECT_EQ(joined.getMergeSet.size(), 40);
  EXPECT_TRUE(S::valid(joined.getMergeSet));
  EXPECT_TRUE(zelbase::stimes(1, M{a}).getMergeSet.same(a));
  EXPECT_TRUE(zelbase::mempty<M>().getMergeSet.isTip());
  EXPECT_EQ(zelbase::sconcat(zelbase::NonEmpty<M>{M{range(1, 2)}, M{range(3, 3)}}).getMergeSet.size(), 3);
}

struct LazyOrd : zelbase::OrdFromCompare<LazyOrd, zelbase::Lazy<int>> {
  static zelbase::Ordering compare(const zelbase::Lazy<int>& a, const zelbase::Lazy<int>& b) {
    return Lt<int>::compare(a.force(), b.force());
  }
};

TEST(SetDeep, RnfForcesEveryElement) {
  int forced = 0;
  std::vector<zelbase::Lazy<int>> cells;
  for (int i = 0; i < 100; ++i)
    cells.push_back(zelbase::Lazy<int>::defer([&forced, i] {
      ++forced;
      return i;
    }));
  auto s = S::fromDistinctAscList<zelbase::Lazy<int>, LazyOrd>(cells);
  EXPECT_EQ(forced, 0);
  zelbase::rnf(s);
  EXPECT_EQ(forced, 100);
  EXPECT_TRUE(S::valid(s));
}

}  // namespace
