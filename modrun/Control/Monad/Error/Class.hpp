#pragma once
// MonadError<Tag>: a context in which a computation can fail with an error value and the
// failure can be handled.
//
//     using ErrorType = E;
//     throwError(e)          fails with e
//     catchError(act, h)     act; when it fails with e, h(e) instead
// Provided: optional values (Maybe, error type Unit), Either values (EitherOf<E>) and
// ExceptT natively; IdentityT, MaybeT, ReaderT, StateT (both), WriterT (all three), AccumT
// and RWST (all three) over a context that has one, by lifting. A lifted catchError runs
// the handler from the environment, state, output or accumulation that the catchError
// received: what the failed computation changed in them is discarded.
//
// Free functions: throwError<Tag>(e), catchError(act, h), liftEither<Tag>(x),
// tryError(act), withError(f, act), handleError(h, act), mapError<N>(f, act),
// modifyError<N>(f, act).

#include <optional>
#include <type_traits>
#include <utility>

#include "modrun/Control/Monad/Trans/Internal/Capability.hpp"
#include "zelbase/Internal/Functional.hpp"
#include "zelbase/Either.hpp"

namespace modrun::Control::Monad::Error::Class {

namespace T = modrun::Control::Monad::Trans;

template <class Tag>
struct MonadError {
  static constexpr bool missing = true;
};

template <class Tag>
concept HasMonadError = !requires { MonadError<Tag>::missing; };

template <>
struct MonadError<zelbase::Maybe> {
  using ErrorType = zelbase::Unit;
  template <class A = zelbase::Unit>
  [[nodiscard]] static std::optional<A> throwError(zelbase::Unit = zelbase::unit) {
    return std::nullopt;
  }
  template <class A, class H>
  [[nodiscard]] static std::optional<A> catchError(const std::optional<A>& act, H h) {
    if (act) return act;
    return zelbase::invoke(h, zelbase::unit);
  }
};

template <class E>
struct MonadError<zelbase::EitherOf<E>> {
  using ErrorType = E;
  template <class A = zelbase::Unit>
  [[nodiscard]] static zelbase::Either<E, A> throwError(E e) {
    return zelbase::Either<E, A>::left(std::move(e));
  }
  template <class A, class H>
  [[nodiscard]] static zelbase::Either<E, A> catchError(const zelbase::Either<E, A>& act, H h) {
    if (act.isLeft()) return zelbase::invoke(h, act.fromLeft());
    return act;
  }
};

// ExceptT (and the failure of MaybeT, whose error is the unit value).
template <class K, class M>
struct NativeError {
  using ErrorType = typename K::Err;
  template <class A = zelbase::Unit>
  [[nodiscard]] static auto throwError(ErrorType e) {
    return T::Internal::throwOp<A, K, M>(zelbase::Lazy<ErrorType>(std::move(e)));
  }
  template <class A, class H>
  [[nodiscard]] static auto catchError(T::Internal::Layered<K, M, A> act, H h) {
    return T::Internal::catchOp(std::move(act), std::move(h));
  }
};

// Through a register-based layer: throwError lifted; catchError runs the inner catchError
// on the layer's inner computation, the handler starting from the registers at entry.
template <class K, class M>
struct LiftedError {
  using Inner = MonadError<M>;
  using ErrorType = typename Inner::ErrorType;
  using Lift = T::Internal::MonadTrans<T::Internal::Layer<K, M>>;

  template <class A = zelbase::Unit>
  [[nodiscard]] static auto throwError(ErrorType e) {
    return Lift::lift(Inner::template throwError<A>(std::move(e)));
  }
  template <class A, class H>
  [[nodiscard]] static auto catchError(T::Internal::Layered<K, M, A> act, H h) {
    namespace I = T::Internal;
    return I::embedLayered<A, K, M>([act = std::move(act), h = std::move(h)](const I::Regs<K>& r) {
      return Inner::catchError(I::runWith(act, r),
                               [h, r](const ErrorType& e) { return I::runWith(zelbase::invoke(h, e), r); });
    });
  }
};

template <class E, class M>
struct MonadError<T::Internal::Layer<T::Internal::ExceptK<E>, M>> : NativeError<T::Internal::ExceptK<E>, M> {};

template <class K, class M>
  requires(!std::is_same_v<K, T::Internal::ExceptK<typename K::Err>> && HasMonadError<M>)
struct MonadError<T::Internal::Layer<K, M>> : LiftedError<K, M> {};

// ---------------------------------------------------------------------------------------
// Operations

#define MODRUN_REQUIRE_ERROR(Tag) \
  static_assert(HasMonadError<Tag>, "MonadError: this context has no error capability (no layer of the stack can fail)")

template <class Tag, class A = zelbase::Unit, class E>
[[nodiscard]] auto throwError(E&& e) {
  MODRUN_REQUIRE_ERROR(Tag);
  if constexpr (HasMonadError<Tag>) return MonadError<Tag>::template throwError<A>(std::forward<E>(e));
}

template <class Act, class H>
[[nodiscard]] auto catchError(Act&& act, H h) {
  using Tag = zelbase::ContextTag<Act>;
  MODRUN_REQUIRE_ERROR(Tag);
  if constexpr (HasMonadError<Tag>) return MonadError<Tag>::catchError(std::forward<Act>(act), std::move(h));
}

// catchError with the handler first.
template <class H, class Act>
[[nodiscard]] auto handleError(H h, Act&& act) {
  return catchError(std::forward<Act>(act), std::move(h));
}

// Left e: throwError e; Right a: pure a.
template <class Tag, class E, class A>
[[nodiscard]] auto liftEither(const zelbase::Either<E, A>& x) {
  MODRUN_REQUIRE_ERROR(Tag);
  if constexpr (HasMonadError<Tag>) {
    if (x.isLeft()) return MonadError<Tag>::template throwError<A>(x.fromLeft());
    return zelbase::Applicative<Tag>::pure(x.fromRight());
  }
}

// An error that catchError handles becomes a Left value, a result a Right value.
template <class Act>
[[nodiscard]] auto tryError(Act&& act) {
  using Tag = zelbase::ContextTag<Act>;
  using A = zelbase::ContextValue<Act>;
  using E = typename MonadError<Tag>::ErrorType;
  using R = zelbase::Either<E, A>;
  return catchError(zelbase::Functor<Tag>::fmap([](const A& a) { return R::right(a); }, std::forward<Act>(act)),
                    [](const E& e) { return zelbase::Applicative<Tag>::pure(R::left(e)); });
}

// act, failing with f(e) where act failed with e.
template <class F, class Act>
[[nodiscard]] auto withError(F f, Act&& act) {
  using Tag = zelbase::ContextTag<Act>;
  using A = zelbase::ContextValue<Act>;
  using E = typename MonadError<Tag>::ErrorType;
  return zelbase::Monad<Tag>::bind(tryError(std::forward<Act>(act)), [f = std::move(f)](const zelbase::Either<E, A>& r) {
    if (r.isLeft()) return MonadError<Tag>::template throwError<A>(E(zelbase::invoke(f, r.fromLeft())));
    return zelbase::Applicative<Tag>::pure(r.fromRight());
  });
}

// f (from a computation of act's context with an either result to one of N with an
// either result) applied to tryError act, its result passed to liftEither in N.
template <class N, class F, class Act>
[[nodiscard]] auto mapError(F f, Act&& act) {
  auto mapped = zelbase::invoke(f, tryError(std::forward<Act>(act)));
  using V = zelbase::ContextValue<decltype(mapped)>;
  return zelbase::Monad<N>::bind(std::move(mapped), [](const V& r) { return liftEither<N>(r); });
}

// act is an ExceptT e computation over N: its inner computation runs in N, and a Left e
// fails in N with f(e).
template <class F, class E, class N, class A>
[[nodiscard]] auto modifyError(F f, const T::Internal::Layered<T::Internal::ExceptK<E>, N, A>& act) {
  return zelbase::Monad<N>::bind(T::Internal::runExceptT(act), [f = std::move(f)](const zelbase::Either<E, A>& r) {
    using E2 = typename MonadError<N>::ErrorType;
    if (r.isLeft()) return MonadError<N>::template throwError<A>(E2(zelbase::invoke(f, r.fromLeft())));
    return zelbase::Applicative<N>::pure(r.fromRight());
  });
}

#undef MODRUN_REQUIRE_ERROR

}  // namespace modrun::Control::Monad::Error::Class
