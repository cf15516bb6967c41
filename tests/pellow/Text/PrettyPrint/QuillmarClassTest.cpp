// The Pretty class over plain and annotated documents, and the plain facade.

#include "pellow/Text/PrettyPrint/QuillmarClass.hpp"

#include <gtest/gtest.h>
#include <gmpxx.h>

#include <functional>
#include <string>
#include <vector>

#include "zelbase/Semigroup.hpp"
#include "zelbase/Show.hpp"
#include "pellow/Text/PrettyPrint.hpp"
#include "pellow/Text/PrettyPrint/Annotated.hpp"
#include "pellow/Text/PrettyPrint/Annotated/QuillmarClass.hpp"

namespace PC = pellow::Text::PrettyPrint::QuillmarClass;
namespace PA = pellow::Text::PrettyPrint::Annotated::QuillmarClass;
namespace Plain = pellow::Text::PrettyPrint;
namespace Ann = pellow::Text::PrettyPrint::Annotated;

namespace {

// Each case holds two deferred renderings, one through the plain Pretty class and one through the
// annotated one, plus the single text both must produce.
struct Case {
  const char* name;
  std::function<std::string()> plain;
  std::function<std::string()> annotated;
  std::string expected;
};

// Both lambdas capture x by value, so the case owns its value after this helper returns;
// prettyShow is given no level or precedence.
template <class T>
Case both(const char* name, T x, std::string expected) {
  return Case{name, [x] { return PC::prettyShow(x); }, [x] { return PA::prettyShow(x); }, std::move(expected)};
}
// Renders at prettyNormal with an explicit precedence p. p is rational, so values between integers
// can be tried: in the cases below 10 leaves "Just 3" bare, while 21/2 and 11 parenthesise it.
template <class T>
Case atPrec(const char* name, T x, mpq_class p, std::string expected) {
  return Case{name, [x, p] { return Plain::render(PC::pPrintPrec(PC::prettyNormal, p, x)); },
              [x, p] { return Ann::render(PA::pPrintPrec(PA::prettyNormal, p, x)); }, std::move(expected)};
}

TEST(PrettyClass, StandardInstances) {
  using OptI = std::optional<std::int64_t>;
  using E = zelbase::Either<std::int64_t, std::int64_t>;
  // The expected texts pin down details: a char alone prints bare, strings are quoted with
  // escapes, a vector<char> prints as a string, a negative rational numerator gets parentheses,
  // and a nested Just is parenthesised.
  std::vector<Case> cases = {
      both("unit", zelbase::unit, "()"),
      both("bool", true, "True"),
      both("ordering", zelbase::GT, "GT"),
      both("char alone", 'a', "a"),
      both("char in pair", std::pair<char, bool>{'x', true}, "(x, True)"),
      both("string", std::string("ab"), "\"ab\""),
      both("empty string", std::string(""), "\"\""),
      both("escaped string", std::string("q\"\\\n"), "\"q\\\"\\\\\\n\""),
      both("chars as list", std::vector<char>{'a', 'b'}, "\"ab\""),
      both("int", std::int64_t{-3}, "-3"),
      both("unsigned", std::uint64_t{18446744073709551615u}, "18446744073709551615"),
      both("integer", mpz_class("-1180591620717411303424"), "-1180591620717411303424"),
      both("float", -1.5f, "-1.5"),
      both("double", 0.1, "0.1"),
      both("rational", mpq_class(-1, 2), "(-1) % 2"),
      both("just negative", OptI(-3), "Just -3"),
      both("just negative double", std::optional<double>(-2.5), "Just -2.5"),
      both("just just", std::optional<OptI>(OptI(3)), "Just (Just 3)"),
      atPrec("just just at 11", std::optional<OptI>(OptI(3)), 11, "(Just (Just 3))"),
      atPrec("just at 10", OptI(3), 10, "Just 3"),
      atPrec("just at 21/2", OptI(3), mpq_class(21, 2), "(Just 3)"),
      both("just nothing", std::optional<OptI>(OptI()), "Just Nothing"),
      atPrec("just nothing at 11", std::optional<OptI>(OptI()), 11, "(Just Nothing)"),
      atPrec("nothing at 11", OptI(), 11, "Nothing"),
      both("just string", std::optional<std::string>("ab"), "Just \"ab\""),
      both("just list", std::optional<std::vector<std::int64_t>>(std::vector<std::int64_t>{1, 2}), "Just [1, 2]"),
      both("just pair", std::optional<std::pair<int, int>>(std::pair<int, int>{1, 2}), "Just (1, 2)"),
      both("left right", zelbase::Either<E, int>(zelbase::Left(E(zelbase::Right(std::int64_t{1})))), "Left (Right 1)"),
      both("empty list", std::vector<std::int64_t>{}, "[]"),
      both("list of lists", std::vector<std::vector<int>>{{1, 2}, {3}}, "[[1, 2], [3]]"),
      both("list of strings", std::vector<std::string>{"ab", "c"}, "[\"ab\", \"c\"]"),
      both("list of optionals", std::vector<std::optional<bool>>{std::nullopt, true}, "[Nothing, Just True]"),
      both("triple", std::tuple<int, std::string, bool>{1, "s", false}, "(1, \"s\", False)"),
      both("eight", std::tuple<int, int, int, int, int, int, int, int>{1, 2, 3, 4, 5, 6, 7, 8},
           "(1, 2, 3, 4, 5, 6, 7, 8)"),
  };
  // SCOPED_TRACE tags every failure inside the loop with the case name, and both faces are
  // compared with the same expected text.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.plain(), c.expected);
    EXPECT_EQ(c.annotated(), c.expected);
  }
}

// Forty four-digit numbers on one line take 1 + 40*4 + 39*2 + 1 = 240 characters, so the default
// layout must break the list.
TEST(PrettyClass, LongListsFillLinesInsideTheBrackets) {
  std::vector<std::int64_t> xs;
  for (int i = 0; i < 40; ++i) xs.push_back(1000 + i);
  std::string out = PC::prettyShow(xs);
  EXPECT_EQ(out, PA::prettyShow(xs));
  std::string firstLine = out.substr(0, out.find('\n'));
  // Only an upper bound is checked for the first line, not the exact break point.
  EXPECT_LE(firstLine.size(), 67u);
  // After the first newline come a space and a '1', so continuation lines are indented one column,
  // under the first element after '['.
  EXPECT_EQ(out.substr(out.find('\n') + 1, 2), " 1");  // later lines start under the first element
  // Newlines become spaces, then all spaces are dropped from both texts below; equal results mean
  // the same items and commas in the same order, differing only in whitespace.
  std::string flat;
  for (char c : out) flat += c == '\n' ? ' ' : c;
  std::string oneLine = "[";
  for (std::size_t i = 0; i < xs.size(); ++i) oneLine += (i ? ", " : "") + std::to_string(xs[i]);
  oneLine += "]";
  // the same items, only broken differently
  std::string squeezed, expectSqueezed;
  for (char c : flat)
    if (c != ' ') squeezed += c;
  for (char c : oneLine)
    if (c != ' ') expectSqueezed += c;
  EXPECT_EQ(squeezed, expectSqueezed);
}

TEST(PrettyClass, LevelsAndHelpers) {
  // show follows the showsPrec convention: at precedence 11 the whole value is parenthesised, and
  // a negative level is parenthesised too.
  EXPECT_EQ(zelbase::show(PC::PrettyLevel{3}), "PrettyLevel 3");
  std::string s;
  zelbase::showsPrec(11, PC::PrettyLevel{3}, s);
  EXPECT_EQ(s, "(PrettyLevel 3)");
  EXPECT_EQ(zelbase::show(PC::PrettyLevel{-2}), "PrettyLevel (-2)");
  // The derived list show puts no space after commas, unlike the pretty list instance.
  EXPECT_EQ(zelbase::show(std::vector<PA::PrettyLevel>{{0}, {1}}), "[PrettyLevel 0,PrettyLevel 1]");
  // prettyNormal equals level 0, and levels order by their number.
  EXPECT_TRUE(PC::prettyNormal == PC::PrettyLevel{0});
  EXPECT_TRUE(PC::PrettyLevel{1} < PC::PrettyLevel{2});
  // another level changes nothing in the standard instances
  EXPECT_EQ(Plain::render(PC::pPrintPrec(PC::PrettyLevel{5}, 0, std::optional<int>(4))), "Just 4");
  // prettyParen adds parentheses only when its flag is true, in both faces.
  EXPECT_EQ(Plain::render(PC::prettyParen(true, Plain::text("x"))), "(x)");
  EXPECT_EQ(Ann::render(PA::prettyParen(false, Ann::text("x"))), "x");
  // the annotated instances build no annotation boundary
  auto [text, spans] = Ann::renderSpans(PA::pPrint<int>(std::vector<std::optional<int>>{1, std::nullopt}));
  EXPECT_EQ(text, "[Just 1, Nothing]");
  EXPECT_TRUE(spans.empty());
}

// A client's instance that prints more at a higher level.
struct Point {
  int x, y;
};

}  // namespace

// Specialises the class template for Point through the PrettyBase helper and supplies only
// pPrintPrec; the tests reach it through prettyShow, optional and vector.
template <>
struct PC::Pretty<Point> : PC::PrettyBase<PC::Pretty<Point>, Point> {
  // Builds "Point x y", adds "{detailed}" at any level above 0, and parenthesises when the
  // precedence exceeds 10, which gives "Just (Point 1 2)".
  static Plain::Doc pPrintPrec(PC::PrettyLevel l, const PC::Rational& p, const Point& pt) {
    Plain::Doc body = Plain::besideSpace(Plain::text("Point"), Plain::hsep({Plain::int_(pt.x), Plain::int_(pt.y)}));
    if (l.level > 0) body = Plain::besideSpace(body, Plain::text("{detailed}"));
    return PC::prettyParen(p > 10, body);
  }
};

namespace {

TEST(PrettyClass, ClientInstances) {
  EXPECT_EQ(PC::prettyShow(Point{1, 2}), "Point 1 2");
  EXPECT_EQ(PC::prettyShow(std::optional<Point>(Point{1, 2})), "Just (Point 1 2)");
  // Level 1 passed to the vector reaches each element, so the element prints its detailed form.
  EXPECT_EQ(Plain::render(PC::pPrintPrec(PC::PrettyLevel{1}, 0, std::vector<Point>{{1, 2}})), "[Point 1 2 {detailed}]");
}

// `+` joins two documents side by side, as beside does, in both faces.
TEST(PlainFacade, PlusIsBeside) {
  // b is two lines, so beside places "c" after "ab" and indents "d" by the two columns of "ab",
  // giving "abc\n  d".
  const Plain::Doc a = Plain::text("ab"), b = Plain::vcat({Plain::text("c"), Plain::text("d")});
  EXPECT_EQ(Plain::render(a + b), Plain::render(Plain::beside(a, b)));
  EXPECT_EQ(Plain::render(a + b), "abc\n  d");
  // empty() is the unit of +, leaving the other document's text unchanged.
  EXPECT_EQ(Plain::render(Plain::empty() + a), "ab");
  // An annotation changes nothing in the rendered text.
  const auto x = Ann::annotate(1, Ann::text("x")) + Ann::text("y");
  EXPECT_EQ(Ann::render(x), "xy");
}

TEST(PlainFacade, SameRenderingAsTheAnnotatedDocuments) {
  using Plain::Doc;
  // mconcat of nothing is empty, and an empty document in the middle adds no separator.
  EXPECT_TRUE(Plain::isEmpty(Plain::mconcat({})));
  EXPECT_EQ(Plain::render(Plain::mconcat({Plain::text("a"), Plain::empty(), Plain::text("b")})), "ab");
  EXPECT_TRUE(Plain::fromString("abc") == Plain::text("abc"));
  // quotes and parens still emit their delimiters around an empty document.
  EXPECT_EQ(Plain::render(Plain::quotes(Plain::empty())), "''");
  EXPECT_EQ(Plain::render(Plain::parens(Plain::empty())), "()");
  Doc d = Plain::text("d");
  // With false, maybeParens returns the document itself, which is checked by comparing the
  // underlying representations.
  EXPECT_EQ(Plain::maybeParens(false, d).unDoc().rep(), d.unDoc().rep());
  EXPECT_EQ(Plain::render(Plain::int_(-5)), "-5");
  // 1 << 70 is 1180591620717411303424, beyond any 64-bit integer.
  EXPECT_EQ(Plain::render(Plain::integer(mpz_class(1) << 70)), "1180591620717411303424");
  // Unlike the class instance for a negative rational, the positive numerator here has no
  // parentheses.
  EXPECT_EQ(Plain::render(Plain::rational(mpq_class(1, 2))), "1 % 2");
  // show of a document is its rendering, and precedence 11 adds no parentheses.
  EXPECT_EQ(zelbase::show(d), Plain::render(d));
  std::string s11;
  zelbase::showsPrec(11, d, s11);
  EXPECT_EQ(s11, "d");
  Doc fsep = Plain::fsep({Plain::text("a"), Plain::text("b"), Plain::text("c")});
  // With line length 3, "a b" fits, but appending " c" would make 5 columns, so c moves to the
  // next line.
  EXPECT_EQ(Plain::renderStyle(Plain::Style{Plain::PageMode, 3, 1.0f}, fsep), "a b\nc");
  // punctuate appends the separator to every item but the last.
  EXPECT_EQ(Plain::render(Plain::vcat(Plain::punctuate(Plain::semi(), {Plain::text("x"), Plain::text("y")}))), "x;\ny");
  EXPECT_EQ(Plain::render(Plain::hang(Plain::text("ab"), 4, Plain::text("c"))), "ab c");
  // "there" is nested to column 5, past the end of "hi", so above lets it share the line, padded
  // with three spaces; aboveNoOverlap below keeps the lines apart.
  EXPECT_EQ(Plain::render(Plain::above(Plain::text("hi"), Plain::nest(5, Plain::text("there")))), "hi   there");
  EXPECT_EQ(Plain::render(Plain::aboveNoOverlap(Plain::text("a"), Plain::char_(U'b'))), "a\nb");
  // fullRender folds each text item into the accumulated string through txtPrinter, starting from
  // an empty string. In one-line mode the line length of 1 does not force a break.
  std::string folded = Plain::fullRender(
      Plain::OneLineMode, 1, 1.0f, [](const Plain::TextDetails& t, std::string rest) { return Plain::txtPrinter(t, rest); },
      std::string(), Plain::sep({Plain::text("a"), Plain::text("b")}));
  EXPECT_EQ(folded, "a b");
  // rnf fully evaluates the document; the test only requires that it returns.
  zelbase::rnf(fsep);
  // Semigroup and Monoid
  EXPECT_EQ(Plain::render(zelbase::append(Plain::text("a"), Plain::text("b"))), "ab");
  EXPECT_TRUE(Plain::isEmpty(zelbase::mempty<Doc>()));
  EXPECT_EQ(Plain::render(zelbase::mconcat(std::vector<Doc>{Plain::text("x"), Plain::empty(), Plain::text("y")})), "xy");
  // stimes 3 appends three copies of the document.
  EXPECT_EQ(Plain::render(zelbase::stimes(3, Plain::text("ab"))), "ababab");
  EXPECT_EQ(Ann::render(zelbase::append(Ann::Doc<int>(Ann::text("p")), Ann::Doc<int>(Ann::text("q")))), "pq");
}

}  // namespace
