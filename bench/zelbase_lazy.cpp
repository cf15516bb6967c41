// Deferred values beside their nearest standard peers: a plain value, a std::function
// call and a deferred std::shared_future.

#include <benchmark/benchmark.h>
#include <pthread.h>

#include <cstddef>
#include <cstdlib>
#include <functional>
#include <future>
#include <optional>
#include <vector>

#include "zelbase/Error.hpp"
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
BENCHMARK(BM_LazyComputedRead)->Threads(1)->Threads(4);

// Creating a deferred computation and forcing it once.
void BM_LazyDeferCreateForce(benchmark::State& state) {
  long i = 0;
  for (auto _ : state) {
    auto c = zelbase::Lazy<long>::defer([i] { return i + 1; });
    benchmark::DoNotOptimize(c.force());
    ++i;
  }
}
BENCHMARK(BM_LazyDeferCreateForce)->Threads(1)->Threads(4);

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
BENCHMARK(BM_LazyChainBuildFree)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->Threads(1)->Threads(4);

// Deferred values moved and destroyed: a vector of n unforced cells grown one push at a time
// (every growth moves the cells), then dropped. Moves and destructions of a deferred value
// look at the cell's state, so that a force watching a Lazy follows it.
void BM_LazyDeferredMoves(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const auto cell = zelbase::Lazy<long>::defer([] { return 1L; });
  for (auto _ : state) {
    std::vector<zelbase::Lazy<long>> xs;
    for (std::size_t i = 0; i < n; ++i) xs.push_back(cell);
    benchmark::DoNotOptimize(xs.data());
  }
  state.SetItemsProcessed(static_cast<long>(state.iterations() * n));
}
BENCHMARK(BM_LazyDeferredMoves)->Arg(100'000)->Unit(benchmark::kMillisecond)->Threads(1)->Threads(4);

// The same with n cells of their own, made beforehand: each move reads a cell of its own.
void BM_LazyDistinctDeferredMoves(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  std::vector<zelbase::Lazy<long>> cells;
  for (std::size_t i = 0; i < n; ++i) cells.push_back(zelbase::Lazy<long>::defer([i] { return static_cast<long>(i); }));
  for (auto _ : state) {
    std::vector<zelbase::Lazy<long>> xs;
    for (std::size_t i = 0; i < n; ++i) xs.push_back(cells[(i * 7919) % n]);
    benchmark::DoNotOptimize(xs.data());
  }
  state.SetItemsProcessed(static_cast<long>(state.iterations() * n));
}
BENCHMARK(BM_LazyDistinctDeferredMoves)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->Threads(1)->Threads(4);

// Runs f on a thread with a stack of `bytes`, for deep nests of forces.
template <class F>
void onDeepStack(std::size_t bytes, F f) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, bytes);
  pthread_t t;
  auto run = [](void* p) -> void* {
    (*static_cast<F*>(p))();
    return nullptr;
  };
  if (pthread_create(&t, &attr, run, &f) != 0) std::abort();
  pthread_join(t, nullptr);
  pthread_attr_destroy(&attr);
}

// Nested forces, each of whose computations forces the next Lazy of a chain and then
// assigns its own: every force raises, which the computation around it catches. The time
// per level stays flat as the depth grows.
void BM_LazyNestedSelfAssigningForces(benchmark::State& state) {
  const auto depth = static_cast<std::size_t>(state.range(0));
  using L = zelbase::Lazy<long>;
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<L> chain(depth + 1);
    for (std::size_t i = 0; i < depth; ++i) {
      chain[i] = L::defer([&chain, i] {
        try {
          (void)chain[i + 1].force();
        } catch (const zelbase::Error&) {
        }
        chain[i] = L(static_cast<long>(i));
        return 0L;
      });
    }
    chain[depth] = L(0L);
    state.ResumeTiming();
    onDeepStack(std::size_t{1} << 30, [&chain] {
      try {
        (void)chain[0].force();
      } catch (const zelbase::Error&) {
      }
    });
    state.PauseTiming();
    chain.clear();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(static_cast<long>(state.iterations() * depth));
}
BENCHMARK(BM_LazyNestedSelfAssigningForces)
    ->Arg(10'000)
    ->Arg(20'000)
    ->Arg(40'000)
    ->Arg(80'000)
    ->Unit(benchmark::kMillisecond);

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
