// Deferred values beside their nearest standard peers: a plain value, a std::function
// call and a deferred std::shared_future.

#include <benchmark/benchmark.h>

#include <functional>
#include <future>
#include <vector>

#include "zelbase/Lazy.hpp"

namespace {

// Reading a ready value: one branch.
void BM_LazyReadyRead(benchmark::State& state) {
  zelbase::Lazy<long> a = 41L;
  for (auto _ : state) {
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(a.force());
  }
}
BENCHMARK(BM_LazyReadyRead);

void BM_PeerPlainValueRead(benchmark::State& state) {
  long a = 41;
  for (auto _ : state) {
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(a + 0);
  }
}
BENCHMARK(BM_PeerPlainValueRead);

// Reading a computed cell: an acquire load and a branch.
void BM_LazyComputedRead(benchmark::State& state) {
  auto a = zelbase::Lazy<long>::defer([] { return 41L; });
  (void)a.force();
  for (auto _ : state) {
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(a.force());
  }
}
BENCHMARK(BM_LazyComputedRead);

// Creating a deferred computation and forcing it once.
void BM_LazyDeferCreateForce(benchmark::State& state) {
  long i = 0;
  for (auto _ : state) {
    auto c = zelbase::Lazy<long>::defer([i] { return i + 1; });
    benchmark::DoNotOptimize(c.force());
    ++i;
  }
}
BENCHMARK(BM_LazyDeferCreateForce);

void BM_PeerStdFunctionCreateCall(benchmark::State& state) {
  long i = 0;
  for (auto _ : state) {
    std::function<long()> f = [i] { return i + 1; };
    benchmark::DoNotOptimize(f);
    benchmark::DoNotOptimize(f());
    ++i;
  }
}
BENCHMARK(BM_PeerStdFunctionCreateCall);

void BM_PeerSharedFutureDeferredCreateGet(benchmark::State& state) {
  long i = 0;
  for (auto _ : state) {
    std::shared_future<long> f = std::async(std::launch::deferred, [i] { return i + 1; }).share();
    benchmark::DoNotOptimize(f.get());
    ++i;
  }
}
BENCHMARK(BM_PeerSharedFutureDeferredCreateGet);

// A chain of n deferred applications, each depending on the one before, forced from the
// end (the chain is built outside the timed region and freed outside it too).
void BM_LazyChainForce(benchmark::State& state) {
  const long n = state.range(0);
  for (auto _ : state) {
    state.PauseTiming();
    zelbase::Lazy<long> x = 0L;
    for (long i = 0; i < n; ++i) x = zelbase::lazyApply([](long v) { return v + 1; }, x);
    state.ResumeTiming();
    benchmark::DoNotOptimize(x.force());
    state.PauseTiming();
    x = 0L;
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_LazyChainForce)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// Building and freeing the chain, unforced.
void BM_LazyChainBuildFree(benchmark::State& state) {
  const long n = state.range(0);
  for (auto _ : state) {
    zelbase::Lazy<long> x = 0L;
    for (long i = 0; i < n; ++i) x = zelbase::lazyApply([](long v) { return v + 1; }, x);
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_LazyChainBuildFree)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// The peer of the chain: n std::functions applied one after another in a loop (a chain
// of deferred std::shared_futures would recurse a million deep when forced).
void BM_PeerStdFunctionChainCall(benchmark::State& state) {
  const long n = state.range(0);
  std::vector<std::function<long(long)>> fs(static_cast<std::size_t>(n), [](long v) { return v + 1; });
  for (auto _ : state) {
    long v = 0;
    for (const auto& f : fs) v = f(v);
    benchmark::DoNotOptimize(v);
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_PeerStdFunctionChainCall)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
