/*
 * Tests the reader. It checks how read, readMaybe, readEither and reads tell no parse apart from
 * ambiguity, and how standard types read with parentheses and constructor precedence. It also
 * covers the lexer and the precedence combinators, Read specializations built from the public
 * combinators, and the cost of long, deeply nested and ambiguous inputs. The specializations for
 * the test types sit outside the anonymous namespace because they must be declared in zelbase.
 * Tests then read those types through read and readPrecOf like any standard type.
 */
#include "zelbase/Read.hpp"
#include "ReadFailure.hpp"
#include "zelbase/BigNum.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using zelbase::read;
using zelbase::readMaybe;
using zelbase::ReadError;

using readtest::failureOf;

// A type with two readings of the same text.
struct Twice {
  int v;
};

}  // namespace

// The two alternatives joined by | both accept "T" followed by an int, giving v and v + 1. So
// every "T n" has exactly two readings, and a bare "T" has none.
template <>
struct zelbase::Read<Twice> {
  static ReadPrec<Twice> readPrec() {
    return readConstructor(
               "T", [](int v) { return Twice{v}; }, readPrecOf<int>()) |
           readConstructor(
               "T", [](int v) { return Twice{v + 1}; }, readPrecOf<int>());
  }
};

namespace {

TEST(ReadTest, AmbiguousTextIsReportedApartFromNoParse) {
  EXPECT_EQ(failureOf<Twice>("T 1"), ReadError::Kind::Ambiguous);
  EXPECT_EQ(failureOf<Twice>("T"), ReadError::Kind::NoParse);
  EXPECT_EQ(failureOf<std::vector<Twice>>("[T 1]"), ReadError::Kind::Ambiguous);
  EXPECT_EQ(failureOf<std::vector<Twice>>("[T]"), ReadError::Kind::NoParse);
  EXPECT_TRUE(read<std::vector<Twice>>("[]").empty());
  // Two elements with two readings each give 2 * 2 = 4 list readings.
  EXPECT_EQ(zelbase::reads<std::vector<Twice>>(0, "[T 1,T 2]").size(), 4u);
  try {
    (void)read<Twice>("(T 1)");
    FAIL();
  } catch (const ReadError& e) {
    EXPECT_EQ(e.kind(), ReadError::Kind::Ambiguous);
    EXPECT_STREQ(e.what(), "read: ambiguous parse");
  }
  // readMaybe returns empty for ambiguity as well as for no parse. readEither keeps the message
  // that tells them apart.
  EXPECT_FALSE(readMaybe<Twice>("T 1"));
  EXPECT_EQ(zelbase::readEither<Twice>("T 1").fromLeft(), "read: ambiguous parse");
}

TEST(ReadTest, EnumerationsUnitAndTuples) {
  EXPECT_EQ(read<bool>("True"), true);
  EXPECT_EQ(read<bool>(" ( False ) "), false);
  EXPECT_EQ(read<zelbase::Ordering>("GT"), zelbase::GT);
  EXPECT_EQ(read<zelbase::Ordering>("(LT)"), zelbase::LT);
  EXPECT_EQ(read<zelbase::Unit>("()"), zelbase::unit);
  EXPECT_EQ(read<zelbase::Unit>(" ( ( ) ) "), zelbase::unit);
  EXPECT_FALSE(readMaybe<zelbase::Unit>("(()"));
  EXPECT_EQ(read<std::tuple<>>("()"), std::tuple<>());
  EXPECT_EQ((read<std::pair<int, int>>("(1,-2)")), std::pair(1, -2));
  // Extra parentheses may wrap the whole tuple and each element.
  EXPECT_EQ((read<std::pair<int, int>>("( ( 1 , (-2) ) )")), std::pair(1, -2));
  EXPECT_EQ((read<std::tuple<int, std::string, bool>>("(1,\"a\",True)")),
            std::make_tuple(1, std::string("a"), true));
  EXPECT_EQ((read<std::tuple<int, int, int, int, int, int, int>>("(1,2,3,4,5,6,7)")),
            std::make_tuple(1, 2, 3, 4, 5, 6, 7));
  // The arity must match, and a tuple needs its parentheses.
  EXPECT_FALSE((readMaybe<std::pair<int, int>>("(1,2,3)")));
  EXPECT_FALSE((readMaybe<std::pair<int, int>>("(1)")));
  EXPECT_FALSE((readMaybe<std::pair<int, int>>("1,2")));
}

TEST(ReadTest, OptionalEitherAndConstructorPrecedence) {
  using E = zelbase::Either<int, std::string>;
  EXPECT_EQ(read<std::optional<int>>("Nothing"), std::nullopt);
  EXPECT_EQ(read<std::optional<int>>("Just 5"), 5);
  EXPECT_EQ(read<std::optional<int>>("Just (-5)"), -5);
  EXPECT_EQ(read<std::optional<int>>("(Just (((5))))"), 5);
  // The argument of Just reads at precedence 11, so a negative number there needs parentheses, as
  // the "Just (-5)" case shows.
  EXPECT_FALSE(readMaybe<std::optional<int>>("Just -5"));
  EXPECT_FALSE(readMaybe<std::optional<int>>("Just"));
  EXPECT_EQ(read<std::optional<std::optional<int>>>("Just (Just 1)"), std::optional<int>(1));
  EXPECT_EQ(read<std::optional<std::optional<int>>>("Just Nothing"),
            std::optional<std::optional<int>>(std::optional<int>()));
  EXPECT_EQ(read<std::optional<std::optional<int>>>("Nothing"), std::nullopt);
  // A constructor application cannot be an argument without parentheses.
  EXPECT_FALSE(readMaybe<std::optional<std::optional<int>>>("Just Just 1"));
  EXPECT_EQ(read<E>("Left 1").fromLeft(), 1);
  EXPECT_EQ(read<E>("Right \"x\"").fromRight(), "x");
  EXPECT_EQ(read<E>("(Left (-1))").fromLeft(), -1);
  EXPECT_FALSE(readMaybe<E>("Left \"x\""));
  EXPECT_FALSE(readMaybe<E>("Middle 1"));
  // Constructor applications are at precedence 10: their arguments need parentheses.
  EXPECT_TRUE(zelbase::reads<std::optional<int>>(11, "Just 5").empty());
  // A constructor with no arguments still reads at 11.
  EXPECT_EQ(zelbase::reads<std::optional<int>>(11, "Nothing").size(), 1u);
}

TEST(ReadTest, LexemesAndTheLexer) {
  using K = zelbase::Lexeme::Kind;
  struct Case {
    const char* text;
    K kind;
    const char* tokenText;
  };
  // "-5" lexes as the symbol "-" because the sign is not part of a number. A dot or an "e" ends
  // the number unless digits follow, so "1.x" and "1ex" give "1". "0xg" gives "0". Blank text
  // gives an End token.
  const Case cases[] = {
      {"  foo_1' rest", K::Ident, "foo_1'"},
      {"_x", K::Ident, "_x"},
      {":| x", K::Symbol, ":|"},
      {"<>", K::Symbol, "<>"},
      {"=", K::Symbol, "="},
      {"-5", K::Symbol, "-"},
      {"%", K::Symbol, "%"},
      {"(", K::Punc, "("},
      {"{}", K::Punc, "{"},
      {"`", K::Punc, "`"},
      {";", K::Punc, ";"},
      {"12.5e-3x", K::Number, "12.5e-3"},
      {"1.x", K::Number, "1"},
      {"1ex", K::Number, "1"},
      {"0x1Fg", K::Number, "0x1F"},
      {"0xg", K::Number, "0"},
      {"'a'", K::Char, "'a'"},
      {"\"s\"", K::String, "\"s\""},
      {"   ", K::End, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto t = zelbase::lex::next(c.text);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->first.kind, c.kind);
    EXPECT_EQ(t->first.text, c.tokenText);
  }
  // Text that begins no token gives no result: a control byte, or a non-ASCII byte.
  EXPECT_FALSE(zelbase::lex::next("\x01"));
  EXPECT_FALSE(zelbase::lex::next("\xc3\xa9"));
  auto n = zelbase::lex::next("12.50e+7");
  ASSERT_TRUE(n);
  // The lexeme splits a number into its integer digits, its fraction and its signed exponent.
  EXPECT_EQ(n->first.number.digits, "12");
  EXPECT_EQ(n->first.number.fraction, "50");
  EXPECT_EQ(n->first.number.exponent, "+7");
  // The parser of the next token, and token expectations.
  auto p = zelbase::expectIdent("fromList").then(zelbase::lexeme());
  auto rs = p.run(0, " fromList [1]");
  ASSERT_EQ(rs.size(), 1u);
  EXPECT_TRUE(rs[0].first.isPunc("["));
  EXPECT_EQ(rs[0].second, "1]");
  EXPECT_EQ(zelbase::expectSymbol("%").run(0, " % 2").size(), 1u);
  EXPECT_EQ(zelbase::expectPunc("=").run(0, "= 2").size(), 1u);
  // "%%" lexes as one symbol and "fromList" as one identifier, so expecting "%" or "from" fails
  // instead of matching a prefix.
  EXPECT_TRUE(zelbase::expectSymbol("%").run(0, "%% 2").empty());
  EXPECT_TRUE(zelbase::expectIdent("from").run(0, "fromList").empty());
}

TEST(ReadTest, PrecedenceCombinators) {
  auto atom = zelbase::expectIdent("x").map([](zelbase::Unit) { return 1; });
  // prec(n, p) succeeds only when the context precedence is at most n: 6 passes and 7 fails.
  EXPECT_EQ(zelbase::prec(6, atom).run(6, "x").size(), 1u);
  EXPECT_TRUE(zelbase::prec(6, atom).run(7, "x").empty());
  // step raises the context by one: 5 becomes 6 and passes, 6 becomes 7 and fails.
  EXPECT_EQ(zelbase::step(zelbase::prec(6, atom)).run(5, "x").size(), 1u);
  EXPECT_TRUE(zelbase::step(zelbase::prec(6, atom)).run(6, "x").empty());
  // reset runs the parser at precedence 0, so prec(0) passes even in context 11.
  EXPECT_EQ(zelbase::reset(zelbase::prec(0, atom)).run(11, "x").size(), 1u);
  // Inside parentheses the precedence starts again, so "((x))" reads at 11. A bare "x" at 11 still
  // meets prec(0) and fails.
  EXPECT_EQ(zelbase::parens(zelbase::prec(0, atom)).run(11, "((x))").size(), 1u);
  EXPECT_TRUE(zelbase::parens(zelbase::prec(0, atom)).run(11, "x").empty());
  // Precedence passes through bind.
  auto seen = zelbase::ReadPrec<int>([](int d, std::string_view in) { return zelbase::ReadResults<int>{{d, in}}; });
  EXPECT_EQ(zelbase::step(atom.bind([&](int) { return seen; })).run(3, "x")[0].first, 4);
  // | keeps the results of both sides.
  EXPECT_EQ((zelbase::pureP(7) | zelbase::pureP(8)).run(0, "").size(), 2u);
  EXPECT_TRUE(zelbase::failP<int>().run(0, "x").empty());
  EXPECT_EQ(zelbase::pureP(7).filter([](int v) { return v > 7; }).run(0, "").size(), 0u);
}

// A record and an infix constructor, read with the public combinators.
struct Rec {
  int a;
  std::string b;
  bool operator==(const Rec&) const = default;
};
struct Pair2 {
  int l;
  int r;
  bool operator==(const Pair2&) const = default;
};

}  // namespace

template <>
struct zelbase::Read<Rec> {
  // Reads "Rec {a = ..., b = ...}" at precedence 11, so it also reads as a constructor argument
  // without parentheses. The fields must come in the order a, then b, each once, followed by "}".
  static ReadPrec<Rec> readPrec() {
    return parens(prec(11, expectIdent("Rec")
                               .then(expectPunc("{"))
                               .then(sequenceP(readField("a", readPrecOf<int>()),
                                               expectPunc(",").then(readField("b", readPrecOf<std::string>()))))
                               .bind([](std::tuple<int, std::string>&& t) {
                                 return expectPunc("}").then(
                                     pureP(Rec{std::get<0>(t), std::move(std::get<1>(t))}));
                               })));
  }
};

template <>
struct zelbase::Read<Pair2> {
  // "l :| r" at precedence 5, both sides at 6.
  static ReadPrec<Pair2> readPrec() {
    // Each side is read at precedence 6, one above the constructor, so a side cannot itself be a
    // ":|" at 5. That is why "1 :| 2 :| 3" fails.
    return parens(prec(5, sequenceP(step(readPrecOf<int>()), expectSymbol(":|").then(step(readPrecOf<int>())))
                              .map([](std::tuple<int, int>&& t) { return Pair2{std::get<0>(t), std::get<1>(t)}; })));
  }
};

namespace {

TEST(ReadTest, RecordsAndInfixConstructorsWithTheHelpers) {
  EXPECT_EQ(read<Rec>("Rec {a = -1, b = \"x\"}"), (Rec{-1, "x"}));
  EXPECT_EQ(read<Rec>(" ( Rec{ a=2 ,b=\"\"} ) "), (Rec{2, ""}));
  EXPECT_EQ(read<std::optional<Rec>>("Just Rec {a = 1, b = \"y\"}"), (Rec{1, "y"}));
  // Wrong field order and a missing field are both no parse.
  EXPECT_FALSE(readMaybe<Rec>("Rec {b = \"x\", a = 1}"));
  EXPECT_FALSE(readMaybe<Rec>("Rec {a = 1}"));
  EXPECT_EQ(read<Pair2>("1 :| 2"), (Pair2{1, 2}));
  EXPECT_EQ(read<Pair2>("(-1) :| (-2)"), (Pair2{-1, -2}));
  EXPECT_EQ(read<Pair2>("-1 :| -2"), (Pair2{-1, -2}));  // both sides at precedence 6
  EXPECT_FALSE(readMaybe<Pair2>("1 :| 2 :| 3"));
  EXPECT_EQ(read<std::optional<Pair2>>("Just (1 :| 2)"), (Pair2{1, 2}));
  // The argument of Just is read at 11, which rules out a bare infix value at 5.
  EXPECT_FALSE(readMaybe<std::optional<Pair2>>("Just 1 :| 2"));
  EXPECT_EQ(read<std::vector<Pair2>>("[1 :| 2,3:|4]"), (std::vector<Pair2>{{1, 2}, {3, 4}}));
}

TEST(ReadTest, LongInputsReadWithoutRecursion) {
  std::string text = "[";
  std::vector<int> expected;
  for (int i = 0; i < 100000; ++i) {
    // Every third element is negative; for i = 0 this is -0, which is 0.
    const int v = i % 3 == 0 ? -i : i;
    expected.push_back(v);
    if (i) text += ',';
    text += zelbase::show(v);
  }
  text += ']';
  EXPECT_EQ(read<std::vector<int>>(text), expected);

  // A million characters, with a quote and a newline that show has to escape.
  std::string s(1000000, 'x');
  s[10] = '"';
  s[999999] = '\n';
  EXPECT_EQ(read<std::string>(zelbase::show(s)), s);

  const std::string deep = std::string(20000, '(') + "5" + std::string(20000, ')');
  EXPECT_EQ(read<int>(deep), 5);
  // One missing closing parenthesis turns the deep text into no parse.
  EXPECT_FALSE(readMaybe<int>(std::string(20000, '(') + "5" + std::string(19999, ')')));
}

// Any text either reads or fails with ReadError: random token soups and random bytes.
TEST(ReadTest, ArbitraryTextNeverBreaksTheReader) {
  constexpr std::uint64_t seed = 77;
  SCOPED_TRACE(seed);
  std::mt19937_64 g(seed);
  // Fragments of escapes, constructor names, incomplete numbers, brackets and lone UTF-8 bytes,
  // joined at random.
  const char* pieces[] = {"(", ")", "[", "]", ",", "-", "1", "0x", "1.5e", "e3", "'", "\"", "\\",
                          "\\SO", "\\&", "\\1234", "\\x", "\\o", "\\^", "Just", "Nothing",
                          "Left", "Right", " ", "%", "True", "NaN", "Infinity", "\xc3", "\xa9",
                          "\x00", "99999999999999999999", "{", "}", "=", "'a'", "\"x\""};
  for (int i = 0; i < 3000; ++i) {
    std::string text;
    // Odd rounds join fragments and even rounds use random bytes. The results are discarded: the
    // test passes when every call returns.
    if (i % 2) {
      for (std::size_t k = g() % 12; k > 0; --k) text += pieces[g() % std::size(pieces)];
    } else {
      for (std::size_t k = g() % 12; k > 0; --k) text += static_cast<char>(g());
    }
    SCOPED_TRACE(text);
    (void)readMaybe<int>(text);
    (void)readMaybe<std::uint8_t>(text);
    (void)readMaybe<double>(text);
    (void)readMaybe<float>(text);
    (void)readMaybe<std::string>(text);
    (void)readMaybe<char>(text);
    (void)readMaybe<mpq_class>(text);
    (void)readMaybe<std::vector<std::optional<zelbase::Either<int, std::string>>>>(text);
    (void)readMaybe<std::pair<int, std::vector<char32_t>>>(text);
    (void)zelbase::reads<std::vector<int>>(11, text);
  }
}

}  // namespace

namespace {

// A std::string is UTF-8 text: a string literal and a list of character literals give
// the same encoding, and a surrogate code point (which UTF-8 cannot hold) does not read.
TEST(ReadStrings, ListAndLiteralFormsAgreeAndSurrogatesDoNotRead) {
  EXPECT_EQ(zelbase::read<std::string>("['\\248']"), zelbase::read<std::string>("\"\\248\""));
  // Code point 248 takes two bytes in UTF-8.
  EXPECT_EQ(zelbase::read<std::string>("['\\248']"), "\xC3\xB8");
  EXPECT_FALSE(zelbase::readMaybe<std::string>("\"\\xD800\"").has_value());
  // 55296 is 0xD800 written in decimal, the same surrogate in list form.
  EXPECT_FALSE(zelbase::readMaybe<std::string>("['\\55296']").has_value());
  // A u32string holds code points, so the surrogate reads there.
  EXPECT_EQ(zelbase::read<std::u32string>("\"\\xD800\""), std::u32string(1, char32_t{0xD800}));
}

}  // namespace

namespace {

// Reading from the destructor of a static object, after the function-local statics built
// during the run are gone (the cached readers were destroyed before the fix). A failure
// aborts the test program at exit.
struct ReadsAtExit {
  // Runs during static destruction after main returns, when gtest can no longer report a failure,
  // so it aborts instead.
  ~ReadsAtExit() {
    if (zelbase::read<int>("42") != 42 || zelbase::read<std::vector<int>>("[1,2]").size() != 2) std::abort();
  }
} readsAtExit;

// For example, inParens("x", 2) is "((x))".
std::string inParens(const std::string& core, std::size_t depth) {
  return std::string(depth, '(') + core + std::string(depth, ')');
}

// Values inside many parentheses read in time linear in the text (polynomial before:
// seconds to minutes for these).
TEST(ReadCost, DeepParenthesesAroundValuesThatStartWithAParenthesis) {
  EXPECT_EQ((zelbase::read<std::pair<int, int>>(inParens("(1,2)", 16000))), std::make_pair(1, 2));
  using P2 = std::pair<std::pair<int, int>, int>;
  EXPECT_EQ(zelbase::read<P2>(inParens("((1,2),3)", 1600)), P2({1, 2}, 3));
  using P3 = std::pair<std::pair<std::pair<int, int>, int>, int>;
  EXPECT_EQ(zelbase::read<P3>(inParens("(((1,2),3),4)", 400)), P3({{1, 2}, 3}, 4));
  // Parentheses around every part, and a list of pairs inside parentheses.
  EXPECT_EQ(zelbase::read<P2>("((" + inParens("(" + inParens("1", 300) + ",2)", 300) + ",3))"), P2({1, 2}, 3));
  std::string list = "[";
  for (int i = 0; i < 50; ++i) list += (i ? "," : "") + inParens("(" + std::to_string(i) + ",0)", 40);
  list += "]";
  // 200 parentheses wrap the whole list and 40 wrap each of its 50 pairs.
  const auto v = zelbase::read<std::vector<std::pair<int, int>>>(inParens(list, 200));
  ASSERT_EQ(v.size(), 50u);
  EXPECT_EQ(v[49], std::make_pair(49, 0));
  // Unbalanced parentheses are still no parse.
  using P = std::pair<int, int>;
  // One parenthesis short on either side is no parse.
  EXPECT_FALSE(zelbase::readMaybe<P>(std::string(3000, '(') + "(1,2)" + std::string(2999, ')')));
  EXPECT_FALSE(zelbase::readMaybe<P>(std::string(2999, '(') + "(1,2)" + std::string(3000, ')')));
}

// read, readMaybe and readEither need only "none, one, more than one": a long list of
// ambiguous elements is reported as ambiguous without enumerating its 2^n readings;
// reads still returns every reading.
TEST(ReadCost, AmbiguousElementsStayLinear) {
  std::string text = "[";
  // Two hundred elements with two readings each have 2^200 list readings.
  for (int i = 0; i < 200; ++i) text += i ? ",T 1" : "T 1";
  text += "]";
  EXPECT_FALSE(zelbase::readMaybe<std::vector<Twice>>(text));
  try {
    (void)zelbase::read<std::vector<Twice>>(text);
    FAIL();
  } catch (const zelbase::ReadError& e) {
    EXPECT_EQ(e.kind(), zelbase::ReadError::Kind::Ambiguous);
  }
  EXPECT_EQ(zelbase::readEither<std::vector<Twice>>(text).fromLeft(), "read: ambiguous parse");
  // The readings still tell failure from ambiguity further on.
  EXPECT_EQ(zelbase::readEither<std::vector<Twice>>(text.substr(0, text.size() - 1)).fromLeft(), "read: no parse");
  EXPECT_TRUE(zelbase::read<std::vector<Twice>>("[]").empty());

  const auto all = zelbase::reads<std::vector<Twice>>(0, "[T 1,T 2,T 3]");
  // reads lists every reading: 2^3 = 8 for three elements, 2 * 2 = 4 for the pair.
  EXPECT_EQ(all.size(), 8u);
  const auto pairs = zelbase::reads<std::pair<Twice, Twice>>(0, "((T 1),(T 2))");
  EXPECT_EQ(pairs.size(), 4u);
}

}  // namespace
