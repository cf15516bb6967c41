#pragma once
// RWST r w s m: (environment, state) -> m (result, state, output), the variant
// that passes the output so far into every step and computes each total when its step runs.

#include "modrun/Control/Monad/Trans/Class.hpp"

namespace modrun::Control::Monad::Trans::RWS::CPS {

template <class R, class W, class S, class M>
using RWST = Internal::Layer<Internal::RWSK<R, W, S, Internal::Output::Passed>, M>;
template <class R, class W, class S, class M, class A>
using RWSTV = Internal::Layered<Internal::RWSK<R, W, S, Internal::Output::Passed>, M, A>;

using Internal::evalRWST;
using Internal::execRWST;
using Internal::runRWST;

// The computation of f: (environment, state) -> m (result, state, output).
template <class R, class W, class S, class M, class F>
[[nodiscard]] auto rwsT(F f) {
  return Internal::rwsTOf<R, W, S, Internal::Output::Passed, M>(std::move(f));
}

}  // namespace modrun::Control::Monad::Trans::RWS::CPS
