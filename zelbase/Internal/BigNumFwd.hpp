#pragma once
// The names of the big-number types, mpz_class and mpq_class, without their definitions:
// for headers whose declarations only pass them by reference or return them from
// functions compiled into a library. <gmpxx.h> costs about 11 k preprocessed lines (it
// brings <algorithm> and <iostream>); <gmp.h>, which these names need, about 0.6 k. Code
// that makes, reads or computes with a big number includes <gmpxx.h> (or
// zelbase/BigNum.hpp, which has their text forms) itself.
//
// The declarations repeat those of <gmpxx.h> word for word, so both may be seen in either
// order.

#include <gmp.h>

template <class T, class U>
class __gmp_expr;
typedef __gmp_expr<mpz_t, mpz_t> mpz_class;  // NOLINT(modernize-use-using): as <gmpxx.h> declares it
typedef __gmp_expr<mpq_t, mpq_t> mpq_class;  // NOLINT(modernize-use-using): as <gmpxx.h> declares it
