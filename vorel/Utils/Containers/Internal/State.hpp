#pragma once
// The state-passing step State<S, A>: a function from a state to the pair (new state,
// result). The state comes FIRST in the pair and the result SECOND; every operation here
// follows that order.
//
// The result component is a zelbase::Lazy<A>: pure gives a ready value, and fmap, ap and
// liftA2 store their applications deferred, so a failing combining function surfaces
// only when the result is used. The state is passed on as it is; a client that wants a
// deferred state uses S = zelbase::Lazy<X>. The first step always runs before the second,
// and the state flows from the first into the second.
//
// A step is held behind a shared pointer, so copying a composed step is one count.
// Running a composed step recurses along the nesting of its composition (bind inside
// bind ...); callers compose along balanced shapes, so that depth stays logarithmic.

#include <type_traits>
#include <utility>

#include "zelbase/Function.hpp"
#include "zelbase/Internal/Functional.hpp"
#include "zelbase/Internal/Memory.hpp"
#include "zelbase/Lazy.hpp"

namespace vorel::Utils::Containers::Internal::State {

template <class S, class A>
class State {
public:
  using state_type = S;
  using value_type = A;
  using Result = std::pair<S, zelbase::Lazy<A>>;
  using Function = zelbase::Function<Result(S)>;

  // The step whose function is f: S -> (S, A) or (S, Lazy<A>).
  template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, State> && std::is_invocable_v<F&, S>)
  explicit State(F f)
      : run_(zelbase::detail::makeShared<const Function>([f = std::move(f)](S s) mutable -> Result {
          auto r = zelbase::invoke(f, std::move(s));
          return Result(std::move(r.first), std::move(r.second));
        })) {}

  // Runs the step from the state s.
  Result operator()(S s) const { return (*run_)(std::move(s)); }

  // The step's function.
  const Function& runState() const noexcept { return *run_; }

private:
  zelbase::detail::Shared<const Function> run_;
};

// The step's function.
template <class S, class A>
[[nodiscard]] const typename State<S, A>::Function& runState(const State<S, A>& m) noexcept {
  return m.runState();
}

// Runs the step from the initial state and gives its RESULT (the second component); the
// final state is dropped.
template <class S, class A>
[[nodiscard]] zelbase::Lazy<A> execState(const State<S, A>& m, S s) {
  return m(std::move(s)).second;
}

// (s, x): the state unchanged.
template <class S, class A>
[[nodiscard]] State<S, std::remove_cvref_t<A>> pure(A&& x) {
  using V = std::remove_cvref_t<A>;
  return State<S, V>([x = zelbase::Lazy<V>(std::forward<A>(x))](S s) {
    return std::pair<S, zelbase::Lazy<V>>(std::move(s), x);
  });
}
template <class S, class A>
[[nodiscard]] State<S, std::remove_cvref_t<A>> return_(A&& x) {
  return pure<S>(std::forward<A>(x));
}

// Runs m giving (s1, x) and gives (s1, f x), f x deferred.
template <class F, class S, class A>
[[nodiscard]] auto fmap(F f, const State<S, A>& m) {
  using B = std::remove_cvref_t<std::invoke_result_t<F&, const A&>>;
  return State<S, B>([f = std::move(f), m](S s) {
    auto [s1, x] = m(std::move(s));
    return std::pair<S, zelbase::Lazy<B>>(std::move(s1), zelbase::Lazy<B>::apply(f, std::move(x)));
  });
}

// `<$`: runs m giving (s1, x) and gives (s1, y).
template <class B, class S, class A>
[[nodiscard]] State<S, std::remove_cvref_t<B>> replace(B&& y, const State<S, A>& m) {
  using V = std::remove_cvref_t<B>;
  return State<S, V>([y = zelbase::Lazy<V>(std::forward<B>(y)), m](S s) {
    return std::pair<S, zelbase::Lazy<V>>(m(std::move(s)).first, y);
  });
}

// `<*>`: runs mf from s giving (s1, f), then mx from s1 giving (s2, x); gives (s2, f x),
// f x deferred.
template <class S, class F, class A>
[[nodiscard]] auto ap(const State<S, F>& mf, const State<S, A>& mx) {
  using B = std::remove_cvref_t<std::invoke_result_t<const F&, const A&>>;
  return State<S, B>([mf, mx](S s) {
    auto [s1, f] = mf(std::move(s));
    auto [s2, x] = mx(std::move(s1));
    return std::pair<S, zelbase::Lazy<B>>(
        std::move(s2),
        zelbase::Lazy<B>::apply([](const F& g, const A& a) { return zelbase::invoke(g, a); }, std::move(f),
                                std::move(x)));
  });
}

// Runs m1 giving (s1, x), then m2 from s1 giving (s2, y); gives (s2, f x y), deferred.
template <class F, class S, class A, class B>
[[nodiscard]] auto liftA2(F f, const State<S, A>& m1, const State<S, B>& m2) {
  using C = std::remove_cvref_t<std::invoke_result_t<F&, const A&, const B&>>;
  return State<S, C>([f = std::move(f), m1, m2](S s) {
    auto [s1, x] = m1(std::move(s));
    auto [s2, y] = m2(std::move(s1));
    return std::pair<S, zelbase::Lazy<C>>(std::move(s2),
                                          zelbase::Lazy<C>::apply(f, std::move(x), std::move(y)));
  });
}

// `*>` (also `>>`): runs m1, drops its result, and gives exactly what m2 gives.
template <class S, class A, class B>
[[nodiscard]] State<S, B> then(const State<S, A>& m1, const State<S, B>& m2) {
  return State<S, B>([m1, m2](S s) { return m2(m1(std::move(s)).first); });
}

// `<*`: runs m1 giving (s1, x), then m2 from s1 giving (s2, y); gives (s2, x).
template <class S, class A, class B>
[[nodiscard]] State<S, A> before(const State<S, A>& m1, const State<S, B>& m2) {
  return State<S, A>([m1, m2](S s) {
    auto [s1, x] = m1(std::move(s));
    return std::pair<S, zelbase::Lazy<A>>(m2(std::move(s1)).first, std::move(x));
  });
}

namespace detail {
template <class T>
struct IsState : std::false_type {};
template <class S, class A>
struct IsState<State<S, A>> : std::true_type {};

// k applied to the result: a k that accepts the cell gets it unforced; otherwise it gets
// the forced value.
template <class K, class A>
auto callWithResult(K& k, const zelbase::Lazy<A>& x) {
  if constexpr (std::is_invocable_v<K&, const zelbase::Lazy<A>&>) {
    return zelbase::invoke(k, x);
  } else {
    return zelbase::invoke(k, x.force());
  }
}
}  // namespace detail

// `>>=`: runs m giving (s1, x), then gives exactly what the step k x gives from s1.
template <class S, class A, class K>
[[nodiscard]] auto bind(const State<S, A>& m, K k) {
  using R = std::remove_cvref_t<decltype(detail::callWithResult(k, std::declval<const zelbase::Lazy<A>&>()))>;
  static_assert(detail::IsState<R>::value, "bind: the continuation must give a State");
  return R([m, k = std::move(k)](S s) mutable {
    auto [s1, x] = m(std::move(s));
    return detail::callWithResult(k, x)(std::move(s1));
  });
}

}  // namespace vorel::Utils::Containers::Internal::State
