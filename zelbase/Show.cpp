// The text forms' helpers that are not templates (zelbase/Show.hpp): literals of
// characters and strings, and numbers in the system's format.

#include "zelbase/Show.hpp"

#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

namespace zelbase::text {

namespace {

// The bodies of showLitChar and showLitStringChar, inline in the loops below (a call per
// character costs a string literal a fifth of its time).
inline Protect litChar(char32_t c, std::string& out) {
  if (c > 127) {
    char buf[16];
    auto r = std::to_chars(buf, buf + sizeof buf, static_cast<std::uint32_t>(c));
    out += '\\';
    out.append(buf, r.ptr);
    return Protect::Digit;
  }
  if (c == 127) {
    out += "\\DEL";
    return Protect::None;
  }
  if (c == '\\') {
    out += "\\\\";
    return Protect::None;
  }
  if (c >= ' ') {
    out += static_cast<char>(c);
    return Protect::None;
  }
  out += '\\';
  out += controlNames[c];
  return c == 14 ? Protect::H : Protect::None;
}

inline void litStringChar(char32_t c, Protect& pending, std::string& out) {
  if ((pending == Protect::Digit && c >= '0' && c <= '9') || (pending == Protect::H && c == 'H'))
    out += "\\&";
  if (c == '"') {
    out += "\\\"";
    pending = Protect::None;
  } else {
    pending = litChar(c, out);
  }
}

}  // namespace

Protect showLitChar(char32_t c, std::string& out) { return litChar(c, out); }

void showLitStringChar(char32_t c, Protect& pending, std::string& out) { litStringChar(c, pending, out); }

// Appends a string literal of the UTF-8 text s.
void showLitString(std::string_view s, std::string& out) {
  out.reserve(out.size() + s.size() + 2);
  out += '"';
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const auto* end = p + s.size();
  Protect pending = Protect::None;
  while (p != end) {
    auto [c, n] = decodeUtf8(p, end);
    p += n;
    litStringChar(c, pending, out);
  }
  out += '"';
}

void showCharLiteral(char32_t c, std::string& out) {
  if (c == '\'') {
    out += "'\\''";
    return;
  }
  out += '\'';
  litChar(c, out);
  out += '\'';
}

namespace {

// Appends a finite, non-negative floating-point number in the system's number format.
template <class F>
void showNonNegativeFloat(F x, std::string& out) {
  if (x == F(0)) {
    out += "0.0";
    return;
  }
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific);
  // buf holds "d[.ddd]e(+|-)XX": the shortest digits and a decimal exponent.
  std::string_view s(buf, static_cast<std::size_t>(r.ptr - buf));
  const std::size_t epos = s.find('e');
  char digits[64];
  std::size_t nd = 0;
  for (std::size_t i = 0; i < epos; ++i)
    if (s[i] != '.') digits[nd++] = s[i];
  int exp10 = 0;
  {
    std::size_t i = epos + 1;
    const bool negExp = s[i] == '-';
    if (s[i] == '+' || s[i] == '-') ++i;
    for (; i < s.size(); ++i) exp10 = exp10 * 10 + (s[i] - '0');  // at most 4 digits
    if (negExp) exp10 = -exp10;
  }
  // value = 0.d1d2... * 10^e
  const int e = exp10 + 1;
  if (e < 0 || e > 7) {
    out += digits[0];
    out += '.';
    if (nd == 1)
      out += '0';
    else
      out.append(digits + 1, nd - 1);
    out += 'e';
    char eb[16];
    auto er = std::to_chars(eb, eb + sizeof eb, e - 1);
    out.append(eb, er.ptr);
  } else if (e == 0) {
    out += "0.";
    out.append(digits, nd);
  } else {
    const auto ue = static_cast<std::size_t>(e);
    if (nd <= ue) {
      out.append(digits, nd);
      out.append(ue - nd, '0');
      out += ".0";
    } else {
      out.append(digits, ue);
      out += '.';
      out.append(digits + ue, nd - ue);
    }
  }
}

// The classification uses the compiler built-ins rather than <cmath>, whose declarations
// cost every includer of the text forms more to compile than the rest of this header.
template <class F>
void showFloatOf(int d, F x, std::string& out) {
  if (__builtin_isnan(x)) {
    out += "NaN";
    return;
  }
  const bool neg = __builtin_signbit(x);
  showParen(neg && d > 6, out, [&] {
    if (neg) out += '-';
    if (__builtin_isinf(x))
      out += "Infinity";
    else
      showNonNegativeFloat(neg ? -x : x, out);
  });
}

}  // namespace

void showFloat(int d, double x, std::string& out) { showFloatOf(d, x, out); }
void showFloat(int d, float x, std::string& out) { showFloatOf(d, x, out); }

}  // namespace zelbase::text
