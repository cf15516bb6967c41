// The set as a standard C++ container: bidirectional iteration, the member spellings,
// the constructors, orderings from comparison objects and the stream form.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <iterator>
#include <list>
#include <random>
#include <ranges>
#include <sstream>
#include <string>
#include <vector>

#include "vorel/Data/Set/BidirectionalCheck.hpp"
#include "vorel/Data/Set.hpp"

namespace {

namespace Set = vorel::Data::Set;
using IntSetT = Set::Set<int>;

static_assert(std::ranges::bidirectional_range<IntSetT>);
static_assert(std::ranges::sized_range<IntSetT>);
static_assert(std::bidirectional_iterator<IntSetT::const_iterator>);
static_assert(std::ranges::bidirectional_range<Set::Set<std::string, zelbase::OrdBy<std::greater<>>>>);

// What the ordering parameter accepts: policies and comparison objects, not types without
// an ordering.
struct Unordered {
  int v;
};
static_assert(zelbase::OrderingPolicy<zelbase::Ord<int>, int>);
static_assert(zelbase::OrderingPolicy<zelbase::OrdBy<std::greater<int>>, int>);
static_assert(zelbase::OrderingPolicy<zelbase::OrdBy<std::less<>>, std::string>);
static_assert(!zelbase::OrderingPolicy<zelbase::Ord<Unordered>, Unordered>);
static_assert(zelbase::OrderingPolicy<std::less<int>, int>);
static_assert(!zelbase::OrderingPolicy<std::less<int>, Unordered>);
static_assert(!zelbase::OrderingPolicy<zelbase::OrdBy<std::less<int>>, Unordered>);

const auto same = [](const auto& a, const auto& b) { return a == b; };

TEST(SetConventions, IterationBothWaysAgainstASortedVector) {
  for (std::uint64_t seed : {1u, 7u, 20261212u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937_64 rng(seed);
    for (int size : {0, 1, 2, 3, 10, 100, 1000}) {
      std::vector<int> xs;
      for (int i = 0; i < size; ++i) xs.push_back(static_cast<int>(rng() % 2000) - 1000);
      const IntSetT s = Set::fromList(xs);
      std::ranges::sort(xs);
      xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
      itercheck::checkBidirectional(s, xs, rng, same);
    }
  }
}

// A hand-built tree may hold the very same subtree on both sides; the walk follows the
// path it took, not node identity, so both directions still visit every position.
TEST(SetConventions, IterationOverASharedSubtree) {
  const IntSetT leaf = Set::Internal::Bin<int, zelbase::Ord<int>>(1, 5, IntSetT(), IntSetT());
  const IntSetT twice = Set::Internal::Bin<int, zelbase::Ord<int>>(3, 7, leaf, leaf);
  std::mt19937_64 rng(3);
  itercheck::checkBidirectional(twice, std::vector<int>{5, 7, 5}, rng, same);
}

TEST(SetConventions, MembersAndConstructors) {
  const IntSetT s{5, 1, 3, 3};
  EXPECT_EQ(s.size(), 3);
  EXPECT_EQ(std::ranges::size(s), 3u);
  EXPECT_FALSE(s.empty());
  EXPECT_TRUE(IntSetT().empty());
  for (const auto& [x, in] : std::vector<std::pair<int, bool>>{{1, true}, {3, true}, {5, true}, {0, false}, {4, false}})
    EXPECT_EQ(s.contains(x), in) << x;

  const std::list<int> bidi{4, 2, 4};
  const IntSetT fromPair(bidi.begin(), bidi.end());
  EXPECT_EQ(Set::toList(fromPair), (std::vector<int>{2, 4}));
  std::istringstream in("9 8 9 7");  // a single-pass range
  const IntSetT fromStream(std::istream_iterator<int>(in), std::istream_iterator<int>{});
  EXPECT_EQ(Set::toList(fromStream), (std::vector<int>{7, 8, 9}));
  const std::vector<int> v(s.begin(), s.end());
  EXPECT_EQ(v, (std::vector<int>{1, 3, 5}));
}

// A comparison object type is an ordering through zelbase::OrdBy: the set orders, looks up
// and treats as equal exactly as the object says.
TEST(SetConventions, OrderingsFromComparisonObjects) {
  using Desc = Set::Set<int, zelbase::OrdBy<std::greater<int>>>;
  const Desc d = Set::insert(4, Desc{1, 9, 5});
  EXPECT_EQ(Set::toList(d), (std::vector<int>{9, 5, 4, 1}));
  EXPECT_TRUE(Set::valid(d));
  EXPECT_EQ(Set::lookupLT(5, d), std::optional<int>(9));
  EXPECT_EQ(Set::findMin(d), 9);

  using Words = Set::Set<std::string, zelbase::OrdBy<std::less<>>>;
  const Words w{"pear", "apple", "fig"};
  EXPECT_TRUE(w.contains("fig"));
  EXPECT_EQ(*w.begin(), "apple");

  // By last digit: 13 and 3 are equivalent, so the set keeps one of them.
  const auto lastDigit = [](int a, int b) { return a % 10 < b % 10; };
  using ByDigit = Set::Set<int, zelbase::OrdBy<decltype(lastDigit)>>;
  const ByDigit b{21, 13, 32, 3};
  EXPECT_EQ(b.size(), 3);
  EXPECT_TRUE(b.contains(43));
  EXPECT_TRUE(Set::valid(b));
}

TEST(SetConventions, StreamWritesTheTextForm) {
  std::ostringstream out;
  out << IntSetT{3, -1} << ' ' << IntSetT() << ' ' << Set::Set<std::string>{"a\"b"};
  EXPECT_EQ(out.str(), "fromList [-1,3] fromList [] fromList [\"a\\\"b\"]");
}

}  // namespace
