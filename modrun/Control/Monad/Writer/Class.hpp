#pragma once
// MonadWriter<Tag>: a context that collects an output of a monoid type while it runs.
//
//     using OutputType = W;
//     writer(p)    appends p.second, yields p.first
//     tell(x)      appends x, yields the unit value
//     listen(c)    runs c, yields (c's result, the output c produced); c's output stays
//     pass(c)      c yields (a, f): appends f(c's output) instead of c's output, yields a
// An implementation supplies listen, pass and one of writer and tell;
// MonadWriterDefaults derives the other. Provided: pairs (PairOf<W>, values
// std::pair<W, A>: output first; a plain pair does not name its context, so pair code
// calls MonadWriter<PairOf<W>> directly), WriterT and RWST (all three variants) natively;
// ExceptT, IdentityT, MaybeT, ReaderT, StateT (both) and AccumT over a context that has
// one, by lifting. ContT and SelectT have none.
//
// Free functions: writer<Tag>(p), tell<Tag>(x), listen(c), pass(c), listens(f, c) (the
// output's f beside the result), censor(f, c) (f applied to c's output).
//
// Appending x to w is always w followed by x: the earlier output is the left operand.

#include <type_traits>
#include <utility>

#include "modrun/Control/Monad/Trans/Internal/Capability.hpp"

#include "zelbase/Function.hpp"
#include "zelbase/Internal/Functional.hpp"

namespace modrun::Control::Monad::Writer::Class {

namespace T = modrun::Control::Monad::Trans;

// ---------------------------------------------------------------------------------------
// Pairs (output, result) as a context.

template <class W>
struct PairOf {
  template <class A>
  using apply = std::pair<W, A>;
};

}  // namespace modrun::Control::Monad::Writer::Class

namespace zelbase {

template <class W>
struct Functor<modrun::Control::Monad::Writer::Class::PairOf<W>>
    : FunctorDefaults<Functor<modrun::Control::Monad::Writer::Class::PairOf<W>>> {
  template <class F, class FA>
  [[nodiscard]] static auto fmap(F&& f, FA&& fa) {
    using B = detail::CallResult<F, decltype(detail::forwardMember<FA>(fa.second))>;
    return std::pair<W, B>(detail::forwardMember<FA>(fa.first), zelbase::invoke(f, detail::forwardMember<FA>(fa.second)));
  }
};
template <class W>
struct Applicative<modrun::Control::Monad::Writer::Class::PairOf<W>>
    : ApplicativeDefaults<Applicative<modrun::Control::Monad::Writer::Class::PairOf<W>>> {
  template <class A>
  [[nodiscard]] static auto pure(A&& a) {
    return std::pair<W, std::remove_cvref_t<A>>(Monoid<W>::mempty(), std::forward<A>(a));
  }
  template <class F, class FA, class FB>
  [[nodiscard]] static auto liftA2(F&& f, FA&& fa, FB&& fb) {
    using C = detail::CallResult<F, decltype(detail::forwardMember<FA>(fa.second)),
                                 decltype(detail::forwardMember<FB>(fb.second))>;
    return std::pair<W, C>(Semigroup<W>::append(fa.first, fb.first),
                           zelbase::invoke(f, detail::forwardMember<FA>(fa.second), detail::forwardMember<FB>(fb.second)));
  }
};
template <class W>
struct Monad<modrun::Control::Monad::Writer::Class::PairOf<W>>
    : MonadDefaults<Monad<modrun::Control::Monad::Writer::Class::PairOf<W>>> {
  template <class MA, class K>
  [[nodiscard]] static auto bind(MA&& ma, K&& k) {
    auto next = zelbase::invoke(k, detail::forwardMember<MA>(ma.second));
    next.first = Semigroup<W>::append(ma.first, next.first);
    return next;
  }
};

}  // namespace zelbase

namespace modrun::Control::Monad::Writer::Class {

template <class Tag>
struct MonadWriter {
  static constexpr bool missing = true;
};

template <class Tag>
concept HasMonadWriter = !requires { MonadWriter<Tag>::missing; };

// writer from tell, tell from writer.
template <class Self, class Tag, class W>
struct MonadWriterDefaults {
  using OutputType = W;
  template <class A>
  [[nodiscard]] static auto writer(std::pair<A, W> p) {
    return zelbase::Monad<Tag>::then(Self::tell(p.second), zelbase::Applicative<Tag>::pure(p.first));
  }
  [[nodiscard]] static auto tell(W x) { return Self::writer(std::pair<zelbase::Unit, W>(zelbase::unit, std::move(x))); }
};

template <class W>
struct MonadWriter<PairOf<W>> {
  using OutputType = W;
  template <class A>
  [[nodiscard]] static std::pair<W, A> writer(std::pair<A, W> p) {
    return {std::move(p.second), std::move(p.first)};
  }
  [[nodiscard]] static std::pair<W, zelbase::Unit> tell(W x) { return {std::move(x), zelbase::unit}; }
  template <class A>
  [[nodiscard]] static std::pair<W, std::pair<A, W>> listen(const std::pair<W, A>& c) {
    return {c.first, {c.second, c.first}};
  }
  template <class A, class F>
  [[nodiscard]] static std::pair<W, A> pass(const std::pair<W, std::pair<A, F>>& c) {
    return {zelbase::invoke(c.second.second, c.first), c.second.first};
  }
};

template <class K, class M>
struct NativeWriter {
  using OutputType = typename K::Wr;
  using W = OutputType;
  template <class A>
  [[nodiscard]] static auto writer(std::pair<A, W> p) {
    return T::Internal::writerOp<K, M>(std::move(p));
  }
  [[nodiscard]] static auto tell(W x) { return T::Internal::tellOp<K, M>(zelbase::Lazy<W>(std::move(x))); }
  template <class A>
  [[nodiscard]] static auto listen(T::Internal::Layered<K, M, A> c) {
    return T::Internal::listenOp(std::move(c));
  }
  template <class A, class F>
  [[nodiscard]] static auto pass(T::Internal::Layered<K, M, std::pair<A, F>> c) {
    return T::Internal::passOp(std::move(c));
  }
};

// Through a register-based layer: writer and tell lifted; listen and pass run the inner
// operation on the layer's inner computation and rearrange its results. A failed layer
// (ExceptT, MaybeT) passes its failure on, and pass then leaves the output unchanged.
template <class K, class M>
struct LiftedWriter {
  using Inner = MonadWriter<M>;
  using OutputType = typename Inner::OutputType;
  using W = OutputType;
  using Lift = T::Internal::MonadTrans<T::Internal::Layer<K, M>>;

  template <class A>
  [[nodiscard]] static auto writer(std::pair<A, W> p) {
    return Lift::lift(Inner::writer(std::move(p)));
  }
  [[nodiscard]] static auto tell(W x) { return Lift::lift(Inner::tell(std::move(x))); }

  template <class A>
  [[nodiscard]] static auto listen(T::Internal::Layered<K, M, A> c) {
    namespace I = T::Internal;
    using P = std::pair<A, W>;
    if constexpr (deferred) {
      using Q = std::pair<I::Outcome<K>, W>;
      return I::embedLayered<P, K, M>([c = std::move(c)](const I::Regs<K>& r) {
        return I::mapDeferred(
            [](const zelbase::Lazy<Q>& q) {
              I::Outcome<K> o;
              o.value = I::boxFrom<P>(q, [](const Q& x) {
                return zelbase::Lazy<P>::apply([](const A& a, const W& w) { return P(a, w); },
                                               I::unbox<A>(x.first.value), zelbase::Lazy<W>(x.second));
              });
              deferRegisters(o, zelbase::Lazy<I::Outcome<K>>::apply([](const Q& x) { return x.first; }, q));
              return o;
            },
            Inner::listen(I::runWith(c, r)));
      });
    } else {
      return I::embedLayered<P, K, M>([c = std::move(c)](const I::Regs<K>& r) {
        return zelbase::Functor<M>::fmap(
            [](const std::pair<I::Outcome<K>, W>& q) {
              I::Outcome<K> o = q.first;
              if (!o.err) {
                o.value = I::box(zelbase::Lazy<P>::apply([](const A& a, const W& w) { return P(a, w); },
                                                         I::unbox<A>(q.first.value), zelbase::Lazy<W>(q.second)));
              }
              return o;
            },
            Inner::listen(I::runWith(c, r)));
      });
    }
  }

  template <class A, class F>
  [[nodiscard]] static auto pass(T::Internal::Layered<K, M, std::pair<A, F>> c) {
    namespace I = T::Internal;
    using P = std::pair<A, F>;
    using G = zelbase::Function<W(const W&)>;
    if constexpr (deferred) {
      // The function applied to the output takes c's result apart when it is applied.
      return I::embedLayered<A, K, M>([c = std::move(c)](const I::Regs<K>& r) {
        return Inner::pass(I::mapDeferred(
            [](const zelbase::Lazy<I::Outcome<K>>& o) {
              I::Outcome<K> out;
              out.value = I::boxFrom<A>(o, [](const I::Outcome<K>& x) {
                return zelbase::Lazy<A>::apply([](const P& q) { return q.first; }, I::unbox<P>(x.value));
              });
              deferRegisters(out, o);
              G g = [o](const W& w) { return W(zelbase::invoke(I::valueOf<P>(o.force().value).second, w)); };
              return std::pair<I::Outcome<K>, G>(std::move(out), std::move(g));
            },
            I::runWith(c, r)));
      });
    } else {
      return I::embedLayered<A, K, M>([c = std::move(c)](const I::Regs<K>& r) {
        return Inner::pass(zelbase::Functor<M>::fmap(
            [](const I::Outcome<K>& o) {
              if (o.err) return std::pair<I::Outcome<K>, G>(o, [](const W& w) { return w; });
              const P& q = I::valueOf<P>(o.value);
              I::Outcome<K> out = o;
              out.value = I::box(zelbase::Lazy<A>(q.first));
              return std::pair<I::Outcome<K>, G>(std::move(out), G(q.second));
            },
            I::runWith(c, r)));
      });
    }
  }

private:
  using OutcomeK = T::Internal::Outcome<K>;

  // Through the lazy state layer and the accumulation layer the rearranged pairs are
  // built at once and take the inner results apart only when a part is first needed.
  static constexpr bool deferred = (K::hasState && !K::strictState) || K::accum;

  // The registers of a deferred outcome, each taken out of it on demand.
  static void deferRegisters(OutcomeK& out, const zelbase::Lazy<OutcomeK>& o) {
    using St = typename K::St;
    out.st = zelbase::Lazy<St>::apply([](const OutcomeK& x) { return x.st; }, o);
    if constexpr (K::accum) {
      using Wr = typename K::Wr;
      out.wr = zelbase::Lazy<Wr>::apply([](const OutcomeK& x) { return x.wr; }, o);
    }
  }
};

template <class K, class M>
  requires(K::output != T::Internal::Output::None && !K::accum)
struct MonadWriter<T::Internal::Layer<K, M>> : NativeWriter<K, M> {};

template <class K, class M>
  requires((K::output == T::Internal::Output::None || K::accum) && HasMonadWriter<M>)
struct MonadWriter<T::Internal::Layer<K, M>> : LiftedWriter<K, M> {};

// ---------------------------------------------------------------------------------------
// Operations

#define MODRUN_REQUIRE_WRITER(Tag)                                    \
  static_assert(HasMonadWriter<Tag>,                                  \
                "MonadWriter: this context has no output capability " \
                "(no layer of the stack collects an output)")

template <class Tag, class A, class W>
[[nodiscard]] auto writer(std::pair<A, W> p) {
  MODRUN_REQUIRE_WRITER(Tag);
  if constexpr (HasMonadWriter<Tag>) return MonadWriter<Tag>::writer(std::move(p));
}

template <class Tag, class W>
[[nodiscard]] auto tell(W&& x) {
  MODRUN_REQUIRE_WRITER(Tag);
  if constexpr (HasMonadWriter<Tag>) return MonadWriter<Tag>::tell(std::forward<W>(x));
}

template <class C>
[[nodiscard]] auto listen(C&& c) {
  using Tag = zelbase::ContextTag<C>;
  MODRUN_REQUIRE_WRITER(Tag);
  if constexpr (HasMonadWriter<Tag>) return MonadWriter<Tag>::listen(std::forward<C>(c));
}

template <class C>
[[nodiscard]] auto pass(C&& c) {
  using Tag = zelbase::ContextTag<C>;
  MODRUN_REQUIRE_WRITER(Tag);
  if constexpr (HasMonadWriter<Tag>) return MonadWriter<Tag>::pass(std::forward<C>(c));
}

// (c's result, f of c's output); c's output is appended unchanged.
template <class F, class C>
[[nodiscard]] auto listens(F f, C&& c) {
  using Tag = zelbase::ContextTag<C>;
  using A = zelbase::ContextValue<C>;
  using W = typename MonadWriter<Tag>::OutputType;
  using B = std::remove_cvref_t<std::invoke_result_t<const F&, const W&>>;
  return zelbase::Functor<Tag>::fmap(
      [f = std::move(f)](const std::pair<A, W>& q) { return std::pair<A, B>(q.first, zelbase::invoke(f, q.second)); },
      listen(std::forward<C>(c)));
}

// c's result; f of c's output is appended in its place.
template <class F, class C>
[[nodiscard]] auto censor(F f, C&& c) {
  using Tag = zelbase::ContextTag<C>;
  using A = zelbase::ContextValue<C>;
  return pass(zelbase::Functor<Tag>::fmap([f = std::move(f)](const A& a) { return std::pair<A, F>(a, f); },
                                          std::forward<C>(c)));
}

#undef MODRUN_REQUIRE_WRITER

}  // namespace modrun::Control::Monad::Writer::Class
