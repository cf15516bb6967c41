// A child of fork() has the forking thread alone: a deferred value that another thread of
// the parent was computing at the fork never finishes there. Forcing it in the child raises
// instead of waiting for ever, and every other deferred value computes as usual, on the
// forking thread and on threads the child starts.
//
// Skipped under the sanitizers whose runtimes do not support fork() in a threaded program
// (zelbase/ForkChild.hpp).

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "zelbase/Error.hpp"
#include "zelbase/ForkChild.hpp"
#include "zelbase/Lazy.hpp"

namespace lazy_fork_test {

constexpr const char* kOrphaned = "Lazy.force: the deferred value was being computed by a thread that fork() did not copy";

// What the child does: its exit status says what went wrong (0: nothing).
[[noreturn]] void childWork(const zelbase::Lazy<int>& running, const zelbase::Lazy<int>& dependent) {
  ::alarm(10);
  for (const zelbase::Lazy<int>* x : {&running, &running, &dependent}) {
    try {
      (void)x->force();
      ::_exit(2);
    } catch (const zelbase::Error& e) {
      if (std::string(e.what()) != kOrphaned) ::_exit(3);
    }
  }
  auto fresh = zelbase::Lazy<int>::defer([] { return 7; });
  if (fresh.force() != 7) ::_exit(4);
  int fromThread = 0;
  std::thread t([&] {
    auto x = zelbase::Lazy<int>::defer([] { return 8; });
    fromThread = x.force();
  });
  t.join();
  if (fromThread != 8) ::_exit(5);
  ::_exit(0);
}

TEST(LazyFork, ChildRaisesForAValueAnotherThreadWasComputing) {
  if (fork_child::kSanitized) GTEST_SKIP() << "the sanitizer's runtime does not support fork() in a threaded program";
  std::atomic<int> stage{0};
  const auto running = zelbase::Lazy<int>::defer([&stage] {
    stage.store(1);
    while (stage.load() != 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return 42;
  });
  // A value that needs the running one: forcing it waits for that one first.
  const auto dependent = zelbase::Lazy<int>::apply([](int x) { return x + 1; }, running);
  std::thread computing([&] { (void)running.force(); });
  while (stage.load() != 1) std::this_thread::yield();

  const pid_t child = ::fork();
  if (child == 0) childWork(running, dependent);
  stage.store(2);
  computing.join();
  ASSERT_GT(child, 0);
  EXPECT_EQ(fork_child::outcome(child, std::chrono::seconds(20)), "");
  EXPECT_EQ(running.force(), 42);
  EXPECT_EQ(dependent.force(), 43);
}

}  // namespace lazy_fork_test
