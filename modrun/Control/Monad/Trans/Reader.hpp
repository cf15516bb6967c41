#pragma once
// ReaderT r m: environment -> m result.

#include "modrun/Control/Monad/Trans/Class.hpp"

namespace modrun::Control::Monad::Trans::Reader {

template <class R, class M>
using ReaderT = Internal::Layer<Internal::ReaderK<R>, M>;
template <class R, class M, class A>
using ReaderTV = Internal::Layered<Internal::ReaderK<R>, M, A>;

using Internal::runReaderT;
using Internal::withReaderT;

// The computation of f: environment -> m result.
template <class R, class M, class F>
[[nodiscard]] auto readerT(F f) {
  return Internal::readerTOf<R, M>(std::move(f));
}
// f of the environment.
template <class R, class M, class F>
[[nodiscard]] auto reader(F f) {
  return Internal::readerOp<Internal::ReaderK<R>, M>(std::move(f));
}
template <class R, class M>
[[nodiscard]] auto ask() {
  return Internal::askOp<Internal::ReaderK<R>, M>();
}
// m with the environment f(r).
template <class F, class R, class M, class A>
[[nodiscard]] auto local(F f, const ReaderTV<R, M, A>& m) {
  return Internal::localOp(std::move(f), m);
}

}  // namespace modrun::Control::Monad::Trans::Reader
