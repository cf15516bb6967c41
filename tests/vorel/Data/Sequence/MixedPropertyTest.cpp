// Seeded random mixes of every kind of change against std::vector: pushes and pops at both
// ends, joins, splits, insertions, deletions, updates, builds from lists, with some elements
// given as deferred cells. Reads go through index, the iterators (forwards, backwards and by
// jumps) and the unforced slots. Every version ever made is kept and re-checked at the end,
// so no operation may change its input.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "vorel/Data/Sequence.hpp"
#include "vorel/Data/Sequence/Internal/Debug.hpp"

namespace {

namespace S = vorel::Data::Sequence::Internal;
using Model = std::vector<int>;

struct Version {
  S::Seq<int> seq;
  Model model;
};

// An element as a ready value or as a deferred cell computing it.
S::Elem<int> elemOf(int x, bool deferred) {
  if (!deferred) return S::Elem<int>(x);
  return S::Elem<int>::defer([x] { return x; });
}

void expectSame(const S::Seq<int>& s, const Model& m, std::mt19937_64& rng, const std::string& where) {
  const auto n = static_cast<std::int64_t>(m.size());
  ASSERT_EQ(s.size(), n) << where;
  ASSERT_TRUE(S::valid(s)) << where;
  // The slots, unforced, in order; then the elements forwards and backwards.
  std::int64_t count = 0;
  for (const auto& c : s.cells()) {
    (void)c;
    ++count;
  }
  ASSERT_EQ(count, n) << where;
  ASSERT_EQ(Model(s.begin(), s.end()), m) << where;
  Model back(s.rbegin(), s.rend());
  std::reverse(back.begin(), back.end());
  ASSERT_EQ(back, m) << where;
  if (n == 0) return;
  // Jumps, each followed by a few steps either way.
  auto it = s.begin();
  for (int k = 0; k < 8; ++k) {
    const auto p = static_cast<std::int64_t>(rng() % static_cast<std::uint64_t>(n));
    it = s.begin() + p;
    ASSERT_EQ(*it, m[static_cast<std::size_t>(p)]) << where << " jump to " << p;
    ASSERT_EQ(S::index(s, p), m[static_cast<std::size_t>(p)]) << where << " index " << p;
    ASSERT_EQ(s[p], m[static_cast<std::size_t>(p)]) << where << " [] " << p;
    for (std::int64_t q = p + 1; q < std::min(n, p + 5); ++q) {
      ++it;
      ASSERT_EQ(*it, m[static_cast<std::size_t>(q)]) << where << " step to " << q;
    }
    it = s.begin() + p;
    for (std::int64_t q = p - 1; q >= std::max<std::int64_t>(0, p - 5); --q) {
      --it;
      ASSERT_EQ(*it, m[static_cast<std::size_t>(q)]) << where << " step back to " << q;
    }
  }
}

void runMixed(unsigned seed, int steps) {
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937_64 rng(seed);
  std::vector<Version> versions{{S::Seq<int>(), Model()}};
  int next = 0;
  auto fresh = [&](int len) {
    Model run;
    for (int k = 0; k < len; ++k) run.push_back(next++);
    return run;
  };
  for (int step = 0; step < steps; ++step) {
    const Version& src = versions[static_cast<std::size_t>(rng() % versions.size())];
    const Version& base = (rng() % 4 != 0) ? versions.back() : src;
    const S::Seq<int>& s = base.seq;
    const Model& m = base.model;
    const auto n = static_cast<std::int64_t>(m.size());
    const std::int64_t i = n == 0 ? 0 : static_cast<std::int64_t>(rng() % static_cast<std::uint64_t>(n + 1));
    const bool deferred = rng() % 3 == 0;
    const std::string where = "step " + std::to_string(step) + " i " + std::to_string(i) + " n " + std::to_string(n);
    Version v{s, m};
    switch (rng() % 13) {
      case 0:
      case 1: {  // a run pushed at the back
        for (int x : fresh(static_cast<int>(rng() % 40) + 1)) {
          v.seq = S::snoc(v.seq, elemOf(x, deferred));
          v.model.push_back(x);
        }
        break;
      }
      case 2: {  // a run pushed in front
        for (int x : fresh(static_cast<int>(rng() % 40) + 1)) {
          v.seq = S::cons(elemOf(x, deferred), v.seq);
          v.model.insert(v.model.begin(), x);
        }
        break;
      }
      case 3: {  // pops from either end
        const int k = static_cast<int>(rng() % 20);
        for (int j = 0; j < k && !v.model.empty(); ++j) {
          if (rng() % 2) {
            auto view = S::viewl(v.seq);
            ASSERT_FALSE(view.empty()) << where;
            ASSERT_EQ(view.head(), v.model.front()) << where;
            v.seq = view.rest();
            v.model.erase(v.model.begin());
          } else {
            auto view = S::viewr(v.seq);
            ASSERT_FALSE(view.empty()) << where;
            ASSERT_EQ(view.last(), v.model.back()) << where;
            v.seq = view.rest();
            v.model.pop_back();
          }
        }
        break;
      }
      case 4: {  // joined with another version, either way round
        if (rng() % 2) {
          v.seq = S::append(s, src.seq);
          v.model.insert(v.model.end(), src.model.begin(), src.model.end());
        } else {
          v.seq = S::append(src.seq, s);
          v.model.insert(v.model.begin(), src.model.begin(), src.model.end());
        }
        break;
      }
      case 5: {  // built from a list, of ready values or of cells, and joined behind
        const Model run = fresh(static_cast<int>(rng() % 700));
        S::Seq<int> r;
        if (deferred) {
          std::vector<S::Elem<int>> cells;
          for (int x : run) cells.push_back(elemOf(x, rng() % 2 == 0));
          r = S::fromList(cells);
        } else {
          r = S::fromList(run);
        }
        expectSame(r, run, rng, where + " fromList");
        v.seq = S::append(s, r);
        v.model.insert(v.model.end(), run.begin(), run.end());
        break;
      }
      case 6: {
        auto [l, r] = S::splitAt(i, s);
        expectSame(l, Model(m.begin(), m.begin() + i), rng, where + " splitAt left");
        expectSame(r, Model(m.begin() + i, m.end()), rng, where + " splitAt right");
        v.seq = (rng() % 2) ? l : r;
        v.model = (v.seq.same(l)) ? Model(m.begin(), m.begin() + i) : Model(m.begin() + i, m.end());
        break;
      }
      case 7: {
        const int x = next++;
        v.seq = S::insertAt(i, elemOf(x, deferred), s);
        v.model.insert(v.model.begin() + i, x);
        break;
      }
      case 8:
        if (i < n) {
          v.seq = S::deleteAt(i, s);
          v.model.erase(v.model.begin() + i);
        }
        break;
      case 9:
        if (i < n) {
          const int x = next++;
          v.seq = S::update(i, elemOf(x, deferred), s);
          v.model[static_cast<std::size_t>(i)] = x;
        }
        break;
      case 10: {  // split and joined back the other way round
        auto [l, r] = S::splitAt(i, s);
        v.seq = S::append(r, l);
        std::rotate(v.model.begin(), v.model.begin() + i, v.model.end());
        break;
      }
      default:  // reads only
        expectSame(s, m, rng, where + " read");
        break;
    }
    expectSame(v.seq, v.model, rng, where);
    if (v.model.size() < 5000) versions.push_back(std::move(v));
  }
  std::size_t largest = 0;
  for (std::size_t k = 0; k < versions.size(); ++k) {
    expectSame(versions[k].seq, versions[k].model, rng, "version " + std::to_string(k));
    largest = std::max(largest, versions[k].model.size());
  }
  // The run reached sequences with several node levels.
  EXPECT_GT(largest, 500u);
}

TEST(SequenceMixedProperty, RandomChangesAgainstVectorKeepOldVersions) {
  for (unsigned seed : {11u, 12u, 13u, 20260101u}) runMixed(seed, 500);
}

// Deferred elements stay unforced through every change that only moves them.
TEST(SequenceMixedProperty, MovedDeferredElementsStayUnforced) {
  int forced = 0;
  auto counted = [&forced](int x) {
    return S::Elem<int>::defer([x, &forced] {
      ++forced;
      return x;
    });
  };
  std::vector<S::Elem<int>> cells;
  for (int x = 0; x < 300; ++x) cells.push_back(counted(x));
  S::Seq<int> s = S::fromList(cells);
  for (int x = 300; x < 400; ++x) s = S::snoc(s, counted(x));
  s = S::append(S::drop(150, s), S::take(150, s));
  s = S::insertAt(7, S::Elem<int>(-1), s);
  s = S::deleteAt(100, s);
  s = S::update(3, S::Elem<int>(-2), s);
  s = S::viewl(S::viewr(s).rest()).rest();
  std::int64_t slots = 0;
  for (const auto& c : s.cells()) slots += c.isEvaluated() ? 0 : 1;
  EXPECT_EQ(forced, 0);
  EXPECT_EQ(slots, s.size() - 2);
  EXPECT_EQ(S::index(s, 10), 160);
  EXPECT_EQ(forced, 1);
}

}  // namespace
