// A push deferred one level down moves the items of the tree it captured into the new record
// when nothing else holds that tree, and copies them otherwise. Both give the same shape and
// elements; versions that share records are never disturbed by a later push onto another
// version; and a deferred push whose allocation fails leaves everything as it was, so forcing
// it again gives the right sequence.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <deque>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "vorel/Data/Sequence.hpp"
#include "vorel/Data/Sequence/Internal/Debug.hpp"
#include "CountedElement.hpp"
#include "FailingAllocation.hpp"
#include "SeqElements.hpp"

namespace {

namespace S = vorel::Data::Sequence::Internal;
using Sq = S::Seq<int>;
using seq_counted::Counted;

using seq_elements::elems;
template <class T>
std::vector<T> model(const std::deque<T>& d) {
  return std::vector<T>(d.begin(), d.end());
}

// One push: at the back when `back`, else at the front.
template <class T>
S::Seq<T> push(const S::Seq<T>& s, bool back, const T& x) {
  return back ? S::snoc(s, x) : S::cons(x, s);
}

// The same runs of pushes made twice: once dropping every old version (the deferred pushes
// then find their trees held by nothing else) and once keeping them all (every tree shared).
// The shapes and elements agree, at every step where the middles are looked at.
TEST(SequenceOwnedPush, SoleAndSharedTreesGiveTheSameShape) {
  struct Run {
    const char* name;
    int n;
    int backPercent;
  };
  const Run runs[] = {{"back only", 700, 100}, {"front only", 700, 0}, {"mostly back", 900, 80}, {"mostly front", 900, 20}, {"mixed", 1200, 50}};
  for (const Run& run : runs) {
    SCOPED_TRACE(run.name);
    std::mt19937 rng(static_cast<unsigned>(run.n * 7 + run.backPercent));
    Sq sole;
    std::vector<Sq> kept{Sq()};
    for (int i = 0; i < run.n; ++i) {
      const bool back = static_cast<int>(rng() % 100) < run.backPercent;
      sole = push(sole, back, i);
      kept.push_back(push(kept.back(), back, i));
      if (i % 97 == 0 || i == run.n - 1) {
        ASSERT_EQ(S::showTree(sole), S::showTree(kept.back())) << "after push " << i;
        ASSERT_TRUE(S::valid(sole));
      }
    }
    EXPECT_EQ(elems(sole), elems(kept.back()));
  }
}

// Many versions branching from shared ancestors, each pushed at either end and forced in a
// random order: every version keeps its own elements (a push onto one version never takes
// the items of a record another version still holds).
TEST(SequenceOwnedPush, BranchingVersionsKeepTheirElements) {
  for (unsigned seed = 1; seed <= 6; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    std::vector<Sq> versions{Sq()};
    std::vector<std::deque<int>> models{{}};
    for (int step = 0; step < 3000; ++step) {
      const std::size_t from = rng() % 3 == 0 ? rng() % versions.size() : versions.size() - 1;
      const bool back = rng() % 2 == 0;
      Sq next = push(versions[from], back, step);
      std::deque<int> m = models[from];
      if (back) m.push_back(step);
      else
        m.push_front(step);
      // Force a random version's middles now and then (an index or a walk).
      if (rng() % 16 == 0) {
        const std::size_t v = rng() % versions.size();
        if (!models[v].empty()) {
          const std::size_t at = rng() % models[v].size();
          ASSERT_EQ(S::index(versions[v], static_cast<std::int64_t>(at)), models[v][at]);
        }
      }
      if (versions.size() < 200) {
        versions.push_back(std::move(next));
        models.push_back(std::move(m));
      } else {
        // Replace an old version, dropping its records (a sole owner again for some pushes).
        const std::size_t slot = 1 + rng() % (versions.size() - 1);
        versions[slot] = std::move(next);
        models[slot] = std::move(m);
      }
    }
    for (std::size_t v = 0; v < versions.size(); ++v) {
      ASSERT_EQ(elems(versions[v]), model(models[v])) << "version " << v;
      ASSERT_TRUE(S::valid(versions[v]));
    }
  }
}

// Every allocation made while the deferred pushes are forced failing in turn: the force
// raises std::bad_alloc, the sequence still holds its elements (forced again, the pushes run
// from the start), and no element is lost or left behind.
TEST(SequenceOwnedPush, FailingAllocationWhileForcingLeavesTheSequenceIntact) {
  const long before = Counted::live;
  struct Case {
    const char* name;
    int n;
    int backPercent;
  };
  const Case cases[] = {{"back", 400, 100}, {"front", 400, 0}, {"mixed", 500, 50}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool forced = false;
    for (long k = 0; !forced && k < 10000; ++k) {
      std::mt19937 rng(static_cast<unsigned>(c.n));
      S::Seq<Counted> s;
      std::deque<Counted> m;
      for (int i = 0; i < c.n; ++i) {
        const bool back = static_cast<int>(rng() % 100) < c.backPercent;
        s = push(s, back, Counted(i));
        if (back) m.push_back(Counted(i));
        else
          m.push_front(Counted(i));
      }
      failAfter = k;
      try {
        // Reaching the innermost elements forces the deferred pushes below the top.
        const Counted& mid = S::index(s, c.n / 2);
        failAfter = -1;
        EXPECT_EQ(mid, m[static_cast<std::size_t>(c.n / 2)]);
        forced = true;
      } catch (const std::bad_alloc&) {
        failAfter = -1;
      }
      failAfter = -1;
      ASSERT_EQ(elems(s), model(m)) << "allocation " << k;
      ASSERT_TRUE(S::valid(s)) << "allocation " << k;
    }
    EXPECT_TRUE(forced);
  }
  EXPECT_EQ(Counted::live, before);
}

// Indexes between the pushes fill the kept digit sizes and spine pointers of records that a
// later deferred push, finding them held by nothing else, changes in place: every index after
// that still reads the right element, and every kept size stays true.
TEST(SequenceOwnedPush, IndexesBetweenPushesStayRight) {
  struct Run {
    const char* name;
    int backPercent;
  };
  const Run runs[] = {{"back", 100}, {"front", 0}, {"mixed", 50}, {"mostly front", 25}};
  for (const Run& run : runs) {
    SCOPED_TRACE(run.name);
    std::mt19937 rng(static_cast<unsigned>(run.backPercent + 11));
    Sq s;
    std::deque<int> m;
    for (int i = 0; i < 6000; ++i) {
      const bool back = static_cast<int>(rng() % 100) < run.backPercent;
      s = push(s, back, i);
      if (back) m.push_back(i);
      else
        m.push_front(i);
      for (int q = 0; q < 3; ++q) {
        const std::size_t at = rng() % m.size();
        ASSERT_EQ(S::index(s, static_cast<std::int64_t>(at)), m[at]) << "after push " << i << " at " << at;
      }
      if (i % 500 == 0) {
        ASSERT_TRUE(S::valid(s)) << "after push " << i;
      }
    }
    EXPECT_EQ(elems(s), model(m));
    EXPECT_TRUE(S::valid(s));
  }
}

// Pushes with elements that own memory: the moved node items keep the elements' values.
TEST(SequenceOwnedPush, StringElementsSurviveSolePushes) {
  S::Seq<std::string> s;
  std::deque<std::string> m;
  for (int i = 0; i < 2000; ++i) {
    const std::string x = "element number " + std::to_string(i);
    if (i % 3 == 1) {
      s = S::cons(x, s);
      m.push_front(x);
    } else {
      s = S::snoc(s, x);
      m.push_back(x);
    }
  }
  EXPECT_EQ(elems(s), model(m));
  EXPECT_TRUE(S::valid(s));
}

}  // namespace
