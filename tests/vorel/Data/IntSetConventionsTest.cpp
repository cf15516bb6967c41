// The integer set as a standard C++ container: bidirectional iteration in signed order,
// the member spellings, the constructors and the stream form.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <list>
#include <random>
#include <ranges>
#include <set>
#include <sstream>
#include <vector>

#include "vorel/Data/IntSet.hpp"
#include "vorel/Data/Set/BidirectionalCheck.hpp"

namespace {

namespace IntSet = vorel::Data::IntSet;
using IS = IntSet::IntSet;
using Key = std::int64_t;

static_assert(std::ranges::bidirectional_range<IS>);
static_assert(std::ranges::sized_range<IS>);
static_assert(std::bidirectional_iterator<IS::const_iterator>);

constexpr Key kMinConventions = std::numeric_limits<Key>::min();
constexpr Key kMaxConventions = std::numeric_limits<Key>::max();

// Keys drawn so that leaves hold several members, the trie has both signs (a root whose
// mask is the sign bit) and the extreme keys occur.
Key draw(std::mt19937_64& rng) {
  switch (rng() % 4) {
    case 0: return static_cast<Key>(rng() % 200) - 100;
    case 1: return static_cast<Key>(rng());
    case 2: return (rng() & 1) ? kMinConventions + static_cast<Key>(rng() % 70) : kMaxConventions - static_cast<Key>(rng() % 70);
    default: return static_cast<Key>(rng() % 5000) * 61;
  }
}

TEST(IntSetConventions, IterationBothWaysAgainstStdSet) {
  const auto same = [](Key a, Key b) { return a == b; };
  for (std::uint64_t seed : {5u, 13u, 20261212u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937_64 rng(seed);
    for (int size : {0, 1, 2, 3, 40, 500}) {
      std::set<Key> model;
      IS s;
      for (int i = 0; i < size; ++i) {
        const Key k = draw(rng);
        model.insert(k);
        s = IntSet::insert(k, s);
      }
      itercheck::checkBidirectional(s, std::vector<Key>(model.begin(), model.end()), rng, same);
    }
  }
  // Fixed shapes: one leaf, only negatives, both signs, the extremes alone.
  std::mt19937_64 rng(1);
  for (const std::vector<Key>& keys : std::vector<std::vector<Key>>{
           {0}, {63, 0, 5}, {-1, -64, -65}, {-3, 3}, {kMinConventions, kMaxConventions}, {kMinConventions, -1, 0, kMaxConventions}, {kMaxConventions - 63, kMaxConventions}}) {
    const std::set<Key> model(keys.begin(), keys.end());
    itercheck::checkBidirectional(IS(keys.begin(), keys.end()), std::vector<Key>(model.begin(), model.end()), rng, same);
  }
}

// A hand-built trie with an empty leaf (the raw constructors allow one) is walked past it
// in both directions.
TEST(IntSetConventions, IterationSkipsAnEmptyHandBuiltLeaf) {
  const IS t = IntSet::Internal::Bin(0, 64, IntSet::Internal::Tip(0, 0), IntSet::Internal::Tip(64, 0b101));
  std::mt19937_64 rng(2);
  itercheck::checkBidirectional(t, std::vector<Key>{64, 66}, rng, [](Key a, Key b) { return a == b; });
}

TEST(IntSetConventions, MembersAndConstructors) {
  const IS s{7, -2, 7, 100};
  EXPECT_EQ(s.size(), 3);
  EXPECT_EQ(std::ranges::size(s), 3u);
  EXPECT_FALSE(s.empty());
  EXPECT_TRUE(IS().empty());
  EXPECT_EQ(IS().size(), 0);
  for (const auto& [k, in] : std::vector<std::pair<Key, bool>>{{7, true}, {-2, true}, {100, true}, {0, false}, {kMinConventions, false}})
    EXPECT_EQ(s.contains(k), in) << k;
  const std::list<int> src{3, 1, 3};
  EXPECT_EQ(IntSet::toList(IS(src.begin(), src.end())), (std::vector<Key>{1, 3}));
  std::istringstream in("5 -5 5");
  EXPECT_EQ(IntSet::toList(IS(std::istream_iterator<Key>(in), std::istream_iterator<Key>{})), (std::vector<Key>{-5, 5}));
}

TEST(IntSetConventions, StreamWritesTheTextForm) {
  std::ostringstream out;
  out << IS{3, -1} << ' ' << IS();
  EXPECT_EQ(out.str(), "fromList [-1,3] fromList []");
}

}  // namespace
