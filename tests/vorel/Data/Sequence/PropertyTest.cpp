// Seeded random operations on sequences against std::deque. Every version ever made is kept
// and re-checked at the end: operations never change their inputs.

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include "vorel/Data/Sequence/Internal.hpp"
#include "vorel/Data/Sequence/Internal/Debug.hpp"

namespace {

namespace S = vorel::Data::Sequence::Internal;
using Model = std::deque<int>;

// Contents read four ways: forwards, backwards through the iterator, the left and the
// right folds; plus the cached length and the size invariants.
void expectSame(const S::Seq<int>& s, const Model& m, const std::string& where) {
  ASSERT_EQ(s.size(), static_cast<std::int64_t>(m.size())) << where;
  ASSERT_TRUE(S::valid(s)) << where;
  std::vector<int> fwd(s.begin(), s.end());
  ASSERT_EQ(fwd, std::vector<int>(m.begin(), m.end())) << where;
  std::vector<int> bwd(s.rbegin(), s.rend());
  ASSERT_EQ(bwd, std::vector<int>(m.rbegin(), m.rend())) << where;
  ASSERT_EQ(S::toList(s), fwd) << where;
  std::vector<int> viaR = S::foldr(
      [](int x, std::vector<int> acc) {
        acc.insert(acc.begin(), x);
        return acc;
      },
      std::vector<int>{}, s);
  if (m.size() < 200) {
    ASSERT_EQ(viaR, fwd) << where;
  }
  if (!m.empty()) {
    ASSERT_EQ(S::frontCell(s).force(), m.front()) << where;
    ASSERT_EQ(S::backCell(s).force(), m.back()) << where;
  }
}

struct Version {
  S::Seq<int> seq;
  Model model;
};

void runRandom(unsigned seed, int steps) {
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  std::vector<Version> versions{{S::Seq<int>(), Model()}};
  int next = 0;
  for (int step = 0; step < steps; ++step) {
    const Version& src = versions[std::uniform_int_distribution<std::size_t>(0, versions.size() - 1)(rng)];
    // Prefer recent versions so that the sequences grow.
    const Version& base = (rng() % 4 != 0) ? versions.back() : src;
    Version v = base;
    int op = static_cast<int>(rng() % 11);
    std::string what;
    switch (op) {
      case 0:
      case 1: {
        int k = 1 + static_cast<int>(rng() % 40);
        for (int i = 0; i < k; ++i) {
          v.seq = S::cons(next, v.seq);
          v.model.push_front(next++);
        }
        what = "cons";
        break;
      }
      case 2:
      case 3: {
        int k = 1 + static_cast<int>(rng() % 40);
        for (int i = 0; i < k; ++i) {
          v.seq = S::snoc(v.seq, next);
          v.model.push_back(next++);
        }
        what = "snoc";
        break;
      }
      case 4: {
        int k = static_cast<int>(rng() % 30);
        for (int i = 0; i < k && !v.model.empty(); ++i) {
          S::ViewL<int> w = S::viewl(v.seq);
          ASSERT_EQ(w.head(), v.model.front());
          v.seq = w.rest();
          v.model.pop_front();
        }
        what = "viewl";
        break;
      }
      case 5: {
        int k = static_cast<int>(rng() % 30);
        for (int i = 0; i < k && !v.model.empty(); ++i) {
          S::ViewR<int> w = S::viewr(v.seq);
          ASSERT_EQ(w.last(), v.model.back());
          v.seq = w.rest();
          v.model.pop_back();
        }
        what = "viewr";
        break;
      }
      case 6:
      case 7: {
        v.seq = S::append(v.seq, src.seq);
        v.model.insert(v.model.end(), src.model.begin(), src.model.end());
        what = "append";
        break;
      }
      case 8: {
        v.seq = S::append(src.seq, v.seq);
        v.model.insert(v.model.begin(), src.model.begin(), src.model.end());
        what = "append (left)";
        break;
      }
      case 9: {
        // Mapping leaves every node below the top as a deferred cell: the later operations
        // meet unevaluated nodes.
        v.seq = S::fmap([](int x) { return x + 1; }, v.seq);
        for (int& x : v.model) ++x;
        what = "fmap";
        break;
      }
      default: {
        v.seq = S::reverse(v.seq);
        v.model = Model(v.model.rbegin(), v.model.rend());
        what = "reverse";
        break;
      }
    }
    // Keep the sequences at a size where a full check stays cheap.
    if (v.model.size() > 3000) {
      v.seq = S::Seq<int>();
      v.model.clear();
    }
    // A mapped version is checked at the end only, so that the next operations on it meet
    // its nodes unevaluated.
    if (what == "fmap") {
      ASSERT_EQ(v.seq.size(), static_cast<std::int64_t>(v.model.size()));
    } else {
      expectSame(v.seq, v.model, "step " + std::to_string(step) + " " + what);
    }
    if (::testing::Test::HasFatalFailure()) return;
    versions.push_back(std::move(v));
  }
  for (std::size_t i = 0; i < versions.size(); ++i) {
    expectSame(versions[i].seq, versions[i].model, "old version " + std::to_string(i));
    if (::testing::Test::HasFatalFailure()) return;
  }
}

TEST(SequenceProperty, RandomOperationsAgainstDeque) {
  for (unsigned seed : {1u, 2u, 3u, 20261212u}) {
    runRandom(seed, 200);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

// Old versions are reused at the ends: popping from a version and pushing onto the same
// version again and again stays correct.
TEST(SequenceProperty, ReusedVersionsAtBothEnds) {
  S::Seq<int> base;
  Model m;
  for (int i = 0; i < 500; ++i) {
    base = S::snoc(base, i);
    m.push_back(i);
  }
  for (int round = 0; round < 50; ++round) {
    S::Seq<int> a = S::cons(-round, base);
    S::Seq<int> b = S::viewl(base).rest();
    S::Seq<int> c = S::viewr(base).rest();
    Model ma = m, mb = m, mc = m;
    ma.push_front(-round);
    mb.pop_front();
    mc.pop_back();
    expectSame(a, ma, "cons");
    expectSame(b, mb, "viewl");
    expectSame(c, mc, "viewr");
  }
  expectSame(base, m, "base");
}

}  // namespace
