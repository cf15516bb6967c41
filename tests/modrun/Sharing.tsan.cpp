// One immutable description run on several threads at once: nodes, boxed values and
// deferred results are shared between the runs.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Stacks.hpp"
#include "Support.hpp"
#include "modrun/Control/Monad/Reader/Class.hpp"
#include "modrun/Control/Monad/State/Class.hpp"
#include "modrun/Control/Monad/Writer/Class.hpp"

namespace {

using namespace modrun_test;
namespace SCl = modrun::Control::Monad::State::Class;
namespace RCl = modrun::Control::Monad::Reader::Class;
namespace WCl = modrun::Control::Monad::Writer::Class;

TEST(Sharing, OneComputationRunOnManyThreads) {
  using M = WL::WriterT<std::string, Rd::ReaderT<int, SL::StateT<long, Identity>>>;
  using zelbase::Monad;
  auto step = Monad<M>::bind(RCl::ask<M>(), [](int e) {
    return Monad<M>::then(SCl::modify<M>([e](long s) { return s + e; }), WCl::tell<M>(std::string("x")));
  });
  auto shared = zelbase::Applicative<M>::pure(std::string(100, 'p'));
  auto m = Monad<M>::then(repeatM<M>(2000, step), shared);
  std::vector<std::thread> threads;
  std::vector<std::pair<std::pair<std::string, std::string>, long>> results(4);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] { results[t] = SL::runStateT(Rd::runReaderT(WL::runWriterT(m), t + 1), 0L).value; });
  }
  for (auto& th : threads) th.join();
  for (int t = 0; t < 4; ++t) {
    EXPECT_EQ(results[t].first.first, std::string(100, 'p'));
    EXPECT_EQ(results[t].first.second, std::string(2000, 'x'));
    EXPECT_EQ(results[t].second, 2000L * (t + 1));
  }
}

// Computations built on threads that end before the computations are run and released
// on other threads: node memory freed on a thread other than the one that made it.
TEST(Sharing, BuiltOnOneThreadRunAndReleasedOnAnother) {
  using M = SS::StateT<long, Identity>;
  using zelbase::Monad;
  constexpr int kBuilders = 3;
  constexpr long kSteps = 3000;
  std::vector<std::vector<zelbase::Apply<M, zelbase::Unit>>> built(kBuilders);
  std::vector<std::thread> threads;
  for (int t = 0; t < kBuilders; ++t) {
    threads.emplace_back([&built, t] {
      auto step = SCl::modify_<M>([](long s) { return s + 1; });
      for (int i = 0; i < 4; ++i) {
        // Built here, run (and partly released) on the thread started below.
        built[t].push_back(Monad<M>::then(SCl::put<M>(long{t}), repeatLeft<M>(kSteps, step)));
      }
    });
  }
  for (auto& th : threads) th.join();
  threads.clear();
  std::vector<long> results(kBuilders * 4);
  for (int t = 0; t < kBuilders; ++t) {
    threads.emplace_back([&built, &results, t] {
      for (int i = 0; i < 4; ++i) {
        results[t * 4 + i] = SS::execState(built[t][i], -1L);
        if (i % 2 == 0) built[t][i] = zelbase::Applicative<M>::pure(zelbase::unit);
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int t = 0; t < kBuilders; ++t) {
    for (int i = 0; i < 4; ++i) EXPECT_EQ(results[t * 4 + i], t + kSteps);
  }
}

// A run's deferred parts (a listened pair taken apart on demand, a result that is itself a
// deferred value) forced by several threads at once: computed once, seen by all.
TEST(Sharing, DeferredPartsOfOneRunForcedOnManyThreads) {
  using N = WL::WriterT<std::string, Identity>;
  using M = SL::StateT<long, N>;
  using L = zelbase::Lazy<long>;
  std::atomic<int> calls{0};
  auto c = SL::stateT<long, N>([&calls](long s) {
    return zelbase::Functor<N>::fmap(
        [&calls, s](const zelbase::Unit&) {
          ++calls;
          return std::pair<L, long>(L::apply([](long x) { return x * 2; }, L(s)), s + 1);
        },
        WCl::tell<N>(std::string("o")));
  });
  auto m = zelbase::Functor<M>::fmap([](const std::pair<L, std::string>& p) { return p.first; }, WCl::listen(c));
  for (int round = 0; round < 20; ++round) {
    auto [r, w] = WL::runWriterT(SL::evalStateT(m, long{round})).value;
    EXPECT_EQ(w, "o");
    std::vector<long> seen(4);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) threads.emplace_back([&seen, &r, t] { seen[t] = r.force(); });
    for (auto& th : threads) th.join();
    for (long v : seen) EXPECT_EQ(v, 2 * round);
  }
  EXPECT_EQ(calls.load(), 20);
}

}  // namespace
