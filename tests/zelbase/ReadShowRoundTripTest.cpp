// Whatever Show writes, Read reads back to the same value, at the top level and as a
// constructor argument (precedence 11), for random values of every standard type.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "zelbase/BigNum.hpp"
#include "zelbase/Read.hpp"
#include "zelbase/Show.hpp"

namespace {

// Each test seeds its own generator with this value and traces it, so a failing run can be
// replayed with the same sequence of random values.
constexpr std::uint64_t kSeed = 20261212;

// Equality for round trips. For double and float it compares bit patterns, so 0.0 and -0.0 count
// as different, and any two NaNs count as equal whatever their bits. Other types use operator==.
struct Same {
  template <class T>
  bool operator()(const T& a, const T& b) const {
    if constexpr (std::is_same_v<T, double>)
      return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b) || (std::isnan(a) && std::isnan(b));
    else if constexpr (std::is_same_v<T, float>)
      return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b) || (std::isnan(a) && std::isnan(b));
    else
      return a == b;
  }
};

// Checks three things for one value. Read of show gives x back. The showsPrec text at precedence
// 11 has exactly one reading at 11 that leaves only spaces, and that reading equals x. The show
// text followed by " x" does not read. A ReadError on the first read is recorded and ends the
// check, since back would be empty.
template <class T>
void checkRoundTrip(const T& x) {
  const std::string text = zelbase::show(x);
  SCOPED_TRACE(text);
  std::optional<T> back;
  try {
    back = zelbase::read<T>(text);
  } catch (const zelbase::ReadError& e) {
    ADD_FAILURE() << e.what();
    return;
  }
  EXPECT_TRUE(Same{}(x, *back));
  // As a constructor argument.
  std::string arg;
  zelbase::showsPrec(11, x, arg);
  // Only readings whose rest is blank are counted. Readings that stop early stay in the list from
  // reads and are ignored here.
  int complete = 0;
  for (auto& [y, rest] : zelbase::reads<T>(11, arg)) {
    if (zelbase::lex::skipSpaces(rest).empty()) {
      ++complete;
      EXPECT_TRUE(Same{}(x, y)) << arg;
    }
  }
  EXPECT_EQ(complete, 1) << arg;
  // Nothing may follow the value.
  EXPECT_FALSE(zelbase::readMaybe<T>(text + " x"));
}

// Picks one of four cases with equal chance: within 2 of min, within 2 of max, a small value from
// -10 to 10, or the raw 64-bit draw converted to T. For an unsigned T the small case wraps
// negatives, e.g. -3 as unsigned char is 253.
template <class T>
T randomInt(std::mt19937_64& g) {
  switch (g() % 4) {
    case 0: return std::numeric_limits<T>::min() + static_cast<T>(g() % 3);
    case 1: return std::numeric_limits<T>::max() - static_cast<T>(g() % 3);
    case 2: return static_cast<T>(static_cast<std::int64_t>(g() % 21) - 10);
    default: return static_cast<T>(g());
  }
}

// Redraws until the surrogate filter passes. Only the default case can produce 0xD800 to 0xDFFF,
// because cases 1 and 2 stay below 0x800 and the tricky table has no surrogates, so the loop
// always ends.
char32_t randomCodePoint(std::mt19937_64& g, bool surrogatesAllowed) {
  static constexpr char32_t tricky[] = {0, 1, 14, U'H', U'h', U'0', U'9', U'"', U'\'', U'\\',
                                        U'\n', 127, 128, 255, 256, U'&', U' ', 0x10FFFF};
  for (;;) {
    char32_t c;
    switch (g() % 4) {
      case 0: c = tricky[g() % std::size(tricky)]; break;
      case 1: c = static_cast<char32_t>(g() % 128); break;
      case 2: c = static_cast<char32_t>(g() % 0x800); break;
      default: c = static_cast<char32_t>(g() % 0x110000); break;
    }
    if (surrogatesAllowed || c < 0xD800 || c > 0xDFFF) return c;
  }
}

// Up to 11 code points, never surrogates, because the result is UTF-8 in a std::string.
std::string randomUtf8(std::mt19937_64& g) {
  std::string s;
  const std::size_t n = g() % 12;
  for (std::size_t i = 0; i < n; ++i) zelbase::text::encodeUtf8(randomCodePoint(g, false), s);
  return s;
}

// Shifts in up to three 64-bit words, e.g. two words w0, w1 give w0 * 2^64 + w1. Zero words give
// 0, and negating 0 leaves 0.
mpz_class randomMpz(std::mt19937_64& g) {
  mpz_class z = 0;
  const int words = static_cast<int>(g() % 4);
  for (int i = 0; i < words; ++i) {
    z <<= 64;
    z += mpz_class(std::to_string(g()));
  }
  if (g() % 2) z = -z;
  return z;
}

// Returns the value in lowest terms with a positive denominator, e.g. 14/7 becomes 2/1, so the
// compared value is canonical.
mpq_class canonical(mpq_class q) {
  q.canonicalize();
  return q;
}

// The type name in the trace tells which width failed.
template <class T>
void intRoundTrips(std::mt19937_64& g) {
  SCOPED_TRACE(typeid(T).name());
  for (int i = 0; i < 200; ++i) checkRoundTrip(randomInt<T>(g));
}

// All widths draw from one generator in this order, so adding or reordering a call changes the
// values every later width gets.
TEST(ReadShowRoundTripTest, IntegersOfEveryWidth) {
  SCOPED_TRACE(kSeed);
  std::mt19937_64 g(kSeed);
  intRoundTrips<signed char>(g);
  intRoundTrips<unsigned char>(g);
  intRoundTrips<short>(g);
  intRoundTrips<unsigned short>(g);
  intRoundTrips<int>(g);
  intRoundTrips<unsigned>(g);
  intRoundTrips<long>(g);
  intRoundTrips<unsigned long>(g);
  intRoundTrips<long long>(g);
  intRoundTrips<unsigned long long>(g);
  // A negative number keeps its sign both ways.
  for (int v : {-1, -42, std::numeric_limits<int>::min()}) {
    const std::string s = zelbase::show(v);
    EXPECT_EQ(s.front(), '-');
    EXPECT_EQ(zelbase::read<int>(s), v);
    // Parentheses around a negative number still read.
    EXPECT_EQ(zelbase::read<int>("(" + s + ")"), v);
  }
}

TEST(ReadShowRoundTripTest, DoublesAndFloatsBitForBit) {
  SCOPED_TRACE(kSeed);
  std::mt19937_64 g(kSeed);
  // Covers signed zeros, the smallest subnormal of either sign, the largest finite value, the
  // smallest normal value, both infinities and one NaN.
  const double specials[] = {0.0, -0.0, 0.1, 1e7, 9999999.0, 5e-324, -5e-324, 1.7976931348623157e308,
                             2.2250738585072014e-308, std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()};
  for (double x : specials) checkRoundTrip(x);
  for (int i = 0; i < 2000; ++i) {
    // Random bit patterns reach every exponent. NaN patterns are skipped here; the specials
    // already cover one NaN.
    const double x = std::bit_cast<double>(g());
    if (!std::isnan(x)) checkRoundTrip(x);
    // Uniform draws add ordinary decimal magnitudes that random bit patterns rarely hit.
    std::uniform_real_distribution<double> u(-1e8, 1e8);
    checkRoundTrip(u(g));
    const float f = std::bit_cast<float>(static_cast<std::uint32_t>(g()));
    if (!std::isnan(f)) checkRoundTrip(f);
  }
  checkRoundTrip(-0.0f);
  checkRoundTrip(std::numeric_limits<float>::denorm_min());
}

TEST(ReadShowRoundTripTest, CharactersAndStrings) {
  SCOPED_TRACE(kSeed);
  std::mt19937_64 g(kSeed);
  // Covers every byte value, including the ones that are negative when char is signed.
  for (int c = 0; c < 256; ++c) checkRoundTrip(static_cast<char>(static_cast<unsigned char>(c)));
  for (int i = 0; i < 500; ++i) {
    // Surrogates are allowed for char32_t and u32string, which hold code points, not UTF-8.
    checkRoundTrip(randomCodePoint(g, true));
    const std::string s = randomUtf8(g);
    checkRoundTrip(s);
    checkRoundTrip(std::vector<char>(s.begin(), s.end()));
    std::u32string u;
    for (std::size_t k = g() % 8; k > 0; --k) u += randomCodePoint(g, true);
    checkRoundTrip(u);
    checkRoundTrip(std::vector<char32_t>(u.begin(), u.end()));
  }
  checkRoundTrip(std::string());
  checkRoundTrip(std::string("\x0eH"));
  checkRoundTrip(std::string(
      "\xd3\x92"
      "5"));
}

TEST(ReadShowRoundTripTest, UnboundedIntegersAndRationals) {
  SCOPED_TRACE(kSeed);
  std::mt19937_64 g(kSeed);
  for (int i = 0; i < 300; ++i) {
    checkRoundTrip(randomMpz(g));
    // A zero denominator is replaced by 1, since an mpq_class needs a nonzero one.
    mpz_class den = randomMpz(g);
    if (den == 0) den = 1;
    mpq_class q(randomMpz(g), den);
    q.canonicalize();
    checkRoundTrip(q);
  }
}

TEST(ReadShowRoundTripTest, NestedStructures) {
  SCOPED_TRACE(kSeed);
  std::mt19937_64 g(kSeed);
  using E = zelbase::Either<std::string, double>;
  using Row = std::pair<std::optional<int>, E>;
  using Big = std::tuple<std::int8_t, std::uint64_t, bool, zelbase::Ordering, zelbase::Unit, char, mpq_class>;
  for (int i = 0; i < 200; ++i) {
    std::vector<Row> rows;
    for (std::size_t k = g() % 5; k > 0; --k) {
      std::optional<int> o;
      if (g() % 3) o = randomInt<int>(g);
      // Shifting right by 2 clears the sign bit and the top exponent bit. The biased exponent is
      // then at most 1023, so the double is finite, never NaN, and below 2 in magnitude. The sign
      // is then chosen separately.
      E e = g() % 2 ? E::left(randomUtf8(g)) : E::right(std::bit_cast<double>(g() >> 2) * (g() % 2 ? -1 : 1));
      rows.emplace_back(o, e);
    }
    checkRoundTrip(rows);
    checkRoundTrip(std::optional<std::vector<Row>>(rows));
    checkRoundTrip(Big(randomInt<std::int8_t>(g), g(), g() % 2 == 0,
                       static_cast<zelbase::Ordering>(static_cast<int>(g() % 3) - 1), zelbase::unit,
                       static_cast<char>(g()), canonical(mpq_class(randomInt<int>(g), 7))));
    // Covers three shapes: Nothing about one time in three, Just Nothing, and Just (Just [a,b]).
    std::optional<std::optional<std::vector<int>>> oo;
    if (g() % 3) oo.emplace();
    if (oo && g() % 2) oo->emplace(std::vector<int>{randomInt<int>(g), randomInt<int>(g)});
    checkRoundTrip(oo);
    checkRoundTrip(std::vector<std::vector<std::string>>{{randomUtf8(g)}, {}, {randomUtf8(g), randomUtf8(g)}});
    checkRoundTrip(zelbase::Either<zelbase::Either<int, int>, std::optional<int>>::left(
        zelbase::Either<int, int>::right(randomInt<int>(g))));
  }
  // Covers the empty tuple and a seven-element tuple.
  checkRoundTrip(std::tuple<>());
  checkRoundTrip(std::make_tuple(1, 2, 3, 4, 5, 6, 7));
}

}  // namespace
