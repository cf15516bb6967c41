#pragma once
// StateT s m: state -> m (result, state), the variant whose transitions are computed when their
// result or new state is first needed (a state never demanded is never computed).

#include "modrun/Control/Monad/Trans/Class.hpp"

namespace modrun::Control::Monad::Trans::State::Lazy {

// The context (tag) and the type of its computations.
template <class S, class M>
using StateT = Internal::Layer<Internal::StateK<S, false>, M>;
template <class S, class M, class A>
using StateTV = Internal::Layered<Internal::StateK<S, false>, M, A>;
// Over the identity context.
template <class S>
using State = StateT<S, zelbase::Identity>;
template <class S, class A>
using StateV = StateTV<S, zelbase::Identity, A>;

using Internal::evalStateT;
using Internal::execStateT;
using Internal::runStateT;

// The computation of f: state -> m (result, new state).
template <class S, class M, class F>
[[nodiscard]] auto stateT(F f) {
  return Internal::stateTOf<S, false, M>(std::move(f));
}
// f applied to the inner computation of (result, final state); N is f's context.
template <class N, class F, class S, class M, class A>
[[nodiscard]] auto mapStateT(F f, const StateTV<S, M, A>& m) {
  return Internal::mapStateT<N>(std::move(f), m);
}

// The state transition f: state -> (result, new state).
template <class S, class M, class F>
[[nodiscard]] auto state(F f) {
  return Internal::stateOp<Internal::StateK<S, false>, M>(std::move(f));
}
template <class S, class M>
[[nodiscard]] auto get() {
  return Internal::getOp<Internal::StateK<S, false>, M>();
}
template <class M, class S>
[[nodiscard]] auto put(S s) {
  return Internal::putOp<Internal::StateK<S, false>, M>(zelbase::Lazy<S>(std::move(s)));
}

template <class S, class A>
[[nodiscard]] std::pair<A, S> runState(const StateV<S, A>& m, S s) {
  return runStateT(m, std::move(s)).value;
}
template <class S, class A>
[[nodiscard]] A evalState(const StateV<S, A>& m, S s) {
  return evalStateT(m, std::move(s)).value;
}
template <class S, class A>
[[nodiscard]] S execState(const StateV<S, A>& m, S s) {
  return execStateT(m, std::move(s)).value;
}

}  // namespace modrun::Control::Monad::Trans::State::Lazy
