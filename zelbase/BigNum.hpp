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
  static void showsPrec(int d, const mpz_class& x, std::string& out);
};

template <>
struct Show<mpq_class> : ShowBase<Show<mpq_class>, mpq_class> {
  static void showsPrec(int d, const mpq_class& x, std::string& out);
};

template <>
struct Read<mpz_class> {
  [[nodiscard]] static ReadPrec<mpz_class> readPrec();
};

template <>
struct Read<mpq_class> {
  [[nodiscard]] static ReadPrec<mpq_class> readPrec();
};

}  // namespace zelbase
