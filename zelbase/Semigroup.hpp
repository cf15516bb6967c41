#pragma once
// Semigroup<T> and Monoid<T>: combining values.
//
// A type opts in by specialising
//     template <> struct Semigroup<T> {
//       static T append(const T& a, const T& b);            // a <> b (associative)
//       // optional: static T sconcat(const NonEmpty<T>&);  default: a <> (b <> (c <> ...))
//       // optional: template <std::integral N> static T stimes(N n, const T& x);
//       //           default: repeated squaring; n <= 0 raises
//       //           "stimes: positive multiplier expected"
//     };
//     template <> struct Monoid<T> {
//       static T mempty();                                  // the neutral value
//       // optional: template <class R> static T mconcat(const R& range);
//       //           default: x1 <> (x2 <> (... <> mempty))
//     };
// The free functions zelbase::append, zelbase::sconcat, zelbase::stimes, zelbase::mempty<T>() and
// zelbase::mconcat use a specialisation's own member where it has one and the default
// otherwise. Deriving from SemigroupDefaults / MonoidDefaults gives the members too.
//
// Provided: std::string, std::vector, Unit, Ordering (the first non-EQ wins), std::optional
// of a semigroup (nullopt is neutral), pairs and tuples componentwise, and the wrappers
// Sum, Product, Min, Max, First, Last, All, Any and Endo.

#include <concepts>
#include <cstddef>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "zelbase/Function.hpp"
#include "zelbase/Internal/Ranges.hpp"
#include "zelbase/Error.hpp"
#include "zelbase/NonEmpty.hpp"
#include "zelbase/Ord.hpp"
#include "zelbase/Unit.hpp"

namespace zelbase {

template <class T>
struct Semigroup;
template <class T>
struct Monoid;

template <class T>
concept HasSemigroup = requires(const T& a, const T& b) {
  { Semigroup<T>::append(a, b) } -> std::convertible_to<T>;
};
template <class T>
concept HasMonoid = HasSemigroup<T> && requires {
  { Monoid<T>::mempty() } -> std::convertible_to<T>;
};

// ---------------------------------------------------------------------------------------
// Default definitions

namespace detail {

// x <> x <> ... (n times) by repeated squaring: about 2 log2 n combinations.
template <class T, class Append, std::integral N>
[[nodiscard]] T stimesBySquaring(N n, const T& x0, Append ap) {
  if (n <= 0) raiseMessage("stimes: positive multiplier expected");
  using U = std::make_unsigned_t<std::conditional_t<std::is_same_v<N, bool>, unsigned, N>>;
  U y = static_cast<U>(n);
  T x = x0;
  while (y % 2 == 0) {
    x = ap(x, x);
    y /= 2;
  }
  if (y == 1) return x;
  T z = x;  // the odd powers collected so far
  x = ap(x, x);
  y /= 2;
  for (;;) {
    if (y % 2 == 0) {
      x = ap(x, x);
      y /= 2;
    } else if (y == 1) {
      return ap(x, z);
    } else {
      z = ap(x, z);
      x = ap(x, x);
      y /= 2;
    }
  }
}

// a <> (b <> (c <> ...)) over a non-empty sequence, the innermost combination first.
template <class T, class Append>
[[nodiscard]] T foldRight1(const std::vector<const T*>& xs, Append ap) {
  T acc = *xs.back();
  for (std::size_t i = xs.size() - 1; i-- > 0;) acc = ap(*xs[i], acc);
  return acc;
}

}  // namespace detail

template <class Self, class T>
struct SemigroupDefaults {
  [[nodiscard]] static T sconcat(const NonEmpty<T>& xs) {
    std::vector<const T*> ps;
    ps.reserve(xs.size());
    for (const T& x : xs) ps.push_back(&x);
    return detail::foldRight1<T>(ps, [](const T& a, const T& b) { return Self::append(a, b); });
  }
  template <std::integral N>
  [[nodiscard]] static T stimes(N n, const T& x) {
    return detail::stimesBySquaring(n, x, [](const T& a, const T& b) { return Self::append(a, b); });
  }
};

template <class Self, class T>
struct MonoidDefaults {
  template <class R>
  [[nodiscard]] static T mconcat(const R& xs) {
    std::vector<const T*> ps;
    for (const T& x : xs) ps.push_back(&x);
    T acc = Self::mempty();
    for (std::size_t i = ps.size(); i-- > 0;) acc = Semigroup<T>::append(*ps[i], acc);
    return acc;
  }
};

// ---------------------------------------------------------------------------------------
// Free functions

template <HasSemigroup T>
[[nodiscard]] T append(const T& a, const T& b) {
  return Semigroup<T>::append(a, b);
}

template <HasSemigroup T>
[[nodiscard]] T sconcat(const NonEmpty<T>& xs) {
  if constexpr (requires { Semigroup<T>::sconcat(xs); }) {
    return Semigroup<T>::sconcat(xs);
  } else {
    return SemigroupDefaults<Semigroup<T>, T>::sconcat(xs);
  }
}

// x combined with itself n times; the default raises "stimes: positive multiplier
// expected" for n <= 0.
template <std::integral N, HasSemigroup T>
[[nodiscard]] T stimes(N n, const T& x) {
  if constexpr (requires { Semigroup<T>::stimes(n, x); }) {
    return Semigroup<T>::stimes(n, x);
  } else {
    return SemigroupDefaults<Semigroup<T>, T>::stimes(n, x);
  }
}

template <HasMonoid T>
[[nodiscard]] T mempty() {
  return Monoid<T>::mempty();
}

template <class R>
  requires HasMonoid<std::remove_cvref_t<zelbase::RangeValue<R>>>
[[nodiscard]] auto mconcat(const R& xs) {
  using T = std::remove_cvref_t<zelbase::RangeValue<R>>;
  if constexpr (requires { Monoid<T>::mconcat(xs); }) {
    return Monoid<T>::mconcat(xs);
  } else {
    return MonoidDefaults<Monoid<T>, T>::mconcat(xs);
  }
}
template <HasMonoid T>
[[nodiscard]] T mconcat(std::initializer_list<T> xs) {
  return zelbase::mconcat(std::vector<T>(xs));
}

// Repetition for a value whose combination with itself changes nothing: the value itself
// for n > 0; n <= 0 raises "stimes: positive multiplier expected".
template <std::integral N, class T>
[[nodiscard]] T stimesIdempotent(N n, const T& x) {
  if (n <= 0) raiseMessage("stimes: positive multiplier expected");
  return x;
}

// Repetition for an idempotent monoid: mempty for n == 0, the value itself for n > 0;
// n < 0 raises "stimesIdempotentMonoid: negative multiplier".
template <std::integral N, HasMonoid T>
[[nodiscard]] T stimesIdempotentMonoid(N n, const T& x) {
  if (n < 0) raiseMessage("stimesIdempotentMonoid: negative multiplier");
  if (n == 0) return Monoid<T>::mempty();
  return x;
}

// ---------------------------------------------------------------------------------------
// Instances

template <class C, class Tr, class A>
struct Semigroup<std::basic_string<C, Tr, A>>
    : SemigroupDefaults<Semigroup<std::basic_string<C, Tr, A>>, std::basic_string<C, Tr, A>> {
  using S = std::basic_string<C, Tr, A>;
  [[nodiscard]] static S append(const S& a, const S& b) {
    S r;
    r.reserve(a.size() + b.size());
    r += a;
    r += b;
    return r;
  }
};
template <class C, class Tr, class A>
struct Monoid<std::basic_string<C, Tr, A>> {
  using S = std::basic_string<C, Tr, A>;
  [[nodiscard]] static S mempty() { return S(); }
  template <class R>
  [[nodiscard]] static S mconcat(const R& xs) {
    S r;
    for (const S& x : xs) r += x;
    return r;
  }
};

template <class T, class A>
struct Semigroup<std::vector<T, A>> : SemigroupDefaults<Semigroup<std::vector<T, A>>, std::vector<T, A>> {
  using V = std::vector<T, A>;
  [[nodiscard]] static V append(const V& a, const V& b) {
    V r;
    r.reserve(a.size() + b.size());
    r.insert(r.end(), a.begin(), a.end());
    r.insert(r.end(), b.begin(), b.end());
    return r;
  }
};
template <class T, class A>
struct Monoid<std::vector<T, A>> {
  using V = std::vector<T, A>;
  [[nodiscard]] static V mempty() { return V(); }
  template <class R>
  [[nodiscard]] static V mconcat(const R& xs) {
    V r;
    for (const V& x : xs) r.insert(r.end(), x.begin(), x.end());
    return r;
  }
};

template <>
struct Semigroup<Unit> : SemigroupDefaults<Semigroup<Unit>, Unit> {
  [[nodiscard]] static Unit append(Unit, Unit) noexcept { return unit; }
};
template <>
struct Monoid<Unit> : MonoidDefaults<Monoid<Unit>, Unit> {
  [[nodiscard]] static Unit mempty() noexcept { return unit; }
};

// Lexicographic combination: the first result that is not EQ.
template <>
struct Semigroup<Ordering> : SemigroupDefaults<Semigroup<Ordering>, Ordering> {
  [[nodiscard]] static Ordering append(Ordering a, Ordering b) noexcept { return a == EQ ? b : a; }
};
template <>
struct Monoid<Ordering> : MonoidDefaults<Monoid<Ordering>, Ordering> {
  [[nodiscard]] static Ordering mempty() noexcept { return EQ; }
};

// nullopt is neutral; two values combine by T's <>.
template <HasSemigroup T>
struct Semigroup<std::optional<T>> : SemigroupDefaults<Semigroup<std::optional<T>>, std::optional<T>> {
  [[nodiscard]] static std::optional<T> append(const std::optional<T>& a, const std::optional<T>& b) {
    if (!a) return b;
    if (!b) return a;
    return Semigroup<T>::append(*a, *b);
  }
};
template <HasSemigroup T>
struct Monoid<std::optional<T>> : MonoidDefaults<Monoid<std::optional<T>>, std::optional<T>> {
  [[nodiscard]] static std::optional<T> mempty() { return std::nullopt; }
};

template <HasSemigroup A, HasSemigroup B>
struct Semigroup<std::pair<A, B>> : SemigroupDefaults<Semigroup<std::pair<A, B>>, std::pair<A, B>> {
  [[nodiscard]] static std::pair<A, B> append(const std::pair<A, B>& x, const std::pair<A, B>& y) {
    return {Semigroup<A>::append(x.first, y.first), Semigroup<B>::append(x.second, y.second)};
  }
};
template <HasMonoid A, HasMonoid B>
struct Monoid<std::pair<A, B>> : MonoidDefaults<Monoid<std::pair<A, B>>, std::pair<A, B>> {
  [[nodiscard]] static std::pair<A, B> mempty() { return {Monoid<A>::mempty(), Monoid<B>::mempty()}; }
};

template <HasSemigroup... Ts>
struct Semigroup<std::tuple<Ts...>> : SemigroupDefaults<Semigroup<std::tuple<Ts...>>, std::tuple<Ts...>> {
  static std::tuple<Ts...> append(const std::tuple<Ts...>& x, const std::tuple<Ts...>& y) {
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
      return std::tuple<Ts...>(Semigroup<Ts>::append(std::get<I>(x), std::get<I>(y))...);
    }
    (std::index_sequence_for<Ts...>{});
  }
};
template <HasMonoid... Ts>
struct Monoid<std::tuple<Ts...>> : MonoidDefaults<Monoid<std::tuple<Ts...>>, std::tuple<Ts...>> {
  static std::tuple<Ts...> mempty() { return std::tuple<Ts...>(Monoid<Ts>::mempty()...); }
};

// ---------------------------------------------------------------------------------------
// Wrappers choosing a combination for a plain type

namespace detail {

// Integer arithmetic wraps around (two's complement) instead of overflowing.
template <class T>
[[nodiscard]] T wrappingAdd(const T& a, const T& b) {
  if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool> && sizeof(T) <= 8) {
    return static_cast<T>(static_cast<unsigned long long>(a) + static_cast<unsigned long long>(b));
  } else {
    return a + b;
  }
}
template <class T>
[[nodiscard]] T wrappingMul(const T& a, const T& b) {
  if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool> && sizeof(T) <= 8) {
    return static_cast<T>(static_cast<unsigned long long>(a) * static_cast<unsigned long long>(b));
  } else {
    return a * b;
  }
}

}  // namespace detail

template <class T>
struct Sum {
  T value{};
  friend bool operator==(const Sum&, const Sum&) = default;
  friend auto operator<=>(const Sum&, const Sum&) = default;
};
template <class T>
struct Product {
  T value{};
  friend bool operator==(const Product&, const Product&) = default;
  friend auto operator<=>(const Product&, const Product&) = default;
};
template <class T>
struct Min {
  T value{};
  friend bool operator==(const Min&, const Min&) = default;
  friend auto operator<=>(const Min&, const Min&) = default;
};
template <class T>
struct Max {
  T value{};
  friend bool operator==(const Max&, const Max&) = default;
  friend auto operator<=>(const Max&, const Max&) = default;
};
// The leftmost / rightmost of the combined values.
template <class T>
struct First {
  T value{};
  friend bool operator==(const First&, const First&) = default;
  friend auto operator<=>(const First&, const First&) = default;
};
template <class T>
struct Last {
  T value{};
  friend bool operator==(const Last&, const Last&) = default;
  friend auto operator<=>(const Last&, const Last&) = default;
};
struct All {
  bool value = true;
  friend bool operator==(const All&, const All&) = default;
  friend auto operator<=>(const All&, const All&) = default;
};
struct Any {
  bool value = false;
  friend bool operator==(const Any&, const Any&) = default;
  friend auto operator<=>(const Any&, const Any&) = default;
};
// Functions from A to A under composition: append(f, g) applies g first, then f.
template <class A>
struct Endo {
  zelbase::Function<A(A)> value;
  A operator()(A a) const { return value ? value(std::move(a)) : a; }
};

template <class T>
Sum(T) -> Sum<T>;
template <class T>
Product(T) -> Product<T>;
template <class T>
Min(T) -> Min<T>;
template <class T>
Max(T) -> Max<T>;
template <class T>
First(T) -> First<T>;
template <class T>
Last(T) -> Last<T>;

template <class T>
struct Semigroup<Sum<T>> : SemigroupDefaults<Semigroup<Sum<T>>, Sum<T>> {
  [[nodiscard]] static Sum<T> append(const Sum<T>& a, const Sum<T>& b) { return {detail::wrappingAdd(a.value, b.value)}; }
};
template <class T>
struct Monoid<Sum<T>> : MonoidDefaults<Monoid<Sum<T>>, Sum<T>> {
  [[nodiscard]] static Sum<T> mempty() { return {T(0)}; }
};
template <class T>
struct Semigroup<Product<T>> : SemigroupDefaults<Semigroup<Product<T>>, Product<T>> {
  [[nodiscard]] static Product<T> append(const Product<T>& a, const Product<T>& b) {
    return {detail::wrappingMul(a.value, b.value)};
  }
};
template <class T>
struct Monoid<Product<T>> : MonoidDefaults<Monoid<Product<T>>, Product<T>> {
  [[nodiscard]] static Product<T> mempty() { return {T(1)}; }
};

// On equal values Min keeps the first and Max the second.
template <class T>
struct Semigroup<Min<T>> : SemigroupDefaults<Semigroup<Min<T>>, Min<T>> {
  [[nodiscard]] static Min<T> append(const Min<T>& a, const Min<T>& b) { return a.value <= b.value ? a : b; }
};
template <class T>
requires std::numeric_limits<T>::is_specialized struct Monoid<Min<T>> : MonoidDefaults<Monoid<Min<T>>, Min<T>> {
  [[nodiscard]] static Min<T> mempty() { return {std::numeric_limits<T>::max()}; }
};
template <class T>
struct Semigroup<Max<T>> : SemigroupDefaults<Semigroup<Max<T>>, Max<T>> {
  [[nodiscard]] static Max<T> append(const Max<T>& a, const Max<T>& b) { return a.value <= b.value ? b : a; }
};
template <class T>
requires std::numeric_limits<T>::is_specialized struct Monoid<Max<T>> : MonoidDefaults<Monoid<Max<T>>, Max<T>> {
  [[nodiscard]] static Max<T> mempty() { return {std::numeric_limits<T>::lowest()}; }
};

template <class T>
struct Semigroup<First<T>> : SemigroupDefaults<Semigroup<First<T>>, First<T>> {
  [[nodiscard]] static First<T> append(const First<T>& a, const First<T>&) { return a; }
};
template <class T>
struct Semigroup<Last<T>> : SemigroupDefaults<Semigroup<Last<T>>, Last<T>> {
  [[nodiscard]] static Last<T> append(const Last<T>&, const Last<T>& b) { return b; }
};

template <>
struct Semigroup<All> : SemigroupDefaults<Semigroup<All>, All> {
  [[nodiscard]] static All append(All a, All b) noexcept { return {a.value && b.value}; }
};
template <>
struct Monoid<All> : MonoidDefaults<Monoid<All>, All> {
  [[nodiscard]] static All mempty() noexcept { return {true}; }
};
template <>
struct Semigroup<Any> : SemigroupDefaults<Semigroup<Any>, Any> {
  [[nodiscard]] static Any append(Any a, Any b) noexcept { return {a.value || b.value}; }
};
template <>
struct Monoid<Any> : MonoidDefaults<Monoid<Any>, Any> {
  [[nodiscard]] static Any mempty() noexcept { return {false}; }
};

template <class A>
struct Semigroup<Endo<A>> : SemigroupDefaults<Semigroup<Endo<A>>, Endo<A>> {
  [[nodiscard]] static Endo<A> append(const Endo<A>& f, const Endo<A>& g) {
    if (!f.value) return g;
    if (!g.value) return f;
    return {[f, g](A a) { return f.value(g.value(std::move(a))); }};
  }
};
template <class A>
struct Monoid<Endo<A>> : MonoidDefaults<Monoid<Endo<A>>, Endo<A>> {
  [[nodiscard]] static Endo<A> mempty() { return {}; }  // the identity (an empty function)
};

}  // namespace zelbase
