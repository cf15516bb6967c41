#pragma once
// Internal to libkov: the direct readers of the tick-file and index-file text forms.
//
// The two formats are read by hand rather than by the general backtracking readers of
// zelbase/Read.hpp, for speed, but by the same rules: the tokens of zelbase/Lex.hpp, white
// space before any token, any number of parentheses around any value (the precedence starts
// again at 0 inside them), constructor applications only at precedence 10 or less with their
// fields at 11, a negative number only at precedence 6 or less. No value of these formats
// starts with "(", so the parentheses before a value always belong to it and one left-to-
// right pass finds the only reading there is: a failure anywhere means no reading.

#include <charconv>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "zelbase/Lex.hpp"
#include "zelbase/Read.hpp"

#include "kov/Trace/Kov/Util/Integer.hpp"

namespace kov::Trace::Kov::Util::detail {

class TextReader {
public:
  explicit TextReader(std::string_view text) noexcept
      : p_(text.data()), end_(text.data() + text.size()) {}

  [[nodiscard]] const char* position() const noexcept { return p_; }
  void setPosition(const char* p) noexcept { p_ = p; }
  [[nodiscard]] std::string_view rest() const noexcept { return {p_, static_cast<std::size_t>(end_ - p_)}; }

  void skipSpaces() noexcept {
    while (p_ != end_ && zelbase::lex::isSpace(*p_)) ++p_;
  }
  // Only white space is left.
  [[nodiscard]] bool atEnd() noexcept {
    skipSpaces();
    return p_ == end_;
  }
  // After white space, the punctuation character c.
  [[nodiscard]] bool punc(char c) noexcept {
    skipSpaces();
    if (p_ != end_ && *p_ == c) {
      ++p_;
      return true;
    }
    return false;
  }
  // Counts (and consumes) the opening parentheses at the front.
  [[nodiscard]] int openParens() noexcept {
    int k = 0;
    while (punc('(')) ++k;
    return k;
  }
  [[nodiscard]] bool closeParens(int k) noexcept {
    for (; k > 0; --k)
      if (!punc(')')) return false;
    return true;
  }
  // After white space, the whole identifier `word`.
  [[nodiscard]] bool ident(std::string_view word) noexcept {
    skipSpaces();
    if (static_cast<std::size_t>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word) return false;
    const char* q = p_ + word.size();
    if (q != end_ && zelbase::lex::isIdentChar(*q)) return false;
    p_ = q;
    return true;
  }
  // After white space, an identifier; empty when there is none.
  [[nodiscard]] std::string_view anyIdent() noexcept {
    skipSpaces();
    const char* q = p_;
    if (q == end_ || !zelbase::lex::isIdentStart(*q)) return {};
    ++q;
    while (q != end_ && zelbase::lex::isIdentChar(*q)) ++q;
    std::string_view w(p_, static_cast<std::size_t>(q - p_));
    p_ = q;
    return w;
  }

  // A value read by `body(precedence)` with any number of parentheses around it.
  template <class F>
  [[nodiscard]] bool parens(int d, F&& body) {
    const int k = openParens();
    if (!body(k > 0 ? 0 : d)) return false;
    return closeParens(k);
  }

  // A decimal integer token at precedence d (a negative one only when d <= 6), without
  // parentheses: its digits and sign. False when the next token is not such a number.
  [[nodiscard]] bool numberToken(int d, std::string_view& digits, bool& negative) noexcept {
    skipSpaces();
    negative = false;
    if (p_ != end_ && *p_ == '-') {
      // The symbol "-" alone (a longer run of symbol characters is another symbol).
      if (d > 6 || (p_ + 1 != end_ && zelbase::lex::isSymbolChar(p_[1]))) return false;
      ++p_;
      negative = true;
      skipSpaces();
    }
    const char* q = p_;
    while (q != end_ && zelbase::lex::isDigit(*q)) ++q;
    if (q == p_) return false;
    // A fraction, an exponent or a base prefix makes it another kind of number token.
    if (q != end_) {
      const char c = *q;
      const bool more = q + 1 != end_;
      if (c == '.' && more && zelbase::lex::isDigit(q[1])) return false;
      if ((c == 'e' || c == 'E') && more) {
        const char* r = q + 1;
        if ((*r == '+' || *r == '-') && r + 1 != end_) ++r;
        if (zelbase::lex::isDigit(*r)) return false;
      }
      if (q - p_ == 1 && *p_ == '0' && more &&
          ((c == 'x' || c == 'X')   ? zelbase::lex::digitValue(q[1], 16) >= 0
           : (c == 'o' || c == 'O') ? zelbase::lex::digitValue(q[1], 8) >= 0
           : (c == 'b' || c == 'B') ? zelbase::lex::digitValue(q[1], 2) >= 0
                                    : false))
        return false;
    }
    digits = std::string_view(p_, static_cast<std::size_t>(q - p_));
    p_ = q;
    return true;
  }

  // A machine integer at precedence d, parentheses allowed.
  [[nodiscard]] bool int64(int d, std::int64_t& out) {
    return parens(d, [&](int e) {
      std::string_view digits;
      bool neg = false;
      if (!numberToken(e, digits, neg)) return false;
      std::uint64_t v = 0;
      for (char c : digits) {
        const auto dv = static_cast<std::uint64_t>(c - '0');
        if (v > (std::numeric_limits<std::uint64_t>::max() - dv) / 10) return false;
        v = v * 10 + dv;
      }
      const std::uint64_t limit = neg ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) - 1;
      if (v > limit) return false;
      out = neg ? static_cast<std::int64_t>(0 - v) : static_cast<std::int64_t>(v);
      return true;
    });
  }

  // An unbounded integer at precedence d, parentheses allowed.
  [[nodiscard]] bool integer(int d, Integer& out) {
    return parens(d, [&](int e) {
      std::string_view digits;
      bool neg = false;
      if (!numberToken(e, digits, neg)) return false;
      out = Integer::fromDecimal(digits.data(), digits.size(), neg);
      return true;
    });
  }

  // A string literal (UTF-8 in `out`), parentheses allowed.
  [[nodiscard]] bool string(std::string& out) {
    return parens(0, [&](int) { return stringLiteral(out); });
  }

  [[nodiscard]] bool stringLiteral(std::string& out) {
    skipSpaces();
    if (p_ == end_ || *p_ != '"') return false;
    // The common case: printable ASCII without escapes.
    const char* q = p_ + 1;
    while (q != end_) {
      const auto c = static_cast<unsigned char>(*q);
      if (c < 0x20 || c >= 0x7f || c == '\\' || c == '"') break;
      ++q;
    }
    if (q != end_ && *q == '"') {
      out.assign(p_ + 1, q);
      p_ = q + 1;
      return true;
    }
    // Anything else by the shared lexer.
    auto t = zelbase::lex::next(rest());
    if (!t || t->first.kind != zelbase::Lexeme::Kind::String) return false;
    const std::u32string& s = t->first.stringValue;
    out.clear();
    for (char32_t c : s) {
      if (c >= 0xD800 && c <= 0xDFFF) return false;  // no UTF-8 form
      zelbase::text::encodeUtf8(c, out);
    }
    p_ = t->second.data();
    return true;
  }

  // "[" items "]", each item read by `item()` (precedence 0), parentheses allowed around the
  // whole list.
  template <class F>
  [[nodiscard]] bool list(int d, F&& item) {
    return parens(d, [&](int) {
      if (!punc('[')) return false;
      if (punc(']')) return true;
      for (;;) {
        if (!item()) return false;
        if (punc(']')) return true;
        if (!punc(',')) return false;
      }
    });
  }

private:
  const char* p_;
  const char* end_;
};

// The printed forms' integers: decimal, and as a constructor argument (in parentheses when
// negative).
inline void appendInt(std::int64_t v, std::string& out) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}
inline void appendIntArg(std::int64_t v, std::string& out) {
  if (v < 0) out += '(';
  appendInt(v, out);
  if (v < 0) out += ')';
}

}  // namespace kov::Trace::Kov::Util::detail
