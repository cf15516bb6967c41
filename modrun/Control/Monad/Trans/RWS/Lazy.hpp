#pragma once
// RWST r w s m: (environment, state) -> m (result, state, output), the variant
// whose transitions and appends are computed when first needed.

#include "modrun/Control/Monad/Trans/Class.hpp"

namespace modrun::Control::Monad::Trans::RWS::Lazy {

template <class R, class W, class S, class M>
using RWST = Internal::Layer<Internal::RWSK<R, W, S, Internal::Output::Lazy>, M>;
template <class R, class W, class S, class M, class A>
using RWSTV = Internal::Layered<Internal::RWSK<R, W, S, Internal::Output::Lazy>, M, A>;

using Internal::evalRWST;
using Internal::execRWST;
using Internal::runRWST;

// The computation of f: (environment, state) -> m (result, state, output).
template <class R, class W, class S, class M, class F>
[[nodiscard]] auto rwsT(F f) {
  return Internal::rwsTOf<R, W, S, Internal::Output::Lazy, M>(std::move(f));
}

}  // namespace modrun::Control::Monad::Trans::RWS::Lazy
