// The costs of deferred values and of the text-form reader that matter at scale: memory
// per map entry, failing computations with many waiters, and reading deeply parenthesised
// or ambiguous texts (which must grow linearly with the input).

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "vorel/Data/Map/Internal.hpp"
#include "zelbase/Lazy.hpp"
#include "zelbase/Read.hpp"

namespace {

namespace MI = vorel::Data::Map::Internal;
using M = MI::Map<std::int64_t, std::int64_t>;

std::size_t heapInUse() { return mallinfo2().uordblks; }
// Node-pool slabs in use (64 KiB each; not the wholly free ones the pool keeps): map nodes
// and deferred cells come from there.
std::size_t poolHeld() {
  auto& d = zelbase::detail::pool::depot();
  zelbase::detail::LockGuard guard(d.lock);
  return (d.slabCount - d.storeCount) * zelbase::detail::pool::slabBytes;
}

// Bytes of heap per entry of a Map<int64_t, int64_t> of 10^5 entries: with ready values,
// with deferred values before they are forced, and after every value is forced; on the C
// heap, and in node-pool slabs (to a slab).
void BM_MapBytesPerEntry(benchmark::State& state) {
  const bool deferred = state.range(0) != 0;
  constexpr std::int64_t n = 100000;
  double before = 0, after = 0, pool = 0;
  for (auto _ : state) {
    const std::size_t base = heapInUse();
    const std::size_t poolBase = poolHeld();
    M m;
    for (std::int64_t i = 0; i < n; ++i) {
      zelbase::Lazy<std::int64_t> v =
          deferred ? zelbase::Lazy<std::int64_t>::defer([i] { return i * 2; }) : zelbase::Lazy<std::int64_t>(i * 2);
      m = MI::insert(i, v, m);
    }
    before = static_cast<double>(heapInUse() - base) / n;
    for (const auto& [k, v] : m) benchmark::DoNotOptimize(v);
    after = static_cast<double>(heapInUse() - base) / n;
    pool = static_cast<double>(poolHeld() - poolBase) / n;
  }
  state.counters["bytes_per_entry"] = before;
  state.counters["bytes_per_entry_forced"] = after;
  state.counters["pool_bytes_per_entry"] = pool;
}
BENCHMARK(BM_MapBytesPerEntry)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

// A failing computation and 16 threads forcing it at once: how many times it runs.
void BM_FailingComputationWaiters(benchmark::State& state) {
  constexpr int threads = 16;
  double runsPerForce = 0;
  for (auto _ : state) {
    std::atomic<int> runs{0};
    std::atomic<bool> go{false};
    auto bad = zelbase::Lazy<int>::defer([&]() -> int {
      runs.fetch_add(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      zelbase::raise("fails");
    });
    std::vector<std::thread> ts;
    for (int t = 0; t < threads; ++t)
      ts.emplace_back([&] {
        while (!go.load()) std::this_thread::yield();
        try {
          (void)bad.force();
        } catch (const zelbase::Error&) {
        }
      });
    go.store(true);
    for (auto& t : ts) t.join();
    runsPerForce = runs.load();
  }
  state.counters["runs"] = runsPerForce;
}
BENCHMARK(BM_FailingComputationWaiters)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

std::string nested(const std::string& core, std::int64_t depth) {
  return std::string(static_cast<std::size_t>(depth), '(') + core + std::string(static_cast<std::size_t>(depth), ')');
}

// One pair inside n parentheses.
void BM_ReadPairInParens(benchmark::State& state) {
  const std::string text = nested("(1,2)", state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(zelbase::read<std::pair<int, int>>(text));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ReadPairInParens)->RangeMultiplier(2)->Range(64, 16384)->Complexity()->Unit(benchmark::kMillisecond);

// A pair of a pair inside n parentheses.
void BM_ReadNestedPairInParens(benchmark::State& state) {
  const std::string text = nested("((1,2),3)", state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(zelbase::read<std::pair<std::pair<int, int>, int>>(text));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ReadNestedPairInParens)->RangeMultiplier(2)->Range(16, 2048)->Complexity()->Unit(benchmark::kMillisecond);

// Three nested pairs inside n parentheses.
void BM_ReadThreeNestedPairsInParens(benchmark::State& state) {
  using P3 = std::pair<std::pair<std::pair<int, int>, int>, int>;
  const std::string text = nested("(((1,2),3),4)", state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(zelbase::read<P3>(text));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ReadThreeNestedPairsInParens)->RangeMultiplier(2)->Range(16, 512)->Complexity()->Unit(benchmark::kMillisecond);

// A flat list of n numbers: the cost of reading per token (every bracket, comma and number
// looked at once).
void BM_ReadIntList(benchmark::State& state) {
  std::string text = "[";
  for (std::int64_t i = 0; i < state.range(0); ++i) text += (i ? "," : "") + std::to_string(i % 1000);
  text += "]";
  for (auto _ : state) benchmark::DoNotOptimize(zelbase::read<std::vector<int>>(text));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ReadIntList)->RangeMultiplier(8)->Range(512, 32768)->Complexity()->Unit(benchmark::kMillisecond);

// A list of n elements whose element reader has two readings (every number reads two
// ways): 2^n parses if all were kept.
struct Twice {
  int v;
};

}  // namespace

template <>
struct zelbase::Read<Twice> {
  // Every number reads two ways.
  static ReadPrec<Twice> readPrec() {
    auto one = readPrecOf<int>().map([](int x) { return Twice{x}; });
    return one | readPrecOf<int>().map([](int x) { return Twice{x + 1}; });
  }
};

namespace {

void BM_ReadAmbiguousList(benchmark::State& state) {
  std::string text = "[";
  for (std::int64_t i = 0; i < state.range(0); ++i) text += i ? ",1" : "1";
  text += "]";
  for (auto _ : state) benchmark::DoNotOptimize(zelbase::readMaybe<std::vector<Twice>>(text));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ReadAmbiguousList)->DenseRange(10, 16, 2)->Arg(256)->Arg(1024)->Complexity()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
