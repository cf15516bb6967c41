#pragma once
// WriterT w m: m (result, output), the variant that passes the output so far
// into every step and computes each total when its step runs (a long run of appends leaves
// no chain of deferred work behind).

#include "modrun/Control/Monad/Trans/Class.hpp"

namespace modrun::Control::Monad::Trans::Writer::CPS {

template <class W, class M>
using WriterT = Internal::Layer<Internal::WriterK<W, Internal::Output::Passed>, M>;
template <class W, class M, class A>
using WriterTV = Internal::Layered<Internal::WriterK<W, Internal::Output::Passed>, M, A>;

using Internal::execWriterT;
using Internal::runWriterT;

// The computation of x: m (result, output).
template <class W, class X>
[[nodiscard]] auto writerT(X x) {
  return Internal::writerTOf<W, Internal::Output::Passed>(std::move(x));
}
template <class M, class W>
[[nodiscard]] auto tell(W w) {
  return Internal::tellOp<Internal::WriterK<W, Internal::Output::Passed>, M>(zelbase::Lazy<W>(std::move(w)));
}
// Appends p.second and yields p.first.
template <class M, class A, class W>
[[nodiscard]] auto writer(std::pair<A, W> p) {
  return Internal::writerOp<Internal::WriterK<W, Internal::Output::Passed>, M>(std::move(p));
}
// m's result paired with the output m produced.
template <class W, class M, class A>
[[nodiscard]] auto listen(const WriterTV<W, M, A>& m) {
  return Internal::listenOp(m);
}
// m yields (a, f): a, with f applied to m's output.
template <class W, class M, class A, class F>
[[nodiscard]] auto pass(const WriterTV<W, M, std::pair<A, F>>& m) {
  return Internal::passOp(m);
}

}  // namespace modrun::Control::Monad::Trans::Writer::CPS
