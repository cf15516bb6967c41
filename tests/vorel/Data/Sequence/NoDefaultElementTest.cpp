// Sequences of an element type without a default constructor: append of every small shape
// pair and the common operations, against std::vector, with deferred elements never run.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "vorel/Data/Sequence.hpp"
#include "vorel/Data/Sequence/Internal/Debug.hpp"
#include "zelbase/Ord.hpp"

namespace {
namespace no_default {

namespace S = vorel::Data::Sequence::Internal;

// Trivially copyable and small, but with no default constructor.
struct NoDefault {
  explicit NoDefault(int v) : v(v) {}
  int v;
};
static_assert(!std::is_default_constructible_v<NoDefault>);
using Sq = S::Seq<NoDefault>;
using E = S::Elem<NoDefault>;

// Reads every element through forward iteration, which runs any deferred cell it reaches. That is
// why the run counter is checked before the first call and reset after each case.
std::vector<int> contents(const Sq& s) {
  std::vector<int> out;
  for (const NoDefault& x : s) out.push_back(x.v);
  return out;
}

// A sequence of the values from..from+n-1 built in one of several ways, so that the digits
// and middles differ; with `deferred`, every other element is a deferred cell counting runs.
Sq build(int n, int from, int how, bool deferred, const std::shared_ptr<int>& runs) {
  // Even values are always ready; odd ones become deferred cells only when `deferred` is set. For
  // example, from 0 with n 4 gives ready 0 and 2 and deferred 1 and 3. Each deferred cell holds
  // its own copy of the shared counter, so runs are still counted after build returns.
  auto elem = [&](int v) {
    if (!deferred || v % 2 == 0) return E(NoDefault(v));
    return E::defer([runs, v] {
      ++*runs;
      return NoDefault(v);
    });
  };
  Sq s;
  // Case 0 pushes at the back. Case 1 pushes at the front from the last value down, so the result
  // still reads from..from+n-1. Any other value builds from a list of cells in one go.
  switch (how) {
    case 0:
      for (int i = 0; i < n; ++i) s = S::snoc(s, elem(from + i));
      break;
    case 1:
      for (int i = n - 1; i >= 0; --i) s = S::cons(elem(from + i), s);
      break;
    default: {
      std::vector<E> cells;
      for (int i = 0; i < n; ++i) cells.push_back(elem(from + i));
      s = S::fromList(cells);
      break;
    }
  }
  return s;
}

std::vector<int> iota(int n, int from) {
  std::vector<int> v;
  for (int i = 0; i < n; ++i) v.push_back(from + i);
  return v;
}

TEST(SequenceNoDefaultElement, AppendOfSmallShapesAgainstVector) {
  auto runs = std::make_shared<int>(0);
  // The right operand is built the next way round, ((how+1)%3), so each pair joins sequences of
  // different shapes. Its values start at 1000 so they cannot be mistaken for the left ones.
  for (int n1 = 0; n1 <= 22; ++n1) {
    for (int n2 = 0; n2 <= 22; ++n2) {
      for (int how = 0; how < 3; ++how) {
        for (bool deferred : {false, true}) {
          SCOPED_TRACE("n1 " + std::to_string(n1) + " n2 " + std::to_string(n2) + " how " + std::to_string(how) +
                       (deferred ? " deferred" : ""));
          const Sq a = build(n1, 0, how, deferred, runs);
          const Sq b = build(n2, 1000, (how + 1) % 3, deferred, runs);
          const Sq ab = S::append(a, b);
          ASSERT_TRUE(S::valid(ab));
          // Building and appending only move cells, so no deferred element may have run yet.
          ASSERT_EQ(*runs, 0);
          std::vector<int> want = iota(n1, 0);
          const std::vector<int> right = iota(n2, 1000);
          want.insert(want.end(), right.begin(), right.end());
          ASSERT_EQ(contents(ab), want);
          // Appending to itself, and the operands unchanged.
          const Sq aa = S::append(a, a);
          std::vector<int> twice = iota(n1, 0);
          twice.insert(twice.end(), twice.begin(), twice.end());
          ASSERT_EQ(contents(aa), twice);
          ASSERT_EQ(contents(a), iota(n1, 0));
          ASSERT_EQ(contents(b), right);
          *runs = 0;
        }
      }
    }
  }
}

TEST(SequenceNoDefaultElement, CommonOperationsAgainstVector) {
  auto runs = std::make_shared<int>(0);
  // Sizes run from empty and a single element up to 300.
  for (int n : {0, 1, 2, 5, 13, 40, 300}) {
    SCOPED_TRACE("n " + std::to_string(n));
    std::vector<NoDefault> xs;
    // (i*37)%101 gives values from 0 to 100 out of order (0, 37, 74, 10, ...), with repeats once n
    // passes 101.
    for (int i = 0; i < n; ++i) xs.emplace_back((i * 37) % 101);
    std::vector<int> m;
    for (const NoDefault& x : xs) m.push_back(x.v);
    const Sq s = S::fromList(xs);
    ASSERT_EQ(contents(s), m);

    // Both ends.
    std::vector<int> ends = m;
    ends.insert(ends.begin(), -1);
    ends.push_back(-2);
    EXPECT_EQ(contents(S::snoc(S::cons(NoDefault(-1), s), NoDefault(-2))), ends);

    // The split points include 0 and n, so both empty halves are covered. For n 0, all four points
    // are 0.
    for (std::int64_t i : {std::int64_t{0}, std::int64_t{n / 3}, std::int64_t{n / 2}, std::int64_t{n}}) {
      SCOPED_TRACE("i " + std::to_string(i));
      const auto at = static_cast<std::ptrdiff_t>(i);
      auto [l, r] = S::splitAt(i, s);
      EXPECT_EQ(contents(l), std::vector<int>(m.begin(), m.begin() + at));
      EXPECT_EQ(contents(r), std::vector<int>(m.begin() + at, m.end()));
      EXPECT_EQ(contents(S::append(r, l)), [&] {
        std::vector<int> v = m;
        std::rotate(v.begin(), v.begin() + at, v.end());
        return v;
      }());
      std::vector<int> ins = m;
      ins.insert(ins.begin() + at, 500);
      EXPECT_EQ(contents(S::insertAt(i, NoDefault(500), s)), ins);
      // The inserted deferred element is never read. Only the shape and the run counter are
      // checked, so it must stay unrun.
      const Sq withDeferred = S::insertAt(i, E::defer([runs] {
                                            ++*runs;
                                            return NoDefault(600);
                                          }),
                                          s);
      EXPECT_TRUE(S::valid(withDeferred));
      EXPECT_EQ(*runs, 0);
      // Deletion and update need an existing position, so the split point i == n is skipped.
      if (i < n) {
        std::vector<int> del = m;
        del.erase(del.begin() + at);
        EXPECT_EQ(contents(S::deleteAt(i, s)), del);
        std::vector<int> upd = m;
        upd[static_cast<std::size_t>(at)] = 700;
        EXPECT_EQ(contents(S::update(i, NoDefault(700), s)), upd);
        // The same model is reused for adjust: the slot is overwritten again with the old value
        // plus one.
        upd[static_cast<std::size_t>(at)] = m[static_cast<std::size_t>(at)] + 1;
        EXPECT_EQ(contents(S::adjust([](const NoDefault& x) { return NoDefault(x.v + 1); }, i, s)), upd);
      }
    }

    std::vector<int> rev(m.rbegin(), m.rend());
    EXPECT_EQ(contents(S::reverse(s)), rev);

    // Zipped with its reverse.
    const auto z = S::zip(s, S::reverse(s));
    ASSERT_EQ(z.size(), s.size());
    std::size_t j = 0;
    for (const auto& [x, y] : z) {
      EXPECT_EQ(x.v, m[j]);
      EXPECT_EQ(y.v, rev[j]);
      ++j;
    }

    // Sorted with a comparison, stably.
    auto byTens = [](const NoDefault& x, const NoDefault& y) {
      // Three-way comparison by tens. Values with the same tens, such as 12 and 15, compare EQ, so
      // sortBy must keep their input order just as std::stable_sort does below.
      return x.v / 10 < y.v / 10 ? zelbase::LT : x.v / 10 > y.v / 10 ? zelbase::GT
                                                                     : zelbase::EQ;
    };
    std::vector<NoDefault> want = xs;
    std::stable_sort(want.begin(), want.end(), [](const NoDefault& x, const NoDefault& y) { return x.v / 10 < y.v / 10; });
    std::vector<int> sorted;
    for (const NoDefault& x : want) sorted.push_back(x.v);
    EXPECT_EQ(contents(S::sortBy(byTens, s)), sorted);

    // Iteration: backwards, by jumps, and over the cells.
    std::vector<int> back;
    for (auto it = s.rbegin(); it != s.rend(); ++it) back.push_back(it->v);
    EXPECT_EQ(back, rev);
    for (std::int64_t p = 0; p < n; p += 7) EXPECT_EQ((s.begin() + p)->v, m[static_cast<std::size_t>(p)]);
    std::vector<int> fromCells;
    // Forcing each slot must give the same values, in the same order, as plain iteration.
    for (const E& c : s.cells()) fromCells.push_back(c.force().v);
    EXPECT_EQ(fromCells, m);
  }
}

}  // namespace no_default
}  // namespace
