// A counter loop of a million modify' steps, written as a recursion through bind, on a
// state-only stack and on deeper stacks, beside the same loop as plain C++.
//
//   StateOnly        StateT over Identity
//   StateOverTwo     StateT over ReaderT over ExceptT (the state in the outermost layer)
//   StateUnderOne    ReaderT over StateT (every step lifted through one layer)
//   StateUnderTwo    ExceptT over ReaderT over StateT (every step lifted through two)

#include <benchmark/benchmark.h>

#include <functional>
#include <string>

#include "modrun/Control/Monad/State/Class.hpp"
#include "modrun/Control/Monad/Trans/Except.hpp"
#include "modrun/Control/Monad/Trans/Reader.hpp"
#include "modrun/Control/Monad/Trans/State/Strict.hpp"

namespace {

namespace Tr = modrun::Control::Monad::Trans;
namespace SC = modrun::Control::Monad::State::Class;
namespace SS = Tr::State::Strict;
namespace Rd = Tr::Reader;
namespace Ex = Tr::Except;
using zelbase::Identity;
using zelbase::Unit;

constexpr long kSteps = 1000000;

// The loop: step, then the loop for k - 1, until k is 0. The object outlives the run.
template <class M>
struct Counter {
  zelbase::Apply<M, Unit> step = SC::modify_<M>([](long s) { return s + 1; });
  zelbase::Apply<M, Unit> operator()(long k) const {
    if (k == 0) return zelbase::Applicative<M>::pure(zelbase::unit);
    return zelbase::Monad<M>::bind(step, [this, k](const Unit&) { return (*this)(k - 1); });
  }
};

template <class M>
zelbase::Apply<M, Unit> counter(const Counter<M>& c, long n) {
  return c(n);
}

void BM_PlainLoop(benchmark::State& state) {
  for (auto _ : state) {
    long s = 0;
    for (long k = 0; k < kSteps; ++k) {
      s = s + 1;
      benchmark::DoNotOptimize(s);
    }
    if (s != kSteps) state.SkipWithError("wrong count");
  }
}
BENCHMARK(BM_PlainLoop)->Unit(benchmark::kMillisecond);

// The same loop through a std::function per step: the cost of one indirect call.
void BM_PlainLoopThroughFunction(benchmark::State& state) {
  std::function<long(long)> f = [](long s) { return s + 1; };
  for (auto _ : state) {
    long s = 0;
    for (long k = 0; k < kSteps; ++k) {
      s = f(s);
      benchmark::DoNotOptimize(s);
    }
    if (s != kSteps) state.SkipWithError("wrong count");
  }
}
BENCHMARK(BM_PlainLoopThroughFunction)->Unit(benchmark::kMillisecond);

void BM_StateOnly(benchmark::State& state) {
  using M = SS::StateT<long, Identity>;
  const Counter<M> loop;
  for (auto _ : state) {
    long s = SS::execState(counter(loop, kSteps), 0L);
    if (s != kSteps) state.SkipWithError("wrong count");
  }
}
BENCHMARK(BM_StateOnly)->Unit(benchmark::kMillisecond)->Threads(1)->Threads(4);

// The run alone: the million steps built once, as a left-nested chain of then, outside the
// timing.
void BM_StateOnlyPrebuilt(benchmark::State& state) {
  using M = SS::StateT<long, Identity>;
  auto step = SC::modify_<M>([](long s) { return s + 1; });
  zelbase::Apply<M, Unit> m = zelbase::Applicative<M>::pure(zelbase::unit);
  for (long k = 0; k < kSteps; ++k) m = zelbase::Monad<M>::then(m, step);
  for (auto _ : state) {
    long s = SS::execState(m, 0L);
    if (s != kSteps) state.SkipWithError("wrong count");
  }
}
BENCHMARK(BM_StateOnlyPrebuilt)->Unit(benchmark::kMillisecond);

void BM_StateOverTwo(benchmark::State& state) {
  using Inner = Rd::ReaderT<int, Ex::ExceptT<std::string, Identity>>;
  using M = SS::StateT<long, Inner>;
  const Counter<M> loop;
  for (auto _ : state) {
    auto r = Ex::runExceptT(Rd::runReaderT(SS::execStateT(counter(loop, kSteps), 0L), 1)).value;
    if (r.fromRight() != kSteps) state.SkipWithError("wrong count");
  }
}
BENCHMARK(BM_StateOverTwo)->Unit(benchmark::kMillisecond)->Threads(1)->Threads(4);

void BM_StateUnderOne(benchmark::State& state) {
  using M = Rd::ReaderT<int, SS::StateT<long, Identity>>;
  const Counter<M> loop;
  for (auto _ : state) {
    long s = SS::execState(Rd::runReaderT(counter(loop, kSteps), 1), 0L);
    if (s != kSteps) state.SkipWithError("wrong count");
  }
}
BENCHMARK(BM_StateUnderOne)->Unit(benchmark::kMillisecond)->Threads(1)->Threads(4);

void BM_StateUnderTwo(benchmark::State& state) {
  using M = Ex::ExceptT<std::string, Rd::ReaderT<int, SS::StateT<long, Identity>>>;
  const Counter<M> loop;
  for (auto _ : state) {
    long s = SS::execState(Rd::runReaderT(Ex::runExceptT(counter(loop, kSteps)), 1), 0L);
    if (s != kSteps) state.SkipWithError("wrong count");
  }
}
BENCHMARK(BM_StateUnderTwo)->Unit(benchmark::kMillisecond)->Threads(1)->Threads(4);

}  // namespace

BENCHMARK_MAIN();
