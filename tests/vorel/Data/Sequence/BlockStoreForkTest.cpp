// A process that forks while other threads take blocks from the builders' shared store and
// give blocks back to it: the child, which has only the forking thread, must find the store
// free (its lock not held by a thread the child does not have). Threads that build hand
// their trees to threads that only drop them, so the builders' own lists stay empty and
// every tree's blocks go through the store both ways. Each child builds a tree from the
// store and exits; a child that hangs (stopped by its alarm or by the parent's deadline) or
// fails fails the test.
//
// Skipped under the sanitizers whose runtime does not support fork() in a threaded program
// (zelbase/ForkChild.hpp).

#include <gtest/gtest.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "zelbase/ForkChild.hpp"
#include "vorel/Data/Sequence.hpp"
#include "vorel/Data/Sequence/Internal.hpp"

namespace block_store_fork {

namespace S = vorel::Data::Sequence::Internal;
using Sq = S::Seq<int>;

constexpr int kForks = 80;
constexpr unsigned kChildAlarmSeconds = 10;
constexpr auto kChildDeadline = std::chrono::seconds(20);
// Elements per tree: about eighty blocks of the largest size, taken from the store in
// batches and given back to it together. Without the fork handlers about one child in ten
// found the store's lock held, so that nearly every run of kForks forks failed.
constexpr int kElements = 50000;
constexpr std::size_t kTreesInFlight = 8;

const std::vector<int>& elements() {
  static const std::vector<int> v = [] {
    std::vector<int> r(kElements);
    for (int i = 0; i < kElements; ++i) r[static_cast<std::size_t>(i)] = i;
    return r;
  }();
  return v;
}

// What a child does, on the thread that forked (which never built, so its own list is
// empty and the builder takes its blocks from the store): its exit status says what went
// wrong (0: nothing).
[[noreturn]] void childBuilds() {
  ::alarm(kChildAlarmSeconds);
  const Sq s = S::fromList(elements());
  if (s.size() != kElements || S::index(s, kElements - 1) != kElements - 1) ::_exit(2);
  ::_exit(0);
}

// Trees on their way from the threads that build them to the threads that drop them.
struct TreesInFlight {
  fork_child::ChurnControl control;
  std::mutex m;
  std::deque<Sq> trees;
};

void buildForOthers(TreesInFlight& f) {
  while (f.control.proceed()) {
    Sq s = S::fromList(elements());
    for (;;) {
      {
        std::lock_guard lock(f.m);
        if (f.trees.size() < kTreesInFlight) {
          f.trees.push_back(std::move(s));
          break;
        }
      }
      if (!f.control.proceed()) return;
      std::this_thread::yield();
    }
  }
}

void dropOnly(TreesInFlight& f) {
  while (f.control.proceed()) {
    Sq s;
    {
      std::lock_guard lock(f.m);
      if (!f.trees.empty()) {
        s = std::move(f.trees.front());
        f.trees.pop_front();
      }
    }
    if (s.empty()) std::this_thread::yield();
  }
}

TEST(SequenceBlockStoreFork, ChildOfABusyProcessBuildsFromTheStore) {
  if (fork_child::kSanitized) GTEST_SKIP() << "the sanitizer's runtime does not support fork() in a threaded program";
  if (!S::detail::kNodeBlocks) GTEST_SKIP() << "nodes are allocated one by one in this build";
  (void)elements();  // made before any fork: a child never finds it half made
  TreesInFlight flight;
  std::vector<std::thread> churn;
  for (int t = 0; t < 2; ++t) churn.emplace_back(buildForOthers, std::ref(flight));
  for (int t = 0; t < 2; ++t) churn.emplace_back(dropOnly, std::ref(flight));
  const std::string failure = fork_child::forkEach(
      kForks, kChildDeadline,
      [&] {
        flight.control.pause.store(false);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));  // the churn under way again
      },
      // Forked from a fresh thread: in the child, it has no blocks of its own.
      [] { return fork_child::forkOnFreshThread(childBuilds); },
      [&] { flight.control.pause.store(true); });
  flight.control.stop.store(true);
  for (std::thread& t : churn) t.join();
  EXPECT_EQ(failure, "");
}

}  // namespace block_store_fork
