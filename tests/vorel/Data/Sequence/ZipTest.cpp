// Zips, unzips, the shape-guided splitting walk under them, and chunking: contents against
// std::vector, the shapes kept, which cuts and applications happen when, and the errors.

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "PositionalSupport.hpp"
#include "SweepSupport.hpp"
#include "vorel/Data/Sequence.hpp"
#include "vorel/Data/Sequence/Internal/Debug.hpp"

namespace {

namespace S = vorel::Data::Sequence::Internal;
using seqtest::build;
using seqtest::contents;
using seqtest::range;
using E = S::Elem<int>;
using sweeptest::lists;
using sweeptest::message;
using sweeptest::shape;

// The slot at position i, unforced.
template <class T>
const zelbase::Lazy<T>& slot(const S::Seq<T>& s, std::int64_t i) {
  // Steps the cell iterator i times from the start, so the cost is linear in i, and returns the
  // lazy cell itself without forcing it; callers must pass i below the size.
  auto it = s.cells().begin();
  for (std::int64_t k = 0; k < i; ++k) ++it;
  return *it;
}

TEST(ZipTest, ContentsAndLengthsAgainstVector) {
  for (int n1 = 0; n1 <= 24; ++n1) {
    // The second length is zero, one, half, equal or three longer than the first, so each operand
    // in turn is the shorter one.
    for (int n2 : {0, 1, n1 / 2, n1, n1 + 3}) {
      SCOPED_TRACE("n1 " + std::to_string(n1) + " n2 " + std::to_string(n2));
      // The third argument of build offsets the elements, so b holds 100 + i, c 200 + i and d 300
      // + i; c and d are longer, so the minimum stays min(n1, n2).
      S::Seq<int> a = build(n1, 2), b = build(n2, 1, 100), c = build(n1 + 1, 3, 200), d = build(n2 + 2, 0, 300);
      std::size_t m = static_cast<std::size_t>(std::min(n1, n2));
      auto z = S::zip(a, b);
      ASSERT_EQ(z.size(), static_cast<std::int64_t>(m));
      std::size_t i = 0;
      for (const auto& [x, y] : z) {
        ASSERT_EQ(x, static_cast<int>(i));
        ASSERT_EQ(y, 100 + static_cast<int>(i));
        ++i;
      }
      auto z3 = S::zip3(a, b, c);
      auto z4 = S::zipWith4([](int p, int q, int r, int s) { return p + q + r + s; }, a, b, c, d);
      ASSERT_EQ(z3.size(), static_cast<std::int64_t>(m));
      ASSERT_EQ(z4.size(), static_cast<std::int64_t>(m));
      i = 0;
      for (const auto& t : z3) {
        ASSERT_EQ(t, std::make_tuple(static_cast<int>(i), 100 + static_cast<int>(i), 200 + static_cast<int>(i)));
        ++i;
      }
      i = 0;
      for (int t : z4) {
        // The four elements at i add up to i + (100 + i) + (200 + i) + (300 + i); at i = 2 that is
        // 608.
        ASSERT_EQ(t, 600 + 4 * static_cast<int>(i));
        ++i;
      }
      ASSERT_TRUE(S::valid(z) && S::valid(z3) && S::valid(z4));
    }
  }
}

TEST(ZipTest, ShapeOfTheFirstOperand) {
  // Equal lengths: the result has the first operand's shape whatever the second's.
  for (int n : {2, 7, 23, 100}) {
    for (int shp = 0; shp < 4; ++shp) {
      S::Seq<int> a = build(n, shp), b = build(n, 1);
      // Both the equal-length zipWith_ and the general zipWith must follow a's tree whatever b's
      // shape is.
      EXPECT_EQ(shape(S::zipWith_([](int x, int y) { return x * y; }, a, b)), shape(a));
      EXPECT_EQ(shape(S::zipWith([](int x, int y) { return x * y; }, a, b)), shape(a));
    }
  }
  // The zipping interface is the same operations.
  auto mz = S::mzip(build(9, 2), build(9, 1));
  EXPECT_EQ(shape(mz), shape(build(9, 2)));
  auto z = S::zip(build(9, 2), build(9, 1));
  using PV = std::vector<std::pair<int, int>>;
  EXPECT_EQ(PV(mz.begin(), mz.end()), PV(z.begin(), z.end()));
  EXPECT_EQ(contents(S::munzip(S::mzip(build(9, 2), build(9, 1))).second), range(9));
  // Both operands start at 0, so the first four differences are all 0 and the longer operand's
  // extra two elements are dropped.
  EXPECT_EQ(contents(S::mzipWith([](int x, int y) { return x - y; }, build(4, 0), build(6, 3))), (std::vector<int>{0, 0, 0, 0}));
  // The first operand longer: it is cut, the result has the cut's shape.
  S::Seq<int> a = build(5, 2), b = build(3, 0);
  EXPECT_EQ(shape(S::zip(a, b)), shape(S::take(3, a)));
  // Pairs (0,0), (1,1) and (2,2) give 0, 11 and 22.
  EXPECT_EQ(contents(S::zipWith([](int x, int y) { return 10 * x + y; }, a, b)), (std::vector<int>{0, 11, 22}));
}

TEST(ZipTest, ElementsAreComputedWhenUsed) {
  int calls = 0;
  auto f = [&calls](int x, int y) {
    ++calls;
    if (x == 3) throw std::runtime_error("three");
    return x + y;
  };
  S::Seq<int> a = build(50, 2), b = build(50, 1);
  S::Seq<int> z = S::zipWith(f, a, b);
  // Building the zip calls f for no element; each index forces just the one position it reads.
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(S::index(z, 49), 98);
  EXPECT_EQ(calls, 1);
  // The failure at x == 3 stays in that element: position 4 still yields 4 + 4 = 8, and the size
  // needs no element.
  EXPECT_THROW((void)S::index(z, 3), std::runtime_error);
  EXPECT_EQ(S::index(z, 4), 8);
  EXPECT_EQ(z.size(), 50);
  // Elements that would fail are paired unforced by a function taking the slots.
  S::Seq<int> bad = S::fmap([](int) -> int { throw std::runtime_error("bad"); }, build(9, 3));
  // The function takes the slots, so each pair holds b's failing element unforced until its second
  // component is forced.
  auto pairs = S::zipWith([](const E& x, const E& y) { return std::pair<E, E>(x, y); }, a, bad);
  EXPECT_EQ(S::index(pairs, 8).first.force(), 8);
  EXPECT_THROW((void)S::index(pairs, 8).second.force(), std::runtime_error);
  // Empty operands: empty result, f never called.
  EXPECT_TRUE(S::zipWith(f, S::Seq<int>(), b).empty());
  EXPECT_TRUE(S::zipWith3([](int, int, int) { return 0; }, a, b, S::Seq<int>()).empty());
}

TEST(ZipTest, UnequalLengthsFailOnlyAtTheElement) {
  S::Seq<int> two{1, 2}, one{7};
  // zipWith_ is given operands of lengths two and one; the result can be built and read at
  // position 0 (1 * 10 + 7 = 17).
  auto z = S::zipWith_([](int x, int y) { return x * 10 + y; }, two, one);
  EXPECT_EQ(S::index(z, 0), 17);
  // Only reading position 1, where the shorter operand has no element, raises this exact message.
  EXPECT_EQ(message([&] { (void)S::index(z, 1); }), "Data.Sequence.zipWith'.goLeaf internal error: not a singleton");
  EXPECT_EQ(contents(S::zipWith_([](int x, int y) { return x + y; }, S::Seq<int>{4}, one)), std::vector<int>{11});
}

TEST(ZipTest, MinimumLength) {
  struct Row {
    std::int64_t a, b;
    std::initializer_list<std::int64_t> rest;
    std::int64_t want;
  };
  // The result is the least of a, b and the rest, e.g. {9, 8, {7, 6}} gives 6; with an empty rest
  // it is min(a, b).
  const Row rows[] = {{5, 3, {7}, 3}, {2, 2, {2}, 2}, {0, 4, {1}, 0}, {9, 8, {7, 6}, 6}, {1, 9, {}, 1}};
  for (const Row& r : rows) EXPECT_EQ(S::minLength(r.a, r.b, r.rest), r.want);
}

// The walk cuts a value only where an element under the cut is used.
TEST(ZipTest, SplitMapCutsOnDemand) {
  std::vector<std::pair<std::int64_t, std::int64_t>> cuts;  // (count, value cut)
  // split(k, v) logs the cut and hands the first k units on as k and the remainder as v - k.
  auto split = [&cuts](std::int64_t k, const std::int64_t& v) {
    cuts.emplace_back(k, v);
    return std::pair<std::int64_t, std::int64_t>(k, v - k);
  };
  int leaves = 0;
  auto leaf = [&leaves](const zelbase::Lazy<std::int64_t>& piece, const E& x) {
    ++leaves;
    return std::pair<std::int64_t, int>(piece.force(), x.force());
  };
  using R = std::pair<std::int64_t, int>;
  // Deep 6 (Three) (EmptyT) (Three): the first element needs two cuts, at 3 then at 1.
  S::Seq<int> guide(S::deep<int, E>(6, S::Digit<E>{E(1), E(2), E(3)}, S::LazyNodeTree<int>(), S::Digit<E>{E(4), E(5), E(6)}));
  // Building the result cuts nothing; the cuts happen only when a slot is forced.
  S::Seq<R> r = S::splitMap<R>(split, leaf, zelbase::Lazy<std::int64_t>(std::int64_t{6}), guide);
  EXPECT_TRUE(cuts.empty());
  (void)slot(r, 0).force();
  // Slot 0 cuts 6 at 3 between the prefix and the rest, then the prefix's 3 at 1; the leaf runs
  // once, for that one element.
  EXPECT_EQ(cuts, (std::vector<std::pair<std::int64_t, std::int64_t>>{{3, 6}, {1, 3}}));
  EXPECT_EQ(leaves, 1);
  // Two elements: the empty middle is cut at 0.
  cuts.clear();
  S::Seq<R> r2 = S::splitMap<R>(split, leaf, zelbase::Lazy<std::int64_t>(std::int64_t{2}), S::Seq<int>{1, 2});
  (void)r2.tree().middle().force();
  EXPECT_TRUE(cuts.empty());
  EXPECT_EQ(slot(r2, 1).force(), (R{1, 2}));
  // Slot 1 cuts 2 at 1 to pass the first element, then the remaining 1 at 0 for the empty middle,
  // so the leaf gets piece 1 and element 2.
  EXPECT_EQ(cuts, (std::vector<std::pair<std::int64_t, std::int64_t>>{{1, 2}, {0, 1}}));
  // One element: the whole value, no cut. Empty guide: nothing.
  cuts.clear();
  EXPECT_EQ(slot(S::splitMap<R>(split, leaf, zelbase::Lazy<std::int64_t>(std::int64_t{1}), S::Seq<int>{5}), 0).force(), (R{1, 5}));
  EXPECT_TRUE(S::splitMap<R>(split, leaf, zelbase::Lazy<std::int64_t>(std::int64_t{0}), S::Seq<int>{}).empty());
  EXPECT_TRUE(cuts.empty());
  // Every shape keeps its sizes and every element gets its own piece.
  for (int n : {7, 30, 200}) {
    for (int shp = 0; shp < 4; ++shp) {
      S::Seq<int> g = build(n, shp);
      auto pieces = S::splitMap<std::int64_t>(
          [](std::int64_t k, const std::int64_t& start) { return std::pair<std::int64_t, std::int64_t>(start, start + k); },
          [](const zelbase::Lazy<std::int64_t>& start, const E&) { return start.force(); }, zelbase::Lazy<std::int64_t>(std::int64_t{0}), g);
      EXPECT_EQ(shape(pieces), shape(g));
      std::int64_t i = 0;
      for (std::int64_t p : pieces) EXPECT_EQ(p, i++);
    }
  }
}

TEST(UnzipTest, ShapesContentsAndDeferral) {
  for (int n : {0, 1, 2, 9, 40, 300}) {
    for (int shp = 0; shp < 4; ++shp) {
      S::Seq<int> s = build(n, shp);
      // Zipping s with its negation and unzipping must give two sequences with s's shape and
      // contents.
      auto [a, b] = S::unzip(S::zip(s, S::fmap([](int x) { return -x; }, s)));
      EXPECT_EQ(shape(a), shape(s));
      EXPECT_EQ(shape(b), shape(s));
      EXPECT_EQ(contents(a), range(n));
      std::vector<int> neg;
      for (int x : range(n)) neg.push_back(-x);
      EXPECT_EQ(contents(b), neg);
    }
  }
  int calls = 0;
  auto f = [&calls](int x) {
    ++calls;
    if (x == 0) throw std::runtime_error("zero");
    return std::pair<int, std::string>(x, std::to_string(x));
  };
  auto [xs, names] = S::unzipWith(f, build(30, 2));
  EXPECT_EQ(calls, 0);
  // Reading a component calls f once for its element; the other component of element 17 reuses
  // that call, so calls stays 1.
  EXPECT_EQ(S::index(names, 17), "17");
  EXPECT_EQ(S::index(xs, 17), 17);
  EXPECT_EQ(calls, 1);
  // Forcing element 0 is the second call of f and throws from the first component.
  EXPECT_THROW((void)S::index(xs, 0), std::runtime_error);
  // Both components of one element: f once (the failing element 0 was the second call).
  (void)S::index(xs, 20);
  (void)S::index(names, 20);
  // Both components of element 20 share one further call, making three.
  EXPECT_EQ(calls, 3);
  // Building reads no element: a sequence of failing pairs unzips and keeps its length.
  auto failing = S::fmap([](int) -> std::pair<int, int> { throw std::runtime_error("pair"); }, build(40, 3));
  auto [l, r] = S::unzip(failing);
  // Length and shape come from the tree, so neither forces the throwing pairs; only indexing does.
  EXPECT_EQ(l.size(), 40);
  EXPECT_EQ(shape(r), shape(build(40, 3)));
  EXPECT_THROW((void)S::index(r, 39), std::runtime_error);
}

TEST(ChunkTest, ExamplesAndErrors) {
  using L = std::vector<std::vector<int>>;
  // Seven elements in chunks of three leave a final chunk of one; six divide exactly.
  EXPECT_EQ(lists(S::chunksOf(3, build(7, 2))), (L{{0, 1, 2}, {3, 4, 5}, {6}}));
  EXPECT_EQ(lists(S::chunksOf(3, build(6, 2))), (L{{0, 1, 2}, {3, 4, 5}}));
  S::Seq<int> three = build(3, 1);
  auto c = S::chunksOf(5, three);
  ASSERT_EQ(c.size(), 1);
  // A chunk size above the length gives one chunk that is the input sequence itself, checked by
  // same.
  EXPECT_TRUE(S::index(c, 0).same(three));
  S::Seq<int> nine = build(9, 3);
  auto ones = S::chunksOf(1, nine);
  // Chunks of one keep the input's shape in the outer sequence.
  EXPECT_EQ(shape(ones), shape(nine));
  EXPECT_EQ(lists(ones), (L{{0}, {1}, {2}, {3}, {4}, {5}, {6}, {7}, {8}}));
  // A size of zero or below is allowed only on an empty sequence; on a non-empty one it raises
  // this exact message.
  for (std::int64_t n : {0, -1, -100}) {
    EXPECT_TRUE(S::chunksOf(n, S::Seq<int>()).empty());
    EXPECT_EQ(message([&] { (void)S::chunksOf(n, three); }),
              "chunksOf: A non-empty sequence can only be broken up into positively-sized chunks.");
  }
}

TEST(ChunkTest, AgainstVector) {
  for (int len = 0; len <= 80; ++len) {
    for (int n = 1; n <= 7; ++n) {
      SCOPED_TRACE("len " + std::to_string(len) + " n " + std::to_string(n));
      S::Seq<int> s = build(len, len % 4);
      S::Seq<S::Seq<int>> cs = S::chunksOf(n, s);
      // The chunk count is the length divided by n rounded up, e.g. len 7 and n 3 give 3.
      ASSERT_EQ(cs.size(), (len + n - 1) / n);
      ASSERT_TRUE(S::valid(cs));
      int k = 0;
      for (const S::Seq<int>& ch : cs) {
        ASSERT_TRUE(S::valid(ch));
        // Chunk k holds min(n, len - k) elements from k on; for len 7 and n 3 the last, at k = 6,
        // holds just 6.
        ASSERT_EQ(contents(ch), range(std::min(n, len - k), k));
        k += n;
      }
    }
  }
  // A chunk in the middle of many is cut without cutting the others' ends.
  S::Seq<S::Seq<int>> big = S::chunksOf(10, build(100000, 0));
  // Chunk 5000 of size 10 must hold the ten elements from 50000 on.
  EXPECT_EQ(contents(S::index(big, 5000)), range(10, 50000));
}

}  // namespace
