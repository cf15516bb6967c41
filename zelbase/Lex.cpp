// The lexer of the text forms (zelbase/Lex.hpp): the tokens and the escapes of literals.

#include "zelbase/Lex.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "zelbase/Show.hpp"

namespace zelbase::lex {

namespace detail {

// Reads one literal character at s[i] and moves i past everything it used. On a malformed escape i
// may already have moved, but both callers in next then give up on the whole token.
std::optional<char32_t> litChar(std::string_view s, std::size_t& i, bool inString,
                                bool& empty) {
  // Cleared first so that a true left over from an earlier call never reaches the caller.
  empty = false;
  if (i >= s.size()) return std::nullopt;
  if (s[i] != '\\') {
    // A raw character is decoded as UTF-8, and n is how many bytes it took.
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
  // \& is allowed only in strings; in a character literal it fails the token.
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
  // The value is the character minus '@': \^@ is 0, \^A is 1, \^_ is 31.
  if (e == '^') {  // \^@ .. \^_ : control characters 0..31
    if (i + 1 >= s.size()) return std::nullopt;
    const char c = s[i + 1];
    if (c < '@' || c > '_') return std::nullopt;
    i += 2;
    return static_cast<char32_t>(c - '@');
  }
  // A leading decimal digit is itself the first digit, so start stays on it. 'x' and 'o' are
  // skipped before their digits.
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
      // Checked after each digit, so v never exceeds 0x10FFFF before a multiply and cannot wrap.
      // For example, \x110000 fails on its last digit.
      if (v > 0x10FFFF) return std::nullopt;
    }
    i = start + n;
    return static_cast<char32_t>(v);
  }
  // Control character names; the longest name that matches (SOH before SO).
  std::size_t bestLen = 0;
  char32_t best = 0;
  // Keeps the longest name that matches: "\SOH" gives 1, not SO (14) followed by 'H'.
  for (std::size_t c = 0; c < 32; ++c) {
    const std::string_view name = text::controlNames[c];
    if (name.size() < 2) continue;  // the one-letter escapes are handled above
    if (name.size() > bestLen && s.substr(i, name.size()) == name) {
      bestLen = name.size();
      best = static_cast<char32_t>(c);
    }
  }
  // DEL (127) is outside the 32-entry table, so it is matched separately.
  if (s.substr(i, 3) == "DEL" && bestLen < 3) {
    bestLen = 3;
    best = 127;
  }
  if (bestLen == 0) return std::nullopt;
  i += bestLen;
  return best;
}

}  // namespace detail

std::optional<std::pair<Lexeme, std::string_view>> next(std::string_view in) {
  in = skipSpaces(in);
  // Noted before lexing, so a token that fails still counts its start as where reading got to.
  noteReach(in);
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
    // Checked first because litChar would otherwise take the closing quote as the character.
    if (i < in.size() && in[i] == '\'') return std::nullopt;  // '' is not a literal
    auto ch = detail::litChar(in, i, false, empty);
    // The closing quote must follow a single character, so 'ab' is not a literal.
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
      // An empty escape adds nothing, but it still ends a numeric escape: "\12\&3" is code point
      // 12 then '3', not \123.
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
    // A prefix with no digit of its base after it leaves i at 0, so the decimal path runs instead.
    // "0xg" lexes as the number 0 and leaves "xg".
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
      // The point must be followed by a digit, so "1." gives the number 1 and leaves "." for the
      // next token, a symbol.
      if (i + 1 < in.size() && in[i] == '.' && isDigit(in[i + 1])) {
        const std::size_t k = detail::digitRun(in.substr(i + 1), 10);
        n.hasFraction = true;
        n.fraction = in.substr(i + 1, k);
        i += 1 + k;
      }
      // An 'e' without digits after it is not part of the number. For "1e-5" the exponent view is
      // "-5", sign included.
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
  // text covers the whole token, quotes included, as a view into in.
  t.text = in.substr(0, i);
  return std::pair{std::move(t), in.substr(i)};
}

}  // namespace zelbase::lex
