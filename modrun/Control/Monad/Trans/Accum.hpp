#pragma once
// AccumT w m: accumulation so far -> m (result, addition). The accumulation can be read
// whole and extended, never replaced.

#include "modrun/Control/Monad/Trans/Class.hpp"

#include "zelbase/Internal/Functional.hpp"

namespace modrun::Control::Monad::Trans::Accum {

template <class W, class M>
using AccumT = Internal::Layer<Internal::AccumK<W>, M>;
template <class W, class M, class A>
using AccumTV = Internal::Layered<Internal::AccumK<W>, M, A>;

using Internal::runAccumT;

// The computation of f: accumulation so far -> m (result, addition).
template <class W, class M, class F>
[[nodiscard]] auto accumT(F f) {
  return Internal::accumTOf<W, M>(std::move(f));
}
// f applied to the inner computation of (result, addition); N is f's context.
template <class N, class F, class W, class M, class A>
[[nodiscard]] auto mapAccumT(F f, const AccumTV<W, M, A>& m) {
  return Internal::accumTOf<W, N>([f = std::move(f), m](const W& w) { return zelbase::invoke(f, runAccumT(m, w)); });
}

}  // namespace modrun::Control::Monad::Trans::Accum
