#pragma once
// StateOf<S>: computations that thread a state S. State<S, A> is a step S -> (A, S): the
// value first, then the new state. runState(m, s) gives that pair, evalState(m, s) the
// value, execState(m, s) the final state. Primitive steps: state<S>(f) (f: S -> (A, S)),
// getState<S>(), putState(s), modifyState<S>(f), getsState<S>(f).
//
// A State is an immutable shared function: copying is one reference-count increment and a
// value may be run on many threads at once. Running is strict: each step runs when the
// one before it has finished.
//
// Running does not grow the C++ stack along a chain of continuations: bind(m, k) and
// then(m, n) run m and hand the continuation back to the runner's loop instead of
// calling it, so a loop written as a recursion through bind or then runs in constant
// stack. The left operand of bind, and both operands of liftA2 and ap, are run as nested
// calls; a computation nested to the left n deep needs n stack frames (traverseVector
// builds balanced trees, log2 n deep).

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <variant>

#include "base/Functor.hpp"
#include "base/Unit.hpp"

namespace base {

template <class S, class A>
class State {
public:
  using state_type = S;
  using value_type = A;
  // One step: the finished (value, state), or the computation to continue with and its
  // state.
  using Step = std::variant<std::pair<A, S>, std::pair<State, S>>;
  using StepFn = std::function<Step(S)>;

  // The computation of f: S -> (A, S).
  template <class F>
    requires std::is_invocable_r_v<std::pair<A, S>, const F&, S&&>
  explicit State(F f)
      : step_(std::make_shared<const StepFn>(
            [f = std::move(f)](S s) -> Step { return Step(std::in_place_index<0>, std::invoke(f, std::move(s))); })) {}

  // The computation of one step g: S -> Step.
  template <class G>
  static State fromStep(G g) {
    return State(std::make_shared<const StepFn>(std::move(g)));
  }

  // Runs the computation from state s: (value, final state).
  std::pair<A, S> run(S s) const {
    std::shared_ptr<const StepFn> current = step_;
    for (;;) {
      Step st = (*current)(std::move(s));
      if (st.index() == 0) return std::get<0>(std::move(st));
      auto& next = std::get<1>(st);
      current = std::move(next.first.step_);
      s = std::move(next.second);
    }
  }

private:
  explicit State(std::shared_ptr<const StepFn> step) : step_(std::move(step)) {}

  std::shared_ptr<const StepFn> step_;
};

template <class S>
struct StateOf {
  template <class A>
  using apply = State<S, A>;
};
template <class S, class A>
struct ContextOf<State<S, A>> {
  using type = StateOf<S>;
  using value = A;
};

template <class S, class A>
std::pair<A, S> runState(const State<S, A>& m, S s) {
  return m.run(std::move(s));
}
template <class S, class A>
A evalState(const State<S, A>& m, S s) {
  return m.run(std::move(s)).first;
}
template <class S, class A>
S execState(const State<S, A>& m, S s) {
  return m.run(std::move(s)).second;
}

// The computation f: S -> (A, S).
template <class S, class F>
auto state(F f) {
  using P = std::remove_cvref_t<std::invoke_result_t<F&, S&&>>;
  using A = typename P::first_type;
  return State<S, A>(std::move(f));
}
// The current state as the value.
template <class S>
State<S, S> getState() {
  return State<S, S>([](S s) { return std::pair<S, S>(s, std::move(s)); });
}
// f of the current state as the value.
template <class S, class F>
auto getsState(F f) {
  using A = std::remove_cvref_t<std::invoke_result_t<F&, const S&>>;
  return State<S, A>([f = std::move(f)](S s) {
    A a = std::invoke(f, std::as_const(s));
    return std::pair<A, S>(std::move(a), std::move(s));
  });
}
// Replaces the state by s.
template <class S>
State<std::remove_cvref_t<S>, Unit> putState(S&& s) {
  using T = std::remove_cvref_t<S>;
  return State<T, Unit>([s = T(std::forward<S>(s))](T) { return std::pair<Unit, T>(unit, s); });
}
// Replaces the state by f of it.
template <class S, class F>
State<S, Unit> modifyState(F f) {
  return State<S, Unit>([f = std::move(f)](S s) { return std::pair<Unit, S>(unit, std::invoke(f, std::move(s))); });
}

template <class S>
struct Functor<StateOf<S>> : FunctorDefaults<Functor<StateOf<S>>> {
  template <class F, class FA>
  static auto fmap(F&& f, FA&& fa) {
    using A = ContextValue<FA>;
    using B = detail::CallResult<F, A&&>;
    return State<S, B>([f = std::forward<F>(f), m = State<S, A>(std::forward<FA>(fa))](S s) {
      auto [a, s1] = m.run(std::move(s));
      B b = std::invoke(f, std::move(a));
      return std::pair<B, S>(std::move(b), std::move(s1));
    });
  }
};

template <class S>
struct Applicative<StateOf<S>> : ApplicativeDefaults<Applicative<StateOf<S>>> {
  template <class A>
  static State<S, std::remove_cvref_t<A>> pure(A&& a) {
    using T = std::remove_cvref_t<A>;
    return State<S, T>([a = T(std::forward<A>(a))](S s) { return std::pair<T, S>(a, std::move(s)); });
  }
  // Runs fa, then fb on the state fa left.
  template <class F, class FA, class FB>
  static auto liftA2(F&& f, FA&& fa, FB&& fb) {
    using A = ContextValue<FA>;
    using B = ContextValue<FB>;
    using C = detail::CallResult<F, A&&, B&&>;
    return State<S, C>([f = std::forward<F>(f), ma = State<S, A>(std::forward<FA>(fa)),
                        mb = State<S, B>(std::forward<FB>(fb))](S s) {
      auto [a, s1] = ma.run(std::move(s));
      auto [b, s2] = mb.run(std::move(s1));
      C c = std::invoke(f, std::move(a), std::move(b));
      return std::pair<C, S>(std::move(c), std::move(s2));
    });
  }
  // Runs fa, then continues with fb (in the runner's loop).
  template <class FA, class FB>
  static auto then(FA&& fa, FB&& fb) {
    using A = ContextValue<FA>;
    using B = ContextValue<FB>;
    using Step = typename State<S, B>::Step;
    return State<S, B>::fromStep(
        [ma = State<S, A>(std::forward<FA>(fa)), mb = State<S, B>(std::forward<FB>(fb))](S s) -> Step {
          S s1 = ma.run(std::move(s)).second;
          return Step(std::in_place_index<1>, mb, std::move(s1));
        });
  }
};

template <class S>
struct Monad<StateOf<S>> {
  // Runs ma, then continues with k(a) (in the runner's loop).
  template <class MA, class K>
  static auto bind(MA&& ma, K&& k) {
    using A = ContextValue<MA>;
    using R = detail::CallResult<K, A&&>;
    using Step = typename R::Step;
    return R::fromStep([m = State<S, A>(std::forward<MA>(ma)), k = std::forward<K>(k)](S s) -> Step {
      auto [a, s1] = m.run(std::move(s));
      return Step(std::in_place_index<1>, std::invoke(k, std::move(a)), std::move(s1));
    });
  }
  template <class MA, class MB>
  static auto then(MA&& ma, MB&& mb) {
    return Applicative<StateOf<S>>::then(std::forward<MA>(ma), std::forward<MB>(mb));
  }
  template <class MA, class MB>
  static auto seq(MA&& ma, MB&& mb) {
    return then(std::forward<MA>(ma), std::forward<MB>(mb));
  }
};

}  // namespace base
