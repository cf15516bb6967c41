#pragma once
// The Pretty class over annotated documents: values of standard types as documents.
//
// `Pretty<T, A>` is specialised per value type T (and annotation type A, for every A in the
// standard instances); an instance derives from `PrettyBase<Pretty<T, A>, T, A>` and defines
// at least one of `pPrintPrec` and `pPrint` (each default calls the other). The standard
// instances never insert an annotation, so their documents serve every annotation type.
//
// Instances: zelbase::Unit, bool, zelbase::Ordering, char and char32_t, std::string, every other
// integer type, mpz_class, float, double, mpq_class, std::vector, std::optional
// ("Nothing"/"Just"), zelbase::Either ("Left"/"Right"), std::pair and std::tuple of 2 to 8.
//
// A precedence is a `Rational` (mpq_class), passed by reference; the header names the type
// without its definition, so an instance that compares or makes precedences (`p > 10`, a
// literal passed for one) includes <gmpxx.h> itself.

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "zelbase/Internal/BigNumFwd.hpp"
#include "zelbase/Either.hpp"
#include "zelbase/Ord.hpp"
#include "zelbase/Show.hpp"
#include "zelbase/Unit.hpp"
#include "pellow/Text/PrettyPrint/Annotated/Quillmar.hpp"

namespace pellow::Text::PrettyPrint::Annotated::QuillmarClass {

using Quillmar::Doc;
using Quillmar::NoAnnotation;
using Rational = mpq_class;

// The detail level handed down to the components of a value.
struct PrettyLevel {
  std::int64_t level = 0;
  friend constexpr bool operator==(PrettyLevel, PrettyLevel) = default;
  friend constexpr auto operator<=>(PrettyLevel, PrettyLevel) = default;
};
inline constexpr PrettyLevel prettyNormal{0};

template <class T, class A = NoAnnotation, class = void>
struct Pretty;

namespace detail {
// The precedences handed to components: 0 (the top) and 11 (a constructor's argument).
[[nodiscard]] const Rational& precedence0();
}  // namespace detail

template <class Self, class T, class A>
struct PrettyBase {
  [[nodiscard]] static Doc<A> pPrintPrec(PrettyLevel, const Rational&, const T& x) { return Self::pPrint(x); }
  [[nodiscard]] static Doc<A> pPrint(const T& x) { return Self::pPrintPrec(prettyNormal, detail::precedence0(), x); }
  [[nodiscard]] static Doc<A> pPrintList(PrettyLevel l, const std::vector<T>& xs) {
    std::vector<Doc<A>> ds;
    ds.reserve(xs.size());
    for (const T& x : xs) ds.push_back(Self::pPrintPrec(l, detail::precedence0(), x));
    return Quillmar::brackets(Quillmar::fsep(Quillmar::punctuate(Quillmar::comma(), ds)));
  }
};

template <class A = NoAnnotation, class T>
[[nodiscard]] Doc<A> pPrintPrec(PrettyLevel l, const Rational& p, const T& x) {
  return Pretty<T, A>::pPrintPrec(l, p, x);
}
template <class A = NoAnnotation, class T>
[[nodiscard]] Doc<A> pPrint(const T& x) {
  return Pretty<T, A>::pPrint(x);
}
template <class A = NoAnnotation, class T>
[[nodiscard]] Doc<A> pPrintList(PrettyLevel l, const std::vector<T>& xs) {
  return Pretty<T, A>::pPrintList(l, xs);
}
// The value's document rendered in page mode, 100 columns, 1.5 ribbons per line.
template <class T>
[[nodiscard]] std::string prettyShow(const T& x) {
  return Quillmar::render(Pretty<T, NoAnnotation>::pPrint(x));
}
template <class A>
[[nodiscard]] Doc<A> prettyParen(bool b, const Doc<A>& d) {
  return Quillmar::maybeParens(b, d);
}

namespace detail {

// Shared constant documents.
const Doc<>& constantText(int which);  // 0 "()", 1 "True", 2 "False", 3 "Nothing", 4 "Just", 5 "Left", 6 "Right", 7 "LT", 8 "EQ", 9 "GT"
[[nodiscard]] const Rational& precedence11();
// True when a precedence is above 10 (an application's), where an application needs parentheses.
[[nodiscard]] bool aboveApplication(const Rational& p) noexcept;

// Name, a blank and the argument at precedence 11; in parentheses above precedence 10.
template <class A, class T>
[[nodiscard]] Doc<A> constructorWithArgument(int name, PrettyLevel l, const Rational& p, const T& y) {
  Doc<A> arg = Pretty<T, A>::pPrintPrec(l, precedence11(), y);
  Doc<A> r = Quillmar::besideSpace(constantText(name), arg);
  return aboveApplication(p) ? Quillmar::parens(r) : r;
}

template <class A, class Tuple, std::size_t... I>
[[nodiscard]] Doc<A> tupleDoc(PrettyLevel l, const Tuple& t, std::index_sequence<I...>) {
  std::vector<Doc<A>> ds{Pretty<std::remove_cvref_t<std::tuple_element_t<I, Tuple>>, A>::pPrintPrec(
      l, detail::precedence0(), std::get<I>(t))...};
  return Quillmar::parens(Quillmar::fsep(Quillmar::punctuate(Quillmar::comma(), ds)));
}

template <class T>
inline constexpr bool isPrettyInteger =
    std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char> &&
    !std::is_same_v<T, wchar_t> && !std::is_same_v<T, char8_t> && !std::is_same_v<T, char16_t> &&
    !std::is_same_v<T, char32_t>;

}  // namespace detail

template <class A>
struct Pretty<zelbase::Unit, A> : PrettyBase<Pretty<zelbase::Unit, A>, zelbase::Unit, A> {
  [[nodiscard]] static Doc<A> pPrint(const zelbase::Unit&) { return detail::constantText(0); }
  [[nodiscard]] static Doc<A> pPrintPrec(PrettyLevel, const Rational&, const zelbase::Unit& x) { return pPrint(x); }
};

template <class A>
struct Pretty<bool, A> : PrettyBase<Pretty<bool, A>, bool, A> {
  [[nodiscard]] static Doc<A> pPrint(bool b) { return detail::constantText(b ? 1 : 2); }
  [[nodiscard]] static Doc<A> pPrintPrec(PrettyLevel, const Rational&, bool b) { return pPrint(b); }
};

template <class A>
struct Pretty<zelbase::Ordering, A> : PrettyBase<Pretty<zelbase::Ordering, A>, zelbase::Ordering, A> {
  [[nodiscard]] static Doc<A> pPrint(zelbase::Ordering o) {
    return detail::constantText(o == zelbase::LT ? 7 : o == zelbase::EQ ? 8
                                                                        : 9);
  }
  [[nodiscard]] static Doc<A> pPrintPrec(PrettyLevel, const Rational&, zelbase::Ordering o) { return pPrint(o); }
};

// A character alone prints as itself; a list of characters as a string literal. A char is
// read as a code point below 256.
template <class A>
struct Pretty<char, A> : PrettyBase<Pretty<char, A>, char, A> {
  [[nodiscard]] static Doc<A> pPrint(char c) { return Quillmar::char_(static_cast<unsigned char>(c)); }
  [[nodiscard]] static Doc<A> pPrintPrec(PrettyLevel, const Rational&, char c) { return pPrint(c); }
  [[nodiscard]] static Doc<A> pPrintList(PrettyLevel, const std::vector<char>& cs) {
    std::string lit;
    zelbase::text::showLitString(std::string_view(cs.data(), cs.size()), lit);
    return Quillmar::text(std::move(lit));
  }
};

template <class A>
struct Pretty<char32_t, A> : PrettyBase<Pretty<char32_t, A>, char32_t, A> {
  [[nodiscard]] static Doc<A> pPrint(char32_t c) { return Quillmar::char_(c); }
  [[nodiscard]] static Doc<A> pPrintPrec(PrettyLevel, const Rational&, char32_t c) { return pPrint(c); }
  [[nodiscard]] static Doc<A> pPrintList(PrettyLevel, const std::vector<char32_t>& cs) {
    std::string lit;
    zelbase::text::showLitString32(cs.begin(), cs.end(), lit);
    return Quillmar::text(std::move(lit));
  }
};

// A string is a list of characters: it prints as a string literal of its UTF-8 text.
template <class A>
struct Pretty<std::string, A> : PrettyBase<Pretty<std::string, A>, std::string, A> {
  [[nodiscard]] static Doc<A> pPrint(const std::string& s) {
    std::string lit;
    zelbase::text::showLitString(s, lit);
    return Quillmar::text(std::move(lit));
  }
  [[nodiscard]] static Doc<A> pPrintPrec(PrettyLevel, const Rational&, const std::string& s) { return pPrint(s); }
};

template <class T, class A>
struct Pretty<T, A, std::enable_if_t<detail::isPrettyInteger<T>>> : PrettyBase<Pretty<T, A>, T, A> {
  [[nodiscard]] static Doc<A> pPrint(T x) { return Quillmar::text(zelbase::show(x)); }
  [[nodiscard]] static Doc<A> pPrintPrec(PrettyLevel, const Rational&, T x) { return pPrint(x); }
};

template <class A>
struct Pretty<mpz_class, A> : PrettyBase<Pretty<mpz_class, A>, mpz_class, A> {
  [[nodiscard]] static Doc<A> pPrint(const mpz_class& x) { return Quillmar::integer(x); }
  [[nodiscard]] static Doc<A> pPrintPrec(PrettyLevel, const Rational&, const mpz_class& x) { return pPrint(x); }
};

template <class A>
struct Pretty<float, A> : PrettyBase<Pretty<float, A>, float, A> {
  [[nodiscard]] static Doc<A> pPrint(float x) { return Quillmar::float_(x); }
  [[nodiscard]] static Doc<A> pPrintPrec(PrettyLevel, const Rational&, float x) { return pPrint(x); }
};

template <class A>
struct Pretty<double, A> : PrettyBase<Pretty<double, A>, double, A> {
  [[nodiscard]] static Doc<A> pPrint(double x) { return Quillmar::double_(x); }
  [[nodiscard]] static Doc<A> pPrintPrec(PrettyLevel, const Rational&, double x) { return pPrint(x); }
};

template <class A>
struct Pretty<mpq_class, A> : PrettyBase<Pretty<mpq_class, A>, mpq_class, A> {
  [[nodiscard]] static Doc<A> pPrint(const mpq_class& x) { return Quillmar::rational(x); }
  [[nodiscard]] static Doc<A> pPrintPrec(PrettyLevel, const Rational&, const mpq_class& x) { return pPrint(x); }
};

template <class T, class A>
struct Pretty<std::vector<T>, A> : PrettyBase<Pretty<std::vector<T>, A>, std::vector<T>, A> {
  [[nodiscard]] static Doc<A> pPrintPrec(PrettyLevel l, const Rational&, const std::vector<T>& xs) {
    return Pretty<T, A>::pPrintList(l, xs);
  }
  [[nodiscard]] static Doc<A> pPrint(const std::vector<T>& xs) { return Pretty<T, A>::pPrintList(prettyNormal, xs); }
};

template <class T, class A>
struct Pretty<std::optional<T>, A> : PrettyBase<Pretty<std::optional<T>, A>, std::optional<T>, A> {
  [[nodiscard]] static Doc<A> pPrintPrec(PrettyLevel l, const Rational& p, const std::optional<T>& x) {
    if (!x) return detail::constantText(3);
    return detail::constructorWithArgument<A>(4, l, p, *x);
  }
  [[nodiscard]] static Doc<A> pPrint(const std::optional<T>& x) { return pPrintPrec(prettyNormal, detail::precedence0(), x); }
};

template <class L, class R, class A>
struct Pretty<zelbase::Either<L, R>, A> : PrettyBase<Pretty<zelbase::Either<L, R>, A>, zelbase::Either<L, R>, A> {
  [[nodiscard]] static Doc<A> pPrintPrec(PrettyLevel l, const Rational& p, const zelbase::Either<L, R>& e) {
    if (const L* x = e.leftPtr()) return detail::constructorWithArgument<A>(5, l, p, *x);
    return detail::constructorWithArgument<A>(6, l, p, *e.rightPtr());
  }
  [[nodiscard]] static Doc<A> pPrint(const zelbase::Either<L, R>& e) { return pPrintPrec(prettyNormal, detail::precedence0(), e); }
};

template <class X, class Y, class A>
struct Pretty<std::pair<X, Y>, A> : PrettyBase<Pretty<std::pair<X, Y>, A>, std::pair<X, Y>, A> {
  [[nodiscard]] static Doc<A> pPrintPrec(PrettyLevel l, const Rational&, const std::pair<X, Y>& t) {
    return detail::tupleDoc<A>(l, t, std::make_index_sequence<2>{});
  }
  [[nodiscard]] static Doc<A> pPrint(const std::pair<X, Y>& t) { return pPrintPrec(prettyNormal, detail::precedence0(), t); }
};

template <class... Ts, class A>
struct Pretty<std::tuple<Ts...>, A, std::enable_if_t<(sizeof...(Ts) >= 2 && sizeof...(Ts) <= 8)>>
    : PrettyBase<Pretty<std::tuple<Ts...>, A>, std::tuple<Ts...>, A> {
  [[nodiscard]] static Doc<A> pPrintPrec(PrettyLevel l, const Rational&, const std::tuple<Ts...>& t) {
    return detail::tupleDoc<A>(l, t, std::index_sequence_for<Ts...>{});
  }
  [[nodiscard]] static Doc<A> pPrint(const std::tuple<Ts...>& t) { return pPrintPrec(prettyNormal, detail::precedence0(), t); }
};

}  // namespace pellow::Text::PrettyPrint::Annotated::QuillmarClass

template <>
struct zelbase::Show<pellow::Text::PrettyPrint::Annotated::QuillmarClass::PrettyLevel>
    : zelbase::ShowBase<zelbase::Show<pellow::Text::PrettyPrint::Annotated::QuillmarClass::PrettyLevel>,
                        pellow::Text::PrettyPrint::Annotated::QuillmarClass::PrettyLevel> {
  static void showsPrec(int d, const pellow::Text::PrettyPrint::Annotated::QuillmarClass::PrettyLevel& l,
                        std::string& out) {
    zelbase::showParen(d >= 11, out, [&] {
      out += "PrettyLevel ";
      zelbase::showsPrec(11, l.level, out);
    });
  }
};
