// The combined capability: a program written only against MonadRWS, run on the three
// combined layers and on the failing and identity layers over them.

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <utility>

#include "Stacks.hpp"
#include "modrun/Control/Monad/RWS/Class.hpp"

namespace {

using namespace modrun_test;
namespace RWSC = modrun::Control::Monad::RWS::Class;

// e <- ask; tell (show e); modify (+ e); s <- get; return (s * 10)
template <class M>
  requires RWSC::HasMonadRWS<M>
      zelbase::Apply<M, int> program() {
    using I = RWSC::MonadRWS<M>;
    using zelbase::Monad;
    // With reader 4 and initial state 1: ask gives 4 and tell writes "4". The state then becomes 1
    // + 4 = 5, get returns 5, and the result is 50, matching the expected (50, 5, "4").
    return Monad<M>::bind(I::ReaderImpl::ask(), [](int e) {
      return Monad<M>::then(I::WriterImpl::tell(std::to_string(e)),
                            Monad<M>::then(I::StateImpl::modifyStrict([e](int s) { return s + e; }),
                                           zelbase::fmap([](int s) { return s * 10; }, I::StateImpl::get())));
    });
  }

// Pairs a stack with a runner that peels it down to the tuple (result, final state, output).
template <class M_, class Run>
struct Stack {
  using M = M_;
  static std::tuple<int, int, std::string> run(const zelbase::Apply<M, int>& m) { return Run{}(m); }
};
struct RunRWS {
  // Reader value 4, initial state 1.
  auto operator()(const auto& m) const { return runRWST(m, 4, 1).value; }
};
struct RunExcept {
  auto operator()(const auto& m) const {
    // fromRight relies on the program never throwing in the ExceptT layer.
    auto [e, s, w] = runRWST(Ex::runExceptT(m), 4, 1).value;
    return std::tuple<int, int, std::string>(e.fromRight(), s, w);
  }
};
struct RunIdentity {
  auto operator()(const auto& m) const { return runRWST(It::runIdentityT(m), 4, 1).value; }
};
struct RunMaybe {
  auto operator()(const auto& m) const {
    // value() relies on the MaybeT layer never failing.
    auto [o, s, w] = runRWST(Mb::runMaybeT(m), 4, 1).value;
    return std::tuple<int, int, std::string>(o.value(), s, w);
  }
};

struct RunExceptMaybe {
  auto operator()(const auto& m) const {
    // The outer ExceptT is peeled first, so the combined layer yields a Maybe holding an Either.
    auto [e, s, w] = runRWST(Mb::runMaybeT(Ex::runExceptT(m)), 4, 1).value;
    return std::tuple<int, int, std::string>(e.value().fromRight(), s, w);
  }
};

using L = RL::RWST<int, std::string, int, Identity>;
using S = RS::RWST<int, std::string, int, Identity>;
using C = RC::RWST<int, std::string, int, Identity>;
using Stacks = ::testing::Types<Stack<L, RunRWS>, Stack<S, RunRWS>, Stack<C, RunRWS>, Stack<Ex::ExceptT<int, L>, RunExcept>,
                                Stack<It::IdentityT<S>, RunIdentity>, Stack<Mb::MaybeT<C>, RunMaybe>,
                                Stack<Ex::ExceptT<int, Mb::MaybeT<L>>, RunExceptMaybe>>;

template <class T>
class CombinedProgram : public ::testing::Test {};
TYPED_TEST_SUITE(CombinedProgram, Stacks);

TYPED_TEST(CombinedProgram, ReadsWritesAndChangesTheStateOfTheCombinedLayer) {
  EXPECT_EQ(TypeParam::run(program<typename TypeParam::M>()), (std::tuple<int, int, std::string>(50, 5, "4")));
}

// Only the combined layers and the failing and identity layers over them have it.
static_assert(!RWSC::HasMonadRWS<Rd::ReaderT<int, L>>);
static_assert(!RWSC::HasMonadRWS<SS::StateT<int, L>>);
static_assert(!RWSC::HasMonadRWS<Ct::ContT<int, L>>);
// Separate reader, writer and state layers stacked together do not count as the combined
// capability.
static_assert(!RWSC::HasMonadRWS<SS::StateT<int, Rd::ReaderT<int, WS::WriterT<std::string, Identity>>>>);

}  // namespace
