// Seeded random positional operations against std::vector. Every version ever made is kept
// and re-checked at the end: no operation changes its input.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "PositionalSupport.hpp"
#include "vorel/Data/Sequence.hpp"

namespace {

namespace S = vorel::Data::Sequence::Internal;
using PositionalModel = std::vector<int>;

// Pairs a sequence with a vector holding the same elements in the same order; each step copies one
// pair and changes both halves the same way.
struct PositionalVersion {
  S::Seq<int> seq;
  PositionalModel model;
};

// The size is checked first, then the tree's own invariants through S::valid, then the elements in
// order; a failed ASSERT returns only from this helper, so the caller goes on.
void expectSamePositional(const S::Seq<int>& s, const PositionalModel& m, const std::string& where) {
  ASSERT_EQ(s.size(), static_cast<std::int64_t>(m.size())) << where;
  ASSERT_TRUE(S::valid(s)) << where;
  ASSERT_EQ(seqtest::contents(s), m) << where;
}

// A position biased towards the interesting places: the ends, just outside, the middle,
// the extremes of the integer range, and anywhere.
std::int64_t pick(std::mt19937_64& rng, std::int64_t n) {
  // Eight equally likely cases, three of which reach the default, so a uniform position in range
  // is drawn 3/8 of the time; with n = 0, case 1 gives -1 and the default gives 0.
  switch (rng() % 8) {
    case 0: return 0;
    case 1: return n - 1;
    case 2: return n;
    case 3: return -1 - static_cast<std::int64_t>(rng() % 3);
    case 4: return (rng() % 2) ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
    default: return n == 0 ? 0 : static_cast<std::int64_t>(rng() % static_cast<std::uint64_t>(n));
  }
}

// Models the clamping expected of insertAt, take, drop and splitAt, e.g. clampTo(-3, 10) = 0 and
// clampTo(INT64_MAX, 10) = 10.
std::int64_t clampTo(std::int64_t i, std::int64_t n) { return i < 0 ? 0 : (i > n ? n : i); }

void runRandomPositional(unsigned seed, int steps) {
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937_64 rng(seed);
  // Starts with the empty sequence and 1 .. 2500; fresh values then count up from 2501.
  std::vector<PositionalVersion> versions{{S::Seq<int>(), PositionalModel()}};
  // A large start, built by joins, so that deep trees are met from the first step.
  versions.push_back({seqtest::build(2500, static_cast<int>(seed % 5) + 2, 1), seqtest::range(2500, 1)});
  int next = 2501;
  for (int step = 0; step < steps; ++step) {
    // Three times in four the newest version is the input, so changes pile up into large, deep
    // trees; otherwise any older version is used, checking that kept versions still work as
    // inputs.
    const PositionalVersion& src = versions[static_cast<std::size_t>(rng() % versions.size())];
    const PositionalVersion& base = (rng() % 4 != 0) ? versions.back() : src;
    const S::Seq<int>& s = base.seq;
    const PositionalModel& m = base.model;
    const auto n = static_cast<std::int64_t>(m.size());
    const std::int64_t i = pick(rng, n);
    const std::string where = "step " + std::to_string(step) + " i " + std::to_string(i) + " n " + std::to_string(n);
    // Out-of-range positions leave the model untouched for update, adjust and deleteAt.
    const bool in = i >= 0 && i < n;
    PositionalVersion v{s, m};
    switch (rng() % 12) {
      case 0:
      // A run of 0 to 599 fresh values, built by snoc, joined on a randomly chosen side.
      case 1: {  // grow: a run of elements joined in front or behind
        PositionalModel run;
        S::Seq<int> r;
        const int len = static_cast<int>(rng() % 600);
        for (int k = 0; k < len; ++k) {
          run.push_back(next);
          r = S::snoc(r, next++);
        }
        if (rng() % 2) {
          v.seq = S::append(s, r);
          v.model.insert(v.model.end(), run.begin(), run.end());
        } else {
          v.seq = S::append(r, s);
          v.model.insert(v.model.begin(), run.begin(), run.end());
        }
        break;
      }
      case 2:
        v.seq = S::insertAt(i, next, s);
        // Insertion outside the range lands at the nearer end, e.g. i = -2 inserts at the front.
        v.model.insert(v.model.begin() + clampTo(i, n), next++);
        break;
      case 3:
        v.seq = S::deleteAt(i, s);
        if (in) v.model.erase(v.model.begin() + i);
        else
          ASSERT_TRUE(v.seq.same(s)) << where;
        break;
      case 4:
        v.seq = S::update(i, next, s);
        if (in) v.model[static_cast<std::size_t>(i)] = next;
        // The fresh value is used up even when i is out of range.
        ++next;
        break;
      case 5:
        v.seq = S::adjust([](int x) { return -x; }, i, s);
        if (in) v.model[static_cast<std::size_t>(i)] = -v.model[static_cast<std::size_t>(i)];
        break;
      case 6:
        v.seq = S::take(i, s);
        v.model.resize(static_cast<std::size_t>(clampTo(i, n)));
        break;
      case 7:
        v.seq = S::drop(i, s);
        v.model.erase(v.model.begin(), v.model.begin() + clampTo(i, n));
        break;
      case 8: {
        // Only the right part is kept as the new version, so the left part is checked here against
        // the model's first c elements.
        auto [l, r] = S::splitAt(i, s);
        const std::int64_t c = clampTo(i, n);
        expectSamePositional(l, PositionalModel(m.begin(), m.begin() + c), where + " splitAt left");
        v.seq = r;
        v.model.erase(v.model.begin(), v.model.begin() + c);
        break;
      }
      case 9: {  // split and join back the other way round
        auto [l, r] = S::splitAt(i, s);
        v.seq = S::append(r, l);
        const std::int64_t c = clampTo(i, n);
        // Joining right before left is a rotation by c, e.g. n = 5, c = 2: [a b c d e] becomes [c
        // d e a b].
        std::rotate(v.model.begin(), v.model.begin() + c, v.model.end());
        break;
      }
      case 10:
        v.seq = S::mapWithIndex([](std::int64_t k, int x) { return x + static_cast<int>(k % 3); }, s);
        // Position k gains k % 3, e.g. positions 0, 1, 2, 3 gain 0, 1, 2, 0.
        for (std::size_t k = 0; k < v.model.size(); ++k) v.model[k] += static_cast<int>(k % 3);
        break;
      default: {  // reads
        // Reads leave v equal to base, so the version kept for this step is an unchanged copy.
        auto l = S::lookup(i, s);
        ASSERT_EQ(l.has_value(), in) << where;
        if (in) {
          ASSERT_EQ(l->force(), m[static_cast<std::size_t>(i)]) << where;
          ASSERT_EQ(S::index(s, i), m[static_cast<std::size_t>(i)]) << where;
        }
        if (n > 0) {
          // x comes from the model, so both searches must succeed; the last match's position is n
          // - 1 minus its distance from the back.
          const int x = m[static_cast<std::size_t>(rng() % static_cast<std::uint64_t>(n))];
          auto fl = S::elemIndexL(x, s);
          auto fr = S::elemIndexR(x, s);
          ASSERT_TRUE(fl && fr) << where;
          ASSERT_EQ(*fl, std::find(m.begin(), m.end(), x) - m.begin()) << where;
          ASSERT_EQ(*fr, n - 1 - (std::find(m.rbegin(), m.rend(), x) - m.rbegin())) << where;
        }
        break;
      }
    }
    expectSamePositional(v.seq, v.model, where);
    // Keep the sequences of a size that leaves deep trees but a short run.
    if (v.model.size() < 6000) versions.push_back(std::move(v));
  }
  std::size_t largest = 0;
  // Rechecking every kept version at the end shows that no later operation changed an earlier one.
  for (std::size_t k = 0; k < versions.size(); ++k) {
    expectSamePositional(versions[k].seq, versions[k].model, "version " + std::to_string(k));
    largest = std::max(largest, versions[k].model.size());
  }
  // The run reached sequences with several node levels.
  EXPECT_GT(largest, 1000u);
}

TEST(PositionalPropertyTest, RandomAgainstVector) {
  for (unsigned seed : {1u, 2u, 3u, 20261212u}) runRandomPositional(seed, 400);
}

// Every position of a sequence deep enough to have several node levels.
TEST(PositionalPropertyTest, EveryPositionOfADeepSequence) {
  const int n = 3000;
  // Shape 5 joins randomly cut pieces built from both ends, giving nodes of both arities at
  // several levels.
  S::Seq<int> s = seqtest::build(n, 5);
  PositionalModel m = seqtest::range(n);
  // A stride of 7 touches positions 0 .. 2996 at varied places within digits and nodes.
  for (std::int64_t i = 0; i < n; i += 7) {
    SCOPED_TRACE("i " + std::to_string(i));
    ASSERT_EQ(S::index(s, i), i);
    PositionalModel w = m;
    w.insert(w.begin() + i, -1);
    expectSamePositional(S::insertAt(i, -1, s), w, "insertAt");
    w = m;
    w.erase(w.begin() + i);
    expectSamePositional(S::deleteAt(i, s), w, "deleteAt");
    expectSamePositional(S::take(i, s), PositionalModel(m.begin(), m.begin() + i), "take");
    expectSamePositional(S::drop(i, s), PositionalModel(m.begin() + i, m.end()), "drop");
  }
}

}  // namespace
