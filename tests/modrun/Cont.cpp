// The continuation capability: callCC written once and run on every layer that passes it
// through; what an escape keeps of the state and output; labels; escapes from long loops.

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "Stacks.hpp"
#include "Support.hpp"
#include "modrun/Control/Monad/Cont/Class.hpp"
#include "modrun/Control/Monad/State/Class.hpp"
#include "modrun/Control/Monad/Writer/Class.hpp"

namespace {

using namespace modrun_test;
namespace CC = modrun::Control::Monad::Cont::Class;
namespace SCl = modrun::Control::Monad::State::Class;
namespace WCl = modrun::Control::Monad::Writer::Class;
using zelbase::Unit;

// x <- callCC (\k -> k 2 >> return 3); y <- callCC (\_ -> return 4): 2 * 10 + 4.
template <class M>
zelbase::Apply<M, long> program() {
  using zelbase::Monad;
  auto escapes = CC::callCC<M, long>([](auto k) { return Monad<M>::then(k(2), zelbase::Applicative<M>::pure(3L)); });
  auto returns = CC::callCC<M, long>([](auto) { return zelbase::Applicative<M>::pure(4L); });
  return Monad<M>::bind(escapes, [returns](long x) {
    return zelbase::fmap([x](long y) { return x * 10 + y; }, returns);
  });
}

// Each stack: its context over a continuation layer whose answer type is what the stack's
// run gives, and that run.
struct OnCont {
  using M = Ct::ContT<long, Identity>;
  static long run(const zelbase::Apply<M, long>& m) { return Ct::evalContT(m).value; }
};
template <class R, template <class> class Layer, class Peel>
struct Lifted {
  using Inner = Ct::ContT<R, Identity>;
  using M = Layer<Inner>;
  static long run(const zelbase::Apply<M, long>& m) { return Peel{}(m); }
};
template <class I>
using IdentityOver = It::IdentityT<I>;
template <class I>
using MaybeOver = Mb::MaybeT<I>;
template <class I>
using ExceptOver = Ex::ExceptT<int, I>;
template <class I>
using ReaderOver = Rd::ReaderT<int, I>;
template <class I>
using StateLazyOver = SL::StateT<int, I>;
template <class I>
using StateStrictOver = SS::StateT<int, I>;
template <class I>
using WriterLazyOver = WL::WriterT<std::string, I>;
template <class I>
using WriterStrictOver = WS::WriterT<std::string, I>;
template <class I>
using WriterCPSOver = WC::WriterT<std::string, I>;
template <class I>
using RWSLazyOver = RL::RWST<int, std::string, int, I>;
template <class I>
using RWSStrictOver = RS::RWST<int, std::string, int, I>;
template <class I>
using RWSCPSOver = RC::RWST<int, std::string, int, I>;
template <class I>
using AccumOver = Ac::AccumT<std::string, I>;

struct PeelIdentity {
  long operator()(const auto& m) const { return Ct::evalContT(It::runIdentityT(m)).value; }
};
struct PeelMaybe {
  long operator()(const auto& m) const { return Ct::evalContT(Mb::runMaybeT(m)).value.value(); }
};
struct PeelExcept {
  long operator()(const auto& m) const { return Ct::evalContT(Ex::runExceptT(m)).value.fromRight(); }
};
struct PeelReader {
  long operator()(const auto& m) const { return Ct::evalContT(Rd::runReaderT(m, 1)).value; }
};
struct PeelState {
  long operator()(const auto& m) const { return Ct::evalContT(runStateT(m, 0)).value.first; }
};
struct PeelWriter {
  long operator()(const auto& m) const { return Ct::evalContT(runWriterT(m)).value.first; }
};
struct PeelRWS {
  long operator()(const auto& m) const { return std::get<0>(Ct::evalContT(runRWST(m, 1, 0)).value); }
};
struct PeelAccum {
  long operator()(const auto& m) const { return Ct::evalContT(Ac::runAccumT(m, std::string())).value.first; }
};

using P = std::pair<long, int>;
using PW = std::pair<long, std::string>;
using T3 = std::tuple<long, int, std::string>;
using Stacks = ::testing::Types<
    OnCont, Lifted<long, IdentityOver, PeelIdentity>, Lifted<std::optional<long>, MaybeOver, PeelMaybe>,
    Lifted<zelbase::Either<int, long>, ExceptOver, PeelExcept>, Lifted<long, ReaderOver, PeelReader>,
    Lifted<P, StateLazyOver, PeelState>, Lifted<P, StateStrictOver, PeelState>, Lifted<PW, WriterLazyOver, PeelWriter>,
    Lifted<PW, WriterStrictOver, PeelWriter>, Lifted<PW, WriterCPSOver, PeelWriter>, Lifted<T3, RWSLazyOver, PeelRWS>,
    Lifted<T3, RWSStrictOver, PeelRWS>, Lifted<T3, RWSCPSOver, PeelRWS>, Lifted<PW, AccumOver, PeelAccum>>;

template <class T>
class ContProgram : public ::testing::Test {};
TYPED_TEST_SUITE(ContProgram, Stacks);

TYPED_TEST(ContProgram, EscapesAndReturns) { EXPECT_EQ(TypeParam::run(program<typename TypeParam::M>()), 24); }

// An escape keeps the state current at the jump and drops the output produced inside f
// before it; the output from before callCC stays.
TEST(Cont, EscapeKeepsTheStateAndDropsTheOutputInside) {
  using zelbase::Monad;
  {
    using M = SS::StateT<int, Ct::ContT<std::pair<int, int>, Identity>>;
    auto m = CC::callCC<M, int>([](auto k) {
      return Monad<M>::then(SCl::put<M>(7), Monad<M>::then(k(1), Monad<M>::then(SCl::put<M>(9), zelbase::Applicative<M>::pure(5))));
    });
    EXPECT_EQ(Ct::evalContT(SS::runStateT(m, 0)).value, (std::pair<int, int>(1, 7)));
  }
  auto check = [](auto tag, auto run) {
    using M = decltype(tag);
    auto inside = CC::callCC<M, int>([](auto k) { return Monad<M>::then(WCl::tell<M>(std::string("in")), k(1)); });
    auto m = Monad<M>::then(WCl::tell<M>(std::string("before ")), Monad<M>::then(inside, WCl::tell<M>(std::string("after"))));
    EXPECT_EQ(run(m), "before after");
  };
  check(WC::WriterT<std::string, Ct::ContT<std::pair<Unit, std::string>, Identity>>{},
        [](const auto& m) { return Ct::evalContT(WC::runWriterT(m)).value.second; });
  check(WS::WriterT<std::string, Ct::ContT<std::pair<Unit, std::string>, Identity>>{},
        [](const auto& m) { return Ct::evalContT(WS::runWriterT(m)).value.second; });
  check(RC::RWST<int, std::string, int, Ct::ContT<std::tuple<Unit, int, std::string>, Identity>>{},
        [](const auto& m) { return std::get<2>(Ct::evalContT(RC::runRWST(m, 0, 0)).value); });
}

// Through AccumT the escaping callCC reports the accumulation it received as its addition:
// that accumulation is appended a second time.
TEST(Cont, EscapeThroughTheAccumulationRepeatsIt) {
  using M = Ac::AccumT<std::string, Ct::ContT<std::pair<int, std::string>, Identity>>;
  auto m = CC::callCC<M, int>([](auto k) { return k(1); });
  EXPECT_EQ(Ct::evalContT(Ac::runAccumT(m, std::string("ab"))).value, (std::pair<int, std::string>(1, "ab")));
}

// A loop with label 0 that jumps with n + 1 while n is below 3 passes the label with 0, 1,
// 2 and 3 and ends with 3.
TEST(Cont, LabelPassesEveryJump) {
  using Inner = WS::WriterT<std::vector<int>, Identity>;
  using M = Ct::ContT<std::pair<int, std::vector<int>>, Inner>;
  using zelbase::Monad;
  using J = std::function<zelbase::Apply<M, int>(const int&)>;
  auto m = Monad<M>::bind(CC::label<M, int>(0), [](const std::pair<J, int>& jn) {
    auto [jump, n] = jn;
    auto logged = Tr::Class::lift<M>(WS::tell<Identity>(std::vector<int>{n}));
    return Monad<M>::then(logged, n < 3 ? jump(n + 1) : zelbase::Applicative<M>::pure(n));
  });
  auto final = [](int x) { return zelbase::Applicative<Inner>::pure(std::pair<int, std::vector<int>>(x, {})); };
  auto [r, log] = WS::runWriterT(Ct::runContT(m, final)).value;
  EXPECT_EQ(r.first, 3);
  EXPECT_EQ(log, (std::vector<int>{0, 1, 2, 3}));
}

// Running the jump of label_ returns to the point after label_, any number of times.
TEST(Cont, PlainLabelReturnsAgainAndAgain) {
  using Inner = SS::StateT<int, Identity>;
  using M = Ct::ContT<int, Inner>;
  using zelbase::Monad;
  auto m = Monad<M>::bind(CC::label_<M, int>(), [](const zelbase::Apply<M, int>& jump) {
    auto counted = Tr::Class::lift<M>(Monad<Inner>::then(SCl::modify_<Inner>([](int s) { return s + 1; }), SCl::get<Inner>()));
    return Monad<M>::bind(counted, [jump](int n) { return n < 5 ? jump : zelbase::Applicative<M>::pure(n * 100); });
  });
  EXPECT_EQ(SS::runStateT(Ct::evalContT(m), 0).value, (std::pair<int, int>(500, 5)));
}

// liftCallCC of the inner callCC, applied to a function that escapes with x, gives x.
TEST(Cont, LiftCallCC) {
  using Inner = Ct::ContT<std::pair<int, int>, Identity>;
  using M = SS::StateT<int, Inner>;
  using TA = zelbase::Apply<M, int>;
  auto innerCallCC = [](auto h) { return CC::callCC<Inner, TA>(h); };
  auto m = CC::liftCallCC<M, int>(innerCallCC, [](auto k) {
    return zelbase::Monad<M>::then(k(42), zelbase::Applicative<M>::pure(0));
  });
  EXPECT_EQ(Ct::evalContT(SS::runStateT(m, 3)).value, (std::pair<int, int>(42, 3)));
}

// An escape from a loop a million steps deep runs in constant stack: forever in the
// continuation layer, left by the callCC escape; and through a state layer above it.
TEST(ContLoops, EscapeFromAMillionSteps) {
  using zelbase::Monad;
  {
    using Inner = SS::StateT<long, Identity>;
    using M = Ct::ContT<long, Inner>;
    auto m = CC::callCC<M, long>([](auto k) {
      auto step = Monad<M>::bind(Tr::Class::lift<M>(Monad<Inner>::then(SCl::modify_<Inner>([](long s) { return s + 1; }),
                                                                       SCl::get<Inner>())),
                                 [k](long n) { return n == kLongLoop ? k.template as<Unit>(n) : zelbase::Applicative<M>::pure(zelbase::unit); });
      return Monad<M>::then(forever<M>(step), zelbase::Applicative<M>::pure(-1L));
    });
    EXPECT_EQ(SS::runStateT(Ct::evalContT(m), 0L).value, (std::pair<long, long>(kLongLoop, kLongLoop)));
  }
  {
    using M = SS::StateT<long, Ct::ContT<std::pair<long, long>, Identity>>;
    auto m = CC::callCC<M, long>([](auto k) {
      auto step = Monad<M>::bind(SCl::get<M>(), [k](long n) {
        return n == kLongLoop ? k.template as<Unit>(n) : SCl::put<M>(n + 1);
      });
      return Monad<M>::then(forever<M>(step), zelbase::Applicative<M>::pure(-1L));
    });
    EXPECT_EQ(Ct::evalContT(SS::runStateT(m, 0L)).value, (std::pair<long, long>(kLongLoop, kLongLoop)));
  }
}

}  // namespace
