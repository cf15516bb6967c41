// Cutting sequences: splitAt, take, drop and the element-level split, on every position of
// sequences of many shapes, including the positions outside them.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "PositionalSupport.hpp"
#include "vorel/Data/Sequence.hpp"

namespace {

namespace S = vorel::Data::Sequence::Internal;
using seqtest::build;
using seqtest::contents;
using seqtest::range;

constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

std::vector<int> slice(const std::vector<int>& v, std::int64_t from, std::int64_t to) {
  auto n = static_cast<std::int64_t>(v.size());
  from = std::max<std::int64_t>(0, std::min(from, n));
  to = std::max<std::int64_t>(from, std::min(to, n));
  return std::vector<int>(v.begin() + from, v.begin() + to);
}

// Every position from -2 to n + 2 and the extremes, on sequences of lengths 0 to 70 in
// four shapes: contents, validity, and the input itself where nothing is cut.
TEST(SplitTest, EveryPositionOfManyShapes) {
  for (int n = 0; n <= 70; ++n) {
    for (int shape = 0; shape < 4; ++shape) {
      S::Seq<int> s = build(n, shape);
      std::vector<int> v = range(n);
      std::vector<std::int64_t> positions{kMin, kMin + 1, kMax, kMax - 1};
      for (std::int64_t i = -2; i <= n + 2; ++i) positions.push_back(i);
      for (std::int64_t i : positions) {
        SCOPED_TRACE("n " + std::to_string(n) + " shape " + std::to_string(shape) + " i " + std::to_string(i));
        auto [l, r] = S::splitAt(i, s);
        ASSERT_TRUE(S::valid(l));
        ASSERT_TRUE(S::valid(r));
        ASSERT_EQ(contents(l), slice(v, kMin, i));
        ASSERT_EQ(contents(r), slice(v, i, kMax));
        S::Seq<int> tk = S::take(i, s);
        S::Seq<int> dr = S::drop(i, s);
        ASSERT_TRUE(S::valid(tk));
        ASSERT_TRUE(S::valid(dr));
        ASSERT_EQ(contents(tk), slice(v, kMin, i));
        ASSERT_EQ(contents(dr), slice(v, i, kMax));
        auto e = S::splitTreeE<int>(i, s.tree());
        ASSERT_TRUE(S::valid(S::Seq<int>(e.first)));
        ASSERT_TRUE(S::valid(S::Seq<int>(e.second)));
        ASSERT_EQ(contents(S::Seq<int>(e.first)), slice(v, kMin, i));
        ASSERT_EQ(contents(S::Seq<int>(e.second)), slice(v, i, kMax));
        if (i >= n) {
          EXPECT_TRUE(l.same(s));
          EXPECT_TRUE(tk.same(s) || n == 0);
        }
        if (i <= 0) {
          EXPECT_TRUE(r.same(s));
          EXPECT_TRUE(dr.same(s));
        }
      }
    }
  }
}

// insertAt and deleteAt at every position (and outside) of many shapes.
TEST(SplitTest, InsertAndDeleteEveryPosition) {
  for (int n = 0; n <= 70; ++n) {
    for (int shape = 0; shape < 4; ++shape) {
      S::Seq<int> s = build(n, shape);
      std::vector<int> v = range(n);
      std::vector<std::int64_t> positions{kMin, kMax};
      for (std::int64_t i = -2; i <= n + 2; ++i) positions.push_back(i);
      for (std::int64_t i : positions) {
        SCOPED_TRACE("n " + std::to_string(n) + " shape " + std::to_string(shape) + " i " + std::to_string(i));
        S::Seq<int> ins = S::insertAt(i, -1, s);
        std::vector<int> w = v;
        w.insert(w.begin() + std::max<std::int64_t>(0, std::min<std::int64_t>(i, n)), -1);
        ASSERT_TRUE(S::valid(ins));
        ASSERT_EQ(contents(ins), w);
        S::Seq<int> del = S::deleteAt(i, s);
        ASSERT_TRUE(S::valid(del));
        if (i >= 0 && i < n) {
          w = v;
          w.erase(w.begin() + i);
          ASSERT_EQ(contents(del), w);
        } else {
          ASSERT_TRUE(del.same(s));
        }
      }
    }
  }
}

}  // namespace
