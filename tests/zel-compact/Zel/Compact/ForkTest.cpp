// A process that forks while other threads make and drop compact regions (each block of a
// region is entered in and taken out of the process's register of blocks, under its lock):
// the child, which has only the forking thread, must be able to make a region of its own
// and find it. A child that hangs (stopped by its alarm or by the parent's deadline) or
// fails fails the test. Skipped under ThreadSanitizer and AddressSanitizer, whose runtimes
// do not support fork() in a threaded program (the address sanitizer's allocator is not
// held across it: a child can hang in it).

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "zel-compact/Zel/Compact.hpp"
#include "zelbase/ForkChild.hpp"

namespace compact_fork_test {

namespace C = zel::Compact;

constexpr int kCompactForks = 100;

std::vector<std::int64_t> compactForkValues(std::int64_t n) {
  std::vector<std::int64_t> xs(static_cast<std::size_t>(n));
  for (std::int64_t i = 0; i < n; ++i) xs[static_cast<std::size_t>(i)] = i * 3;
  return xs;
}

[[noreturn]] void compactForkChild() {
  ::alarm(10);
  auto c = C::compactSized(4096, false, compactForkValues(5000));  // several blocks
  const auto& root = C::getCompact(c);
  if (!C::isCompact(root) || !C::inCompact(c, root) || root.size() != 5000 || root[4999] != 4999 * 3) ::_exit(2);
  ::_exit(0);
}

TEST(CompactFork, ChildOfABusyProcessMakesARegion) {
  if (fork_child::kSanitized) GTEST_SKIP() << "the sanitizer's runtime does not support fork() in a threaded program";
  std::atomic<bool> stop{false};
  std::vector<std::thread> churn;
  for (int t = 0; t < 3; ++t)
    churn.emplace_back([&stop] {
      const std::vector<std::int64_t> xs = compactForkValues(2000);
      while (!stop.load(std::memory_order_relaxed)) {
        auto c = C::compactSized(1024, false, xs);  // a region of many small blocks, made and dropped
        if (!C::isCompact(C::getCompact(c))) return;
      }
    });
  std::string failure;
  for (int i = 0; i < kCompactForks && failure.empty(); ++i) {
    const pid_t child = ::fork();
    if (child == 0) compactForkChild();
    if (child < 0) {
      failure = "fork failed";
      break;
    }
    const std::string outcome = fork_child::outcome(child, std::chrono::seconds(20));
    if (!outcome.empty()) failure = "child " + std::to_string(i) + " " + outcome;
  }
  stop.store(true);
  for (std::thread& t : churn) t.join();
  EXPECT_EQ(failure, "");
}

}  // namespace compact_fork_test
