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

namespace {

namespace IMW = vorel::Data::IntMap::Internal;
using IMWKey = IMW::Key;
using IMWMap = IMW::IntMap<std::int64_t>;
using IMWIt = IMWMap::const_iterator;
using IMWPairs = std::vector<std::pair<IMWKey, std::int64_t>>;

// Keys of four shapes: dense around 0, sparse of both signs (a root that swaps its
// children), full-width words, and clusters far apart.
IMWKey imwDraw(int kind, std::mt19937_64& rng) {
  switch (kind) {
    case 0: return static_cast<IMWKey>(rng() % 400) - 200;
    case 1: return (static_cast<IMWKey>(rng() % 2000) - 1000) * 4096 + static_cast<IMWKey>(rng() % 2);
    case 2: return static_cast<IMWKey>(rng());
    default: return static_cast<IMWKey>((rng() % 6) << 58) + static_cast<IMWKey>(rng() % 300);
  }
}

// One iterator and the index of its entry in want (want.size() for the end).
struct IMWCursor {
  IMWIt it;
  std::size_t at;
};

// Random steps on a few cursors at once; every cursor is checked after every step: its
// entry, whether it is the end, and equality with every other cursor.
void imwRandomWalk(const IMWMap& m, const IMWPairs& want, std::mt19937_64& rng, int steps) {
  const std::size_t n = want.size();
  std::vector<IMWCursor> cs{{m.begin(), 0}, {m.end(), n}};
  for (int step = 0; step < steps; ++step) {
    const std::size_t i = rng() % cs.size();
    IMWCursor& c = cs[i];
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
        const IMWIt old = c.it--;
        ASSERT_EQ(old == m.end(), c.at == n);
        c.at = c.at == 0 ? n : c.at - 1;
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
        const IMWCursor from = cs[rng() % cs.size()];
        c = from;
        break;
      }
    }
    for (std::size_t a = 0; a < cs.size(); ++a) {
      const IMWCursor& x = cs[a];
      ASSERT_EQ(x.it == m.end(), x.at == n) << "step " << step << " cursor " << a;
      if (x.at < n) {
        ASSERT_EQ(x.it->first, want[x.at].first) << "step " << step << " cursor " << a;
        ASSERT_EQ(x.it->second, want[x.at].second) << "step " << step << " cursor " << a;
        ASSERT_EQ(x.it.key(), want[x.at].first);
        ASSERT_EQ(x.it.cell().force(), want[x.at].second);
      }
      for (std::size_t b = 0; b < cs.size(); ++b) {
        ASSERT_EQ(x.it == cs[b].it, x.at == cs[b].at) << "step " << step << " cursors " << a << ", " << b;
      }
    }
  }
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
