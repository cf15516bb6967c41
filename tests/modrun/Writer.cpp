// The output capability: one program written against MonadWriter, run on every context
// that collects an output; failures through the failing layers. When the variants
// evaluate, and long runs of tells: WriterEvaluation.cpp.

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

}  // namespace
