#pragma once
// The Pretty class over plain documents: values of standard types as documents.
//
// `Pretty<T>` is specialised per value type T; an instance derives from
// `PrettyBase<Pretty<T>, T>` and defines at least one of `pPrintPrec` and `pPrint` (each
// default calls the other). The output is the same text as the annotated module's.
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
#include "pellow/Text/PrettyPrint/Quillmar.hpp"

namespace pellow::Text::PrettyPrint::QuillmarClass {

using Quillmar::Doc;
using Rational = mpq_class;

// The detail level handed down to the components of a value.
struct PrettyLevel {
  std::int64_t level = 0;
  friend constexpr bool operator==(PrettyLevel, PrettyLevel) = default;
  friend constexpr auto operator<=>(PrettyLevel, PrettyLevel) = default;
};
inline constexpr PrettyLevel prettyNormal{0};

template <class T, class = void>
struct Pretty;

namespace detail {
// The precedences handed to components: 0 (the top) and 11 (a constructor's argument).
[[nodiscard]] const Rational& precedence0();
// fsep (punctuate comma ds), made on the documents' representations in place.
[[nodiscard]] inline Doc commaFill(std::vector<Annotated::Quillmar::core::DocRef> rs) {
  namespace core = Annotated::Quillmar::core;
  for (std::size_t i = 0; i + 1 < rs.size(); ++i) rs[i] = core::besideOp(rs[i], false, core::charDoc(','));
  return Quillmar::detail::wrap(core::fsep(std::move(rs)));
}
}  // namespace detail

template <class Self, class T>
struct PrettyBase {
  [[nodiscard]] static Doc pPrintPrec(PrettyLevel, const Rational&, const T& x) { return Self::pPrint(x); }
  [[nodiscard]] static Doc pPrint(const T& x) { return Self::pPrintPrec(prettyNormal, detail::precedence0(), x); }
  [[nodiscard]] static Doc pPrintList(PrettyLevel l, const std::vector<T>& xs) {
    std::vector<Annotated::Quillmar::core::DocRef> ds;
    ds.reserve(xs.size());
    for (const T& x : xs) ds.push_back(Self::pPrintPrec(l, detail::precedence0(), x).unDoc().rep());
    return Quillmar::brackets(detail::commaFill(std::move(ds)));
  }
};

template <class T>
[[nodiscard]] Doc pPrintPrec(PrettyLevel l, const Rational& p, const T& x) {
  return Pretty<T>::pPrintPrec(l, p, x);
}
template <class T>
[[nodiscard]] Doc pPrint(const T& x) {
  return Pretty<T>::pPrint(x);
}
template <class T>
[[nodiscard]] Doc pPrintList(PrettyLevel l, const std::vector<T>& xs) {
  return Pretty<T>::pPrintList(l, xs);
}
// The value's document rendered in page mode, 100 columns, 1.5 ribbons per line.
template <class T>
[[nodiscard]] std::string prettyShow(const T& x) {
  return Quillmar::render(Pretty<T>::pPrint(x));
}
[[nodiscard]] inline Doc prettyParen(bool b, const Doc& d) {
  return Quillmar::maybeParens(b, d);
}

namespace detail {

// Shared constant documents.
[[nodiscard]] const Doc& constantText(int which);  // 0 "()", 1 "True", 2 "False", 3 "Nothing", 4 "Just", 5 "Left", 6 "Right", 7 "LT", 8 "EQ", 9 "GT"
[[nodiscard]] const Rational& precedence11();
// True when a precedence is above 10 (an application's), where an application needs parentheses.
[[nodiscard]] bool aboveApplication(const Rational& p) noexcept;

// Name, a blank and the argument at precedence 11; in parentheses above precedence 10.
template <class T>
[[nodiscard]] Doc constructorWithArgument(int name, PrettyLevel l, const Rational& p, const T& y) {
  Doc arg = Pretty<T>::pPrintPrec(l, precedence11(), y);
  Doc r = Quillmar::besideSpace(constantText(name), arg);
  return aboveApplication(p) ? Quillmar::parens(r) : r;
}

template <class Tuple, std::size_t... I>
[[nodiscard]] Doc tupleDoc(PrettyLevel l, const Tuple& t, std::index_sequence<I...>) {
  std::vector<Annotated::Quillmar::core::DocRef> ds{
      Pretty<std::remove_cvref_t<std::tuple_element_t<I, Tuple>>>::pPrintPrec(l, detail::precedence0(), std::get<I>(t))
          .unDoc()
          .rep()...};
  return Quillmar::parens(commaFill(std::move(ds)));
}

template <class T>
inline constexpr bool isPrettyInteger =
    std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char> &&
    !std::is_same_v<T, wchar_t> && !std::is_same_v<T, char8_t> && !std::is_same_v<T, char16_t> &&
    !std::is_same_v<T, char32_t>;

}  // namespace detail

template <>
struct Pretty<zelbase::Unit> : PrettyBase<Pretty<zelbase::Unit>, zelbase::Unit> {
  [[nodiscard]] static Doc pPrint(const zelbase::Unit&) { return detail::constantText(0); }
  [[nodiscard]] static Doc pPrintPrec(PrettyLevel, const Rational&, const zelbase::Unit& x) { return pPrint(x); }
};

template <>
struct Pretty<bool> : PrettyBase<Pretty<bool>, bool> {
  [[nodiscard]] static Doc pPrint(bool b) { return detail::constantText(b ? 1 : 2); }
  [[nodiscard]] static Doc pPrintPrec(PrettyLevel, const Rational&, bool b) { return pPrint(b); }
};

template <>
struct Pretty<zelbase::Ordering> : PrettyBase<Pretty<zelbase::Ordering>, zelbase::Ordering> {
  [[nodiscard]] static Doc pPrint(zelbase::Ordering o) {
    return detail::constantText(o == zelbase::LT ? 7 : o == zelbase::EQ ? 8
                                                                        : 9);
  }
  [[nodiscard]] static Doc pPrintPrec(PrettyLevel, const Rational&, zelbase::Ordering o) { return pPrint(o); }
};

// A character alone prints as itself; a list of characters as a string literal. A char is
// read as a code point below 256.
template <>
struct Pretty<char> : PrettyBase<Pretty<char>, char> {
  [[nodiscard]] static Doc pPrint(char c) { return Quillmar::char_(static_cast<unsigned char>(c)); }
  [[nodiscard]] static Doc pPrintPrec(PrettyLevel, const Rational&, char c) { return pPrint(c); }
  [[nodiscard]] static Doc pPrintList(PrettyLevel, const std::vector<char>& cs) {
    std::string lit;
    zelbase::text::showLitString(std::string_view(cs.data(), cs.size()), lit);
    return Quillmar::text(std::move(lit));
  }
};

template <>
struct Pretty<char32_t> : PrettyBase<Pretty<char32_t>, char32_t> {
  [[nodiscard]] static Doc pPrint(char32_t c) { return Quillmar::char_(c); }
  [[nodiscard]] static Doc pPrintPrec(PrettyLevel, const Rational&, char32_t c) { return pPrint(c); }
  [[nodiscard]] static Doc pPrintList(PrettyLevel, const std::vector<char32_t>& cs) {
    std::string lit;
    zelbase::text::showLitString32(cs.begin(), cs.end(), lit);
    return Quillmar::text(std::move(lit));
  }
};

// A string is a list of characters: it prints as a string literal of its UTF-8 text.
template <>
struct Pretty<std::string> : PrettyBase<Pretty<std::string>, std::string> {
  [[nodiscard]] static Doc pPrint(const std::string& s) {
    std::string lit;
    zelbase::text::showLitString(s, lit);
    return Quillmar::text(std::move(lit));
  }
  [[nodiscard]] static Doc pPrintPrec(PrettyLevel, const Rational&, const std::string& s) { return pPrint(s); }
};

template <class T>
struct Pretty<T, std::enable_if_t<detail::isPrettyInteger<T>>> : PrettyBase<Pretty<T>, T> {
  [[nodiscard]] static Doc pPrint(T x) { return Quillmar::text(zelbase::show(x)); }
  [[nodiscard]] static Doc pPrintPrec(PrettyLevel, const Rational&, T x) { return pPrint(x); }
};

template <>
struct Pretty<mpz_class> : PrettyBase<Pretty<mpz_class>, mpz_class> {
  [[nodiscard]] static Doc pPrint(const mpz_class& x) { return Quillmar::integer(x); }
  [[nodiscard]] static Doc pPrintPrec(PrettyLevel, const Rational&, const mpz_class& x) { return pPrint(x); }
};

template <>
struct Pretty<float> : PrettyBase<Pretty<float>, float> {
  [[nodiscard]] static Doc pPrint(float x) { return Quillmar::float_(x); }
  [[nodiscard]] static Doc pPrintPrec(PrettyLevel, const Rational&, float x) { return pPrint(x); }
};

template <>
struct Pretty<double> : PrettyBase<Pretty<double>, double> {
  [[nodiscard]] static Doc pPrint(double x) { return Quillmar::double_(x); }
  [[nodiscard]] static Doc pPrintPrec(PrettyLevel, const Rational&, double x) { return pPrint(x); }
};

template <>
struct Pretty<mpq_class> : PrettyBase<Pretty<mpq_class>, mpq_class> {
  [[nodiscard]] static Doc pPrint(const mpq_class& x) { return Quillmar::rational(x); }
  [[nodiscard]] static Doc pPrintPrec(PrettyLevel, const Rational&, const mpq_class& x) { return pPrint(x); }
};

template <class T>
struct Pretty<std::vector<T>> : PrettyBase<Pretty<std::vector<T>>, std::vector<T>> {
  [[nodiscard]] static Doc pPrintPrec(PrettyLevel l, const Rational&, const std::vector<T>& xs) {
    return Pretty<T>::pPrintList(l, xs);
  }
  [[nodiscard]] static Doc pPrint(const std::vector<T>& xs) { return Pretty<T>::pPrintList(prettyNormal, xs); }
};

template <class T>
struct Pretty<std::optional<T>> : PrettyBase<Pretty<std::optional<T>>, std::optional<T>> {
  [[nodiscard]] static Doc pPrintPrec(PrettyLevel l, const Rational& p, const std::optional<T>& x) {
    if (!x) return detail::constantText(3);
    return detail::constructorWithArgument(4, l, p, *x);
  }
  [[nodiscard]] static Doc pPrint(const std::optional<T>& x) { return pPrintPrec(prettyNormal, detail::precedence0(), x); }
};

template <class L, class R>
struct Pretty<zelbase::Either<L, R>> : PrettyBase<Pretty<zelbase::Either<L, R>>, zelbase::Either<L, R>> {
  [[nodiscard]] static Doc pPrintPrec(PrettyLevel l, const Rational& p, const zelbase::Either<L, R>& e) {
    if (const L* x = e.leftPtr()) return detail::constructorWithArgument(5, l, p, *x);
    return detail::constructorWithArgument(6, l, p, *e.rightPtr());
  }
  [[nodiscard]] static Doc pPrint(const zelbase::Either<L, R>& e) { return pPrintPrec(prettyNormal, detail::precedence0(), e); }
};

template <class X, class Y>
struct Pretty<std::pair<X, Y>> : PrettyBase<Pretty<std::pair<X, Y>>, std::pair<X, Y>> {
  [[nodiscard]] static Doc pPrintPrec(PrettyLevel l, const Rational&, const std::pair<X, Y>& t) {
    return detail::tupleDoc(l, t, std::make_index_sequence<2>{});
  }
  [[nodiscard]] static Doc pPrint(const std::pair<X, Y>& t) { return pPrintPrec(prettyNormal, detail::precedence0(), t); }
};

template <class... Ts>
struct Pretty<std::tuple<Ts...>, std::enable_if_t<(sizeof...(Ts) >= 2 && sizeof...(Ts) <= 8)>>
    : PrettyBase<Pretty<std::tuple<Ts...>>, std::tuple<Ts...>> {
  [[nodiscard]] static Doc pPrintPrec(PrettyLevel l, const Rational&, const std::tuple<Ts...>& t) {
    return detail::tupleDoc(l, t, std::index_sequence_for<Ts...>{});
  }
  [[nodiscard]] static Doc pPrint(const std::tuple<Ts...>& t) { return pPrintPrec(prettyNormal, detail::precedence0(), t); }
};

}  // namespace pellow::Text::PrettyPrint::QuillmarClass

template <>
struct zelbase::Show<pellow::Text::PrettyPrint::QuillmarClass::PrettyLevel>
    : zelbase::ShowBase<zelbase::Show<pellow::Text::PrettyPrint::QuillmarClass::PrettyLevel>,
                        pellow::Text::PrettyPrint::QuillmarClass::PrettyLevel> {
  static void showsPrec(int d, const pellow::Text::PrettyPrint::QuillmarClass::PrettyLevel& l,
                        std::string& out) {
    zelbase::showParen(d >= 11, out, [&] {
      out += "PrettyLevel ";
      zelbase::showsPrec(11, l.level, out);
    });
  }
};
