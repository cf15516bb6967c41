// Sets passed as rvalues are updated in place where nobody else holds their nodes; and the
// searches that pick children by selects agree with std::set on arithmetic, floating-point
// and string elements.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "SetTestSupport.hpp"
#include "vorel/Data/Set/Internal.hpp"

namespace {

namespace S = vorel::Data::Set::Internal;
using IntSet = S::Set<int>;

// Kept pairs a copy of the set, or of one of its subtrees, with the std::set contents it held when
// the copy was taken. While the copy lives, its nodes are shared with the live set, so later
// moved-in updates must not write into them.
struct Kept {
  IntSet set;
  std::set<int> model;
};

// valid checks the tree's own invariants, and the list comparison checks the contents in ascending
// order. An ASSERT failure returns from this helper only, not from the calling test.
void expectSame(const IntSet& s, const std::set<int>& model) {
  ASSERT_TRUE(S::valid(s));
  ASSERT_EQ(S::toAscList(s), std::vector<int>(model.begin(), model.end()));
}

// Six seeds run 1500 random steps each. About one step in eight keeps a copy of the whole set, and
// about one in eight keeps a copy of a random child subtree. Each step then deletes or inserts on
// a moved set. At the end every kept copy must still hold exactly what it held when it was taken.
TEST(SetInPlace, RandomUpdatesAgainstModelKeepOldVersions) {
  for (unsigned seed = 1; seed <= 6; ++seed) {
    std::mt19937 rng(seed);
    IntSet s;
    std::set<int> model;
    std::vector<Kept> kept;
    for (int step = 0; step < 1500; ++step) {
      const int x = static_cast<int>(rng() % 400);
      switch (rng() % 8) {
        case 0: kept.push_back({s, model}); break;
        case 1:
          if (s.isBin()) {
            // The child is copied into kept before s is moved below, so that subtree's nodes stay
            // shared while the rest of the run updates s.
            const IntSet& sub = (rng() % 2) ? s.left() : s.right();
            auto xs = S::toAscList(sub);
            kept.push_back({sub, std::set<int>(xs.begin(), xs.end())});
          }
          break;
        default: break;
      }
      // rng() % 3 == 0 picks delete about one step in three, so the set grows over the run while
      // still losing elements.
      if (rng() % 3 == 0) {
        s = S::delete_(x, std::move(s));
        model.erase(x);
      } else {
        s = S::insert(x, std::move(s));
        model.insert(x);
      }
      // Checking on steps 0, 50, 100 and so on catches a divergence near where it happened without
      // comparing the whole set every step.
      if (step % 50 == 0) expectSame(s, model);
    }
    expectSame(s, model);
    for (const Kept& old : kept) expectSame(old.set, old.model);
  }
}

// The same operations are applied twice, once passing the set as an lvalue and once moving it in.
// Equal showTree output means equal tree shapes, not merely equal elements.
TEST(SetInPlace, SameShapeAsCopyingUpdates) {
  std::mt19937 rng(3);
  IntSet byRef, byMove;
  for (int step = 0; step < 3000; ++step) {
    const int x = static_cast<int>(rng() % 700);
    if (rng() % 3 == 0) {
      byRef = S::delete_(x, byRef);
      byMove = S::delete_(x, std::move(byMove));
    } else {
      byRef = S::insert(x, byRef);
      byMove = S::insert(x, std::move(byMove));
    }
  }
  EXPECT_EQ(S::showTree(byRef), S::showTree(byMove));
}

// The set built from 3, 1, 2 has no other holder, so the moved insert of 4 keeps the same root
// node. After old copies it, the insert of 5 must produce a new root, and old still reads 1..4.
TEST(SetInPlace, UnsharedSetKeepsItsRootSharedOneIsCopied) {
  IntSet s = S::insert(2, S::insert(1, S::insert(3, IntSet())));
  const auto* root = s.node();
  s = S::insert(4, std::move(s));
  EXPECT_EQ(s.node(), root);
  const IntSet old = s;
  s = S::insert(5, std::move(s));
  EXPECT_NE(s.node(), root);
  EXPECT_EQ(S::toAscList(old), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(S::toAscList(s), (std::vector<int>{1, 2, 3, 4, 5}));
}

// A client ordering sees exactly the calls of the copying update.
TEST(SetInPlace, ClientOrderingSeesTheSameCalls) {
  using LS = S::Set<int, settest::LogOrd>;
  // a and b are built the same way, and the log is cleared afterwards, so only the calls of
  // inserting 4 and deleting 8 are compared between the two paths.
  LS a, b;
  for (int x : {5, 2, 8, 1, 9, 3}) {
    a = S::insert(x, a);
    b = S::insert(x, b);
  }
  settest::LogOrd::log().clear();
  a = S::insert(4, a);
  a = S::delete_(8, a);
  const auto copying = settest::LogOrd::log();
  settest::LogOrd::log().clear();
  b = S::insert(4, std::move(b));
  b = S::delete_(8, std::move(b));
  EXPECT_EQ(settest::LogOrd::log(), copying);
}

// The searches against std::set, for element types whose default ordering the searches
// read through the element's own operators.
template <class T, class Gen>
void searchesAgree(Gen gen, int n, unsigned seed) {
  // Both the tree and the std::set receive the same n random inserts, duplicates included.
  std::mt19937 rng(seed);
  S::Set<T> s;
  std::set<T> model;
  for (int i = 0; i < n; ++i) {
    T x = gen(rng);
    s = S::insert(x, std::move(s));
    model.insert(x);
  }
  // lower_bound(x) is the first element >= x, so the element just before it is the largest one <
  // x. upper_bound(x) gives the largest one <= x in the same way. For example, with the model {2,
  // 5} and x = 5, LT gives 2 and LE gives 5. At begin there is no such element.
  auto below = [&](const T& x, bool orEqual) -> std::optional<T> {
    auto it = orEqual ? model.upper_bound(x) : model.lower_bound(x);
    if (it == model.begin()) return std::nullopt;
    return *std::prev(it);
  };
  auto above = [&](const T& x, bool orEqual) -> std::optional<T> {
    auto it = orEqual ? model.lower_bound(x) : model.upper_bound(x);
    if (it == model.end()) return std::nullopt;
    return *it;
  };
  // The 2n queries are drawn fresh, so they mix stored and absent values.
  for (int i = 0; i < 2 * n; ++i) {
    T x = gen(rng);
    ASSERT_EQ(S::member(x, s), model.count(x) == 1);
    ASSERT_EQ(S::lookupLT(x, s), below(x, false));
    ASSERT_EQ(S::lookupLE(x, s), below(x, true));
    ASSERT_EQ(S::lookupGT(x, s), above(x, false));
    ASSERT_EQ(S::lookupGE(x, s), above(x, true));
  }
}

TEST(SetSearch, AgreesWithStdSetOnPlainKeys) {
  // The long long values lie in -1000..999, so 600 draws repeat often.
  searchesAgree<long long>([](std::mt19937& r) { return static_cast<long long>(r() % 2000) - 1000; }, 600, 1);
  searchesAgree<unsigned>([](std::mt19937& r) { return static_cast<unsigned>(r()); }, 600, 2);
  // In about half the draws, XOR with ~0 >> 1 flips every bit but the top one, which spreads
  // values across the whole unsigned range.
  searchesAgree<std::uint64_t>([](std::mt19937& r) { return (std::uint64_t{r()} << 32) ^ r() ^ (r() % 2 ? 0 : ~std::uint64_t{0} >> 1); },
                               600, 5);
  searchesAgree<std::int64_t>([](std::mt19937& r) { return static_cast<std::int64_t>((std::uint64_t{r()} << 32) | r()); }, 600, 6);
  // The cast keeps the low byte, so the values include negative signed chars.
  searchesAgree<signed char>([](std::mt19937& r) { return static_cast<signed char>(r()); }, 200, 7);
  // The doubles are multiples of 0.25 from -60 to 64.75. They are exact, so repeated draws give
  // equal keys.
  searchesAgree<double>([](std::mt19937& r) { return static_cast<double>(r() % 500) / 4.0 - 60.0; }, 600, 3);
  // Each string is up to three copies of one of a..c, followed by one of a..e. The short strings
  // share prefixes and repeat, which exercises prefix ordering.
  searchesAgree<std::string>([](std::mt19937& r) { return std::string(r() % 4, static_cast<char>('a' + r() % 3)) + char('a' + r() % 5); },
                             300, 4);
}

// Under the default ordering an unordered floating-point value compares as equal to
// every element, in the searches as in compare.
TEST(SetSearch, NaNComparesEqualAsInCompare) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  S::Set<double> s = S::fromList(std::vector<double>{1.0, 2.0, 3.0});
  EXPECT_EQ(zelbase::Ord<double>::compare(nan, 2.0), zelbase::EQ);
  EXPECT_TRUE(S::member(nan, s));
  // -0.0 == 0.0 holds for doubles, so the search finds -0.0 in a set holding 0.0.
  EXPECT_TRUE(S::member(-0.0, S::fromList(std::vector<double>{0.0})));
}

}  // namespace
