// The output capability: one program written against MonadWriter, run on every context
// that collects an output; failures through the failing layers; the evaluated totals of
// the CPS variants; long runs of tells.

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <tuple>
#include <utility>

#include "Stacks.hpp"
#include "Support.hpp"
#include "modrun/Control/Monad/State/Class.hpp"
#include "modrun/Control/Monad/Writer/Class.hpp"

namespace {

using namespace modrun_test;
namespace WCl = modrun::Control::Monad::Writer::Class;
namespace SC = modrun::Control::Monad::State::Class;
using zelbase::Unit;
using W = std::string;

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}
using Upper = std::string (*)(std::string);

// tell "a"; (x, w) <- listen (tell "b" >> writer (5, "c")); y <- pass (tell "d" >> return (7, upper))
// The result 5 * 100 + 7 when w is "bc" (listen sees only its own output); the output "abcD".
template <class M>
zelbase::Apply<M, long> program() {
  using zelbase::Monad;
  using I = WCl::MonadWriter<M>;
  auto listened = I::listen(Monad<M>::then(I::tell(W("b")), I::writer(std::pair<long, W>(5, "c"))));
  auto passed = I::pass(Monad<M>::then(I::tell(W("d")), zelbase::Applicative<M>::pure(std::pair<long, Upper>(7, &upper))));
  return Monad<M>::then(I::tell(W("a")), Monad<M>::bind(listened, [passed](const std::pair<long, W>& xw) {
                          return zelbase::Functor<M>::fmap(
                              [xw](long y) { return xw.second == "bc" ? xw.first * 100 + y : -1; }, passed);
                        }));
}

struct OnPairs {
  using M = WCl::PairOf<W>;
  static std::pair<long, W> run(const std::pair<W, long>& m) { return {m.second, m.first}; }
};
template <class M_, class Run>
struct Native {
  using M = M_;
  static std::pair<long, W> run(const zelbase::Apply<M, long>& m) { return Run{}(m); }
};
struct RunWriter {
  auto operator()(const auto& m) const { return runWriterT(m).value; }
};
struct RunRWS {
  auto operator()(const auto& m) const {
    auto [a, s, w] = runRWST(m, 0, 'q').value;
    EXPECT_EQ(s, 'q');
    return std::pair<long, W>(a, w);
  }
};

using Base = WS::WriterT<W, Identity>;
template <class M_, class Peel>
struct Lifted {
  using M = M_;
  static std::pair<long, W> run(const zelbase::Apply<M, long>& m) { return WS::runWriterT(Peel{}(m)).value; }
};
struct PeelReader {
  auto operator()(const auto& m) const { return Rd::runReaderT(m, 1); }
};
// The state is kept by every lifted output operation.
struct PeelState {
  auto operator()(const auto& m) const {
    return zelbase::fmap(
        [](const std::pair<long, char>& p) {
          EXPECT_EQ(p.second, 'q');
          return p.first;
        },
        runStateT(m, 'q'));
  }
};
// The accumulation gains nothing from output operations.
struct PeelAccum {
  auto operator()(const auto& m) const {
    return zelbase::fmap(
        [](const std::pair<long, W>& p) {
          EXPECT_EQ(p.second, "");
          return p.first;
        },
        Ac::runAccumT(m, W("acc")));
  }
};

using Stacks = ::testing::Types<
    OnPairs, Native<WL::WriterT<W, Identity>, RunWriter>, Native<WS::WriterT<W, Identity>, RunWriter>,
    Native<WC::WriterT<W, Identity>, RunWriter>, Native<RL::RWST<int, W, char, Identity>, RunRWS>,
    Native<RS::RWST<int, W, char, Identity>, RunRWS>, Native<RC::RWST<int, W, char, Identity>, RunRWS>,
    Lifted<Ex::ExceptT<int, Base>, PeelExcept>, Lifted<It::IdentityT<Base>, PeelIdentity>,
    Lifted<Mb::MaybeT<Base>, PeelMaybe>, Lifted<Rd::ReaderT<int, Base>, PeelReader>,
    Lifted<SL::StateT<char, Base>, PeelState>, Lifted<SS::StateT<char, Base>, PeelState>,
    Lifted<Ac::AccumT<W, Base>, PeelAccum>>;

template <class T>
class WriterProgram : public ::testing::Test {};
TYPED_TEST_SUITE(WriterProgram, Stacks);

TYPED_TEST(WriterProgram, AppendsListensAndPasses) {
  auto [a, w] = TypeParam::run(program<typename TypeParam::M>());
  EXPECT_EQ(a, 507);
  EXPECT_EQ(w, "abcD");
}

// listens and censor on one native and one lifted stack.
TEST(Writer, ListensAndCensor) {
  using M = Rd::ReaderT<int, Base>;
  auto c = zelbase::Monad<M>::then(WCl::tell<M>(W("xy")), zelbase::Applicative<M>::pure(3));
  auto ls = WCl::listens([](const W& w) { return w.size(); }, c);
  auto [p, w] = WS::runWriterT(Rd::runReaderT(ls, 0)).value;
  EXPECT_EQ(p, (std::pair<int, std::size_t>(3, 2)));
  EXPECT_EQ(w, "xy");
  auto [a, w2] = WS::runWriterT(Rd::runReaderT(WCl::censor(&upper, c), 0)).value;
  EXPECT_EQ(a, 3);
  EXPECT_EQ(w2, "XY");
  using N = WC::WriterT<W, Identity>;
  auto silent = WCl::censor([](const W&) { return W(); },
                            zelbase::Monad<N>::then(WCl::tell<N>(W("gone")), zelbase::Applicative<N>::pure(1)));
  EXPECT_EQ(WC::runWriterT(zelbase::Monad<N>::then(WCl::tell<N>(W("kept")), silent)).value,
            (std::pair<int, W>(1, "kept")));
}

// Through the failing layers the output lives underneath: what c appended before failing
// stays, listen gives the failure itself and pass leaves the output unchanged.
TEST(Writer, FailuresKeepTheOutputAppendedBefore) {
  using M = Ex::ExceptT<int, Base>;
  auto failing = zelbase::Monad<M>::then(WCl::tell<M>(W("x")), Ex::throwE<std::pair<int, Upper>, Base>(9));
  auto passed = WCl::pass(failing);
  auto [e, w] = WS::runWriterT(Ex::runExceptT(passed)).value;
  ASSERT_TRUE(e.isLeft());
  EXPECT_EQ(e.fromLeft(), 9);
  EXPECT_EQ(w, "x");
  auto listened = WCl::listen(failing);
  auto [e2, w2] = WS::runWriterT(Ex::runExceptT(listened)).value;
  ASSERT_TRUE(e2.isLeft());
  EXPECT_EQ(w2, "x");

  using N = Mb::MaybeT<Base>;
  auto none = zelbase::Monad<N>::then(WCl::tell<N>(W("y")), Mb::nothing<std::pair<int, Upper>, Base>());
  auto [o, w3] = WS::runWriterT(Mb::runMaybeT(WCl::pass(none))).value;
  EXPECT_FALSE(o.has_value());
  EXPECT_EQ(w3, "y");
}

// An output whose append can be made to fail.
struct Trap {
  bool bad = false;
  int count = 0;
};

}  // namespace

template <>
struct zelbase::Semigroup<Trap> : SemigroupDefaults<Semigroup<Trap>, Trap> {
  static Trap append(const Trap& a, const Trap& b) {
    if (a.bad || b.bad) throw modrun_test::Boom();
    return {false, a.count + b.count};
  }
};
template <>
struct zelbase::Monoid<Trap> : MonoidDefaults<Monoid<Trap>, Trap> {
  static Trap mempty() { return {}; }
};

namespace {

// The CPS and strict variants compute each total when its step runs; the lazy one only
// when the output is read: over a failing inner context whose failure drops the output,
// the lazy variant never computes the failing append.
TEST(Writer, FailingAppendSurfacesWhenTheStepRunsExceptInTheLazyVariant) {
  using Inner = Ex::ExceptT<int, Identity>;
  auto program = [](auto tag) {
    using M = decltype(tag);
    return zelbase::Monad<M>::then(WCl::tell<M>(Trap{true, 0}), Tr::Class::lift<M>(Ex::throwE<int, Identity>(3)));
  };
  EXPECT_THROW((void)Ex::runExceptT(WC::runWriterT(program(WC::WriterT<Trap, Inner>{}))), Boom);
  EXPECT_THROW((void)Ex::runExceptT(WS::runWriterT(program(WS::WriterT<Trap, Inner>{}))), Boom);
  EXPECT_THROW((void)Ex::runExceptT(RC::runRWST(program(RC::RWST<int, Trap, int, Inner>{}), 0, 0)), Boom);
  auto lazy = Ex::runExceptT(WL::runWriterT(program(WL::WriterT<Trap, Inner>{}))).value;
  ASSERT_TRUE(lazy.isLeft());
  EXPECT_EQ(lazy.fromLeft(), 3);
  auto lazyRWS = Ex::runExceptT(RL::runRWST(program(RL::RWST<int, Trap, int, Inner>{}), 0, 0)).value;
  EXPECT_TRUE(lazyRWS.isLeft());
}

TEST(Writer, PairsTakeTheirPartsApartAsGiven) {
  using I = WCl::MonadWriter<WCl::PairOf<W>>;
  EXPECT_EQ(I::tell(W("x")), (std::pair<W, Unit>("x", zelbase::unit)));
  EXPECT_EQ(I::listen(std::pair<W, int>("o", 4)), (std::pair<W, std::pair<int, W>>("o", {4, "o"})));
}

// The lazy state layer over the lazy output layer takes the inner pair apart only on
// demand: a raw step that tells "o" and yields a failing pair, listened to or not, then
// put 9 and return 5, gives ((5, 9), "o") without ever computing the pair.
TEST(Writer, LazyStateOverLazyOutputNeverForcesAnUnusedPair) {
  using N = WL::WriterT<W, Identity>;
  using M = SL::StateT<long, N>;
  auto failingPair = [](const Unit&) -> std::pair<long, long> { throw Boom(); };
  auto c = SL::stateT<long, N>(
      [failingPair](long) { return zelbase::Functor<N>::fmap(failingPair, WCl::tell<N>(W("o"))); });
  auto after = [](auto first) {
    return zelbase::Monad<M>::then(first, zelbase::Monad<M>::then(SC::put<M>(9L), zelbase::Applicative<M>::pure(5)));
  };
  using R = std::pair<std::pair<int, long>, W>;
  EXPECT_EQ(WL::runWriterT(SL::runStateT(after(c), 0L)).value, R({5, 9}, "o"));
  EXPECT_EQ(WL::runWriterT(SL::runStateT(after(WCl::listen(c)), 0L)).value, R({5, 9}, "o"));
  // The pair fails when its result or the state is used.
  auto used = zelbase::Monad<M>::bind(WCl::listen(c), [](const std::pair<long, W>& p) {
    return zelbase::Applicative<M>::pure(p.second);
  });
  EXPECT_THROW((void)WL::runWriterT(SL::runStateT(used, 0L)).value, Boom);
  EXPECT_THROW((void)WL::runWriterT(SL::execStateT(c, 0L)).value, Boom);
  // A lifted computation's result is passed on unforced as well.
  auto lifted = Tr::Class::lift<M>(zelbase::Functor<N>::fmap([](const Unit&) -> long { throw Boom(); },
                                                             WCl::tell<N>(W("o"))));
  EXPECT_EQ(WL::runWriterT(SL::runStateT(after(lifted), 0L)).value, R({5, 9}, "o"));
}

// The same for pass through the lazy state layer and for listen through the accumulation
// layer: over an inner failure that drops the output, the failing pair of the raw step is
// never computed, and the failure of the inner context is the result.
TEST(Writer, LazyStateAndAccumulationRearrangeWithoutForcing) {
  using E = Ex::ExceptT<int, Identity>;
  using N = WL::WriterT<W, E>;
  auto thenFail = [](auto first) {
    using M = zelbase::ContextTag<decltype(first)>;
    return zelbase::Monad<M>::then(first, Tr::Class::lift<M>(Tr::Class::lift<N>(Ex::throwE<Unit, Identity>(3))));
  };
  {
    using M = SL::StateT<long, N>;
    using P = std::pair<std::pair<int, Upper>, long>;
    auto c = SL::stateT<long, N>([](long) {
      return zelbase::Functor<N>::fmap([](const Unit&) -> P { throw Boom(); }, WCl::tell<N>(W("o")));
    });
    auto r = Ex::runExceptT(WL::runWriterT(SL::runStateT(thenFail(WCl::pass(c)), 0L))).value;
    ASSERT_TRUE(r.isLeft());
    EXPECT_EQ(r.fromLeft(), 3);
    static_assert(std::is_same_v<zelbase::ContextTag<decltype(WCl::pass(c))>, M>);
  }
  {
    using P = std::pair<int, W>;
    auto c = Ac::accumT<W, N>([](const W&) {
      return zelbase::Functor<N>::fmap([](const Unit&) -> P { throw Boom(); }, WCl::tell<N>(W("o")));
    });
    auto r = Ex::runExceptT(WL::runWriterT(Ac::runAccumT(thenFail(WCl::listen(c)), W("so far")))).value;
    ASSERT_TRUE(r.isLeft());
    EXPECT_EQ(r.fromLeft(), 3);
  }
}

// The raw forms of the lazy output layers take their inner pair or triple apart on demand
// too: before an inner failure that drops it, a failing one is never computed; the strict
// variant computes it when its step runs.
TEST(Writer, LazyRawFormsTakeTheirInnerValueApartOnDemand) {
  using E = Ex::ExceptT<int, Identity>;
  auto failing = [](auto v) {
    using V = decltype(v);
    return zelbase::Functor<E>::fmap([](const Unit&) -> V { throw Boom(); }, zelbase::Applicative<E>::pure(zelbase::unit));
  };
  auto thenFail = [](auto first) {
    using M = zelbase::ContextTag<decltype(first)>;
    return zelbase::Monad<M>::then(first, Tr::Class::lift<M>(Ex::throwE<Unit, Identity>(3)));
  };
  auto w = Ex::runExceptT(WL::runWriterT(thenFail(WL::writerT<W>(failing(std::pair<int, W>()))))).value;
  ASSERT_TRUE(w.isLeft());
  EXPECT_EQ(w.fromLeft(), 3);
  auto rws = Ex::runExceptT(RL::runRWST(thenFail(RL::rwsT<int, W, long, E>([failing](int, long) {
                                          return failing(std::tuple<int, long, W>());
                                        })),
                                        0, 0L))
                 .value;
  ASSERT_TRUE(rws.isLeft());
  EXPECT_EQ(rws.fromLeft(), 3);
  EXPECT_THROW((void)Ex::runExceptT(WS::runWriterT(thenFail(WS::writerT<W>(failing(std::pair<int, W>()))))), Boom);
  // The environment layer's raw form passes its inner result on as it is.
  auto rd = Ex::runExceptT(Rd::runReaderT(thenFail(Rd::readerT<int, E>([failing](int) { return failing(0L); })), 0)).value;
  ASSERT_TRUE(rd.isLeft());
  EXPECT_EQ(rd.fromLeft(), 3);
}

// A million tells into every output layer, each bound to the next.
TEST(WriterLoops, MillionTells) {
  using S = zelbase::Sum<long>;
  auto check = [](auto tag, auto run) {
    using M = decltype(tag);
    EXPECT_EQ(run(repeatM<M>(kLongLoop, WCl::tell<M>(S{1}))).value, kLongLoop);
  };
  check(WC::WriterT<S, Identity>{}, [](const auto& m) { return WC::execWriterT(m).value; });
  check(WS::WriterT<S, Identity>{}, [](const auto& m) { return WS::execWriterT(m).value; });
  check(WL::WriterT<S, Identity>{}, [](const auto& m) { return WL::execWriterT(m).value; });
  check(RC::RWST<int, S, int, Identity>{}, [](const auto& m) { return RC::execRWST(m, 0, 0).value.second; });
}

}  // namespace
