// The accumulation capability: one program written against MonadAccum, run on the
// accumulation layer over Identity and through every layer stacked on it; defaults.

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "Stacks.hpp"
#include "Support.hpp"
#include "modrun/Control/Monad/Accum.hpp"
#include "modrun/Control/Monad/State/Class.hpp"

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
          EXPECT_EQ(std::get<1>(t), 6);  // the state unchanged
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

// An implementation that supplies look, add and the deferred addLazy, over the lazy state
// layer with the accumulation as its state: the default accum is one look and one add,
// and its function runs only when its result or the accumulation is used.
namespace {
using LazyBase = SL::StateT<W, Identity>;
struct LookAddDeferred {
  template <class A>
  using apply = zelbase::Apply<LazyBase, A>;
};
std::vector<std::string> accumLog;
}  // namespace

template <>
struct zelbase::Functor<LookAddDeferred> : Functor<LazyBase> {};
template <>
struct zelbase::Applicative<LookAddDeferred> : Applicative<LazyBase> {};
template <>
struct zelbase::Monad<LookAddDeferred> : Monad<LazyBase> {};

template <>
struct modrun::Control::Monad::Accum::MonadAccum<LookAddDeferred>
    : MonadAccumDefaults<MonadAccum<LookAddDeferred>, LookAddDeferred, W> {
  using SC = modrun::Control::Monad::State::Class::MonadState<LazyBase>;
  // Each operation notes its name when it runs.
  template <class Next>
  static auto noted(std::string name, Next next) {
    return zelbase::Monad<LazyBase>::bind(zelbase::Applicative<LazyBase>::pure(zelbase::unit),
                                          [name, next](const zelbase::Unit&) {
                                            accumLog.push_back(name);
                                            return next;
                                          });
  }
  static auto look() { return noted("look", SC::get()); }
  static auto add(W x) {
    return noted("add", SC::modifyDeferred([x](const W& w) { return w + x; }));
  }
  static auto addLazy(zelbase::Lazy<W> x) {
    return noted("add", SC::modifyDeferred([x](const W& w) { return w + x.force(); }));
  }
};

namespace {

TEST(Accum, DefaultAccumDefersItsFunction) {
  using M = LookAddDeferred;
  auto f = [](const W& w) {
    accumLog.push_back("f");
    if (w.empty()) throw Boom();
    return std::pair<std::size_t, W>(w.size(), "+");
  };
  auto unused = zelbase::Monad<M>::then(AC::accum<M>(f), zelbase::Applicative<M>::pure(5));
  accumLog.clear();
  EXPECT_EQ(SL::evalState(unused, W("ab")), 5);
  EXPECT_EQ(accumLog, (std::vector<std::string>{"look", "add"}));
  // A failing function fails only when its addition is used.
  EXPECT_EQ(SL::evalState(unused, W()), 5);
  EXPECT_THROW((void)SL::execState(unused, W()), Boom);
  accumLog.clear();
  EXPECT_EQ(SL::execState(unused, W("ab")), "ab+");
  EXPECT_EQ(accumLog, (std::vector<std::string>{"look", "add", "f"}));
  // Result and addition come from one application.
  auto used = zelbase::Monad<M>::bind(AC::accum<M>(f), [](std::size_t n) {
    return zelbase::Functor<M>::fmap([n](const W& w) { return std::to_string(n) + w; }, AC::look<M>());
  });
  accumLog.clear();
  EXPECT_EQ(SL::evalState(used, W("abc")), "3abc+");
  EXPECT_EQ(accumLog, (std::vector<std::string>{"look", "add", "f", "look"}));
}

// The native and lifted accumulations take a deferred addition as it is.
TEST(Accum, AddLazyKeepsTheAdditionDeferred) {
  int calls = 0;
  const auto x = zelbase::Lazy<W>::defer([&calls] {
    ++calls;
    return W("!");
  });
  using L = Rd::ReaderT<int, Base>;
  auto m = zelbase::Monad<L>::then(AC::MonadAccum<L>::addLazy(x), AC::look<L>());
  EXPECT_EQ(calls, 0);
  auto [w, added] = Ac::runAccumT(Rd::runReaderT(m, 0), W("ab")).value;
  EXPECT_EQ(w, "ab!");
  EXPECT_EQ(added, "!");
  EXPECT_EQ(calls, 1);
}

}  // namespace
