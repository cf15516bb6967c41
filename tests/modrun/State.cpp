// The state capability: one program written against MonadState, run on every stack that
// has a state; the deferred and evaluated forms of the operations. Defaults, long runs and
// deferred values: StateDefaults.cpp.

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
