#pragma once
// The register-based layer kinds and their native operations, written once for every
// kind that has the register concerned.

#include <optional>
#include <utility>

#include "modrun/Control/Monad/Trans/Internal/Machine.hpp"

#include "zelbase/Internal/Functional.hpp"
#include "zelbase/Internal/Memory.hpp"

namespace modrun::Control::Monad::Trans::Internal {

template <class S, bool Strict>
struct StateK : KindBase<Unit, S> {
  static constexpr bool hasState = true;
  static constexpr bool strictState = Strict;
};
template <class R>
struct ReaderK : KindBase<R> {
  static constexpr bool hasEnv = true;
};
template <class W, Output O>
struct WriterK : KindBase<Unit, Unit, W> {
  static constexpr Output output = O;
};
template <class R, class W, class S, Output O>
struct RWSK : KindBase<R, S, W> {
  static constexpr bool hasEnv = true;
  static constexpr bool hasState = true;
  static constexpr bool strictState = O != Output::Lazy;
  static constexpr Output output = O;
};
template <class E>
struct ExceptK : KindBase<Unit, Unit, Unit, E> {
  static constexpr bool fails = true;
};
struct MaybeK : KindBase<> {
  static constexpr bool fails = true;
};
struct IdentityK : KindBase<> {};
// The accumulation so far lives in the state register, the addition of this run in the
// output register.
template <class W>
struct AccumK : KindBase<Unit, W, W> {
  static constexpr bool accum = true;
  static constexpr Output output = Output::Lazy;
};

// ---------------------------------------------------------------------------------------
// Appending outputs

template <class W>
[[nodiscard]] Lazy<W> appendLazy(Lazy<W> a, Lazy<W> b) {
  return Lazy<W>::apply([](const W& x, const W& y) { return zelbase::Semigroup<W>::append(x, y); }, std::move(a),
                        std::move(b));
}
// a then b, combined as the layer's output variant wants: deferred or evaluated now.
template <class K>
[[nodiscard]] Lazy<typename K::Wr> appendOutput(Lazy<typename K::Wr> a, Lazy<typename K::Wr> b) {
  using W = typename K::Wr;
  if constexpr (K::output == Output::Lazy) {
    return appendLazy<W>(std::move(a), std::move(b));
  } else {
    return Lazy<W>(zelbase::Semigroup<W>::append(a.force(), b.force()));
  }
}
template <class W>
[[nodiscard]] Lazy<W> memptyOf() {
  return Lazy<W>(zelbase::Monoid<W>::mempty());
}

// ---------------------------------------------------------------------------------------
// State

template <class K, class M>
[[nodiscard]] auto getOp() {
  using S = typename K::St;
  return stepLayered<S, K, M>([](Regs<K>& r) { return box<S>(r.st); });
}

template <class K, class M>
[[nodiscard]] auto putOp(Lazy<typename K::St> s) {
  return stepLayered<Unit, K, M>([s = std::move(s)](Regs<K>& r) {
    r.st = s;
    return unitVal();
  });
}

// f: state -> (result, new state). The lazy variant computes f's pair when the result or
// the new state is first needed, once; the strict variant computes it when the step runs.
template <class K, class M, class F>
[[nodiscard]] auto stateOp(F f) {
  using S = typename K::St;
  using P = std::remove_cvref_t<std::invoke_result_t<const F&, const S&>>;
  using A = typename P::first_type;
  return stepLayered<A, K, M>([f = std::move(f)](Regs<K>& r) {
    if constexpr (K::strictState) {
      P p = zelbase::invoke(f, r.st.force());
      r.st = Lazy<S>(std::move(p.second));
      return box<A>(Lazy<A>(std::move(p.first)));
    } else {
      Lazy<P> p = Lazy<P>::apply(f, r.st);
      r.st = Lazy<S>::apply([](const P& q) { return q.second; }, p);
      return box<A>(Lazy<A>::apply([](const P& q) { return q.first; }, p));
    }
  });
}

// The new state f(s), stored deferred in every variant.
template <class K, class M, class F>
[[nodiscard]] auto modifyDeferredOp(F f) {
  using S = typename K::St;
  return stepLayered<Unit, K, M>([f = std::move(f)](Regs<K>& r) {
    r.st = Lazy<S>::apply(f, r.st);
    return unitVal();
  });
}

// The new state f(s), computed when the step runs (one read and one write of the state).
template <class K, class M, class F>
[[nodiscard]] auto modifyStrictOp(F f) {
  using S = typename K::St;
  return stepLayered<Unit, K, M>([f = std::move(f)](Regs<K>& r) {
    r.st = Lazy<S>(S(zelbase::invoke(f, r.st.force())));
    return unitVal();
  });
}

// ---------------------------------------------------------------------------------------
// Environment

template <class K, class M>
[[nodiscard]] auto askOp() {
  using R = typename K::Env;
  return stepLayered<R, K, M>([](Regs<K>& r) { return box<R>(Lazy<R>(*r.env)); });
}

template <class K, class M, class F>
[[nodiscard]] auto readerOp(F f) {
  using R = typename K::Env;
  using B = std::remove_cvref_t<std::invoke_result_t<const F&, const R&>>;
  return stepLayered<B, K, M>([f = std::move(f)](Regs<K>& r) {
    return box<B>(Lazy<B>::defer([f, env = r.env] { return zelbase::invoke(f, *env); }));
  });
}

// act with the environment f(r); the environment outside is unchanged.
template <class K, class M, class F, class A>
[[nodiscard]] auto localOp(F f, Layered<K, M, A> act) {
  return embedLayered<A, K, M>([f = std::move(f), act = std::move(act)](const Regs<K>& r) {
    Regs<K> inner = r;
    inner.env = zelbase::detail::makeShared<const typename K::Env>(zelbase::invoke(f, *r.env));
    return runWith(act, std::move(inner));
  });
}

// ---------------------------------------------------------------------------------------
// Output (and, for AccumK, the accumulation)

template <class K, class M>
[[nodiscard]] auto tellOp(Lazy<typename K::Wr> x) {
  return stepLayered<Unit, K, M>([x = std::move(x)](Regs<K>& r) {
    if constexpr (K::accum) r.st = appendOutput<K>(r.st, x);
    r.wr = appendOutput<K>(r.wr, x);
    return unitVal();
  });
}

template <class K, class M, class A>
[[nodiscard]] auto writerOp(std::pair<A, typename K::Wr> p) {
  using W = typename K::Wr;
  return stepLayered<A, K, M>([p = std::move(p)](Regs<K>& r) {
    r.wr = appendOutput<K>(r.wr, Lazy<W>(p.second));
    return box<A>(Lazy<A>(p.first));
  });
}

// Runs c from the empty output; g(result box, c's own output) gives the value and the
// output to append in c's place.
template <class B, class K, class M, class A, class G>
[[nodiscard]] auto withOwnOutput(Layered<K, M, A> c, G g) {
  using W = typename K::Wr;
  return embedLayered<B, K, M>([c = std::move(c), g = std::move(g)](const Regs<K>& r) {
    Regs<K> inner = r;
    inner.wr = memptyOf<W>();
    return zelbase::Functor<M>::fmap(
        [g, before = r.wr](const Outcome<K>& o) {
          Outcome<K> out = o;
          if (o.err) {
            out.wr = appendOutput<K>(before, o.wr);
            return out;
          }
          auto [v, own] = g(o.value, o.wr);
          out.value = std::move(v);
          out.wr = appendOutput<K>(before, std::move(own));
          return out;
        },
        runWith(c, std::move(inner)));
  });
}

// c's result paired with the output c produced; c's output is appended as usual.
template <class K, class M, class A>
[[nodiscard]] auto listenOp(Layered<K, M, A> c) {
  using W = typename K::Wr;
  using P = std::pair<A, W>;
  return withOwnOutput<P, K, M>(std::move(c), [](const Val& v, const Lazy<W>& x) {
    Lazy<P> p = Lazy<P>::apply([](const A& a, const W& w) { return P(a, w); }, unbox<A>(v), x);
    if constexpr (K::output != Output::Lazy) p.force();
    return std::pair<Val, Lazy<W>>(box<P>(std::move(p)), x);
  });
}

// c yields (a, f): a is the result and f of c's output is appended instead of it.
template <class K, class M, class A, class F>
[[nodiscard]] auto passOp(Layered<K, M, std::pair<A, F>> c) {
  using W = typename K::Wr;
  using P = std::pair<A, F>;
  return withOwnOutput<A, K, M>(std::move(c), [](const Val& v, const Lazy<W>& x) {
    const Lazy<P>& p = unbox<P>(v);
    Lazy<A> a = Lazy<A>::apply([](const P& q) { return q.first; }, p);
    Lazy<W> w = Lazy<W>::apply([](const P& q, const W& out) { return zelbase::invoke(q.second, out); }, p, x);
    if constexpr (K::output != Output::Lazy) {
      a.force();
      w.force();
    }
    return std::pair<Val, Lazy<W>>(box<A>(std::move(a)), std::move(w));
  });
}

// ---------------------------------------------------------------------------------------
// Failure

template <class A, class K, class M>
[[nodiscard]] auto throwOp(Lazy<typename K::Err> e) {
  return stepLayered<A, K, M>([e = std::move(e)](Regs<K>& r) -> Val {
    r.err = e;
    return nullptr;
  });
}

// act; when it fails with e, h(e) from the registers act started from.
template <class K, class M, class A, class H>
[[nodiscard]] auto catchOp(Layered<K, M, A> act, H h) {
  return embedLayered<A, K, M>([act = std::move(act), h = std::move(h)](const Regs<K>& r) {
    return zelbase::Monad<M>::bind(runWith(act, r), [h, r](const Outcome<K>& o) {
      if (o.err) return runWith(zelbase::invoke(h, o.err->force()), r);
      return zelbase::Applicative<M>::pure(o);
    });
  });
}

// ---------------------------------------------------------------------------------------
// Raw forms: a computation built from, or taken apart into, its inner computation.

// f(regs) gives an inner computation of a payload; out(regs, payload) the outcome.
template <class A, class K, class M, class F, class Out>
[[nodiscard]] auto fromInner(F f, Out out) {
  return embedLayered<A, K, M>([f = std::move(f), out = std::move(out)](const Regs<K>& r) {
    return zelbase::Functor<M>::fmap([r, out](const auto& payload) { return out(r, payload); }, f(r));
  });
}

// The same, with out(regs, deferred payload): the payload is taken apart on demand only.
template <class A, class K, class M, class F, class Out>
[[nodiscard]] auto fromInnerDeferred(F f, Out out) {
  return embedLayered<A, K, M>([f = std::move(f), out = std::move(out)](const Regs<K>& r) {
    return mapDeferred([r, out](const auto& payload) { return out(r, payload); }, f(r));
  });
}

// The value a deferred payload gives through g, itself deferred.
template <class A, class P, class G>
[[nodiscard]] Val boxFrom(const Lazy<P>& p, G g) {
  return box<A>(Lazy<A>::apply(std::move(g), p));
}

template <class A, class K>
[[nodiscard]] Outcome<K> valueOutcome(const Regs<K>& r, A a) {
  return outcomeOf<K>(box<A>(Lazy<A>(std::move(a))), r);
}

}  // namespace modrun::Control::Monad::Trans::Internal
