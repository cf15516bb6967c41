#pragma once
// The text forms of the big numbers: mpz_class like the machine integers (a negative number
// in parentheses when d > 6), mpq_class as "n % d" (parenthesised when d > 7, both parts
// at precedence 8). Reading: an integer literal for mpz_class; "n % d" at precedence 7 for
// mpq_class (a zero denominator is no parse; the value is canonicalised).
//
// Kept apart from zelbase/Show.hpp and zelbase/Read.hpp so that only the code that uses big
// numbers includes <gmpxx.h>.

#include <optional>
#include <string>
#include <tuple>

#include <gmpxx.h>

#include "zelbase/Read.hpp"
#include "zelbase/Show.hpp"

namespace zelbase {

template <>
struct Show<mpz_class> : ShowBase<Show<mpz_class>, mpz_class> {
  static void showsPrec(int d, const mpz_class& x, std::string& out) {
    showParen(d > 6 && sgn(x) < 0, out, [&] {
      // Digits written in place: room for the digits, a sign and the terminating NUL.
      const std::size_t start = out.size();
      out.resize(start + mpz_sizeinbase(x.get_mpz_t(), 10) + 2);
      mpz_get_str(out.data() + start, 10, x.get_mpz_t());
      out.resize(start + std::char_traits<char>::length(out.data() + start));
    });
  }
};

template <>
struct Show<mpq_class> : ShowBase<Show<mpq_class>, mpq_class> {
  static void showsPrec(int d, const mpq_class& x, std::string& out) {
    showParen(d > 7, out, [&] {
      Show<mpz_class>::showsPrec(8, x.get_num(), out);
      out += " % ";
      Show<mpz_class>::showsPrec(8, x.get_den(), out);
    });
  }
};

namespace detail {

[[nodiscard]] inline mpz_class mpzOfDigits(const NumberLexeme& n) {
  mpz_class z;
  z.set_str(std::string(n.digits), n.base);
  return z;
}

}  // namespace detail

template <>
struct Read<mpz_class> {
  [[nodiscard]] static ReadPrec<mpz_class> readPrec() {
    return detail::numberReader<mpz_class>([](const Lexeme& t, bool neg) -> std::optional<mpz_class> {
      if (t.kind != Lexeme::Kind::Number || !t.number.isInteger()) return std::nullopt;
      mpz_class z = detail::mpzOfDigits(t.number);
      if (neg) z = -z;
      return z;
    });
  }
};

template <>
struct Read<mpq_class> {
  [[nodiscard]] static ReadPrec<mpq_class> readPrec() {
    auto num = step(readPrecOf<mpz_class>());
    auto den = step(readPrecOf<mpz_class>());
    return parens(prec(7, sequenceP(num, expectSymbol("%").then(den))
                              .filter([](const std::tuple<mpz_class, mpz_class>& t) {
                                return sgn(std::get<1>(t)) != 0;
                              })
                              .map([](std::tuple<mpz_class, mpz_class>&& t) {
                                mpq_class q(std::get<0>(t), std::get<1>(t));
                                q.canonicalize();
                                return q;
                              })));
  }
};

}  // namespace zelbase
