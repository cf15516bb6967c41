// Building sequences of 10^6 elements beside building a std::vector of the same elements:
// fromList, fromFunction, replicate, the applicative product and cycleTaking. The builders
// that defer their levels are measured twice: creation alone, and creation followed by a
// walk over every element (which builds every level). Building and dropping is measured on
// one thread and on several at once, with the drop on the building thread and on another,
// and the memory that threads which only dropped sequences keep while idle.

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "Memory.hpp"
#include "vorel/Data/Sequence.hpp"

namespace {

namespace S = vorel::Data::Sequence::Internal;
using Sq = S::Seq<int>;

constexpr std::int64_t kN = 1'000'000;

const std::vector<int>& source() {
  static const std::vector<int> v = [] {
    std::vector<int> r;
    for (std::int64_t i = 0; i < kN; ++i) r.push_back(static_cast<int>(i));
    return r;
  }();
  return v;
}
long long walk(const Sq& s) {
  long long t = 0;
  for (int x : s) t += x;
  return t;
}

// --- the baselines --------------------------------------------------------------------

void BM_VectorCopy(benchmark::State& st) {
  const auto& src = source();
  for (auto _ : st) {
    std::vector<int> v(src.begin(), src.end());
    benchmark::DoNotOptimize(v.data());
  }
}
void BM_VectorPushBack(benchmark::State& st) {
  for (auto _ : st) {
    std::vector<int> v;
    for (std::int64_t i = 0; i < kN; ++i) v.push_back(static_cast<int>(i));
    benchmark::DoNotOptimize(v.data());
  }
}
void BM_VectorPushBackAndSum(benchmark::State& st) {
  for (auto _ : st) {
    std::vector<int> v;
    for (std::int64_t i = 0; i < kN; ++i) v.push_back(static_cast<int>(i));
    long long t = 0;
    for (int x : v) t += x;
    benchmark::DoNotOptimize(t);
  }
}

// --- fromList -------------------------------------------------------------------------

// The build alone: the previous result is freed outside the timed region.
void BM_SeqFromList(benchmark::State& st) {
  const auto& src = source();
  for (auto _ : st) {
    Sq s = S::fromList(src);
    benchmark::DoNotOptimize(s.size());
    st.PauseTiming();
    s = Sq();
    st.ResumeTiming();
  }
}
void BM_SeqFromListAndFree(benchmark::State& st) {
  const auto& src = source();
  for (auto _ : st) {
    Sq s = S::fromList(src);
    benchmark::DoNotOptimize(s.size());
  }
}
// Built here, dropped on a thread of its own (as a worker hands its result to another).
void BM_SeqFromListDropElsewhere(benchmark::State& st) {
  const auto& src = source();
  for (auto _ : st) {
    Sq s = S::fromList(src);
    benchmark::DoNotOptimize(s.size());
    std::thread([t = std::move(s)]() mutable { t = Sq(); }).join();
  }
}

// The resident memory that eight threads keep once each has dropped a sequence of 10^6
// elements built on the main thread and then waits, idle (a pool of workers between tasks):
// measured in a child process, as the growth over the resident size before the builds.
struct IdleFigures {
  double idleMB;
  double builtMB;
};
IdleFigures idleDroppers() {
  constexpr int kThreads = 8;
  const double before = bench::residentBytes();
  std::vector<Sq> built;
  for (int k = 0; k < kThreads; ++k) built.push_back(S::fromList(source()));
  const double full = bench::residentBytes();
  std::mutex m;
  std::condition_variable cv;
  int dropped = 0;
  bool done = false;
  std::vector<std::thread> ts;
  for (int k = 0; k < kThreads; ++k) {
    ts.emplace_back([&, s = std::move(built[static_cast<std::size_t>(k)])]() mutable {
      s = Sq();
      std::unique_lock lock(m);
      ++dropped;
      cv.notify_all();
      cv.wait(lock, [&] { return done; });
    });
  }
  double idle;
  {
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return dropped == kThreads; });
    idle = bench::residentBytes();
    done = true;
    cv.notify_all();
  }
  for (auto& t : ts) t.join();
  constexpr double kMiB = 1 << 20;
  return {(idle - before) / kMiB, (full - before) / kMiB};
}
void BM_SeqIdleDroppersResident(benchmark::State& st) {
  for (auto _ : st) {
    const auto r = bench::inChild(idleDroppers);
    if (!r) {
      st.SkipWithError("the workload's process failed");
      return;
    }
    st.counters["built_MB"] = r->value.builtMB;
    st.counters["idle_after_drop_MB"] = r->value.idleMB;
  }
}

void BM_SeqSnocLoop(benchmark::State& st) {
  const auto& src = source();
  for (auto _ : st) {
    Sq s;
    for (int x : src) s = S::snoc(s, x);
    benchmark::DoNotOptimize(s.size());
  }
}

// --- fromFunction ---------------------------------------------------------------------

void BM_SeqFromFunctionCreate(benchmark::State& st) {
  for (auto _ : st) {
    Sq s = S::fromFunction(kN, [](std::int64_t i) { return static_cast<int>(i); });
    benchmark::DoNotOptimize(s.size());
  }
}
void BM_SeqFromFunctionAndWalk(benchmark::State& st) {
  for (auto _ : st) {
    Sq s = S::fromFunction(kN, [](std::int64_t i) { return static_cast<int>(i); });
    benchmark::DoNotOptimize(walk(s));
    st.PauseTiming();
    s = Sq();
    st.ResumeTiming();
  }
}

// --- replicate ------------------------------------------------------------------------

// Creation and every level of the spine (all of them are shared, so O(log n)).
void BM_SeqReplicate(benchmark::State& st) {
  for (auto _ : st) {
    Sq s = S::replicate(kN, 7);
    const S::NodeTree<int>* m = &s.tree().middle().force();
    while (m->isDeep()) m = &m->middle().force();
    benchmark::DoNotOptimize(m);
  }
}
void BM_SeqReplicateAndWalk(benchmark::State& st) {
  for (auto _ : st) benchmark::DoNotOptimize(walk(S::replicate(kN, 7)));
}

// --- the applicative product (1000 x 1000) ----------------------------------------------

void BM_VectorProduct(benchmark::State& st) {
  std::vector<int> xs(source().begin(), source().begin() + 1000);
  for (auto _ : st) {
    std::vector<int> v;
    v.reserve(1000 * 1000);
    for (int x : xs)
      for (int y : xs) v.push_back(x * 1000 + y);
    benchmark::DoNotOptimize(v.data());
  }
}
void BM_SeqProductCreate(benchmark::State& st) {
  Sq xs = S::fromFunction(1000, [](std::int64_t i) { return static_cast<int>(i); });
  for (auto _ : st) {
    Sq p = S::liftA2Seq([](int x, int y) { return x * 1000 + y; }, xs, xs);
    benchmark::DoNotOptimize(p.size());
  }
}
void BM_SeqProductAndWalk(benchmark::State& st) {
  Sq xs = S::fromFunction(1000, [](std::int64_t i) { return static_cast<int>(i); });
  for (auto _ : st)
    benchmark::DoNotOptimize(walk(S::liftA2Seq([](int x, int y) { return x * 1000 + y; }, xs, xs)));
}

// --- cycleTaking (10^6 from a cycle of 999) ---------------------------------------------

void BM_VectorCycle(benchmark::State& st) {
  std::vector<int> xs(source().begin(), source().begin() + 999);
  for (auto _ : st) {
    std::vector<int> v;
    v.reserve(kN);
    for (std::int64_t i = 0; i < kN; ++i) v.push_back(xs[static_cast<std::size_t>(i % 999)]);
    benchmark::DoNotOptimize(v.data());
  }
}
void BM_SeqCycleTaking(benchmark::State& st) {
  Sq xs = S::fromFunction(999, [](std::int64_t i) { return static_cast<int>(i); });
  for (auto _ : st) benchmark::DoNotOptimize(S::cycleTaking(kN, xs).size());
}
void BM_SeqCycleTakingAndWalk(benchmark::State& st) {
  Sq xs = S::fromFunction(999, [](std::int64_t i) { return static_cast<int>(i); });
  for (auto _ : st) benchmark::DoNotOptimize(walk(S::cycleTaking(kN, xs)));
}

}  // namespace

BENCHMARK(BM_VectorCopy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VectorPushBack)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VectorPushBackAndSum)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SeqFromList)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SeqFromListAndFree)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SeqFromListAndFree)->Threads(4)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SeqFromListDropElsewhere)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SeqFromListDropElsewhere)->Threads(4)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SeqIdleDroppersResident)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SeqSnocLoop)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SeqFromFunctionCreate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SeqFromFunctionAndWalk)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SeqReplicate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SeqReplicateAndWalk)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VectorProduct)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SeqProductCreate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SeqProductAndWalk)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VectorCycle)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SeqCycleTaking)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SeqCycleTakingAndWalk)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
