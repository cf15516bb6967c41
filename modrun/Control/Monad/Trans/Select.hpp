#pragma once
// SelectT r m: ranking continuation (a -> m r) -> m a. A computation chooses a candidate
// with the help of the ranking continuation that the rest of the computation supplies.
//
// A computation is a shared function. Binding runs the continuation once per candidate the
// chooser ranks, so the work (and the C++ stack) of a chain of binds grows with its
// length: this layer is meant for search, not for long loops.

#include <type_traits>
#include <utility>

#include "modrun/Control/Monad/Trans/Class.hpp"

#include "zelbase/Function.hpp"
#include "zelbase/Internal/Functional.hpp"
#include "zelbase/Internal/Memory.hpp"

namespace modrun::Control::Monad::Trans::Select {

namespace detail {

template <class R, class M, class A>
class Computation {
public:
  using value_type = A;
  using Rank = zelbase::Function<zelbase::Apply<M, R>(const A&)>;
  using Fn = zelbase::Function<zelbase::Apply<M, A>(const Rank&)>;

  explicit Computation(Fn f) : f_(zelbase::detail::makeShared<const Fn>(std::move(f))) {}

  [[nodiscard]] zelbase::Apply<M, A> run(const Rank& k) const { return (*f_)(k); }

private:
  zelbase::detail::Shared<const Fn> f_;
};

template <class R, class M>
struct Tag {
  template <class A>
  using apply = Computation<R, M, A>;
};

}  // namespace detail

template <class R, class M>
using SelectT = detail::Tag<R, M>;
template <class R, class M, class A>
using SelectTV = detail::Computation<R, M, A>;

// m run with the ranking continuation k: a -> m r.
template <class R, class M, class A, class K>
[[nodiscard]] zelbase::Apply<M, A> runSelectT(const SelectTV<R, M, A>& m, K k) {
  return m.run(typename SelectTV<R, M, A>::Rank(std::move(k)));
}

// The computation of f: (a -> m r) -> m a.
template <class A, class R, class M, class F>
[[nodiscard]] SelectTV<R, M, A> selectT(F f) {
  return SelectTV<R, M, A>(std::move(f));
}

// Over the identity context: the candidate f chooses when given the ranking continuation.
template <class A, class R, class F>
[[nodiscard]] SelectTV<R, zelbase::Identity, A> select(F f) {
  using Rank = typename SelectTV<R, zelbase::Identity, A>::Rank;
  return SelectTV<R, zelbase::Identity, A>([f = std::move(f)](const Rank& k) {
    zelbase::Function<R(const A&)> plain = [k](const A& a) { return k(a).value; };
    return zelbase::IdentityV<A>{A(zelbase::invoke(f, plain))};
  });
}

}  // namespace modrun::Control::Monad::Trans::Select

namespace modrun::Control::Monad::Trans::Internal {

template <class R, class M>
struct MonadTrans<Select::SelectT<R, M>> {
  // The inner computation whatever the ranking continuation.
  template <class X>
  [[nodiscard]] static auto lift(X&& x) {
    using A = zelbase::ContextValue<X>;
    using C = Select::SelectTV<R, M, A>;
    return C([x = std::remove_cvref_t<X>(std::forward<X>(x))](const typename C::Rank&) { return x; });
  }
};

}  // namespace modrun::Control::Monad::Trans::Internal

namespace zelbase {

template <class R, class M, class A>
struct ContextOf<modrun::Control::Monad::Trans::Select::detail::Computation<R, M, A>> {
  using type = modrun::Control::Monad::Trans::Select::detail::Tag<R, M>;
  using value = A;
};

template <class R, class M>
struct Monad<modrun::Control::Monad::Trans::Select::detail::Tag<R, M>>;

template <class R, class M>
struct Functor<modrun::Control::Monad::Trans::Select::detail::Tag<R, M>>
    : FunctorDefaults<Functor<modrun::Control::Monad::Trans::Select::detail::Tag<R, M>>> {
  // f over the chosen candidate; the ranking sees f of each candidate.
  template <class F, class FA>
  [[nodiscard]] static auto fmap(F&& f, FA&& fa) {
    using A = ContextValue<FA>;
    using B = detail::CallResult<F, const A&>;
    using C = modrun::Control::Monad::Trans::Select::SelectTV<R, M, B>;
    using CA = modrun::Control::Monad::Trans::Select::SelectTV<R, M, A>;
    return C([f = std::forward<F>(f), fa = std::remove_cvref_t<FA>(std::forward<FA>(fa))](const typename C::Rank& rank) {
      typename CA::Rank rankA = [f, rank](const A& a) { return rank(B(zelbase::invoke(f, a))); };
      return Functor<M>::fmap(f, fa.run(rankA));
    });
  }
};

template <class R, class M>
struct Applicative<modrun::Control::Monad::Trans::Select::detail::Tag<R, M>>
    : ApplicativeDefaults<Applicative<modrun::Control::Monad::Trans::Select::detail::Tag<R, M>>> {
  template <class A>
  [[nodiscard]] static auto pure(A&& a) {
    using T = std::remove_cvref_t<A>;
    using C = modrun::Control::Monad::Trans::Select::SelectTV<R, M, T>;
    return C([a = T(std::forward<A>(a))](const typename C::Rank&) { return Applicative<M>::pure(a); });
  }
  template <class F, class FA, class FB>
  [[nodiscard]] static auto liftA2(F&& f, FA&& fa, FB&& fb) {
    using Tg = modrun::Control::Monad::Trans::Select::detail::Tag<R, M>;
    using B = ContextValue<FB>;
    return Monad<Tg>::bind(std::forward<FA>(fa), [f = std::forward<F>(f), fb = std::remove_cvref_t<FB>(fb)](const auto& a) {
      return Functor<Tg>::fmap([f, a](const B& b) { return zelbase::invoke(f, a, b); }, fb);
    });
  }
  template <class FA, class FB>
  [[nodiscard]] static auto then(FA&& fa, FB&& fb) {
    return Monad<modrun::Control::Monad::Trans::Select::detail::Tag<R, M>>::then(std::forward<FA>(fa),
                                                                                 std::forward<FB>(fb));
  }
};

template <class R, class M>
struct Monad<modrun::Control::Monad::Trans::Select::detail::Tag<R, M>>
    : MonadDefaults<Monad<modrun::Control::Monad::Trans::Select::detail::Tag<R, M>>> {
  // For the ranking k of the whole: the first computation ranks each candidate x by the
  // rank of the rest run from x; the rest then runs from the chosen candidate.
  template <class MA, class Kf>
  [[nodiscard]] static auto bind(MA&& ma, Kf&& k) {
    using A = ContextValue<MA>;
    using Rs = detail::CallResult<Kf, const A&>;
    using B = ContextValue<Rs>;
    using C = modrun::Control::Monad::Trans::Select::SelectTV<R, M, B>;
    using CA = modrun::Control::Monad::Trans::Select::SelectTV<R, M, A>;
    return C([ma = std::remove_cvref_t<MA>(std::forward<MA>(ma)), k = std::forward<Kf>(k)](const typename C::Rank& rank) {
      auto h = [k, rank](const A& x) { return Rs(zelbase::invoke(k, x)).run(rank); };
      typename CA::Rank rankA = [h, rank](const A& x) { return Monad<M>::bind(h(x), rank); };
      return Monad<M>::bind(ma.run(rankA), h);
    });
  }
  // The same with the first result ignored (and never computed).
  template <class MA, class MB>
  [[nodiscard]] static auto then(MA&& ma, MB&& mb) {
    using A = ContextValue<MA>;
    using B = ContextValue<MB>;
    using C = modrun::Control::Monad::Trans::Select::SelectTV<R, M, B>;
    using CA = modrun::Control::Monad::Trans::Select::SelectTV<R, M, A>;
    return C([ma = std::remove_cvref_t<MA>(std::forward<MA>(ma)), mb = std::remove_cvref_t<MB>(std::forward<MB>(mb))](
                 const typename C::Rank& rank) {
      typename CA::Rank rankA = [mb, rank](const A&) { return Monad<M>::bind(mb.run(rank), rank); };
      return Monad<M>::then(ma.run(rankA), mb.run(rank));
    });
  }
};

}  // namespace zelbase
