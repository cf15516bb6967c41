// Memory that worker threads keep while they are alive and idle, after building and dropping
// containers, against what the process holds once they have exited.
//
// Each BM_IdleWorkers case runs in a child process of its own (bench::inChild), so that
// earlier cases leave nothing behind. N workers (the argument) each build and drop
// containers for a few rounds; then they wait, alive and idle, while the resident set is
// read (rss_idle_MB, above the child's resident set before the workers started); then they
// exit and it is read again (rss_exited_MB). The aim: rss_idle_MB within
// 1.5 x rss_exited_MB + 8 MiB per worker (bound_MB; within_bound is 1 when met). The node
// pool's own figures (pool_idle_MB, pool_exited_MB) are what it holds from the system;
// kept_per_worker_MB is (rss_idle_MB - rss_exited_MB) / N.
//
// Kinds: kMap (int64 -> int64, inserts in a scattered order), kSet and kIntMap likewise;
// kSeqFromList (sequences built by fromList, with a few pushes); kSeqDropped (sequences
// built by the main thread and handed to the workers, which only drop them).
//
// BM_MapBuildDrop times the loop the policy of the threads' lists is on the path of: each
// thread builds a map of 100 000 entries by inserts and drops it, per iteration (1 and 4
// threads).

#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <ranges>
#include <thread>
#include <vector>

#include "Memory.hpp"
#include "vorel/Data/IntMap/Strict.hpp"
#include "vorel/Data/Map/Strict.hpp"
#include "vorel/Data/Sequence.hpp"
#include "vorel/Data/Set.hpp"

namespace {

namespace IM = vorel::Data::IntMap::Strict;
namespace Map = vorel::Data::Map::Strict;
namespace Seq = vorel::Data::Sequence;
namespace Set = vorel::Data::Set;

enum Kind : int { kMap,
                  kSet,
                  kIntMap,
                  kSeqFromList,
                  kSeqDropped };

constexpr std::int64_t kEntries = 100000;  // per structure
constexpr int kRounds = 3;  // structures built and dropped per worker

// Keys in a scattered order, computed as they go (no vector on the C heap).
std::int64_t scattered(std::int64_t i, std::int64_t seed) { return (i * 40503 + seed * 7919) % (kEntries * 4); }

void buildAndDrop(Kind kind, std::int64_t seed) {
  switch (kind) {
    case kMap: {
      Map::Map<std::int64_t, std::int64_t> m;
      for (std::int64_t i = 0; i < kEntries; ++i) m = Map::insert(scattered(i, seed), i, std::move(m));
      benchmark::DoNotOptimize(m.size());
      break;
    }
    case kSet: {
      Set::Set<std::int64_t> s;
      for (std::int64_t i = 0; i < kEntries; ++i) s = Set::insert(scattered(i, seed), std::move(s));
      benchmark::DoNotOptimize(s.size());
      break;
    }
    case kIntMap: {
      IM::IntMap<std::int64_t> m;
      for (std::int64_t i = 0; i < kEntries; ++i) m = IM::insert(scattered(i, seed), i, std::move(m));
      benchmark::DoNotOptimize(m.size());
      break;
    }
    case kSeqFromList: {
      Seq::Seq<std::int64_t> s = Seq::fromList(std::views::iota(std::int64_t{0}, kEntries));
      for (std::int64_t i = 0; i < 1000; ++i) s = Seq::snoc(std::move(s), i);
      benchmark::DoNotOptimize(s.size());
      break;
    }
    case kSeqDropped:
      break;
  }
}

struct IdleFigures {
  double idleMB, exitedMB, poolIdleMB, poolExitedMB;
};

// In the child: workers that build and drop (or drop what they are handed), then idle.
IdleFigures idleWorkers(Kind kind, int n) {
  const double before = bench::residentBytes();
  std::mutex mu;
  std::condition_variable cv;
  int done = 0;
  bool release = false;
  // For seq_dropped: what each worker is handed, built here.
  std::vector<std::vector<Seq::Seq<std::int64_t>>> handed(static_cast<std::size_t>(n));
  if (kind == kSeqDropped)
    for (auto& h : handed)
      for (int r = 0; r < kRounds; ++r) h.push_back(Seq::fromList(std::views::iota(std::int64_t{0}, kEntries)));
  std::vector<std::thread> workers;
  for (int w = 0; w < n; ++w) {
    workers.emplace_back([&, w] {
      if (kind == kSeqDropped) {
        auto& h = handed[static_cast<std::size_t>(w)];
        while (!h.empty()) h.pop_back();
      } else {
        for (int r = 0; r < kRounds; ++r) buildAndDrop(kind, w * kRounds + r);
      }
      std::unique_lock lock(mu);
      ++done;
      cv.notify_all();
      cv.wait(lock, [&] { return release; });
    });
  }
  {
    std::unique_lock lock(mu);
    cv.wait(lock, [&] { return done == n; });
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  IdleFigures f{};
  f.idleMB = (bench::residentBytes() - before) / (1 << 20);
  f.poolIdleMB = bench::poolMB();
  {
    std::lock_guard lock(mu);
    release = true;
  }
  cv.notify_all();
  for (auto& t : workers) t.join();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  f.exitedMB = (bench::residentBytes() - before) / (1 << 20);
  f.poolExitedMB = bench::poolMB();
  return f;
}

template <Kind kind>
void BM_IdleWorkers(benchmark::State& state) {
  const auto n = static_cast<int>(state.range(0));
  IdleFigures f{};
  for (auto _ : state) {
    auto r = bench::inChild([&] { return idleWorkers(kind, n); });
    if (!r) {
      state.SkipWithError("the child failed");
      return;
    }
    f = r->value;
  }
  const double bound = 1.5 * f.exitedMB + 8.0 * n;
  state.counters["rss_idle_MB"] = f.idleMB;
  state.counters["rss_exited_MB"] = f.exitedMB;
  state.counters["pool_idle_MB"] = f.poolIdleMB;
  state.counters["pool_exited_MB"] = f.poolExitedMB;
  state.counters["kept_per_worker_MB"] = (f.idleMB - f.exitedMB) / n;
  state.counters["bound_MB"] = bound;
  state.counters["within_bound"] = f.idleMB <= bound ? 1 : 0;
}
void idleCases(benchmark::internal::Benchmark* b) {
  b->ArgName("workers")->Arg(4)->Arg(16)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
}
BENCHMARK_TEMPLATE(BM_IdleWorkers, kMap)->Apply(idleCases);
BENCHMARK_TEMPLATE(BM_IdleWorkers, kSet)->Apply(idleCases);
BENCHMARK_TEMPLATE(BM_IdleWorkers, kIntMap)->Apply(idleCases);
BENCHMARK_TEMPLATE(BM_IdleWorkers, kSeqFromList)->Apply(idleCases);
BENCHMARK_TEMPLATE(BM_IdleWorkers, kSeqDropped)->Apply(idleCases);

void BM_MapBuildDrop(benchmark::State& state) {
  std::int64_t seed = state.thread_index();
  for (auto _ : state) buildAndDrop(kMap, seed++);
  state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_MapBuildDrop)->Threads(1)->Threads(4)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
