// Reading numbers, characters and strings: literals, signs, parentheses, ranges and the
// failures around them. The structured types and the combinators are in ReadTest.cpp.
#include "zelbase/Read.hpp"
#include "ReadFailure.hpp"
#include "zelbase/BigNum.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

using zelbase::read;
using zelbase::readMaybe;
using zelbase::ReadError;

// Each case is read as an int. The cases show that white space and any number of parentheses
// around the value are skipped, that a space may come between "-" and the digits, that 0x/0X, 0o
// and 0b prefixes give hex, octal and binary, and that leading zeros still read as decimal, so
// "007" is 7.
TEST(ReadTest, IntegersNegativeNumbersAndParentheses) {
  const std::pair<const char*, int> cases[] = {
      {"0", 0},
      {"5", 5},
      {"-5", -5},
      {"(-5)", -5},
      {"- 5", -5},
      {" ( (  7 ) ) ", 7},
      {"((-7))", -7},
      {"0x1F", 31},
      {"0X1f", 31},
      {"0o17", 15},
      {"0b101", 5},
      {"-0x10", -16},
      {"007", 7},
      {"\t\n 42 \n", 42},
      {"2147483647", 2147483647},
      {"-2147483648", std::numeric_limits<int>::min()},
  };
  for (const auto& [text, value] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(read<int>(text), value);
  }
  // Each of these must throw NoParse and also give an empty readMaybe. Rejected: a "+" sign,
  // fractions and exponents, a bare prefix, values one past int's range at either end, and digits
  // inside a char or string literal.
  const char* bad[] = {"", "5x", "x", "5 6", "--5", "(5", "5)",
                       "()", "1.5", "1e3", "+5", "0x", "-", "(-)5",
                       "2147483648", "-2147483649", "'5'", "\"5\"", "5.", "[5]"};
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    EXPECT_EQ(readtest::failureOf<int>(text), ReadError::Kind::NoParse);
    EXPECT_FALSE(readMaybe<int>(text));
  }
  // A negative number needs parentheses above precedence 6.
  EXPECT_EQ(zelbase::reads<int>(6, "-5").size(), 1u);
  // A bare negative number reads only up to precedence 6. At 7 the same text gives no reading,
  // while the parenthesised form and a plain literal still read at 11.
  EXPECT_TRUE(zelbase::reads<int>(7, "-5").empty());
  EXPECT_EQ(zelbase::reads<int>(11, "(-5)").size(), 1u);
  EXPECT_EQ(zelbase::reads<int>(11, "5").size(), 1u);
  // reads gives the rest of the text.
  auto rs = zelbase::reads<int>(0, " 12 rest");
  // reads skips the white space before 12 but keeps the text after it unconsumed, including the
  // leading space, so the rest is " rest" and not "rest".
  ASSERT_EQ(rs.size(), 1u);
  EXPECT_EQ(rs[0].first, 12);
  EXPECT_EQ(rs[0].second, " rest");
}

// Each integer type checks its own range. One past the maximum or minimum is no parse rather than
// a wrapped value, and a hex literal is checked the same way, so 0x100 fails for uint8_t.
TEST(ReadTest, IntegerLiteralsOutOfRangeAreNoParse) {
  EXPECT_EQ(read<std::int8_t>("127"), 127);
  EXPECT_EQ(read<std::int8_t>("-128"), -128);
  EXPECT_FALSE(readMaybe<std::int8_t>("128"));
  EXPECT_FALSE(readMaybe<std::int8_t>("-129"));
  EXPECT_EQ(read<std::uint8_t>("255"), 255);
  EXPECT_EQ(read<std::uint8_t>("0xff"), 255);
  EXPECT_FALSE(readMaybe<std::uint8_t>("256"));
  EXPECT_FALSE(readMaybe<std::uint8_t>("0x100"));
  // An unsigned type rejects "-1" but takes "-0" as 0, as the next check shows.
  EXPECT_FALSE(readMaybe<std::uint8_t>("-1"));
  EXPECT_EQ(read<unsigned>("-0"), 0u);
  EXPECT_EQ(read<short>("-32768"), -32768);
  EXPECT_FALSE(readMaybe<short>("32768"));
  EXPECT_EQ(read<std::uint64_t>("18446744073709551615"), std::numeric_limits<std::uint64_t>::max());
  EXPECT_FALSE(readMaybe<std::uint64_t>("18446744073709551616"));
  // A literal far past 64 bits is also no parse, not only one just past the limit.
  EXPECT_FALSE(readMaybe<std::uint64_t>("99999999999999999999999999"));
  EXPECT_EQ(read<long long>("-9223372036854775808"), std::numeric_limits<long long>::min());
  EXPECT_FALSE(readMaybe<long long>("9223372036854775808"));
  EXPECT_FALSE(readMaybe<long long>("-9223372036854775809"));
  EXPECT_EQ(read<std::int64_t>("0x7fffffffffffffff"), std::numeric_limits<std::int64_t>::max());
}

TEST(ReadTest, TrailingJunkAndUnfinishedTextAreNoParse) {
  EXPECT_EQ(readtest::failureOf<int>("5x"), ReadError::Kind::NoParse);
  EXPECT_EQ(readtest::failureOf<std::vector<int>>("[1,2"), ReadError::Kind::NoParse);
  EXPECT_EQ(readtest::failureOf<std::vector<int>>("[1,2]]"), ReadError::Kind::NoParse);
  EXPECT_EQ(readtest::failureOf<std::vector<int>>("[1,,2]"), ReadError::Kind::NoParse);
  EXPECT_EQ(readtest::failureOf<std::vector<int>>("[,1]"), ReadError::Kind::NoParse);
  EXPECT_EQ(readtest::failureOf<std::vector<int>>("[1,]"), ReadError::Kind::NoParse);
  EXPECT_EQ(readtest::failureOf<std::string>("\"abc"), ReadError::Kind::NoParse);
  EXPECT_EQ(readtest::failureOf<std::optional<int>>("Just"), ReadError::Kind::NoParse);
  EXPECT_EQ(readtest::failureOf<std::optional<int>>("Just 1 2"), ReadError::Kind::NoParse);
  EXPECT_EQ(readtest::failureOf<bool>("Truee"), ReadError::Kind::NoParse);
  // bool takes only the capitalised spelling: "true" fails like "Truee".
  EXPECT_EQ(readtest::failureOf<bool>("true"), ReadError::Kind::NoParse);
  // The failure thrown by read is caught as zelbase::Error, and its what() is the fixed "read: no
  // parse" message.
  try {
    (void)read<int>("5x");
    FAIL();
  } catch (const zelbase::Error& e) {
    EXPECT_STREQ(e.what(), "read: no parse");
  }
  // readEither puts the same message on the left on failure and the value on the right on success.
  const auto e = zelbase::readEither<int>("5x");
  ASSERT_TRUE(e.isLeft());
  EXPECT_EQ(e.fromLeft(), "read: no parse");
  EXPECT_EQ(zelbase::readEither<int>(" 5 ").fromRight(), 5);
}

// Integer literals, hex and octal among them, read as doubles. Values past the double range become
// infinity and values below it become 0.0, even when the exponent itself has more digits than any
// integer type holds. "Infinity" and "-Infinity" are words of their own.
TEST(ReadTest, Doubles) {
  const std::pair<const char*, double> cases[] = {
      {"0.1", 0.1},
      {"1.0e-2", 0.01},
      {"1.0e7", 1e7},
      {"5", 5.0},
      {"-5", -5.0},
      {"(-1.5)", -1.5},
      {"1.5E3", 1500.0},
      {"1e+3", 1000.0},
      {"2.5e-3", 0.0025},
      {"5.0e-324", 5e-324},
      {"0x10", 16.0},
      {"0o10", 8.0},
      {"1.7976931348623157e308", 1.7976931348623157e308},
      {"123456789012345678901234567890", 1.2345678901234568e29},
      {"1e400", std::numeric_limits<double>::infinity()},
      {"1e-400", 0.0},
      {"0.000000000000000000000000000000000000000000000000000000001e-300", 0.0},
      {"1e99999999999999999999", std::numeric_limits<double>::infinity()},
      {"0e99999999999999999999", 0.0},
      {"Infinity", std::numeric_limits<double>::infinity()},
      {"-Infinity", -std::numeric_limits<double>::infinity()},
      {"(-Infinity)", -std::numeric_limits<double>::infinity()},
  };
  for (const auto& [text, value] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(read<double>(text), value);
  }
  // NaN never compares equal to itself, so it is checked with isnan instead of being a case above.
  EXPECT_TRUE(std::isnan(read<double>("NaN")));
  // -0.0 equals 0.0 under ==, so the kept sign is checked with signbit.
  EXPECT_TRUE(std::signbit(read<double>("-0.0")));
  EXPECT_FALSE(std::signbit(read<double>("0.0")));
  EXPECT_EQ(read<float>("0.1"), 0.1f);
  EXPECT_EQ(read<float>("3.4028235e38"), 3.4028235e38f);
  // float saturates to its own infinity, and 1.0e-45 reads as float's smallest subnormal instead
  // of flushing to zero.
  EXPECT_EQ(read<float>("1e39"), std::numeric_limits<float>::infinity());
  EXPECT_EQ(read<float>("1.0e-45"), 1e-45f);
  // Rejected: a dot with no digit on one side, an exponent with no digits, lowercase nan and inf,
  // and text after a complete number.
  for (const char* text : {".5", "5.", "1e", "1.0e", "nan", "inf", "Just 1.0", "- Infinity x", "1.0.0"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(readMaybe<double>(text));
  }
  EXPECT_TRUE(zelbase::reads<double>(7, "-1.0").empty());
}

// Each case is read as char32_t. For codes below 256 it is also read as char, cast through
// unsigned char so that 233 becomes the byte 0xE9; codes of 256 or more make char fail. "\SO" is
// 14 while "\SOH" is 1, and UTF-8 bytes in the literal read as one code point, 233.
TEST(ReadTest, Characters) {
  const std::pair<const char*, char32_t> cases[] = {
      {"'a'", U'a'},
      {"'\\''", U'\''},
      {"'\"'", U'"'},
      {"'\\\"'", U'"'},
      {"'\\\\'", U'\\'},
      {"'\\n'", U'\n'},
      {"'\\t'", U'\t'},
      {"'\\NUL'", 0},
      {"'\\SOH'", 1},
      {"'\\SO'", 14},
      {"'\\DEL'", 127},
      {"'\\233'", 233},
      {"'\\x41'", U'A'},
      {"'\\x2a'", U'*'},
      {"'\\o101'", U'A'},
      {"'\\^A'", 1},
      {"'\\^@'", 0},
      {"'\\ESC'", 27},
      {"'\\US'", 31},
      {"'\\1114111'", 0x10FFFF},
      {"'\xc3\xa9'", 233},
      {"' '", U' '},
      {"( 'x' )", U'x'},
      {"'\\a'", 7},
  };
  for (const auto& [text, c] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(read<char32_t>(text), c);
    if (c < 256) {
      EXPECT_EQ(read<char>(text), static_cast<char>(static_cast<unsigned char>(c)));
    } else {
      EXPECT_FALSE(readMaybe<char>(text));
    }
  }
  // Rejected: an empty literal, two characters, an unescaped quote, "\&" (allowed only in
  // strings), 1114112 (one past 0x10FFFF), an unknown or uppercase-X escape, an unterminated
  // literal and an escaped space.
  for (const char* text : {"''", "'ab'", "'''", "'\\&'", "'\\1114112'", "'\\xFFFFFFFFF'", "'\\q'", "'\\X41'",
                           "'a", "a", "'\\ '", "\"a\""}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(readMaybe<char32_t>(text));
  }
}

// Every case is read both as std::string and as vector<char>, and the two must agree. "\&" ends a
// numeric or named escape, so "\SO\&H" is 14 then 'H', while "\SOH1" is 1 then '1'. Code 1234 is
// stored as its two UTF-8 bytes, and a backslash, white space and backslash is a gap that adds
// nothing.
TEST(ReadTest, Strings) {
  const std::pair<const char*, std::string> cases[] = {
      {"\"\"", ""},
      {"\"abc\"", "abc"},
      {"\"\\\"\"", "\""},
      {"\"'\"", "'"},
      {"\"\\SOH\"", "\x01"},
      {"\"\\SO\\&H\"", "\x0eH"},
      {"\"\\SOH1\"",
       "\x01"
       "1"},
      {"\"\\1234\\&5\"",
       "\xd3\x92"
       "5"},
      {"\"\\233\"", "\xc3\xa9"},
      {"\"\xc3\xa9\"", "\xc3\xa9"},
      {"\"a\\   \n\t \\b\"", "ab"},  // a gap
      {"\"\\&\\&\"", ""},
      {"\"\\x41\\o102\\67\"", "ABC"},
      {"\"\\NUL1\"", std::string("\0"
                                 "1",
                                 2)},
      {"(\"x\")", "x"},
      {"['a','b']", "ab"},
      {"[]", ""},
      {"\"\\^Z\"", "\x1a"},
  };
  for (const auto& [text, s] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(read<std::string>(text), s);
    const auto v = read<std::vector<char>>(text);
    EXPECT_EQ(std::string(v.begin(), v.end()), s);
  }
  // u32string keeps code points instead of UTF-8 bytes: 1234 is the single element 0x4d2.
  EXPECT_EQ(read<std::u32string>("\"\\1234\\&5\""), (std::u32string{0x4d2, U'5'}));
  EXPECT_EQ(read<std::vector<char32_t>>("\"a\\233\""), (std::vector<char32_t>{U'a', 233}));
  EXPECT_EQ(read<std::vector<std::string>>("[\"a\" , \"\",\"b\\\"\"]"),
            (std::vector<std::string>{"a", "", "b\""}));
  // Rejected: unterminated text, a gap holding a non-space, an unknown escape, and a code point
  // past 0x10FFFF.
  for (const char* text : {"\"abc", "\"\\\"", "\"\\&", "\"a\\  b\"", "\"\\q\"", "abc", "\"\\1114112\""}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(readMaybe<std::string>(text));
  }
}

// mpz_class reads decimal or hex of any length. mpq_class reads "n % d" and reduces it, so 6 % 8
// is 3/4. A negative numerator needs parentheses, and a bare integer, a zero denominator or a
// chained "%" is no parse.
TEST(ReadTest, UnboundedIntegersAndRationals) {
  EXPECT_EQ(read<mpz_class>("-123456789012345678901234567890"), mpz_class("-123456789012345678901234567890"));
  EXPECT_EQ(read<mpz_class>("0xffffffffffffffffffff"), mpz_class("ffffffffffffffffffff", 16));
  EXPECT_FALSE(readMaybe<mpz_class>("1.5"));
  EXPECT_EQ(read<mpq_class>("3 % 4"), mpq_class(3, 4));
  EXPECT_EQ(read<mpq_class>("(-3) % 4"), mpq_class(-3, 4));
  EXPECT_EQ(read<mpq_class>("6 % 8"), mpq_class(3, 4));
  EXPECT_EQ(read<mpq_class>("1 % (-2)"), mpq_class(-1, 2));
  EXPECT_EQ(read<mpq_class>("((3 % 4))"), mpq_class(3, 4));
  EXPECT_FALSE(readMaybe<mpq_class>("-3 % 4"));
  EXPECT_FALSE(readMaybe<mpq_class>("3"));
  EXPECT_FALSE(readMaybe<mpq_class>("1 % 0"));
  EXPECT_FALSE(readMaybe<mpq_class>("1 % 2 % 3"));
  // A rational reads at precedence 7 but not at 8, so inside Just it needs parentheses.
  EXPECT_EQ(zelbase::reads<mpq_class>(7, "1 % 2").size(), 1u);
  EXPECT_TRUE(zelbase::reads<mpq_class>(8, "1 % 2").empty());
  EXPECT_EQ(read<std::optional<mpq_class>>("Just (1 % 2)"), mpq_class(1, 2));
}

}  // namespace
