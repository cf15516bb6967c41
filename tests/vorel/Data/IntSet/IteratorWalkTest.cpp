// Integer set iterators walked at random against a sorted vector of the keys: steps both
// ways with every change of direction, copies and assignments that go on alone, stepping
// past either end, reverse iterators, and hand-built tries with leaves that hold no key.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "vorel/Data/IntSet.hpp"

namespace {

namespace ISW = vorel::Data::IntSet::Internal;
using ISWKey = ISW::Key;
using ISWIt = ISW::IntSet::const_iterator;

// Keys of four shapes: dense around 0 (leaves of many keys), sparse of both signs (a key a
// leaf, a root that swaps its children), full-width words, and clusters far apart.
ISWKey iswDraw(int kind, std::mt19937_64& rng) {
  switch (kind) {
    case 0: return static_cast<ISWKey>(rng() % 400) - 200;
    case 1: return (static_cast<ISWKey>(rng() % 2000) - 1000) * 4096 + static_cast<ISWKey>(rng() % 2);
    case 2: return static_cast<ISWKey>(rng());
    default: return static_cast<ISWKey>((rng() % 6) << 58) + static_cast<ISWKey>(rng() % 300);
  }
}

// One iterator and the index of its key in want (want.size() for the end).
struct ISWCursor {
  ISWIt it;
  std::size_t at;
};

// Random steps on a few cursors at once; every cursor is checked after every step: its key,
// whether it is the end, and equality with every other cursor.
void iswRandomWalk(const ISW::IntSet& s, const std::vector<ISWKey>& want, std::mt19937_64& rng, int steps) {
  const std::size_t n = want.size();
  std::vector<ISWCursor> cs{{s.begin(), 0}, {s.end(), n}};
  for (int step = 0; step < steps; ++step) {
    const std::size_t i = rng() % cs.size();
    ISWCursor& c = cs[i];
    switch (rng() % 7) {
      case 0:
      case 1:
        // Past the greatest key the iterator is finished and stays so.
        ++c.it;
        c.at = c.at < n ? c.at + 1 : n;
        break;
      case 2:
      case 3:
        // Back from the end is the greatest key; back from the least key is the end.
        --c.it;
        c.at = c.at == 0 ? n : c.at - 1;
        break;
      case 4: {
        const ISWCursor before = c;
        const ISWIt old = c.it++;
        ASSERT_TRUE(old == before.it);
        c.at = c.at < n ? c.at + 1 : n;
        break;
      }
      case 5:
        if (cs.size() < 6) {
          cs.push_back(c);
        } else {
          cs[rng() % cs.size()] = c;
        }
        break;
      default: {
        const ISWCursor from = cs[rng() % cs.size()];
        c = from;
        break;
      }
    }
    for (std::size_t a = 0; a < cs.size(); ++a) {
      const ISWCursor& x = cs[a];
      ASSERT_EQ(x.it == s.end(), x.at == n) << "step " << step << " cursor " << a;
      if (x.at < n) {
        ASSERT_EQ(*x.it, want[x.at]) << "step " << step << " cursor " << a;
      }
      for (std::size_t b = 0; b < cs.size(); ++b) {
        ASSERT_EQ(x.it == cs[b].it, x.at == cs[b].at) << "step " << step << " cursors " << a << ", " << b;
      }
    }
  }
}

// Whole walks: forward, backward from the end, through reverse iterators, and from a copy
// of an iterator that went there the other way.
void iswWholeWalks(const ISW::IntSet& s, const std::vector<ISWKey>& want) {
  EXPECT_EQ(std::vector<ISWKey>(s.begin(), s.end()), want);
  std::vector<ISWKey> back;
  for (auto it = s.end(); it != s.begin();) back.push_back(*--it);
  EXPECT_EQ(back, std::vector<ISWKey>(want.rbegin(), want.rend()));
  EXPECT_EQ(std::vector<ISWKey>(s.rbegin(), s.rend()), std::vector<ISWKey>(want.rbegin(), want.rend()));
  if (want.empty()) return;
  // To the greatest key forwards, then all the way back on a copy.
  auto last = s.begin();
  for (std::size_t i = 1; i < want.size(); ++i) ++last;
  ISWIt copy = last;
  std::vector<ISWKey> down{*copy};
  while (copy != s.begin()) down.push_back(*--copy);
  EXPECT_EQ(down, std::vector<ISWKey>(want.rbegin(), want.rend()));
  // To the least key backwards, then all the way forward on a copy.
  auto first = s.end();
  for (std::size_t i = 0; i < want.size(); ++i) --first;
  ISWIt up = first;
  std::vector<ISWKey> ups;
  for (; up != s.end(); ++up) ups.push_back(*up);
  EXPECT_EQ(ups, want);
}

TEST(IntSetIteratorWalk, RandomStepsMatchTheModel) {
  std::mt19937_64 rng(0xC0FFEE);
  for (int kind = 0; kind < 4; ++kind) {
    for (int n : {0, 1, 2, 3, 7, 64, 500}) {
      SCOPED_TRACE("kind " + std::to_string(kind) + " n " + std::to_string(n));
      std::set<ISWKey> model;
      std::vector<ISWKey> list;
      ISW::IntSet byInsert;
      for (int i = 0; i < n; ++i) {
        const ISWKey k = iswDraw(kind, rng);
        model.insert(k);
        list.push_back(k);
        byInsert = ISW::insert(k, byInsert);
      }
      const std::vector<ISWKey> want(model.begin(), model.end());
      for (const ISW::IntSet& s : {byInsert, ISW::fromList(list)}) {
        iswWholeWalks(s, want);
        iswRandomWalk(s, want, rng, 3 * n + 40);
      }
    }
  }
}

TEST(IntSetIteratorWalk, LeavesWithoutKeysArePassedBothWays) {
  // Hand-built tries: a leaf with an empty bitmap has no key for the walk to stop at, in
  // either direction and after a change of direction next to it.
  const ISW::IntSet empty0 = ISW::Tip(0, 0);
  const ISW::IntSet empty128 = ISW::Tip(128, 0);
  const ISW::IntSet middle = ISW::Bin(0, 256, ISW::Bin(0, 128, ISW::Tip(0, 6), empty128), ISW::Tip(256, 1));
  const ISW::IntSet ends = ISW::Bin(0, 256, ISW::Bin(0, 128, empty0, ISW::Tip(128, 1)), ISW::Tip(256, 0));
  const ISW::IntSet none = ISW::Bin(0, 128, empty0, empty128);
  struct Case {
    const char* name;
    ISW::IntSet s;
    std::vector<ISWKey> want;
  };
  const std::vector<Case> cases{{"an empty root leaf", empty128, {}},
                                {"an empty leaf in the middle", middle, {1, 2, 256}},
                                {"empty leaves at both ends", ends, {128}},
                                {"only empty leaves", none, {}}};
  std::mt19937_64 rng(0x5EED);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    iswWholeWalks(c.s, c.want);
    iswRandomWalk(c.s, c.want, rng, 200);
  }
}

TEST(IntSetIteratorWalk, ADefaultIteratorIsFinished) {
  ISWIt a;
  ISWIt b;
  EXPECT_TRUE(a == b);
  ++a;
  EXPECT_TRUE(a == b);
  EXPECT_TRUE(ISW::IntSet().begin() == ISW::IntSet().end());
  auto e = ISW::IntSet().end();
  --e;
  EXPECT_TRUE(e == ISW::IntSet().end());
}

}  // namespace
