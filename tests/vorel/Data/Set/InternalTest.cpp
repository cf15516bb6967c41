// Shapes, identity returns, call order and errors of the ordered set.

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
using settest::calls;
using settest::kSeven;
using settest::leaf;
using settest::lrange;
using settest::node;
using settest::range;

// ---------------------------------------------------------------------------------------
// Rebalancing and joins

TEST(SetTree, RebalancingShapes) {
  // Each case pairs a direct tree construction with its showTree drawing. The drawing prints the
  // root, then the left child above the right one. A "|" marks an empty subtree. Deeper lines are
  // indented by "|  " under a child that has a later sibling, and by "   " under the last child.
  struct Case {
    const char* name;
    std::function<IS()> build;
    const char* drawing;
  };
  // The two "balanceL ... times" cases pin the rotation bound. A left side of 3 against a right
  // side of 1 keeps root 4, while 4 against 1 rotates.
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
    // validsize confirms that every node's stored size matches its real element count after the
    // rebalance.
    EXPECT_TRUE(S::validsize(t));
  }
}

// In the single rotation, root 3 comes up and ll stays its left child as the very same node. In
// the double rotation, lr's element 3 becomes the root, and its children are rebuilt into new
// nodes on both sides.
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

// Sides of 3 against 3 are balanced, so link puts l and r under 5 unchanged, and the test checks
// this with same. merge with an empty side returns the other side itself.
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

// Bin(10, ...) stores a size of 10 with no children. Against a one-element side, the sizes demand
// a rotation, but the node has no child to rotate, so the call raises.
TEST(SetTree, RotationOnBrokenSizesRaises) {
  // A node claiming ten elements without children: the rotation has nothing to rotate.
  IS liar = S::Bin(10, 5, IS(), IS());
  try {
    (void)S::balanceL(9, liar, leaf(20));
    FAIL() << "no error";
  } catch (const zelbase::Error& e) {
    EXPECT_STREQ(e.what(), "Failure in Data.Set.balanceL");
    // The error carries a source location in addition to its message.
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
  // hang true prints the root first. hang false prints the right side above the root and the left
  // side below it. wide adds a "|" line before each child. An empty tree and a single element
  // print the same under all four flag settings.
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
  // Tracing the index identifies which of the unnamed cases failed.
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(S::showTreeWith(cases[i].hang, cases[i].wide, cases[i].tree), cases[i].out);
  }
  // showTree is the hanging, narrow drawing, the same as the kSeven case above.
  EXPECT_EQ(S::showTree(seven), kSeven);
}

// ---------------------------------------------------------------------------------------
// Validity checks

TEST(SetValid, EachCheckCatchesItsFault) {
  // These cases fix the size bound: 3 against 1 is balanced, while 4 against 1 and 2 against 0 are
  // not.
  EXPECT_TRUE(S::valid(IS()));
  EXPECT_TRUE(S::valid(range(1, 100)));
  EXPECT_FALSE(S::balanced(node(5, node(2, leaf(1), IS()), IS())));  // 2 against 0
  EXPECT_TRUE(S::balanced(node(5, range(1, 3), leaf(6))));  // 3 against 1
  EXPECT_FALSE(S::balanced(node(5, S::fromDistinctAscList<int, Lt<int>>({1, 2, 3, 4}), leaf(6))));
  EXPECT_FALSE(S::ordered(node(2, leaf(2), IS())));  // equal to its bound
  EXPECT_FALSE(S::ordered(node(4, node(2, leaf(1), leaf(5)), leaf(6))));  // 5 above 4 on the left
  // The node says 4 while only 3 elements sit under it, so validsize fails, and valid fails with
  // it.
  EXPECT_FALSE(S::validsize(S::Bin(4, 2, leaf(1), leaf(3))));
  EXPECT_FALSE(S::valid(S::Bin(4, 2, leaf(1), leaf(3))));
  EXPECT_FALSE(S::valid(S::fromDistinctAscList<int, Lt<int>>({3, 2, 1})));  // unchecked precondition
}

// ---------------------------------------------------------------------------------------
// Builders

TEST(SetBuild, WorkedShapes) {
  // In each drawing the left child comes before the right one, and "|" marks an empty side.
  struct Case {
    const char* name;
    IS set;
    const char* drawing;
  };
  // In these cases, [2,1] is not rising, so fromList inserts one by one and 1 ends up under root
  // 2. fromDistinctAscList [1..5] and fromDistinctDescList [5..1] give mirrored shapes. Duplicate
  // runs collapse to one element each.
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

// For 7, 15 and 31 elements (2^k - 1), fromList and fromDistinctAscList must draw the same perfect
// tree with equal halves. For the other sizes, only validity and the element order are required.
TEST(SetBuild, AscendingInputsAreBalancedAndPerfectWhereTheyCanBe) {
  for (int n : {1, 2, 3, 4, 7, 8, 15, 16, 31, 100, 1000}) {
    SCOPED_TRACE(n);
    std::vector<int> v(static_cast<std::size_t>(n));
    std::iota(v.begin(), v.end(), 1);
    IS a = S::fromList<int, Lt<int>>(v);
    IS b = S::fromDistinctAscList<int, Lt<int>>(v);
    // The reversed copy feeds the descending builder, which must produce the same ascending
    // elements.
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

// The rising prefix breaks partway through each input, and some inputs contain duplicates. The
// built set must equal the set produced by inserting one element at a time.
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

// Among equal elements, fromList keeps the last one: 3:d, and in runs 1:e beats the earlier 1:a.
// fromAscList and fromDescList keep the first of each run, 2:c and 2:b.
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

// With 100000 elements, per-element recursion would run deep, and both a sorted input and a
// scrambled input must still build.
TEST(SetBuild, LargeInputsDoNotRecursePerElement) {
  const int n = 100000;
  std::vector<int> up(n);
  std::iota(up.begin(), up.end(), 0);
  IS a = S::fromList<int, Lt<int>>(up);
  EXPECT_EQ(a.size(), n);
  EXPECT_TRUE(S::valid(a));
  std::vector<int> mixed(n);
  // 7919 shares no factor with 100000 = 2^5 * 5^5, so i * 7919 mod n is a permutation of 0..n-1.
  // That is why toAscList(b) equals up.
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
  // Each operation below leaves its input unchanged and must return that very set, as checked with
  // same. The one exception is the intersection with a superset, which returns evens itself.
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
  // Here the union has the right elements but a different node from five.
  EXPECT_EQ(settest::elements(S::union_(IS(), five)), (std::vector<int>{5}));
  EXPECT_FALSE(S::union_(IS(), five).same(five));
}

// range(1, 15) has 8 at the root, 1..7 on the left and 9..15 on the right. Removing 10 touches
// only the right side, so the left side is returned as is. Splitting at the root 8 gives exactly
// its two children.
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

// Inserting an equal element with a different tag builds a new root holding 2:z, while both
// children are kept as the same nodes. insertR keeps the stored 2:b and returns t itself.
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
  // The lookup returns the stored 2:b, not the query 2:q.
  EXPECT_EQ(S::lookupLE(Tagged{2, 'q'}, t)->tag, 'b');  // the stored element
}

// ---------------------------------------------------------------------------------------
// Order of client calls

TEST(SetCallOrder, SearchesAndBuilders) {
  // p7 is perfect: root 4, then 2 and 6, then leaves 1, 3, 5 and 7. In lookupLT, 5 <= 4 fails so
  // the search goes right with 4 as the answer so far; 5 <= 6 and 5 <= 5 both go left and find
  // nothing lower, so 4 stands. lookupLE stops as soon as compare returns equal.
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
         // 1 >= 3 is false, so the run rises. 3 >= 2 ends it, leaving {1}. Then 3 is inserted
         // against 1, and 2 is inserted against 1 and then 3.
         EXPECT_EQ((S::fromList<int, LogOrd>({1, 3, 2}).size()), 3);
       },
       {"ge 1 3", "ge 3 2", "cmp 3 1", "cmp 2 1", "cmp 2 3"}},
      {"fromAscList compares with the first of a run",
       [] {
         // Each element is compared for equality with the first of its run, 1. 2 then starts a new
         // run.
         EXPECT_EQ((S::fromAscList<int, LogOrd>({1, 1, 1, 2}).size()), 2);
       },
       {"eq 1 1", "eq 1 1", "eq 1 2"}},
      {"union: right halves first",
       [] {
         // The second set is split around the first set's root 4, comparing 3 and then 5. The 6
         // comparisons come before the 2 ones, so the right halves are united first.
         EXPECT_EQ(S::union_(S::fromDistinctAscList<int, LogOrd>({2, 4, 6}),
                             S::fromDistinctAscList<int, LogOrd>({1, 3, 5, 7}))
                       .size(),
                   7);
       },
       {"cmp 4 3", "cmp 4 5", "cmp 6 7", "cmp 6 5", "cmp 2 1", "cmp 2 3"}},
      {"intersection: left halves first",
       [&] {
         // Root 4 of the first set is looked up in p7 first, then the left side 2, then the right
         // side 6.
         EXPECT_EQ(S::intersection(S::fromDistinctAscList<int, LogOrd>({2, 4, 6}), p7).size(), 3);
       },
       {"cmp 4 4", "cmp 2 2", "cmp 6 6"}},
      {"difference: right halves first",
       [&] {
         // The second set's root 4 comes first, then its right side 6, then its left side 2.
         EXPECT_EQ(S::difference(p7, S::fromDistinctAscList<int, LogOrd>({2, 4, 6})).size(), 4);
       },
       {"cmp 4 4", "cmp 6 6", "cmp 2 2"}},
      {"equality reads sizes first", [&] { EXPECT_FALSE(p7 == lrange(1, 6)); }, {}},
      {"equality, first set's element on the left",
       [] { EXPECT_TRUE(lrange(1, 2) == lrange(1, 2)); },
       {"eq 1 1", "eq 2 2"}},
      {"< compares the second list with the first",
       [] {
         // 1 against 1 is equal and moves on. 3 from the second set against 2 decides the result.
         EXPECT_TRUE(
             (S::fromDistinctAscList<int, LogOrd>({1, 2}) < S::fromDistinctAscList<int, LogOrd>({1, 3})));
       },
       {"cmp 1 1", "cmp 3 2"}},
      {"ordered uses lt and gt", [] { EXPECT_TRUE(S::valid(lrange(1, 3))); }, {"lt 1 2", "gt 3 2"}},
      {"disjoint of a singleton searches",
       [&] { EXPECT_FALSE(S::disjoint(S::singleton<int, LogOrd>(6), p7)); },
       {"cmp 6 4", "cmp 6 6"}},
  };
  // Clearing the log before each run makes the comparison cover only that case's calls.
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
  // The run 1..5 becomes a tree rooted at 4. 7 is inserted against 4 and 5, then 6 against 4, 5
  // and 7.
  LS s = S::fromList<int, LogOrd>({1, 2, 3, 4, 5, 7, 6});
  EXPECT_EQ(calls(), (std::vector<std::string>{"ge 1 2", "ge 2 3", "ge 3 4", "ge 4 5", "ge 5 7", "ge 7 6",
                                               "cmp 7 4", "cmp 7 5", "cmp 6 4", "cmp 6 5", "cmp 6 7"}));
  // Mapping with the identity under Lt keeps the elements, and the drawing shows the result is the
  // perfect seven-element shape kSeven.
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
  // Only one path is visited: 4 < 6 sends the search right, 6 fails and sends it left, and 5
  // holds. So the split falls between 5 and 6.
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
  // Each case gives the exact message and whether the error carries a source location. minimum and
  // maximum raise the findMin and findMax messages. For the five-element t, only indexes 0..4 are
  // valid, so both -1 and 5 raise. The fold and stimes errors have no location.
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

}  // namespace
