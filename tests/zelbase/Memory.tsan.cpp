// Shares of one object copied and dropped on several threads at once.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "zelbase/Internal/Memory.hpp"

namespace owning_pointers_tsan {

using zelbase::detail::makeShared;
using zelbase::detail::Shared;

std::atomic<int> alive{0};
struct Counted {
  explicit Counted(int v) : v(v) { ++alive; }
  ~Counted() { --alive; }
  int v;
};

// The object is destroyed exactly once, after the last share on any thread.
TEST(OwningPointersThreads, SharesDroppedOnManyThreadsDestroyOnce) {
  for (int round = 0; round < 50; ++round) {
    std::vector<std::thread> ts;
    {
      Shared<const Counted> s = makeShared<const Counted>(round);
      for (int i = 0; i < 4; ++i)
        ts.emplace_back([copy = s] {
          for (int k = 0; k < 100; ++k) {
            Shared<const Counted> c = copy;
            Shared<const void> e = c;
            EXPECT_EQ(static_cast<const Counted*>(e.get())->v, copy->v);
          }
        });
    }
    for (auto& t : ts) t.join();
    EXPECT_EQ(alive.load(), 0);
  }
}

}  // namespace owning_pointers_tsan
