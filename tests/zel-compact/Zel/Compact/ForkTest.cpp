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

#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
#define ZEL_COMPACT_FORK_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer) || __has_feature(address_sanitizer)
#define ZEL_COMPACT_FORK_SANITIZED 1
#endif
#endif

namespace compact_fork_test {

#if defined(ZEL_COMPACT_FORK_SANITIZED)
constexpr bool kCompactForkSanitized = true;
#else
constexpr bool kCompactForkSanitized = false;
#endif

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

// "" when the child exited with 0, else what happened to it.
std::string compactForkOutcome(pid_t child) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  int status = 0;
  for (;;) {
    const pid_t r = ::waitpid(child, &status, WNOHANG);
    if (r == child) break;
    if (r < 0) return "waitpid failed";
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      return "hung (killed at the deadline)";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status) == 0 ? "" : "exited with " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM) return "hung (stopped by its alarm)";
  return "killed by signal " + std::to_string(WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

TEST(CompactFork, ChildOfABusyProcessMakesARegion) {
  if (kCompactForkSanitized) GTEST_SKIP() << "the sanitizer's runtime does not support fork() in a threaded program";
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
    const std::string outcome = compactForkOutcome(child);
    if (!outcome.empty()) failure = "child " + std::to_string(i) + " " + outcome;
  }
  stop.store(true);
  for (std::thread& t : churn) t.join();
  EXPECT_EQ(failure, "");
}

}  // namespace compact_fork_test
