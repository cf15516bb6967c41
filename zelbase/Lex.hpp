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
//
// Where reading got to: while a lex::ReachScope is open on the thread (zelbase::read opens
// one for the position of its error), the furthest point of its text (after white space)
// at which next was asked for a token, found or not, or punc did not find its character.
// A character punc finds is not noted: whatever took it looks further on, or has read a
// whole form, so it never decides the furthest point, and finding stays as cheap as it
// was. Outside a scope, noting is one test of a thread-local pointer.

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

// The text of one read and the furthest point noted in it.
struct Reach {
  std::uintptr_t begin;  // the address of the text
  std::size_t size;
  std::size_t furthest;  // an offset, at most size
};

namespace detail {
// Initial-exec: noting is on the path of every token, in the libraries as in programs, and
// must not call into the dynamic linker to find the thread's scope.
[[gnu::tls_model("initial-exec")]] inline constinit thread_local Reach* currentReach = nullptr;
}  // namespace detail

// Notes that reading got to the start of `at`, a view into the text read. A view into
// other text (a reader may read text of its own making) is not noted.
inline void noteReach(std::string_view at) noexcept {
  Reach* r = detail::currentReach;
  if (r == nullptr) return;
  // Text before the one read wraps around to a large offset.
  const std::size_t offset = reinterpret_cast<std::uintptr_t>(at.data()) - r->begin;
  if (offset > r->furthest && offset <= r->size) r->furthest = offset;
}

// Notes where reading got to in `text` for its lifetime (the scope of an enclosing read is
// restored after it).
class ReachScope {
public:
  explicit ReachScope(std::string_view text) noexcept
      : reach_{reinterpret_cast<std::uintptr_t>(text.data()), text.size(), 0}, prev_(detail::currentReach) {
    detail::currentReach = &reach_;
  }
  ReachScope(const ReachScope&) = delete;
  ReachScope& operator=(const ReachScope&) = delete;
  ~ReachScope() { detail::currentReach = prev_; }
  // The offset in the text of the furthest point noted (0 when none was).
  [[nodiscard]] std::size_t furthest() const noexcept { return reach_.furthest; }

private:
  Reach reach_;
  Reach* prev_;
};

// After white space, the single punctuation character c: the text after it, or nothing.
[[nodiscard]] inline std::optional<std::string_view> punc(std::string_view in, char c) noexcept {
  in = skipSpaces(in);
  if (!in.empty() && in[0] == c) return in.substr(1);
  noteReach(in);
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
[[nodiscard]] std::optional<char32_t> litChar(std::string_view s, std::size_t& i, bool inString, bool& empty);

}  // namespace detail

// The next token after white space, and the text after it; nothing when the text does not
// start with a token.
[[nodiscard]] std::optional<std::pair<Lexeme, std::string_view>> next(std::string_view in);

}  // namespace lex
}  // namespace zelbase
