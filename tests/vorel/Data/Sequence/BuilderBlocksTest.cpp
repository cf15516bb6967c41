// Nodes a builder carves from shared blocks: the trees built that way hold the right
// elements, their nodes stay valid when later operations share them and the original goes,
// the blocks are released from any thread, and a builder that throws (an element copy or an
// allocation) leaks and corrupts nothing.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <list>
#include <new>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "vorel/Data/Sequence.hpp"
#include "vorel/Data/Sequence/Internal.hpp"
#include "vorel/Data/Sequence/Internal/Debug.hpp"
#include "CountedElement.hpp"
#include "FailingAllocation.hpp"
#include "SeqElements.hpp"

namespace {

namespace S = vorel::Data::Sequence::Internal;
using Sq = S::Seq<int>;

std::vector<int> upTo(int n) {
  std::vector<int> v(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) v[static_cast<std::size_t>(i)] = i;
  return v;
}
using seq_elements::elems;

using seq_counted::Counted;

TEST(SequenceBuilderBlocks, BuiltTreesHoldTheirElementsInOrder) {
  for (int n : {0, 1, 2, 5, 15, 16, 17, 40, 100, 1000, 5000, 100000}) {
    SCOPED_TRACE(n);
    const std::vector<int> v = upTo(n);
    const Sq s = S::fromList(v);
    EXPECT_TRUE(S::valid(s));
    EXPECT_EQ(s.size(), n);
    EXPECT_EQ(elems(s), v);
    // The same shape and contents from a range that is not random access.
    const std::list<int> l(v.begin(), v.end());
    const Sq t = S::fromList(l);
    EXPECT_EQ(S::showTree(t), S::showTree(s));
    // Cells (strings) and values (ints) alike.
    std::vector<std::string> w;
    for (int x : v) w.push_back(std::to_string(x));
    EXPECT_EQ(elems(S::fromList(w)), w);
  }
}

// Pieces of a built tree outlive it: they share its nodes, so its blocks must stay as long
// as any of those nodes (checked by the sanitizers) and hold the right values.
TEST(SequenceBuilderBlocks, SharedNodesOutliveTheBuiltTree) {
  std::mt19937 rng(7);
  for (int round = 0; round < 40; ++round) {
    const int n = static_cast<int>(rng() % 3000);
    std::vector<int> model = upTo(n);
    std::vector<Sq> pieces;
    std::vector<std::vector<int>> models;
    {
      const Sq s = S::fromList(model);
      const std::int64_t i = n ? static_cast<std::int64_t>(rng() % static_cast<unsigned>(n + 1)) : 0;
      auto [a, b] = S::splitAt(i, s);
      pieces.push_back(a);
      models.emplace_back(model.begin(), model.begin() + i);
      pieces.push_back(b);
      models.emplace_back(model.begin() + i, model.end());
      pieces.push_back(S::snoc(s, -1));
      models.push_back(model);
      models.back().push_back(-1);
      if (n > 0) {
        const std::int64_t k = static_cast<std::int64_t>(rng() % static_cast<unsigned>(n));
        pieces.push_back(S::update(k, -2, s));
        models.push_back(model);
        models.back()[static_cast<std::size_t>(k)] = -2;
        pieces.push_back(S::deleteAt(k, s));
        models.push_back(model);
        models.back().erase(models.back().begin() + k);
      }
      pieces.push_back(S::append(s, s));
      models.push_back(model);
      models.back().insert(models.back().end(), model.begin(), model.end());
    }
    for (std::size_t j = 0; j < pieces.size(); ++j) {
      EXPECT_TRUE(S::valid(pieces[j]));
      EXPECT_EQ(elems(pieces[j]), models[j]) << "round " << round << " piece " << j;
    }
    // Dropped in a shuffled order: the last node of a block frees it, whichever goes last.
    std::shuffle(pieces.begin(), pieces.end(), rng);
    while (!pieces.empty()) pieces.pop_back();
  }
}

// A tree built on one thread is read and released on others; each frees the blocks its last
// nodes held (and keeps some for its own builders until it ends).
TEST(SequenceBuilderBlocks, BlocksReleasedFromOtherThreads) {
  const std::vector<int> v = upTo(60000);
  std::vector<Sq> parts;
  {
    const Sq s = S::fromList(v);
    for (int k = 0; k < 4; ++k) parts.push_back(S::take(15000, S::drop(15000 * k, s)));
  }
  std::vector<std::thread> ts;
  std::atomic<int> bad{0};
  for (int k = 0; k < 4; ++k) {
    ts.emplace_back([&bad, &v, k, p = std::move(parts[static_cast<std::size_t>(k)])]() mutable {
      std::int64_t i = 15000 * k;
      for (int x : p)
        if (x != v[static_cast<std::size_t>(i++)]) ++bad;
      p = Sq();
      // A builder on this thread reuses what the thread freed.
      const Sq again = S::fromList(v);
      if (elems(again) != v) ++bad;
    });
  }
  for (auto& t : ts) t.join();
  EXPECT_EQ(bad.load(), 0);
}

// An element copy that fails part way: nothing leaks (the sanitizers and the count of live
// elements check it), and a later build is whole.
TEST(SequenceBuilderBlocks, ThrowingElementCopyLeaksNothing) {
  std::vector<Counted> src;
  for (int i = 0; i < 500; ++i) src.emplace_back(i);
  const long before = Counted::live;
  for (long k : {0L, 1L, 2L, 3L, 10L, 100L, 250L, 499L}) {
    SCOPED_TRACE(k);
    Counted::throwAfter = k;
    EXPECT_THROW((void)S::fromList(src), std::runtime_error);
    Counted::throwAfter = -1;
    EXPECT_EQ(Counted::live, before);
  }
  const S::Seq<Counted> s = S::fromList(src);
  EXPECT_TRUE(S::valid(s));
  EXPECT_EQ(elems(s), src);
}

// Every allocation of a build failing in turn: the build raises std::bad_alloc, frees what
// it made, and succeeds once the allocations suffice.
TEST(SequenceBuilderBlocks, FailingAllocationLeaksNothing) {
  std::vector<Counted> cells;
  for (int i = 0; i < 2000; ++i) cells.emplace_back(i);
  const std::vector<int> values = upTo(20000);
  const long before = Counted::live;
  for (int kind = 0; kind < 2; ++kind) {
    bool built = false;
    for (long k = 0; !built && k < 100000; ++k) {
      failAfter = k;
      try {
        if (kind == 0) {
          const S::Seq<Counted> s = S::fromList(cells);
          failAfter = -1;
          EXPECT_EQ(elems(s), cells);
        } else {
          const Sq s = S::fromList(values);
          failAfter = -1;
          EXPECT_EQ(elems(s), values);
        }
        built = true;
      } catch (const std::bad_alloc&) {
        failAfter = -1;
      }
      failAfter = -1;
      EXPECT_EQ(Counted::live, before) << "kind " << kind << " allocation " << k;
    }
    EXPECT_TRUE(built);
  }
}

// A node carved from a block marks it beside its kept child ends; the mark never shows in
// the ends, which are kept while their sum stays below 2^23.
TEST(SequenceBuilderBlocks, BlockMarkLeavesKeptEndsIntact) {
  using N = S::Node<int>;
  using NI = S::NodeItem<int>;
  const NI leaf(S::NodeRef<int>(N::make(3, S::Elem<int>(1), S::Elem<int>(2), S::Elem<int>(3))));
  struct Row {
    std::int64_t e0, e1;
    bool kept;
  };
  const Row rows[] = {{1, 2, true}, {3, 6, true}, {(1 << 22), (1 << 23) - 1, true}, {(1 << 22), (1 << 23), false}, {(1 << 23) - 2, (1 << 23) - 1, true}, {5, 5, false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.e1);
    S::detail::NodeArena arena;
    const S::NodeRef<int> loose(N::make(r.e1 + 3, S::ChildEnds{r.e0, r.e1}, leaf, leaf, leaf));
    const S::NodeRef<int> carved(N::makeIn(arena, r.e1 + 3, S::ChildEnds{r.e0, r.e1}, leaf, leaf, leaf));
    for (const N* n : {loose.get(), carved.get()}) {
      EXPECT_EQ(n->hasChildEnds(), r.kept);
      EXPECT_EQ(n->childEnd0(), r.kept ? r.e0 : 0);
      EXPECT_EQ(n->childEnd1(), r.kept ? r.e1 : 0);
      EXPECT_EQ(n->packedEnds() >> 47, 0u);
    }
    // A leaf carved from a block has no kept ends.
    const S::NodeRef<int> carvedLeaf(N::makeIn(arena, 2, S::Elem<int>(4), S::Elem<int>(5)));
    EXPECT_FALSE(carvedLeaf->hasChildEnds());
    EXPECT_EQ(carvedLeaf->packedEnds(), 0u);
  }
}

// The other builders of whole trees (drawn from a step) give the same trees as fromList.
TEST(SequenceBuilderBlocks, DrawnTreesMatchListTrees) {
  for (int n : {0, 1, 7, 16, 100, 2000}) {
    SCOPED_TRACE(n);
    const std::vector<int> v = upTo(n);
    const Sq a = S::fromListN(n, v);
    EXPECT_TRUE(S::valid(a));
    EXPECT_EQ(elems(a), v);
    const Sq b = S::iterateN<int>(
        n, [](int x) { return x + 1; }, 0);
    EXPECT_EQ(elems(b), v);
  }
}

}  // namespace
