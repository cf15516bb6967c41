#pragma once
// MonadCont<Tag>: a context that can call a function with the current continuation.
//
//     callCC<A>(f)   f(k) runs; k(a) abandons the rest of f(k) and makes a the result
// The escape k is an object: k(a) is the jump as a computation with result A and
// k.as<B>(a) the same jump typed with result B (a jump never returns, so its result
// type is free). Provided: ContT natively; IdentityT, MaybeT, ExceptT, WriterT (all three),
// ReaderT, StateT (both), RWST (all three) and AccumT over a context that has one, by
// lifting. An escape keeps the state current at the jump (StateT, RWST) and drops the
// output produced inside f before the jump (every WriterT and RWST variant).
//
// Through AccumT the escaping callCC reports as its addition the whole accumulation it
// received at entry, so after an escape that accumulation has been appended a second time
// (the accumulation so far appears twice). This is the lifting's defined behaviour and is
// kept.
//
// Free functions: callCC<Tag, A>(f), label<Tag, B>(a), label_<Tag, B>(), liftCallCC<Tag, A>(f, g).

#include <type_traits>
#include <utility>

#include "modrun/Control/Monad/Trans/Internal/Capability.hpp"

#include "zelbase/Function.hpp"
#include "zelbase/Internal/Functional.hpp"

namespace modrun::Control::Monad::Cont::Class {

namespace T = modrun::Control::Monad::Trans;

template <class Tag>
struct MonadCont {
  static constexpr bool missing = true;
};

template <class Tag>
concept HasMonadCont = !requires { MonadCont<Tag>::missing; };

template <class R, class M>
struct MonadCont<T::Cont::ContT<R, M>> {
  template <class A, class F>
  [[nodiscard]] static auto callCC(F f) {
    return T::Cont::callCC<A, R, M>(std::move(f));
  }
};

// The escape of a lifted callCC: jumps through the inner escape c with the layer's
// registers as the lifting says.
template <class K, class M, class A, class C>
struct LayerEscape {
  C c;
  T::Internal::Regs<K> entry;

  template <class B>
  [[nodiscard]] T::Internal::Layered<K, M, B> as(const A& a) const {
    namespace I = T::Internal;
    return I::embedLayered<B, K, M>([c = c, entry = entry, a](const I::Regs<K>& now) {
      I::Outcome<K> o = I::outcomeOf<K>(I::box(zelbase::Lazy<A>(a)), now);
      if constexpr (K::accum) {
        // The escaping callCC reports the accumulation it received as its addition, so
        // that accumulation is appended once more (kept as the lifting defines it).
        o.st = I::appendOutput<K>(entry.st, entry.st);
        o.wr = I::appendOutput<K>(entry.wr, entry.st);
      } else {
        o.wr = entry.wr;
      }
      return c.template as<I::Outcome<K>>(o);
    });
  }
  [[nodiscard]] T::Internal::Layered<K, M, A> operator()(const A& a) const { return as<A>(a); }
};

// Through a register-based layer: the inner callCC of f(k) run from the registers at entry.
template <class K, class M>
struct LiftedCont {
  template <class A, class F>
  [[nodiscard]] static auto callCC(F f) {
    namespace I = T::Internal;
    return I::embedLayered<A, K, M>([f = std::move(f)](const I::Regs<K>& r) {
      return MonadCont<M>::template callCC<I::Outcome<K>>([f, r](auto c) {
        LayerEscape<K, M, A, decltype(c)> k{c, r};
        I::Layered<K, M, A> body = zelbase::invoke(f, k);
        return I::runWith(body, r);
      });
    });
  }
};

template <class K, class M>
  requires HasMonadCont<M>
struct MonadCont<T::Internal::Layer<K, M>> : LiftedCont<K, M> {
};

// ---------------------------------------------------------------------------------------
// Operations

#define MODRUN_REQUIRE_CONT(Tag)                                          \
  static_assert(HasMonadCont<Tag>,                                        \
                "MonadCont: this context has no continuation capability " \
                "(no layer of the stack passes continuations)")

template <class Tag, class A, class F>
[[nodiscard]] auto callCC(F f) {
  MODRUN_REQUIRE_CONT(Tag);
  if constexpr (HasMonadCont<Tag>) return MonadCont<Tag>::template callCC<A>(std::move(f));
}

namespace detail {

template <class Tag, class B, class A, class Esc>
[[nodiscard]] zelbase::Function<zelbase::Apply<Tag, B>(const A&)> labelJump(Esc k) {
  using J = zelbase::Function<zelbase::Apply<Tag, B>(const A&)>;
  return J([k](const A& b) { return k.template as<B>(std::pair<J, A>(labelJump<Tag, B, A>(k), b)); });
}

template <class Tag, class B, class Esc>
[[nodiscard]] zelbase::Apply<Tag, B> plainJump(Esc k) {
  // Made afresh each time it runs: running it jumps with a new jump of the same kind.
  return zelbase::Monad<Tag>::bind(zelbase::Applicative<Tag>::pure(zelbase::unit),
                                   [k](const zelbase::Unit&) { return k.template as<B>(plainJump<Tag, B>(k)); });
}

}  // namespace detail

// (jump, a), where jump(b) returns to the point after label with (jump, b) as its result.
// B is the (free) result type of a jump.
template <class Tag, class B, class A>
[[nodiscard]] auto label(A a) {
  using J = zelbase::Function<zelbase::Apply<Tag, B>(const A&)>;
  using P = std::pair<J, A>;
  return callCC<Tag, P>(
      [a](auto k) { return zelbase::Applicative<Tag>::pure(P(detail::labelJump<Tag, B, A>(k), a)); });
}

// A jump computation; running it returns to the point after label_ with the same jump as
// the result. B is the (free) result type of the jump.
template <class Tag, class B>
[[nodiscard]] auto label_() {
  using J = zelbase::Apply<Tag, B>;
  return callCC<Tag, J>([](auto k) { return zelbase::Applicative<Tag>::pure(detail::plainJump<Tag, B>(k)); });
}

// A call with the current continuation of Tag (a layer t over m) made from one of m:
// innerCallCC(h) is m's callCC applied to h, whose results are computations of Tag. g
// receives an escape k; k(x) leaves innerCallCC with pure x, which gives x.
template <class Tag, class A, class InnerCallCC, class G>
[[nodiscard]] auto liftCallCC(InnerCallCC innerCallCC, G g) {
  using Lift = T::Internal::MonadTrans<Tag>;
  using TA = zelbase::Apply<Tag, A>;
  auto inner = zelbase::invoke(innerCallCC, [g](auto exit) {
    auto k = [exit](const A& x) {
      return zelbase::Monad<Tag>::bind(Lift::lift(exit(zelbase::Applicative<Tag>::pure(x))), [](const TA& t) { return t; });
    };
    using M = zelbase::ContextTag<decltype(exit(std::declval<TA>()))>;
    return zelbase::Applicative<M>::pure(TA(zelbase::invoke(g, k)));
  });
  return zelbase::Monad<Tag>::bind(Lift::lift(std::move(inner)), [](const TA& t) { return t; });
}

#undef MODRUN_REQUIRE_CONT

}  // namespace modrun::Control::Monad::Cont::Class
