#pragma once
// MonadSelect<Tag>: a context in which a computation chooses a candidate with the help of
// a ranking continuation that the context supplies.
//
//     using RankType = R;
//     select<A>(f)   f: ranking continuation (A -> R) -> A; yields the candidate f chooses
// Provided: SelectT over Identity natively; LiftingSelect<Tag, M> (any layered context Tag
// = t over m with a lift, over an m that has one) and, the same way, MaybeT, ContT,
// ExceptT, IdentityT, ReaderT, StateT (both), WriterT (all three), RWST (all three) and
// AccumT over a context that has one. The chooser always sees the ranking continuation of
// the SelectT underneath. There is none for SelectT over another context, nor through a
// SelectT layer.

#include <type_traits>
#include <utility>

#include "modrun/Control/Monad/Trans/Internal/Capability.hpp"

namespace modrun::Control::Monad::Select {

namespace T = modrun::Control::Monad::Trans;

template <class Tag>
struct MonadSelect {
  static constexpr bool missing = true;
};

template <class Tag>
concept HasMonadSelect = !requires { MonadSelect<Tag>::missing; };

template <class R>
struct MonadSelect<T::Select::SelectT<R, zelbase::Identity>> {
  using RankType = R;
  template <class A, class F>
  [[nodiscard]] static auto select(F f) {
    return T::Select::select<A, R>(std::move(f));
  }
};

template <class Tag, class M>
struct LiftedSelect {
  using Inner = MonadSelect<M>;
  using RankType = typename Inner::RankType;
  template <class A, class F>
  [[nodiscard]] static auto select(F f) {
    return T::Internal::MonadTrans<Tag>::lift(Inner::template select<A>(std::move(f)));
  }
};

// The adapter: Tag (a layer over M) with its computations unchanged, given the selection
// capability of M through Tag's lift.
template <class Tag, class M>
struct LiftingSelect {
  template <class A>
  using apply = zelbase::Apply<Tag, A>;
};

template <class Tag, class M>
  requires HasMonadSelect<M>
struct MonadSelect<LiftingSelect<Tag, M>> : LiftedSelect<Tag, M> {
};

template <class K, class M>
  requires HasMonadSelect<M>
struct MonadSelect<T::Internal::Layer<K, M>> : LiftedSelect<T::Internal::Layer<K, M>, M> {
};

template <class R, class M>
  requires HasMonadSelect<M>
struct MonadSelect<T::Cont::ContT<R, M>> : LiftedSelect<T::Cont::ContT<R, M>, M> {
};

template <class Tag, class A, class F>
[[nodiscard]] auto select(F f) {
  static_assert(HasMonadSelect<Tag>,
                "MonadSelect: this context has no selection capability (only a selection layer over the identity "
                "context, and layers over it, have one)");
  if constexpr (HasMonadSelect<Tag>) return MonadSelect<Tag>::template select<A>(std::move(f));
}

}  // namespace modrun::Control::Monad::Select

namespace zelbase {

// The adapter's computations are those of the layered context it wraps.
template <class Tag, class M>
struct Functor<modrun::Control::Monad::Select::LiftingSelect<Tag, M>> : Functor<Tag> {};
template <class Tag, class M>
struct Applicative<modrun::Control::Monad::Select::LiftingSelect<Tag, M>> : Applicative<Tag> {};
template <class Tag, class M>
struct Monad<modrun::Control::Monad::Select::LiftingSelect<Tag, M>> : Monad<Tag> {};

}  // namespace zelbase
