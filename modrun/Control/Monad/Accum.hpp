#pragma once
// MonadAccum<Tag>: a context with an append-only accumulation of a monoid type.
//
//     using AccumType = W;
//     look()       the accumulation so far; adds nothing
//     add(x)       appends x; the result is the unit value
//     accum(f)     f: accumulation -> (result, addition); appends the addition
// An implementation supplies accum, or look and add; MonadAccumDefaults derives the rest.
// An implementation may also give addLazy(Lazy<W> x), add with the addition kept deferred:
// the default accum then appends its function's addition without computing it (with add
// alone it computes the function's pair when it appends).
// Provided: AccumT over Identity natively; LiftingAccum<Tag> (any layered context Tag =
// t over m with a lift, over an m that has one) and, the same way, MaybeT, ContT,
// ExceptT, IdentityT, RWST (all three), ReaderT, SelectT, StateT (both) and WriterT (all
// three) over a context that has one. There is none for AccumT over another context, nor
// through an AccumT layer.
//
// Free functions: look<Tag>(), add<Tag>(x), accum<Tag>(f), looks<Tag>(f).

#include <type_traits>
#include <utility>

#include "modrun/Control/Monad/Trans/Accum.hpp"
#include "modrun/Control/Monad/Trans/Internal/Capability.hpp"

#include "zelbase/Internal/Functional.hpp"

namespace modrun::Control::Monad::Accum {

namespace T = modrun::Control::Monad::Trans;

template <class Tag>
struct MonadAccum {
  static constexpr bool missing = true;
};

template <class Tag>
concept HasMonadAccum = !requires { MonadAccum<Tag>::missing; };

// look and add from accum; accum from look and add.
template <class Self, class Tag, class W>
struct MonadAccumDefaults {
  using AccumType = W;
  [[nodiscard]] static auto look() {
    return Self::accum([](const W& w) { return std::pair<W, W>(w, zelbase::Monoid<W>::mempty()); });
  }
  [[nodiscard]] static auto add(W x) {
    return Self::accum([p = std::pair<zelbase::Unit, W>(zelbase::unit, std::move(x))](const W&) { return p; });
  }
  // One look, then one add; f runs when a component of its pair is first needed, once
  // (with addLazy; with add alone, when the addition is appended).
  template <class F>
  [[nodiscard]] static auto accum(F f) {
    using P = std::remove_cvref_t<std::invoke_result_t<const F&, const W&>>;
    return zelbase::Monad<Tag>::bind(Self::look(), [f = std::move(f)](const W& w) {
      zelbase::Lazy<P> p = zelbase::Lazy<P>::defer([f, w] { return zelbase::invoke(f, w); });
      auto added = [&] {
        if constexpr (requires { Self::addLazy(zelbase::Lazy<W>()); }) {
          return Self::addLazy(zelbase::Lazy<W>::apply([](const P& q) { return q.second; }, p));
        } else {
          return Self::add(p.force().second);
        }
      }();
      return zelbase::Functor<Tag>::fmap([p](const zelbase::Unit&) { return p.force().first; }, std::move(added));
    });
  }
};

// AccumT over Identity: the accumulation so far is the state register, this run's
// addition the output register.
template <class W>
struct MonadAccum<T::Accum::AccumT<W, zelbase::Identity>> {
  using AccumType = W;
  using K = T::Internal::AccumK<W>;
  using M = zelbase::Identity;
  [[nodiscard]] static auto look() {
    return T::Internal::stepLayered<W, K, M>([](T::Internal::Regs<K>& r) { return T::Internal::box<W>(r.st); });
  }
  [[nodiscard]] static auto add(W x) { return T::Internal::tellOp<K, M>(zelbase::Lazy<W>(std::move(x))); }
  [[nodiscard]] static auto addLazy(zelbase::Lazy<W> x) { return T::Internal::tellOp<K, M>(std::move(x)); }
  // f of the accumulation; f runs when its result or addition is first needed.
  template <class F>
  [[nodiscard]] static auto accum(F f) {
    namespace I = T::Internal;
    using P = std::remove_cvref_t<std::invoke_result_t<const F&, const W&>>;
    using A = typename P::first_type;
    return I::stepLayered<A, K, M>([f = std::move(f)](I::Regs<K>& r) {
      zelbase::Lazy<P> p = zelbase::Lazy<P>::apply(f, r.st);
      zelbase::Lazy<W> x = zelbase::Lazy<W>::apply([](const P& q) { return q.second; }, p);
      r.st = I::appendOutput<K>(r.st, x);
      r.wr = I::appendOutput<K>(r.wr, x);
      return I::box<A>(zelbase::Lazy<A>::apply([](const P& q) { return q.first; }, p));
    });
  }
};

// Every operation is m's operation passed through the layer's lift.
template <class Tag, class M>
struct LiftedAccum {
  using Inner = MonadAccum<M>;
  using AccumType = typename Inner::AccumType;
  using Lift = T::Internal::MonadTrans<Tag>;
  [[nodiscard]] static auto look() { return Lift::lift(Inner::look()); }
  [[nodiscard]] static auto add(AccumType x) { return Lift::lift(Inner::add(std::move(x))); }
  [[nodiscard]] static auto addLazy(zelbase::Lazy<AccumType> x) requires requires { Inner::addLazy(x); }
  {
    return Lift::lift(Inner::addLazy(std::move(x)));
  }
  template <class F>
  [[nodiscard]] static auto accum(F f) {
    return Lift::lift(Inner::accum(std::move(f)));
  }
};

// The adapter: Tag (a layer over M) with its computations unchanged, given the
// accumulation capability of M through Tag's lift. Its computations are Tag's own.
template <class Tag, class M>
struct LiftingAccum {
  template <class A>
  using apply = zelbase::Apply<Tag, A>;
};

template <class Tag, class M>
  requires HasMonadAccum<M>
struct MonadAccum<LiftingAccum<Tag, M>> : LiftedAccum<Tag, M> {
};

template <class K, class M>
  requires(!K::accum && HasMonadAccum<M>)
struct MonadAccum<T::Internal::Layer<K, M>> : LiftedAccum<T::Internal::Layer<K, M>, M> {};

template <class R, class M>
  requires HasMonadAccum<M>
struct MonadAccum<T::Cont::ContT<R, M>> : LiftedAccum<T::Cont::ContT<R, M>, M> {
};

template <class R, class M>
  requires HasMonadAccum<M>
struct MonadAccum<T::Select::SelectT<R, M>> : LiftedAccum<T::Select::SelectT<R, M>, M> {
};

// ---------------------------------------------------------------------------------------
// Operations

#define MODRUN_REQUIRE_ACCUM(Tag)                                                   \
  static_assert(HasMonadAccum<Tag>,                                                 \
                "MonadAccum: this context has no accumulation capability (only an " \
                "accumulation layer over the identity context, and layers over it, have one)")

template <class Tag>
[[nodiscard]] auto look() {
  MODRUN_REQUIRE_ACCUM(Tag);
  if constexpr (HasMonadAccum<Tag>) return MonadAccum<Tag>::look();
}
template <class Tag, class W>
[[nodiscard]] auto add(W&& x) {
  MODRUN_REQUIRE_ACCUM(Tag);
  if constexpr (HasMonadAccum<Tag>) return MonadAccum<Tag>::add(std::forward<W>(x));
}
template <class Tag, class F>
[[nodiscard]] auto accum(F f) {
  MODRUN_REQUIRE_ACCUM(Tag);
  if constexpr (HasMonadAccum<Tag>) return MonadAccum<Tag>::accum(std::move(f));
}
// f of the accumulation, computed when first needed; adds nothing.
template <class Tag, class F>
[[nodiscard]] auto looks(F f) {
  MODRUN_REQUIRE_ACCUM(Tag);
  if constexpr (HasMonadAccum<Tag>) {
    using W = typename MonadAccum<Tag>::AccumType;
    using B = std::remove_cvref_t<std::invoke_result_t<const F&, const W&>>;
    return zelbase::Functor<Tag>::fmap([f = std::move(f)](const W& w) { return B(zelbase::invoke(f, w)); },
                                       MonadAccum<Tag>::look());
  }
}

#undef MODRUN_REQUIRE_ACCUM

}  // namespace modrun::Control::Monad::Accum

namespace zelbase {

// The adapter's computations are those of the layered context it wraps.
template <class Tag, class M>
struct Functor<modrun::Control::Monad::Accum::LiftingAccum<Tag, M>> : Functor<Tag> {};
template <class Tag, class M>
struct Applicative<modrun::Control::Monad::Accum::LiftingAccum<Tag, M>> : Applicative<Tag> {};
template <class Tag, class M>
struct Monad<modrun::Control::Monad::Accum::LiftingAccum<Tag, M>> : Monad<Tag> {};

}  // namespace zelbase
