#pragma once
// Text forms: Show<T>.
//
// A type is shown by specialising Show<T> (deriving from ShowBase<Show<T>, T> for the
// default list form) with
//     static void showsPrec(int d, const T& x, std::string& out);   // appends x's text
// where d is the precedence of the surrounding context (0 at top level, 11 for an
// argument of a constructor). ShowBase supplies
//     template <class It> static void showList(It first, It last, std::string& out);
// the list form "[a,b,c]"; Show<char> overrides it to give a string literal.
//
// Free functions: zelbase::showsPrec(d, x, out), zelbase::show(x), zelbase::showList(first, last,
// out), zelbase::showParen(cond, out, body), zelbase::showListWith(showOne, first, last, out).
//
// Instances provided here:
//   integers of every width (signed char and unsigned char are integers; plain char is a
//   character): decimal, a negative number in parentheses when d > 6;
//   bool ("True"/"False"), zelbase::Unit ("()"), zelbase::Ordering ("LT"/"EQ"/"GT");
//   char, char32_t: character literals 'a', '\'', '\n', '\DEL', '\233' (a char is shown as
//   the code point of its byte value, 0..255);
//   std::string, std::u32string, std::vector<char>, std::vector<char32_t>: string literals.
//   A std::string (and a run of chars) is decoded as UTF-8; a byte that does not start a
//   well-formed UTF-8 sequence (stray continuation byte, overlong form, surrogate, code
//   point above 0x10FFFF, truncated sequence) is shown as the code point of its byte value,
//   so any byte string shows without failing;
//   double, float: the shortest digits that read back to the same number, fixed notation
//   for 0.1 <= |x| < 10^7 ("1.5", "100.0"), scientific otherwise ("1.0e-2", "5.0e-324"),
//   "NaN", "Infinity"; negative values (also -0.0 and -Infinity) in parentheses when d > 6;
//   std::optional ("Nothing", "Just x"), zelbase::Either ("Left x", "Right y"): the argument at
//   precedence 11, the whole parenthesised when d > 10;
//   std::pair and std::tuple: "(a,b,c)", items at precedence 0; std::tuple<> is "()";
//   std::vector<T>: Show<T>::showList, "[a,b,c]";
//   zelbase::Lazy<T>: the value's text form (the value is computed first).
// Every instance appends to `out`; lists and strings are shown by loops.
//
// Streams and std::format: the types of this layer that have a text form (Unit,
// Ordering, Either here; NonEmpty and Array in their headers) write it with operator<<
// (zelbase::writeShown does the same for any showable value), and where the standard
// library has <format> (__cpp_lib_format; g++ 12's library has not) std::formatter
// specialisations format them with an empty format spec. The stream operators are
// templates over the character traits, so this header needs only <iosfwd>.

#include <charconv>
#include <concepts>
#include <cstdint>
#include <iosfwd>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>
#include <version>

#if defined(__cpp_lib_format)
#include <format>
#endif

#include "zelbase/Either.hpp"
#include "zelbase/Error.hpp"
#include "zelbase/Ord.hpp"
#include "zelbase/Unit.hpp"

namespace zelbase {

template <class T, class = void>
struct Show;

template <class T>
class Lazy;

template <class T>
void showsPrec(int d, const T& x, std::string& out) {
  Show<T>::showsPrec(d, x, out);
}

template <class T>
[[nodiscard]] std::string show(const T& x) {
  std::string out;
  Show<T>::showsPrec(0, x, out);
  return out;
}

template <class It>
void showList(It first, It last, std::string& out) {
  using T = std::remove_cvref_t<std::iter_value_t<It>>;
  Show<T>::showList(first, last, out);
}

// Appends body's text, in parentheses when cond holds.
template <class F>
void showParen(bool cond, std::string& out, F&& body) {
  if (cond) out += '(';
  body();
  if (cond) out += ')';
}

// Appends "[x1,x2,...]" with each element shown by `showOne(x, out)`.
template <class It, class F>
void showListWith(F&& showOne, It first, It last, std::string& out) {
  out += '[';
  bool firstItem = true;
  for (; first != last; ++first) {
    if (!firstItem) out += ',';
    firstItem = false;
    showOne(*first, out);
  }
  out += ']';
}

template <class Self, class T>
struct ShowBase {
  template <class It>
  static void showList(It first, It last, std::string& out) {
    showListWith([](const T& x, std::string& o) { Self::showsPrec(0, x, o); }, first, last, out);
  }
};

template <class T>
concept Showable = requires(const T& x, std::string& out) { Show<T>::showsPrec(0, x, out); };

// ---------------------------------------------------------------------------------------
// Characters and strings.

namespace text {

// Decodes one code point of well-formed UTF-8 at [p, end) (p < end). Returns the code point
// and the number of bytes used; a byte that does not start a well-formed sequence gives its
// own value and length 1.
[[nodiscard]] inline std::pair<char32_t, std::size_t> decodeUtf8(const unsigned char* p,
                                                                 const unsigned char* end) noexcept {
  const unsigned char b0 = p[0];
  if (b0 < 0x80) return {b0, 1};
  std::size_t len;
  char32_t cp;
  char32_t min;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2;
    cp = b0 & 0x1Fu;
    min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3;
    cp = b0 & 0x0Fu;
    min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4;
    cp = b0 & 0x07u;
    min = 0x10000;
  } else {
    return {b0, 1};
  }
  if (static_cast<std::size_t>(end - p) < len) return {b0, 1};
  for (std::size_t i = 1; i < len; ++i) {
    if ((p[i] & 0xC0u) != 0x80u) return {b0, 1};
    cp = (cp << 6) | (p[i] & 0x3Fu);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {b0, 1};
  return {cp, len};
}

// Appends the UTF-8 encoding of c (c <= 0x10FFFF; surrogates are encoded like any other
// code point).
inline void encodeUtf8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The names of the control characters 0..31, as written after a backslash.
inline constexpr const char* controlNames[32] = {
    "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "a", "b", "t", "n",
    "v", "f", "r", "SO", "SI", "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
    "SYN", "ETB", "CAN", "EM", "SUB", "ESC", "FS", "GS", "RS", "US"};

// What the next character must not be, after an escape, without a "\&" in between.
enum class Protect { None,
                     Digit,
                     H };

// Appends the literal form of c (without surrounding quotes; neither quote is escaped).
Protect showLitChar(char32_t c, std::string& out);

// Appends one character of a string literal, after the previous character's protection.
void showLitStringChar(char32_t c, Protect& pending, std::string& out);

// Appends a string literal of the code points [first, last) of an iterator over char32_t.
template <class It>
void showLitString32(It first, It last, std::string& out) {
  out += '"';
  Protect pending = Protect::None;
  for (; first != last; ++first) {
    const char32_t c = static_cast<char32_t>(*first);
    showLitStringChar(c, pending, out);
  }
  out += '"';
}

// Appends a string literal of the UTF-8 text s.
void showLitString(std::string_view s, std::string& out);

// Appends the character literal of c, in single quotes.
void showCharLiteral(char32_t c, std::string& out);

}  // namespace text

template <>
struct Show<char> {
  static void showsPrec(int, char c, std::string& out) {
    text::showCharLiteral(static_cast<unsigned char>(c), out);
  }
  // A run of chars is UTF-8 text, shown as a string literal.
  template <class It>
  static void showList(It first, It last, std::string& out) {
    if constexpr (std::contiguous_iterator<It>) {
      text::showLitString(std::string_view(std::to_address(first), static_cast<std::size_t>(last - first)), out);
    } else {
      std::string tmp(first, last);
      text::showLitString(tmp, out);
    }
  }
};

template <>
struct Show<char32_t> {
  static void showsPrec(int, char32_t c, std::string& out) { text::showCharLiteral(c, out); }
  template <class It>
  static void showList(It first, It last, std::string& out) {
    text::showLitString32(first, last, out);
  }
};

template <>
struct Show<std::string> {
  static void showsPrec(int, const std::string& s, std::string& out) { text::showLitString(s, out); }
  template <class It>
  static void showList(It first, It last, std::string& out) {
    showListWith([](const std::string& s, std::string& o) { text::showLitString(s, o); }, first,
                 last, out);
  }
};

// A string literal or a C string shows as the text it holds, up to its first NUL, exactly
// as a std::string of that text does (show("abc") is "\"abc\"").
template <std::size_t N>
struct Show<char[N]> {
  static void showsPrec(int, const char (&s)[N], std::string& out) {
    const std::string_view whole(s, N);
    text::showLitString(whole.substr(0, whole.find('\0')), out);
  }
};
template <>
struct Show<const char*> {
  static void showsPrec(int, const char* s, std::string& out) {
    if (s == nullptr) raise("show: null C string");
    text::showLitString(std::string_view(s), out);
  }
};
template <>
struct Show<char*> : Show<const char*> {};

template <>
struct Show<std::u32string> : ShowBase<Show<std::u32string>, std::u32string> {
  static void showsPrec(int, const std::u32string& s, std::string& out) {
    text::showLitString32(s.begin(), s.end(), out);
  }
};

// ---------------------------------------------------------------------------------------
// Numbers.

// The integer types shown as numbers: every standard integer type except bool and the
// character types (char, wchar_t, char8_t, char16_t, char32_t).
template <class T>
inline constexpr bool isShownAsInteger =
    std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char> &&
    !std::is_same_v<T, wchar_t> && !std::is_same_v<T, char8_t> && !std::is_same_v<T, char16_t> &&
    !std::is_same_v<T, char32_t>;

template <class T>
struct Show<T, std::enable_if_t<isShownAsInteger<T>>> : ShowBase<Show<T>, T> {
  static void showsPrec(int d, T x, std::string& out) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, x);
    const bool paren = d > 6 && x < T(0);
    if (paren) out += '(';
    out.append(buf, r.ptr);
    if (paren) out += ')';
  }
};

namespace text {

// Appends x in the system's number format, negative values (also -0.0 and -Infinity) in
// parentheses when d > 6.
void showFloat(int d, double x, std::string& out);
void showFloat(int d, float x, std::string& out);

}  // namespace text

template <>
struct Show<double> : ShowBase<Show<double>, double> {
  static void showsPrec(int d, double x, std::string& out) { text::showFloat(d, x, out); }
};

template <>
struct Show<float> : ShowBase<Show<float>, float> {
  static void showsPrec(int d, float x, std::string& out) { text::showFloat(d, x, out); }
};

// ---------------------------------------------------------------------------------------
// Small enumerations.

template <>
struct Show<bool> : ShowBase<Show<bool>, bool> {
  static void showsPrec(int, bool b, std::string& out) { out += b ? "True" : "False"; }
};

template <>
struct Show<Unit> : ShowBase<Show<Unit>, Unit> {
  static void showsPrec(int, Unit, std::string& out) { out += "()"; }
};

template <>
struct Show<Ordering> : ShowBase<Show<Ordering>, Ordering> {
  static void showsPrec(int, Ordering o, std::string& out) { out += orderingName(o); }
};

// ---------------------------------------------------------------------------------------
// Structures.

template <class T>
struct Show<std::optional<T>> : ShowBase<Show<std::optional<T>>, std::optional<T>> {
  static void showsPrec(int d, const std::optional<T>& x, std::string& out) {
    if (!x) {
      out += "Nothing";
      return;
    }
    showParen(d > 10, out, [&] {
      out += "Just ";
      Show<T>::showsPrec(11, *x, out);
    });
  }
};

template <class L, class R>
struct Show<Either<L, R>> : ShowBase<Show<Either<L, R>>, Either<L, R>> {
  static void showsPrec(int d, const Either<L, R>& x, std::string& out) {
    showParen(d > 10, out, [&] {
      if (const L* l = x.leftPtr()) {
        out += "Left ";
        Show<L>::showsPrec(11, *l, out);
      } else {
        out += "Right ";
        Show<R>::showsPrec(11, *x.rightPtr(), out);
      }
    });
  }
};

template <class A, class B>
struct Show<std::pair<A, B>> : ShowBase<Show<std::pair<A, B>>, std::pair<A, B>> {
  static void showsPrec(int, const std::pair<A, B>& x, std::string& out) {
    out += '(';
    Show<A>::showsPrec(0, x.first, out);
    out += ',';
    Show<B>::showsPrec(0, x.second, out);
    out += ')';
  }
};

template <class... Ts>
struct Show<std::tuple<Ts...>> : ShowBase<Show<std::tuple<Ts...>>, std::tuple<Ts...>> {
  static void showsPrec(int, const std::tuple<Ts...>& x, std::string& out) {
    out += '(';
    showItems(x, out, std::index_sequence_for<Ts...>{});
    out += ')';
  }

private:
  template <std::size_t... I>
  static void showItems([[maybe_unused]] const std::tuple<Ts...>& x, [[maybe_unused]] std::string& out,
                        std::index_sequence<I...>) {
    ((I == 0 ? void() : void(out += ','),
      Show<std::tuple_element_t<I, std::tuple<Ts...>>>::showsPrec(0, std::get<I>(x), out)),
     ...);
  }
};

// A deferred value shows as its value (computed first; an error raised by the computation
// passes through). Printing a Lazy with operator<< writes the same text.
template <class T>
struct Show<Lazy<T>> : ShowBase<Show<Lazy<T>>, Lazy<T>> {
  static void showsPrec(int d, const Lazy<T>& x, std::string& out) { Show<T>::showsPrec(d, x.force(), out); }
};

template <class T, class A>
struct Show<std::vector<T, A>> : ShowBase<Show<std::vector<T, A>>, std::vector<T, A>> {
  static void showsPrec(int, const std::vector<T, A>& xs, std::string& out) {
    Show<T>::showList(xs.begin(), xs.end(), out);
  }
};

// ---------------------------------------------------------------------------------------
// Streams and std::format.

// Writes x's text form (at precedence 0) to os.
template <class Traits, class T>
std::basic_ostream<char, Traits>& writeShown(std::basic_ostream<char, Traits>& os, const T& x) {
  std::string s;
  Show<T>::showsPrec(0, x, s);
  return os.write(s.data(), static_cast<std::streamsize>(s.size()));
}

template <class Traits>
std::basic_ostream<char, Traits>& operator<<(std::basic_ostream<char, Traits>& os, Unit u) {
  return writeShown(os, u);
}
template <class Traits>
std::basic_ostream<char, Traits>& operator<<(std::basic_ostream<char, Traits>& os, Ordering o) {
  return writeShown(os, o);
}
template <class Traits, class L, class R>
std::basic_ostream<char, Traits>& operator<<(std::basic_ostream<char, Traits>& os, const Either<L, R>& x) {
  return writeShown(os, x);
}

#if defined(__cpp_lib_format)
// A std::formatter base that writes the text form; only the empty format spec is accepted.
template <class T>
struct ShowFormatter {
  constexpr auto parse(std::format_parse_context& ctx) {
    auto it = ctx.begin();
    if (it != ctx.end() && *it != '}') throw std::format_error("a text form takes no format spec");
    return it;
  }
  template <class Ctx>
  auto format(const T& x, Ctx& ctx) const {
    std::string s;
    Show<T>::showsPrec(0, x, s);
    return std::copy(s.begin(), s.end(), ctx.out());
  }
};
#endif

}  // namespace zelbase

#if defined(__cpp_lib_format)
template <>
struct std::formatter<zelbase::Unit, char> : zelbase::ShowFormatter<zelbase::Unit> {};
template <>
struct std::formatter<zelbase::Ordering, char> : zelbase::ShowFormatter<zelbase::Ordering> {};
template <class L, class R>
struct std::formatter<zelbase::Either<L, R>, char> : zelbase::ShowFormatter<zelbase::Either<L, R>> {};
#endif
