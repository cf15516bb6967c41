// The choice of a node's child by position: from the child ends kept in the node, from the
// children's sizes when the ends are not kept, and on sequences whose node sizes pass the
// 24 bits the ends are kept in.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "vorel/Data/Sequence.hpp"
#include "vorel/Data/Sequence/Internal/Debug.hpp"

namespace {

namespace S = vorel::Data::Sequence::Internal;
using E = S::Elem<int>;
using NI = S::NodeItem<int>;
using N = S::Node<int>;

// A child claiming `size` elements (only its size is read by the choice).
NI child(std::int64_t size) { return NI(S::NodeRef<int>(N::make(size, E(0), E(0)))); }
// The same child behind a cell: a node built over it cannot keep its children's ends.
NI deferredChild(std::int64_t size) {
  return NI::defer([size] { return S::NodeRef<int>(N::make(size, E(0), E(0))); });
}

// An inner node over children of the given sizes; `kept` builds it with the ends kept.
S::NodeRef<int> inner(const std::vector<std::int64_t>& sizes, bool kept) {
  std::vector<NI> cs;
  std::int64_t total = 0;
  for (std::size_t k = 0; k < sizes.size(); ++k) {
    cs.push_back(kept || k != 0 ? child(sizes[k]) : deferredChild(sizes[k]));
    total += sizes[k];
  }
  if (cs.size() == 2) return S::NodeRef<int>(N::make(total, cs[0], cs[1]));
  return S::NodeRef<int>(N::make(total, cs[0], cs[1], cs[2]));
}

TEST(SequenceDescent, ChildChoiceMatchesRunningSums) {
  const std::vector<std::vector<std::int64_t>> rows = {
      {1, 1}, {1, 2}, {2, 1}, {3, 3}, {1, 1, 1}, {2, 3, 2}, {3, 3, 3}, {5, 1, 7}, {1, 9, 1}, {7, 7, 1}, {(1 << 23) - 2, 1, 1},  // the second end just fits
      {(1 << 23) - 1, 1, 1},  // the second end does not: nothing kept
      {(1 << 22), (1 << 22), 3},  // nor here
  };
  for (const auto& sizes : rows) {
    for (bool kept : {true, false}) {
      const S::NodeRef<int> n = inner(sizes, kept);
      const bool fits = sizes[0] + sizes[1] < (std::int64_t{1} << 23);
      EXPECT_EQ(n->hasChildEnds(), kept && fits);
      std::int64_t total = 0;
      for (std::int64_t s : sizes) total += s;
      // Every offset of a small node; at the ends of the children of a large one.
      std::vector<std::int64_t> offsets;
      if (total <= 64) {
        for (std::int64_t i = 0; i < total; ++i) offsets.push_back(i);
      } else {
        std::int64_t at = 0;
        for (std::int64_t s : sizes) {
          for (std::int64_t d : {std::int64_t{0}, std::int64_t{1}, s - 1})
            if (d >= 0 && d < s) offsets.push_back(at + d);
          at += s;
        }
      }
      for (std::int64_t i : offsets) {
        int want = 0;
        std::int64_t wantBefore = 0;
        while (want + 1 < static_cast<int>(sizes.size()) && i >= wantBefore + sizes[static_cast<std::size_t>(want)]) {
          wantBefore += sizes[static_cast<std::size_t>(want)];
          ++want;
        }
        std::int64_t before = -1;
        const int j = S::detail::chooseChildOf<int, NI>(*n, i, before);
        EXPECT_EQ(j, want) << "kept " << kept << " size " << total << " offset " << i;
        EXPECT_EQ(before, wantBefore) << "kept " << kept << " size " << total << " offset " << i;
      }
    }
  }
}

// A sequence of more than 3 * 2^24 elements, each computed from its position: nodes near the
// top are too large for kept ends, those below keep them, and every index lands on its own
// element (a wrong child would give another position's value).
TEST(SequenceDescent, IndexAcrossNodesTooLargeForKeptEnds) {
  const std::int64_t n = 3 * (std::int64_t{1} << 24) + 12345;
  const auto s = S::fromFunction(n, [](std::int64_t i) { return static_cast<int>(i * 7 % 1000003); });
  std::vector<std::int64_t> at = {0, 1, n / 2, n - 2, n - 1};
  for (std::int64_t k = 1; k <= 3; ++k)
    for (std::int64_t d = -2; d <= 2; ++d) at.push_back(k * (std::int64_t{1} << 24) + d);
  std::mt19937_64 rng(5);
  for (int r = 0; r < 2000; ++r) at.push_back(static_cast<std::int64_t>(rng() % static_cast<std::uint64_t>(n)));
  for (std::int64_t i : at) {
    ASSERT_EQ(S::index(s, i), static_cast<int>(i * 7 % 1000003)) << i;
    ASSERT_EQ(s.at(i), static_cast<int>(i * 7 % 1000003)) << i;
  }
}

// Every position of sequences of every length up to a few hundred, built four ways, read
// three times: the first descent finds the digit sizes and spine pointers and keeps them, the
// later ones choose by them (a digit item, the middle, or a skip down the spine).
TEST(SequenceDescent, EveryPositionBeforeAndAfterSizesAreKept) {
  auto bySnoc = [](int n) {
    S::Seq<int> s;
    for (int i = 0; i < n; ++i) s = S::snoc(s, i);
    return s;
  };
  auto byCons = [](int n) {
    S::Seq<int> s;
    for (int i = n - 1; i >= 0; --i) s = S::cons(i, s);
    return s;
  };
  auto byFromList = [](int n) {
    std::vector<int> v(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) v[static_cast<std::size_t>(i)] = i;
    return S::fromList(v);
  };
  auto byAppend = [&](int n) {
    S::Seq<int> r;
    for (int i = n / 3; i < n; ++i) r = S::snoc(r, i);
    return S::append(byCons(n / 3), r);
  };
  std::vector<int> lengths;
  for (int n = 1; n <= 400; ++n) lengths.push_back(n);
  for (int n : {1093, 3280, 9841, 29524}) lengths.push_back(n);
  for (int n : lengths) {
    for (int way = 0; way < 4; ++way) {
      const S::Seq<int> s = way == 0 ? bySnoc(n) : way == 1 ? byCons(n)
                                               : way == 2   ? byFromList(n)
                                                            : byAppend(n);
      for (int round = 0; round < 3; ++round)
        for (int i = 0; i < n; ++i) ASSERT_EQ(S::index(s, i), i) << "n " << n << " way " << way << " round " << round;
      ASSERT_TRUE(S::valid(s)) << n << " " << way;
    }
  }
}

}  // namespace
