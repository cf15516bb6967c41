/*
 * Gives every register-based layer its lift, its run functions and its constructors from an inner
 * computation. A run function seeds the registers with startRegs (environment, state, output),
 * runs the layer with runWith, and uses fmap over the inner context to project the returned
 * Outcome into the public shape, such as a pair, tuple, Either or optional. A constructor hands
 * fromInner or fromInnerDeferred two functions: one that builds the inner computation from the
 * current registers, and one that turns registers plus the inner value into an Outcome. The strict
 * forms receive the inner value itself and the lazy forms a Lazy of it, so no part is taken apart
 * before it is first needed.
 */
#pragma once
// The register-based layer types, their forms and their named operations. The public
// module headers (Trans/State/Lazy.hpp, Trans/Reader.hpp, ...) re-export these under the
// module's namespace.

#include <optional>
#include <tuple>
#include <utility>

#include "modrun/Control/Monad/Trans/Internal/Native.hpp"
#include "zelbase/Internal/Functional.hpp"
#include "zelbase/Either.hpp"

namespace modrun::Control::Monad::Trans::Internal {

// ---------------------------------------------------------------------------------------
// Lifting

template <class Tag>
struct MonadTrans;

// The one lift shared by every layer built as Layer<K, M>.
template <class K, class M>
struct MonadTrans<Layer<K, M>> {
  // x of the inner context as a computation of the layer: the result passed on, the
  // layer's own registers unchanged.
  template <class X>
  [[nodiscard]] static auto lift(X&& x) {
    // X must be a computation of exactly M; lifting a computation of any other context, including
    // an outer layer, fails at compile time.
    static_assert(std::is_same_v<zelbase::ContextTag<X>, M>, "lift: the computation is not of the inner context");
    // A value copy (or move) of x is what liftLayered receives, so an lvalue argument remains
    // usable afterwards.
    return liftLayered<K, M>(std::remove_cvref_t<X>(std::forward<X>(x)));
  }
};

// ---------------------------------------------------------------------------------------
// Taking a run's outcome apart

template <class A, class K>
[[nodiscard]] const A& resultOf(const Outcome<K>& o) {
  // Returns a reference into o's boxed value, so the Outcome must outlive the reference.
  return valueOf<A>(o.value);
}

// ---------------------------------------------------------------------------------------
// StateT

template <class S, bool Strict, class M, class A>
[[nodiscard]] auto runStateT(const Layered<StateK<S, Strict>, M, A>& m, S s) {
  using K = StateK<S, Strict>;
  // The environment register is unit and the output is empty; the final state is forced only when
  // this pair is built. For example, a step that adds 1 to the state, run from state 0, gives the
  // pair (unit, 1).
  return zelbase::Functor<M>::fmap([](const Outcome<K>& o) { return std::pair<A, S>(resultOf<A>(o), o.st.force()); },
                                   runWith(m, startRegs<K>(unit, Lazy<S>(std::move(s)), {})));
}
// The result only: the final state is never computed.
template <class S, bool Strict, class M, class A>
[[nodiscard]] auto evalStateT(const Layered<StateK<S, Strict>, M, A>& m, S s) {
  using K = StateK<S, Strict>;
  // The state register is left unforced, so deferred state updates in m never run.
  return zelbase::Functor<M>::fmap([](const Outcome<K>& o) { return resultOf<A>(o); },
                                   runWith(m, startRegs<K>(unit, Lazy<S>(std::move(s)), {})));
}
// The final state only: the result is never computed.
template <class S, bool Strict, class M, class A>
[[nodiscard]] auto execStateT(const Layered<StateK<S, Strict>, M, A>& m, S s) {
  using K = StateK<S, Strict>;
  // Only the forced final state is kept; the result box is discarded unread.
  return zelbase::Functor<M>::fmap([](const Outcome<K>& o) { return o.st.force(); },
                                   runWith(m, startRegs<K>(unit, Lazy<S>(std::move(s)), {})));
}

// The computation f: state -> inner computation of (result, new state). The lazy variant
// takes the pair apart only when its result or the new state is first needed.
template <class S, bool Strict, class M, class F>
[[nodiscard]] auto stateTOf(F f) {
  using K = StateK<S, Strict>;
  using P = zelbase::ContextValue<std::invoke_result_t<const F&, const S&>>;
  using A = typename P::first_type;
  // The current state is forced whenever run is called, so f always receives a plain S.
  auto run = [f = std::move(f)](const Regs<K>& r) { return zelbase::invoke(f, r.st.force()); };
  // Strict: the new state is stored as an already computed value taken from the pair.
  if constexpr (Strict) {
    return fromInner<A, K, M>(std::move(run), [](const Regs<K>& r, const P& p) {
      Outcome<K> o = valueOutcome<A, K>(r, p.first);
      o.st = Lazy<S>(p.second);
      return o;
    });
  } else {
    // Lazy: the result box and the new state are both projections of the same Lazy<P>, so f's pair
    // is computed at most once, and only when one of them is first demanded.
    return fromInnerDeferred<A, K, M>(std::move(run), [](const Regs<K>& r, const Lazy<P>& p) {
      Outcome<K> o = outcomeOf<K>(boxFrom<A>(p, [](const P& q) { return q.first; }), r);
      o.st = Lazy<S>::apply([](const P& q) { return q.second; }, p);
      return o;
    });
  }
}

// f applied to the inner computation of (result, final state).
template <class N, class S, bool Strict, class M, class A, class F>
[[nodiscard]] auto mapStateT(F f, const Layered<StateK<S, Strict>, M, A>& m) {
  // Each run of the new computation runs m from the incoming state, and f then maps m's inner pair
  // into the context N; f's result must be an N computation of a (result, state) pair.
  return stateTOf<S, Strict, N>([f = std::move(f), m](const S& s) { return zelbase::invoke(f, runStateT(m, s)); });
}

// ---------------------------------------------------------------------------------------
// ReaderT

template <class R, class M, class A>
[[nodiscard]] auto runReaderT(const Layered<ReaderK<R>, M, A>& m, R r) {
  using K = ReaderK<R>;
  // Only the environment register is set; state and output stay empty.
  return zelbase::Functor<M>::fmap([](const Outcome<K>& o) { return resultOf<A>(o); },
                                   runWith(m, startRegs<K>(std::move(r), {}, {})));
}

// The computation f: environment -> inner computation; its result passed on unforced.
template <class R, class M, class F>
[[nodiscard]] auto readerTOf(F f) {
  using K = ReaderK<R>;
  using A = zelbase::ContextValue<std::invoke_result_t<const F&, const R&>>;
  // The environment is read through the register's indirection; the inner result is boxed still
  // deferred.
  return fromInnerDeferred<A, K, M>([f = std::move(f)](const Regs<K>& r) { return zelbase::invoke(f, *r.env); },
                                    [](const Regs<K>& r, const Lazy<A>& a) { return outcomeOf<K>(box<A>(a), r); });
}

// m run with the environment f(r) of the new environment type.
template <class R2, class F, class R, class M, class A>
[[nodiscard]] auto withReaderT(F f, const Layered<ReaderK<R>, M, A>& m) {
  // f's result is converted to R explicitly, so f may return any type constructible as R.
  return readerTOf<R2, M>([f = std::move(f), m](const R2& r) { return runReaderT(m, R(zelbase::invoke(f, r))); });
}

// ---------------------------------------------------------------------------------------
// WriterT

template <class W, Output O, class M, class A>
[[nodiscard]] auto runWriterT(const Layered<WriterK<W, O>, M, A>& m) {
  using K = WriterK<W, O>;
  // The output starts at memptyOf<W>() and is forced when the pair is built.
  return zelbase::Functor<M>::fmap([](const Outcome<K>& o) { return std::pair<A, W>(resultOf<A>(o), o.wr.force()); },
                                   runWith(m, startRegs<K>(unit, {}, memptyOf<W>())));
}
// Returns only the accumulated output, forced.
template <class W, Output O, class M, class A>
[[nodiscard]] auto execWriterT(const Layered<WriterK<W, O>, M, A>& m) {
  using K = WriterK<W, O>;
  return zelbase::Functor<M>::fmap([](const Outcome<K>& o) { return o.wr.force(); },
                                   runWith(m, startRegs<K>(unit, {}, memptyOf<W>())));
}

// The computation of an inner computation of (result, output). The lazy variant takes the
// pair apart only when its result or the output is first needed.
template <class W, Output O, class X>
[[nodiscard]] auto writerTOf(X x) {
  using M = zelbase::ContextTag<X>;
  using K = WriterK<W, O>;
  using P = zelbase::ContextValue<X>;
  using A = typename P::first_type;
  // The registers are ignored, so every run uses the same inner computation x.
  auto run = [x = std::move(x)](const Regs<K>&) { return x; };
  // Lazy output: the appended part is a deferred projection of the pair, joined to the earlier
  // output r.wr by appendOutput.
  if constexpr (O == Output::Lazy) {
    return fromInnerDeferred<A, K, M>(std::move(run), [](const Regs<K>& r, const Lazy<P>& p) {
      Outcome<K> o = outcomeOf<K>(boxFrom<A>(p, [](const P& q) { return q.first; }), r);
      o.wr = appendOutput<K>(r.wr, Lazy<W>::apply([](const P& q) { return q.second; }, p));
      return o;
    });
  } else {
    // Strict output: the pair's second part is appended as a computed value.
    return fromInner<A, K, M>(std::move(run), [](const Regs<K>& r, const P& p) {
      Outcome<K> o = valueOutcome<A, K>(r, p.first);
      o.wr = appendOutput<K>(r.wr, Lazy<W>(p.second));
      return o;
    });
  }
}

// ---------------------------------------------------------------------------------------
// RWST

template <class R, class W, class S, Output O, class M, class A>
[[nodiscard]] auto runRWST(const Layered<RWSK<R, W, S, O>, M, A>& m, R r, S s) {
  using K = RWSK<R, W, S, O>;
  // The tuple order is (result, state, output), which differs from the template order R, W, S.
  return zelbase::Functor<M>::fmap(
      [](const Outcome<K>& o) { return std::tuple<A, S, W>(resultOf<A>(o), o.st.force(), o.wr.force()); },
      runWith(m, startRegs<K>(std::move(r), Lazy<S>(std::move(s)), memptyOf<W>())));
}
// Returns the result and the output; the final state is never forced.
template <class R, class W, class S, Output O, class M, class A>
[[nodiscard]] auto evalRWST(const Layered<RWSK<R, W, S, O>, M, A>& m, R r, S s) {
  using K = RWSK<R, W, S, O>;
  return zelbase::Functor<M>::fmap(
      [](const Outcome<K>& o) { return std::pair<A, W>(resultOf<A>(o), o.wr.force()); },
      runWith(m, startRegs<K>(std::move(r), Lazy<S>(std::move(s)), memptyOf<W>())));
}
// Returns the state and the output; the result is never forced.
template <class R, class W, class S, Output O, class M, class A>
[[nodiscard]] auto execRWST(const Layered<RWSK<R, W, S, O>, M, A>& m, R r, S s) {
  using K = RWSK<R, W, S, O>;
  return zelbase::Functor<M>::fmap(
      [](const Outcome<K>& o) { return std::pair<S, W>(o.st.force(), o.wr.force()); },
      runWith(m, startRegs<K>(std::move(r), Lazy<S>(std::move(s)), memptyOf<W>())));
}

// The computation f: (environment, state) -> inner computation of (result, state, output).
// The lazy variant takes the triple apart only when a part of it is first needed.
template <class R, class W, class S, Output O, class M, class F>
[[nodiscard]] auto rwsTOf(F f) {
  using K = RWSK<R, W, S, O>;
  using T = zelbase::ContextValue<std::invoke_result_t<const F&, const R&, const S&>>;
  using A = std::tuple_element_t<0, T>;
  // The environment is dereferenced and the state forced before f sees them.
  auto run = [f = std::move(f)](const Regs<K>& r) { return zelbase::invoke(f, *r.env, r.st.force()); };
  if constexpr (O == Output::Lazy) {
    // All three parts are projections of one Lazy<T>, so f's triple is computed at most once.
    return fromInnerDeferred<A, K, M>(std::move(run), [](const Regs<K>& r, const Lazy<T>& t) {
      Outcome<K> o = outcomeOf<K>(boxFrom<A>(t, [](const T& u) { return std::get<0>(u); }), r);
      o.st = Lazy<S>::apply([](const T& u) { return std::get<1>(u); }, t);
      o.wr = appendOutput<K>(r.wr, Lazy<W>::apply([](const T& u) { return std::get<2>(u); }, t));
      return o;
    });
  } else {
    // Strict: the state replaces the register and the output is appended, both as computed values.
    return fromInner<A, K, M>(std::move(run), [](const Regs<K>& r, const T& t) {
      Outcome<K> o = valueOutcome<A, K>(r, std::get<0>(t));
      o.st = Lazy<S>(std::get<1>(t));
      o.wr = appendOutput<K>(r.wr, Lazy<W>(std::get<2>(t)));
      return o;
    });
  }
}

// ---------------------------------------------------------------------------------------
// ExceptT

template <class E, class M, class A>
[[nodiscard]] auto runExceptT(const Layered<ExceptK<E>, M, A>& m) {
  using K = ExceptK<E>;
  // The error register is the failure signal: when it is set, the outcome's value is not read.
  return zelbase::Functor<M>::fmap(
      [](const Outcome<K>& o) {
        // The error is forced only here, when a Left is actually produced.
        if (o.err) return zelbase::Either<E, A>::left(o.err->force());
        return zelbase::Either<E, A>::right(resultOf<A>(o));
      },
      runWith(m, startRegs<K>(unit, {}, {})));
}

// The computation of an inner computation of an either value.
template <class X>
[[nodiscard]] auto exceptTOf(X x) {
  using M = zelbase::ContextTag<X>;
  using V = zelbase::ContextValue<X>;
  using E = typename V::left_type;
  using A = typename V::right_type;
  using K = ExceptK<E>;
  // Each run uses the same inner computation x; its Either decides between failure and a result.
  return fromInner<A, K, M>([x = std::move(x)](const Regs<K>&) { return x; },
                            [](const Regs<K>& r, const V& v) {
                              if (v.isLeft()) {
                                // A Left gives an outcome with no value box and the error register
                                // set.
                                Outcome<K> o = outcomeOf<K>(nullptr, r);
                                o.err = Lazy<E>(v.fromLeft());
                                return o;
                              }
                              // A Right gives an ordinary outcome carrying its value.
                              return valueOutcome<A, K>(r, v.fromRight());
                            });
}

// ---------------------------------------------------------------------------------------
// MaybeT

template <class M, class A>
[[nodiscard]] auto runMaybeT(const Layered<MaybeK, M, A>& m) {
  // A set error register becomes an empty optional; otherwise the result is wrapped.
  return zelbase::Functor<M>::fmap(
      [](const Outcome<MaybeK>& o) {
        if (o.err) return std::optional<A>();
        return std::optional<A>(resultOf<A>(o));
      },
      runWith(m, startRegs<MaybeK>(unit, {}, {})));
}

// V only needs value_type, a test for presence and dereference, as std::optional provides.
template <class X>
[[nodiscard]] auto maybeTOf(X x) {
  using M = zelbase::ContextTag<X>;
  using V = zelbase::ContextValue<X>;
  using A = typename V::value_type;
  using K = MaybeK;
  return fromInner<A, K, M>([x = std::move(x)](const Regs<K>&) { return x; },
                            [](const Regs<K>& r, const V& v) {
                              // Absence is recorded by setting the error register to unit, with no
                              // value box.
                              if (!v) {
                                Outcome<K> o = outcomeOf<K>(nullptr, r);
                                o.err = Lazy<Unit>(unit);
                                return o;
                              }
                              return valueOutcome<A, K>(r, *v);
                            });
}

// ---------------------------------------------------------------------------------------
// IdentityT

template <class M, class A>
[[nodiscard]] auto runIdentityT(const Layered<IdentityK, M, A>& m) {
  // No register carries data here: the result is passed through unchanged.
  return zelbase::Functor<M>::fmap([](const Outcome<IdentityK>& o) { return resultOf<A>(o); },
                                   runWith(m, startRegs<IdentityK>(unit, {}, {})));
}

// ---------------------------------------------------------------------------------------
// AccumT

template <class W, class M, class A>
[[nodiscard]] auto runAccumT(const Layered<AccumK<W>, M, A>& m, W w) {
  using K = AccumK<W>;
  // The state register holds the whole accumulation, seeded with w, while the output register
  // starts empty and gathers only the additions. The returned pair therefore gives the additions,
  // not the total: from "ab", adding "c" leaves the state at "abc" and returns "c".
  return zelbase::Functor<M>::fmap([](const Outcome<K>& o) { return std::pair<A, W>(resultOf<A>(o), o.wr.force()); },
                                   runWith(m, startRegs<K>(unit, Lazy<W>(std::move(w)), memptyOf<W>())));
}

// The computation f: accumulation so far -> inner computation of (result, addition), the
// pair taken apart when its result or addition is first needed.
template <class W, class M, class F>
[[nodiscard]] auto accumTOf(F f) {
  using K = AccumK<W>;
  using P = zelbase::ContextValue<std::invoke_result_t<const F&, const W&>>;
  using A = typename P::first_type;
  // f sees the forced accumulation so far, which includes additions made earlier in the run.
  return fromInnerDeferred<A, K, M>([f = std::move(f)](const Regs<K>& r) { return zelbase::invoke(f, r.st.force()); },
                                    [](const Regs<K>& r, const Lazy<P>& p) {
                                      Outcome<K> o = outcomeOf<K>(boxFrom<A>(p, [](const P& q) { return q.first; }), r);
                                      // The single Lazy x is appended to both registers, so the
                                      // addition is computed only once.
                                      Lazy<W> x = Lazy<W>::apply([](const P& q) { return q.second; }, p);
                                      o.st = appendOutput<K>(r.st, x);
                                      o.wr = appendOutput<K>(r.wr, std::move(x));
                                      return o;
                                    });
}

}  // namespace modrun::Control::Monad::Trans::Internal
