// A process that forks while other threads build and drop containers: the child, which has
// only the forking thread, must find the node pool and the registry of deferred values'
// waiters usable (no lock held by a thread it does not have). Each child builds a map and a
// sequence, forces a deferred value and exits; a child that hangs (stopped by its alarm or
// by the parent's deadline) or fails fails the test.
//
// Skipped under ThreadSanitizer, which does not support fork() in a threaded program, and
// under AddressSanitizer, whose allocator (in the runtimes of g++ 12 and clang 14) is not
// held across fork(): a child can hang in it, taking a lock of the sanitizer's that another
// thread of the parent held, before any code of ours runs.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "zelbase/ForkChild.hpp"
#include "zelbase/Lazy.hpp"
#include "vorel/Data/Map/Strict.hpp"
#include "vorel/Data/Sequence.hpp"

namespace fork_test {

namespace ForkMap = vorel::Data::Map::Strict;
namespace ForkSeq = vorel::Data::Sequence;

constexpr int kForks = 100;
constexpr unsigned kChildAlarmSeconds = 10;
constexpr auto kChildDeadline = std::chrono::seconds(20);

// What a child does: its exit status says what went wrong (0: nothing).
[[noreturn]] void forkChildWork() {
  ::alarm(kChildAlarmSeconds);
  ForkMap::Map<std::int64_t, std::int64_t> m;
  for (std::int64_t i = 0; i < 20000; ++i) {
    const std::int64_t k = (i * 7919) % 20000;
    m = ForkMap::insert(k, k * 2, std::move(m));
  }
  if (m.size() != 20000 || ForkMap::findWithDefault(-1, 1234, m) != 2468) ::_exit(2);
  std::vector<std::int64_t> xs(2500);
  for (std::size_t i = 0; i < xs.size(); ++i) xs[i] = static_cast<std::int64_t>(i);
  ForkSeq::Seq<std::int64_t> s = ForkSeq::fromList(xs);
  for (std::int64_t i = 2500; i < 5000; ++i) s = ForkSeq::snoc(std::move(s), i);
  if (s.size() != 5000 || ForkSeq::index(s, 4321) != 4321) ::_exit(3);
  // A thread that never forced a deferred value asks the registry for a record here.
  auto deferred = zelbase::Lazy<std::int64_t>::defer([&] { return s.size() + m.size(); });
  if (deferred.force() != 25000) ::_exit(4);
  ::_exit(0);
}

// Builds and drops maps and sequences: the thread's lists of free blocks run dry and
// overflow, and go to the pool's depot under its lock.
void forkChurnNodes(const fork_child::ChurnControl& control, unsigned seed) {
  std::uint64_t x = seed * 0x9E3779B97F4A7C15ULL + 1;
  while (control.proceed()) {
    {
      ForkMap::Map<std::int64_t, std::int64_t> m;
      for (int i = 0; i < 3000; ++i) {
        x = x * 6364136223846793005ULL + 1442695040888963407ULL;
        m = ForkMap::insert(static_cast<std::int64_t>(x >> 33), i, std::move(m));
      }
    }
    std::vector<std::int64_t> xs(1500, 7);
    ForkSeq::Seq<std::int64_t> s = ForkSeq::fromList(xs);
    for (int i = 0; i < 500; ++i) s = ForkSeq::cons(static_cast<std::int64_t>(i), std::move(s));
  }
}

// Starts short threads that force one deferred value together: those that wait for the one
// computing it take the registry's lock to wait and to stop waiting, and each takes it for
// its record and again when it exits.
void forkChurnWaits(const fork_child::ChurnControl& control) {
  for (std::uint64_t round = 0; control.proceed(); ++round) {
    auto slow = zelbase::Lazy<std::uint64_t>::defer([round] {
      std::uint64_t h = round;
      for (int i = 0; i < 20000; ++i) h = h * 6364136223846793005ULL + 1;
      return h;
    });
    std::thread forcers[3];
    for (std::thread& f : forcers) f = std::thread([&slow] { (void)slow.force(); });
    for (std::thread& f : forcers) f.join();
  }
}

TEST(Fork, ChildOfABusyProcessBuildsAndForces) {
  if (fork_child::kSanitized) GTEST_SKIP() << "the sanitizer's runtime does not support fork() in a threaded program";
  fork_child::ChurnControl control;
  std::vector<std::thread> churn;
  for (unsigned t = 1; t <= 3; ++t) churn.emplace_back(forkChurnNodes, std::cref(control), t);
  churn.emplace_back(forkChurnWaits, std::cref(control));
  const std::string failure = fork_child::forkEach(
      kForks, kChildDeadline,
      [&] {
        control.pause.store(false);
        std::this_thread::sleep_for(std::chrono::milliseconds(3));  // the churn under way again
      },
      // Forked from a fresh thread: in the child, it has no pool lists and no record yet.
      [] { return fork_child::forkOnFreshThread(forkChildWork); },
      [&] { control.pause.store(true); });
  control.stop.store(true);
  for (std::thread& t : churn) t.join();
  EXPECT_EQ(failure, "");
}

}  // namespace fork_test
