// The parts of the text-form readers that do not depend on the type read (zelbase/Read.hpp):
// the values of number tokens.

#include "zelbase/Read.hpp"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zelbase/Lex.hpp"

namespace zelbase::detail {

std::optional<std::uint64_t> literalMagnitude(const NumberLexeme& n) {
  const auto base = static_cast<std::uint64_t>(n.base);
  std::uint64_t v = 0;
  for (char c : n.digits) {
    const auto dv = static_cast<std::uint64_t>(lex::digitValue(c, n.base));
    // The test rejects any digit whose v * base + dv would exceed 64 bits, before the
    // multiplication can wrap. A single overflowing digit makes the whole literal nothing.
    if (v > (std::numeric_limits<std::uint64_t>::max() - dv) / base) return std::nullopt;
    v = v * base + dv;
  }
  return v;
}

// Octal and binary digits are spelled out as bits, most significant first. The front is
// zero-padded to a multiple of four, then each group of four becomes one hex digit. For example,
// octal "17" gives "001111", padded to "00001111", which yields "0f".
std::string hexDigitsOf(const NumberLexeme& n) {
  if (n.base == 16) return std::string(n.digits);
  const int bitsPerDigit = n.base == 8 ? 3 : 1;
  std::string bits;
  bits.reserve(n.digits.size() * static_cast<std::size_t>(bitsPerDigit) + 3);
  for (char c : n.digits) {
    const int v = lex::digitValue(c, n.base);
    for (int b = bitsPerDigit - 1; b >= 0; --b) bits += static_cast<char>('0' + ((v >> b) & 1));
  }
  bits.insert(0, (4 - bits.size() % 4) % 4, '0');
  std::string hex;
  hex.reserve(bits.size() / 4);
  for (std::size_t i = 0; i < bits.size(); i += 4) {
    const int v = (bits[i] - '0') * 8 + (bits[i + 1] - '0') * 4 + (bits[i + 2] - '0') * 2 + (bits[i + 3] - '0');
    hex += "0123456789abcdef"[v];
  }
  return hex;
}

// A leading '+' or '-' sets the sign. Empty input, or a sign with no digits, gives 0.
long long exponentValue(std::string_view e) {
  bool neg = false;
  std::size_t i = 0;
  if (!e.empty() && (e[0] == '+' || e[0] == '-')) {
    neg = e[0] == '-';
    i = 1;
  }
  long long v = 0;
  for (; i < e.size(); ++i) {
    v = v * 10 + (e[i] - '0');
    // Reading stops once the value passes 10^9 and clamps it there, so long exponents never
    // overflow.
    if (v > 1000000000) {
      v = 1000000000;
      break;
    }
  }
  return neg ? -v : v;
}

}  // namespace zelbase::detail
