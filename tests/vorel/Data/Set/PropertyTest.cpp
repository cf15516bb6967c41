// Random operation sequences on the ordered set, checked against std::set after every step.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/vorel/Data/Set/SetTestSupport.hpp"
#include "vorel/Data/Set/Internal.hpp"

namespace {

namespace S = vorel::Data::Set::Internal;
using settest::IS;
using settest::Lt;
using Model = std::set<int>;

// Runner keeps a set s and a std::set model m in lockstep, driven by one mt19937_64 seeded in the
// constructor, so each seed replays the same sequence. value stays in 0..199, which makes
// collisions and repeats common.
class Runner {
public:
  explicit Runner(std::uint64_t seed) : rng_(seed) {}

  int value() { return static_cast<int>(rng_() % 200); }
  // below gives a value in [0, n). For n <= 0 it returns 0, so the modulo never sees zero.
  std::int64_t below(std::int64_t n) {
    return n <= 0 ? 0 : static_cast<std::int64_t>(rng_() % static_cast<std::uint64_t>(n));
  }

  std::vector<int> randomList(int maxLen) {
    // The list length is between 0 and maxLen inclusive, and duplicates are likely.
    std::vector<int> v(static_cast<std::size_t>(below(maxLen + 1)));
    for (int& x : v) x = value();
    return v;
  }

  // One random operation on (s, m); returns its name.
  std::string step(IS& s, Model& m) {
    // below(16) picks one of 16 operations. Cases 0 and 1 both insert, which makes insertion twice
    // as likely, and 15 falls to the default, map.
    const int op = static_cast<int>(below(16));
    const int x = value();
    switch (op) {
      case 0:
      case 1: {
        s = S::insert(x, s);
        m.insert(x);
        return "insert";
      }
      case 2: {
        s = S::delete_(x, s);
        m.erase(x);
        return "delete";
      }
      case 3: {
        std::vector<int> v = randomList(30);
        s = S::union_(s, S::fromList<int, Lt<int>>(v));
        m.insert(v.begin(), v.end());
        return "union";
      }
      case 4: {
        std::vector<int> v = randomList(30);
        IS o = S::fromList<int, Lt<int>>(v);
        // The coin chooses between difference and a union with the fresh, smaller set as the first
        // argument, so argument order is exercised both ways.
        if (below(2)) {
          s = S::difference(s, o);
          for (int y : v) m.erase(y);
          return "difference";
        }
        s = S::union_(o, s);
        m.insert(v.begin(), v.end());
        return "union (small first)";
      }
      case 5: {
        // The model keeps the values of v that m already holds, which is the expected
        // intersection.
        std::vector<int> v = randomList(300);
        IS o = S::fromList<int, Lt<int>>(v);
        Model keep;
        for (int y : v)
          if (m.count(y)) keep.insert(y);
        s = S::intersection(s, o);
        m = keep;
        return "intersection";
      }
      case 6: {
        // k is in 2..6 and r in 0..k-1. p drops every y with y % k == r, and the model erases the
        // same values.
        const int k = 2 + static_cast<int>(below(5));
        const int r = static_cast<int>(below(k));
        auto p = [&](int y) { return y % k != r; };
        if (below(2)) {
          s = S::filter(p, s);
        } else {
          // Only the part that satisfies p is kept. The other part is still checked for validity.
          auto parts = S::partition(p, s);
          EXPECT_TRUE(S::valid(parts.second));
          s = parts.first;
        }
        std::erase_if(m, [&](int y) { return !p(y); });
        return "filter/partition";
      }
      case 7: {
        // i ranges from -1 to size+1, so cuts before the start and past the end occur. cut clamps
        // the count for the model, for example i = -1 maps to begin.
        const std::int64_t i = below(static_cast<std::int64_t>(m.size()) + 3) - 1;
        auto cut = std::next(m.begin(), std::clamp<std::int64_t>(i, 0, static_cast<std::int64_t>(m.size())));
        const int which = static_cast<int>(below(3));
        if (which == 0) {
          s = S::take(i, s);
          m.erase(cut, m.end());
        } else if (which == 1) {
          s = S::drop(i, s);
          m.erase(m.begin(), cut);
        } else {
          // splitAt followed by merge must rebuild the same set, so the model does not change.
          auto [a, b] = S::splitAt(i, s);
          EXPECT_EQ(a.size() + b.size(), static_cast<std::int64_t>(m.size()));
          s = S::merge(a, b);
        }
        return "take/drop/splitAt";
      }
      case 8: {
        // split leaves x out of both halves, so merging them removes x exactly as m.erase does.
        auto [lo, hi] = S::split(x, s);
        EXPECT_TRUE(S::valid(lo));
        EXPECT_TRUE(S::valid(hi));
        s = S::merge(lo, hi);
        m.erase(x);
        return "split+merge";
      }
      case 9: {
        if (below(2)) {
          s = S::deleteMin(s);
          if (!m.empty()) m.erase(m.begin());
        } else {
          s = S::deleteMax(s);
          if (!m.empty()) m.erase(std::prev(m.end()));
        }
        return "deleteMin/Max";
      }
      case 10: {
        // alteredSet toggles membership. It must report deletion exactly when x was in the model.
        S::AlteredSet<int, Lt<int>> a = S::alteredSet(x, s);
        EXPECT_EQ(a.isDeleted(), m.count(x) == 1);
        s = a.set();
        if (!m.erase(x)) m.insert(x);
        return "alteredSet";
      }
      case 11: {
        if (m.empty()) return "deleteAt (empty)";
        // i is below size, so the index is always in range.
        const std::int64_t i = below(static_cast<std::int64_t>(m.size()));
        s = S::deleteAt(i, s);
        m.erase(std::next(m.begin(), i));
        return "deleteAt";
      }
      case 12: {
        // a holds the elements below x and b the rest. When x is absent, link with x in the middle
        // is ordered because all of a < x < all of b. Otherwise union_ receives b first.
        auto [a, b] = S::spanAntitone([x](int y) { return y < x; }, s);
        EXPECT_TRUE(S::valid(a));
        if (m.count(x) == 0 && below(2)) {
          s = S::link(x, a, b);
          m.insert(x);
        } else {
          s = S::union_(b, a);
        }
        return "spanAntitone+link";
      }
      case 13: {
        // The model's elements are shuffled so that fromList sees them out of order.
        std::vector<int> v(m.begin(), m.end());
        std::shuffle(v.begin(), v.end(), rng_);
        s = S::fromList<int, Lt<int>>(v);
        return "fromList";
      }
      case 14: {
        // The identity mapping keeps the set unchanged. The optional rebuild from the ascending
        // list should also leave the contents unchanged.
        s = S::mapMonotonic<Lt<int>>([](int y) { return y; }, s);
        if (below(2)) s = S::fromDistinctAscList<int, Lt<int>>(S::toAscList(s));
        return "mapMonotonic/fromDistinctAscList";
      }
      default: {
        // y/2*2 rounds each element down to even, so 6 and 7 both become 6 and the set may shrink.
        s = S::map<Lt<int>>([](int y) { return y / 2 * 2; }, s);
        Model n;
        for (int y : m) n.insert(y / 2 * 2);
        m = n;
        return "map";
      }
    }
  }

  // Queries that do not change the set.
  void query(const IS& s, const Model& m) {
    const int x = value();
    EXPECT_EQ(S::member(x, s), m.count(x) == 1);
    auto lb = m.lower_bound(x);
    auto ub = m.upper_bound(x);
    // The neighbour lookups are checked against bounds on the model. For m = {10,20} and x = 20,
    // lower_bound points at 20 and upper_bound at end, so lookupLT is 10 and lookupLE is 20.
    EXPECT_EQ(S::lookupGE(x, s), lb == m.end() ? std::nullopt : std::optional<int>(*lb));
    EXPECT_EQ(S::lookupGT(x, s), ub == m.end() ? std::nullopt : std::optional<int>(*ub));
    EXPECT_EQ(S::lookupLT(x, s), lb == m.begin() ? std::nullopt : std::optional<int>(*std::prev(lb)));
    EXPECT_EQ(S::lookupLE(x, s), ub == m.begin() ? std::nullopt : std::optional<int>(*std::prev(ub)));
    const auto idx = S::lookupIndex(x, s);
    if (m.count(x)) {
      ASSERT_TRUE(idx);
      EXPECT_EQ(*idx, std::distance(m.begin(), m.find(x)));
      EXPECT_EQ(S::elemAt(*idx, s), x);
    } else {
      EXPECT_FALSE(idx);
    }
    std::vector<int> v = randomList(20);
    IS o = S::fromList<int, Lt<int>>(v);
    Model om(v.begin(), v.end());
    // isSubsetOf(o, s) must agree with std::includes over the model, and disjoint must agree with
    // no element of o being in m.
    EXPECT_EQ(S::isSubsetOf(o, s), std::includes(m.begin(), m.end(), om.begin(), om.end()));
    bool disj = std::none_of(om.begin(), om.end(), [&](int y) { return m.count(y) == 1; });
    EXPECT_EQ(S::disjoint(o, s), disj);
    EXPECT_EQ(S::lookupMin(s), m.empty() ? std::nullopt : std::optional<int>(*m.begin()));
    EXPECT_EQ(S::lookupMax(s), m.empty() ? std::nullopt : std::optional<int>(*m.rbegin()));
  }

private:
  std::mt19937_64 rng_;
};

TEST(SetProperty, RandomOperationsAgainstStdSet) {
  // Four seeds each run 1500 steps. After every step the set must be valid and must match the
  // model in size and contents.
  for (std::uint64_t seed : {1u, 2u, 3u, 20240601u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Runner run(seed);
    IS s;
    Model m;
    std::vector<std::pair<IS, Model>> snapshots;
    for (int i = 0; i < 1500; ++i) {
      std::string name = run.step(s, m);
      SCOPED_TRACE("step " + std::to_string(i) + ": " + name);
      ASSERT_TRUE(S::valid(s));
      ASSERT_EQ(s.size(), static_cast<std::int64_t>(m.size()));
      ASSERT_EQ(settest::elements(s), std::vector<int>(m.begin(), m.end()));
      run.query(s, m);
      // A snapshot is taken every 100 steps. Rechecking them at the end shows that later
      // operations left the earlier sets unchanged.
      if (i % 100 == 0) snapshots.emplace_back(s, m);
    }
    // Older versions are untouched by everything done since.
    for (const auto& [old, model] : snapshots)
      EXPECT_EQ(settest::elements(old), std::vector<int>(model.begin(), model.end()));
  }
}

}  // namespace
