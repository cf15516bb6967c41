// A force follows the Lazy it was called on by identity. Other threads that copy, move,
// assign and drop copies of that Lazy while its computation runs (each its own copies) do
// not touch what the force watches: the force answers with the computed value.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "zelbase/Error.hpp"
#include "zelbase/Lazy.hpp"

namespace lazy_watch_test {

TEST(LazyWatchConcurrent, CopiesChurnOnOtherThreadsWhileTheCellRuns) {
  using L = zelbase::Lazy<std::string>;
  constexpr int kThreads = 4;
  constexpr int kRounds = 20;
  for (int round = 0; round < kRounds; ++round) {
    std::atomic<bool> running{false};
    std::atomic<int> finished{0};
    L slot = L::defer([&] {
      running.store(true);
      while (finished.load() != kThreads) std::this_thread::yield();
      return std::string(40, 'x');
    });
    std::vector<std::thread> threads;
    for (int k = 0; k < kThreads; ++k) {
      threads.emplace_back([&running, &finished, copy = slot]() mutable {
        while (!running.load()) std::this_thread::yield();
        std::vector<L> copies;
        for (int i = 0; i < 64; ++i) copies.push_back(copy);  // copies, moved as the vector grows
        copies.erase(copies.begin(), copies.begin() + 32);  // moved out of by assignment
        L moved(std::move(copies.back()));
        copies.back() = moved;
        copy = L(std::string("other"));
        copies.clear();
        finished.fetch_add(1);
      });
    }
    const std::string* got = nullptr;
    EXPECT_NO_THROW(got = &slot.force());
    for (std::thread& t : threads) t.join();
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(*got, std::string(40, 'x'));
    EXPECT_EQ(&slot.force(), got);
  }
}

}  // namespace lazy_watch_test
