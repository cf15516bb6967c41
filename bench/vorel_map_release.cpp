// Memory given back to the system once a phase of map nodes is dropped.
//
// BM_DropPhases runs 12 rounds in a child process of its own: each builds a map of 700 000
// int64 -> int64 entries (about 45 MB of nodes) by insertion in a scattered order, drops
// it, and reads the resident set. The keys are computed as they go (an odd multiple modulo
// 2^20, a new multiplier each round), so that nothing but the map takes memory; with
// keys_in_vector:1 they are first stored in a vector (5.6 MB on the C heap, freed after the
// map), as a program's other data would be. It reports the resident set before the first round
// (rss_before_MB), after the last drop (rss_after_drop_MB), the largest after any drop
// (rss_after_drop_max_MB), the peak (peak_rss_MB), and what the node pool held after the
// last drop (pool_after_drop_MB; zero when the pool is off). Compare with a build
// configured with -DZEL_POOL=OFF: the pool must not keep what the system allocator gives
// back.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <utility>
#include <vector>

#include "Memory.hpp"
#include "vorel/Data/Map/Strict.hpp"
#include "zelbase/Pool.hpp"

namespace {

namespace Map = vorel::Data::Map::Strict;

constexpr std::int64_t kEntries = 700'000;
constexpr int kRounds = 12;

double residentMB() { return bench::residentBytes() / (1 << 20); }
using bench::poolMB;

struct Figures {
  double before, afterDrop, afterDropMax, pool;
};

Figures dropPhases(bool keysInVector) {
  Figures f{residentMB(), 0, 0, 0};
  for (int round = 0; round < kRounds; ++round) {
    {
      const std::int64_t step = 2 * (104'729 + 7'919 * round) + 1;
      auto key = [step](std::int64_t i) { return (i * step) & ((1 << 20) - 1); };
      std::vector<std::int64_t> keys;
      if (keysInVector)
        for (std::int64_t i = 0; i < kEntries; ++i) keys.push_back(key(i));
      Map::Map<std::int64_t, std::int64_t> m;
      for (std::int64_t i = 0; i < kEntries; ++i) {
        const std::int64_t k = keysInVector ? keys[static_cast<std::size_t>(i)] : key(i);
        m = Map::insert(k, k, std::move(m));
      }
      benchmark::DoNotOptimize(m.size());
    }
    f.afterDrop = residentMB();
    f.afterDropMax = std::max(f.afterDropMax, f.afterDrop);
  }
  f.pool = poolMB();
  return f;
}

void BM_DropPhases(benchmark::State& state) {
  for (auto _ : state) {
    const auto r = bench::inChild([&] { return dropPhases(state.range(0) != 0); });
    if (!r) {
      state.SkipWithError("the workload's process failed");
      return;
    }
    const Figures& f = r->value;
    const struct rusage& usage = r->usage;
    state.counters["rss_before_MB"] = f.before;
    state.counters["rss_after_drop_MB"] = f.afterDrop;
    state.counters["rss_after_drop_max_MB"] = f.afterDropMax;
    state.counters["peak_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024;  // KiB
    state.counters["pool_after_drop_MB"] = f.pool;
  }
}
BENCHMARK(BM_DropPhases)->ArgName("keys_in_vector")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
