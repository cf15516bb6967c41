// The state capability's defaults (from state alone, from get and put alone, over a put
// that defers its argument), long runs of binds through the layers, and deferred values as
// results and states.

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <utility>

#include "Stacks.hpp"
#include "Support.hpp"
#include "modrun/Control/Monad/State/Class.hpp"

namespace {

using namespace modrun_test;
namespace SC = modrun::Control::Monad::State::Class;
using zelbase::Unit;
using zelbase::unit;

}  // namespace

// Implementations that supply only state, or only get and put, get the rest by default.
template <>
struct modrun::Control::Monad::State::Class::MonadState<zelbase::StateOf<long>>
    : MonadStateDefaults<MonadState<zelbase::StateOf<long>>, zelbase::StateOf<long>, long> {
  template <class F>
  static auto state(F f) {
    return zelbase::state<long>(std::move(f));
  }
};

template <>
struct modrun::Control::Monad::State::Class::MonadState<zelbase::StateOf<int>>
    : MonadStateDefaults<MonadState<zelbase::StateOf<int>>, zelbase::StateOf<int>, int> {
  static auto get() { return zelbase::getState<int>(); }
  static auto put(int s) { return zelbase::putState(s); }
};

namespace {

TEST(State, DefaultsFromStateOrFromGetAndPut) {
  {
    using M = zelbase::StateOf<long>;
    auto m = zelbase::Monad<M>::bind(SC::get<M>(), [](long s) { return SC::put<M>(s * 3); });
    EXPECT_EQ(zelbase::execState(m, 5L), 15);
  }
  {
    using M = zelbase::StateOf<int>;
    int calls = 0;
    auto m = SC::state<M>([&calls](int s) {
      ++calls;
      return std::pair<std::string, int>(std::to_string(s), s + 1);
    });
    auto [a, s] = zelbase::runState(m, 41);
    EXPECT_EQ(a, "41");
    EXPECT_EQ(s, 42);
    EXPECT_EQ(calls, 1);  // the pair is computed once for both components
    EXPECT_EQ(zelbase::execState(SC::modify<M>([](int x) { return x * 2; }), 4), 8);
  }
}

// Long loops run in constant C++ stack: a million binds, nested either way, on one layer
// and through two lifts; forever, left through the error layer underneath.
const auto inc = [](long s) { return s + 1; };

TEST(StateLoops, MillionBindsOnOneLayer) {
  {
    using M = SS::StateT<long, Identity>;
    EXPECT_EQ(SS::execState(repeatM<M>(kLongLoop, SC::modify_<M>(inc)), 0L), kLongLoop);
  }
  {
    using M = SL::StateT<long, Identity>;
    EXPECT_EQ(SL::execState(repeatLeft<M>(kLongLoop, SC::modify<M>(inc)), 0L), kLongLoop);
  }
}

TEST(StateLoops, MillionBindsThroughTwoLifts) {
  using M = Ex::ExceptT<std::string, Rd::ReaderT<int, SS::StateT<long, Identity>>>;
  auto m = repeatM<M>(kLongLoop, SC::modify_<M>(inc));
  auto [e, s] = SS::runStateT(Rd::runReaderT(Ex::runExceptT(m), 1), 0L).value;
  EXPECT_FALSE(e.isLeft());
  EXPECT_EQ(s, kLongLoop);
}

// Steps lifted through a layer while many binds are pending: nested to the left, and a
// recursion that is not a tail call (each level waits for the next, so the pending work
// handed to the inner layer is a chain as long as the recursion). A quarter of the long
// loop: enough that a copy of the pending work per step, or a recursive release of the
// chain, would show.
TEST(StateLoops, PendingBindsAcrossLifts) {
  using M = Rd::ReaderT<int, SS::StateT<long, Identity>>;
  constexpr long n = kLongLoop / 4;
  EXPECT_EQ(SS::execState(Rd::runReaderT(repeatLeft<M>(n, SC::modify_<M>(inc)), 0), 0L), n);
  struct Deep {
    zelbase::Apply<M, long> step = zelbase::Monad<M>::then(SC::modify_<M>(inc), SC::get<M>());
    zelbase::Apply<M, long> operator()(long k) const {
      if (k == 0) return zelbase::Applicative<M>::pure(0L);
      auto inner = zelbase::Monad<M>::bind(step, [this, k](long) { return (*this)(k - 1); });
      return zelbase::Monad<M>::bind(inner, [](long depth) { return zelbase::Applicative<M>::pure(depth + 1); });
    }
  };
  const Deep deep;
  EXPECT_EQ(SS::runState(Rd::runReaderT(deep(n), 0), 0L), (std::pair<long, long>(n, n)));
}

TEST(StateLoops, ForeverLeftThroughTheErrorLayer) {
  using M = SS::StateT<long, Ex::ExceptT<std::string, Identity>>;
  auto step = zelbase::Monad<M>::bind(SC::get<M>(), [](long s) {
    if (s == kLongLoop) return Tr::Class::lift<M>(Ex::throwE<Unit, Identity>(std::string("done")));
    return SC::put<M>(s + 1);
  });
  auto r = Ex::runExceptT(SS::runStateT(forever<M>(step), 0L)).value;
  ASSERT_TRUE(r.isLeft());
  EXPECT_EQ(r.fromLeft(), "done");
}

}  // namespace

// The default state over a put that keeps its argument deferred never applies a
// transition whose result and new state nobody uses.
namespace {
using LazyLayerTag = SL::StateT<long, Identity>;
struct DeferredPut {
  template <class A>
  using apply = zelbase::Apply<LazyLayerTag, A>;
};
}  // namespace

template <>
struct zelbase::Functor<DeferredPut> : Functor<LazyLayerTag> {};
template <>
struct zelbase::Applicative<DeferredPut> : Applicative<LazyLayerTag> {};
template <>
struct zelbase::Monad<DeferredPut> : Monad<LazyLayerTag> {};

template <>
struct modrun::Control::Monad::State::Class::MonadState<DeferredPut>
    : MonadStateDefaults<MonadState<DeferredPut>, DeferredPut, long> {
  static auto get() { return SC::get<LazyLayerTag>(); }
  static auto put(long s) { return SC::put<LazyLayerTag>(s); }
  static auto putLazy(zelbase::Lazy<long> s) { return SC::MonadState<LazyLayerTag>::putLazy(std::move(s)); }
};

namespace {

TEST(State, DefaultStateDefersTheTransition) {
  using M = DeferredPut;
  int calls = 0;
  auto counted = [&calls](long s) {
    ++calls;
    if (s < 0) throw Boom();
    return std::pair<long, long>(s * 2, s + 1);
  };
  auto unused = zelbase::Monad<M>::then(SC::state<M>(counted), SC::put<M>(5L));
  EXPECT_EQ(SL::execState(unused, -1L), 5);
  EXPECT_EQ(calls, 0);
  // Both components from one computation of the pair.
  auto used = zelbase::Monad<M>::bind(SC::state<M>(counted), [](long a) { return SC::gets<M>([a](long s) { return a + s; }); });
  EXPECT_EQ(SL::evalState(used, 3L), 6 + 4);
  EXPECT_EQ(calls, 1);
}

}  // namespace

namespace {

// A transition whose result, or whose state, is itself a deferred value: an ordinary value
// to the layers, carried through unforced.
TEST(State, DeferredValuesAsResultsAndStates) {
  using L = zelbase::Lazy<long>;
  int calls = 0;
  auto counted = [&calls] {
    return L::defer([&calls] {
      ++calls;
      return 40L;
    });
  };
  auto check = [&](auto tag, auto run) {
    using M = decltype(tag);
    calls = 0;
    auto step = [cell = counted()](long s) { return std::pair<L, long>(cell, s + 1); };
    auto m = zelbase::Monad<M>::bind(SC::state<M>(step), [](const L& r) {
      return zelbase::Functor<M>::fmap([r](long s) { return L::apply([s](long v) { return v + s; }, r); }, SC::get<M>());
    });
    const L result = run(m);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(result.force(), 41);
    EXPECT_EQ(calls, 1);
  };
  check(SL::StateT<long, Identity>{}, [](const auto& m) { return SL::evalState(m, 0L); });
  check(SS::StateT<long, Identity>{}, [](const auto& m) { return SS::evalState(m, 0L); });
  check(RL::RWST<int, std::string, long, Identity>{}, [](const auto& m) { return std::get<0>(RL::runRWST(m, 0, 0L).value); });
  check(DeferredPut{}, [](const auto& m) { return SL::evalState(m, 0L); });

  // The state a deferred value: stored, read and replaced without being forced.
  using M = SL::StateT<L, Identity>;
  calls = 0;
  auto m = zelbase::Monad<M>::then(
      SC::modify<M>([](const L& s) { return L::apply([](long v) { return v * 2; }, s); }),
      SC::state<M>([](const L& s) { return std::pair<L, L>(s, L(7L)); }));
  auto [r, s] = SL::runState(m, counted());
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(s.force(), 7);
  EXPECT_EQ(r.force(), 80);
  EXPECT_EQ(calls, 1);
}

}  // namespace
