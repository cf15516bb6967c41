// Counts taken and dropped while the process has one thread (plain loads and stores), then
// the same values shared with threads started later, and a process whose first extra thread
// starts before main. Each scenario runs in a process of its own (this program run again
// with one child test selected), so that the process really starts with one thread.

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <latch>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "zelbase/Internal/Memory.hpp"
#include "zelbase/Lazy.hpp"
#include "zelbase/Ref.hpp"

namespace counts_first_thread {

using zelbase::Lazy;
using zelbase::Ref;
using zelbase::detail::makeShared;
using zelbase::detail::Shared;
using zelbase::detail::singleThreaded;

struct Tracked : zelbase::RefCounted {
  static inline std::atomic<long> live{0};
  explicit Tracked(long v) : value(v) { live.fetch_add(1); }
  Tracked(const Tracked&) = delete;
  Tracked& operator=(const Tracked&) = delete;
  ~Tracked() { live.fetch_sub(1); }
  long value;
};

// Runs this program again with only `test` selected (and `env`, "NAME=value" or empty, set):
// its output, and whether it passed.
struct ChildRun {
  bool passed;
  std::string output;
};
ChildRun runChild(const std::string& test, const std::string& env) {
  char self[4096] = {};
  if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0) return {false, "no /proc/self/exe"};
  const std::string command = env + (env.empty() ? "" : " ") + "'" + self + "' --gtest_filter=" + test + " 2>&1";
  FILE* out = popen(command.c_str(), "r");
  if (!out) return {false, "popen failed"};
  std::string text;
  char buf[512];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, out)) > 0;) text.append(buf, n);
  const int status = pclose(out);
  const bool ran = text.find("[  PASSED  ] 1 test") != std::string::npos;
  return {status == 0 && ran, text};
}

// Copies and drops of `r`, `s` and `l` (a deferred value, forced here), `rounds` times.
void churn(const Ref<Tracked>& r, const Shared<const std::string>& s, const Lazy<long>& l, int rounds) {
  for (int i = 0; i < rounds; ++i) {
    Ref<Tracked> a = r;
    Ref<Tracked> b = a;
    Shared<const std::string> c = s;
    Shared<const void> d = c;
    Lazy<long> e = l;
    a.reset();
    if (b->value < 0 || c->empty() || !d || e.force() != 7) std::abort();
  }
}
Lazy<long> deferredSeven() {
  return Lazy<long>::defer([] { return 7L; });
}

TEST(CountsAcrossFirstThread, ChildProcessCountsBeforeAndAfterTheFirstThread) {
  if (!std::getenv("ZEL_COUNTS_CHILD")) GTEST_SKIP() << "run by CountsAcrossFirstThread.CountsStayExact";
#ifdef ZELBASE_DETAIL_HAS_SINGLE_THREADED_FLAG
  // Otherwise every count is a read-modify-write, and this is an ordinary threaded test.
  ASSERT_TRUE(singleThreaded()) << "the child was meant to start with one thread";
#endif
  Tracked::live = 0;
  // Counts taken and dropped with one thread.
  Ref<Tracked> kept = zelbase::makeRef<Tracked>(1);
  std::vector<Ref<Tracked>> copies(100, kept);
  copies.resize(60);
  Shared<const std::string> text = makeShared<const std::string>("shared text");
  std::vector<Shared<const std::string>> textCopies(30, text);
  Ref<Tracked> handedOver = zelbase::makeRef<Tracked>(2);
  std::vector<Ref<Tracked>> handedCopies(10, handedOver);
  Lazy<long> deferred = deferredSeven();
  std::vector<Lazy<long>> deferredCopies(40, deferred);
  deferredCopies.resize(25);
  ASSERT_EQ(kept->useCount(), 61u);
  ASSERT_EQ(text.useCount(), 31u);
  ASSERT_EQ(deferred.cell()->useCount(), 27u);  // with the handle cell() gives
  ASSERT_EQ(Tracked::live.load(), 2);

  // Threads that copy and drop the same values at once; one of them takes counts taken
  // before it started and drops them, the last of one node's among them.
  constexpr int kThreads = 4;
  constexpr int kRounds = 20000;
  std::latch start(kThreads + 1);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&start, r = kept, s = text, l = deferred] {
      start.arrive_and_wait();
      churn(r, s, l, kRounds);
    });
  }
  threads.emplace_back([mine = std::move(handedCopies), last = std::move(handedOver)]() mutable {
    for (auto& r : mine) r.reset();
    if (last->useCount() != 1) std::abort();
    last.reset();
  });
  EXPECT_FALSE(singleThreaded());
  start.arrive_and_wait();
  churn(kept, text, deferred, kRounds);
  copies.resize(20);  // dropped while the other threads take and drop counts on the node
  textCopies.clear();
  deferredCopies.resize(10);
  for (auto& t : threads) t.join();

  EXPECT_EQ(kept->useCount(), 21u);
  EXPECT_EQ(text.useCount(), 1u);
  EXPECT_EQ(deferred.cell()->useCount(), 12u);
  EXPECT_EQ(Tracked::live.load(), 1);
  copies.clear();
  kept.reset();
  EXPECT_EQ(Tracked::live.load(), 0);
}

// A thread started by a static initialiser, before main, when this program runs as the
// child below: it copies and drops counts on one node and one share while the process
// starts, then again together with the test.
constexpr int kEarlyRounds = 50000;
struct EarlyThread {
  EarlyThread() {
    if (!std::getenv("ZEL_COUNTS_EARLY_THREAD")) return;
    node = zelbase::makeRef<Tracked>(3);
    share = makeShared<const std::string>("early");
    deferred = deferredSeven();
    worker = std::thread([this] {
      while (!go.load()) churn(node, share, deferred, 10);
      churn(node, share, deferred, kEarlyRounds);
    });
  }
  EarlyThread(const EarlyThread&) = delete;
  EarlyThread& operator=(const EarlyThread&) = delete;
  ~EarlyThread() { finish(); }
  void finish() {
    go.store(true);
    if (worker.joinable()) worker.join();
  }
  Ref<Tracked> node;
  Shared<const std::string> share;
  Lazy<long> deferred = 0L;
  std::atomic<bool> go{false};
  std::thread worker;
};
EarlyThread earlyThread;

TEST(CountsAcrossFirstThread, ChildProcessThreadStartedBeforeMain) {
  if (!std::getenv("ZEL_COUNTS_EARLY_THREAD")) GTEST_SKIP() << "run by CountsAcrossFirstThread.ThreadBeforeMain";
  ASSERT_TRUE(earlyThread.worker.joinable());
  EXPECT_FALSE(singleThreaded());
  // Counts taken and dropped here while the early thread does the same on the same node.
  std::vector<Ref<Tracked>> held(50, earlyThread.node);
  std::vector<Lazy<long>> heldDeferred(50, earlyThread.deferred);
  earlyThread.go.store(true);
  churn(earlyThread.node, earlyThread.share, earlyThread.deferred, kEarlyRounds);
  held.resize(10);
  heldDeferred.resize(5);
  earlyThread.finish();
  EXPECT_EQ(earlyThread.node->useCount(), 11u);
  EXPECT_EQ(earlyThread.share.useCount(), 1u);
  EXPECT_EQ(earlyThread.deferred.cell()->useCount(), 7u);  // with the handle cell() gives
  held.clear();
  earlyThread.node.reset();
  EXPECT_EQ(Tracked::live.load(), 0);
}

TEST(CountsAcrossFirstThread, CountsStayExact) {
  ChildRun child = runChild("CountsAcrossFirstThread.ChildProcessCountsBeforeAndAfterTheFirstThread", "ZEL_COUNTS_CHILD=1");
  EXPECT_TRUE(child.passed) << child.output;
}

TEST(CountsAcrossFirstThread, ThreadBeforeMain) {
  ChildRun child = runChild("CountsAcrossFirstThread.ChildProcessThreadStartedBeforeMain", "ZEL_COUNTS_EARLY_THREAD=1");
  EXPECT_TRUE(child.passed) << child.output;
}

}  // namespace counts_first_thread
