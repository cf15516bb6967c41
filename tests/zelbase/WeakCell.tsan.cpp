// Weak handles locked on several threads while the last shares are dropped on others.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "zelbase/Internal/WeakCell.hpp"

namespace weak_cell_tsan {

using zelbase::detail::CellShare;
using zelbase::detail::CellWatch;
using zelbase::detail::makeCell;

std::atomic<int> alive{0};
struct Counted {
  explicit Counted(int v) : v(v) { ++alive; }
  ~Counted() { --alive; }
  int v;
};

// A lock either fails or gives the live value; the value is destroyed exactly once, after
// the last share on any thread.
TEST(WeakCellsThreads, LocksRaceTheLastShareSafely) {
  for (int round = 0; round < 50; ++round) {
    std::vector<std::thread> ts;
    {
      CellShare<Counted> s = makeCell<Counted>(round);
      for (int i = 0; i < 2; ++i)
        ts.emplace_back([copy = s] {
          for (int k = 0; k < 100; ++k) {
            CellShare<Counted> c = copy;
            EXPECT_EQ(c->v, copy->v);
          }
        });
      for (int i = 0; i < 2; ++i)
        ts.emplace_back([w = s.watch(), round] {
          for (int k = 0; k < 200; ++k) {
            if (CellShare<Counted> c = w.lock()) {
              EXPECT_EQ(c->v, round);
            }
          }
        });
    }
    for (auto& t : ts) t.join();
    EXPECT_EQ(alive.load(), 0);
  }
}

}  // namespace weak_cell_tsan
