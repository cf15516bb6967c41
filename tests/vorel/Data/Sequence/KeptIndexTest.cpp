// The short path of an index: the child of a node chosen from the one word holding its arity,
// leaf kind and kept child ends; the spine walked by what the records keep, falling back to
// the filling descent whenever something is not kept yet; and every index, lookup and `at`
// against a std::vector over versions made by every positional operation, read again after
// their kept pointers are filled, and over hand-built trees whose nodes sit at other heights
// than the spine says.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "SeqElements.hpp"
#include "vorel/Data/Sequence.hpp"
#include "vorel/Data/Sequence/Internal/Debug.hpp"

namespace {

namespace S = vorel::Data::Sequence::Internal;
using KiSeq = S::Seq<int>;
using KiE = S::Elem<int>;
using KiNI = S::NodeItem<int>;
using KiN = S::Node<int>;
using KiRef = S::NodeRef<int>;

// A child claiming `size` elements (only its size is read by a choice).
KiNI kiChild(std::int64_t size) { return KiNI(KiRef(KiN::make(size, KiE(0), KiE(0)))); }

// An inner node over children of the given sizes, its ends kept (when they fit).
KiRef kiInner(const std::vector<std::int64_t>& sizes) {
  std::int64_t total = 0;
  for (std::int64_t s : sizes) total += s;
  if (sizes.size() == 2) return KiRef(KiN::make(total, kiChild(sizes[0]), kiChild(sizes[1])));
  return KiRef(KiN::make(total, kiChild(sizes[0]), kiChild(sizes[1]), kiChild(sizes[2])));
}

TEST(SequenceKeptIndex, NodeHeadWordHoldsArityLeafAndEnds) {
  std::vector<KiRef> nodes = {
      KiRef(KiN::make(2, KiE(1), KiE(2))),  // a leaf of values
      KiRef(KiN::make(3, KiE(1), KiE(2), KiE(3))),
      KiRef(KiN::make(2, KiE::defer([] { return 1; }), KiE(2))),  // a leaf of cells
      kiInner({1, 2}),
      kiInner({3, 3, 3}),
      kiInner({(1 << 23) - 2, 1, 1}),  // the largest second end kept
      kiInner({(1 << 22), (1 << 22), 3}),  // too large: nothing kept
      KiRef(KiN::make(4, KiNI::defer([] { return KiRef(KiN::make(2, KiE(0), KiE(0))); }), kiChild(2))),
  };
  // Nodes carved from a builder's block carry a mark in the ends' last byte.
  const KiSeq built = S::fromList(std::vector<int>(500, 7));
  const S::NodeTree<int>& mid = built.tree().middle().force();
  ASSERT_TRUE(mid.isDeep());
  nodes.push_back(mid.prefix()[0].force());  // a leaf
  const S::NodeTree<int>& mid2 = mid.middle().force();
  ASSERT_FALSE(mid2.isEmpty());
  nodes.push_back(mid2.prefix()[0].force());  // an inner node
  ASSERT_EQ(nodes.back()->leaf, S::kInnerNode);
  ASSERT_TRUE(nodes.back()->hasChildEnds());
  for (const KiRef& n : nodes) {
    const std::uint64_t w = S::detail::nodeHead<int>(*n);
    EXPECT_EQ(w & 0xFF, n->arity);
    EXPECT_EQ((w >> 8) & 0xFF, n->leaf);
    EXPECT_EQ((w >> 16) & ((std::uint64_t{1} << 47) - 1), n->packedEnds());
  }
}

// The child chosen from the kept ends is the one the running sums of the children's sizes
// give, with the offset left inside it; a node keeping no ends (a leaf, or an inner node over
// a child in a cell) gives none and leaves the offset alone.
TEST(SequenceKeptIndex, KeptChildMatchesRunningSums) {
  const std::vector<std::vector<std::int64_t>> rows = {
      {1, 1},
      {1, 2},
      {2, 1},
      {5, 9},
      {1, 1, 1},
      {2, 3, 2},
      {3, 3, 3},
      {5, 1, 7},
      {1, 9, 1},
      {7, 7, 1},
      {(1 << 23) - 2, 1, 1},
      {1, (1 << 23) - 2, 5},
  };
  for (const auto& sizes : rows) {
    const KiRef n = kiInner(sizes);
    ASSERT_TRUE(n->hasChildEnds());
    std::int64_t total = 0;
    for (std::int64_t s : sizes) total += s;
    std::vector<std::int64_t> offsets;
    std::int64_t at = 0;
    for (std::int64_t s : sizes) {
      for (std::int64_t d : {std::int64_t{0}, std::int64_t{1}, s / 2, s - 2, s - 1})
        if (d >= 0 && d < s) offsets.push_back(at + d);
      at += s;
    }
    for (std::int64_t i : offsets) {
      std::size_t want = 0;
      std::int64_t before = 0;
      while (want + 1 < sizes.size() && i >= before + sizes[want]) before += sizes[want++];
      std::int64_t o = i;
      const KiNI* x = S::detail::chooseKeptChild<int>(*n, o);
      ASSERT_EQ(x, &n->u.n[want]) << "size " << total << " offset " << i;
      EXPECT_EQ(o, i - before) << "size " << total << " offset " << i;
    }
  }
  const std::vector<KiRef> keepNone = {
      KiRef(KiN::make(3, KiE(1), KiE(2), KiE(3))),
      KiRef(KiN::make(2, KiE::defer([] { return 1; }), KiE(2))),
      KiRef(KiN::make(4, KiNI::defer([] { return KiRef(KiN::make(2, KiE(0), KiE(0))); }), kiChild(2))),
      kiInner({(1 << 22), (1 << 22), 3}),
  };
  for (const KiRef& n : keepNone) {
    std::int64_t o = 1;
    EXPECT_EQ(S::detail::chooseKeptChild<int>(*n, o), nullptr);
    EXPECT_EQ(o, 1);
  }
}

// Whatever the offset (a node claiming a false size may be handed one past its children),
// the child chosen is one the node has: a Node2 never gives a third.
TEST(SequenceKeptIndex, NoOffsetLeavesTheNode) {
  const std::vector<std::int64_t> offsets = {0,
                                             1,
                                             2,
                                             (1 << 23) - 1,
                                             1 << 23,
                                             std::int64_t{1} << 40,
                                             std::int64_t{1} << 62,
                                             std::numeric_limits<std::int64_t>::max() - 1,
                                             std::numeric_limits<std::int64_t>::max()};
  for (const auto& sizes : std::vector<std::vector<std::int64_t>>{{1, 1}, {3, 4}, {(1 << 22), (1 << 22) - 1}, {1, 1, 1}, {2, 5, 3}}) {
    const KiRef n = kiInner(sizes);
    for (std::int64_t i : offsets) {
      std::int64_t o = i;
      const KiNI* x = S::detail::chooseKeptChild<int>(*n, o);
      ASSERT_NE(x, nullptr);
      const std::ptrdiff_t j = x - n->u.n;
      EXPECT_GE(j, 0) << i;
      EXPECT_LT(j, n->arity) << "arity " << int{n->arity} << " offset " << i;
      EXPECT_GE(o, 0) << i;
    }
  }
}

// Seeded random versions made by every positional operation (and by builders whose middles,
// nodes or elements are deferred), each read at many positions several times: the first
// reads fill the kept sizes and pointers, the later ones take the short path. Older versions,
// which share records with the newer ones, are read again after the newer ones were.
struct KiVersion {
  KiSeq seq;
  std::vector<int> model;
};

KiVersion kiMake(std::mt19937_64& rng, const std::vector<KiVersion>& versions, int& next) {
  const KiVersion& a = versions[static_cast<std::size_t>(rng() % versions.size())];
  const KiVersion& b = versions[static_cast<std::size_t>(rng() % versions.size())];
  const auto n = static_cast<std::int64_t>(a.model.size());
  const std::int64_t i = n == 0 ? 0 : static_cast<std::int64_t>(rng() % static_cast<std::uint64_t>(n + 1));
  std::vector<int> m = a.model;
  switch (rng() % 10) {
    case 0: {
      KiSeq s = a.seq;
      const int k = static_cast<int>(rng() % 800);
      for (int j = 0; j < k; ++j) {
        s = S::snoc(s, next);
        m.push_back(next++);
      }
      return {s, m};
    }
    case 1: {
      KiSeq s = a.seq;
      const int k = static_cast<int>(rng() % 800);
      for (int j = 0; j < k; ++j) {
        s = S::cons(next, s);
        m.insert(m.begin(), next++);
      }
      return {s, m};
    }
    case 2:
      m.insert(m.end(), b.model.begin(), b.model.end());
      return {S::append(a.seq, b.seq), m};
    case 3: {
      const auto parts = S::splitAt(i, a.seq);
      const bool left = rng() % 2 == 0;
      if (left) m.resize(static_cast<std::size_t>(i));
      else
        m.erase(m.begin(), m.begin() + i);
      return {left ? parts.first : parts.second, m};
    }
    case 4:
      m.insert(m.begin() + i, next);
      return {S::insertAt(i, next++, a.seq), m};
    case 5:
      if (n == 0) return a;
      m.erase(m.begin() + (i == n ? i - 1 : i));
      return {S::deleteAt(i == n ? i - 1 : i, a.seq), m};
    case 6:
      if (n == 0) return a;
      m[static_cast<std::size_t>(i == n ? i - 1 : i)] = next;
      return {S::update(i == n ? i - 1 : i, next++, a.seq), m};
    case 7: {
      // Every middle, node and element deferred.
      const int k = static_cast<int>(rng() % 5000);
      const int from = next;
      next += k;
      std::vector<int> f(static_cast<std::size_t>(k));
      for (int j = 0; j < k; ++j) f[static_cast<std::size_t>(j)] = from + j;
      return {S::fromFunction(k, [from](std::int64_t j) { return from + static_cast<int>(j); }), f};
    }
    case 8: {
      // Elements deferred, the shape that of the input.
      for (int& x : m) x += 1;
      return {S::fmap([](int x) { return x + 1; }, a.seq), m};
    }
    default: {
      const int k = static_cast<int>(rng() % 3000);
      std::vector<int> f(static_cast<std::size_t>(k));
      for (int& x : f) x = next++;
      return {S::fromList(f), f};
    }
  }
}

void kiExpectReads(const KiVersion& v, std::mt19937_64& rng, const std::string& where) {
  const auto n = static_cast<std::int64_t>(v.model.size());
  ASSERT_EQ(v.seq.size(), n) << where;
  std::vector<std::int64_t> at = {0, n - 1, n / 2, n - n / 3};
  for (int r = 0; r < 150; ++r) at.push_back(n == 0 ? 0 : static_cast<std::int64_t>(rng() % static_cast<std::uint64_t>(n)));
  for (int round = 0; round < 2; ++round) {
    for (std::int64_t i : at) {
      if (i < 0 || i >= n) continue;
      const int want = v.model[static_cast<std::size_t>(i)];
      ASSERT_EQ(S::index(v.seq, i), want) << where << " round " << round << " i " << i;
      ASSERT_EQ(v.seq.at(i), want) << where << " i " << i;
      const auto cell = S::lookup(i, v.seq);
      ASSERT_TRUE(cell.has_value()) << where << " i " << i;
      ASSERT_EQ(cell->force(), want) << where << " i " << i;
    }
  }
  EXPECT_FALSE(S::lookup(n, v.seq).has_value()) << where;
  EXPECT_FALSE(S::lookup(-1, v.seq).has_value()) << where;
}

TEST(SequenceKeptIndex, ReadsMatchVectorOverEveryOperation) {
  for (unsigned seed : {1u, 2u, 3u, 4u}) {
    std::mt19937_64 rng(seed);
    std::vector<KiVersion> versions{{KiSeq(), {}}};
    int next = 0;
    for (int step = 0; step < 120; ++step) {
      versions.push_back(kiMake(rng, versions, next));
      const std::string where = "seed " + std::to_string(seed) + " step " + std::to_string(step);
      kiExpectReads(versions.back(), rng, where);
      // An older version, sharing records with the newer ones.
      kiExpectReads(versions[static_cast<std::size_t>(rng() % versions.size())], rng, where + " (older)");
    }
    for (const KiVersion& v : versions) {
      ASSERT_EQ(seq_elements::elems(v.seq), v.model) << "seed " << seed;
      ASSERT_TRUE(S::valid(v.seq)) << "seed " << seed;
    }
  }
}

// Large sequences built by pushes: most positions lie in the last Deep record, reached by one
// jump; reads of every kind of position, repeated, and of the versions the pushes made on
// the way.
TEST(SequenceKeptIndex, LargeSequencesAndTheirEarlierVersions) {
  std::vector<KiSeq> kept;
  KiSeq s;
  for (int i = 0; i < 200000; ++i) {
    s = S::snoc(s, i);
    if ((i & (i + 1)) == 0) kept.push_back(s);  // lengths 1, 2, 4, ... , 2^17
  }
  kept.push_back(s);
  std::mt19937_64 rng(11);
  for (int round = 0; round < 3; ++round) {
    for (const KiSeq& v : kept) {
      const std::int64_t n = v.size();
      for (int r = 0; r < 400; ++r) {
        const auto i = static_cast<std::int64_t>(rng() % static_cast<std::uint64_t>(n));
        ASSERT_EQ(S::index(v, i), static_cast<int>(i)) << "n " << n << " round " << round;
      }
    }
  }
}

// A record's deferred middle is forced on the way to its suffix, as before its sizes were
// kept, and not on the way to its prefix: the digit sizes are kept by the first reads, so the
// later ones take the short path, which leaves the forcing to the filling descent.
TEST(SequenceKeptIndex, AnIndexIntoASuffixForcesTheDeferredMiddleBeforeIt) {
  int met = 0;
  for (int n = 20; n < 600; ++n) {
    KiSeq t;
    for (int i = 0; i < n; ++i) t = S::snoc(t, i);
    const S::NodeTree<int>& m = t.tree().middle().force();
    if (!m.isDeep() || m.middle().isEvaluated()) continue;
    ++met;
    const std::int64_t start = t.tree().prefix().size();
    const std::int64_t spr = S::digitSize<int, KiNI>(m.prefix());
    const std::int64_t ssf = S::digitSize<int, KiNI>(m.suffix());
    const std::int64_t end = start + m.cachedSize();
    for (int round = 0; round < 2; ++round)
      for (std::int64_t i = start; i < start + spr; ++i) ASSERT_EQ(S::index(t, i), i) << n;
    EXPECT_FALSE(m.middle().isEvaluated()) << n;
    ASSERT_EQ(S::index(t, end - ssf), end - ssf) << n;
    EXPECT_TRUE(m.middle().isEvaluated()) << n;
    for (std::int64_t i = 0; i < n; ++i) ASSERT_EQ(S::index(t, i), i) << n;
  }
  EXPECT_GT(met, 0);
}

// Trees whose nodes sit at other heights than the spine gives (only a hand-built tree does
// that): a middle holding a node three levels tall where leaves belong, and one holding
// leaves where nodes of height two belong. Every position reads what the walk reads.
TEST(SequenceKeptIndex, NodesAtOtherHeightsThanTheSpineSays) {
  int v = 100;
  auto leaf = [&v] {
    const int a = v++, b = v++, c = v++;
    return KiNI(KiRef(KiN::make(3, KiE(a), KiE(b), KiE(c))));
  };
  auto node3 = [](KiNI a, KiNI b, KiNI c) { return S::mkNode3<int, KiNI>(std::move(a), std::move(b), std::move(c)); };
  // Height 3 in the first middle, where leaves (height 1) belong.
  const KiNI tall = node3(node3(leaf(), leaf(), leaf()), node3(leaf(), leaf(), leaf()), node3(leaf(), leaf(), leaf()));
  const S::NodeTree<int> mid1 = S::single<int, KiNI>(tall);
  const KiSeq tallSeq(S::deep<int, KiE>(2 + 27 + 2, S::Digit<KiE>{KiE(1), KiE(2)}, S::LazyNodeTree<int>(mid1), S::Digit<KiE>{KiE(3), KiE(4)}));
  // Leaves in the second middle, where nodes of height 2 belong.
  const S::NodeTree<int> inner = S::single<int, KiNI>(leaf());
  const S::NodeTree<int> mid2 = S::deep<int, KiNI>(3 + 3 + 3, S::Digit<KiNI>{leaf()}, S::LazyNodeTree<int>(inner), S::Digit<KiNI>{leaf()});
  const KiSeq shortSeq(S::deep<int, KiE>(1 + 9 + 1, S::Digit<KiE>{KiE(5)}, S::LazyNodeTree<int>(mid2), S::Digit<KiE>{KiE(6)}));
  for (const KiSeq* s : {&tallSeq, &shortSeq}) {
    const std::vector<int> want = seq_elements::elems(*s);
    ASSERT_EQ(static_cast<std::int64_t>(want.size()), s->size());
    for (int round = 0; round < 3; ++round)
      for (std::int64_t i = 0; i < s->size(); ++i) ASSERT_EQ(S::index(*s, i), want[static_cast<std::size_t>(i)]) << i << " round " << round;
  }
}

}  // namespace
