#pragma once
// Reading text forms back: Read<T>, a backtracking precedence parser over the shared lexer
// of zelbase/Lex.hpp. Whatever Show<T> writes, Read<T> reads.
//
// THE PARSER TYPE
//   zelbase::ReadPrec<T> is a function (int precedence, std::string_view input) -> every
//   successful parse, as ReadResults<T> = std::vector<std::pair<T, std::string_view>> of
//   (value, rest of the input). All parses are kept (full backtracking), so an ambiguous
//   text is detected. Copying a ReadPrec is cheap (shared, immutable); running it is
//   thread-safe.
//     p.run(d, in)               all results of p at precedence d on `in`
//     p.bind(f)                  f(T) -> ReadPrec<U>: runs p, then f(x) on the rest, at the
//                                same precedence
//     p.map(f)                   f(T) -> U
//     p.then(q)                  p, then q; q's result
//     p.followedBy(q)            p, then q; p's result
//     p.filter(pred)             p's results satisfying pred
//     zelbase::alt(p, q), p | q     every result of both
//     zelbase::pureP(x)             x, consuming nothing;   zelbase::failP<T>()  no result
//
// PRECEDENCE COMBINATORS
//     zelbase::parens(p)   p at the current precedence, or p at precedence 0 inside any number
//                       of parentheses ("x", "(x)", "((x))"); every reader of a value uses it
//     zelbase::prec(n, p)  fails when the current precedence is above n, else p at n
//     zelbase::step(p)     p at the current precedence + 1 (constructor arguments: prec 10 then
//                       step gives 11)
//     zelbase::reset(p)    p at precedence 0 (inside brackets)
//
// LEXEMES (white space before a token is skipped)
//     zelbase::lexeme()            ReadPrec<Lexeme>: the next token (see zelbase/Lex.hpp)
//     zelbase::expectIdent("x")    ReadPrec<Unit>: the identifier x
//     zelbase::expectPunc("[")     ReadPrec<Unit>: the token with this text; expectPunc and
//     zelbase::expectSymbol("%")   expectSymbol accept punctuation and symbol tokens alike, so
//                               expectPunc("=") and expectSymbol("=") both work
//
// HELPERS FOR INSTANCES
//     zelbase::readPrecOf<T>()        Read<T>::readPrec(), built once on first use (safe for
//                                  recursive types: building it never runs a reader)
//     zelbase::readListPrecOf<T>()    Read<T>::readListPrec() if declared, else listPrec(...)
//     zelbase::listPrec(p)            "[a,b,c]" with elements read by p at precedence 0 (a
//                                  loop: lists of any length)
//     zelbase::sequenceP(p1, ..., pn) ReadPrec<std::tuple<A1..An>>: p1 then ... then pn
//     zelbase::readConstructor("Name", f, pa, pb, ...)
//                                  "Name a b ..." at precedence 10, arguments read by pa, pb
//                                  ... at precedence 11, wrapped in parens; f(a, b, ...) is
//                                  the value. With no argument readers the constructor is an
//                                  atom, readable at every precedence ("Nothing").
//     zelbase::readField("f", p)      a record field "f = v", v read by p at precedence 0. A
//                                  record "C {f = v, g = w}" is read as
//                                    parens(prec(11, expectIdent("C").then(expectPunc("{"))
//                                      .then(sequenceP(readField("f", pf),
//                                                      expectPunc(",").then(readField("g", pg))))
//                                      .followedBy(expectPunc("}"))
//                                      .map([](std::tuple<F, G>&& t) { return C{...}; })))
//     An infix constructor "l :| r" of precedence 5:
//       parens(prec(5, sequenceP(step(pl), expectSymbol(":|").then(step(pr))).map(...)))
//
// DEFINING AN INSTANCE
//     template <> struct zelbase::Read<Point> {
//       static ReadPrec<Point> readPrec() {
//         return readConstructor("Point", [](int x, int y) { return Point{x, y}; },
//                                readPrecOf<int>(), readPrecOf<int>());
//       }
//       // optional: static ReadPrec<std::vector<Point>> readListPrec();
//     };
//   Read<T> is declared `template <class T, class = void> struct Read;`.
//
// ENTRY POINTS
//     zelbase::read<T>(text)        the one complete parse of text at precedence 0 (white space
//                                around it allowed); throws zelbase::ReadError of kind NoParse
//                                ("read: no parse") when there is none and Ambiguous ("read:
//                                ambiguous parse") when there are several; a NoParse error's
//                                position() is the offset of the first character (after
//                                white space) no reading took, inside brackets as outside
//     zelbase::readMaybe<T>(text)   std::optional<T>: the value, or nothing in both cases
//     zelbase::readEither<T>(text)  Either<std::string, T>: the value, or the message
//     zelbase::reads<T>(d, text)    every parse at precedence d, with the rest of the text
//                                (views into `text`)
//
// INSTANCES: every integer type (a literal out of the type's range is no parse; a negative
// number is "-" and a number at precedence 6: "-5", "(-5)"), bool, char (code points up to
// 255), char32_t, std::string (UTF-8), std::u32string, double and float (integer literals,
// "NaN", "Infinity", "-Infinity", "1.0e-2"; a literal beyond the range reads as Infinity or
// 0), std::optional, zelbase::Either, std::pair, std::tuple, std::vector (std::vector<char> and
// std::vector<char32_t> read string literals as well as lists of characters), zelbase::Unit,
// zelbase::Ordering. The big-number instances (mpz_class, mpq_class) are in
// zelbase/BigNum.hpp.
//
// COST: one read is linear in the text for every nesting of parentheses (the readings
// inside parentheses are remembered by position for the length of one read), and while
// reading a list, read, readMaybe and readEither keep at most two partial parses per
// position of the text, which is all they need to tell "none, one, more than one" apart
// (so a list of ambiguous elements costs linear time, not 2^n); reads keeps every parse.

#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "zelbase/ReadPrec.hpp"

namespace zelbase {

// ---------------------------------------------------------------------------------------
// The class of readable types.

template <class T, class = void>
struct Read;

template <class T>
concept Readable = requires {
  { Read<T>::readPrec() } -> std::same_as<ReadPrec<T>>;
};

template <class T>
concept HasReadListPrec = requires {
  { Read<T>::readListPrec() } -> std::same_as<ReadPrec<std::vector<T>>>;
};

// Read<T>::readPrec(), built on the first run (so that building a reader for a recursive
// type does not recurse). The built reader is never destroyed, so that reading stays
// possible in the destructors of static objects.
template <class T>
[[nodiscard]] ReadPrec<T> readPrecOf() {
  return ReadPrec<T>([](int d, std::string_view in) {
    static const ReadPrec<T>* const p = new ReadPrec<T>(Read<T>::readPrec());
    return p->run(d, in);
  });
}

// The reader of lists of T: Read<T>::readListPrec() when declared, else listPrec.
template <class T>
[[nodiscard]] ReadPrec<std::vector<T>> readListPrecOf() {
  return ReadPrec<std::vector<T>>([](int d, std::string_view in) {
    static const ReadPrec<std::vector<T>>* const p = new ReadPrec<std::vector<T>>([] {
      if constexpr (HasReadListPrec<T>)
        return Read<T>::readListPrec();
      else
        return listPrec(readPrecOf<T>());
    }());
    return p->run(d, in);
  });
}

// "Name a1 ... an": precedence 10, the arguments at 11; an atom with no arguments.
template <class F, class... As>
[[nodiscard]] auto readConstructor(std::string_view name, F f, ReadPrec<As>... args) {
  using R = std::remove_cvref_t<std::invoke_result_t<F&, As&&...>>;
  if constexpr (sizeof...(As) == 0) {
    return parens(expectIdent(name).map([f = std::move(f)](Unit) -> R { return f(); }));
  } else {
    return parens(prec(10, expectIdent(name)
                               .then(sequenceP(step(std::move(args))...))
                               .map([f = std::move(f)](std::tuple<As...>&& t) -> R {
                                 return std::apply(
                                     [&](As&... a) -> R { return f(std::move(a)...); }, t);
                               })));
  }
}

// A record field "name = value", the value read by p at precedence 0.
template <class T>
[[nodiscard]] ReadPrec<T> readField(std::string_view name, ReadPrec<T> p) {
  return expectIdent(name).then(expectPunc("=")).then(reset(std::move(p)));
}

// ---------------------------------------------------------------------------------------
// Entry points.

template <class T>
[[nodiscard]] ReadResults<T> reads(int d, std::string_view text) {
  detail::ReadSessionScope scope(true);
  return readPrecOf<T>().run(d, text);
}

namespace detail {
// The complete parses of text (nothing but white space after them), at most two. When
// there is none and `stop` is given, it receives where reading stopped: the offset of the
// first character (after white space) that no reading took: the furthest point any
// reading, down any alternative, got to (inside brackets, where the form went wrong; a
// token read but not taken counts from its first character), or the end of the longest
// partial parse (text after a complete form).
template <class T>
[[nodiscard]] std::vector<T> completeParses(std::string_view text, std::size_t* stop = nullptr) {
  std::vector<T> out;
  ReadResults<T> all;
  std::size_t reached = 0;
  {
    ReadSessionScope scope(true, true);
    if (stop) {
      lex::ReachScope reach(text);
      all = readPrecOf<T>().run(0, text);
      reached = reach.furthest();
    } else {
      all = readPrecOf<T>().run(0, text);
    }
  }
  for (auto& [x, rest] : all) {
    if (lex::skipSpaces(rest).empty()) {
      out.push_back(std::move(x));
      if (out.size() == 2) break;
    }
  }
  if (out.empty() && stop) {
    std::size_t left = lex::skipSpaces(text).size();
    for (const auto& r : all) {
      const std::size_t n = lex::skipSpaces(r.second).size();
      if (n < left) left = n;
    }
    const std::size_t longest = text.size() - left;
    *stop = reached > longest ? reached : longest;
  }
  return out;
}
}  // namespace detail

template <class T>
[[nodiscard]] T read(std::string_view text) {
  std::size_t stop = 0;
  auto rs = detail::completeParses<T>(text, &stop);
  if (rs.empty()) throw ReadError(ReadError::Kind::NoParse, static_cast<std::int64_t>(stop));
  if (rs.size() > 1) throw ReadError(ReadError::Kind::Ambiguous);
  return std::move(rs.front());
}

template <class T>
[[nodiscard]] std::optional<T> readMaybe(std::string_view text) {
  auto rs = detail::completeParses<T>(text);
  if (rs.size() != 1) return std::nullopt;
  return std::optional<T>(std::move(rs.front()));
}

template <class T>
[[nodiscard]] Either<std::string, T> readEither(std::string_view text) {
  auto rs = detail::completeParses<T>(text);
  if (rs.empty()) return Either<std::string, T>::left(ReadError(ReadError::Kind::NoParse).message());
  if (rs.size() > 1) return Either<std::string, T>::left(ReadError(ReadError::Kind::Ambiguous).message());
  return Either<std::string, T>::right(std::move(rs.front()));
}

// Compiling the readers of common types once, in a library: at global scope,
// ZELBASE_READ_INSTANCES(extern, T) in a header declares the reader of T and the entry
// points for T compiled elsewhere, and ZELBASE_READ_INSTANCES(, T) in one of the library's
// .cpp files compiles them there. A program that reads a T then builds none of its parser
// (a type's reader is most of what reading it costs to compile). T is one name: a type
// with commas in it goes through an alias.
#define ZELBASE_READ_INSTANCES(EXTERN, T)                                                            \
  EXTERN template ::zelbase::ReadPrec<T> zelbase::readPrecOf<T>();                                   \
  EXTERN template ::zelbase::ReadResults<T> zelbase::reads<T>(int, std::string_view);                \
  EXTERN template std::vector<T> zelbase::detail::completeParses<T>(std::string_view, std::size_t*); \
  EXTERN template T zelbase::read<T>(std::string_view);                                              \
  EXTERN template std::optional<T> zelbase::readMaybe<T>(std::string_view);                          \
  EXTERN template ::zelbase::Either<std::string, T> zelbase::readEither<T>(std::string_view)

// ---------------------------------------------------------------------------------------
// Numbers.

namespace detail {

// The value of an integer literal's digits, or nothing when it exceeds 64 bits.
[[nodiscard]] std::optional<std::uint64_t> literalMagnitude(const NumberLexeme& n);

// An integer token's value as T (negated when neg), or nothing when it is not an integer
// literal or is out of T's range.
template <class T>
[[nodiscard]] std::optional<T> integerOf(const Lexeme& t, bool neg) {
  if (t.kind != Lexeme::Kind::Number || !t.number.isInteger()) return std::nullopt;
  auto m = literalMagnitude(t.number);
  if (!m) return std::nullopt;
  using U = std::make_unsigned_t<T>;
  if (!neg) {
    if (*m > static_cast<U>(std::numeric_limits<T>::max())) return std::nullopt;
    return static_cast<T>(*m);
  }
  if (*m == 0) return T(0);
  if constexpr (std::is_unsigned_v<T>) {
    return std::nullopt;
  } else {
    // The most negative value has magnitude max + 1.
    if (*m - 1 > static_cast<U>(std::numeric_limits<T>::max())) return std::nullopt;
    return static_cast<T>(-static_cast<T>(*m - 1) - T(1));
  }
}

// A number reader: `convert(token, negative)` gives the value of a token; a negative number
// is "-" then a token, at precedence 6.
template <class T, class Convert>
[[nodiscard]] ReadPrec<T> numberReader(Convert convert) {
  return parens(ReadPrec<T>([convert](int d, std::string_view in) {
    ReadResults<T> out;
    auto t = lex::next(in);
    if (!t) return out;
    if (t->first.isSymbol("-")) {
      if (d > 6) return out;
      auto u = lex::next(t->second);
      if (!u) return out;
      if (auto v = convert(u->first, true)) out.emplace_back(std::move(*v), u->second);
    } else if (auto v = convert(t->first, false)) {
      out.emplace_back(std::move(*v), t->second);
    }
    return out;
  }));
}

// The digits of a base 2, 8 or 16 literal as hexadecimal digits of the same value.
[[nodiscard]] std::string hexDigitsOf(const NumberLexeme& n);

// A decimal exponent's value, saturated to +-10^9.
[[nodiscard]] long long exponentValue(std::string_view e);

// The floating-point value of a number token (rounded to nearest), or nothing.
template <class F>
[[nodiscard]] std::optional<F> floatOf(const Lexeme& t, bool neg) {
  F v;
  if (t.kind == Lexeme::Kind::Ident) {
    if (t.text == "NaN")
      v = std::numeric_limits<F>::quiet_NaN();
    else if (t.text == "Infinity")
      v = std::numeric_limits<F>::infinity();
    else
      return std::nullopt;
  } else if (t.kind != Lexeme::Kind::Number) {
    return std::nullopt;
  } else if (t.number.base != 10) {
    // An integer in base 2, 8 or 16: its hexadecimal digits are read as a hexadecimal
    // floating-point number (rounded to nearest).
    const std::string hex = hexDigitsOf(t.number);
    auto r = std::from_chars(hex.data(), hex.data() + hex.size(), v, std::chars_format::hex);
    if (r.ec == std::errc::result_out_of_range) v = std::numeric_limits<F>::infinity();
  } else {
    const NumberLexeme& n = t.number;
    // Where the leading nonzero digit stands: value ~ 10^(magnitude - 1).
    long long magnitude = 0;
    bool zero = true;
    {
      std::size_t k = 0;
      while (k < n.digits.size() && n.digits[k] == '0') ++k;
      if (k < n.digits.size()) {
        zero = false;
        magnitude = static_cast<long long>(n.digits.size() - k);
      } else {
        std::size_t j = 0;
        while (j < n.fraction.size() && n.fraction[j] == '0') ++j;
        if (j < n.fraction.size()) {
          zero = false;
          magnitude = -static_cast<long long>(j);
        }
      }
    }
    const long long e = n.hasExponent ? exponentValue(n.exponent) : 0;
    if (zero) {
      v = F(0);
    } else if (magnitude + e > 400) {
      v = std::numeric_limits<F>::infinity();
    } else if (magnitude + e < -400) {
      v = F(0);
    } else {
      const std::string_view text = t.text;
      auto r = std::from_chars(text.data(), text.data() + text.size(), v);
      if (r.ec == std::errc::result_out_of_range)
        v = magnitude + e > 0 ? std::numeric_limits<F>::infinity() : F(0);
      else if (r.ec != std::errc() || r.ptr != text.data() + text.size())
        return std::nullopt;
    }
  }
  return neg ? -v : v;
}

}  // namespace detail

template <class T>
struct Read<T, std::enable_if_t<isShownAsInteger<T>>> {
  [[nodiscard]] static ReadPrec<T> readPrec() {
    return detail::numberReader<T>([](const Lexeme& t, bool neg) { return detail::integerOf<T>(t, neg); });
  }
};

template <class T>
struct Read<T, std::enable_if_t<std::is_floating_point_v<T>>> {
  [[nodiscard]] static ReadPrec<T> readPrec() {
    return detail::numberReader<T>([](const Lexeme& t, bool neg) { return detail::floatOf<T>(t, neg); });
  }
};

// ---------------------------------------------------------------------------------------
// Characters and strings.
//
// The instances for concrete types below are partial specialisations (over the unused
// second parameter) and the parsers they use are templates, so that a program pays for
// building them only when it reads such a value: including this header stays cheap.

namespace detail {

template <class = void>
[[nodiscard]] ReadPrec<std::u32string> stringLiteral() {
  return parens(ReadPrec<std::u32string>([](int, std::string_view in) {
    ReadResults<std::u32string> out;
    auto t = lex::next(in);
    if (t && t->first.kind == Lexeme::Kind::String) out.emplace_back(std::move(t->first.stringValue), t->second);
    return out;
  }));
}

// A std::string holds well-formed UTF-8, which has no encoding for the surrogate code
// points: text holding one does not read as a std::string.
template <class Chars>
[[nodiscard]] bool encodable(const Chars& s) {
  for (char32_t c : s)
    if (c >= 0xD800 && c <= 0xDFFF) return false;
  return true;
}

template <class Chars>
[[nodiscard]] std::string utf8Of(const Chars& s) {
  std::string out;
  out.reserve(s.size());
  for (char32_t c : s) text::encodeUtf8(c, out);
  return out;
}

template <class C>
[[nodiscard]] ReadPrec<C> charLiteral() {
  return parens(ReadPrec<C>([](int, std::string_view in) {
    ReadResults<C> out;
    auto t = lex::next(in);
    if (t && t->first.kind == Lexeme::Kind::Char) {
      const char32_t c = t->first.charValue;
      if constexpr (std::is_same_v<C, char>) {
        if (c > 255) return out;
        out.emplace_back(static_cast<char>(static_cast<unsigned char>(c)), t->second);
      } else {
        out.emplace_back(c, t->second);
      }
    }
    return out;
  }));
}

}  // namespace detail

template <class V>
  requires std::is_void_v<V>
struct Read<char, V> {
  [[nodiscard]] static ReadPrec<char> readPrec() { return detail::charLiteral<char>(); }
  // A string literal (UTF-8 encoded) or a list of character literals.
  [[nodiscard]] static ReadPrec<std::vector<char>> readListPrec() {
    return detail::stringLiteral().filter(detail::encodable<std::u32string>).map([](std::u32string&& s) {
      const std::string u = detail::utf8Of(s);
      return std::vector<char>(u.begin(), u.end());
    }) | listPrec(readPrecOf<char>());
  }
};

template <class V>
  requires std::is_void_v<V>
struct Read<char32_t, V> {
  [[nodiscard]] static ReadPrec<char32_t> readPrec() { return detail::charLiteral<char32_t>(); }
  [[nodiscard]] static ReadPrec<std::vector<char32_t>> readListPrec() {
    return detail::stringLiteral().map([](std::u32string&& s) {
      return std::vector<char32_t>(s.begin(), s.end());
    }) | listPrec(readPrecOf<char32_t>());
  }
};

template <class V>
  requires std::is_void_v<V>
struct Read<std::string, V> {
  [[nodiscard]] static ReadPrec<std::string> readPrec() {
    // Both forms give the UTF-8 encoding of the characters: "\248" and ['\248'] read
    // as the same string.
    return detail::stringLiteral().filter(detail::encodable<std::u32string>).map([](std::u32string&& s) {
      return detail::utf8Of(s);
    }) | listPrec(readPrecOf<char32_t>()).filter(detail::encodable<std::vector<char32_t>>).map([](std::vector<char32_t>&& v) { return detail::utf8Of(v); });
  }
};

template <class V>
  requires std::is_void_v<V>
struct Read<std::u32string, V> {
  [[nodiscard]] static ReadPrec<std::u32string> readPrec() {
    return detail::stringLiteral() | listPrec(readPrecOf<char32_t>()).map([](std::vector<char32_t>&& v) {
      return std::u32string(v.begin(), v.end());
    });
  }
};

// ---------------------------------------------------------------------------------------
// Small enumerations.

template <class V>
  requires std::is_void_v<V>
struct Read<bool, V> {
  [[nodiscard]] static ReadPrec<bool> readPrec() {
    return readConstructor("False", [] { return false; }) | readConstructor("True", [] { return true; });
  }
};

template <class V>
  requires std::is_void_v<V>
struct Read<Ordering, V> {
  [[nodiscard]] static ReadPrec<Ordering> readPrec() {
    return readConstructor("LT", [] { return LT; }) | readConstructor("EQ", [] { return EQ; }) |
           readConstructor("GT", [] { return GT; });
  }
};

template <class V>
  requires std::is_void_v<V>
struct Read<Unit, V> {
  [[nodiscard]] static ReadPrec<Unit> readPrec() {
    return parens(expectPunc("(").then(expectPunc(")")));
  }
};

// ---------------------------------------------------------------------------------------
// Structures.

template <class T>
struct Read<std::optional<T>> {
  [[nodiscard]] static ReadPrec<std::optional<T>> readPrec() {
    return readConstructor("Nothing", [] { return std::optional<T>(); }) |
           readConstructor(
               "Just", [](T&& x) { return std::optional<T>(std::move(x)); }, readPrecOf<T>());
  }
};

template <class L, class R>
struct Read<Either<L, R>> {
  [[nodiscard]] static ReadPrec<Either<L, R>> readPrec() {
    return readConstructor(
               "Left", [](L&& x) { return Either<L, R>::left(std::move(x)); }, readPrecOf<L>()) |
           readConstructor(
               "Right", [](R&& x) { return Either<L, R>::right(std::move(x)); }, readPrecOf<R>());
  }
};

namespace detail {
// "(a,b,...)" with the items read at precedence 0.
template <class T0, class... Ts>
ReadPrec<std::tuple<T0, Ts...>> tupleReader() {
  return parens(expectPunc("(")
                    .then(sequenceP(reset(readPrecOf<T0>()), expectPunc(",").then(reset(readPrecOf<Ts>()))...))
                    .followedBy(expectPunc(")")));
}
}  // namespace detail

template <class A, class B>
struct Read<std::pair<A, B>> {
  [[nodiscard]] static ReadPrec<std::pair<A, B>> readPrec() {
    return detail::tupleReader<A, B>().map([](std::tuple<A, B>&& t) {
      return std::pair<A, B>(std::move(std::get<0>(t)), std::move(std::get<1>(t)));
    });
  }
};

template <class... Ts>
struct Read<std::tuple<Ts...>> {
  static ReadPrec<std::tuple<Ts...>> readPrec() {
    if constexpr (sizeof...(Ts) == 0)
      return parens(expectPunc("(").then(expectPunc(")")).map([](Unit) { return std::tuple<>(); }));
    else if constexpr (sizeof...(Ts) == 1)
      // A one-element tuple has no text form of its own: it reads as its element.
      return readPrecOf<Ts...>().map([](auto&& x) { return std::tuple<Ts...>(std::move(x)); });
    else
      return detail::tupleReader<Ts...>();
  }
};

template <class T>
struct Read<std::vector<T>> {
  [[nodiscard]] static ReadPrec<std::vector<T>> readPrec() { return readListPrecOf<T>(); }
};

}  // namespace zelbase
