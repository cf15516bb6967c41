// The cell iterator over sequences of ints, whose leaves hold values: cells handed out stay
// valid whatever the iterator that gave them does next, so reverse iterators, `*it++`, jumps
// and ranges algorithms over cells() read what the elements are; a deferred element's cell
// is the sequence's own cell and is never forced.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>
#include <ranges>
#include <string>
#include <vector>

#include "vorel/Data/Sequence.hpp"

namespace {
namespace cell_iterator {

namespace S = vorel::Data::Sequence::Internal;
using E = S::Elem<int>;

static_assert(std::ranges::random_access_range<decltype(std::declval<const S::Seq<int>&>().cells() | std::views::reverse)>);

// The cells of a sequence of n ints; every third is deferred (when `deferred`), counting its runs.
struct Cells {
  std::vector<int> values;
  std::vector<E> cells;
  std::shared_ptr<int> runs = std::make_shared<int>(0);
};
Cells makeCells(int n, bool deferred) {
  Cells c;
  for (int i = 0; i < n; ++i) {
    const int v = 7 * i - 3;
    c.values.push_back(v);
    if (deferred && i % 3 == 1) {
      c.cells.push_back(E::defer([runs = c.runs, v] {
        ++*runs;
        return v;
      }));
    } else {
      c.cells.push_back(E(v));
    }
  }
  return c;
}

// The value of a cell read without running it: a deferred cell must be one of ours.
int peek(const E& cell, const Cells& c, std::size_t i) {
  if (cell.isReady()) return cell.force();
  EXPECT_TRUE(cell.sameCell(c.cells[i])) << "slot " << i;
  return c.values[i];
}

TEST(SequenceCellIterator, ReverseIteratorsReadEveryCell) {
  for (int n : {0, 1, 2, 5, 9, 30, 200, 3000}) {
    for (bool deferred : {false, true}) {
      SCOPED_TRACE("n " + std::to_string(n) + (deferred ? " deferred" : ""));
      const Cells c = makeCells(n, deferred);
      const S::Seq<int> s = S::fromList(c.cells);
      const auto cells = s.cells();
      // std::reverse_iterator: each read steps a copy of the iterator back and reads there.
      std::size_t i = c.values.size();
      for (auto it = std::make_reverse_iterator(cells.end()); it != std::make_reverse_iterator(cells.begin()); ++it) {
        --i;
        const E& cell = *it;
        ASSERT_EQ(peek(cell, c, i), c.values[i]);
        ASSERT_EQ(peek(it[0], c, i), c.values[i]);
        if (cell.isReady()) {
          ASSERT_EQ(it->force(), c.values[i]);
        }
      }
      ASSERT_EQ(i, 0U);
      // The reverse view, by steps and by jumps.
      i = c.values.size();
      auto rev = cells | std::views::reverse;
      for (const E& cell : rev) {
        --i;
        ASSERT_EQ(peek(cell, c, i), c.values[i]);
      }
      for (std::int64_t k = 0; k < n; k += 13) {
        const auto at = static_cast<std::size_t>(n - 1 - k);
        ASSERT_EQ(peek(rev[k], c, at), c.values[at]);
        ASSERT_EQ(peek(*(rev.begin() + k), c, at), c.values[at]);
      }
      // The one before the end, kept while the iterator it came from moves on.
      if (n > 0) {
        auto last = cells.end();
        const E& back = *std::ranges::prev(last);
        last = cells.begin();
        ASSERT_EQ(peek(back, c, c.values.size() - 1), c.values.back());
      }
      EXPECT_EQ(*c.runs, 0);
    }
  }
}

TEST(SequenceCellIterator, CellsKeptAcrossSteps) {
  for (int n : {1, 3, 4, 20, 500}) {
    SCOPED_TRACE("n " + std::to_string(n));
    const Cells c = makeCells(n, true);
    const S::Seq<int> s = S::fromList(c.cells);
    const auto cells = s.cells();
    // `*it++` read into references kept over the following steps.
    auto it = cells.begin();
    const E& first = *it++;
    if (n >= 3) {
      const E& second = *it++;
      const E& third = *it++;
      EXPECT_EQ(peek(second, c, 1), c.values[1]);
      EXPECT_EQ(peek(third, c, 2), c.values[2]);
      while (it != cells.end()) ++it;
      EXPECT_EQ(peek(second, c, 1), c.values[1]);
    }
    EXPECT_EQ(peek(first, c, 0), c.values[0]);
    // A subscript kept while the iterator jumps away.
    auto j = cells.begin();
    const E& mid = j[n / 2];
    j += n - 1;
    const E& before = j[-(n - 1)];
    EXPECT_EQ(peek(mid, c, static_cast<std::size_t>(n / 2)), c.values[static_cast<std::size_t>(n / 2)]);
    EXPECT_EQ(peek(before, c, 0), c.values[0]);
    // Two iterators at one position: a deferred element is the one shared cell from both.
    for (std::int64_t p = 0; p < n; ++p) {
      const auto a = cells.begin() + p;
      auto b = cells.end();
      while (b != a) --b;
      const E ca = *a, cb = *b;
      EXPECT_EQ(peek(ca, c, static_cast<std::size_t>(p)), peek(cb, c, static_cast<std::size_t>(p)));
      if (!ca.isReady()) {
        EXPECT_TRUE(ca.sameCell(cb));
      }
    }
    EXPECT_EQ(*c.runs, 0);
  }
}

TEST(SequenceCellIterator, RangesAlgorithmsOverCells) {
  for (int n : {0, 1, 8, 100, 2500}) {
    SCOPED_TRACE("n " + std::to_string(n));
    const Cells c = makeCells(n, false);
    const S::Seq<int> s = S::fromList(c.values);
    const auto cells = s.cells();
    auto value = [](const E& cell) { return cell.force(); };
    // Copies of the cells, in both directions.
    std::vector<E> forward, backward;
    std::ranges::copy(cells, std::back_inserter(forward));
    std::ranges::copy(cells | std::views::reverse, std::back_inserter(backward));
    std::ranges::reverse_copy(cells, std::back_inserter(backward));
    ASSERT_EQ(forward.size(), c.values.size());
    ASSERT_EQ(backward.size(), 2 * c.values.size());
    for (std::size_t i = 0; i < c.values.size(); ++i) {
      ASSERT_EQ(forward[i].force(), c.values[i]);
      ASSERT_EQ(backward[c.values.size() - 1 - i].force(), c.values[i]);
      ASSERT_EQ(backward[2 * c.values.size() - 1 - i].force(), c.values[i]);
    }
    EXPECT_TRUE(std::ranges::equal(cells | std::views::reverse, c.values | std::views::reverse, {}, value));
    // Searches on the (ascending) values.
    for (int probe : {-10, -3, 0, 4, 7 * (n / 2) - 3, 7 * n}) {
      const auto lb = std::ranges::lower_bound(cells, probe, {}, value);
      const auto want = std::ranges::lower_bound(c.values, probe);
      ASSERT_EQ(lb - cells.begin(), want - c.values.begin());
      const auto found = std::ranges::find(cells | std::views::reverse, probe, value);
      const auto wantFound = std::ranges::find(c.values | std::views::reverse, probe);
      ASSERT_EQ(found == (cells | std::views::reverse).end(), wantFound == (c.values | std::views::reverse).end());
    }
    if (n > 0) {
      const auto top = std::ranges::max_element(cells | std::views::reverse, {}, value);
      EXPECT_EQ(top->force(), c.values.back());
      EXPECT_EQ((*std::ranges::min_element(cells, {}, value)).force(), c.values.front());
    }
    EXPECT_EQ(std::ranges::count_if(cells, [](const E& cell) { return cell.force() % 2 == 0; }),
              std::ranges::count_if(c.values, [](int v) { return v % 2 == 0; }));
  }
}

}  // namespace cell_iterator
}  // namespace
