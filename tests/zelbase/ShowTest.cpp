/*
 * Checks the Haskell-style text produced by show and showsPrec. Precedence decides parentheses:
 * negative numbers get them above 6, rationals above 7, and constructor applications at 11.
 * Characters and strings are escaped by code point, with "\&" separating an escape from a
 * following character that would otherwise join it. Floating values use shortest digits in decimal
 * or exponent form. The last tests cover C strings and the stream operators. showAt runs showsPrec
 * at a chosen precedence on an empty buffer.
 */
#include "zelbase/Show.hpp"
#include "zelbase/BigNum.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <deque>
#include <limits>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using zelbase::show;

template <class T>
std::string showAt(int d, const T& x) {
  // showsPrec appends to out, so starting empty leaves exactly the shown text.
  std::string out;
  zelbase::showsPrec(d, x, out);
  return out;
}

// (precedence, expected at 0, expected at that precedence)
TEST(ShowTest, IntegersOfEveryWidthAndTheMinusSign) {
  // Negatives are parenthesised once the precedence exceeds 6 (showAt(7, -5) is "(-5)");
  // non-negative values never are.
  EXPECT_EQ(show(0), "0");
  EXPECT_EQ(show(-5), "-5");
  EXPECT_EQ(showAt(6, -5), "-5");
  EXPECT_EQ(showAt(7, -5), "(-5)");
  EXPECT_EQ(showAt(11, -5), "(-5)");
  EXPECT_EQ(showAt(11, 5), "5");
  // The minimum of each signed width is included, whose magnitude exceeds the type's maximum.
  EXPECT_EQ(show(std::numeric_limits<std::int8_t>::min()), "-128");
  EXPECT_EQ(show(std::numeric_limits<std::uint8_t>::max()), "255");
  EXPECT_EQ(show(std::numeric_limits<short>::min()), "-32768");
  EXPECT_EQ(show(std::numeric_limits<unsigned short>::max()), "65535");
  EXPECT_EQ(show(std::numeric_limits<int>::min()), "-2147483648");
  EXPECT_EQ(show(std::numeric_limits<long long>::min()), "-9223372036854775808");
  EXPECT_EQ(showAt(11, std::numeric_limits<std::int64_t>::min()), "(-9223372036854775808)");
  EXPECT_EQ(show(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615");
  // Unsigned values never take parentheses, even in argument position.
  EXPECT_EQ(showAt(11, std::numeric_limits<unsigned>::max()), "4294967295");
  // Appends, never overwrites.
  std::string out = "x=";
  // The text lands after the existing "x=".
  zelbase::showsPrec(11, -3L, out);
  EXPECT_EQ(out, "x=(-3)");
}

TEST(ShowTest, EnumerationsAndUnit) {
  EXPECT_EQ(show(true), "True");
  EXPECT_EQ(show(false), "False");
  // Constructor names stand alone, so precedence 11 adds nothing.
  EXPECT_EQ(showAt(11, true), "True");
  EXPECT_EQ(show(zelbase::unit), "()");
  EXPECT_EQ(show(zelbase::LT), "LT");
  EXPECT_EQ(show(zelbase::EQ), "EQ");
  EXPECT_EQ(showAt(11, zelbase::GT), "GT");
  EXPECT_EQ(show(std::vector<bool>{true, false}), "[True,False]");
  EXPECT_EQ(show(std::vector<zelbase::Ordering>{zelbase::LT, zelbase::GT}), "[LT,GT]");
}

TEST(ShowTest, CharacterLiterals) {
  // Control codes get their names, code points above 127 are written in decimal, and printable
  // ASCII appears as itself.
  const std::pair<char32_t, const char*> cases[] = {
      {U'a', "'a'"},
      {U'\'', "'\\''"},
      {U'"', "'\"'"},
      {U'\\', "'\\\\'"},
      {U'\n', "'\\n'"},
      {U'\t', "'\\t'"},
      {U'\a', "'\\a'"},
      {U'\b', "'\\b'"},
      {U'\v', "'\\v'"},
      {U'\f', "'\\f'"},
      {U'\r', "'\\r'"},
      {0, "'\\NUL'"},
      {1, "'\\SOH'"},
      {2, "'\\STX'"},
      {3, "'\\ETX'"},
      {4, "'\\EOT'"},
      {5, "'\\ENQ'"},
      {6, "'\\ACK'"},
      {14, "'\\SO'"},
      {15, "'\\SI'"},
      {16, "'\\DLE'"},
      {17, "'\\DC1'"},
      {18, "'\\DC2'"},
      {19, "'\\DC3'"},
      {20, "'\\DC4'"},
      {21, "'\\NAK'"},
      {22, "'\\SYN'"},
      {23, "'\\ETB'"},
      {24, "'\\CAN'"},
      {25, "'\\EM'"},
      {26, "'\\SUB'"},
      {27, "'\\ESC'"},
      {28, "'\\FS'"},
      {29, "'\\GS'"},
      {30, "'\\RS'"},
      {31, "'\\US'"},
      {127, "'\\DEL'"},
      {128, "'\\128'"},
      {233, "'\\233'"},
      {0x10FFFF, "'\\1114111'"},
      {U' ', "' '"},
      {U'~', "'~'"},
      {U'0', "'0'"},
  };
  for (const auto& [c, text] : cases) {
    SCOPED_TRACE(static_cast<unsigned>(c));
    EXPECT_EQ(show(c), text);
    EXPECT_EQ(showAt(11, c), text);
    // A char is shown as the code point of its unsigned byte, so the first 256 entries must match.
    if (c < 256) {
      EXPECT_EQ(show(static_cast<char>(static_cast<unsigned char>(c))), text);
    }
  }
}

TEST(ShowTest, StringLiterals) {
  // "\&" goes after \SO only before an 'H', since "\SOH" would read as one name. It goes after a
  // decimal escape only before a digit. UTF-8 text is shown by code point, and bytes that form no
  // valid sequence are shown by their byte values.
  const std::pair<std::string, const char*> cases[] = {
      {"", "\"\""},
      {"abc", "\"abc\""},
      {"\"", "\"\\\"\""},
      {"'", "\"'\""},
      {"a\\b", "\"a\\\\b\""},
      {"\x0eH", "\"\\SO\\&H\""},  // \SO then H needs the empty escape
      {"\x0eh", "\"\\SOh\""},  // ... a lower-case h does not
      {"\x0e"
       "1",
       "\"\\SO1\""},
      {"\x01"
       "1",
       "\"\\SOH1\""},  // named escapes are not protected from digits
      {std::string("\0"
                   "1",
                   2),
       "\"\\NUL1\""},
      {"\xd3\x92"
       "5",
       "\"\\1234\\&5\""},  // U+04D2 then a digit
      {"\xd3\x92x", "\"\\1234x\""},
      {"\xc3\xa9", "\"\\233\""},  // UTF-8 decoded: one code point
      {"\xf0\x9f\x98\x80", "\"\\128512\""},  // four-byte sequence
      {"\x7f"
       "9",
       "\"\\DEL9\""},
      {"line\nnext\ttab", "\"line\\nnext\\ttab\""},
      {"\x0e\x0e"
       "H",
       "\"\\SO\\SO\\&H\""},
      {"\xe9\xe9"
       "1",
       "\"\\233\\233\\&1\""},  // invalid bytes: their byte values
      {"\xc3"
       "(",
       "\"\\195(\""},  // truncated sequence
      {"\xc0\x80", "\"\\192\\128\""},  // overlong form
      {"\xed\xa0\x80", "\"\\237\\160\\128\""},  // surrogate
      {"\xf4\x90\x80\x80", "\"\\244\\144\\128\\128\""},  // above U+10FFFF
  };
  for (const auto& [s, text] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(show(s), text);
    // Strings are delimited, so precedence never adds parentheses; a vector<char> prints as the
    // same string.
    EXPECT_EQ(showAt(11, s), text);
    EXPECT_EQ(show(std::vector<char>(s.begin(), s.end())), text);
  }
  // A u32string applies the same rules per code point, including both kinds of "\&".
  EXPECT_EQ(show(std::u32string(U"\x0e"
                                U"H\x4d2"
                                U"5\"")),
            "\"\\SO\\&H\\1234\\&5\\\"\"");
  EXPECT_EQ(show(std::vector<char32_t>{U'a', 233, U'1'}), "\"a\\233\\&1\"");
  // A vector of strings shows as a list of string literals.
  EXPECT_EQ(show(std::vector<std::string>{"a", "b\"", ""}), "[\"a\",\"b\\\"\",\"\"]");
  EXPECT_EQ(show(std::optional<std::string>("x")), "Just \"x\"");
  std::string nonContiguous;
  std::deque<char> dq{'\x0e', 'H'};
  // showList works on iterators, so a non-contiguous deque of chars still gets the string form.
  zelbase::showList(dq.begin(), dq.end(), nonContiguous);
  EXPECT_EQ(nonContiguous, "\"\\SO\\&H\"");
}

TEST(ShowTest, DoublesInTheSystemNumberFormat) {
  const double inf = std::numeric_limits<double>::infinity();
  // Magnitudes from 0.1 up to below 10^7 print in decimal; others use an exponent: 0.099 becomes
  // "9.9e-2", and 1e7 becomes "1.0e7". Each uses the shortest digits that round-trip.
  const std::pair<double, const char*> cases[] = {
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {0.1, "0.1"},
      {0.01, "1.0e-2"},
      {0.099, "9.9e-2"},
      {1.0, "1.0"},
      {1.5, "1.5"},
      {100.0, "100.0"},
      {1234567.0, "1234567.0"},
      {9999999.0, "9999999.0"},
      {9999999.5, "9999999.5"},
      {1e7, "1.0e7"},
      {12345678.9, "1.23456789e7"},
      {1.2345e-5, "1.2345e-5"},
      {5e-324, "5.0e-324"},
      {2.2250738585072014e-308, "2.2250738585072014e-308"},
      {1.7976931348623157e308, "1.7976931348623157e308"},
      {0.30000000000000004, "0.30000000000000004"},
      {123.456, "123.456"},
      {1e22, "1.0e22"},
      {inf, "Infinity"},
      {-inf, "-Infinity"},
      {-1.5, "-1.5"},
      {-0.01, "-1.0e-2"},
  };
  for (const auto& [x, text] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(show(x), text);
  }
  // NaN never takes parentheses; -0.0 and -Infinity count as negative and are wrapped at 7.
  EXPECT_EQ(show(std::numeric_limits<double>::quiet_NaN()), "NaN");
  EXPECT_EQ(showAt(11, std::numeric_limits<double>::quiet_NaN()), "NaN");
  EXPECT_EQ(showAt(6, -1.5), "-1.5");
  EXPECT_EQ(showAt(7, -1.5), "(-1.5)");
  EXPECT_EQ(showAt(7, -0.0), "(-0.0)");
  EXPECT_EQ(showAt(7, -inf), "(-Infinity)");
  EXPECT_EQ(showAt(11, inf), "Infinity");
  EXPECT_EQ(showAt(11, 2.5), "2.5");
}

TEST(ShowTest, FloatsUseTheirOwnShortestDigits) {
  // Digits are the shortest for float itself, so 0.1f shows as "0.1" rather than its widened
  // double value.
  const std::pair<float, const char*> cases[] = {
      {0.1f, "0.1"},
      {1.0f, "1.0"},
      {-2.5f, "-2.5"},
      {1e7f, "1.0e7"},
      {16777216.0f, "1.6777216e7"},
      {3.4028235e38f, "3.4028235e38"},
      {1e-45f, "1.0e-45"},
      {0.3f, "0.3"},
      {-0.0f, "-0.0"},
  };
  for (const auto& [x, text] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(show(x), text);
  }
  EXPECT_EQ(showAt(11, -1.0f), "(-1.0)");
  EXPECT_EQ(show(std::numeric_limits<float>::infinity()), "Infinity");
}

TEST(ShowTest, UnboundedIntegersAndRationals) {
  // Rationals show as "n % d", parenthesised above precedence 7, with a negative numerator wrapped
  // on its own; whole numbers keep "% 1".
  mpz_class big("-123456789012345678901234567890");
  EXPECT_EQ(show(big), "-123456789012345678901234567890");
  EXPECT_EQ(showAt(7, big), "(-123456789012345678901234567890)");
  EXPECT_EQ(showAt(11, mpz_class(42)), "42");
  EXPECT_EQ(show(mpq_class(3, 4)), "3 % 4");
  EXPECT_EQ(show(mpq_class(-3, 4)), "(-3) % 4");
  EXPECT_EQ(show(mpq_class(5)), "5 % 1");
  EXPECT_EQ(showAt(7, mpq_class(3, 4)), "3 % 4");
  EXPECT_EQ(showAt(8, mpq_class(3, 4)), "(3 % 4)");
  EXPECT_EQ(showAt(8, mpq_class(-3, 4)), "((-3) % 4)");
  EXPECT_EQ(show(std::optional<mpq_class>(mpq_class(1, 2))), "Just (1 % 2)");
  EXPECT_EQ(show(std::vector<mpq_class>{mpq_class(-1, 2)}), "[(-1) % 2]");
}

TEST(ShowTest, OptionalAndEither) {
  using E = zelbase::Either<int, std::string>;
  // Just, Left and Right show their argument at precedence 11, so negatives and nested
  // applications are wrapped, while lists and tuples, being delimited, are not. The whole
  // application is wrapped only at 11.
  EXPECT_EQ(show(std::optional<int>()), "Nothing");
  EXPECT_EQ(showAt(11, std::optional<int>()), "Nothing");
  EXPECT_EQ(show(std::optional<int>(5)), "Just 5");
  EXPECT_EQ(show(std::optional<int>(-5)), "Just (-5)");
  EXPECT_EQ(show(std::optional<std::optional<int>>(1)), "Just (Just 1)");
  EXPECT_EQ(show(std::optional<std::optional<int>>(std::optional<int>())), "Just Nothing");
  EXPECT_EQ(showAt(10, std::optional<int>(5)), "Just 5");
  EXPECT_EQ(showAt(11, std::optional<int>(5)), "(Just 5)");
  EXPECT_EQ(show(E(zelbase::Left(1))), "Left 1");
  EXPECT_EQ(show(E(zelbase::Right(std::string("x")))), "Right \"x\"");
  EXPECT_EQ(show(E(zelbase::Left(-1))), "Left (-1)");
  EXPECT_EQ(showAt(11, E(zelbase::Left(1))), "(Left 1)");
  EXPECT_EQ(show(std::optional<E>(E(zelbase::Left(-2)))), "Just (Left (-2))");
  EXPECT_EQ(show(std::optional<std::vector<int>>(std::vector<int>{1})), "Just [1]");
  EXPECT_EQ(show(std::optional<std::pair<int, int>>(std::pair(1, -2))), "Just (1,-2)");
  EXPECT_EQ(show(std::optional<double>(-1.5)), "Just (-1.5)");
}

TEST(ShowTest, TuplesAndLists) {
  // Tuple members are shown at precedence 0, so negatives inside stay bare even when the tuple is
  // shown at 11.
  EXPECT_EQ(show(std::pair(1, 2)), "(1,2)");
  EXPECT_EQ(show(std::pair(-1, -2)), "(-1,-2)");
  EXPECT_EQ(showAt(11, std::pair(-1, -2)), "(-1,-2)");
  EXPECT_EQ(show(std::tuple<>()), "()");
  EXPECT_EQ(show(std::make_tuple(1, std::string("a"), true)), "(1,\"a\",True)");
  EXPECT_EQ(show(std::make_tuple(1, 2, 3, 4, 5, 6, 7)), "(1,2,3,4,5,6,7)");
  EXPECT_EQ(show(std::make_tuple(std::optional<int>(3), 'x', 0.5, zelbase::unit)), "(Just 3,'x',0.5,())");
  EXPECT_EQ(show(std::vector<int>{}), "[]");
  EXPECT_EQ(show(std::vector<int>{1, 2, 3}), "[1,2,3]");
  EXPECT_EQ(show(std::vector<int>{-1}), "[-1]");
  EXPECT_EQ(show(std::vector<std::vector<int>>{{}, {1}, {2, 3}}), "[[],[1],[2,3]]");
  EXPECT_EQ(show(std::vector<std::optional<int>>{1, std::nullopt}), "[Just 1,Nothing]");
  EXPECT_EQ(show(std::vector<std::pair<int, char>>{{1, 'a'}}), "[(1,'a')]");
  // A char vector always takes the string form, even when empty or nested in a list.
  EXPECT_EQ(show(std::vector<char>{}), "\"\"");
  EXPECT_EQ(show(std::vector<std::vector<char>>{{'a'}, {}}), "[\"a\",\"\"]");
  EXPECT_EQ(show(std::vector<double>{0.1, -2.0}), "[0.1,-2.0]");
}

TEST(ShowTest, LongValuesShowWithoutRecursion) {
  // 200000 elements with alternating signs check that long lists and long strings are shown
  // without deep recursion.
  std::vector<int> xs(200000);
  for (int i = 0; i < 200000; ++i) xs[static_cast<std::size_t>(i)] = i % 2 ? -i : i;
  const std::string s = show(xs);
  EXPECT_EQ(s.substr(0, 12), "[0,-1,2,-3,4");
  EXPECT_EQ(s.back(), ']');
  std::string big(1000000, 'a');
  big[500000] = '\x0e';
  big[500001] = 'H';
  const std::string shown = show(big);
  // Two quotes, "\\SO" for one character, "\\&" before the H.
  EXPECT_EQ(shown.size(), 1000000u + 2 + 2 + 2);
  // Offset 500001 is the escape's position: index 500000 shifted by the opening quote.
  EXPECT_EQ(shown.substr(500001, 8), "\\SO\\&Haa");
}

}  // namespace

#include <sstream>

#include "zelbase/Array.hpp"
#include "zelbase/NonEmpty.hpp"

namespace {

// String literals and C strings show as the std::string of their text.
TEST(ShowStream, LiteralsAndCStringsShowAsStrings) {
  // A literal and a char pointer show as the std::string of their text, including escapes.
  EXPECT_EQ(zelbase::show("a\"b"), zelbase::show(std::string("a\"b")));
  const char* p = "caf\xc3\xa9";
  EXPECT_EQ(zelbase::show(p), zelbase::show(std::string(p)));
  // For a char array, the text covers exactly the array's elements, so no terminator is needed.
  const char unterminated[2] = {'x', 'y'};
  EXPECT_EQ(zelbase::show(unterminated), "\"xy\"");
  // A null pointer raises zelbase::Error rather than showing anything.
  EXPECT_THROW((void)zelbase::show(static_cast<const char*>(nullptr)), zelbase::Error);
}

// The types of this layer with a text form write it to a stream.
TEST(ShowStream, TypesWithATextFormWriteItToStreams) {
  std::ostringstream os;
  // Each operator<< writes the same text that show gives at precedence 0.
  os << zelbase::unit << ' ' << zelbase::LT << ' ' << zelbase::Either<int, std::string>::left(-3) << ' '
     << zelbase::Either<int, std::string>::right("r") << ' ' << zelbase::NonEmpty<int>{1, 2} << ' '
     << zelbase::listArray(1, 2, {'a', 'b'});
  EXPECT_EQ(os.str(), R"(() LT Left (-3) Right "r" 1 :| [2] array (1,2) [(1,'a'),(2,'b')])");
  std::ostringstream any;
  // writeShown returns the stream, so further output chains after it.
  zelbase::writeShown(any, std::vector<std::optional<int>>{std::nullopt, 4}) << '!';
  EXPECT_EQ(any.str(), "[Nothing,Just 4]!");
}

}  // namespace
