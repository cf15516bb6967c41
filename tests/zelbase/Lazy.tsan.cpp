#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <latch>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

#include "zelbase/Error.hpp"
#include "zelbase/Lazy.hpp"

namespace {

constexpr int kThreads = 8;

// Runs body(i) on kThreads threads that start together.
template <class F>
void onThreads(F body) {
  std::latch start(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      start.arrive_and_wait();
      body(i);
    });
  }
  for (auto& t : threads) t.join();
}

// One cell forced by every thread at once: the computation runs exactly once and every
// thread sees its value.
TEST(LazyConcurrency, OneCellIsComputedOnceForAllThreads) {
  for (int round = 0; round < 20; ++round) {
    std::atomic<int> calls{0};
    auto cell = zelbase::Lazy<std::string>::defer([&] {
      calls.fetch_add(1);
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      return std::string(1000, 'z');
    });
    std::vector<const std::string*> seen(kThreads, nullptr);
    onThreads([&](int i) {
      auto copy = cell;  // copies are shared across threads too
      seen[i] = &copy.force();
    });
    EXPECT_EQ(calls.load(), 1);
    for (const std::string* s : seen) {
      ASSERT_NE(s, nullptr);
      EXPECT_EQ(s, &cell.force());
      EXPECT_EQ(s->size(), 1000u);
    }
  }
}

// Many cells with shared dependencies, forced by every thread in its own random order:
// every computation runs exactly once and every value is right.
TEST(LazyConcurrency, ManyCellsForcedInRandomOrder) {
  constexpr int n = 2000;
  const unsigned seed = 77;
  SCOPED_TRACE(testing::Message() << "seed " << seed);
  auto calls = std::make_unique<std::atomic<int>[]>(n);
  std::vector<zelbase::Lazy<long>> cells;
  cells.reserve(n);
  std::mt19937 rng(seed);
  for (int i = 0; i < n; ++i) {
    std::atomic<int>* counter = &calls[i];
    if (i < 2) {
      cells.push_back(zelbase::Lazy<long>::defer([counter, i] {
        counter->fetch_add(1);
        return static_cast<long>(i);
      }));
    } else {
      // Depends on the previous cell and on a random earlier one.
      const int j = static_cast<int>(rng() % static_cast<unsigned>(i - 1));
      cells.push_back(zelbase::lazyApply(
          [counter](long a, long b) {
            counter->fetch_add(1);
            return (a + b) % 1'000'003;
          },
          cells[i - 1], cells[j]));
    }
  }
  // The expected values, computed on plain numbers.
  std::vector<long> expected(n);
  {
    std::mt19937 again(seed);
    expected[0] = 0;
    expected[1] = 1;
    for (int i = 2; i < n; ++i) {
      const int j = static_cast<int>(again() % static_cast<unsigned>(i - 1));
      expected[i] = (expected[i - 1] + expected[j]) % 1'000'003;
    }
  }
  std::vector<std::vector<int>> orders(kThreads);
  for (int t = 0; t < kThreads; ++t) {
    orders[t].resize(n);
    for (int i = 0; i < n; ++i) orders[t][i] = i;
    std::shuffle(orders[t].begin(), orders[t].end(), rng);
  }
  std::atomic<int> wrong{0};
  onThreads([&](int t) {
    for (int i : orders[t])
      if (cells[i].force() != expected[i]) wrong.fetch_add(1);
  });
  EXPECT_EQ(wrong.load(), 0);
  for (int i = 0; i < n; ++i) ASSERT_EQ(calls[i].load(), 1) << "cell " << i;
}

// A computation that always throws: every thread gets the error, none hangs, and the
// cell stays unevaluated. A cell that fails on its first run settles on its value.
TEST(LazyConcurrency, ConcurrentThrowing) {
  std::atomic<int> calls{0};
  auto bad = zelbase::Lazy<int>::defer([&]() -> int {
    calls.fetch_add(1);
    std::this_thread::sleep_for(std::chrono::microseconds(100));
    zelbase::raise("always");
  });
  auto user = zelbase::lazyApply([](int x) { return x + 1; }, bad);
  std::atomic<int> errors{0};
  onThreads([&](int i) {
    try {
      (void)(i % 2 == 0 ? bad.force() : user.force());
    } catch (const zelbase::Error& e) {
      if (std::string(e.what()) == "always") errors.fetch_add(1);
    }
  });
  EXPECT_EQ(errors.load(), kThreads);
  EXPECT_GE(calls.load(), 1);
  EXPECT_LE(calls.load(), kThreads);
  EXPECT_FALSE(bad.isEvaluated());
  EXPECT_FALSE(user.isEvaluated());

  std::atomic<int> runs{0};
  auto flaky = zelbase::Lazy<int>::defer([&]() -> int {
    if (runs.fetch_add(1) == 0) throw std::runtime_error("first run fails");
    return 5;
  });
  std::atomic<int> fives{0}, failures{0};
  onThreads([&](int) {
    try {
      if (flaky.force() == 5) fives.fetch_add(1);
    } catch (const std::runtime_error&) {
      failures.fetch_add(1);
    }
  });
  // The threads that waited for the failed run get its failure; the first force after it
  // runs the computation again, once. When every thread happened to wait for the failed
  // run, no second run has started yet: the next force makes it.
  EXPECT_GE(failures.load(), 1);
  EXPECT_EQ(failures.load() + fives.load(), kThreads);
  EXPECT_EQ(runs.load(), fives.load() > 0 ? 2 : 1);
  EXPECT_EQ(flaky.force(), 5);
  EXPECT_EQ(runs.load(), 2);
}

// Copies made and dropped on many threads while the cell is being forced.
TEST(LazyConcurrency, CopiesAndReleasesWhileForcing) {
  auto shared = zelbase::lazyApply([](long x) { return x * 2; },
                                   zelbase::Lazy<long>::defer([] { return 21L; }));
  std::atomic<int> ok{0};
  onThreads([&](int i) {
    for (int k = 0; k < 200; ++k) {
      zelbase::Lazy<long> copy = shared;
      if (k % 7 == i % 7 && copy.force() == 42) ok.fetch_add(1);
    }
  });
  EXPECT_GT(ok.load(), 0);
  EXPECT_EQ(shared.force(), 42);
}

}  // namespace

namespace {

// X depends on Y and Y on X, forced from both ends by two threads: each thread holds one
// cell and waits for the other's. The second to wait finds the cycle and both get
// LoopError (before the fix both blocked for ever).
TEST(LazyConcurrency, CycleAcrossThreadsRaisesLoopError) {
  for (int round = 0; round < 20; ++round) {
    zelbase::Lazy<int> x = 0, y = 0;
    std::latch bothStarted(2);
    x = zelbase::Lazy<int>::defer([&] {
      bothStarted.arrive_and_wait();
      return y.force() + 1;
    });
    y = zelbase::Lazy<int>::defer([&] {
      bothStarted.arrive_and_wait();
      return x.force() + 1;
    });
    std::atomic<int> loops{0};
    std::thread a([&] {
      try {
        (void)x.force();
      } catch (const zelbase::LoopError&) {
        loops.fetch_add(1);
      }
    });
    std::thread b([&] {
      try {
        (void)y.force();
      } catch (const zelbase::LoopError&) {
        loops.fetch_add(1);
      }
    });
    a.join();
    b.join();
    EXPECT_EQ(loops.load(), 2);
    EXPECT_FALSE(x.isEvaluated());
    EXPECT_FALSE(y.isEvaluated());
    x = 0;
    y = 0;
  }
}

// Threads waiting for a run that fails get that failure; the computation is not run again
// by each of them in turn.
TEST(LazyConcurrency, WaitersOfAFailedRunGetItsFailure) {
  std::atomic<int> runs{0};
  std::latch running(1);
  std::atomic<int> waiting{0};
  auto bad = zelbase::Lazy<int>::defer([&]() -> int {
    runs.fetch_add(1);
    running.count_down();
    // Give the other threads time to start waiting.
    while (waiting.load() < kThreads - 1) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    zelbase::raise("failed run");
  });
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  threads.emplace_back([&] {
    try {
      (void)bad.force();
    } catch (const zelbase::Error&) {
      failures.fetch_add(1);
    }
  });
  running.wait();
  for (int i = 1; i < kThreads; ++i)
    threads.emplace_back([&] {
      waiting.fetch_add(1);
      try {
        (void)bad.force();
      } catch (const zelbase::Error& e) {
        if (std::string(e.what()) == "failed run") failures.fetch_add(1);
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures.load(), kThreads);
  // The waiters were counted before they forced, so a few may have arrived after the
  // failure and run it again; most shared the one failure.
  EXPECT_LT(runs.load(), kThreads);
  EXPECT_THROW((void)bad.force(), zelbase::Error);
}

}  // namespace

namespace {

// An error type of the caller's own, derived from the library's.
class LazyTsanDerivedFailure : public zelbase::Error {
public:
  LazyTsanDerivedFailure() : zelbase::Error("derived failure") {}
};

// Forces a cell whose one run throws through `fail` once the other threads are about to
// wait for it; returns how many of the kThreads forcing threads saw `accept` hold for what
// they caught (the forcing thread, the waiters, and any that ran it again after the failure).
template <class E, class Fail, class Accept>
int lazyTsanFailedRunCaughtAs(Fail fail, Accept accept) {
  std::latch running(1);
  std::atomic<int> waiting{0};
  auto bad = zelbase::Lazy<int>::defer([&]() -> int {
    running.count_down();
    while (waiting.load() < kThreads - 1) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    fail();
    return 0;
  });
  std::atomic<int> accepted{0};
  auto force = [&] {
    try {
      (void)bad.force();
    } catch (const E& e) {
      if (accept(e)) accepted.fetch_add(1);
    } catch (...) {
    }
  };
  std::vector<std::thread> threads;
  threads.emplace_back(force);
  running.wait();
  for (int i = 1; i < kThreads; ++i)
    threads.emplace_back([&] {
      waiting.fetch_add(1);
      force();
    });
  for (auto& t : threads) t.join();
  return accepted.load();
}

// Every thread waiting for a failed run catches the failure as the exact type it was raised
// with, with its message, location and details.
TEST(LazyConcurrency, WaitersCatchTheFailuresExactTypeAndDetails) {
  using zelbase::ReadError;
  EXPECT_EQ(lazyTsanFailedRunCaughtAs<ReadError>(
                [] { throw ReadError(ReadError::Kind::Ambiguous, 7); },
                [](const ReadError& e) {
                  return typeid(e) == typeid(ReadError) && e.kind() == ReadError::Kind::Ambiguous &&
                         e.position() == 7 && std::string(e.what()) == ReadError(ReadError::Kind::Ambiguous).what();
                }),
            kThreads);
  EXPECT_EQ(lazyTsanFailedRunCaughtAs<zelbase::Error>(
                [] { zelbase::raise("with details", {.detail = "key 3", .position = 5, .length = 4}); },
                [](const zelbase::Error& e) {
                  return typeid(e) == typeid(zelbase::Error) && std::string(e.what()) == "with details" &&
                         e.detail() == "key 3" && e.position() == 5 && e.length() == 4 && e.location().has_value() &&
                         e.location()->line() > 0;
                }),
            kThreads);
  EXPECT_EQ(lazyTsanFailedRunCaughtAs<zelbase::LoopError>(
                [] { throw zelbase::LoopError(); },
                [](const zelbase::LoopError& e) {
                  return typeid(e) == typeid(zelbase::LoopError) && std::string(e.what()) == zelbase::LoopError().what();
                }),
            kThreads);
  EXPECT_EQ(lazyTsanFailedRunCaughtAs<LazyTsanDerivedFailure>(
                [] { throw LazyTsanDerivedFailure(); },
                // Caught as the derived type, so not cut down to the base. Errors of types the
                // library does not know are shared between the threads as they are: not read
                // here.
                [](const LazyTsanDerivedFailure&) { return true; }),
            kThreads);
}

}  // namespace
