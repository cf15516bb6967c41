// The error capability: one program written against MonadError, run on every context
// that can fail; what a handler sees of the state and output; the free operations.

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "Stacks.hpp"
#include "modrun/Control/Monad/Error/Class.hpp"
#include "modrun/Control/Monad/State/Class.hpp"
#include "modrun/Control/Monad/Writer/Class.hpp"

namespace {

using namespace modrun_test;
namespace EC = modrun::Control::Monad::Error::Class;
using zelbase::Either;
using zelbase::Unit;
using E = std::string;

// r <- catchError (throwError "bad" >> return 1) (return . length); t <- tryError (throwError "x");
// u <- tryError (return 5): 3 * 100 + 10 (t is Left "x") + 5.
template <class M>
zelbase::Apply<M, long> program() {
  using zelbase::Monad;
  // The pure 1 after the throw is never reached, so the handler below decides r: it gets "bad" and
  // gives its length, 3.
  auto failing = Monad<M>::then(EC::throwError<M, Unit>(E("bad")), zelbase::Applicative<M>::pure(1L));
  // catchError resumes with the handler's result, so rv is 3 and not 1.
  auto r = EC::catchError(failing, [](const E& e) { return zelbase::Applicative<M>::pure(long(e.size())); });
  return Monad<M>::bind(r, [](long rv) {
    // tryError turns the failure with "x" into a successful Left "x", so the run goes on instead
    // of stopping here.
    return Monad<M>::bind(EC::tryError(EC::throwError<M, long>(E("x"))), [rv](const Either<E, long>& t) {
      // tv is 10 only for exactly Left "x"; any other outcome gives 0, which would make the total
      // differ from expected.
      long tv = t.isLeft() && t.fromLeft() == "x" ? 10 : 0;
      // tryError of a success gives Right 5, so the total is 3 * 100 + 10 + 5 = 315.
      return zelbase::fmap([rv, tv](const Either<E, long>& u) { return rv * 100 + tv + u.fromRight(); },
                           EC::tryError(zelbase::Applicative<M>::pure(5L)));
    });
  });
}
// 315 is the packing from program: r = 3 in the hundreds, 10 for the Left "x", and 5 from the last
// tryError.
constexpr long expected = 315;

using Base = Ex::ExceptT<E, Identity>;
// Takes the Right side of the base run; program catches or tries each of its errors, so a correct
// stack ends in Right.
long runBase(const zelbase::Apply<Base, long>& m) { return Ex::runExceptT(m).value.fromRight(); }

// The plain Either context: a program value is already its result, so run only takes the Right
// side.
struct OnEither {
  using M = zelbase::EitherOf<E>;
  static long run(const Either<E, long>& m) { return m.fromRight(); }
};
struct OnExcept {
  using M = Base;
  static long run(const zelbase::Apply<M, long>& m) { return runBase(m); }
};
// M_ is one layer over Base; Peel removes that layer, and what is left is a Base computation of
// long that runBase finishes.
template <class M_, class Peel>
struct Lifted {
  using M = M_;
  static long run(const zelbase::Apply<M, long>& m) { return runBase(Peel{}(m)); }
};
struct PeelReader {
  // The environment 1 is arbitrary; program never reads it.
  auto operator()(const auto& m) const { return Rd::runReaderT(m, 1); }
};
struct PeelState {
  // evalStateT drops the final state, leaving only the long for runBase.
  auto operator()(const auto& m) const { return evalStateT(m, 'q'); }
};
struct PeelAccum {
  auto operator()(const auto& m) const {
    // runAccumT from "w" gives a pair whose first part is the value; the accumulation is dropped.
    return zelbase::fmap([](const auto& p) { return p.first; }, Ac::runAccumT(m, E("w")));
  }
};
struct PeelRWS {
  auto operator()(const auto& m) const {
    // evalRWST with environment 1 and state 'q' gives value and output; fmap keeps only the value.
    return zelbase::fmap([](const auto& p) { return p.first; }, evalRWST(m, 1, 'q'));
  }
};

using Stacks = ::testing::Types<
    OnEither, OnExcept, Lifted<It::IdentityT<Base>, PeelIdentity>, Lifted<Mb::MaybeT<Base>, PeelMaybe>,
    Lifted<Rd::ReaderT<int, Base>, PeelReader>, Lifted<SL::StateT<char, Base>, PeelState>,
    Lifted<SS::StateT<char, Base>, PeelState>, Lifted<WL::WriterT<E, Base>, PeelWriter>,
    Lifted<WS::WriterT<E, Base>, PeelWriter>, Lifted<WC::WriterT<E, Base>, PeelWriter>,
    Lifted<Ac::AccumT<E, Base>, PeelAccum>, Lifted<RL::RWST<int, E, char, Base>, PeelRWS>,
    Lifted<RS::RWST<int, E, char, Base>, PeelRWS>, Lifted<RC::RWST<int, E, char, Base>, PeelRWS>>;

template <class T>
class ErrorProgram : public ::testing::Test {};
TYPED_TEST_SUITE(ErrorProgram, Stacks);

TYPED_TEST(ErrorProgram, ThrowsCatchesAndTries) {
  // Runs once for each stack in Stacks, comparing with 315.
  EXPECT_EQ(TypeParam::run(program<typename TypeParam::M>()), expected);
}

// The handler starts from the state and output that catchError received.
TEST(Error, HandlerSeesTheStateAndOutputFromTheStart) {
  namespace SCl = modrun::Control::Monad::State::Class;
  namespace WCl = modrun::Control::Monad::Writer::Class;
  using zelbase::Monad;
  {
    using M = SS::StateT<int, Base>;
    // The put 5 happens before the throw; the test shows whether the handler sees it.
    auto act = Monad<M>::then(SCl::put<M>(5), EC::throwError<M, int>(E("no")));
    auto m = EC::catchError(act, [](const E&) { return SCl::get<M>(); });
    // Starting from state 1, the handler's get reads 1 and the final state is 1, so the put 5
    // inside the failed action is dropped.
    EXPECT_EQ(Ex::runExceptT(SS::runStateT(m, 1)).value.fromRight(), (std::pair<int, int>(1, 1)));
  }
  // tag is a default-made value used only to carry the stack type M into the lambda.
  auto check = [](auto tag, auto run) {
    using M = decltype(tag);
    // "lost" is told inside the action that fails, so it must not reach the output.
    auto act = Monad<M>::then(WCl::tell<M>(E("lost")), EC::throwError<M, int>(E("no")));
    // "kept " is told before catchError and stays; the handler appends the error text "no".
    auto m = Monad<M>::then(WCl::tell<M>(E("kept ")),
                            EC::catchError(act, [](const E& e) { return Monad<M>::then(WCl::tell<M>(e), zelbase::Applicative<M>::pure(2)); }));
    EXPECT_EQ(run(m), "kept no");
  };
  // execWriterT keeps only the output; the same check runs for the lazy, strict and CPS writers.
  check(WL::WriterT<E, Base>{}, [](const auto& m) { return Ex::runExceptT(WL::execWriterT(m)).value.fromRight(); });
  check(WS::WriterT<E, Base>{}, [](const auto& m) { return Ex::runExceptT(WS::execWriterT(m)).value.fromRight(); });
  check(WC::WriterT<E, Base>{}, [](const auto& m) { return Ex::runExceptT(WC::execWriterT(m)).value.fromRight(); });
  // For RWS, execRWST gives the final state and the output, and second picks the output.
  check(RC::RWST<int, E, int, Base>{},
        [](const auto& m) { return Ex::runExceptT(RC::execRWST(m, 0, 0)).value.fromRight().second; });
  check(RL::RWST<int, E, int, Base>{},
        [](const auto& m) { return Ex::runExceptT(RL::execRWST(m, 0, 0)).value.fromRight().second; });
}

TEST(Error, OptionalValues) {
  using M = zelbase::Maybe;
  // An empty optional is the failure; its error is unit, and the handler replaces it with 7.
  EXPECT_EQ(EC::catchError(std::optional<int>(), [](Unit) { return std::optional<int>(7); }), 7);
  // A present value passes through, and the handler is not used.
  EXPECT_EQ(EC::catchError(std::optional<int>(3), [](Unit) { return std::optional<int>(7); }), 3);
  EXPECT_FALSE((EC::throwError<M, int>(zelbase::unit)).has_value());
  // tryError turns the failure into a present value holding Left unit.
  EXPECT_EQ(EC::tryError(std::optional<int>()), (std::optional<Either<Unit, int>>(Either<Unit, int>::left(zelbase::unit))));
}

TEST(Error, FreeOperations) {
  using M = zelbase::EitherOf<E>;
  using R = Either<E, int>;
  auto fail = R::left("e");
  auto ok = R::right(4);
  // For "e" the handler gives Right 11.
  auto h = [](const E& e) { return R::right(int(e.size()) + 10); };
  // handleError is catchError with its two arguments in the other order.
  EXPECT_EQ(EC::handleError(h, fail), EC::catchError(fail, h));
  EXPECT_EQ(EC::catchError(ok, h), ok);
  // withError rewrites only a Left; the Right case below stays as it is.
  EXPECT_EQ(EC::withError([](const E& e) { return e + "!"; }, fail), R::left("e!"));
  EXPECT_EQ(EC::withError([](const E& e) { return e + "!"; }, ok), ok);
  // In the Either context liftEither gives its argument back, whether Left or Right.
  EXPECT_EQ(EC::liftEither<M>(fail), fail);
  EXPECT_EQ(EC::liftEither<M>(ok), ok);

  // mapError with a function that turns every Left into a Right: the target never fails.
  using N = Ex::ExceptT<int, Identity>;
  // heal receives the source's outcome wrapped as a success; a Left inside becomes Right -1, so
  // the target never fails.
  auto heal = [](const Either<E, Either<E, int>>& r) {
    return Ex::exceptT(zelbase::IdentityV<Either<int, Either<int, int>>>{
        Either<int, Either<int, int>>::right(Either<int, int>::right(r.fromRight().isLeft() ? -1 : r.fromRight().fromRight()))});
  };
  auto healed = EC::mapError<N>([heal](const Either<E, Either<E, int>>& x) { return heal(x); }, fail);
  // fail carries "e", so heal turns it into Right -1.
  EXPECT_EQ(Ex::runExceptT(healed).value, (Either<int, int>::right(-1)));

  // modifyError: a Left of the removed layer fails in the outer context with f e; an
  // error of the outer context itself is not passed to f.
  using Inner = zelbase::EitherOf<E>;
  using X = Ex::ExceptT<int, Inner>;
  // leftInner fails with 3 in the ExceptT layer that modifyError removes.
  auto leftInner = Ex::throwE<int, Inner>(3);
  // outerFails fails with "outer" in the Either context under that layer.
  auto outerFails = Tr::Class::lift<X>(R::left("outer"));
  auto f = [](int e) { return "inner " + std::to_string(e); };
  // 3 goes through f and becomes the outer error "inner 3".
  EXPECT_EQ(EC::modifyError(f, leftInner), R::left("inner 3"));
  // The outer failure never reaches f, so it stays "outer".
  EXPECT_EQ(EC::modifyError(f, outerFails), R::left("outer"));
}

}  // namespace
