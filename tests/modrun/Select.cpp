// The selection capability: one program written against MonadSelect, run on the selection
// layer over Identity and through every layer stacked on it.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <utility>

#include "Stacks.hpp"
#include "modrun/Control/Monad/Select.hpp"

namespace {

using namespace modrun_test;
namespace SE = modrun::Control::Monad::Select;
using Rank = std::function<int(const long&)>;

// c <- select (the candidate of 1..5 that the ranking puts highest); return (10 c)
template <class M>
zelbase::Apply<M, long> program() {
  // The chooser starts from 1 and takes a later candidate only when its rank is strictly higher,
  // so ties keep the earlier one.
  auto best = [](const Rank& rank) {
    long pick = 1;
    for (long c = 2; c <= 5; ++c)
      if (rank(c) > rank(pick)) pick = c;
    return pick;
  };
  // The ranking scores each candidate by the whole run's result: 3 gives 30 and rank 0, and every
  // other candidate scores below 0.
  return zelbase::fmap([](long c) { return c * 10; }, SE::select<M, long>(best));
}

using Base = Se::SelectT<int, Identity>;
// The ranking of a finished run: how close its result is to 30.
int closeTo30(long r) { return -int((r - 30) * (r - 30)); }

// P is what the peeled run gives; value takes the long out of it, both when ranking a run and for
// the final result.
template <class P, class Value>
long runBase(const zelbase::Apply<Base, P>& m, Value value) {
  // Each candidate run is ranked by how close its long is to 30.
  P p = Se::runSelectT(m, [value](const P& q) { return zelbase::IdentityV<int>{closeTo30(value(q))}; }).value;
  return value(p);
}

struct OnSelect {
  using M = Base;
  static long run(const zelbase::Apply<M, long>& m) {
    // Over Identity, the result already is the long.
    return runBase<long>(m, [](long r) { return r; });
  }
};
// Run peels the layer on top of Base and hands runBase a way to read the long from the result.
template <class M_, class Run>
struct Lifted {
  using M = M_;
  static long run(const zelbase::Apply<M, long>& m) { return Run{}(m); }
};
struct RunMaybe {
  long operator()(const auto& m) const {
    // The MaybeT result must be present; value() reads it.
    return runBase<std::optional<long>>(Mb::runMaybeT(m), [](const std::optional<long>& o) { return o.value(); });
  }
};
struct RunCont {
  long operator()(const auto& m) const {
    return runBase<long>(Ct::evalContT(m), [](long r) { return r; });
  }
};
struct RunExcept {
  long operator()(const auto& m) const {
    return runBase<zelbase::Either<int, long>>(Ex::runExceptT(m), [](const zelbase::Either<int, long>& e) { return e.fromRight(); });
  }
};
struct RunIdentity {
  long operator()(const auto& m) const {
    return runBase<long>(It::runIdentityT(m), [](long r) { return r; });
  }
};
struct RunReader {
  long operator()(const auto& m) const {
    return runBase<long>(Rd::runReaderT(m, 1), [](long r) { return r; });
  }
};
struct RunState {
  long operator()(const auto& m) const {
    // value is called for every ranked run as well as the final one, so each of them must keep the
    // state at 6.
    return runBase<std::pair<long, int>>(runStateT(m, 6), [](const std::pair<long, int>& p) {
      EXPECT_EQ(p.second, 6);
      return p.first;
    });
  }
};
struct RunWriter {
  long operator()(const auto& m) const {
    return runBase<std::pair<long, std::string>>(runWriterT(m), [](const std::pair<long, std::string>& p) {
      // Each ranked run and the final one must have produced no output.
      EXPECT_EQ(p.second, "");
      return p.first;
    });
  }
};
struct RunRWS {
  long operator()(const auto& m) const {
    // Environment 1 and state 6; each run must keep the state and produce no output.
    return runBase<std::tuple<long, int, std::string>>(runRWST(m, 1, 6), [](const std::tuple<long, int, std::string>& t) {
      EXPECT_EQ(std::get<1>(t), 6);
      EXPECT_EQ(std::get<2>(t), "");
      return std::get<0>(t);
    });
  }
};
struct RunAccum {
  long operator()(const auto& m) const {
    // Starting from "acc"; the second part is the accumulation added, which must be empty.
    return runBase<std::pair<long, std::string>>(Ac::runAccumT(m, std::string("acc")), [](const std::pair<long, std::string>& p) {
      EXPECT_EQ(p.second, "");  // adds nothing
      return p.first;
    });
  }
};

using W = std::string;
using Stacks = ::testing::Types<
    OnSelect, Lifted<Mb::MaybeT<Base>, RunMaybe>, Lifted<Ct::ContT<long, Base>, RunCont>,
    Lifted<Ex::ExceptT<int, Base>, RunExcept>, Lifted<It::IdentityT<Base>, RunIdentity>,
    Lifted<Rd::ReaderT<int, Base>, RunReader>, Lifted<SL::StateT<int, Base>, RunState>,
    Lifted<SS::StateT<int, Base>, RunState>, Lifted<WC::WriterT<W, Base>, RunWriter>,
    Lifted<WL::WriterT<W, Base>, RunWriter>, Lifted<WS::WriterT<W, Base>, RunWriter>,
    Lifted<RC::RWST<int, W, int, Base>, RunRWS>, Lifted<RL::RWST<int, W, int, Base>, RunRWS>,
    Lifted<RS::RWST<int, W, int, Base>, RunRWS>, Lifted<Ac::AccumT<W, Base>, RunAccum>,
    Lifted<SE::LiftingSelect<SS::StateT<int, Base>, Base>, RunState>>;

template <class T>
class SelectProgram : public ::testing::Test {};
TYPED_TEST_SUITE(SelectProgram, Stacks);

TYPED_TEST(SelectProgram, ChoosesWithTheRankingOfTheSelectionLayer) {
  // Each stack must pick candidate 3, giving 30.
  EXPECT_EQ(TypeParam::run(program<typename TypeParam::M>()), 30);
}

TEST(Select, ChooserThatIgnoresTheRanking) {
  // This chooser returns 4 whatever ranking it is given.
  auto m = SE::select<Base, long>([](const Rank&) { return 4L; });
  for (int bias : {0, 1000}) {
    // The bias changes every rank, but the chooser ignores the ranks, so the result stays 4.
    EXPECT_EQ(Se::runSelectT(m, [bias](long c) { return zelbase::IdentityV<int>{bias - int(c)}; }).value, 4);
  }
}

// Through three layers the chooser still ranks with the selection layer underneath.
TEST(Select, DeepStack) {
  using M = SS::StateT<int, Rd::ReaderT<int, Base>>;
  // Running the state from 0 and the reader from 0 leaves a Base computation of the pair of value
  // and state.
  auto b = Rd::runReaderT(SS::runStateT(program<M>(), 0), 0);
  // The ranking reads the value part of each pair.
  auto [r, s] = Se::runSelectT(b, [](const std::pair<long, int>& p) { return zelbase::IdentityV<int>{closeTo30(p.first)}; }).value;
  EXPECT_EQ(r, 30);
  // The state is still 0, since program never changes it.
  EXPECT_EQ(s, 0);
}

// SelectT over Identity has MonadSelect; the three types below do not.
static_assert(SE::HasMonadSelect<Base>);
static_assert(!SE::HasMonadSelect<Se::SelectT<int, zelbase::Maybe>>);
static_assert(!SE::HasMonadSelect<Se::SelectT<int, Base>>);
static_assert(!SE::HasMonadSelect<SS::StateT<int, Se::SelectT<int, zelbase::Maybe>>>);

}  // namespace
