// The accumulation capability: one program written against MonadAccum, run on the
// accumulation layer over Identity and through every layer stacked on it; defaults.

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <utility>

#include "Stacks.hpp"
#include "modrun/Control/Monad/Accum.hpp"

namespace {

using namespace modrun_test;
namespace AC = modrun::Control::Monad::Accum;
using zelbase::Unit;
using W = std::string;

// w <- look; add "x"; r <- accum (\w -> (length w, "y")); l <- looks length
// From "ab": 2 * 100 + 3 * 10 + 4; the addition "xy".
template <class M>
zelbase::Apply<M, long> program() {
  using zelbase::Monad;
  auto rest = Monad<M>::then(AC::add<M>(W("x")), AC::accum<M>([](const W& w) { return std::pair<long, W>(long(w.size()), "y"); }));
  return Monad<M>::bind(AC::look<M>(), [rest](const W& w) {
    return Monad<M>::bind(rest, [w](long r) {
      return zelbase::fmap([w, r](std::size_t l) { return long(w.size()) * 100 + r * 10 + long(l); },
                           AC::looks<M>([](const W& x) { return x.size(); }));
    });
  });
}

using Base = Ac::AccumT<W, Identity>;
// The result, checking the addition made to the accumulation underneath.
long runBase(const zelbase::Apply<Base, long>& m) {
  auto [a, added] = Ac::runAccumT(m, W("ab")).value;
  EXPECT_EQ(added, "xy");
  return a;
}

struct OnAccum {
  using M = Base;
  static long run(const zelbase::Apply<M, long>& m) { return runBase(m); }
};
template <class M_, class Peel>
struct Lifted {
  using M = M_;
  static long run(const zelbase::Apply<M, long>& m) { return runBase(Peel{}(m)); }
};
struct PeelCont {
  auto operator()(const auto& m) const { return Ct::evalContT(m); }
};
struct PeelRWS {
  auto operator()(const auto& m) const {
    return zelbase::fmap(
        [](const std::tuple<long, int, W>& t) {
          EXPECT_EQ(std::get<1>(t), 6);   // the state unchanged
          EXPECT_EQ(std::get<2>(t), "");  // the output unchanged
          return std::get<0>(t);
        },
        runRWST(m, 1, 6));
  }
};
struct PeelReader {
  auto operator()(const auto& m) const { return Rd::runReaderT(m, 1); }
};
struct PeelSelect {
  auto operator()(const auto& m) const {
    return Se::runSelectT(m, [](long) { return zelbase::Applicative<Base>::pure(0); });
  }
};
struct PeelState {
  auto operator()(const auto& m) const {
    return zelbase::fmap(
        [](const std::pair<long, int>& p) {
          EXPECT_EQ(p.second, 6);
          return p.first;
        },
        runStateT(m, 6));
  }
};
struct PeelWriterAddsNothing {
  auto operator()(const auto& m) const {
    return zelbase::fmap(
        [](const std::pair<long, W>& p) {
          EXPECT_EQ(p.second, "");
          return p.first;
        },
        runWriterT(m));
  }
};

using Stacks = ::testing::Types<
    OnAccum, Lifted<Mb::MaybeT<Base>, PeelMaybe>, Lifted<Ct::ContT<long, Base>, PeelCont>,
    Lifted<Ex::ExceptT<int, Base>, PeelExcept>, Lifted<It::IdentityT<Base>, PeelIdentity>,
    Lifted<RC::RWST<int, W, int, Base>, PeelRWS>, Lifted<RL::RWST<int, W, int, Base>, PeelRWS>,
    Lifted<RS::RWST<int, W, int, Base>, PeelRWS>, Lifted<Rd::ReaderT<int, Base>, PeelReader>,
    Lifted<Se::SelectT<int, Base>, PeelSelect>, Lifted<SL::StateT<int, Base>, PeelState>,
    Lifted<SS::StateT<int, Base>, PeelState>, Lifted<WC::WriterT<W, Base>, PeelWriterAddsNothing>,
    Lifted<WL::WriterT<W, Base>, PeelWriterAddsNothing>, Lifted<WS::WriterT<W, Base>, PeelWriterAddsNothing>,
    Lifted<AC::LiftingAccum<SS::StateT<int, Base>, Base>, PeelState>>;

template <class T>
class AccumProgram : public ::testing::Test {};
TYPED_TEST_SUITE(AccumProgram, Stacks);

TYPED_TEST(AccumProgram, LooksAddsAndAccumulates) { EXPECT_EQ(TypeParam::run(program<typename TypeParam::M>()), 234); }

// look through three layers yields the accumulation of the layer underneath at that point.
TEST(Accum, LookThroughADeepStack) {
  using M = Rd::ReaderT<int, SS::StateT<int, Base>>;
  using zelbase::Monad;
  auto m = Monad<M>::then(AC::add<M>(W("c")), AC::look<M>());
  auto [p, added] = Ac::runAccumT(SS::runStateT(Rd::runReaderT(m, 0), 0), W("ab")).value;
  EXPECT_EQ(p.first, "abc");
  EXPECT_EQ(added, "c");
}

// An accumulation layer over another context, and any layer over it, has none.
static_assert(AC::HasMonadAccum<Base>);
static_assert(!AC::HasMonadAccum<Ac::AccumT<W, zelbase::Maybe>>);
static_assert(!AC::HasMonadAccum<Ac::AccumT<W, Rd::ReaderT<int, Identity>>>);
static_assert(!AC::HasMonadAccum<SS::StateT<int, Ac::AccumT<W, zelbase::Maybe>>>);
static_assert(!AC::HasMonadAccum<Ac::AccumT<W, Base>>);

}  // namespace

// Implementations over the plain state context with the accumulation as state: one
// supplies only accum, the other only look and add.
namespace {
struct AccumOnly {
  template <class A>
  using apply = zelbase::State<W, A>;
};
struct LookAdd {
  template <class A>
  using apply = zelbase::State<W, A>;
};
}  // namespace

template <>
struct zelbase::Functor<AccumOnly> : Functor<zelbase::StateOf<W>> {};
template <>
struct zelbase::Applicative<AccumOnly> : Applicative<zelbase::StateOf<W>> {};
template <>
struct zelbase::Monad<AccumOnly> : Monad<zelbase::StateOf<W>> {};
template <>
struct zelbase::Functor<LookAdd> : Functor<zelbase::StateOf<W>> {};
template <>
struct zelbase::Applicative<LookAdd> : Applicative<zelbase::StateOf<W>> {};
template <>
struct zelbase::Monad<LookAdd> : Monad<zelbase::StateOf<W>> {};

template <>
struct modrun::Control::Monad::Accum::MonadAccum<AccumOnly> : MonadAccumDefaults<MonadAccum<AccumOnly>, AccumOnly, W> {
  template <class F>
  static auto accum(F f) {
    return zelbase::state<W>([f](W w) {
      auto [r, v] = f(w);
      return std::pair(r, w + v);
    });
  }
};

namespace {
int lookCalls = 0;
}  // namespace

template <>
struct modrun::Control::Monad::Accum::MonadAccum<LookAdd> : MonadAccumDefaults<MonadAccum<LookAdd>, LookAdd, W> {
  static auto look() {
    return zelbase::state<W>([](W w) {
      ++lookCalls;
      return std::pair(w, w);
    });
  }
  static auto add(W x) {
    return zelbase::state<W>([x](W w) { return std::pair(zelbase::unit, w + x); });
  }
};

namespace {

TEST(Accum, DefaultsBehaveAsTheNativeOperations) {
  {
    using M = AccumOnly;
    auto m = zelbase::Monad<M>::bind(AC::look<M>(), [](const W& w) { return zelbase::Monad<M>::then(AC::add<M>(W("!")), zelbase::Applicative<M>::pure(w)); });
    EXPECT_EQ(zelbase::runState(m, W("ab")), (std::pair<W, W>("ab", "ab!")));
  }
  {
    using M = LookAdd;
    int calls = 0;
    auto m = AC::accum<M>([&calls](const W& w) {
      EXPECT_EQ(lookCalls, 1);  // f runs after the look, never before
      ++calls;
      return std::pair<std::size_t, W>(w.size(), "+");
    });
    lookCalls = 0;
    EXPECT_EQ(zelbase::runState(m, W("abc")), (std::pair<std::size_t, W>(3, "abc+")));
    EXPECT_EQ(calls, 1);
  }
}

}  // namespace
