// The text forms of the big numbers (zelbase/BigNum.hpp).

#include "zelbase/BigNum.hpp"

#include <optional>
#include <string>
#include <tuple>

#include <gmpxx.h>

namespace zelbase {

// A negative value is parenthesised only above precedence 6, so -5 at precedence 7 gives "(-5)"; a
// non-negative value never is.
void Show<mpz_class>::showsPrec(int d, const mpz_class& x, std::string& out) {
  showParen(d > 6 && sgn(x) < 0, out, [&] {
    // Digits written in place: room for the digits, a sign and the terminating NUL.
    const std::size_t start = out.size();
    // mpz_sizeinbase may overstate the digit count by one; the two extra bytes leave room for a
    // minus sign and the NUL that mpz_get_str writes.
    out.resize(start + mpz_sizeinbase(x.get_mpz_t(), 10) + 2);
    mpz_get_str(out.data() + start, 10, x.get_mpz_t());
    // Cuts the string back to the characters before that NUL, dropping any slack left by the size
    // estimate.
    out.resize(start + std::char_traits<char>::length(out.data() + start));
  });
}

void Show<mpq_class>::showsPrec(int d, const mpq_class& x, std::string& out) {
  showParen(d > 7, out, [&] {
    // Both parts are shown at precedence 8, so a negative numerator comes out parenthesised, as in
    // "(-1) % 2".
    Show<mpz_class>::showsPrec(8, x.get_num(), out);
    out += " % ";
    Show<mpz_class>::showsPrec(8, x.get_den(), out);
  });
}

ReadPrec<mpz_class> Read<mpz_class>::readPrec() {
  return detail::numberReader<mpz_class>([](const Lexeme& t, bool neg) -> std::optional<mpz_class> {
    // Any lexeme that is not an integer number is no parse; the digits are read in the lexeme's
    // own base and negated when neg is set.
    if (t.kind != Lexeme::Kind::Number || !t.number.isInteger()) return std::nullopt;
    mpz_class z;
    z.set_str(std::string(t.number.digits), t.number.base);
    if (neg) z = -z;
    return z;
  });
}

ReadPrec<mpq_class> Read<mpq_class>::readPrec() {
  auto num = step(readPrecOf<mpz_class>());
  auto den = step(readPrecOf<mpz_class>());
  // The filter turns a zero denominator into no parse before an mpq_class is built, and
  // canonicalize reduces the fraction, so "2 % 4" reads as 1 % 2.
  return parens(prec(7, sequenceP(num, expectSymbol("%").then(den))
                            .filter([](const std::tuple<mpz_class, mpz_class>& t) { return sgn(std::get<1>(t)) != 0; })
                            .map([](std::tuple<mpz_class, mpz_class>&& t) {
                              mpq_class q(std::get<0>(t), std::get<1>(t));
                              q.canonicalize();
                              return q;
                            })));
}

}  // namespace zelbase
