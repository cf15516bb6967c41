#pragma once
// MonadReader<Tag>: a context that reads an environment and can run a sub-computation
// with a changed one.
//
//     using EnvType = R;
//     ask()           the environment as the result
//     local(f, act)   act with the environment f(r); the environment outside unchanged
//     reader(f)       f of the environment
// An implementation supplies local and one of ask and reader; MonadReaderDefaults derives
// the other. Provided: functions from the environment (FunctionOf<R>, below), ReaderT and
// RWST (all three) natively; ExceptT, IdentityT, MaybeT, StateT (both), WriterT (all
// three), AccumT, ContT and SelectT over a context that has one, by lifting.
//
// Free functions: ask<Tag>(), local(f, act), reader<Tag>(f), asks<Tag>(f) (= reader).

#include <type_traits>
#include <utility>

#include "modrun/Control/Monad/Trans/Internal/Capability.hpp"

#include "zelbase/Function.hpp"
#include "zelbase/Internal/Functional.hpp"

namespace modrun::Control::Monad::Reader::Class {

namespace T = modrun::Control::Monad::Trans;

// ---------------------------------------------------------------------------------------
// Functions from an environment R as a context: FunctionOf<R>, values FunctionV<R, A>.

template <class R, class A>
struct FunctionV {
  zelbase::Function<A(const R&)> run;
  [[nodiscard]] A operator()(const R& r) const { return run(r); }
};

template <class R>
struct FunctionOf {
  template <class A>
  using apply = FunctionV<R, A>;
};

}  // namespace modrun::Control::Monad::Reader::Class

namespace zelbase {

template <class R, class A>
struct ContextOf<modrun::Control::Monad::Reader::Class::FunctionV<R, A>> {
  using type = modrun::Control::Monad::Reader::Class::FunctionOf<R>;
  using value = A;
};

template <class R>
struct Functor<modrun::Control::Monad::Reader::Class::FunctionOf<R>>
    : FunctorDefaults<Functor<modrun::Control::Monad::Reader::Class::FunctionOf<R>>> {
  template <class F, class FA>
  [[nodiscard]] static auto fmap(F&& f, FA&& fa) {
    using A = ContextValue<FA>;
    using B = detail::CallResult<F, const A&>;
    return modrun::Control::Monad::Reader::Class::FunctionV<R, B>{
        [f = std::forward<F>(f), g = std::remove_cvref_t<FA>(fa)](const R& r) { return B(zelbase::invoke(f, g(r))); }};
  }
};
template <class R>
struct Applicative<modrun::Control::Monad::Reader::Class::FunctionOf<R>>
    : ApplicativeDefaults<Applicative<modrun::Control::Monad::Reader::Class::FunctionOf<R>>> {
  template <class A>
  [[nodiscard]] static auto pure(A&& a) {
    using V = std::remove_cvref_t<A>;
    return modrun::Control::Monad::Reader::Class::FunctionV<R, V>{[a = V(std::forward<A>(a))](const R&) { return a; }};
  }
  template <class F, class FA, class FB>
  [[nodiscard]] static auto liftA2(F&& f, FA&& fa, FB&& fb) {
    using A = ContextValue<FA>;
    using B = ContextValue<FB>;
    using C = detail::CallResult<F, const A&, const B&>;
    return modrun::Control::Monad::Reader::Class::FunctionV<R, C>{
        [f = std::forward<F>(f), ga = std::remove_cvref_t<FA>(fa), gb = std::remove_cvref_t<FB>(fb)](const R& r) {
          return C(zelbase::invoke(f, ga(r), gb(r)));
        }};
  }
};
template <class R>
struct Monad<modrun::Control::Monad::Reader::Class::FunctionOf<R>>
    : MonadDefaults<Monad<modrun::Control::Monad::Reader::Class::FunctionOf<R>>> {
  template <class MA, class K>
  [[nodiscard]] static auto bind(MA&& ma, K&& k) {
    using A = ContextValue<MA>;
    using Rs = detail::CallResult<K, const A&>;
    using B = ContextValue<Rs>;
    return modrun::Control::Monad::Reader::Class::FunctionV<R, B>{
        [g = std::remove_cvref_t<MA>(ma), k = std::forward<K>(k)](const R& r) { return B(zelbase::invoke(k, g(r))(r)); }};
  }
};

}  // namespace zelbase

namespace modrun::Control::Monad::Reader::Class {

template <class Tag>
struct MonadReader {
  static constexpr bool missing = true;
};

template <class Tag>
concept HasMonadReader = !requires { MonadReader<Tag>::missing; };

// ask from reader, reader from ask.
template <class Self, class Tag, class R>
struct MonadReaderDefaults {
  using EnvType = R;
  [[nodiscard]] static auto ask() {
    return Self::reader([](const R& r) { return r; });
  }
  template <class F>
  [[nodiscard]] static auto reader(F f) {
    using B = std::remove_cvref_t<std::invoke_result_t<const F&, const R&>>;
    return zelbase::Monad<Tag>::bind(Self::ask(), [f = std::move(f)](const R& r) {
      return zelbase::Applicative<Tag>::pure(B(zelbase::invoke(f, r)));
    });
  }
};

template <class R>
struct MonadReader<FunctionOf<R>> {
  using EnvType = R;
  [[nodiscard]] static FunctionV<R, R> ask() {
    return {[](const R& r) { return r; }};
  }
  // act applied to f of the environment.
  template <class F, class A>
  [[nodiscard]] static FunctionV<R, A> local(F f, FunctionV<R, A> act) {
    return {[f = std::move(f), act = std::move(act)](const R& r) { return act(R(zelbase::invoke(f, r))); }};
  }
  // f itself.
  template <class F>
  [[nodiscard]] static auto reader(F f) {
    using B = std::remove_cvref_t<std::invoke_result_t<const F&, const R&>>;
    return FunctionV<R, B>{std::move(f)};
  }
};

template <class K, class M>
struct NativeReader {
  using EnvType = typename K::Env;
  [[nodiscard]] static auto ask() { return T::Internal::askOp<K, M>(); }
  template <class F, class A>
  [[nodiscard]] static auto local(F f, T::Internal::Layered<K, M, A> act) {
    return T::Internal::localOp(std::move(f), std::move(act));
  }
  template <class F>
  [[nodiscard]] static auto reader(F f) {
    return T::Internal::readerOp<K, M>(std::move(f));
  }
};

// Through a register-based layer: ask and reader lifted; local runs the inner local on the
// layer's inner computation, the layer's own state, output or accumulation threaded on.
template <class K, class M>
struct LiftedReader {
  using Inner = MonadReader<M>;
  using EnvType = typename Inner::EnvType;
  using Lift = T::Internal::MonadTrans<T::Internal::Layer<K, M>>;
  [[nodiscard]] static auto ask() { return Lift::lift(Inner::ask()); }
  template <class F>
  [[nodiscard]] static auto reader(F f) {
    return Lift::lift(Inner::reader(std::move(f)));
  }
  template <class F, class A>
  [[nodiscard]] static auto local(F f, T::Internal::Layered<K, M, A> act) {
    namespace I = T::Internal;
    return I::embedLayered<A, K, M>([f = std::move(f), act = std::move(act)](const I::Regs<K>& r) {
      return Inner::local(f, I::runWith(act, r));
    });
  }
};

template <class K, class M>
requires K::hasEnv struct MonadReader<T::Internal::Layer<K, M>> : NativeReader<K, M> {
};

template <class K, class M>
  requires(!K::hasEnv && HasMonadReader<M>)
struct MonadReader<T::Internal::Layer<K, M>> : LiftedReader<K, M> {};

// ContT: act runs under the inner local f; the rest of the computation, reached through the
// continuation, runs under the environment from before.
template <class Rr, class M>
  requires HasMonadReader<M>
struct MonadReader<T::Cont::ContT<Rr, M>> {
  using Inner = MonadReader<M>;
  using EnvType = typename Inner::EnvType;
  using Lift = T::Internal::MonadTrans<T::Cont::ContT<Rr, M>>;
  [[nodiscard]] static auto ask() { return Lift::lift(Inner::ask()); }
  template <class F>
  [[nodiscard]] static auto reader(F f) {
    return Lift::lift(Inner::reader(std::move(f)));
  }
  template <class F, class A>
  [[nodiscard]] static auto local(F f, T::Cont::ContTV<Rr, M, A> act) {
    using Out = zelbase::Apply<M, Rr>;
    return T::Cont::contT<A, Rr, M>([f = std::move(f), act = std::move(act)](zelbase::Function<Out(const A&)> c) {
      return zelbase::Monad<M>::bind(Inner::ask(), [f, act, c](const EnvType& r) {
        auto restored = [c, r](const A& x) { return Inner::local([r](const EnvType&) { return r; }, c(x)); };
        return Inner::local(f, T::Cont::runContT(act, restored));
      });
    });
  }
};

// SelectT: the same, with the ranking continuation.
template <class Rr, class M>
  requires HasMonadReader<M>
struct MonadReader<T::Select::SelectT<Rr, M>> {
  using Inner = MonadReader<M>;
  using EnvType = typename Inner::EnvType;
  using Lift = T::Internal::MonadTrans<T::Select::SelectT<Rr, M>>;
  [[nodiscard]] static auto ask() { return Lift::lift(Inner::ask()); }
  template <class F>
  [[nodiscard]] static auto reader(F f) {
    return Lift::lift(Inner::reader(std::move(f)));
  }
  template <class F, class A>
  [[nodiscard]] static auto local(F f, T::Select::SelectTV<Rr, M, A> act) {
    using C = T::Select::SelectTV<Rr, M, A>;
    return C([f = std::move(f), act = std::move(act)](const typename C::Rank& c) {
      return zelbase::Monad<M>::bind(Inner::ask(), [f, act, c](const EnvType& r) {
        typename C::Rank restored = [c, r](const A& x) {
          return Inner::local([r](const EnvType&) { return r; }, c(x));
        };
        return Inner::local(f, act.run(restored));
      });
    });
  }
};

// ---------------------------------------------------------------------------------------
// Operations

#define MODRUN_REQUIRE_READER(Tag)                                         \
  static_assert(HasMonadReader<Tag>,                                       \
                "MonadReader: this context has no environment capability " \
                "(no layer of the stack reads an environment)")

template <class Tag>
[[nodiscard]] auto ask() {
  MODRUN_REQUIRE_READER(Tag);
  if constexpr (HasMonadReader<Tag>) return MonadReader<Tag>::ask();
}

template <class F, class Act>
[[nodiscard]] auto local(F f, Act&& act) {
  using Tag = zelbase::ContextTag<Act>;
  MODRUN_REQUIRE_READER(Tag);
  if constexpr (HasMonadReader<Tag>) return MonadReader<Tag>::local(std::move(f), std::forward<Act>(act));
}

template <class Tag, class F>
[[nodiscard]] auto reader(F f) {
  MODRUN_REQUIRE_READER(Tag);
  if constexpr (HasMonadReader<Tag>) return MonadReader<Tag>::reader(std::move(f));
}

// The same operation as reader.
template <class Tag, class F>
[[nodiscard]] auto asks(F f) {
  return reader<Tag>(std::move(f));
}

#undef MODRUN_REQUIRE_READER

}  // namespace modrun::Control::Monad::Reader::Class
