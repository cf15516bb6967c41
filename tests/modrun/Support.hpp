#pragma once
// Helpers for the capability tests: loops written as a recursion through bind.

#include <functional>
#include <memory>
#include <stdexcept>

#include "zelbase/Functor.hpp"
#include "zelbase/Unit.hpp"

namespace modrun_test {

// The length of the loops that show a computation runs in constant C++ stack: a million
// steps, a fifth of that under the address sanitizer (whose frames are larger, so a
// recursion along the loop would still overflow, and whose steps are sixty times slower).
#if defined(__SANITIZE_ADDRESS__)
inline constexpr long kLongLoop = 200000;
#else
inline constexpr long kLongLoop = 1000000;
#endif

// step, n times, each step bound to a continuation that builds the next.
template <class M, class Step>
zelbase::Apply<M, zelbase::Unit> repeatM(long n, Step step) {
  using R = zelbase::Apply<M, zelbase::Unit>;
  auto loop = std::make_shared<std::function<R(long)>>();
  *loop = [step, w = std::weak_ptr(loop)](long k) -> R {
    if (k == 0) return zelbase::Applicative<M>::pure(zelbase::unit);
    return zelbase::Monad<M>::bind(step, [k, l = w.lock()](const auto&) { return (*l)(k - 1); });
  };
  return (*loop)(n);
}

// step, n times, left-nested: ((step >> step) >> step) ...
template <class M, class Step>
zelbase::Apply<M, zelbase::Unit> repeatLeft(long n, Step step) {
  zelbase::Apply<M, zelbase::Unit> m = zelbase::Applicative<M>::pure(zelbase::unit);
  for (long i = 0; i < n; ++i) m = zelbase::Monad<M>::bind(m, [step](const zelbase::Unit&) { return step; });
  return m;
}

// step forever; only an escape of the context ends it.
template <class M, class Step>
zelbase::Apply<M, zelbase::Unit> forever(Step step) {
  using R = zelbase::Apply<M, zelbase::Unit>;
  auto loop = std::make_shared<std::function<R()>>();
  *loop = [step, w = std::weak_ptr(loop)]() -> R {
    return zelbase::Monad<M>::bind(step, [l = w.lock()](const auto&) { return (*l)(); });
  };
  return (*loop)();
}

struct Boom : std::runtime_error {
  Boom() : std::runtime_error("boom") {}
};

}  // namespace modrun_test
