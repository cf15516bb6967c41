#pragma once
// The strict optional value MaybeS: NothingS, or JustS holding an evaluated value, with
// its conversions and its folding operations.
//
// NothingS is a constant that converts to MaybeS<A> of any A; JustS(x) evaluates x (a
// zelbase::Lazy argument is forced) and holds its value. Matching: kind() gives
// MaybeS<A>::Kind::NothingS or ::JustS, justPtr() the held value or null, maybeS the
// eliminator.

#include <cstdint>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "zelbase/Internal/Functional.hpp"
#include "zelbase/Error.hpp"
#include "zelbase/Lazy.hpp"
#include "zelbase/Ord.hpp"
#include "zelbase/Semigroup.hpp"

namespace vorel::Utils::Containers::Internal::StrictMaybe {

struct NothingSType {
  explicit constexpr NothingSType(int) noexcept {}
};
inline constexpr NothingSType NothingS{0};

template <class A>
class MaybeS {
  static_assert(!zelbase::isLazy<A>, "MaybeS holds evaluated values");

public:
  using value_type = A;
  // The constructors in declaration order.
  enum class Kind : unsigned char { NothingS,
                                    JustS };

  constexpr MaybeS(NothingSType) noexcept {}
  // The JustS constructor of an evaluated value; JustS(x) is the usual spelling.
  static MaybeS just(A x) { return MaybeS(std::move(x)); }

  Kind kind() const noexcept { return v_ ? Kind::JustS : Kind::NothingS; }
  bool isJust() const noexcept { return v_.has_value(); }
  bool isNothing() const noexcept { return !v_.has_value(); }
  // The held value, or null for NothingS.
  const A* justPtr() const noexcept { return v_ ? &*v_ : nullptr; }

private:
  explicit MaybeS(A x) : v_(std::move(x)) {}
  std::optional<A> v_;
};

namespace detail {
template <class T>
struct Strict { using type = std::remove_cvref_t<T>; };
template <class T>
struct Strict<zelbase::Lazy<T>> { using type = T; };
template <class T>
using StrictT = typename Strict<std::remove_cvref_t<T>>::type;
}  // namespace detail

// Evaluates the value (forcing a cell) and holds it.
template <class T>
[[nodiscard]] MaybeS<detail::StrictT<T>> JustS(T&& x) {
  if constexpr (zelbase::isLazy<T>) {
    return MaybeS<detail::StrictT<T>>::just(x.force());
  } else {
    return MaybeS<detail::StrictT<T>>::just(std::forward<T>(x));
  }
}

// NothingS gives the default; JustS x gives f(x).
template <class D, class F, class A>
[[nodiscard]] auto maybeS(D&& def, F&& f, const MaybeS<A>& m)
    -> std::common_type_t<std::remove_cvref_t<D>, std::remove_cvref_t<std::invoke_result_t<F&, const A&>>> {
  if (const A* x = m.justPtr()) return zelbase::invoke(f, *x);
  return std::forward<D>(def);
}

template <class A>
[[nodiscard]] std::optional<A> toMaybe(const MaybeS<A>& m) {
  if (const A* x = m.justPtr()) return *x;
  return std::nullopt;
}

// A value x gives JustS x, x evaluated first (an optional cell is forced).
template <class A>
[[nodiscard]] MaybeS<detail::StrictT<A>> toMaybeS(const std::optional<A>& o) {
  if (o) return JustS(*o);
  return NothingS;
}

// --- Folding ------------------------------------------------------------------------
// Each operation below is one row of the folding interface of MaybeS.

// The monoid's neutral value, or the held value.
template <class M>
[[nodiscard]] M fold(const MaybeS<M>& m) {
  if (const M* x = m.justPtr()) return *x;
  return zelbase::mempty<M>();
}

template <class F, class A>
[[nodiscard]] auto foldMap(F&& f, const MaybeS<A>& m) {
  using R = std::remove_cvref_t<std::invoke_result_t<F&, const A&>>;
  if (const A* x = m.justPtr()) return R(zelbase::invoke(f, *x));
  return zelbase::mempty<R>();
}

// The strict map-and-combine: neutral <> f x, the neutral value computed first.
template <class F, class A>
[[nodiscard]] auto foldMap_(F&& f, const MaybeS<A>& m) {
  using R = std::remove_cvref_t<std::invoke_result_t<F&, const A&>>;
  R acc = zelbase::mempty<R>();
  if (const A* x = m.justPtr()) {
    R fx = zelbase::invoke(f, *x);
    return zelbase::append(acc, fx);
  }
  return acc;
}

// f(x, z), or z.
template <class F, class Z, class A>
[[nodiscard]] std::remove_cvref_t<Z> foldr(F&& f, Z&& z, const MaybeS<A>& m) {
  if (const A* x = m.justPtr()) return zelbase::invoke(f, *x, std::forward<Z>(z));
  return std::forward<Z>(z);
}
template <class F, class Z, class A>
[[nodiscard]] std::remove_cvref_t<Z> foldr_(F&& f, Z&& z, const MaybeS<A>& m) {
  return foldr(std::forward<F>(f), std::forward<Z>(z), m);
}

// f(z, x), or z.
template <class F, class Z, class A>
[[nodiscard]] std::remove_cvref_t<Z> foldl(F&& f, Z&& z, const MaybeS<A>& m) {
  if (const A* x = m.justPtr()) return zelbase::invoke(f, std::forward<Z>(z), *x);
  return std::forward<Z>(z);
}
template <class F, class Z, class A>
[[nodiscard]] std::remove_cvref_t<Z> foldl_(F&& f, Z&& z, const MaybeS<A>& m) {
  return foldl(std::forward<F>(f), std::forward<Z>(z), m);
}

// The held value (f is not called); NothingS raises "foldr1: empty structure".
template <class F, class A>
[[nodiscard]] A foldr1(F&&, const MaybeS<A>& m) {
  if (const A* x = m.justPtr()) return *x;
  zelbase::raiseMessage("foldr1: empty structure");
}
template <class F, class A>
[[nodiscard]] A foldl1(F&&, const MaybeS<A>& m) {
  if (const A* x = m.justPtr()) return *x;
  zelbase::raiseMessage("foldl1: empty structure");
}

template <class A>
[[nodiscard]] std::vector<A> toList(const MaybeS<A>& m) {
  if (const A* x = m.justPtr()) return {*x};
  return {};
}

template <class A>
[[nodiscard]] bool null(const MaybeS<A>& m) noexcept {
  return m.isNothing();
}

template <class A>
[[nodiscard]] std::int64_t length(const MaybeS<A>& m) noexcept {
  return m.isJust() ? 1 : 0;
}

// The client's equality with y first and the held value second.
template <class E = void, class Y, class A>
[[nodiscard]] bool elem(const Y& y, const MaybeS<A>& m) {
  using Eq = std::conditional_t<std::is_void_v<E>, zelbase::Eq<A>, E>;
  if (const A* x = m.justPtr()) return Eq::eq(y, *x);
  return false;
}

// The held value, without any comparison; NothingS raises "maximum: empty structure".
template <class A>
[[nodiscard]] A maximum(const MaybeS<A>& m) {
  if (const A* x = m.justPtr()) return *x;
  zelbase::raiseMessage("maximum: empty structure");
}
template <class A>
[[nodiscard]] A minimum(const MaybeS<A>& m) {
  if (const A* x = m.justPtr()) return *x;
  zelbase::raiseMessage("minimum: empty structure");
}

// The number type's 0, plus the held value (zero first).
template <class A>
[[nodiscard]] A sum(const MaybeS<A>& m) {
  A zero(0);
  if (const A* x = m.justPtr()) return A(zero + *x);
  return zero;
}
// The number type's 1, times the held value (one first).
template <class A>
[[nodiscard]] A product(const MaybeS<A>& m) {
  A one(1);
  if (const A* x = m.justPtr()) return A(one * *x);
  return one;
}

}  // namespace vorel::Utils::Containers::Internal::StrictMaybe
