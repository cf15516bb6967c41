// Integer sets whose leaves are held in their parent Bins: iteration both ways against
// std::set, iterators that outlive the set object they came from, in-place updates of a set
// whose Bins another set shares, and the node count and size of the layout.

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "vorel/Data/IntSet.hpp"

namespace {

namespace I = vorel::Data::IntSet::Internal;
using I::IntSet;
using I::Key;

std::vector<Key> asc(const std::set<Key>& m) { return {m.begin(), m.end()}; }

// Keys of three shapes: dense around 0 (leaves of many bits), sparse of both signs (one
// key a leaf), and full-width words.
Key draw(int kind, std::mt19937_64& rng) {
  switch (kind) {
    case 0: return static_cast<Key>(rng() % 400) - 200;
    case 1: return (static_cast<Key>(rng() % 2000) - 1000) * 4096 + static_cast<Key>(rng() % 2);
    default: return static_cast<Key>(rng());
  }
}

std::int64_t bins(I::NodeView n) {
  if (!n || n->isTip()) return 0;
  return 1 + bins(n->left()) + bins(n->right());
}

TEST(IntSetLeafLayout, IterationBothWaysMatchesTheModel) {
  std::mt19937_64 rng(0x1EAF);
  for (int kind = 0; kind < 3; ++kind) {
    for (int n : {0, 1, 2, 3, 50, 700}) {
      SCOPED_TRACE("kind " + std::to_string(kind) + " n " + std::to_string(n));
      std::set<Key> model;
      IntSet s;
      for (int i = 0; i < n; ++i) {
        const Key k = draw(kind, rng);
        model.insert(k);
        s = I::insert(k, s);
      }
      std::vector<Key> fwd(s.begin(), s.end());
      EXPECT_EQ(fwd, asc(model));
      std::vector<Key> back(s.rbegin(), s.rend());
      EXPECT_EQ(back, std::vector<Key>(model.rbegin(), model.rend()));
      // Stepping back and forth from the middle.
      if (!model.empty()) {
        auto it = s.begin();
        auto mt = model.begin();
        std::advance(it, static_cast<std::ptrdiff_t>(model.size() / 2));
        std::advance(mt, static_cast<std::ptrdiff_t>(model.size() / 2));
        for (int step = 0; step < 5 && mt != model.begin(); ++step) {
          --it;
          --mt;
          EXPECT_EQ(*it, *mt);
        }
        for (int step = 0; step < 10 && std::next(mt) != model.end(); ++step) {
          ++it;
          ++mt;
          EXPECT_EQ(*it, *mt);
        }
        auto last = s.end();
        --last;
        EXPECT_EQ(*last, *model.rbegin());
      }
    }
  }
}

// Two steps forward and one back over the whole set, then the same backwards from the end:
// every descent is taken both ways at every depth, on sets built by insertion and fromList.
TEST(IntSetLeafLayout, ZigZagWalksMatchTheModel) {
  std::mt19937_64 rng(0x216);
  for (int kind = 0; kind < 3; ++kind) {
    for (int n : {1, 2, 5, 300}) {
      SCOPED_TRACE("kind " + std::to_string(kind) + " n " + std::to_string(n));
      std::set<Key> model;
      IntSet byInsert;
      std::vector<Key> list;
      for (int i = 0; i < n; ++i) {
        const Key k = draw(kind, rng);
        model.insert(k);
        list.push_back(k);
        byInsert = I::insert(k, byInsert);
      }
      const std::vector<Key> want = asc(model);
      for (const IntSet& s : {byInsert, I::fromList(list)}) {
        auto it = s.begin();
        std::size_t at = 0;
        while (at + 2 < want.size()) {
          ++it;
          ++it;
          --it;
          ++at;
          ASSERT_EQ(*it, want[at]) << "forward, at " << at;
        }
        it = s.end();
        at = want.size();
        while (at >= 3) {
          --it;
          --it;
          ++it;
          --at;
          ASSERT_EQ(*it, want[at]) << "backward, at " << at;
        }
      }
    }
  }
}

TEST(IntSetLeafLayout, IteratorsOutliveTheSetObject) {
  // A set of one leaf: the iterator holds a copy of the leaf.
  auto it = [] {
    const IntSet one = I::fromList({3, 5, 60});
    return one.begin();
  }();
  EXPECT_EQ(*it, 3);
  ++it;
  EXPECT_EQ(*it, 5);
  // A set of Bins: the iterator reads the Bins, which a copy keeps.
  const IntSet keep = I::fromList({1, 1000, 100000});
  auto jt = [&] {
    const IntSet copy = keep;
    return copy.begin();
  }();
  std::vector<Key> seen;
  for (; jt != keep.end(); ++jt) seen.push_back(*jt);
  EXPECT_EQ(seen, (std::vector<Key>{1, 1000, 100000}));
}

TEST(IntSetLeafLayout, InPlaceUpdatesLeaveSharedBinsAlone) {
  std::mt19937_64 rng(0xB1A5);
  for (int kind = 0; kind < 3; ++kind) {
    SCOPED_TRACE("kind " + std::to_string(kind));
    std::set<Key> model;
    IntSet s;
    std::vector<std::pair<IntSet, std::vector<Key>>> snapshots;
    for (int i = 0; i < 2000; ++i) {
      const Key k = rng() % 3 == 0 && !model.empty() ? *model.begin() : draw(kind, rng);
      if (rng() % 3 == 0) {
        model.erase(k);
        s = I::delete_(k, std::move(s));
      } else {
        model.insert(k);
        s = I::insert(k, std::move(s));
      }
      if (i % 97 == 0) snapshots.emplace_back(s, asc(model));
    }
    EXPECT_EQ(I::toAscList(s), asc(model));
    for (const auto& [snap, keys] : snapshots) EXPECT_EQ(I::toAscList(snap), keys);
  }
}

TEST(IntSetLeafLayout, SparseKeysTakeOneBinPerKeyLessOne) {
  EXPECT_EQ(sizeof(I::BinNode), 48U);
  EXPECT_EQ(sizeof(I::NodeRef), 16U);
  std::mt19937_64 rng(0x5EED);
  std::vector<Key> ks;
  for (int i = 0; i < 1000; ++i) ks.push_back(static_cast<Key>(rng() << 6));
  const IntSet s = I::fromList(ks);
  ASSERT_EQ(I::size(s), 1000);
  EXPECT_EQ(bins(s.node()), 999);
  EXPECT_EQ(bins(I::singleton(7).node()), 0);
}

}  // namespace
