// Memory across a change of node size, and the insert speed it must not cost.
//
// BM_PhaseChange builds a map of 2*10^6 int64 -> int64 entries, frees it, then builds one
// of 2*10^6 int64 -> std::string entries, in a child process of its own, and reports the
// child's peak resident set (peak_rss_MB) and what the node pool held at the end of each
// phase (pool_after_first_MB, pool_after_second_MB; zero when the pool is off). Compare the
// peak with a build configured with -DZEL_POOL=OFF: freed slabs of the first node size
// must serve the second.
//
// BM_Insert* measure building such maps by repeated insertion, in this process.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "Memory.hpp"
#include "Setup.hpp"
#include "vorel/Data/Map/Strict.hpp"
#include "zelbase/Pool.hpp"

namespace {

namespace Map = vorel::Data::Map::Strict;

constexpr std::int64_t kEntries = 2'000'000;

std::vector<std::int64_t> shuffledKeys(std::int64_t n) { return bench::shuffledRange(n, 7); }

Map::Map<std::int64_t, std::int64_t> buildInts(const std::vector<std::int64_t>& ks) {
  Map::Map<std::int64_t, std::int64_t> m;
  for (std::int64_t k : ks) m = Map::insert(k, k, std::move(m));
  return m;
}

Map::Map<std::int64_t, std::string> buildStrings(const std::vector<std::int64_t>& ks) {
  Map::Map<std::int64_t, std::string> m;
  for (std::int64_t k : ks) m = Map::insert(k, std::to_string(k), std::move(m));
  return m;
}

using bench::poolMB;

void BM_PhaseChange(benchmark::State& state) {
  const auto ks = shuffledKeys(kEntries);
  for (auto _ : state) {
    struct Figures {
      double afterFirst, afterSecond;
    };
    const auto r = bench::inChild([&] {
      Figures f{};
      {
        auto m = buildInts(ks);
        benchmark::DoNotOptimize(m.size());
      }
      f.afterFirst = poolMB();
      {
        auto m = buildStrings(ks);
        benchmark::DoNotOptimize(m.size());
        f.afterSecond = poolMB();
      }
      return f;
    });
    if (!r) {
      state.SkipWithError("the workload's process failed");
      return;
    }
    state.counters["peak_rss_MB"] = static_cast<double>(r->usage.ru_maxrss) / 1024;  // KiB
    state.counters["pool_after_first_MB"] = r->value.afterFirst;
    state.counters["pool_after_second_MB"] = r->value.afterSecond;
  }
}
BENCHMARK(BM_PhaseChange)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_InsertInts(benchmark::State& state) {
  const auto ks = shuffledKeys(state.range(0));
  for (auto _ : state) {
    auto m = buildInts(ks);
    benchmark::DoNotOptimize(m.size());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_InsertInts)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_InsertStrings(benchmark::State& state) {
  const auto ks = shuffledKeys(state.range(0));
  for (auto _ : state) {
    auto m = buildStrings(ks);
    benchmark::DoNotOptimize(m.size());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_InsertStrings)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
