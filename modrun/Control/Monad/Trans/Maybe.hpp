#pragma once
// MaybeT m: m (optional result); an empty result stops the computation.

#include "modrun/Control/Monad/Trans/Class.hpp"

namespace modrun::Control::Monad::Trans::Maybe {

template <class M>
using MaybeT = Internal::Layer<Internal::MaybeK, M>;
template <class M, class A>
using MaybeTV = Internal::Layered<Internal::MaybeK, M, A>;

using Internal::runMaybeT;

// The computation of x: m (optional a).
template <class X>
[[nodiscard]] auto maybeT(X x) {
  return Internal::maybeTOf(std::move(x));
}
// The empty result.
template <class A, class M>
[[nodiscard]] auto nothing() {
  return Internal::throwOp<A, Internal::MaybeK, M>(zelbase::Lazy<zelbase::Unit>(zelbase::unit));
}

}  // namespace modrun::Control::Monad::Trans::Maybe
