// When the output layers evaluate: the appends and inner pairs the lazy variants defer
// and the strict and CPS ones compute when their step runs; long runs of tells.

#include <gtest/gtest.h>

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
using Upper = std::string (*)(std::string);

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
