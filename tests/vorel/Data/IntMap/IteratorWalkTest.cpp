// Integer map iterators walked at random against std::map: steps both ways with every
// change of direction, copies and assignments that go on alone, stepping past either end,
// reverse iterators, and the entries a step reads.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "vorel/Data/IntMap.hpp"
#include "vorel/Data/IteratorWalkModel.hpp"

namespace {

namespace IMW = vorel::Data::IntMap::Internal;
using IMWKey = IMW::Key;
using IMWMap = IMW::IntMap<std::int64_t>;
using IMWIt = IMWMap::const_iterator;
using IMWPairs = std::vector<std::pair<IMWKey, std::int64_t>>;

IMWKey imwDraw(int kind, std::mt19937_64& rng) { return iterator_walk_model::drawKey(kind, rng); }

// Random steps on a few cursors at once, each checked after every step: its entry read both
// ways (as a pair and through the key and the cell).
void imwRandomWalk(const IMWMap& m, const IMWPairs& want, std::mt19937_64& rng, int steps) {
  iterator_walk_model::randomWalk(m, want, rng, steps, [](const IMWIt& it, const std::pair<IMWKey, std::int64_t>& w) {
    ASSERT_EQ(it->first, w.first);
    ASSERT_EQ(it->second, w.second);
    ASSERT_EQ(it.key(), w.first);
    ASSERT_EQ(it.cell().force(), w.second);
  });
}

// Whole walks: forward, backward from the end, through reverse iterators, and from a copy
// of an iterator that went there the other way.
void imwWholeWalks(const IMWMap& m, const IMWPairs& want) {
  IMWPairs fwd;
  for (auto [k, v] : m) fwd.emplace_back(k, v);
  EXPECT_EQ(fwd, want);
  const IMWPairs rev(want.rbegin(), want.rend());
  IMWPairs back;
  for (auto it = m.end(); it != m.begin();) {
    --it;
    back.emplace_back(it->first, it->second);
  }
  EXPECT_EQ(back, rev);
  IMWPairs viaReverse;
  for (auto it = m.rbegin(); it != m.rend(); ++it) viaReverse.emplace_back(it->first, it->second);
  EXPECT_EQ(viaReverse, rev);
  if (want.empty()) return;
  auto last = m.begin();
  for (std::size_t i = 1; i < want.size(); ++i) ++last;
  IMWIt copy = last;
  IMWPairs down{{copy->first, copy->second}};
  while (copy != m.begin()) {
    --copy;
    down.emplace_back(copy->first, copy->second);
  }
  EXPECT_EQ(down, rev);
  auto first = m.end();
  for (std::size_t i = 0; i < want.size(); ++i) --first;
  IMWPairs ups;
  for (IMWIt up = first; up != m.end(); ++up) ups.emplace_back(up->first, up->second);
  EXPECT_EQ(ups, want);
}

TEST(IntMapIteratorWalk, RandomStepsMatchTheModel) {
  std::mt19937_64 rng(0xBEEF);
  for (int kind = 0; kind < 4; ++kind) {
    for (int n : {0, 1, 2, 3, 7, 64, 500}) {
      SCOPED_TRACE("kind " + std::to_string(kind) + " n " + std::to_string(n));
      std::map<IMWKey, std::int64_t> model;
      IMWPairs list;
      IMWMap byInsert;
      for (int i = 0; i < n; ++i) {
        const IMWKey k = imwDraw(kind, rng);
        const auto v = static_cast<std::int64_t>(rng() % 1000);
        model[k] = v;
        list.emplace_back(k, v);
        byInsert = IMW::insert(k, v, byInsert);
      }
      const IMWPairs want(model.begin(), model.end());
      for (const IMWMap& m : {byInsert, IMW::fromList<std::int64_t>(list)}) {
        imwWholeWalks(m, want);
        imwRandomWalk(m, want, rng, 3 * n + 40);
      }
    }
  }
}

TEST(IntMapIteratorWalk, HandBuiltTriesWalkInSignedOrder) {
  // A root over the sign bit, built through the raw constructors: negative keys first.
  const IMWMap pos = IMW::Bin<std::int64_t>(0, 64, IMW::Tip<std::int64_t>(5, 50), IMW::Tip<std::int64_t>(70, 700));
  const IMWMap signs = IMW::Bin<std::int64_t>(0, std::numeric_limits<IMWKey>::min(), pos, IMW::Tip<std::int64_t>(-3, -30));
  std::mt19937_64 rng(0xAB);
  imwWholeWalks(signs, {{-3, -30}, {5, 50}, {70, 700}});
  imwRandomWalk(signs, {{-3, -30}, {5, 50}, {70, 700}}, rng, 200);
  const IMWMap one = IMW::Tip<std::int64_t>(-9, 1);
  imwWholeWalks(one, {{-9, 1}});
  imwRandomWalk(one, {{-9, 1}}, rng, 50);
}

TEST(IntMapIteratorWalk, ADefaultIteratorIsFinished) {
  IMWIt a;
  IMWIt b;
  EXPECT_TRUE(a == b);
  ++a;
  EXPECT_TRUE(a == b);
  EXPECT_TRUE(IMWMap().begin() == IMWMap().end());
  auto e = IMWMap().end();
  --e;
  EXPECT_TRUE(e == IMWMap().end());
}

}  // namespace
