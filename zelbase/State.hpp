#pragma once
// StateOf<S>: computations that thread a state S. State<S, A> is a step S -> (A, S): the
// value first, then the new state. runState(m, s) gives that pair, evalState(m, s) the
// value, execState(m, s) the final state. Primitive steps: state<S>(f) (f: S -> (A, S)),
// getState<S>(), putState(s), modifyState<S>(f), getsState<S>(f).
//
// A State is an immutable, shared description of the computation: copying is one
// reference-count increment, and a value may be run on many threads at once (the client
// functions it holds are called as const). Running is strict: each step runs when the one
// before it has finished.
//
// The description is a tree of nodes (a primitive step, fmap, liftA2, bind) that run()
// walks with an explicit stack, so neither running nor freeing a computation recurses
// along its size: a chain of a million fmap's, a left fold of liftA2's over a long vector
// or a loop written as a recursion through bind all run in constant C++ stack. The values
// passed between nodes are boxed on the heap while the computation runs.

#include <type_traits>
#include <utility>
#include <vector>

#include "zelbase/Function.hpp"
#include "zelbase/Internal/Functional.hpp"
#include "zelbase/Internal/Memory.hpp"
#include "zelbase/Functor.hpp"
#include "zelbase/Ref.hpp"
#include "zelbase/Unit.hpp"

namespace zelbase {

namespace detail {

// A value of any type passed between the nodes of a running State computation.
struct StateBox {
  virtual ~StateBox() = default;
};
template <class A>
struct StateBoxOf final : StateBox {
  explicit StateBoxOf(A a) : value(std::move(a)) {}
  A value;
};
using StateValue = Box<StateBox>;

template <class A>
[[nodiscard]] StateValue boxState(A a) {
  return makeBox<StateBoxOf<A>>(std::move(a));
}
template <class A>
[[nodiscard]] A&& unboxState(const StateValue& v) noexcept {
  return std::move(static_cast<StateBoxOf<A>&>(*v).value);
}

template <class S>
struct StateNode : RefCounted {
  enum class Kind { Step,
                    Map,
                    Lift2,
                    Bind };

  Kind kind;
  Ref<StateNode> first;  // Map, Lift2, Bind: the computation that runs first
  Ref<StateNode> second;  // Lift2: the computation that runs second
  zelbase::Function<std::pair<StateValue, S>(S)> step;  // Step
  zelbase::Function<StateValue(StateValue)> map;  // Map
  zelbase::Function<StateValue(StateValue, StateValue)> lift2;  // Lift2
  zelbase::Function<Ref<StateNode>(StateValue)> bind;  // Bind

  explicit StateNode(Kind k) : kind(k) {}
};

// Runs the computation `root` from state s; the value stays boxed. The explicit stack
// holds the nodes still waiting for a value; a node made by a continuation lives only
// as long as it is running.
template <class S>
[[nodiscard]] std::pair<StateValue, S> runStateNode(Ref<StateNode<S>> root, S s) {
  using Node = StateNode<S>;
  struct Frame {
    Ref<Node> node;  // a Map, Lift2 or Bind node
    StateValue left;  // Lift2: the first value, once the first computation has run
    bool leftDone;
  };
  std::vector<Frame> stack;
  Ref<Node> cur = std::move(root);
  StateValue v;
  for (;;) {
    // Descend to the first primitive step.
    while (cur->kind != Node::Kind::Step) {
      Ref<Node> next = cur->first;
      stack.push_back({std::move(cur), nullptr, false});
      cur = std::move(next);
    }
    auto r = cur->step(std::move(s));
    v = std::move(r.first);
    s = std::move(r.second);
    cur.reset();
    // Ascend until a computation remains to run.
    while (!stack.empty() && !cur) {
      Frame& f = stack.back();
      switch (f.node->kind) {
        case Node::Kind::Map:
          v = f.node->map(std::move(v));
          stack.pop_back();
          break;
        case Node::Kind::Lift2:
          if (!f.leftDone) {
            f.left = std::move(v);
            f.leftDone = true;
            cur = f.node->second;
          } else {
            v = f.node->lift2(std::move(f.left), std::move(v));
            stack.pop_back();
          }
          break;
        case Node::Kind::Bind: {
          Ref<Node> next = f.node->bind(std::move(v));
          stack.pop_back();  // a continuation is a tail call: nothing waits for it here
          cur = std::move(next);
          break;
        }
        case Node::Kind::Step:
          stack.pop_back();  // never pushed
          break;
      }
    }
    if (!cur) return {std::move(v), std::move(s)};
  }
}

}  // namespace detail

template <class S, class A>
class State {
public:
  using state_type = S;
  using value_type = A;

  // The computation of f: S -> (A, S).
  template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, State> &&
             std::is_invocable_r_v<std::pair<A, S>, const F&, S&&>)
  explicit State(F f) : node_(makeRef<Node>(Node::Kind::Step)) {
    node_->step = [f = std::move(f)](S s) {
      std::pair<A, S> r = zelbase::invoke(f, std::move(s));
      return std::pair<detail::StateValue, S>(detail::boxState<A>(std::move(r.first)), std::move(r.second));
    };
  }

  // Runs the computation from state s: (value, final state).
  [[nodiscard]] std::pair<A, S> run(S s) const {
    auto r = detail::runStateNode<S>(node_, std::move(s));
    return {A(detail::unboxState<A>(r.first)), std::move(r.second)};
  }

private:
  using Node = detail::StateNode<S>;
  template <class>
  friend struct Functor;
  template <class>
  friend struct Applicative;
  template <class>
  friend struct Monad;
  template <class, class>
  friend class State;

  explicit State(Ref<Node> n) : node_(std::move(n)) {}
  [[nodiscard]] static Ref<Node> nodeOf(const State& m) { return m.node_; }

  Ref<Node> node_;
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
[[nodiscard]] std::pair<A, S> runState(const State<S, A>& m, S s) {
  return m.run(std::move(s));
}
template <class S, class A>
[[nodiscard]] A evalState(const State<S, A>& m, S s) {
  return m.run(std::move(s)).first;
}
template <class S, class A>
[[nodiscard]] S execState(const State<S, A>& m, S s) {
  return m.run(std::move(s)).second;
}

// The computation f: S -> (A, S).
template <class S, class F>
[[nodiscard]] auto state(F f) {
  using P = std::remove_cvref_t<std::invoke_result_t<const F&, S&&>>;
  using A = typename P::first_type;
  return State<S, A>(std::move(f));
}
// The current state as the value.
template <class S>
[[nodiscard]] State<S, S> getState() {
  return State<S, S>([](S s) { return std::pair<S, S>(s, std::move(s)); });
}
// f of the current state as the value.
template <class S, class F>
[[nodiscard]] auto getsState(F f) {
  using A = std::remove_cvref_t<std::invoke_result_t<const F&, const S&>>;
  return State<S, A>([f = std::move(f)](S s) {
    A a = zelbase::invoke(f, std::as_const(s));
    return std::pair<A, S>(std::move(a), std::move(s));
  });
}
// Replaces the state by s.
template <class S>
[[nodiscard]] State<std::remove_cvref_t<S>, Unit> putState(S&& s) {
  using T = std::remove_cvref_t<S>;
  return State<T, Unit>([s = T(std::forward<S>(s))](T) { return std::pair<Unit, T>(unit, s); });
}
// Replaces the state by f of it.
template <class S, class F>
[[nodiscard]] State<S, Unit> modifyState(F f) {
  return State<S, Unit>([f = std::move(f)](S s) { return std::pair<Unit, S>(unit, zelbase::invoke(f, std::move(s))); });
}

template <class S>
struct Functor<StateOf<S>> : FunctorDefaults<Functor<StateOf<S>>> {
  template <class F, class FA>
  [[nodiscard]] static auto fmap(F&& f, FA&& fa) {
    using A = ContextValue<FA>;
    using B = detail::CallResult<F, A&&>;
    auto n = makeRef<detail::StateNode<S>>(detail::StateNode<S>::Kind::Map);
    n->first = State<S, A>::nodeOf(fa);
    n->map = [f = std::forward<F>(f)](detail::StateValue v) {
      return detail::boxState<B>(zelbase::invoke(f, detail::unboxState<A>(v)));
    };
    return State<S, B>(std::move(n));
  }
};

template <class S>
struct Applicative<StateOf<S>> : ApplicativeDefaults<Applicative<StateOf<S>>> {
  template <class A>
  [[nodiscard]] static State<S, std::remove_cvref_t<A>> pure(A&& a) {
    using T = std::remove_cvref_t<A>;
    return State<S, T>([a = T(std::forward<A>(a))](S s) { return std::pair<T, S>(a, std::move(s)); });
  }
  // Runs fa, then fb on the state fa left.
  template <class F, class FA, class FB>
  [[nodiscard]] static auto liftA2(F&& f, FA&& fa, FB&& fb) {
    using A = ContextValue<FA>;
    using B = ContextValue<FB>;
    using C = detail::CallResult<F, A&&, B&&>;
    auto n = makeRef<detail::StateNode<S>>(detail::StateNode<S>::Kind::Lift2);
    n->first = State<S, A>::nodeOf(fa);
    n->second = State<S, B>::nodeOf(fb);
    n->lift2 = [f = std::forward<F>(f)](detail::StateValue a, detail::StateValue b) {
      return detail::boxState<C>(zelbase::invoke(f, detail::unboxState<A>(a), detail::unboxState<B>(b)));
    };
    return State<S, C>(std::move(n));
  }
  // Runs fa, then continues with fb (a tail call: loops through then run in constant space).
  template <class FA, class FB>
  [[nodiscard]] static auto then(FA&& fa, FB&& fb) {
    using B = ContextValue<FB>;
    return Monad<StateOf<S>>::bind(std::forward<FA>(fa), [mb = State<S, B>(std::forward<FB>(fb))](auto&&) { return mb; });
  }
};

template <class S>
struct Monad<StateOf<S>> : MonadDefaults<Monad<StateOf<S>>> {
  // Runs ma, then mb on the state ma left.
  template <class MA, class MB>
  [[nodiscard]] static auto then(MA&& ma, MB&& mb) {
    return Applicative<StateOf<S>>::then(std::forward<MA>(ma), std::forward<MB>(mb));
  }
  // Runs ma, then k(a) on the state ma left.
  template <class MA, class K>
  [[nodiscard]] static auto bind(MA&& ma, K&& k) {
    using A = ContextValue<MA>;
    using R = detail::CallResult<K, A&&>;
    static_assert(std::is_same_v<ContextTag<R>, StateOf<S>>, "bind: the continuation must give a State of the same state");
    auto n = makeRef<detail::StateNode<S>>(detail::StateNode<S>::Kind::Bind);
    n->first = State<S, A>::nodeOf(ma);
    n->bind = [k = std::forward<K>(k)](detail::StateValue v) {
      R next = zelbase::invoke(k, detail::unboxState<A>(v));
      return R::nodeOf(next);
    };
    return R(std::move(n));
  }
};

}  // namespace zelbase
