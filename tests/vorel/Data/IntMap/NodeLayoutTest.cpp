// The integer map's nodes: their size, the variant carried by the reference to a node, the
// counts that copies and moves of maps take and give back, and that every node and value is
// released once when the last map holding it goes.

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "vorel/Data/IntMap.hpp"
#include "vorel/Data/IntMap/Strict.hpp"

namespace {

namespace I = vorel::Data::IntMap::Internal;
namespace S = vorel::Data::IntMap::Strict;
using M = I::IntMap<std::int64_t>;

TEST(IntMapNodes, BothVariantsFitOneThirtyTwoByteBlock) {
  EXPECT_EQ(sizeof(I::TipNode<std::int64_t>), 32u);
  EXPECT_EQ(sizeof(I::BinNode<std::int64_t>), 32u);
  EXPECT_EQ(sizeof(I::TipNode<int>), 32u);
  EXPECT_EQ(sizeof(I::BinNode<std::string>), 32u);
  // A map is one word: the children of a Bin are two of them.
  EXPECT_EQ(sizeof(M), sizeof(void*));
}

TEST(IntMapNodes, TheReferenceTellsTheVariant) {
  const M nil;
  const M tip = I::singleton<std::int64_t>(-7, zelbase::Lazy<std::int64_t>(70));
  const M bin = S::fromList<std::int64_t>(std::vector<std::pair<std::int64_t, std::int64_t>>{{-1, 1}, {3, 3}});
  struct Row {
    const M* m;
    M::Kind kind;
  };
  for (const Row& r : {Row{&nil, M::Kind::Nil}, Row{&tip, M::Kind::Tip}, Row{&bin, M::Kind::Bin}}) {
    EXPECT_EQ(r.m->kind(), r.kind);
    EXPECT_EQ(r.m->isNil(), r.kind == M::Kind::Nil);
    EXPECT_EQ(r.m->isTip(), r.kind == M::Kind::Tip);
    EXPECT_EQ(r.m->isBin(), r.kind == M::Kind::Bin);
  }
  EXPECT_EQ(tip.key(), -7);
  EXPECT_EQ(tip.value().force(), 70);
  EXPECT_EQ(tip.mask(), 0);
  // The root of keys of both signs carries the sign bit; its children are the two tips.
  EXPECT_EQ(static_cast<std::uint64_t>(bin.mask()), std::uint64_t{1} << 63);
  ASSERT_TRUE(bin.left().isTip());
  ASSERT_TRUE(bin.right().isTip());
  EXPECT_EQ(bin.left().key(), 3);
  EXPECT_EQ(bin.right().key(), -1);
  // A subtree taken out of a Bin keeps its variant.
  const M right = bin.right();
  EXPECT_TRUE(right.isTip());
  ASSERT_EQ(I::size(right), 1);
  EXPECT_EQ(right.begin()->first, -1);
  EXPECT_EQ(right.begin()->second, 1);
}

TEST(IntMapNodes, CopiesAndMovesTakeAndGiveBackCounts) {
  const M tip = I::singleton<std::int64_t>(5, zelbase::Lazy<std::int64_t>(50));
  const M bin = S::fromList<std::int64_t>(std::vector<std::pair<std::int64_t, std::int64_t>>{{1, 1}, {2, 2}, {8, 8}});
  for (const M* base : {&tip, &bin}) {
    SCOPED_TRACE(base->isTip() ? "tip" : "bin");
    EXPECT_EQ(base->ref().useCount(), 1u);
    {
      M a = *base;
      EXPECT_EQ(base->ref().useCount(), 2u);
      M b = std::move(a);
      EXPECT_TRUE(a.isNil());  // NOLINT(bugprone-use-after-move): moved-from maps are empty
      EXPECT_EQ(base->ref().useCount(), 2u);
      M c;
      c = b;
      EXPECT_EQ(base->ref().useCount(), 3u);
      c = c;  // self-assignment keeps the count
      EXPECT_EQ(base->ref().useCount(), 3u);
      c = std::move(c);  // NOLINT: self-move keeps the map
      EXPECT_TRUE(c.same(*base));
      EXPECT_EQ(base->ref().useCount(), 3u);
      c = M();
      EXPECT_EQ(base->ref().useCount(), 2u);
      EXPECT_TRUE(b.ref().soleReference() == false);
    }
    EXPECT_EQ(base->ref().useCount(), 1u);
    EXPECT_TRUE(base->ref().soleReference());
  }
  // A child is held by its parent and by every map that shares it.
  {
    M child = bin.right();
    EXPECT_EQ(child.ref().useCount(), 2u);
  }
  EXPECT_EQ(bin.right().ref().useCount(), 1u);
}

// A value that counts its live instances, to see that dropping maps releases every leaf once.
struct Counted {
  static inline long live = 0;
  std::int64_t v;
  explicit Counted(std::int64_t x) : v(x) { ++live; }
  Counted(const Counted& o) : v(o.v) { ++live; }
  Counted& operator=(const Counted&) = default;
  ~Counted() { --live; }
  bool operator==(const Counted& o) const { return v == o.v; }
};

TEST(IntMapNodes, DroppingMapsReleasesEveryLeafOnce) {
  Counted::live = 0;
  {
    std::mt19937_64 rng(11);
    std::vector<I::IntMap<Counted>> versions;
    I::IntMap<Counted> m;
    std::map<std::int64_t, std::int64_t> model;
    for (int i = 0; i < 3000; ++i) {
      const auto k = static_cast<std::int64_t>(rng() % 4000) - 2000;
      if (rng() % 3 == 0) {
        m = I::delete_(k, m);
        model.erase(k);
      } else {
        m = I::insert(k, zelbase::Lazy<Counted>(Counted(k * 3)), m);
        model[k] = k * 3;
      }
      if (i % 200 == 0) versions.push_back(m);
      if (i % 500 == 0) m = I::delete_(k, std::move(m));  // the in-place path too
      if (i % 500 == 0) model.erase(k);
    }
    ASSERT_EQ(static_cast<std::size_t>(I::size(m)), model.size());
    auto it = model.begin();
    for (auto [k, v] : m) {
      ASSERT_NE(it, model.end());
      EXPECT_EQ(k, it->first);
      EXPECT_EQ(v.v, it->second);
      ++it;
    }
    EXPECT_EQ(it, model.end());
    EXPECT_GT(Counted::live, 0);
  }
  EXPECT_EQ(Counted::live, 0);
}

// Walks in both directions over tries of both key signs, built by insertion (nodes scattered)
// and by fromList (nodes in key order), against the ordered model.
TEST(IntMapNodes, IterationBothWaysAgainstTheModel) {
  std::mt19937_64 rng(3);
  for (int round = 0; round < 40; ++round) {
    const int n = 1 + static_cast<int>(rng() % 300);
    const bool wide = round % 2 == 0;
    std::map<std::int64_t, std::int64_t> model;
    std::vector<std::pair<std::int64_t, std::int64_t>> pairs;
    for (int i = 0; i < n; ++i) {
      const auto k = wide ? static_cast<std::int64_t>(rng()) : static_cast<std::int64_t>(rng() % 512) - 256;
      pairs.emplace_back(k, i);
      model[k] = i;
    }
    M inserted;
    for (const auto& [k, v] : pairs) inserted = S::insert(k, v, inserted);
    const M built = S::fromList<std::int64_t>(pairs);
    for (const M* m : std::vector<const M*>{&inserted, &built}) {
      std::vector<std::pair<std::int64_t, std::int64_t>> forward, backward;
      for (auto it = m->begin(); it != m->end(); ++it) forward.emplace_back(it->first, it->second);
      for (auto it = m->rbegin(); it != m->rend(); ++it) backward.emplace_back(it->first, it->second);
      const std::vector<std::pair<std::int64_t, std::int64_t>> expected(model.begin(), model.end());
      ASSERT_EQ(forward, expected);
      const std::vector<std::pair<std::int64_t, std::int64_t>> reversed(expected.rbegin(), expected.rend());
      ASSERT_EQ(backward, reversed);
      // Every key is found, and absent neighbours are not.
      for (const auto& [k, v] : model) {
        ASSERT_TRUE(I::member(k, *m));
        ASSERT_EQ(I::find(k, *m), v);
        if (!model.contains(k + 1)) {
          ASSERT_FALSE(I::member(k + 1, *m)) << k + 1;
        }
      }
    }
  }
}

}  // namespace
