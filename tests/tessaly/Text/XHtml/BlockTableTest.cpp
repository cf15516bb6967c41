/*
 * Tests a table assembled from single cells joined beside or above, where each cell carries its
 * value and a pair of column and row spans, and getMatrix turns the table into rows of such cells.
 * Fixed worked examples show how a shorter or narrower part stretches its last cell to fill the
 * space. Other tests drive the layout function directly with extra spans and following rows, build
 * tables through combine with client merges, and check that a raising table throws only when read,
 * with the left or upper error reported first. Random tables are compared against a recursive
 * model of every cell's grid rectangle, and chains of 100000 parts must lay out.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "tessaly/Text/XHtml/BlockTable.hpp"

namespace {

using namespace tessaly::Text::XHtml::BlockTable;
using BT = BlockTable<std::string>;

// Rows written as "v(c,r) v(c,r)|..." for compact comparisons.
std::string rows(const BT& t) {
  // Each row is written with cells separated by spaces and rows by '|'; in "v(c,r)", c is the
  // column span and r the row span.
  std::string out;
  const auto m = getMatrix(t);
  for (std::size_t i = 0; i < m.size(); ++i) {
    if (i) out += '|';
    for (std::size_t j = 0; j < m[i].size(); ++j) {
      if (j) out += ' ';
      out += m[i][j].first + "(" + std::to_string(m[i][j].second.first) + "," +
             std::to_string(m[i][j].second.second) + ")";
    }
  }
  return out;
}

// Shorthand for a one-cell table holding v.
BT s(const char* v) { return single<std::string>(v); }

TEST(BlockTable, WorkedExamples) {
  struct Case {
    const char* name;
    BT table;
    std::string rows;
    std::int64_t width, height;
  };
  // In "short left part", a stands beside a part two rows tall, so its row span grows to 2. In
  // "narrow lower part", c widens to 2 columns. In the last case the left part is 2 rows tall
  // beside 3, so b, the left part's lowest cell, takes the extra row.
  const std::vector<Case> cases = {
      {"single", s("a"), "a(1,1)", 1, 1},
      {"beside", beside(s("1"), s("2")), "1(1,1) 2(1,1)", 2, 1},
      {"above", above(s("1"), s("2")), "1(1,1)|2(1,1)", 1, 2},
      {"short left part", beside(s("a"), above(s("b"), s("c"))), "a(1,2) b(1,1)|c(1,1)", 2, 2},
      {"short right part", beside(above(s("a"), s("b")), s("c")), "a(1,1) c(1,2)|b(1,1)", 2, 2},
      {"narrow lower part", above(beside(s("a"), s("b")), s("c")), "a(1,1) b(1,1)|c(2,1)", 2, 2},
      {"narrow upper part", above(s("a"), beside(s("b"), s("c"))), "a(2,1)|b(1,1) c(1,1)", 2, 2},
      {"extra rows to the lowest cell", beside(above(s("a"), s("b")), above(s("c"), above(s("d"), s("e")))),
       "a(1,1) c(1,1)|b(1,2) d(1,1)|e(1,1)", 2, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(rows(c.table), c.rows);
    EXPECT_EQ(c.table.width(), c.width);
    EXPECT_EQ(c.table.height(), c.height);
  }
}

TEST(BlockTable, LayoutFunctionTakesExtraSpansAndRowsThatFollow) {
  const BT t = beside(s("a"), above(s("b"), s("c")));
  BT::Matrix rest{{{"z", {9, 9}}}};
  // The first argument gives 2 extra columns, the second 1 extra row, and rest holds rows appended
  // after the table's own rows.
  const auto m = t.layout(2, 1, rest);
  ASSERT_EQ(m.size(), 3u);
  // The left part absorbs no extra columns, the right part all of them; both absorb rows.
  EXPECT_EQ(m[0][0], (BT::Cell{"a", {1, 3}}));
  EXPECT_EQ(m[0][1], (BT::Cell{"b", {3, 1}}));
  EXPECT_EQ(m[1][0], (BT::Cell{"c", {3, 2}}));
  EXPECT_EQ(m[2][0], (BT::Cell{"z", {9, 9}}));
}

TEST(BlockTable, TextForms) {
  // The text form is a nested list of rows, each cell written as (value,(columns,rows)); a char
  // value is quoted.
  EXPECT_EQ(showTable(single<int>(1)), "[[(1,(1,1))]]");
  EXPECT_EQ(showTable(single('a')), "[[('a',(1,1))]]");
  EXPECT_EQ(single('a').width(), 1);
  EXPECT_EQ(single('a').height(), 1);
  EXPECT_EQ(zelbase::show(beside(single<int>(1), above(single<int>(2), single<int>(3)))),
            "[[(1,(1,2)),(2,(1,1))],[(3,(1,1))]]");
  const std::vector<BlockTable<int>> two{single<int>(1), single<int>(2)};
  std::string list;
  zelbase::showList(two.begin(), two.end(), list);
  EXPECT_EQ(list, "[[[(1,(1,1))]],[[(2,(1,1))]]]");
  // showsTable appends to the string it is given, keeping what was already there.
  std::string prefixed = "<";
  showsTable(single<int>(7), prefixed);
  EXPECT_EQ(prefixed, "<[[(7,(1,1))]]");
}

TEST(BlockTable, CombineWithAClientMerge) {
  // A merge that puts the right part's rows before the left part's.
  auto swapMerge = [](BT::Producer p1, BT::Producer p2) -> BT::Producer {
    return [p1, p2](BT::Matrix rest) { return p2(p1(std::move(rest))); };
  };
  const BT t = combine(s("a"), above(s("b"), s("c")), swapMerge);
  EXPECT_EQ(t.width(), 2);
  EXPECT_EQ(t.height(), 2);
  EXPECT_EQ(rows(t), "b(1,1)|c(1,1)|a(1,2)");
  // Stacked under another part, its three rows come first.
  EXPECT_EQ(rows(above(t, s("d"))), "b(1,1)|c(1,1)|a(1,2)|d(2,1)");
  // combine with the side-by-side merge is beside.
  auto zipMerge = [](BT::Producer p1, BT::Producer p2) -> BT::Producer {
    return [p1, p2](BT::Matrix rest) {
      BT::Matrix r1 = p1({}), r2 = p2({});
      for (std::size_t i = 0; i < r2.size(); ++i) {
        if (i < r1.size())
          r1[i].insert(r1[i].end(), r2[i].begin(), r2[i].end());
        else
          r1.push_back(r2[i]);
      }
      r1.insert(r1.end(), rest.begin(), rest.end());
      return r1;
    };
  };
  const BT z = combine(above(s("a"), s("b")), s("c"), zipMerge);
  EXPECT_EQ(rows(z), rows(beside(above(s("a"), s("b")), s("c"))));
}

TEST(BlockTable, RaisingTableFailsWhenUsedAndTheLeftErrorComesFirst) {
  // Making a raising table does not throw; width, height or getMatrix on any table containing it
  // does.
  const BT bad = BT::raising("first", zelbase::SourceLocation::current());
  const BT worse = BT::raising("second", zelbase::SourceLocation::current());
  const BT t = beside(s("a"), above(bad, s("b")));  // building it does not fail
  EXPECT_THROW((void)t.width(), zelbase::Error);
  try {
    (void)getMatrix(above(bad, worse));
    ADD_FAILURE();
  } catch (const zelbase::Error& e) {
    EXPECT_STREQ(e.what(), "first");
  }
  try {
    (void)beside(s("x"), worse).height();
    ADD_FAILURE();
  } catch (const zelbase::Error& e) {
    EXPECT_STREQ(e.what(), "second");
  }
}

// A plain model: every cell's grid rectangle, computed recursively on small tables.
struct Rect {
  std::string v;
  std::int64_t row, col, cols, rows;
};
struct Model {
  std::int64_t w, h;
  std::vector<Rect> cells;  // in document order
};

struct Expr {
  enum { Single,
         Beside,
         Above } kind;
  std::string v;
  std::vector<Expr> parts;
};

Model modelOf(const Expr& e);

// x and y are the extra columns and rows this part must absorb, and r0, c0 its top-left corner.
// Beside: the left part takes no extra columns, the right part all of them, and each takes y plus
// its height shortfall against its sibling. Above: the same with rows and columns swapped. For
// beside(a, above(b,c)), a gets y = 0 + 1 and so becomes 1 wide, 2 tall.
void layoutModel(const Expr& e, std::int64_t x, std::int64_t y, std::int64_t r0, std::int64_t c0,
                 std::vector<Rect>& out) {
  if (e.kind == Expr::Single) {
    out.push_back({e.v, r0, c0, x + 1, y + 1});
    return;
  }
  const Model a = modelOf(e.parts[0]), b = modelOf(e.parts[1]);
  if (e.kind == Expr::Beside) {
    layoutModel(e.parts[0], 0, y + std::max<std::int64_t>(0, b.h - a.h), r0, c0, out);
    layoutModel(e.parts[1], x, y + std::max<std::int64_t>(0, a.h - b.h), r0, c0 + a.w, out);
  } else {
    layoutModel(e.parts[0], x + std::max<std::int64_t>(0, b.w - a.w), 0, r0, c0, out);
    layoutModel(e.parts[1], x + std::max<std::int64_t>(0, a.w - b.w), y, r0 + a.h, c0, out);
  }
}

// Beside adds widths and takes the larger height; above takes the larger width and adds heights.
// The model is recomputed at every level of the recursion.
Model modelOf(const Expr& e) {
  if (e.kind == Expr::Single) return {1, 1, {}};
  const Model a = modelOf(e.parts[0]), b = modelOf(e.parts[1]);
  if (e.kind == Expr::Beside) return {a.w + b.w, std::max(a.h, b.h), {}};
  return {std::max(a.w, b.w), a.h + b.h, {}};
}

BT build(const Expr& e) {
  if (e.kind == Expr::Single) return s(e.v.c_str());
  return e.kind == Expr::Beside ? beside(build(e.parts[0]), build(e.parts[1])) : above(build(e.parts[0]), build(e.parts[1]));
}

// Splits size into 1..size-1 leaves on the left and the rest on the right, so the tree has exactly
// size leaves. The counter names them v0, v1 and so on in document order, so every cell can be
// found by its value.
Expr randomExpr(std::mt19937& rng, int size, int& counter) {
  if (size <= 1) return {Expr::Single, "v" + std::to_string(counter++), {}};
  const int left = 1 + static_cast<int>(rng() % static_cast<unsigned>(size - 1));
  Expr e{rng() % 2 ? Expr::Beside : Expr::Above, "", {}};
  e.parts.push_back(randomExpr(rng, left, counter));
  e.parts.push_back(randomExpr(rng, size - left, counter));
  return e;
}

// Against the model: the cells tile the width x height grid exactly, each cell appears in
// the row where its rectangle starts, rows list cells left to right.
TEST(BlockTable, RandomTablesTileTheirGrid) {
  // The fixed seed makes the 300 random tables the same on every run, and the trace prints it on
  // failure.
  const unsigned seed = 20261212;
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  for (int iter = 0; iter < 300; ++iter) {
    int counter = 0;
    const Expr e = randomExpr(rng, 1 + static_cast<int>(rng() % 24), counter);
    const Model m = modelOf(e);
    std::vector<Rect> expected;
    layoutModel(e, 0, 0, 0, 0, expected);
    const BT t = build(e);
    ASSERT_EQ(t.width(), m.w);
    ASSERT_EQ(t.height(), m.h);
    const auto matrix = getMatrix(t);
    ASSERT_EQ(static_cast<std::int64_t>(matrix.size()), m.h);
    // Each model rectangle increments the grid squares it covers; afterwards every square must be
    // exactly 1, with no gaps and no overlaps.
    std::vector<std::vector<int>> grid(static_cast<std::size_t>(m.h), std::vector<int>(static_cast<std::size_t>(m.w), 0));
    for (const Rect& r : expected) {
      for (std::int64_t i = r.row; i < r.row + r.rows; ++i)
        for (std::int64_t j = r.col; j < r.col + r.cols; ++j) ++grid[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
      // The matrix row of the rectangle's top holds the cell, in column order.
      const auto& row = matrix[static_cast<std::size_t>(r.row)];
      bool found = false;
      for (const auto& c : row)
        if (c.first == r.v) {
          found = true;
          EXPECT_EQ(c.second, (BT::Spans{r.cols, r.rows})) << r.v;
        }
      EXPECT_TRUE(found) << r.v;
    }
    for (const auto& line : grid)
      for (int k : line) ASSERT_EQ(k, 1) << "the cells do not tile the grid";
    // Within each matrix row, the cells' model columns must strictly increase.
    for (std::size_t i = 0; i < matrix.size(); ++i) {
      std::int64_t lastCol = -1;
      for (const auto& c : matrix[i]) {
        std::int64_t col = -1;
        for (const Rect& r : expected)
          if (r.v == c.first) col = r.col;
        EXPECT_GT(col, lastCol);
        lastCol = col;
      }
    }
  }
}

TEST(BlockTable, LongChainsLayOutAndFreeWithoutRecursion) {
  // Each chain nests 100000 parts deep, one stacked and one side by side.
  constexpr int n = 100000;
  BT stack = s("0");
  BT row = s("0");
  for (int i = 1; i < n; ++i) {
    stack = above(s("x"), stack);
    row = beside(row, s("y"));
  }
  EXPECT_EQ(stack.height(), n);
  EXPECT_EQ(getMatrix(stack).size(), static_cast<std::size_t>(n));
  const auto m = getMatrix(row);
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].size(), static_cast<std::size_t>(n));
  // Both at once: every row but the last gets stretched by the one tall column.
  const auto both = getMatrix(beside(stack, above(s("a"), s("b"))));
  ASSERT_EQ(both.size(), static_cast<std::size_t>(n));
  // stack is n rows tall and above(a, b) only 2, so b, the right part's lowest cell, spans n - 1
  // rows and ends row 1.
  EXPECT_EQ(both[1].back(), (BT::Cell{"b", {1, n - 1}}));
}

}  // namespace
