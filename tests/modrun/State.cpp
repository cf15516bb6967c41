// The state capability: one program written against MonadState, run on every stack that
// has a state; the deferred and evaluated forms of the operations; defaults.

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

// s0 <- get; put (s0 + 1); r <- state (\s -> (10 s, s + 2)); modify (* 2); x <- gets (+ 100)
// From 1: s0 = 1, r = 20, the state 4 then 8, x = 108; the result 1 + 20 + 108.
template <class M>
zelbase::Apply<M, long> program() {
  using zelbase::Monad;
  return Monad<M>::bind(SC::get<M>(), [](long s0) {
    return Monad<M>::then(SC::put<M>(s0 + 1), Monad<M>::bind(SC::state<M>([](long s) { return std::pair<long, long>(10 * s, s + 2); }), [s0](long r) {
                            return Monad<M>::then(SC::modify<M>([](long s) { return 2 * s; }),
                                                  zelbase::fmap([s0, r](long x) { return s0 + r + x; }, SC::gets<M>([](long s) { return s + 100; })));
                          }));
  });
}

using Base = SL::StateT<long, Identity>;
template <class A>
std::pair<A, long> runBase(const zelbase::Apply<Base, A>& m, long s) {
  return SL::runStateT(m, s).value;
}

// Each stack: the context and how to run it to (result, final state).
struct OnStateLazy {
  using M = Base;
  static std::pair<long, long> run(const zelbase::Apply<M, long>& m, long s) { return runBase(m, s); }
};
struct OnStateStrict {
  using M = SS::StateT<long, Identity>;
  static std::pair<long, long> run(const zelbase::Apply<M, long>& m, long s) { return SS::runStateT(m, s).value; }
};
struct OnRWSLazy {
  using M = RL::RWST<int, std::string, long, Identity>;
  static std::pair<long, long> run(const zelbase::Apply<M, long>& m, long s) {
    auto [a, s1, w] = RL::runRWST(m, 0, s).value;
    EXPECT_EQ(w, "");
    return {a, s1};
  }
};
struct OnRWSStrict {
  using M = RS::RWST<int, std::string, long, Identity>;
  static std::pair<long, long> run(const zelbase::Apply<M, long>& m, long s) {
    auto [a, s1, w] = RS::runRWST(m, 0, s).value;
    EXPECT_EQ(w, "");
    return {a, s1};
  }
};
struct OnRWSCPS {
  using M = RC::RWST<int, std::string, long, Identity>;
  static std::pair<long, long> run(const zelbase::Apply<M, long>& m, long s) {
    auto [a, s1, w] = RC::runRWST(m, 0, s).value;
    EXPECT_EQ(w, "");
    return {a, s1};
  }
};
struct OnCont {
  using M = Ct::ContT<long, Base>;
  static std::pair<long, long> run(const zelbase::Apply<M, long>& m, long s) { return runBase(Ct::evalContT(m), s); }
};
struct OnExcept {
  using M = Ex::ExceptT<std::string, Base>;
  static std::pair<long, long> run(const zelbase::Apply<M, long>& m, long s) {
    auto [e, s1] = runBase(Ex::runExceptT(m), s);
    return {e.fromRight(), s1};
  }
};
struct OnIdentityT {
  using M = It::IdentityT<Base>;
  static std::pair<long, long> run(const zelbase::Apply<M, long>& m, long s) { return runBase(It::runIdentityT(m), s); }
};
struct OnMaybe {
  using M = Mb::MaybeT<Base>;
  static std::pair<long, long> run(const zelbase::Apply<M, long>& m, long s) {
    auto [o, s1] = runBase(Mb::runMaybeT(m), s);
    return {o.value(), s1};
  }
};
struct OnReader {
  using M = Rd::ReaderT<int, Base>;
  static std::pair<long, long> run(const zelbase::Apply<M, long>& m, long s) { return runBase(Rd::runReaderT(m, 5), s); }
};
template <class M_, class Run>
struct OnWriterOf {
  using M = M_;
  static std::pair<long, long> run(const zelbase::Apply<M, long>& m, long s) {
    auto [p, s1] = runBase(Run{}(m), s);
    EXPECT_EQ(p.second, "");
    return {p.first, s1};
  }
};
struct RunWL {
  auto operator()(const auto& m) const { return WL::runWriterT(m); }
};
struct RunWS {
  auto operator()(const auto& m) const { return WS::runWriterT(m); }
};
struct RunWC {
  auto operator()(const auto& m) const { return WC::runWriterT(m); }
};
using OnWriterLazy = OnWriterOf<WL::WriterT<std::string, Base>, RunWL>;
using OnWriterStrict = OnWriterOf<WS::WriterT<std::string, Base>, RunWS>;
using OnWriterCPS = OnWriterOf<WC::WriterT<std::string, Base>, RunWC>;
struct OnAccum {
  using M = Ac::AccumT<std::string, Base>;
  static std::pair<long, long> run(const zelbase::Apply<M, long>& m, long s) {
    auto [p, s1] = runBase(Ac::runAccumT(m, std::string("so far")), s);
    EXPECT_EQ(p.second, "");
    return {p.first, s1};
  }
};
struct OnSelect {
  using M = Se::SelectT<int, Base>;
  static std::pair<long, long> run(const zelbase::Apply<M, long>& m, long s) {
    return runBase(Se::runSelectT(m, [](long) { return zelbase::Applicative<Base>::pure(0); }), s);
  }
};

template <class T>
class StateProgram : public ::testing::Test {};
using Stacks = ::testing::Types<OnStateLazy, OnStateStrict, OnRWSLazy, OnRWSStrict, OnRWSCPS, OnCont, OnExcept,
                                OnIdentityT, OnMaybe, OnReader, OnWriterLazy, OnWriterStrict, OnWriterCPS, OnAccum,
                                OnSelect>;
TYPED_TEST_SUITE(StateProgram, Stacks);

TYPED_TEST(StateProgram, ReadsAndReplacesTheOutermostState) {
  using M = typename TypeParam::M;
  auto [a, s] = TypeParam::run(program<M>(), 1);
  EXPECT_EQ(a, 1 + 20 + 108);
  EXPECT_EQ(s, 8);
  // The same description runs again from another state.
  EXPECT_EQ(TypeParam::run(program<M>(), 0), (std::pair<long, long>(0 + 10 + 106, 6)));
}

TYPED_TEST(StateProgram, ModifyDefersAndModifyPrimeEvaluates) {
  using M = typename TypeParam::M;
  using zelbase::Monad;
  auto fail = [](long) -> long { throw Boom(); };
  // modify with a failing function: nothing fails until the state is used.
  auto deferred = Monad<M>::then(SC::modify<M>(fail), zelbase::Applicative<M>::pure(3L));
  auto deferredThenPut = Monad<M>::then(SC::modify<M>(fail), Monad<M>::then(SC::put<M>(4L), zelbase::Applicative<M>::pure(3L)));
  EXPECT_EQ(TypeParam::run(deferredThenPut, 0), (std::pair<long, long>(3, 4)));
  EXPECT_THROW((void)TypeParam::run(deferred, 0), Boom);  // the final state is read
  // modify_ fails when its step runs, even though a put replaces the state afterwards.
  auto evaluated = Monad<M>::then(SC::modify_<M>(fail), Monad<M>::then(SC::put<M>(4L), zelbase::Applicative<M>::pure(3L)));
  EXPECT_THROW((void)TypeParam::run(evaluated, 0), Boom);
  // gets with a failing function fails only when its result is used.
  auto unused = Monad<M>::then(SC::gets<M>(fail), zelbase::Applicative<M>::pure(3L));
  EXPECT_EQ(TypeParam::run(unused, 2), (std::pair<long, long>(3, 2)));
  auto used = Monad<M>::bind(SC::gets<M>(fail), [](long x) { return zelbase::Applicative<M>::pure(x); });
  EXPECT_THROW((void)TypeParam::run(used, 2), Boom);
}

// modify' evaluates only to the outermost constructor: a pair of deferred parts is stored
// as it is.
TEST(State, ModifyPrimeStopsAtTheOutermostValue) {
  using P = std::pair<zelbase::Lazy<long>, zelbase::Lazy<long>>;
  using M = SS::StateT<P, Identity>;
  auto failing = zelbase::Lazy<long>::defer([]() -> long { throw Boom(); });
  auto m = SC::modify_<M>([failing](const P&) { return P(failing, failing); });
  auto [u, s] = SS::runStateT(m, P(1L, 2L)).value;
  (void)u;
  EXPECT_FALSE(s.first.isEvaluated());
  EXPECT_THROW((void)s.first.force(), Boom);
}

// The lazy variants compute a transition when its result or new state is needed; the
// strict ones when the step runs.
TEST(State, LazyAndStrictTransitions) {
  auto failingPair = [](long) -> std::pair<long, long> { throw Boom(); };
  {
    using M = SL::StateT<long, Identity>;
    auto m = zelbase::Monad<M>::then(SC::state<M>(failingPair), SC::put<M>(5L));
    EXPECT_EQ(SL::execState(m, 0L), 5);
  }
  {
    using M = SS::StateT<long, Identity>;
    auto m = zelbase::Monad<M>::then(SC::state<M>(failingPair), SC::put<M>(5L));
    EXPECT_THROW((void)SS::execState(m, 0L), Boom);
  }
  {
    using M = RL::RWST<int, std::string, long, Identity>;
    auto m = zelbase::Monad<M>::then(SC::state<M>(failingPair), SC::put<M>(5L));
    EXPECT_EQ(std::get<1>(RL::runRWST(m, 0, 0L).value), 5);
  }
  {
    using M = RS::RWST<int, std::string, long, Identity>;
    auto m = zelbase::Monad<M>::then(SC::state<M>(failingPair), SC::put<M>(5L));
    EXPECT_THROW((void)RS::runRWST(m, 0, 0L), Boom);
  }
  // A state that is never demanded is never computed in the lazy variant.
  {
    using M = SL::StateT<long, Identity>;
    int calls = 0;
    auto m = zelbase::Monad<M>::then(SC::state<M>([&calls](long s) {
                                       ++calls;
                                       return std::pair<long, long>(s, s + 1);
                                     }),
                                     zelbase::Applicative<M>::pure(9L));
    EXPECT_EQ(SL::evalState(m, 0L), 9);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(SL::execState(m, 0L), 1);
    EXPECT_EQ(calls, 1);
  }
}

// Lifting layers leave the environment, ranking continuation, accumulation and output that
// they are given alone.
TEST(State, LiftedOperationsKeepTheLayersOwnRegisters) {
  using Inner = SL::StateT<long, Identity>;
  {
    using M = WC::WriterT<std::string, Inner>;
    auto m = zelbase::Monad<M>::then(WC::tell<Inner>(std::string("ab")),
                                     zelbase::Monad<M>::then(SC::put<M>(3L), WC::tell<Inner>(std::string("c"))));
    auto [p, s] = SL::runStateT(WC::runWriterT(m), 0L).value;
    EXPECT_EQ(p.second, "abc");
    EXPECT_EQ(s, 3);
  }
  {
    using M = Ac::AccumT<std::string, Inner>;
    auto m = SC::modify<M>([](long s) { return s + 1; });
    auto [p, s] = SL::runStateT(Ac::runAccumT(m, std::string("xyz")), 4L).value;
    EXPECT_EQ(p.second, "");
    EXPECT_EQ(s, 5);
  }
}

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
