// Cells held by counted shares and watched by weak handles: the value lives exactly as
// long as a share holds it, a watch locks only while it does, and the cell's memory goes
// with the last share or watch. Random sequences of copies, drops and locks are checked
// against a plain model of the two counts.

#include "zelbase/Internal/WeakCell.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace weak_cell_test {

using zelbase::detail::CellShare;
using zelbase::detail::CellWatch;
using zelbase::detail::makeCell;

int live = 0;

struct Tracked {
  explicit Tracked(int v, std::string s = "") : v(v), s(std::move(s)) { ++live; }
  Tracked(const Tracked&) = delete;
  ~Tracked() { --live; }
  int v;
  std::string s;
};

struct Throwing {
  explicit Throwing(int) { throw std::runtime_error("no"); }
};

class WeakCells : public ::testing::Test {
protected:
  void SetUp() override { live = 0; }
  void TearDown() override { EXPECT_EQ(live, 0) << "a value was leaked or destroyed twice"; }
};

TEST_F(WeakCells, SharesKeepTheValueAndWatchesLockOnlyWhileOneIsHeld) {
  CellWatch<Tracked> w;
  EXPECT_FALSE(w.lock());  // an empty watch
  {
    CellShare<Tracked> a = makeCell<Tracked>(7, "seven");
    EXPECT_EQ(live, 1);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->v, 7);
    EXPECT_EQ((*a).s, "seven");
    EXPECT_EQ(a.get(), &*a);
    w = a.watch();
    CellShare<Tracked> b = a;
    a = CellShare<Tracked>();
    EXPECT_FALSE(a);
    EXPECT_EQ(a.get(), nullptr);
    EXPECT_EQ(live, 1);  // b still holds it
    CellShare<Tracked> c = w.lock();
    ASSERT_TRUE(c);
    EXPECT_EQ(c.get(), b.get());
    CellShare<Tracked> d = std::move(c);
    EXPECT_FALSE(c);
    EXPECT_EQ(d->v, 7);
  }
  EXPECT_EQ(live, 0);  // gone with the last share, though a watch remains
  EXPECT_FALSE(w.lock());
  CellWatch<Tracked> w2 = w;  // a watch of a gone value copies and stays empty
  EXPECT_FALSE(w2.lock());
}

TEST_F(WeakCells, AThrowingConstructionLeavesNothing) {
  EXPECT_THROW((void)makeCell<Throwing>(1), std::runtime_error);
}

TEST_F(WeakCells, AValueMayHoldAWatchOfItsOwnCell) {
  // The knot shape: the value refers to its own cell weakly, so dropping the last outside
  // share destroys it.
  struct Knot {
    std::optional<CellWatch<Knot>> self;
    Tracked t{1};
  };
  CellWatch<Knot> outside;
  {
    CellShare<Knot> k = makeCell<Knot>();
    k->self = k.watch();
    outside = k.watch();
    EXPECT_EQ(k->self->lock().get(), k.get());
    EXPECT_EQ(live, 1);
  }
  EXPECT_EQ(live, 0);
  EXPECT_FALSE(outside.lock());
}

// Random copies, moves, drops and locks of the shares and watches of a few cells, against
// a model of how many shares each cell has.
TEST_F(WeakCells, RandomOperationsAgreeWithACountModel) {
  std::mt19937 rng(20261213);
  for (int round = 0; round < 200; ++round) {
    constexpr int cells = 3;
    std::vector<std::pair<int, CellShare<Tracked>>> shares;  // (cell, share)
    std::vector<std::pair<int, CellWatch<Tracked>>> watches;
    std::vector<int> model(cells, 0);  // shares per cell
    for (int c = 0; c < cells; ++c) {
      shares.emplace_back(c, makeCell<Tracked>(c));
      watches.emplace_back(c, shares.back().second.watch());
      model[c] = 1;
    }
    for (int step = 0; step < 60; ++step) {
      switch (rng() % 5) {
        case 0:  // copy a share
          if (!shares.empty()) {
            const auto [c, s] = shares[rng() % shares.size()];
            shares.emplace_back(c, s);
            ++model[c];
          }
          break;
        case 1:  // drop a share
          if (!shares.empty()) {
            const std::size_t i = rng() % shares.size();
            --model[shares[i].first];
            shares.erase(shares.begin() + static_cast<std::ptrdiff_t>(i));
          }
          break;
        case 2:  // watch from a share, or copy a watch
          if (!shares.empty() && rng() % 2) {
            const auto& [c, s] = shares[rng() % shares.size()];
            watches.emplace_back(c, s.watch());
          } else if (!watches.empty()) {
            const auto [c, w] = watches[rng() % watches.size()];
            watches.emplace_back(c, w);
          }
          break;
        case 3:  // drop a watch
          if (!watches.empty()) watches.erase(watches.begin() + static_cast<std::ptrdiff_t>(rng() % watches.size()));
          break;
        default:  // lock a watch: a share exactly when the model has one
          if (!watches.empty()) {
            const auto& [c, w] = watches[rng() % watches.size()];
            CellShare<Tracked> s = w.lock();
            ASSERT_EQ(static_cast<bool>(s), model[c] > 0) << "round " << round << " step " << step;
            if (s) {
              EXPECT_EQ(s->v, c);
              shares.emplace_back(c, std::move(s));
              ++model[c];
            }
          }
          break;
      }
      int alive = 0;
      for (int m : model) alive += m > 0;
      ASSERT_EQ(live, alive) << "round " << round << " step " << step;
    }
  }
}

}  // namespace weak_cell_test
