#pragma once
// The lexer shared by every reader of text forms (zelbase/Read.hpp).
//
// zelbase::lex::next(in) skips white space and returns the next token of `in` and the text
// after it, or nothing when the text does not start with a token. The tokens:
//   Char    a character literal 'a', '\n', '\'', '\233', '\x7F', '\o17', '\^A', '\SOH'
//   String  a string literal "..." with the same escapes, plus the empty escape \& and gaps
//           (backslash, white space, backslash), both of which stand for nothing
//   Punc    one of  ( ) [ ] , ; ` { }
//   Ident   a letter or '_' followed by letters, digits, '_' and '\''
//   Symbol  a run of the symbol characters  ! # $ % & * + . / < = > ? @ \ ^ | - ~ :
//           (so "-", "%", "=", ":|", "<>" are symbols)
//   Number  decimal digits with an optional fraction ".ddd" and exponent "e[+-]ddd", or an
//           integer with a base prefix 0x/0X (hex), 0o/0O (octal), 0b/0B (binary)
//   End     the end of the text (after white space)
// Raw characters inside literals are read as UTF-8; a byte that does not start a
// well-formed sequence stands for the code point of its byte value (as Show writes it).
// Escaped code points above 0x10FFFF are not literals. Identifiers are ASCII.
//
// Tokens view into the text being read: their `text`, `number` fields are valid while it is.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "zelbase/Show.hpp"

namespace zelbase {

// A number token, split into its parts (all views into the text).
struct NumberLexeme {
  int base = 10;  // 2, 8, 10 or 16
  std::string_view digits;  // the integer digits (without a base prefix)
  std::string_view fraction;  // the digits after the point (decimal numbers only)
  std::string_view exponent;  // the exponent after 'e'/'E', with its sign if any
  bool hasFraction = false;
  bool hasExponent = false;

  [[nodiscard]] bool isInteger() const noexcept { return !hasFraction && !hasExponent; }
};

struct Lexeme {
  enum class Kind { Char,
                    String,
                    Punc,
                    Ident,
                    Symbol,
                    Number,
                    End };

  Kind kind = Kind::End;
  std::string_view text;  // the token's source text (the name for Punc, Ident, Symbol)
  char32_t charValue = 0;  // Char: the code point
  std::u32string stringValue;  // String: the code points
  NumberLexeme number;  // Number

  [[nodiscard]] bool isIdent(std::string_view name) const noexcept { return kind == Kind::Ident && text == name; }
  [[nodiscard]] bool isPunc(std::string_view s) const noexcept { return kind == Kind::Punc && text == s; }
  [[nodiscard]] bool isSymbol(std::string_view s) const noexcept { return kind == Kind::Symbol && text == s; }
};

namespace lex {

[[nodiscard]] inline bool isSpace(char c) noexcept {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}
[[nodiscard]] inline bool isDigit(char c) noexcept { return c >= '0' && c <= '9'; }
[[nodiscard]] inline bool isAlpha(char c) noexcept { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
[[nodiscard]] inline bool isIdentStart(char c) noexcept { return isAlpha(c) || c == '_'; }
[[nodiscard]] inline bool isIdentChar(char c) noexcept { return isAlpha(c) || isDigit(c) || c == '_' || c == '\''; }
[[nodiscard]] inline bool isPuncChar(char c) noexcept {
  switch (c) {
    case '(':
    case ')':
    case '[':
    case ']':
    case ',':
    case ';':
    case '`':
    case '{':
    case '}':
      return true;
    default:
      return false;
  }
}
[[nodiscard]] inline bool isSymbolChar(char c) noexcept {
  switch (c) {
    case '!':
    case '#':
    case '$':
    case '%':
    case '&':
    case '*':
    case '+':
    case '.':
    case '/':
    case '<':
    case '=':
    case '>':
    case '?':
    case '@':
    case '\\':
    case '^':
    case '|':
    case '-':
    case '~':
    case ':':
      return true;
    default:
      return false;
  }
}

// The value of c as a digit of `base`, or -1.
[[nodiscard]] inline int digitValue(char c, int base) noexcept {
  int v = -1;
  if (c >= '0' && c <= '9') v = c - '0';
  else if (c >= 'a' && c <= 'f')
    v = c - 'a' + 10;
  else if (c >= 'A' && c <= 'F')
    v = c - 'A' + 10;
  return v < base ? v : -1;
}

[[nodiscard]] inline std::string_view skipSpaces(std::string_view in) noexcept {
  std::size_t i = 0;
  while (i < in.size() && isSpace(in[i])) ++i;
  return in.substr(i);
}

// After white space, the single punctuation character c: the text after it, or nothing.
[[nodiscard]] inline std::optional<std::string_view> punc(std::string_view in, char c) noexcept {
  in = skipSpaces(in);
  if (!in.empty() && in[0] == c) return in.substr(1);
  return std::nullopt;
}

namespace detail {

// The length of the run of digits of `base` at the start of s.
[[nodiscard]] inline std::size_t digitRun(std::string_view s, int base) noexcept {
  std::size_t i = 0;
  while (i < s.size() && digitValue(s[i], base) >= 0) ++i;
  return i;
}

// Reads one (possibly escaped) character of a literal at s[i]. Returns the code point, or
// nothing on a malformed escape; `empty` is set for \& and string gaps (allowed only when
// inString), which stand for no character.
[[nodiscard]] inline std::optional<char32_t> litChar(std::string_view s, std::size_t& i, bool inString,
                                                     bool& empty) {
  empty = false;
  if (i >= s.size()) return std::nullopt;
  if (s[i] != '\\') {
    auto [c, n] = text::decodeUtf8(reinterpret_cast<const unsigned char*>(s.data()) + i,
                                   reinterpret_cast<const unsigned char*>(s.data()) + s.size());
    i += n;
    return c;
  }
  ++i;
  if (i >= s.size()) return std::nullopt;
  const char e = s[i];
  switch (e) {
    case 'a': ++i; return U'\a';
    case 'b': ++i; return U'\b';
    case 'f': ++i; return U'\f';
    case 'n': ++i; return U'\n';
    case 'r': ++i; return U'\r';
    case 't': ++i; return U'\t';
    case 'v': ++i; return U'\v';
    case '\\': ++i; return U'\\';
    case '"': ++i; return U'"';
    case '\'': ++i; return U'\'';
    default: break;
  }
  if (e == '&') {
    if (!inString) return std::nullopt;
    ++i;
    empty = true;
    return U'\0';
  }
  if (isSpace(e)) {  // a gap: white space up to the closing backslash
    if (!inString) return std::nullopt;
    while (i < s.size() && isSpace(s[i])) ++i;
    if (i >= s.size() || s[i] != '\\') return std::nullopt;
    ++i;
    empty = true;
    return U'\0';
  }
  if (e == '^') {  // \^@ .. \^_ : control characters 0..31
    if (i + 1 >= s.size()) return std::nullopt;
    const char c = s[i + 1];
    if (c < '@' || c > '_') return std::nullopt;
    i += 2;
    return static_cast<char32_t>(c - '@');
  }
  int base = 0;
  std::size_t start = i;
  if (isDigit(e)) {
    base = 10;
  } else if (e == 'x') {
    base = 16;
    ++start;
  } else if (e == 'o') {
    base = 8;
    ++start;
  }
  if (base != 0) {
    const std::size_t n = digitRun(s.substr(start), base);
    if (n == 0) return std::nullopt;
    std::uint32_t v = 0;
    for (std::size_t k = start; k < start + n; ++k) {
      v = v * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(digitValue(s[k], base));
      if (v > 0x10FFFF) return std::nullopt;
    }
    i = start + n;
    return static_cast<char32_t>(v);
  }
  // Control character names; the longest name that matches (SOH before SO).
  std::size_t bestLen = 0;
  char32_t best = 0;
  for (std::size_t c = 0; c < 32; ++c) {
    const std::string_view name = text::controlNames[c];
    if (name.size() < 2) continue;  // the one-letter escapes are handled above
    if (name.size() > bestLen && s.substr(i, name.size()) == name) {
      bestLen = name.size();
      best = static_cast<char32_t>(c);
    }
  }
  if (s.substr(i, 3) == "DEL" && bestLen < 3) {
    bestLen = 3;
    best = 127;
  }
  if (bestLen == 0) return std::nullopt;
  i += bestLen;
  return best;
}

}  // namespace detail

// The next token after white space, and the text after it; nothing when the text does not
// start with a token.
[[nodiscard]] inline std::optional<std::pair<Lexeme, std::string_view>> next(std::string_view in) {
  in = skipSpaces(in);
  Lexeme t;
  if (in.empty()) {
    t.kind = Lexeme::Kind::End;
    return std::pair{std::move(t), in};
  }
  const char c = in[0];
  std::size_t i = 0;
  if (isPuncChar(c)) {
    t.kind = Lexeme::Kind::Punc;
    i = 1;
  } else if (c == '\'') {
    i = 1;
    bool empty = false;
    if (i < in.size() && in[i] == '\'') return std::nullopt;  // '' is not a literal
    auto ch = detail::litChar(in, i, false, empty);
    if (!ch || i >= in.size() || in[i] != '\'') return std::nullopt;
    ++i;
    t.kind = Lexeme::Kind::Char;
    t.charValue = *ch;
  } else if (c == '"') {
    i = 1;
    t.kind = Lexeme::Kind::String;
    for (;;) {
      if (i >= in.size()) return std::nullopt;
      if (in[i] == '"') {
        ++i;
        break;
      }
      bool empty = false;
      auto ch = detail::litChar(in, i, true, empty);
      if (!ch) return std::nullopt;
      if (!empty) t.stringValue += *ch;
    }
  } else if (isIdentStart(c)) {
    i = 1;
    while (i < in.size() && isIdentChar(in[i])) ++i;
    t.kind = Lexeme::Kind::Ident;
  } else if (isSymbolChar(c)) {
    i = 1;
    while (i < in.size() && isSymbolChar(in[i])) ++i;
    t.kind = Lexeme::Kind::Symbol;
  } else if (isDigit(c)) {
    t.kind = Lexeme::Kind::Number;
    NumberLexeme& n = t.number;
    if (c == '0' && in.size() > 2) {
      const char b = in[1];
      const int base = (b == 'x' || b == 'X') ? 16 : (b == 'o' || b == 'O') ? 8
                                                 : (b == 'b' || b == 'B')   ? 2
                                                                            : 0;
      if (base != 0) {
        const std::size_t k = detail::digitRun(in.substr(2), base);
        if (k > 0) {
          n.base = base;
          n.digits = in.substr(2, k);
          i = 2 + k;
        }
      }
    }
    if (i == 0) {
      i = detail::digitRun(in, 10);
      n.digits = in.substr(0, i);
      if (i + 1 < in.size() && in[i] == '.' && isDigit(in[i + 1])) {
        const std::size_t k = detail::digitRun(in.substr(i + 1), 10);
        n.hasFraction = true;
        n.fraction = in.substr(i + 1, k);
        i += 1 + k;
      }
      if (i < in.size() && (in[i] == 'e' || in[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < in.size() && (in[j] == '+' || in[j] == '-')) ++j;
        const std::size_t k = detail::digitRun(in.substr(j), 10);
        if (k > 0) {
          n.hasExponent = true;
          n.exponent = in.substr(i + 1, j + k - (i + 1));
          i = j + k;
        }
      }
    }
  } else {
    return std::nullopt;
  }
  t.text = in.substr(0, i);
  return std::pair{std::move(t), in.substr(i)};
}

}  // namespace lex
}  // namespace zelbase
