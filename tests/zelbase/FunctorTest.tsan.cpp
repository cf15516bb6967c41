/*
 * Runs one shared State program, which traverses 2000 steps and then reads the state, on four
 * threads at once, each from its own starting state, five times each, and checks that every thread
 * gets its own result.
 */
#include "zelbase/Functor.hpp"

#include <gtest/gtest.h>

#include <thread>
#include <utility>
#include <vector>

namespace {

// One State computation, shared, run on several threads at once from different states.
TEST(StateConcurrency, SharedComputationRunsOnManyThreads) {
  std::vector<int> xs(2000);
  for (int i = 0; i < 2000; ++i) xs[i] = i;
  auto step = [](int x) { return zelbase::state<long>([x](long s) { return std::pair<long, long>(s * x, s + x); }); };
  auto prog = zelbase::bind(zelbase::traverseVector(step, xs), [](const std::vector<long>& v) {
    return zelbase::getsState<long>([n = v.size()](long s) { return s + static_cast<long>(n); });
  });
  std::vector<long> results(4);
  std::vector<std::thread> ts;
  for (int t = 0; t < 4; ++t)
    ts.emplace_back([prog, &results, t] {
      for (int round = 0; round < 5; ++round) results[t] = zelbase::evalState(prog, long(t));
    });
  for (auto& t : ts) t.join();
  // Each step adds x to the state, so thread t ends at t + 1999000 after x = 0..1999. getsState
  // then adds the 2000 collected values, giving 2001003 for t = 3.
  for (int t = 0; t < 4; ++t) EXPECT_EQ(results[t], t + 1999L * 2000 / 2 + 2000) << t;
}

}  // namespace
