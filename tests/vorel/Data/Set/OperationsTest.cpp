// Point queries, positions, the set algebra, folds, comparison, iteration and text forms of
// the ordered set.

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
// Point and positional operations

TEST(SetPoint, NeighboursViewsAndToggles) {
  const IS t = S::fromList<int, Lt<int>>({10, 20, 30});
  // Each of these probes lies at or past an end of {10,20,30}: nothing is strictly below 10,
  // nothing is at or below 9, nothing is strictly above 30 and nothing is at or above 31, so all
  // four give nullopt.
  EXPECT_EQ(S::lookupLT(10, t), std::nullopt);
  EXPECT_EQ(S::lookupLE(9, t), std::nullopt);
  EXPECT_EQ(S::lookupGT(30, t), std::nullopt);
  EXPECT_EQ(S::lookupGE(31, t), std::nullopt);
  // The strict lookup skips an equal element: lookupLT(20) gives 10. lookupGE(11) gives 20, the
  // first element that is not below 11.
  EXPECT_EQ(S::lookupLT(20, t), 10);
  EXPECT_EQ(S::lookupGE(11, t), 20);
  EXPECT_EQ(S::lookupMin(t), 10);
  EXPECT_EQ(S::lookupMax(t), 30);
  // An empty set has no minimum and no view, so both answers are nullopt rather than an error.
  EXPECT_EQ(S::lookupMin(IS()), std::nullopt);
  EXPECT_EQ(S::minView(IS()), std::nullopt);
  // maxView splits the set into its largest element and the remaining set.
  auto mv = S::maxView(t);
  ASSERT_TRUE(mv);
  EXPECT_EQ(mv->first, 30);
  EXPECT_EQ(settest::elements(mv->second), (std::vector<int>{10, 20}));
  // deleteFindMin hands back the minimum as a lazy cell, so it is forced here to read the 10.
  auto dm = S::deleteFindMin(t);
  EXPECT_EQ(dm.first.force(), 10);
  EXPECT_EQ(settest::elements(S::deleteMin(t)), (std::vector<int>{20, 30}));
  EXPECT_EQ(settest::elements(S::deleteMax(t)), (std::vector<int>{10, 20}));
  // Deleting from an empty set gives an empty set, and deleting the only element of a one-node
  // tree leaves a Tip.
  EXPECT_TRUE(S::deleteMin(IS()).isTip());
  EXPECT_TRUE(S::delete_(5, leaf(5)).isTip());

  // alteredSet flips membership. Here 20 is present, so it is removed and the result reports
  // isDeleted; below, 25 is absent, so it is added and the result reports isInserted.
  S::AlteredSet<int, Lt<int>> a = S::alteredSet(20, t);
  EXPECT_TRUE(a.isDeleted());
  EXPECT_EQ(settest::elements(a.set()), (std::vector<int>{10, 30}));
  S::AlteredSet<int, Lt<int>> b = S::alteredSet(25, t);
  EXPECT_TRUE(b.isInserted());
  EXPECT_EQ(settest::elements(b.set()), (std::vector<int>{10, 20, 25, 30}));
}

TEST(SetPoint, AlterFInContexts) {
  const IS t = S::fromList<int, Lt<int>>({1, 2, 3});
  // flip returns the negated presence inside optional. alterF keeps the element when f's answer is
  // true and drops it when it is false, so a present 2 is removed and an absent 5 is added.
  auto flip = [](bool present) { return std::optional<bool>(!present); };
  auto removed = S::alterF(flip, 2, t);
  ASSERT_TRUE(removed);
  EXPECT_EQ(settest::elements(*removed), (std::vector<int>{1, 3}));
  auto added = S::alterF(flip, 5, t);
  EXPECT_EQ(settest::elements(*added), (std::vector<int>{1, 2, 3, 5}));
  // When f returns an empty optional, the whole result is empty: the context's failure carries
  // through instead of a set.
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
  // For range(0,9), an element's zero-based rank equals its value. lookupIndex gives nullopt for
  // 10 because 10 is not in the set.
  EXPECT_EQ(S::findIndex(0, t), 0);
  EXPECT_EQ(S::findIndex(9, t), 9);
  EXPECT_EQ(S::lookupIndex(10, t), std::nullopt);
  // In 0..9 the element at index i is i itself. Each deleteAt must therefore remove exactly that
  // value and leave a valid tree of 9.
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(S::elemAt(i, t), i);
    IS d = S::deleteAt(i, t);
    EXPECT_TRUE(S::valid(d));
    EXPECT_FALSE(S::member(i, d));
    EXPECT_EQ(d.size(), 9);
  }
  // The counts run from -2 to 12 to cover negative and past-the-end cuts. k clamps each count into
  // 0..10 to build the expected halves: i = -2 gives an empty front and the whole back, and i = 12
  // gives the whole front and an empty back.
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
  // The extreme cuts give Tips. The second half of splitAt(-1) is compared with same, not merely
  // by its elements.
  EXPECT_TRUE(S::take(0, t).isTip());
  EXPECT_TRUE(S::drop(10, t).isTip());
  EXPECT_TRUE(S::splitAt(-1, t).second.same(t));
}

// ---------------------------------------------------------------------------------------
// Set algebra

TEST(SetAlgebra, SplitsAndTests) {
  const IS t = range(1, 9);
  // split drops the pivot from both halves, so 5 appears in neither. splitMember also reports
  // whether the pivot was present.
  auto [lo, hi] = S::split(5, t);
  EXPECT_EQ(settest::elements(lo), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(settest::elements(hi), (std::vector<int>{6, 7, 8, 9}));
  auto [l2, found, h2] = S::splitMember(5, t);
  EXPECT_TRUE(found);
  EXPECT_FALSE(std::get<1>(S::splitMember(50, t)));
  // splitRoot of an empty set gives no pieces. For a single node it gives three: the empty left
  // subtree, the root as a singleton, and the empty right subtree.
  EXPECT_TRUE(S::splitRoot(IS()).empty());
  std::vector<IS> parts = S::splitRoot(leaf(3));
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_TRUE(parts[0].isTip());
  EXPECT_EQ(settest::elements(parts[1]), (std::vector<int>{3}));
  EXPECT_TRUE(parts[2].isTip());

  // The empty set is a subset of everything and a proper subset of any non-empty set. A set is
  // never a proper subset of itself, and this includes two empty sets.
  EXPECT_TRUE(S::isSubsetOf(IS(), t));
  EXPECT_TRUE(S::isSubsetOf(range(2, 4), t));
  EXPECT_FALSE(S::isSubsetOf(range(0, 4), t));
  EXPECT_FALSE(S::isProperSubsetOf(t, t));
  EXPECT_FALSE(S::isProperSubsetOf(IS(), IS()));
  EXPECT_TRUE(S::isProperSubsetOf(IS(), t));
  EXPECT_TRUE(S::disjoint(t, IS()));
  EXPECT_TRUE(S::disjoint(IS(), t));
  // The two ranges touch at 4 in the second pair, so that pair is not disjoint.
  EXPECT_TRUE(S::disjoint(range(1, 3), range(4, 9)));
  EXPECT_FALSE(S::disjoint(range(1, 4), range(4, 9)));

  // unions merges duplicates, so the 3 shared by the first two ranges appears once. intersections
  // of 1..9, 3..12 and 0..5 leaves 3..5.
  std::vector<IS> many = {range(1, 3), range(3, 6), range(10, 12)};
  EXPECT_EQ(settest::elements(S::unions(many)), (std::vector<int>{1, 2, 3, 4, 5, 6, 10, 11, 12}));
  EXPECT_EQ(settest::elements(S::intersections(zelbase::NonEmpty<IS>{range(1, 9), range(3, 12), range(0, 5)})),
            (std::vector<int>{3, 4, 5}));
}

TEST(SetAlgebra, IntersectionsStopAtAnEmptySet) {
  const LS big = lrange(1, 7);
  calls().clear();
  // The first set is empty, so the result is empty. The empty log shows that the two large sets
  // were never compared against anything.
  LS r = S::intersections(zelbase::NonEmpty<LS>{LS(), big, big});
  EXPECT_TRUE(r.isTip());
  EXPECT_TRUE(calls().empty());
}

TEST(SetAlgebra, ProductsUnionsAndPowerSets) {
  using CS = S::Set<char, Lt<char>>;
  const IS t = S::fromList<int, Lt<int>>({1, 2});
  const CS ab = S::fromList<char, Lt<char>>({'a', 'b'});
  // Pairs come out in lexicographic order, first by the int and then by the char. A product with
  // an empty side is a Tip.
  auto prod = S::cartesianProduct(t, ab);
  EXPECT_EQ(zelbase::show(prod), "fromList [(1,'a'),(1,'b'),(2,'a'),(2,'b')]");
  EXPECT_TRUE(S::valid(prod));
  EXPECT_TRUE(S::cartesianProduct(t, CS()).isTip());
  // Pairing 1..7 with the single 'z' keeps seven pairs. Projecting back to the first components
  // with mapMonotonic keeps the tree's shape, and that shape matches kSeven, the tree of 1..7
  // rooted at 4.
  auto one = S::cartesianProduct(range(1, 7), S::singleton<char, Lt<char>>('z'));
  EXPECT_EQ(
      S::showTreeWith(true, false, S::mapMonotonic<Lt<int>>([](const auto& p) { return p.first; }, one)),
      kSeven);  // the first set's shape
  // The sizes multiply: 20 × 15 = 300.
  auto big = S::cartesianProduct(range(1, 20), range(1, 15));
  EXPECT_EQ(big.size(), 300);
  EXPECT_TRUE(S::valid(big));

  // The left elements are tagged Left and the right ones Right, and every Left sorts before every
  // Right.
  auto du = S::disjointUnion(t, S::singleton<char, Lt<char>>('x'));
  EXPECT_EQ(zelbase::show(du), "fromList [Left 1,Left 2,Right 'x']");
  EXPECT_TRUE(S::valid(du));
  EXPECT_EQ(zelbase::show(S::disjointUnion(t, CS())), "fromList [Left 1,Left 2]");

  // There are 2^3 = 8 subsets, ordered by set comparison over ascending elements. That is why
  // [1,2,3] comes before [1,3], and why the empty set comes first.
  auto ps = S::powerSet(S::fromList<int, Lt<int>>({1, 2, 3}));
  EXPECT_EQ(zelbase::show(ps),
            "fromList [fromList [],fromList [1],fromList [1,2],fromList [1,2,3],fromList [1,3],"
            "fromList [2],fromList [2,3],fromList [3]]");
  EXPECT_TRUE(S::valid(ps));
  // The power set of the empty set has one member, the empty set. For ten elements it has 2^10 =
  // 1024.
  EXPECT_EQ(zelbase::show(S::powerSet(IS())), "fromList [fromList []]");
  auto ps10 = S::powerSet(range(1, 10));
  EXPECT_EQ(ps10.size(), 1024);
  EXPECT_TRUE(S::valid(ps10));
}

// ---------------------------------------------------------------------------------------
// Mapping

TEST(SetMap, MapKeepsTheResultOfTheLargerElement) {
  const IS t = range(1, 6);
  // Halving 1..6 gives 0,1,1,2,2,3, and the collisions collapse to {0,1,2,3}.
  auto halves = S::map<Lt<int>>([](int x) { return x / 2; }, t);
  EXPECT_EQ(settest::elements(halves), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_TRUE(S::valid(halves));
  // Every image has key 0, so all six elements collide. The tags run from 'b' for 1 to 'g' for 6,
  // and the survivor is 'g', which comes from 6, the largest source element.
  TS tagged = S::map<TaggedOrd>([](int x) { return Tagged{0, static_cast<char>('a' + x)}; }, t);
  EXPECT_EQ(settest::tags(tagged), "0:g");
  EXPECT_TRUE(S::map<Lt<int>>([](int x) { return x; }, IS()).isTip());
  EXPECT_TRUE(S::mapMonotonic<Lt<int>>([](int x) { return x; }, IS()).isTip());
  // A non-monotonic function keeps the shape and yields an invalid tree, nothing worse.
  IS bad = S::mapMonotonic<Lt<int>>([](int x) { return -x; }, range(1, 50));
  // Negating reverses the keys inside an unchanged shape, so balance and sizes still check out
  // while ordering fails. insert and union_ must still return a tree: 0 is new, so the insert
  // gives 51 elements.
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
  // cons and snoc write the nesting so that the association order is visible. Right folds nest to
  // the right from 1, and left folds nest to the left from the seed z.
  auto cons = [](int x, std::string acc) { return std::to_string(x) + "(" + acc + ")"; };
  auto snoc = [](std::string acc, int x) { return "(" + acc + ")" + std::to_string(x); };
  EXPECT_EQ(S::foldr(cons, std::string("z"), t), "1(2(3(4(z))))");
  EXPECT_EQ(S::foldr_(cons, std::string("z"), t), "1(2(3(4(z))))");
  EXPECT_EQ(S::fold(cons, std::string("z"), t), "1(2(3(4(z))))");
  EXPECT_EQ(S::foldl(snoc, std::string("z"), t), "((((z)1)2)3)4");
  EXPECT_EQ(S::foldl_(snoc, std::string("z"), t), "((((z)1)2)3)4");
  auto minus = [](int a, int b) { return a - b; };
  // foldr1 computes 1-(2-(3-4)) = -2, and foldl1 computes ((1-2)-3)-4 = -8. These use the first or
  // last element as the seed.
  EXPECT_EQ(S::foldr1(minus, t), 1 - (2 - (3 - 4)));
  EXPECT_EQ(S::foldl1(minus, t), ((1 - 2) - 3) - 4);
  // called counts how often the function runs. On a one-element set, both foldr1 and foldl1 return
  // that element without calling the function even once.
  int called = 0;
  auto counting = [&](int a, int) {
    ++called;
    return a;
  };
  EXPECT_EQ(S::foldr1(counting, leaf(9)), 9);
  EXPECT_EQ(S::foldl1(counting, leaf(9)), 9);
  EXPECT_EQ(called, 0);
  // sum of 1..4 is 10 and product is 24. On an empty set they give the identities 0 and 1.
  EXPECT_EQ(S::sum(t), 10);
  EXPECT_EQ(S::product(t), 24);
  EXPECT_EQ(S::sum(IS()), 0);
  EXPECT_EQ(S::product(IS()), 1);
  EXPECT_EQ(S::length(t), 4);
  // foldMap combines the mapped values through their monoid: Sum adds them to 10, and strings
  // concatenate in ascending order to "1234".
  EXPECT_EQ(S::foldMap([](int x) { return zelbase::Sum<int>{x}; }, t).value, 10);
  EXPECT_EQ(S::foldMap_([](int x) { return std::to_string(x); }, t), "1234");
  EXPECT_EQ(S::foldMap([](int x) { return std::to_string(x); }, t), "1234");
  using StrS = S::Set<std::string, Lt<std::string>>;
  // fold with no function joins the elements themselves through their monoid. The strings appear
  // in sorted order as "abc", and an empty set gives "".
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
    // The step takes the rest of the fold as a deferred cell. By returning that cell unforced, or
    // true on a match, it lets the fold stop without visiting later elements.
    return [&calls, target](int x, zelbase::Lazy<bool> rest) -> zelbase::Lazy<bool> {
      ++calls;
      if (x == target) return zelbase::Lazy<bool>(true);
      return rest;  // the rest, still deferred
    };
  };
  // Only 1, 2 and 3 are visited: at 3 the step returns true and never forces the rest.
  EXPECT_TRUE(S::foldr(find(3), false, t));
  EXPECT_EQ(calls, 3);
  calls = 0;
  // Since -1 never matches, every one of the 100000 elements is visited once. Each step hands the
  // deferred rest along.
  EXPECT_FALSE(S::fold(find(-1), false, t));  // the whole set, without deep recursion
  EXPECT_EQ(calls, 100000);
  // A step that forces the rest at once behaves as an ordinary right fold: 1-(2-(3-(4-0))) = -2.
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
  // Equality ignores the order in which the elements were given. Ordering compares ascending
  // elements lexicographically: {1,2} is a prefix of {1,2,3}, so it is less, and {2} beats {1,3}
  // because 2 > 1 in the first position.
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
  // With the comparison reversed, the first elements 1 and 1 tie, and then 2 against 3 gives GT.
  EXPECT_EQ(S::liftCompare([](int x, int y) { return Lt<int>::compare(y, x); }, a, d), zelbase::GT);
  // The equivalence here is parity, and 1~3 (both odd) and 2~4 (both even) pair up position by
  // position.
  EXPECT_TRUE((S::liftEq([](int x, int y) { return x % 2 == y % 2; }, a, S::fromList<int, Lt<int>>({3, 4}))));
  using I = S::Intersection<int, Lt<int>>;
  EXPECT_TRUE((I{a} == I{S::fromList<int, Lt<int>>({1, 2})}));
  EXPECT_TRUE(I{a} < I{b});
}

TEST(SetIterate, AscendingIteration) {
  // These checks confirm at compile time that the set is a forward range with forward iterators.
  static_assert(std::ranges::forward_range<IS>);
  static_assert(std::forward_iterator<IS::const_iterator>);
  const IS t = range(1, 1000);
  int expect = 1;
  for (int x : t) EXPECT_EQ(x, expect++);
  EXPECT_EQ(expect, 1001);
  EXPECT_EQ(std::distance(t.begin(), t.end()), 1000);
  EXPECT_TRUE(IS().begin() == IS().end());
  // Post-increment returns the old position, so copy still reads 1 after it has moved on to 2.
  auto it = t.begin();
  auto copy = it++;
  EXPECT_EQ(*copy, 1);
  EXPECT_EQ(*it, 2);
  // toDescList gives the elements largest first. elems and toList give the same ascending list.
  EXPECT_EQ(S::toDescList(S::fromList<int, Lt<int>>({3, 1, 2})), (std::vector<int>{3, 2, 1}));
  EXPECT_EQ(S::elems(t), S::toList(t));
  EXPECT_TRUE(S::toAscList(IS()).empty());
  // The braced initializer sorts the elements as it builds the set.
  IS braced{5, 3, 4};
  EXPECT_EQ(settest::elements(braced), (std::vector<int>{3, 4, 5}));
}

// ---------------------------------------------------------------------------------------
// Text forms

TEST(SetText, ShowAndRead) {
  const IS t = S::fromList<int, Lt<int>>({1, 2});
  std::string out;
  // At precedence 11 the output is wrapped in parentheses, as an argument to a function would be;
  // at 10 it is not.
  zelbase::showsPrec(11, t, out);
  EXPECT_EQ(out, "(fromList [1,2])");
  out.clear();
  zelbase::showsPrec(10, t, out);
  EXPECT_EQ(out, "fromList [1,2]");
  EXPECT_EQ(zelbase::show(IS()), "fromList []");
  EXPECT_EQ(zelbase::show(S::fromList<int, Lt<int>>({-3, 4})), "fromList [-3,4]");
  // A set of chars prints its elements as one string literal, "ab", rather than as a list of
  // characters.
  EXPECT_EQ(zelbase::show(S::fromList<char, Lt<char>>({'b', 'a'})), "fromList \"ab\"");
  std::vector<IS> two = {leaf(1), leaf(2)};
  out.clear();
  zelbase::showList(two.begin(), two.end(), out);
  EXPECT_EQ(out, "[fromList [1],fromList [2]]");
  using I = S::Intersection<int, Lt<int>>;
  // Intersection prints in record syntax, and takes parentheses at precedence 11 like the set
  // does.
  EXPECT_EQ(zelbase::show(I{t}), "Intersection {getIntersection = fromList [1,2]}");
  out.clear();
  zelbase::showsPrec(11, I{t}, out);
  EXPECT_EQ(out, "(Intersection {getIntersection = fromList [1,2]})");

  // read accepts extra whitespace and enclosing parentheses, and sorts the elements it reads.
  EXPECT_EQ(settest::elements(zelbase::read<IS>("fromList [3,1,2]")), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(settest::elements(zelbase::read<IS>(" ( fromList [ 3 , -1 ] ) ")), (std::vector<int>{-1, 3}));
  // At precedence 11, reads accepts only the parenthesised form. A misspelled name or an
  // unfinished list gives no parse.
  EXPECT_EQ(zelbase::reads<IS>(11, "(fromList [1])").size(), 1u);
  EXPECT_TRUE(zelbase::reads<IS>(11, "fromList [1]").empty());
  EXPECT_FALSE(zelbase::readMaybe<IS>("fromLis [1]"));
  EXPECT_FALSE(zelbase::readMaybe<IS>("fromList [1,"));
  // Each set round-trips through show and read to an equal, valid set. The nested power set below
  // checks the same for sets of sets.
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
  // The element list is rendered by showElems, which receives the elements in ascending order.
  // That is why {2,1} prints as <1;2;>, and why showElem's "#" never appears.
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
  // big is the int64 maximum, and -7 is a negative size. Both are stored directly in Bin nodes.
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
      // A zelbase::Error is accepted as an outcome. Any other exception, or a crash, fails the
      // test.
      try {
        op();
      } catch (const zelbase::Error&) {
        // a rotation that finds nothing to rotate, or an index that runs off the tree
      }
    }
  }
}

TEST(SetDefaultOrdering, StandardTypes) {
  // The default ordering collapses the duplicate 5 and sorts strings lexicographically.
  // lookupGT("b") gives "fig", because "apple" < "b" < "fig".
  S::Set<int> ints{5, -2, 9, 5};
  EXPECT_EQ(zelbase::show(ints), "fromList [-2,5,9]");
  EXPECT_TRUE(S::valid(ints));
  EXPECT_TRUE((zelbase::read<S::Set<int>>("fromList [9,5,-2]") == ints));
  S::Set<std::string> words = S::fromList(std::vector<std::string>{"pear", "fig", "apple"});
  EXPECT_EQ(zelbase::show(words), "fromList [\"apple\",\"fig\",\"pear\"]");
  EXPECT_EQ(S::lookupGT(std::string("b"), words), "fig");
  auto pairs = S::cartesianProduct(ints, words);
  // The product's ordering type is zelbase::Ord over the pair, and 3 × 3 = 9 pairs.
  static_assert(std::is_same_v<decltype(pairs)::ordering, zelbase::Ord<std::pair<int, std::string>>>);
  EXPECT_EQ(pairs.size(), 9);
  EXPECT_TRUE(S::valid(pairs));
}

// ---------------------------------------------------------------------------------------
// Combination interfaces and deep evaluation

TEST(SetCombine, SemigroupAndMonoid) {
  const IS a = range(1, 3);
  const IS b = range(3, 5);
  // For plain sets, append and the concatenations take unions. stimes(3, a) gives back a itself,
  // while a count of 0 gives the empty set.
  EXPECT_EQ(settest::elements(zelbase::append(a, b)), (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(settest::elements(zelbase::sconcat(zelbase::NonEmpty<IS>{a, b, range(9, 9)})),
            (std::vector<int>{1, 2, 3, 4, 5, 9}));
  EXPECT_TRUE(zelbase::stimes(3, a).same(a));
  EXPECT_TRUE(zelbase::stimes(0, a).isTip());
  EXPECT_TRUE(zelbase::mempty<IS>().isTip());
  EXPECT_EQ(settest::elements(zelbase::mconcat(std::vector<IS>{a, b})), (std::vector<int>{1, 2, 3, 4, 5}));
  TS first = S::fromList<Tagged, TaggedOrd>(std::vector<Tagged>{{1, 'a'}});
  TS second = S::fromList<Tagged, TaggedOrd>(std::vector<Tagged>{{1, 'b'}, {2, 'c'}});
  // Key 1 occurs in both sets, and the combined set keeps 'a' from the first one.
  EXPECT_EQ(settest::tags(zelbase::mconcat(std::vector<TS>{first, second})), "1:a 2:c");

  using I = S::Intersection<int, Lt<int>>;
  // Intersection's append intersects: {1..5} ∩ {4..9} = {4,5}, and {1..5} ∩ {2..9} ∩ {0..3} =
  // {2,3}.
  EXPECT_EQ(settest::elements(zelbase::append(I{range(1, 5)}, I{range(4, 9)}).getIntersection),
            (std::vector<int>{4, 5}));
  EXPECT_EQ(
      settest::elements(
          zelbase::sconcat(zelbase::NonEmpty<I>{I{range(1, 5)}, I{range(2, 9)}, I{range(0, 3)}}).getIntersection),
      (std::vector<int>{2, 3}));
  EXPECT_TRUE(zelbase::stimes(5, I{a}).getIntersection.same(a));
  using LI = S::Intersection<int, LogOrd>;
  // With an empty first intersection, sconcat must return empty without running any LogOrd
  // comparison.
  calls().clear();
  EXPECT_TRUE(
      zelbase::sconcat(zelbase::NonEmpty<LI>{LI{}, LI{lrange(1, 3)}, LI{lrange(1, 3)}}).getIntersection.isTip());
  EXPECT_TRUE(calls().empty());

  using M = S::MergeSet<int, Lt<int>>;
  // MergeSet joins sets whose ranges follow each other. Sizes add up: 2 + 2 + 36 = 40 and 2 + 1 =
  // 3.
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
  // Comparing two cells forces both of them.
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
  // fromDistinctAscList builds the set without comparing, so no cell is forced yet. rnf then
  // forces all 100, each counted once.
  auto s = S::fromDistinctAscList<zelbase::Lazy<int>, LazyOrd>(cells);
  EXPECT_EQ(forced, 0);
  zelbase::rnf(s);
  EXPECT_EQ(forced, 100);
  EXPECT_TRUE(S::valid(s));
}

}  // namespace
