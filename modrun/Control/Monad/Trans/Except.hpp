#pragma once
// ExceptT e m: m (Either e result); the first Left stops the computation.

#include "modrun/Control/Monad/Trans/Class.hpp"

#include "zelbase/Internal/Functional.hpp"

namespace modrun::Control::Monad::Trans::Except {

template <class E, class M>
using ExceptT = Internal::Layer<Internal::ExceptK<E>, M>;
template <class E, class M, class A>
using ExceptTV = Internal::Layered<Internal::ExceptK<E>, M, A>;

using Internal::runExceptT;

// The computation of x: m (Either e a).
template <class X>
[[nodiscard]] auto exceptT(X x) {
  return Internal::exceptTOf(std::move(x));
}
// Fails with e.
template <class A, class M, class E>
[[nodiscard]] auto throwE(E e) {
  return Internal::throwOp<A, Internal::ExceptK<E>, M>(zelbase::Lazy<E>(std::move(e)));
}
// m; when it fails with e, h(e).
template <class E, class M, class A, class H>
[[nodiscard]] auto catchE(const ExceptTV<E, M, A>& m, H h) {
  return Internal::catchOp(m, std::move(h));
}
// f applied to the inner computation of the either value; the result's context is the one f's result is in.
template <class F, class E, class M, class A>
[[nodiscard]] auto mapExceptT(F f, const ExceptTV<E, M, A>& m) {
  return exceptT(zelbase::invoke(f, runExceptT(m)));
}

}  // namespace modrun::Control::Monad::Trans::Except
