#pragma once
// Interfaces over type constructors: Functor, Applicative, Monad, and the contexts.
//
// A context is a tag type naming a type constructor:
//     struct Maybe { template <class A> using apply = std::optional<A>; };
// Functor<Tag>, Applicative<Tag> and Monad<Tag> are class templates specialised per tag,
// with static members:
//     Functor<Tag>:     fmap(f, fa)            f over the value(s)            (fmap, <$>)
//                       replace(b, fa)         every value replaced by b      (<$)
//     Applicative<Tag>: pure(a)                a value with no effect
//                       liftA2(f, fa, fb)      fa's effect, then fb's; f(a, b)
//                       ap(ff, fa)             ff's effect, then fa's; g(a)   (<*>)
//                       then(fa, fb)           both effects, fb's value       (*>)
//                       before(fa, fb)         both effects, fa's value       (<*)
//     Monad<Tag>:       bind(ma, k)            ma's effect, then k(a)'s       (>>=)
//                       then(ma, mb), seq      ma's effect, then mb's         (>>)
// The arguments are taken by forwarding reference: an rvalue context's values are moved
// into f, an lvalue's are passed as const references. A specialisation only needs fmap,
// pure, liftA2 and bind; FunctorDefaults, ApplicativeDefaults and MonadDefaults (CRTP)
// supply the rest from them.
//
// ContextOf<R> maps a value of a context back to the context:
//     typename ContextOf<std::optional<int>>::type  == Maybe
//     typename ContextOf<std::optional<int>>::value == int
// so a generic operation finds the context from its callback's result type (ContextTag<R>,
// ContextValue<R>). A new context specialises ContextOf for its value type.
//
// The free functions zelbase::fmap, replace, liftA2, liftA3, ap, then, before, bind find the
// context from their argument's type; zelbase::pure<Tag>(a) names it.
//
// A context whose left operand can make the right one irrelevant (Nothing, a Left, an
// empty list: liftA2 never looks at the right operand then) says so with an optional
//     static bool stops(const Apply<Tag, A>& fa);
// member of Applicative<Tag>; zelbase::stopsCombination(fa) asks it (false when the context
// has no such member). A traversal stops calling its callback after a result that stops,
// as an on-demand evaluation would, and combines what it has: the result is the same.
//
// Provided contexts:
//     Identity      IdentityV<A>   { A value; }
//     Maybe         std::optional<A>
//     EitherOf<E>   Either<E, A>   a Left stops the computation
//     List          std::vector<A> every combination; the first argument varies slowest
//     ConstOf<M>    Const<M, A>    { M value; } (a monoid M): pure is mempty, liftA2
//                                  appends left then right; no Monad
//     StateOf<S>    State<S, A>    a step S -> (A, S) (the value first, then the new state)
//     Recorder      Recording<A>   { A value; std::vector<std::string> log; } for tests:
//                                  every combination concatenates the logs left then right
//
// traverseVector(f, xs) applies f to every element of a range in order and combines the
// results left to right into the context's vector of values; sequenceVector(xs) does the
// same for a range of context values. Neither recurses along the length: the results are
// joined pairwise, level by level, with liftA2 (left operand before right), a balanced
// tree of combinations that every lawful context evaluates like the chain
// f(x1) then f(x2) then ... f(xn).

#include <iterator>
#include <concepts>
#include <cstddef>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "zelbase/Internal/Ranges.hpp"
#include "zelbase/Internal/Functional.hpp"
#include "zelbase/Either.hpp"
#include "zelbase/Error.hpp"
#include "zelbase/Semigroup.hpp"
#include "zelbase/Unit.hpp"

namespace zelbase {

// ---------------------------------------------------------------------------------------
// The interfaces

template <class Tag>
struct Functor;
template <class Tag>
struct Applicative;
template <class Tag>
struct Monad;

// value type -> (context tag, value). Specialise for every context's value type.
template <class R>
struct ContextOf;

template <class Tag, class A>
using Apply = typename Tag::template apply<A>;

template <class R>
using ContextTag = typename ContextOf<std::remove_cvref_t<R>>::type;
template <class R>
using ContextValue = typename ContextOf<std::remove_cvref_t<R>>::value;

template <class R>
concept InContext = requires {
  typename ContextOf<std::remove_cvref_t<R>>::type;
  typename ContextOf<std::remove_cvref_t<R>>::value;
};

namespace detail {

// m as a const lvalue when Outer is an lvalue (or const), as an rvalue otherwise: the
// member of an argument taken by forwarding reference, forwarded like the argument.
template <class Outer, class M>
constexpr decltype(auto) forwardMember(M& m) noexcept {
  if constexpr (std::is_lvalue_reference_v<Outer> || std::is_const_v<std::remove_reference_t<Outer>>) {
    return static_cast<const M&>(m);
  } else {
    return static_cast<M&&>(m);
  }
}

template <class F, class... As>
using CallResult = std::remove_cvref_t<std::invoke_result_t<F&, As...>>;

// An element of the vector argument V, forwarded like the argument.
template <class V>
using ElementArg = decltype(forwardMember<V>(std::declval<zelbase::RangeReference<V>&>()));

struct ApplyFn {
  template <class G, class A>
  decltype(auto) operator()(G&& g, A&& a) const {
    return zelbase::invoke(std::forward<G>(g), std::forward<A>(a));
  }
};
struct KeepRight {
  template <class A, class B>
  std::remove_cvref_t<B> operator()(A&&, B&& b) const {
    return std::forward<B>(b);
  }
};
struct KeepLeft {
  template <class A, class B>
  std::remove_cvref_t<A> operator()(A&& a, B&&) const {
    return std::forward<A>(a);
  }
};

}  // namespace detail

// replace from fmap.
template <class Self>
struct FunctorDefaults {
  template <class B, class FA>
  [[nodiscard]] static auto replace(B&& b, FA&& fa) {
    return Self::fmap([b = std::forward<B>(b)](auto&&) { return b; }, std::forward<FA>(fa));
  }
};

// ap, then and before from liftA2.
template <class Self>
struct ApplicativeDefaults {
  template <class FF, class FA>
  [[nodiscard]] static auto ap(FF&& ff, FA&& fa) {
    return Self::liftA2(detail::ApplyFn{}, std::forward<FF>(ff), std::forward<FA>(fa));
  }
  template <class FA, class FB>
  [[nodiscard]] static auto then(FA&& fa, FB&& fb) {
    return Self::liftA2(detail::KeepRight{}, std::forward<FA>(fa), std::forward<FB>(fb));
  }
  template <class FA, class FB>
  [[nodiscard]] static auto before(FA&& fa, FB&& fb) {
    return Self::liftA2(detail::KeepLeft{}, std::forward<FA>(fa), std::forward<FB>(fb));
  }
};

// then / seq from bind.
template <class Self>
struct MonadDefaults {
  template <class MA, class MB>
  [[nodiscard]] static auto then(MA&& ma, MB&& mb) {
    return Self::bind(std::forward<MA>(ma), [mb = std::forward<MB>(mb)](auto&&) { return mb; });
  }
  template <class MA, class MB>
  [[nodiscard]] static auto seq(MA&& ma, MB&& mb) {
    return Self::then(std::forward<MA>(ma), std::forward<MB>(mb));
  }
};

// ---------------------------------------------------------------------------------------
// Free functions: the context is the argument's.

template <class F, InContext FA>
[[nodiscard]] auto fmap(F&& f, FA&& fa) {
  return Functor<ContextTag<FA>>::fmap(std::forward<F>(f), std::forward<FA>(fa));
}
template <class B, InContext FA>
[[nodiscard]] auto replace(B&& b, FA&& fa) {
  return Functor<ContextTag<FA>>::replace(std::forward<B>(b), std::forward<FA>(fa));
}
template <class Tag, class A>
[[nodiscard]] auto pure(A&& a) {
  return Applicative<Tag>::pure(std::forward<A>(a));
}
template <class F, InContext FA, InContext FB>
[[nodiscard]] auto liftA2(F&& f, FA&& fa, FB&& fb) {
  return Applicative<ContextTag<FA>>::liftA2(std::forward<F>(f), std::forward<FA>(fa), std::forward<FB>(fb));
}
template <InContext FF, InContext FA>
[[nodiscard]] auto ap(FF&& ff, FA&& fa) {
  return Applicative<ContextTag<FF>>::ap(std::forward<FF>(ff), std::forward<FA>(fa));
}
// fa's effect, then fb's; fb's value (*>).
template <InContext FA, InContext FB>
[[nodiscard]] auto then(FA&& fa, FB&& fb) {
  return Applicative<ContextTag<FA>>::then(std::forward<FA>(fa), std::forward<FB>(fb));
}
// fa's effect, then fb's; fa's value (<*).
template <InContext FA, InContext FB>
[[nodiscard]] auto before(FA&& fa, FB&& fb) {
  return Applicative<ContextTag<FA>>::before(std::forward<FA>(fa), std::forward<FB>(fb));
}
// f(a, b, c) over three effects in order: liftA2(f', fa, fb) <*> fc.
template <class F, InContext FA, InContext FB, InContext FC>
[[nodiscard]] auto liftA3(F f, FA&& fa, FB&& fb, FC&& fc) {
  using Tag = ContextTag<FA>;
  using A = ContextValue<FA>;
  using B = ContextValue<FB>;
  auto partial = Applicative<Tag>::liftA2(
      [f = std::move(f)](auto&& a, auto&& b) {
        return [f, a = A(std::forward<decltype(a)>(a)), b = B(std::forward<decltype(b)>(b))](auto&& c) {
          return zelbase::invoke(f, a, b, std::forward<decltype(c)>(c));
        };
      },
      std::forward<FA>(fa), std::forward<FB>(fb));
  return Applicative<Tag>::ap(std::move(partial), std::forward<FC>(fc));
}
// True when fa, as the left operand of liftA2, makes the right operand irrelevant.
template <InContext FA>
[[nodiscard]] bool stopsCombination(const FA& fa) {
  using Tag = ContextTag<FA>;
  if constexpr (requires { { Applicative<Tag>::stops(fa) } -> std::convertible_to<bool>; }) {
    return Applicative<Tag>::stops(fa);
  } else {
    return false;
  }
}

template <class K, InContext MA>
[[nodiscard]] auto bind(MA&& ma, K&& k) {
  return Monad<ContextTag<MA>>::bind(std::forward<MA>(ma), std::forward<K>(k));
}

// ---------------------------------------------------------------------------------------
// Traversing a range in a context

namespace detail {

struct Singleton {
  template <class W>
  std::vector<std::remove_cvref_t<W>> operator()(W&& w) const {
    std::vector<std::remove_cvref_t<W>> v;
    v.push_back(std::forward<W>(w));
    return v;
  }
};
struct Concat {
  template <class V1, class V2>
  std::remove_cvref_t<V1> operator()(V1&& a, V2&& b) const {
    std::remove_cvref_t<V1> r(std::forward<V1>(a));
    r.reserve(r.size() + b.size());
    if constexpr (std::is_lvalue_reference_v<V2> || std::is_const_v<std::remove_reference_t<V2>>) {
      r.insert(r.end(), b.begin(), b.end());
    } else {
      r.insert(r.end(), std::make_move_iterator(b.begin()), std::make_move_iterator(b.end()));
    }
    return r;
  }
};

// Combines a row of context values holding vectors, left to right, into one: adjacent
// pairs are joined with liftA2 level by level, so the combined computation is a balanced
// tree of depth log2 n (running it never recurses along the length).
template <class Tag, class W, class Out>
[[nodiscard]] Out combineRow(std::vector<Out> row) {
  if (row.empty()) return Applicative<Tag>::pure(std::vector<W>{});
  while (row.size() > 1) {
    std::vector<Out> next;
    next.reserve((row.size() + 1) / 2);
    for (std::size_t i = 0; i < row.size(); i += 2) {
      if (i + 1 < row.size()) {
        next.push_back(Applicative<Tag>::liftA2(Concat{}, std::move(row[i]), std::move(row[i + 1])));
      } else {
        next.push_back(std::move(row[i]));
      }
    }
    row = std::move(next);
  }
  return std::move(row.front());
}

}  // namespace detail

// f applied to every element of xs in order, the effects combined left to right:
// Apply<C, std::vector<W>> where f's result is Apply<C, W>. An empty range gives
// pure of the empty vector. After a result that stops the combination (stopsCombination)
// f is not called on the remaining elements.
template <class F, zelbase::InputRange R>
[[nodiscard]] auto traverseVector(F&& f, R&& xs) {
  using FR = detail::CallResult<F, zelbase::RangeReference<R>>;
  static_assert(InContext<FR>, "traverseVector: the callback's result is not a known context (specialise ContextOf)");
  using Tag = ContextTag<FR>;
  using W = ContextValue<FR>;
  using Out = Apply<Tag, std::vector<W>>;
  std::vector<Out> row;
  if constexpr (zelbase::SizedRange<R>) row.reserve(std::ranges::size(xs));
  for (auto&& x : xs) {
    FR r = zelbase::invoke(f, x);
    bool stop = stopsCombination(r);
    row.push_back(Functor<Tag>::fmap(detail::Singleton{}, std::move(r)));
    if (stop) break;
  }
  return detail::combineRow<Tag, W, Out>(std::move(row));
}

// The context values of xs combined left to right into the context's vector of values.
template <zelbase::InputRange R>
[[nodiscard]] auto sequenceVector(R&& xs) {
  using FR = std::remove_cvref_t<zelbase::RangeValue<R>>;
  static_assert(InContext<FR>, "sequenceVector: the elements are not values of a known context");
  using Tag = ContextTag<FR>;
  using W = ContextValue<FR>;
  using Out = Apply<Tag, std::vector<W>>;
  std::vector<Out> row;
  if constexpr (zelbase::SizedRange<R>) row.reserve(std::ranges::size(xs));
  for (auto&& x : xs) {
    bool stop = stopsCombination(x);
    row.push_back(Functor<Tag>::fmap(detail::Singleton{}, std::forward<decltype(x)>(x)));
    if (stop) break;
  }
  return detail::combineRow<Tag, W, Out>(std::move(row));
}

// ---------------------------------------------------------------------------------------
// Identity

template <class A>
struct IdentityV {
  A value;
  friend bool operator==(const IdentityV&, const IdentityV&) = default;
};
template <class A>
IdentityV(A) -> IdentityV<A>;

struct Identity {
  template <class A>
  using apply = IdentityV<A>;
};
template <class A>
struct ContextOf<IdentityV<A>> {
  using type = Identity;
  using value = A;
};

template <class A>
[[nodiscard]] const A& runIdentity(const IdentityV<A>& x) noexcept {
  return x.value;
}

template <>
struct Functor<Identity> : FunctorDefaults<Functor<Identity>> {
  template <class F, class FA>
  [[nodiscard]] static auto fmap(F&& f, FA&& fa) {
    using B = detail::CallResult<F, decltype(detail::forwardMember<FA>(fa.value))>;
    return IdentityV<B>{zelbase::invoke(f, detail::forwardMember<FA>(fa.value))};
  }
};
template <>
struct Applicative<Identity> : ApplicativeDefaults<Applicative<Identity>> {
  template <class A>
  [[nodiscard]] static IdentityV<std::remove_cvref_t<A>> pure(A&& a) {
    return {std::forward<A>(a)};
  }
  template <class F, class FA, class FB>
  [[nodiscard]] static auto liftA2(F&& f, FA&& fa, FB&& fb) {
    using C = detail::CallResult<F, decltype(detail::forwardMember<FA>(fa.value)),
                                 decltype(detail::forwardMember<FB>(fb.value))>;
    return IdentityV<C>{
        zelbase::invoke(f, detail::forwardMember<FA>(fa.value), detail::forwardMember<FB>(fb.value))};
  }
};
template <>
struct Monad<Identity> : MonadDefaults<Monad<Identity>> {
  template <class MA, class K>
  [[nodiscard]] static auto bind(MA&& ma, K&& k) {
    return zelbase::invoke(k, detail::forwardMember<MA>(ma.value));
  }
};

// ---------------------------------------------------------------------------------------
// Maybe: std::optional

struct Maybe {
  template <class A>
  using apply = std::optional<A>;
};
template <class A>
struct ContextOf<std::optional<A>> {
  using type = Maybe;
  using value = A;
};

template <>
struct Functor<Maybe> : FunctorDefaults<Functor<Maybe>> {
  template <class F, class FA>
  [[nodiscard]] static auto fmap(F&& f, FA&& fa) {
    using B = detail::CallResult<F, decltype(detail::forwardMember<FA>(*fa))>;
    if (!fa) return std::optional<B>();
    return std::optional<B>(zelbase::invoke(f, detail::forwardMember<FA>(*fa)));
  }
};
template <>
struct Applicative<Maybe> : ApplicativeDefaults<Applicative<Maybe>> {
  template <class A>
  [[nodiscard]] static std::optional<std::remove_cvref_t<A>> pure(A&& a) {
    return std::optional<std::remove_cvref_t<A>>(std::forward<A>(a));
  }
  template <class F, class FA, class FB>
  [[nodiscard]] static auto liftA2(F&& f, FA&& fa, FB&& fb) {
    using C = detail::CallResult<F, decltype(detail::forwardMember<FA>(*fa)),
                                 decltype(detail::forwardMember<FB>(*fb))>;
    if (!fa || !fb) return std::optional<C>();
    return std::optional<C>(zelbase::invoke(f, detail::forwardMember<FA>(*fa), detail::forwardMember<FB>(*fb)));
  }
  template <class A>
  [[nodiscard]] static bool stops(const std::optional<A>& fa) noexcept {
    return !fa.has_value();
  }
};
template <>
struct Monad<Maybe> : MonadDefaults<Monad<Maybe>> {
  template <class MA, class K>
  [[nodiscard]] static auto bind(MA&& ma, K&& k) {
    using R = detail::CallResult<K, decltype(detail::forwardMember<MA>(*ma))>;
    if (!ma) return R();
    return R(zelbase::invoke(k, detail::forwardMember<MA>(*ma)));
  }
};

// ---------------------------------------------------------------------------------------
// EitherOf<E>: Either<E, A>; the first Left stops the computation.

template <class E>
struct EitherOf {
  template <class A>
  using apply = Either<E, A>;
};
template <class E, class A>
struct ContextOf<Either<E, A>> {
  using type = EitherOf<E>;
  using value = A;
};

namespace detail {
template <class FA>
decltype(auto) rightOf(FA& fa) {
  return forwardMember<FA>(*const_cast<std::remove_cvref_t<decltype(*fa.rightPtr())>*>(fa.rightPtr()));
}
template <class FA>
decltype(auto) leftOf(FA& fa) {
  return forwardMember<FA>(*const_cast<std::remove_cvref_t<decltype(*fa.leftPtr())>*>(fa.leftPtr()));
}
}  // namespace detail

template <class E>
struct Functor<EitherOf<E>> : FunctorDefaults<Functor<EitherOf<E>>> {
  template <class F, class FA>
  [[nodiscard]] static auto fmap(F&& f, FA&& fa) {
    using B = detail::CallResult<F, decltype(detail::rightOf<FA>(fa))>;
    if (fa.isLeft()) return Either<E, B>::left(detail::leftOf<FA>(fa));
    return Either<E, B>::right(zelbase::invoke(f, detail::rightOf<FA>(fa)));
  }
};
template <class E>
struct Applicative<EitherOf<E>> : ApplicativeDefaults<Applicative<EitherOf<E>>> {
  template <class A>
  [[nodiscard]] static Either<E, std::remove_cvref_t<A>> pure(A&& a) {
    return Either<E, std::remove_cvref_t<A>>::right(std::forward<A>(a));
  }
  template <class F, class FA, class FB>
  [[nodiscard]] static auto liftA2(F&& f, FA&& fa, FB&& fb) {
    using C = detail::CallResult<F, decltype(detail::rightOf<FA>(fa)), decltype(detail::rightOf<FB>(fb))>;
    if (fa.isLeft()) return Either<E, C>::left(detail::leftOf<FA>(fa));
    if (fb.isLeft()) return Either<E, C>::left(detail::leftOf<FB>(fb));
    return Either<E, C>::right(zelbase::invoke(f, detail::rightOf<FA>(fa), detail::rightOf<FB>(fb)));
  }
  template <class A>
  [[nodiscard]] static bool stops(const Either<E, A>& fa) noexcept {
    return fa.isLeft();
  }
};
template <class E>
struct Monad<EitherOf<E>> : MonadDefaults<Monad<EitherOf<E>>> {
  template <class MA, class K>
  [[nodiscard]] static auto bind(MA&& ma, K&& k) {
    using R = detail::CallResult<K, decltype(detail::rightOf<MA>(ma))>;
    if (ma.isLeft()) return R::left(detail::leftOf<MA>(ma));
    return R(zelbase::invoke(k, detail::rightOf<MA>(ma)));
  }
};

// ---------------------------------------------------------------------------------------
// List: std::vector, nondeterminism.

struct List {
  template <class A>
  using apply = std::vector<A>;
};
template <class A>
struct ContextOf<std::vector<A>> {
  using type = List;
  using value = A;
};

template <>
struct Functor<List> : FunctorDefaults<Functor<List>> {
  template <class F, class FA>
  [[nodiscard]] static auto fmap(F&& f, FA&& fa) {
    using B = detail::CallResult<F, detail::ElementArg<FA>>;
    std::vector<B> r;
    r.reserve(fa.size());
    for (auto&& a : fa) r.push_back(zelbase::invoke(f, detail::forwardMember<FA>(a)));
    return r;
  }
};
template <>
struct Applicative<List> : ApplicativeDefaults<Applicative<List>> {
  template <class A>
  [[nodiscard]] static std::vector<std::remove_cvref_t<A>> pure(A&& a) {
    std::vector<std::remove_cvref_t<A>> r;
    r.push_back(std::forward<A>(a));
    return r;
  }
  // Every f(a, b): a from fa in order, and for each a, b from fb in order.
  template <class F, class FA, class FB>
  [[nodiscard]] static auto liftA2(F&& f, FA&& fa, FB&& fb) {
    using A = typename std::remove_cvref_t<FA>::value_type;
    using B = typename std::remove_cvref_t<FB>::value_type;
    using C = detail::CallResult<F, const A&, const B&>;
    std::vector<C> r;
    if (fb.size() != 0 && fa.size() <= r.max_size() / fb.size()) r.reserve(fa.size() * fb.size());
    for (const A& a : fa)
      for (const B& b : fb) r.push_back(zelbase::invoke(f, a, b));
    return r;
  }
  template <class A>
  [[nodiscard]] static bool stops(const std::vector<A>& fa) noexcept {
    return fa.empty();
  }
};
template <>
struct Monad<List> : MonadDefaults<Monad<List>> {
  // The concatenation of k(a) for every a in order.
  template <class MA, class K>
  [[nodiscard]] static auto bind(MA&& ma, K&& k) {
    using R = detail::CallResult<K, detail::ElementArg<MA>>;
    R r;
    for (auto&& a : ma) {
      R part = zelbase::invoke(k, detail::forwardMember<MA>(a));
      r.insert(r.end(), std::make_move_iterator(part.begin()), std::make_move_iterator(part.end()));
    }
    return r;
  }
};

// ---------------------------------------------------------------------------------------
// ConstOf<M>: Const<M, A> holds an M and no A; effects are M's appends.

template <class M, class A>
struct Const {
  M value;
  friend bool operator==(const Const&, const Const&) = default;
};

template <class M>
struct ConstOf {
  template <class A>
  using apply = Const<M, A>;
};
template <class M, class A>
struct ContextOf<Const<M, A>> {
  using type = ConstOf<M>;
  using value = A;
};

template <class M, class A>
[[nodiscard]] const M& getConst(const Const<M, A>& c) noexcept {
  return c.value;
}

template <class M>
struct Functor<ConstOf<M>> : FunctorDefaults<Functor<ConstOf<M>>> {
  template <class F, class FA>
  [[nodiscard]] static auto fmap(F&&, FA&& fa) {
    using A = ContextValue<FA>;
    using B = detail::CallResult<F, A&&>;
    return Const<M, B>{detail::forwardMember<FA>(fa.value)};
  }
};
template <class M>
struct Applicative<ConstOf<M>> : ApplicativeDefaults<Applicative<ConstOf<M>>> {
  template <class A>
  [[nodiscard]] static Const<M, std::remove_cvref_t<A>> pure(A&&) {
    return {Monoid<M>::mempty()};
  }
  template <class F, class FA, class FB>
  [[nodiscard]] static auto liftA2(F&&, FA&& fa, FB&& fb) {
    using C = detail::CallResult<F, ContextValue<FA>&&, ContextValue<FB>&&>;
    return Const<M, C>{Semigroup<M>::append(fa.value, fb.value)};
  }
};

// ---------------------------------------------------------------------------------------
// Recorder: Recording<A>, a value with the log of the effects that produced it.

template <class A>
struct Recording {
  A value;
  std::vector<std::string> log;
  friend bool operator==(const Recording&, const Recording&) = default;
};

struct Recorder {
  template <class A>
  using apply = Recording<A>;
};
template <class A>
struct ContextOf<Recording<A>> {
  using type = Recorder;
  using value = A;
};

// The effect of logging `label`, with value v.
template <class A>
[[nodiscard]] Recording<std::remove_cvref_t<A>> record(std::string label, A&& v) {
  return {std::forward<A>(v), {std::move(label)}};
}
[[nodiscard]] inline Recording<Unit> record(std::string label) { return {unit, {std::move(label)}}; }

namespace detail {
template <class FA, class FB>
[[nodiscard]] std::vector<std::string> joinLogs(FA&& fa, FB&& fb) {
  std::vector<std::string> log(forwardMember<FA>(fa.log));
  if constexpr (std::is_lvalue_reference_v<FB> || std::is_const_v<std::remove_reference_t<FB>>) {
    log.insert(log.end(), fb.log.begin(), fb.log.end());
  } else {
    log.insert(log.end(), std::make_move_iterator(fb.log.begin()), std::make_move_iterator(fb.log.end()));
  }
  return log;
}
}  // namespace detail

template <>
struct Functor<Recorder> : FunctorDefaults<Functor<Recorder>> {
  template <class F, class FA>
  [[nodiscard]] static auto fmap(F&& f, FA&& fa) {
    using B = detail::CallResult<F, decltype(detail::forwardMember<FA>(fa.value))>;
    B b = zelbase::invoke(f, detail::forwardMember<FA>(fa.value));
    return Recording<B>{std::move(b), detail::forwardMember<FA>(fa.log)};
  }
};
template <>
struct Applicative<Recorder> : ApplicativeDefaults<Applicative<Recorder>> {
  template <class A>
  [[nodiscard]] static Recording<std::remove_cvref_t<A>> pure(A&& a) {
    return {std::forward<A>(a), {}};
  }
  template <class F, class FA, class FB>
  [[nodiscard]] static auto liftA2(F&& f, FA&& fa, FB&& fb) {
    using C = detail::CallResult<F, decltype(detail::forwardMember<FA>(fa.value)),
                                 decltype(detail::forwardMember<FB>(fb.value))>;
    C c = zelbase::invoke(f, detail::forwardMember<FA>(fa.value), detail::forwardMember<FB>(fb.value));
    return Recording<C>{std::move(c), detail::joinLogs(std::forward<FA>(fa), std::forward<FB>(fb))};
  }
};
template <>
struct Monad<Recorder> : MonadDefaults<Monad<Recorder>> {
  template <class MA, class K>
  [[nodiscard]] static auto bind(MA&& ma, K&& k) {
    using R = detail::CallResult<K, decltype(detail::forwardMember<MA>(ma.value))>;
    R next = zelbase::invoke(k, detail::forwardMember<MA>(ma.value));
    std::vector<std::string> log(detail::forwardMember<MA>(ma.log));
    log.insert(log.end(), std::make_move_iterator(next.log.begin()), std::make_move_iterator(next.log.end()));
    next.log = std::move(log);
    return next;
  }
};

}  // namespace zelbase

#include "zelbase/State.hpp"
