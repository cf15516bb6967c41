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
#include "vorel/Data/IteratorWalkModel.hpp"

namespace {

namespace ISW = vorel::Data::IntSet::Internal;
using ISWKey = ISW::Key;
using ISWIt = ISW::IntSet::const_iterator;

ISWKey iswDraw(int kind, std::mt19937_64& rng) { return iterator_walk_model::drawKey(kind, rng); }

// Random steps on a few cursors at once, each checked after every step.
void iswRandomWalk(const ISW::IntSet& s, const std::vector<ISWKey>& want, std::mt19937_64& rng, int steps) {
  iterator_walk_model::randomWalk(s, want, rng, steps, [](const ISWIt& it, ISWKey w) { ASSERT_EQ(*it, w); });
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
