#pragma once
// MonadState<Tag>: a context that carries one current state.
//
//     using StateType = S;
//     get()        the state as the result
//     put(s)       s becomes the state; the result is the unit value
//     state(f)     f: state -> (result, new state)
// An implementation supplies state, or get and put; MonadStateDefaults<Self, Tag, S>
// derives the others (an implementation with neither never finishes a state operation).
// Provided: StateT (both variants) and RWST (all three) natively; ContT, ExceptT,
// IdentityT, MaybeT, ReaderT, WriterT (all three), AccumT and SelectT over a context that
// has one, by lifting: a state operation on a stack reaches the outermost layer that
// holds a state itself.
//
// Free functions (Tag named explicitly): get<Tag>(), put<Tag>(s), state<Tag>(f),
// modify<Tag>(f) (the new state stored deferred), modify_<Tag>(f) (the new state computed
// when the step runs), gets<Tag>(f) (f of the state, computed when first needed).

#include <type_traits>
#include <utility>

#include "modrun/Control/Monad/Trans/Internal/Capability.hpp"

#include "zelbase/Internal/Functional.hpp"

namespace modrun::Control::Monad::State::Class {

namespace T = modrun::Control::Monad::Trans;

template <class Tag>
struct MonadState {
  static constexpr bool missing = true;
};

template <class Tag>
concept HasMonadState = !requires { MonadState<Tag>::missing; };

// get and put from state, state from get and put.
template <class Self, class Tag, class S>
struct MonadStateDefaults {
  using StateType = S;

  [[nodiscard]] static auto get() {
    return Self::state([](const S& s) { return std::pair<S, S>(s, s); });
  }
  [[nodiscard]] static auto put(S s) {
    return Self::state([s = std::move(s)](const S&) { return std::pair<zelbase::Unit, S>(zelbase::unit, s); });
  }
  // One get, then one put; f's pair is computed once, when the result or (with a put that
  // keeps its argument deferred) the new state is first needed.
  template <class F>
  [[nodiscard]] static auto state(F f) {
    using P = std::remove_cvref_t<std::invoke_result_t<const F&, const S&>>;
    return zelbase::Monad<Tag>::bind(Self::get(), [f = std::move(f)](const S& s) {
      zelbase::Lazy<P> p = zelbase::Lazy<P>::defer([f, s] { return zelbase::invoke(f, s); });
      auto stored = [&] {
        if constexpr (requires { Self::putLazy(zelbase::Lazy<S>()); }) {
          return Self::putLazy(zelbase::Lazy<S>::apply([](const P& q) { return q.second; }, p));
        } else {
          return Self::put(p.force().second);
        }
      }();
      return zelbase::Functor<Tag>::fmap([p](const zelbase::Unit&) { return p.force().first; }, std::move(stored));
    });
  }
};

// Native: the layer's own state register. modifyDeferred and modifyStrict are the
// free functions modify and modify_ as one step each (same meaning, no intermediate
// computation built per run).
template <class K, class M>
struct NativeState {
  using StateType = typename K::St;
  using S = StateType;

  [[nodiscard]] static auto get() { return T::Internal::getOp<K, M>(); }
  [[nodiscard]] static auto put(S s) { return T::Internal::putOp<K, M>(zelbase::Lazy<S>(std::move(s))); }
  [[nodiscard]] static auto putLazy(zelbase::Lazy<S> s) { return T::Internal::putOp<K, M>(std::move(s)); }
  template <class F>
  [[nodiscard]] static auto state(F f) {
    return T::Internal::stateOp<K, M>(std::move(f));
  }
  template <class F>
  [[nodiscard]] static auto modifyDeferred(F f) {
    return T::Internal::modifyDeferredOp<K, M>(std::move(f));
  }
  template <class F>
  [[nodiscard]] static auto modifyStrict(F f) {
    return T::Internal::modifyStrictOp<K, M>(std::move(f));
  }
};

// Lifted: the inner context's operation passed through the layer's lift.
template <class Tag, class M>
struct LiftedState {
  using Inner = MonadState<M>;
  using StateType = typename Inner::StateType;
  using S = StateType;
  using Lift = T::Internal::MonadTrans<Tag>;

  [[nodiscard]] static auto get() { return Lift::lift(Inner::get()); }
  [[nodiscard]] static auto put(S s) { return Lift::lift(Inner::put(std::move(s))); }
  [[nodiscard]] static auto putLazy(zelbase::Lazy<S> s) requires requires { Inner::putLazy(s); }
  {
    return Lift::lift(Inner::putLazy(std::move(s)));
  }
  template <class F>
  [[nodiscard]] static auto state(F f) {
    return Lift::lift(Inner::state(std::move(f)));
  }
  template <class F>
    requires requires(F f) { Inner::modifyDeferred(f); }
  [[nodiscard]] static auto modifyDeferred(F f) {
    return Lift::lift(Inner::modifyDeferred(std::move(f)));
  }
  template <class F>
    requires requires(F f) { Inner::modifyStrict(f); }
  [[nodiscard]] static auto modifyStrict(F f) {
    return Lift::lift(Inner::modifyStrict(std::move(f)));
  }
};

template <class K, class M>
requires K::hasState struct MonadState<T::Internal::Layer<K, M>> : NativeState<K, M> {
};

template <class K, class M>
  requires(!K::hasState && HasMonadState<M>)
struct MonadState<T::Internal::Layer<K, M>> : LiftedState<T::Internal::Layer<K, M>, M> {};

template <class R, class M>
  requires HasMonadState<M>
struct MonadState<T::Cont::ContT<R, M>> : LiftedState<T::Cont::ContT<R, M>, M> {
};

template <class R, class M>
  requires HasMonadState<M>
struct MonadState<T::Select::SelectT<R, M>> : LiftedState<T::Select::SelectT<R, M>, M> {
};

// ---------------------------------------------------------------------------------------
// Operations

#define MODRUN_REQUIRE_STATE(Tag)                                   \
  static_assert(HasMonadState<Tag>,                                 \
                "MonadState: this context has no state capability " \
                "(no layer of the stack holds a state)")

template <class Tag>
[[nodiscard]] auto get() {
  MODRUN_REQUIRE_STATE(Tag);
  if constexpr (HasMonadState<Tag>) return MonadState<Tag>::get();
}

template <class Tag, class S>
[[nodiscard]] auto put(S&& s) {
  MODRUN_REQUIRE_STATE(Tag);
  if constexpr (HasMonadState<Tag>) return MonadState<Tag>::put(std::forward<S>(s));
}

template <class Tag, class F>
[[nodiscard]] auto state(F f) {
  MODRUN_REQUIRE_STATE(Tag);
  if constexpr (HasMonadState<Tag>) return MonadState<Tag>::state(std::move(f));
}

// The state replaced by f of it, stored deferred: f runs when the state is next needed.
template <class Tag, class F>
[[nodiscard]] auto modify(F f) {
  MODRUN_REQUIRE_STATE(Tag);
  if constexpr (HasMonadState<Tag>) {
    using S = typename MonadState<Tag>::StateType;
    if constexpr (requires { MonadState<Tag>::modifyDeferred(f); }) {
      return MonadState<Tag>::modifyDeferred(std::move(f));
    } else {
      return MonadState<Tag>::state([f = std::move(f)](const S& s) {
        return std::pair<zelbase::Unit, S>(zelbase::unit, zelbase::invoke(f, s));
      });
    }
  }
}

// The state replaced by f of it, computed when the step runs.
template <class Tag, class F>
[[nodiscard]] auto modify_(F f) {
  MODRUN_REQUIRE_STATE(Tag);
  if constexpr (HasMonadState<Tag>) {
    using S = typename MonadState<Tag>::StateType;
    if constexpr (requires { MonadState<Tag>::modifyStrict(f); }) {
      return MonadState<Tag>::modifyStrict(std::move(f));
    } else {
      return zelbase::Monad<Tag>::bind(MonadState<Tag>::get(), [f = std::move(f)](const S& s) {
        return MonadState<Tag>::put(S(zelbase::invoke(f, s)));
      });
    }
  }
}

// f of the state, computed when the result is first needed.
template <class Tag, class F>
[[nodiscard]] auto gets(F f) {
  MODRUN_REQUIRE_STATE(Tag);
  if constexpr (HasMonadState<Tag>) {
    using S = typename MonadState<Tag>::StateType;
    using B = std::remove_cvref_t<std::invoke_result_t<const F&, const S&>>;
    return zelbase::Functor<Tag>::fmap([f = std::move(f)](const S& s) { return B(zelbase::invoke(f, s)); },
                                       MonadState<Tag>::get());
  }
}

#undef MODRUN_REQUIRE_STATE

}  // namespace modrun::Control::Monad::State::Class
