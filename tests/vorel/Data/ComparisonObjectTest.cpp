// A standard comparison object type as the ordering of Set and Map: taken as
// zelbase::OrdBy of it, so the container behaves exactly as with the adapter.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "zelbase/Ord.hpp"
#include "vorel/Data/Map.hpp"
#include "vorel/Data/Map/Merge/Lazy.hpp"
#include "vorel/Data/Map/Strict.hpp"
#include "vorel/Data/Set.hpp"

namespace Set = vorel::Data::Set;
namespace Map = vorel::Data::Map;

namespace vorel_Data_ComparisonObjectTest {

using Desc = std::greater<int>;
using DescBy = zelbase::OrdBy<Desc>;

// Strings by length only: strings of one length are equivalent.
constexpr auto byLength = [](const std::string& a, const std::string& b) { return a.size() < b.size(); };
using ByLength = decltype(byLength);

// A comparison object of the element type counts as an ordering policy, and PolicyFor wraps it as
// OrdBy of it while leaving a policy such as Ord<int> or DescBy unchanged. So Set<int, Desc> and
// Set<int, DescBy> resolve to one ordering policy.
static_assert(zelbase::OrderingPolicy<Desc, int>);
static_assert(zelbase::OrderingPolicy<std::less<>, std::string>);
static_assert(zelbase::OrderingPolicy<ByLength, std::string>);
static_assert(std::is_same_v<zelbase::PolicyFor<Desc, int>, DescBy>);
static_assert(std::is_same_v<zelbase::PolicyFor<zelbase::Ord<int>, int>, zelbase::Ord<int>>);
static_assert(std::is_same_v<zelbase::PolicyFor<DescBy, int>, DescBy>);
// Neither a policy nor a comparison object of the element type.
static_assert(!zelbase::OrderingPolicy<std::hash<int>, int>);
// A comparison object over another element type is rejected, as is a type such as int that cannot
// be called at all.
static_assert(!zelbase::OrderingPolicy<std::less<std::string>, int>);
static_assert(!zelbase::OrderingPolicy<int, int>);

// Copies the elements in iteration order, so comparing two results checks the order as well as the
// contents.
template <class S>
std::vector<int> items(const S& s) {
  return std::vector<int>(s.begin(), s.end());
}

// The same random updates on a set ordered by the comparison object, one ordered by the
// adapter and std::set: the same elements in the same order, the same answers, valid trees.
TEST(ComparisonObject, SetBehavesAsWithTheAdapter) {
  // The fixed seed makes the run repeatable. Values in -50..50 repeat often, so inserts meet
  // present elements and deletes meet absent ones.
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> val(-50, 50);
  Set::Set<int, Desc> a;
  Set::Set<int, DescBy> b;
  std::set<int, Desc> model;
  for (int step = 0; step < 400; ++step) {
    const int x = val(rng);
    // One step in three deletes and two insert, so the set is expected to be non-empty when the
    // loop ends, which the later findMin and elemAt calls need.
    if (step % 3 == 2) {
      a = Set::delete_(x, a);
      b = Set::delete_(x, b);
      model.erase(x);
    } else {
      a = Set::insert(x, a);
      // a is passed as an lvalue and b as an rvalue, so both argument forms of insert are run
      // against the same model.
      b = Set::insert(x, std::move(b));
      model.insert(x);
    }
    // std::set with std::greater iterates from the largest int down, so items(a) must run
    // descending too.
    ASSERT_EQ(items(a), std::vector<int>(model.begin(), model.end()));
    ASSERT_EQ(items(b), items(a));
    const int y = val(rng);
    EXPECT_EQ(Set::member(y, a), model.count(y) == 1);
    // Under the descending order, "less than y" means greater as an int.
    EXPECT_EQ(Set::lookupLT(y, a), Set::lookupLT(y, b));
    EXPECT_EQ(Set::lookupGE(y, a), Set::lookupGE(y, b));
    // Under std::greater, lower_bound gives the first element e with !(e > y), that is the largest
    // int <= y. Example: with {5, 2, -1} and y = 3, both sides give 2.
    const auto ge = model.lower_bound(y);
    EXPECT_EQ(Set::lookupGE(y, a), ge == model.end() ? std::nullopt : std::optional<int>(*ge));
  }
  ASSERT_TRUE(Set::valid(a));
  ASSERT_FALSE(model.empty());
  // The minimum under Desc is the largest int, and the model's last element (the smallest int)
  // sits at index size - 1. Example: {9, 4, 0} gives findMin 9 and findIndex(0) = 2.
  EXPECT_EQ(Set::findMin(a), *model.begin());
  EXPECT_EQ(Set::elemAt(0, a), *model.begin());
  EXPECT_EQ(Set::findIndex(*model.rbegin(), a), static_cast<std::int64_t>(model.size()) - 1);

  // 100 and -100 lie outside -50..50, so they are never in a. The expected difference below holds
  // only if 0 and 3 are in a after this seeded run.
  const auto other = Set::fromList<int, Desc>(std::vector<int>{100, 0, -100, 3});
  const auto u = Set::union_(a, other);
  EXPECT_TRUE(Set::valid(u));
  EXPECT_EQ(Set::findMin(u), 100);
  EXPECT_EQ(Set::findMax(u), -100);
  EXPECT_EQ(items(Set::difference(u, a)), (std::vector<int>{100, -100}));
  // split excludes 0 itself: lo holds what comes before 0 in Desc order (ints > 0) and hi what
  // comes after (ints < 0).
  const auto [lo, hi] = Set::split(0, u);
  for (int x : lo) EXPECT_GT(x, 0);
  for (int x : hi) EXPECT_LT(x, 0);
  // The Asc and Desc names are relative to the set's ordering. fromDescList takes ascending ints,
  // fromAscList takes descending ints, and both merge the repeated 1, giving 5, 1, -2.
  EXPECT_EQ(items(Set::fromDescList<int, Desc>(std::vector<int>{-2, 1, 1, 5})), (std::vector<int>{5, 1, -2}));
  EXPECT_EQ(items(Set::fromAscList<int, Desc>(std::vector<int>{5, 1, 1, -2})), (std::vector<int>{5, 1, -2}));

  // Even the printed text must not reveal whether the ordering was given as the comparison object
  // or as its adapter.
  std::ostringstream out;
  out << Set::fromList<int, Desc>(std::vector<int>{1, 3, 2});
  std::ostringstream outBy;
  outBy << Set::fromList<int, DescBy>(std::vector<int>{1, 3, 2});
  EXPECT_EQ(out.str(), outBy.str());
}

// ByLength makes "bb" and "cc" one element, so four inputs give size 3. "zz" is a member because a
// length-2 string is present, and the second set, with lengths 1, 2 and 3, compares equal.
TEST(ComparisonObject, EquivalenceIsTheComparisonObjects) {
  // Equal-length strings are one element; == of sets uses the same equivalence.
  const auto s = Set::fromList<std::string, ByLength>(std::vector<std::string>{"bb", "a", "cc", "ddd"});
  EXPECT_EQ(s.size(), 3);
  EXPECT_TRUE(Set::member("zz", s));
  EXPECT_TRUE((s == Set::fromList<std::string, ByLength>(std::vector<std::string>{"x", "yy", "zzz"})));
  EXPECT_TRUE(Set::valid(s));

  // A transparent comparison object over strings.
  const auto t = Set::fromList<std::string, std::less<>>(std::vector<std::string>{"b", "a", "c"});
  // Under std::less<> the strings sort lexicographically, so the next element after "a" is "b".
  EXPECT_EQ(Set::lookupGT("a", t), "b");
}

TEST(ComparisonObject, MapBehavesAsWithTheAdapter) {
  // Keys in -30..30 repeat, so insertWith often combines with an existing value and deletes often
  // find their key.
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> key(-30, 30);
  Map::Map<int, std::string, Desc> a;
  Map::Map<int, std::string, DescBy> b;
  std::map<int, std::string, Desc> model;
  for (int step = 0; step < 300; ++step) {
    const int k = key(rng);
    const std::string v = std::to_string(step);
    // One step in four deletes. a is moved into delete_ while b is passed as an lvalue.
    if (step % 4 == 3) {
      a = Map::delete_(k, std::move(a));
      b = Map::delete_(k, b);
      model.erase(k);
    } else {
      // The combiner receives (new, old) and builds old + "," + new, matching the model's append.
      // Example: a key inserted at steps 2 and 5 holds "2,5".
      a = Map::insertWith([](const std::string& n, const std::string& o) { return o + "," + n; }, k, v, a);
      b = Map::insertWith([](const std::string& n, const std::string& o) { return o + "," + n; }, k, v, b);
      auto [it, fresh] = model.try_emplace(k, v);
      if (!fresh) it->second += "," + v;
    }
    const int q = key(rng);
    // The query key is drawn independently, so both the present and the absent branch are checked
    // against std::map.
    const auto got = Map::lookupForced(q, a);
    const auto want = model.find(q);
    ASSERT_EQ(got.has_value(), want != model.end());
    if (got) {
      EXPECT_EQ(*got, want->second);
    }
    // Under Desc, LE q gives the smallest int key >= q. Example: with keys 7, 3, -2 and q = 4, the
    // answer is 7. Only the keys are compared between the two orderings.
    const auto le = Map::lookupLEForced(q, a);
    const auto leBy = Map::lookupLEForced(q, b);
    ASSERT_EQ(le.has_value(), leBy.has_value());
    if (le) {
      EXPECT_EQ(le->first, leBy->first);
    }
  }
  // Iterating the map yields key-value pairs in Desc order, matching std::map with std::greater
  // entry by entry.
  std::vector<std::pair<int, std::string>> seen;
  for (const auto& [k, v] : a) seen.emplace_back(k, v);
  EXPECT_EQ(seen, (std::vector<std::pair<int, std::string>>(model.begin(), model.end())));
  EXPECT_TRUE(Map::valid(a));
  EXPECT_EQ(Map::keys(a), Map::keys(b));
  // keysSet keeps the map's ordering, so its element order equals keys(a), and restricting a to
  // its own keys keeps every entry.
  const Set::Set<int, Desc> ks = Map::keysSet(a);
  EXPECT_EQ(items(ks), Map::keys(a));
  EXPECT_EQ(Map::restrictKeys(a, ks).size(), a.size());

  // 100 cannot be a key of a (keys stay within -30..30), so it is the largest key of u and its
  // value "y" comes from c.
  const auto c = Map::fromList<int, std::string, Desc>(std::vector<std::pair<int, std::string>>{{1, "x"}, {100, "y"}});
  const auto u = Map::union_(c, a);
  EXPECT_TRUE(Map::valid(u));
  EXPECT_EQ(Map::findMin(u).first, 100);
  EXPECT_EQ(Map::lookupMinForced(u)->second, "y");

  namespace MS = vorel::Data::Map::Strict;
  // Key 1 appears twice; + is commutative, so both maps hold 11 whatever the combining order. Only
  // the key order differs: 2 then 1 under Desc.
  const auto s = MS::fromListWith([](int x, int y) { return x + y; },
                                  std::vector<std::pair<int, int>>{{1, 1}, {2, 2}, {1, 10}});
  const auto sd = MS::fromListWith<int, int, Desc>([](int x, int y) { return x + y; },
                                                   std::vector<std::pair<int, int>>{{1, 1}, {2, 2}, {1, 10}});
  EXPECT_EQ(MS::find(1, sd), MS::find(1, s));
  EXPECT_EQ(Map::keys(sd), (std::vector<int>{2, 1}));
}

// The operations of both containers, run under one ordering O and written out: the
// comparison object and its adapter must give the same text. This also instantiates every
// walk with the comparison object as the container's ordering.
template <class O>
std::string setOperations() {
  // All output goes into one stream, so any difference in any result changes the final text.
  std::ostringstream out;
  // s repeats 5, so it holds seven elements; t shares 8 and -7 with s, so intersection, difference
  // and disjoint all have non-trivial answers.
  const auto s = Set::fromList<int, O>(std::vector<int>{5, -3, 8, 0, 12, -7, 5, 1});
  const auto t = Set::fromList<int, O>(std::vector<int>{8, 2, -7, 40});
  out << s << t << Set::insert(3, s) << Set::delete_(8, s) << Set::member(0, s) << Set::notMember(0, s);
  // value_or(99) prints an absent lookup as 99 instead of failing, so missing answers are also
  // compared.
  out << Set::lookupLT(1, s).value_or(99) << Set::lookupGT(1, s).value_or(99) << Set::lookupLE(2, s).value_or(99)
      << Set::lookupGE(2, s).value_or(99) << *Set::lookupMin(s) << *Set::lookupMax(s) << Set::findMin(s)
      << Set::findMax(s) << Set::deleteMin(s) << Set::deleteMax(s) << Set::minView(s)->first << Set::maxView(s)->first;
  out << Set::union_(s, t) << Set::unions(std::vector{s, t, s}) << Set::difference(s, t) << Set::intersection(s, t)
      << Set::disjoint(s, t) << Set::isSubsetOf(Set::delete_(5, s), s) << Set::isProperSubsetOf(s, s);
  out << Set::filter([](int x) { return x % 2 == 0; }, s) << Set::partition([](int x) { return x > 0; }, s).first;
  // l holds the elements before 1 and r those after; m tells whether 1 itself is present, which it
  // is.
  const auto [l, m, r] = Set::splitMember(1, s);
  out << Set::split(2, s).first << l << m << r << Set::splitAt(3, s).second << Set::take(2, s) << Set::drop(2, s);
  out << Set::elemAt(2, s) << Set::findIndex(0, s) << Set::lookupIndex(4, s).value_or(-1) << Set::deleteAt(1, s);
  out << Set::map([](int x) { return x / 2; }, s) << Set::mapMonotonic([](int x) { return 2 * x; }, s);
  out << Set::foldr([](int x, int acc) { return acc * 3 + x; }, 0, s) << Set::size(s);
  for (int x : Set::toList(s)) out << x << ';';
  for (int x : Set::toDescList(s)) out << x << ';';
  out << Set::fromDescList<int, O>(Set::toDescList(s)) << Set::fromAscList<int, O>(Set::toAscList(s))
      << Set::fromDistinctAscList<int, O>(Set::toAscList(s)) << Set::fromDistinctDescList<int, O>(Set::toDescList(s));
  // t has four elements, so cartesianProduct(t, t) and powerSet(t) both have 16, and
  // disjointUnion(s, t) has 7 + 4 = 11.
  out << Set::cartesianProduct(t, t).size() << Set::disjointUnion(s, t).size() << Set::powerSet(t).size();
  // Under Desc, x > 0 holds on a prefix of the set and fails on the rest, which is the shape these
  // antitone walks expect.
  out << Set::takeWhileAntitone([](int x) { return x > 0; }, s) << Set::dropWhileAntitone([](int x) { return x > 0; }, s)
      << Set::spanAntitone([](int x) { return x > 4; }, s).second;
  out << (s == t) << (s < t) << (s <= Set::insert(100, s)) << Set::valid(s) << Set::showTree(s);
  // The functor is std::optional: the lambda always returns a value, so value() is present, and
  // flipping membership of 5 removes it from s.
  out << Set::powerSet(t) << Set::alterF([](bool b) { return std::optional<bool>(!b); }, 5, s).value();
  return out.str();
}

template <class O>
std::string mapOperations() {
  namespace MS = vorel::Data::Map::Strict;
  namespace MM = vorel::Data::Map::Merge::Lazy;
  std::ostringstream out;
  using M = Map::Map<int, int, O>;
  const auto plus = [](int a, int b) { return a + b; };
  // m has keys 5, -3, 8, 0, 12; n combines its two values for 8 into 40, leaving keys 8, 2, -9.
  // The only shared key is 8.
  const M m = Map::fromList<int, int, O>(std::vector<std::pair<int, int>>{{5, 1}, {-3, 2}, {8, 3}, {0, 4}, {12, 5}});
  const M n = Map::fromListWith<int, int, O>(plus, std::vector<std::pair<int, int>>{{8, 10}, {2, 20}, {8, 30}, {-9, 40}});
  out << m << n << Map::insert(3, 9, m) << Map::insertWith(plus, 5, 7, m) << Map::delete_(8, m)
      << Map::adjust([](int v) { return -v; }, 0, m) << Map::update([](int) { return std::optional<int>(); }, 5, m)
      << Map::alter([](std::optional<int> v) { return v ? std::optional<int>(*v + 1) : std::optional<int>(6); }, 1, m)
      << Map::insertLookupWithKey([](int, int a, int b) { return a * b; }, 5, 3, m).second
      << Map::updateLookupWithKey([](int, int v) { return std::optional<int>(v * 2); }, 5, m).second;
  // 99 is absent, so findWithDefault yields -1. Under Desc, LT 5 gives key 8 and GE 6 gives key 5;
  // ascending gives other keys, so the text depends on O.
  out << Map::find(5, m) << Map::findWithDefault(-1, 99, m) << *Map::lookupForced(0, m)
      << Map::lookupLTForced(5, m)->first << Map::lookupGEForced(6, m)->first << Map::findMin(m).first
      << Map::findMax(m).first << Map::deleteMin(m) << Map::deleteMax(m) << Map::updateMin([](int v) { return std::optional<int>(v + 1); }, m)
      << Map::minViewWithKey(m)->force().first.first << Map::deleteFindMin(m).second;
  // Indices follow the ordering: under Desc the keys run 12, 8, 5, 0, -3, so findIndex(0) is 3,
  // while ascending it is 1.
  out << Map::findIndex(0, m) << Map::lookupIndex(12, m).value_or(-1) << Map::elemAt(1, m).first
      << Map::updateAt([](int, int v) { return std::optional<int>(v + 100); }, 2, m) << Map::deleteAt(0, m) << Map::take(2, m)
      << Map::drop(2, m) << Map::splitAt(2, m).first << Map::split(4, m).second << std::get<0>(Map::splitLookup(5, m));
  out << Map::union_(m, n) << Map::unionWith(plus, m, n) << Map::unions(std::vector{m, n}) << Map::difference(m, n)
      << Map::differenceWith([](int a, int b) { return std::optional<int>(a - b); }, m, n) << Map::intersection(m, n)
      << Map::intersectionWith(plus, m, n) << Map::withoutKeys(m, Map::keysSet(n)) << Map::restrictKeys(m, Map::keysSet(n))
      << Map::disjoint(m, n) << Map::isSubmapOf(Map::delete_(5, m), m) << Map::compose(m, n);
  // m-only keys are kept, n-only keys dropped, and the shared key 8 gets 3 * 40 = 120.
  out << Map::mergeWithKey([](int, int a, int b) { return std::optional<int>(a - b); }, [](const M& x) { return x; },
                           [](const M& x) { return x; }, m, n)
      << MM::merge(MM::preserveMissing(), MM::dropMissing(), MM::zipWithMatched([](int, int a, int b) { return a * b; }), m, n);
  out << Map::map([](int v) { return v * 2; }, m) << Map::mapWithKey([](int k, int v) { return k + v; }, m)
      << Map::mapMaybe([](int v) { return v > 2 ? std::optional<int>(v) : std::nullopt; }, m)
      << Map::filter([](int v) { return v % 2 == 1; }, m) << Map::filterWithKey([](int k, int) { return k > 0; }, m)
      << Map::partition([](int v) { return v > 2; }, m).second << Map::mapAccum([](int a, int v) { return std::pair(a + v, a); }, 0, m).second
      << Map::mapKeysWith<O>(
             plus, [](int k) { return k / 4; }, m)
      << Map::mapKeysMonotonic<O>([](int k) { return k * 2; }, m)
      << Map::spanAntitone([](int k) { return k > 4; }, m).first << Map::takeWhileAntitone([](int k) { return k > 4; }, m);
  out << Map::foldrWithKey([](int k, int v, int acc) { return acc * 7 + k * v; }, 0, m) << Map::size(m);
  for (int k : Map::keys(m)) out << k << ';';
  for (const auto& e : Map::toDescList(m)) out << e.first << ';';
  // The repeated key 4 in the first list is collapsed into a single entry.
  out << Map::fromAscList<int, int, O>(std::vector<std::pair<int, int>>{{9, 1}, {4, 2}, {4, 3}})
      << Map::fromDescList<int, int, O>(std::vector<std::pair<int, int>>{{-1, 1}, {4, 2}})
      << Map::fromDistinctAscList<int, int, O>(std::vector<std::pair<int, int>>{{9, 1}, {4, 2}})
      << Map::fromSet([](int k) { return k * k; }, Map::keysSet(m)) << Map::argSet(m).size()
      << Map::keysSet(m) << (m == n) << (m < n) << Map::valid(m);
  // These are the Strict variants of operations already run lazily above.
  out << MS::insertWith(plus, 5, 7, m) << MS::fromListWith<int, int, O>(plus, std::vector<std::pair<int, int>>{{1, 2}, {1, 3}})
      << MS::unionWith(plus, m, n) << MS::adjust([](int v) { return v * 3; }, 12, m)
      << MS::alterF([](std::optional<int> v) { return std::optional<std::optional<int>>(v); }, 0, m).value();
  return out.str();
}

// Desc and DescBy must give identical text. Ord<int> is ascending, and its text must differ, which
// shows the ordering actually reaches the output.
TEST(ComparisonObject, EveryOperationAgreesWithTheAdapter) {
  const std::string sets = setOperations<Desc>();
  EXPECT_EQ(sets, setOperations<DescBy>());
  EXPECT_NE(sets, setOperations<zelbase::Ord<int>>());
  const std::string maps = mapOperations<Desc>();
  EXPECT_EQ(maps, mapOperations<DescBy>());
  EXPECT_NE(maps, mapOperations<zelbase::Ord<int>>());
}

}  // namespace vorel_Data_ComparisonObjectTest
