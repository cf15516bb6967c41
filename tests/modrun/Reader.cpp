// The environment capability: one program written against MonadReader, run on every
// context that has an environment; local through the continuation layers.

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <utility>

#include "Stacks.hpp"
#include "Support.hpp"
#include "modrun/Control/Monad/Reader/Class.hpp"
#include "modrun/Control/Monad/State/Class.hpp"
#include "modrun/Control/Monad/Writer/Class.hpp"

namespace {

using namespace modrun_test;
namespace RC_ = modrun::Control::Monad::Reader::Class;
using zelbase::Unit;

// r <- ask; x <- local (+ 10) (asks (* 2)); y <- reader (+ 1); z <- asks (+ 1)
// From 3: r = 3, x = 26, y = z = 4 (the environment is 3 again after local).
template <class M>
zelbase::Apply<M, long> program() {
  using zelbase::Monad;
  // From the environment 3, r is 3.
  return Monad<M>::bind(RC_::ask<M>(), [](int r) {
    // local makes the environment 13 only for asks, which doubles it: x is 26.
    return Monad<M>::bind(RC_::local([](int e) { return e + 10; }, RC_::asks<M>([](int e) { return 2L * e; })), [r](long x) {
      // Back outside local the environment is 3 again, so y is 4.
      return Monad<M>::bind(RC_::reader<M>([](int e) { return e + 1L; }), [r, x](long y) {
        // The packing keeps the fields apart only while x < 1000 and y, z < 10, which holds from
        // 3.
        return zelbase::fmap([r, x, y](long z) { return r * 1000000L + x * 1000 + y * 10 + z; },
                             RC_::asks<M>([](int e) { return e + 1L; }));
      });
    });
  });
}
constexpr long expected = 3 * 1000000L + 26 * 1000 + 4 * 10 + 4;

using Base = Rd::ReaderT<int, Identity>;
// Every base run starts from the environment 3.
long runBase(const zelbase::Apply<Base, long>& m) { return Rd::runReaderT(m, 3).value; }

// A plain function is the reader here; running it is calling it with 3.
struct OnFunction {
  using M = RC_::FunctionOf<int>;
  static long run(const RC_::FunctionV<int, long>& m) { return m(3); }
};
struct OnReader {
  using M = Base;
  static long run(const zelbase::Apply<M, long>& m) { return runBase(m); }
};
// Runs an RWS context directly and checks that the program, which only reads, leaves the state and
// output as given.
template <class M_, class Run>
struct OnRWSOf {
  using M = M_;
  static long run(const zelbase::Apply<M, long>& m) {
    auto [a, s, w] = Run{}(m);
    EXPECT_EQ(s, 'q');  // the state as received
    EXPECT_EQ(w, "");  // nothing appended
    return a;
  }
};
struct RunRL {
  // The lazy, strict and CPS runners below differ only in the module they call.
  auto operator()(const auto& m) const { return RL::runRWST(m, 3, 'q').value; }
};
struct RunRS {
  auto operator()(const auto& m) const { return RS::runRWST(m, 3, 'q').value; }
};
struct RunRC {
  auto operator()(const auto& m) const { return RC::runRWST(m, 3, 'q').value; }
};
using OnRWSLazy = OnRWSOf<RL::RWST<int, std::string, char, Identity>, RunRL>;
using OnRWSStrict = OnRWSOf<RS::RWST<int, std::string, char, Identity>, RunRS>;
using OnRWSCPS = OnRWSOf<RC::RWST<int, std::string, char, Identity>, RunRC>;

// M_ is one layer over Base; Peel removes it, and runBase supplies the environment.
template <class M_, class Peel>
struct Lifted {
  using M = M_;
  static long run(const zelbase::Apply<M, long>& m) { return runBase(Peel{}(m)); }
};
struct PeelStateLazy {
  // evalStateT drops the final state, so 'q' is never seen by program.
  auto operator()(const auto& m) const { return SL::evalStateT(m, 'q'); }
};
struct PeelStateStrict {
  auto operator()(const auto& m) const { return SS::evalStateT(m, 'q'); }
};
struct PeelAccum {
  auto operator()(const auto& m) const {
    // Starting from "w"; only the value is kept, not the accumulation.
    return zelbase::fmap([](const auto& p) { return p.first; }, Ac::runAccumT(m, std::string("w")));
  }
};
struct PeelCont {
  // evalContT gives the Base computation of the answer, which is long.
  auto operator()(const auto& m) const { return Ct::evalContT(m); }
};
struct PeelSelect {
  auto operator()(const auto& m) const {
    // The ranking gives 0 for every result; program makes no selection, so it plays no part in the
    // answer.
    return Se::runSelectT(m, [](long) { return zelbase::Applicative<Base>::pure(0); });
  }
};

using Stacks = ::testing::Types<
    OnFunction, OnReader, OnRWSLazy, OnRWSStrict, OnRWSCPS, Lifted<Ex::ExceptT<std::string, Base>, PeelExcept>,
    Lifted<It::IdentityT<Base>, PeelIdentity>, Lifted<Mb::MaybeT<Base>, PeelMaybe>,
    Lifted<SL::StateT<char, Base>, PeelStateLazy>, Lifted<SS::StateT<char, Base>, PeelStateStrict>,
    Lifted<WL::WriterT<std::string, Base>, PeelWriter>, Lifted<WS::WriterT<std::string, Base>, PeelWriter>,
    Lifted<WC::WriterT<std::string, Base>, PeelWriter>, Lifted<Ac::AccumT<std::string, Base>, PeelAccum>,
    Lifted<Ct::ContT<long, Base>, PeelCont>, Lifted<Se::SelectT<int, Base>, PeelSelect>>;

template <class T>
class ReaderProgram : public ::testing::Test {};
TYPED_TEST_SUITE(ReaderProgram, Stacks);

TYPED_TEST(ReaderProgram, ReadsTheEnvironmentAndChangesItLocally) {
  EXPECT_EQ(TypeParam::run(program<typename TypeParam::M>()), expected);
}

TEST(Reader, Functions) {
  using M = RC_::FunctionOf<int>;
  auto g = RC_::reader<M>([](int e) { return e * 3; });
  // local adds 1 before g multiplies, so at 4 the result is (4 + 1) * 3 = 15.
  EXPECT_EQ(RC_::local([](int e) { return e + 1; }, g)(4), 15);
  // ask on a function gives back the argument it is called with.
  EXPECT_EQ(RC_::ask<M>()(9), 9);
}

// In the continuation layers, what runs after local through the continuation sees the
// environment from before local, while the computation given to local sees the new one.
TEST(Reader, LocalThroughContinuations) {
  using M = Ct::ContT<std::string, Base>;
  // inside shows the environment it reads as text.
  auto inside = zelbase::fmap([](int e) { return std::to_string(e); }, RC_::ask<M>());
  // local multiplies by 100, so inside sees 200.
  auto m = zelbase::Monad<M>::bind(RC_::local([](int e) { return e * 100; }, inside), [](const std::string& s) {
    // This ask runs after local through the continuation and sees 2 again.
    return zelbase::fmap([s](int e) { return s + "/" + std::to_string(e); }, RC_::ask<M>());
  });
  // From environment 2, the parts join as "200/2".
  EXPECT_EQ(Rd::runReaderT(Ct::evalContT(m), 2).value, "200/2");
}

// The output produced inside local follows the output produced before it.
TEST(Reader, LocalKeepsTheOutputOrderInTheCPSWriter) {
  namespace WCl = modrun::Control::Monad::Writer::Class;
  using M = WC::WriterT<std::string, Base>;
  // inner tells the environment it sees.
  auto inner = zelbase::Monad<M>::bind(RC_::ask<M>(), [](int e) { return WCl::tell<M>(std::to_string(e)); });
  // The order told is "a", then what local produces, then "b".
  auto m = zelbase::Monad<M>::then(WCl::tell<M>(std::string("a")),
                                   zelbase::Monad<M>::then(RC_::local([](int e) { return e + 1; }, inner),
                                                           WCl::tell<M>(std::string("b"))));
  // From environment 3, local shows 4 between "a" and "b".
  EXPECT_EQ(Rd::runReaderT(WC::execWriterT(m), 3).value, "a4b");
}

}  // namespace
