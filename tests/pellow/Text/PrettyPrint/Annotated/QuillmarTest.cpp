// Layout, rendering and the algebra of annotated documents.

#include "pellow/Text/PrettyPrint/Annotated/Quillmar.hpp"

#include <gtest/gtest.h>

#include <gmpxx.h>

#include <random>
#include <string>
#include <vector>

namespace Q = pellow::Text::PrettyPrint::Annotated::Quillmar;
using Q::Doc;

namespace {

using D = Doc<>;
// Short alias for a plain text document built from a C string, which keeps the case table below
// readable.
D t(const char* s) { return Q::text(s); }
// Turns each character of the string into its own one-character text item, so "ab" gives the two
// items a and b; the separator and fill cases use these as their smallest breakable items.
std::vector<D> words(const std::string& s) {
  std::vector<D> out;
  for (char c : s) out.push_back(Q::text(std::string(1, c)));
  return out;
}
// Packs mode, line width and ribbons into a Style and renders with it, so each table row can
// choose all three.
template <class A>
std::string renderWith(const Doc<A>& d, std::int64_t width, float ribbons, Q::Mode mode) {
  return Q::renderStyle(Q::Style{mode, width, ribbons}, d);
}

// One worked example: a document, the page settings it is laid out under, and the exact text
// expected, newlines and indentation included.
struct Case {
  const char* name;
  Doc<int> doc;
  std::int64_t width;
  float ribbons;
  Q::Mode mode;
  std::string expected;
};

// Cases are grouped as composition, separators and fill, layout selection, printing modes and
// code-point widths; each expected string is the full rendered output.
TEST(QuillmarLayout, WorkedExamples) {
  using Q::above;
  using Q::aboveNoOverlap;
  using Q::beside;
  using Q::besideSpace;
  using Q::nest;
  // Single-letter names for the four modes keep each row on one line.
  const auto P = Q::PageMode;
  const auto Z = Q::ZigZagMode;
  const auto L = Q::LeftMode;
  const auto O = Q::OneLineMode;
  // Both documents span two lines and have no one-line layout, so a sep that contains either must
  // break: sep [twoLines, c] renders as "a\nb\nc".
  D twoLines = above(t("a"), t("b"));
  D noOneLine = above(t("x"), t("y"));
  // Worked numbers: in "above overlaps", "hi" ends at column 2 and the nest starts "there" at
  // column 5, so $$ joins them onto one line with three spaces. In "fsep default ribbons", the
  // ribbon is 7 / 1.5 = 4.67, rounded to 5, so "a b c" (5 wide) fits but "a b c d" (7) does not.
  // With one ribbon it is 7, and "a b c d" fits exactly.
  std::vector<Case> cases = {
      // compositions and the overlap rule of $$
      {"above overlaps", above(t("hi"), nest(5, t("there"))), 100, 1.5f, P, "hi   there"},
      {"above no room", above(t("hi"), nest(2, t("x"))), 100, 1.5f, P, "hi\n  x"},
      {"aboveNoOverlap", aboveNoOverlap(t("hi"), nest(5, t("there"))), 100, 1.5f, P, "hi\n     there"},
      {"besideSpace drops nest", besideSpace(t("a"), nest(4, t("b"))), 100, 1.5f, P, "a b"},
      {"empty beside keeps nest", beside(Q::empty(), nest(4, t("x"))), 100, 1.5f, P, "    x"},
      {"empty text is a line", above(t(""), nest(2, t("x"))), 100, 1.5f, P, "  x"},
      {"annotation has no width", above(Q::annotate(1, t("ab")), nest(3, t("c"))), 100, 1.5f, P, "ab c"},
      {"hsep skips empty", Q::hsep(std::vector<D>{t("a"), Q::empty(), t("b")}), 100, 1.5f, P, "a b"},
      {"vcat skips empty", Q::vcat(std::vector<D>{Q::empty(), t("x")}), 100, 1.5f, P, "x"},
      {"parens empty", Q::parens(Q::empty()), 100, 1.5f, P, "()"},
      {"quotes", Q::quotes(t("x")), 100, 1.5f, P, "'x'"},
      {"doubleQuotes empty", Q::doubleQuotes(Q::empty()), 100, 1.5f, P, "\"\""},
      {"sizedText", beside(Q::sizedText(2, "abcd"), t("x")), 100, 1.5f, P, "abcdx"},
      {"annotate nest inside", Q::annotate(1, nest(4, t("x"))), 100, 1.5f, P, "x"},
      {"nest annotate", nest(4, Q::annotate(1, t("x"))), 100, 1.5f, P, "    x"},
      {"int", Q::int_(-5), 100, 1.5f, P, "-5"},
      {"float", Q::float_(-1.5f), 100, 1.5f, P, "-1.5"},
      {"rational", Q::rational(mpq_class(-1, 2)), 100, 1.5f, P, "(-1) % 2"},
      // separators and fill
      {"sep empty", Q::sep(std::vector<D>{}), 100, 1.5f, P, ""},
      {"sep one", Q::sep(std::vector<D>{twoLines}), 100, 1.5f, P, "a\nb"},
      {"sep fits", Q::sep(words("ab")), 80, 1.5f, P, "a b"},
      {"sep breaks", Q::sep(words("ab")), 2, 1.5f, P, "a\nb"},
      {"cat fits", Q::cat(words("ab")), 80, 1.5f, P, "ab"},
      {"cat breaks", Q::cat(words("ab")), 1, 1.0f, P, "a\nb"},
      {"sep two-line first", Q::sep(std::vector<D>{twoLines, t("c")}), 100, 1.5f, P, "a\nb\nc"},
      {"sep no one-line later", Q::sep(std::vector<D>{t("a"), noOneLine}), 100, 1.5f, P, "a\nx\ny"},
      {"fsep one ribbon", Q::fsep(words("abcdefghij")), 7, 1.0f, P, "a b c d\ne f g h\ni j"},
      {"fsep default ribbons", Q::fsep(words("abcdefghij")), 7, 1.5f, P, "a b c\nd e f\ng h i\nj"},
      {"fsep skips empty", Q::fsep(std::vector<D>{t("a"), Q::empty(), t("b")}), 100, 1.5f, P, "a b"},
      {"fcat", Q::fcat(words("abcdef")), 4, 1.0f, P, "abcd\nef"},
      {"hang fits", Q::hang(t("ab"), 4, t("c")), 100, 1.5f, P, "ab c"},
      {"hang broken", Q::hang(t("ab"), 4, t("c")), 3, 1.0f, P, "ab  c"},
      {"brackets fsep", Q::brackets(Q::fsep(Q::punctuate(Q::comma(), words("abcdefgh")))), 10, 1.0f, P,
       "[a, b, c,\n d, e, f,\n g, h]"},
      // layout selection
      {"ribbon limits text", Q::sep(std::vector<D>{t("aaaa"), t("bbbb")}), 100, 20.0f, P, "aaaa\nbbbb"},
      {"indent does not count in ribbon", nest(40, Q::sep(std::vector<D>{t(std::string(29, 'a').c_str()), t(std::string(30, 'b').c_str())})),
       100, 1.5f, P, std::string(40, ' ') + std::string(29, 'a') + " " + std::string(30, 'b')},
      {"exact width fits", Q::sep(std::vector<D>{t("aa"), t("bb")}), 5, 1.0f, P, "aa bb"},
      {"one over breaks", Q::sep(std::vector<D>{t("aa"), t("bbb")}), 5, 1.0f, P, "aa\nbbb"},
      {"short first line fits", Q::sep(std::vector<D>{t("a"), above(t("b"), t(std::string(50, 'c').c_str()))}), 10, 1.0f, P,
       "a\nb\n" + std::string(50, 'c')},
      {"zero-width text uses no width", Q::sep(std::vector<D>{Q::zeroWidthText("<b>"), t("aa"), t("bb")}), 6, 1.0f, P, "<b> aa bb"},
      {"zigzag line past the length", Q::sep(std::vector<D>{t("aaaa"), t("bbbb")}), 5, 0.5f, Z, "aaaa bbbb"},
      // printing
      {"empty", Q::empty(), 100, 1.5f, P, ""},
      {"trailing empty line", above(t("a"), t("")), 100, 1.5f, P, "a\n"},
      {"nest", nest(4, t("x")), 100, 1.5f, P, "    x"},
      {"negative nest", nest(-3, t("x")), 100, 1.5f, P, "x"},
      {"left mode", aboveNoOverlap(t("a"), nest(4, t("b"))), 100, 1.5f, L, "a\nb"},
      {"left mode takes first", Q::sep(words("ab")), 1, 1.0f, L, "a b"},
      {"one-line mode", aboveNoOverlap(t("a"), nest(4, t("b"))), 100, 1.5f, O, "a b"},
      {"one-line mode second alternative", Q::sep(words("ab")), 100, 1.5f, O, "a b"},
      {"zigzag deep line", aboveNoOverlap(t("a"), nest(40, t("x"))), 100, 1.5f, Z,
       "a\n\n" + std::string(16, '/') + "\n" + std::string(24, ' ') + "x"},
      {"zigzag first line deep", nest(40, t("x")), 100, 1.5f, Z,
       "\n" + std::string(16, '/') + "\n" + std::string(24, ' ') + "x"},
      {"zigzag drift back", Q::vcat(std::vector<D>{nest(40, t("x")), nest(10, t("y"))}), 100, 1.5f, Z,
       "\n" + std::string(16, '/') + "\n" + std::string(24, ' ') + "x\n\n" + std::string(16, '\\') + "\n" +
           std::string(10, ' ') + "y"},
      // mended: markers need a positive shift; a ribbon as wide as the line gives none
      {"zigzag no shift", aboveNoOverlap(t("a"), nest(40, t("x"))), 100, 1.0f, Z, "a\n" + std::string(40, ' ') + "x"},
      {"zigzag ribbon wider than line", above(t("a"), nest(-4, t("x"))), 100, 0.5f, Z, "a\nx"},
      // mended: a negative nest under zig-zag keeps the width unlimited
      {"zigzag negative nest", nest(-5, Q::sep(words("ab"))), 100, 1.5f, Z,
       "\n" + std::string(16, '\\') + "\n" + std::string(11, ' ') + "a b"},
      // mended: ribbons that are not positive and finite give a ribbon as wide as the line
      {"zero ribbons", Q::sep(std::vector<D>{t("aa"), t("bb")}), 5, 0.0f, P, "aa bb"},
      {"negative ribbons", Q::sep(std::vector<D>{t("aa"), t("bb")}), 5, -2.0f, P, "aa bb"},
      {"nan ribbons", Q::sep(std::vector<D>{t("aa"), t("bb")}), 5, std::numeric_limits<float>::quiet_NaN(), P, "aa bb"},
      {"infinite ribbons", Q::sep(std::vector<D>{t("aa"), t("bb")}), 5, std::numeric_limits<float>::infinity(), P, "aa bb"},
      {"tiny ribbons overflow", Q::sep(std::vector<D>{t("aa"), t("bb")}), std::numeric_limits<std::int64_t>::max(), 1e-30f, P,
       "aa bb"},
      {"huge ribbons give ribbon 0", Q::sep(std::vector<D>{t("aa"), t("bb")}), 100, 1e30f, P, "aa\nbb"},
      // widths count code points
      {"utf8 width", Q::sep(std::vector<D>{t("\xC3\xA9\xC3\xA9"), t("\xE2\x82\xAC\xE2\x82\xAC")}), 5, 1.0f, P,
       "\xC3\xA9\xC3\xA9 \xE2\x82\xAC\xE2\x82\xAC"},
      {"char code point", Q::char_(U'\u00e9'), 100, 1.5f, P, "\xC3\xA9"},
  };
  // The trace names the failing row, since every row goes through the same assertion.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(renderWith(c.doc, c.width, c.ribbons, c.mode), c.expected);
  }
}

TEST(QuillmarLayout, RibbonWidth) {
  // Ribbon width is the line width divided by the ribbons, rounded to the nearest whole number:
  // 100 / 1.5 = 66.67 gives 67, and 80 / 1.5 = 53.33 gives 53.
  EXPECT_EQ(Q::core::ribbonWidth(100, 1.5f), 67);
  EXPECT_EQ(Q::core::ribbonWidth(80, 1.5f), 53);
  // At an exact half the rounding goes to the even neighbour: 10 / 4 = 2.5 gives 2, and 14 / 4 =
  // 3.5 gives 4.
  EXPECT_EQ(Q::core::ribbonWidth(10, 4.0f), 2);
  EXPECT_EQ(Q::core::ribbonWidth(14, 4.0f), 4);
  // One ribbon, zero, negative, NaN and infinite ribbons all give the whole line width. This
  // matches the "zero ribbons" to "infinite ribbons" rows, where "aa bb" fits a width of 5.
  EXPECT_EQ(Q::core::ribbonWidth(100, 1.0f), 100);
  EXPECT_EQ(Q::core::ribbonWidth(100, 0.0f), 100);
  EXPECT_EQ(Q::core::ribbonWidth(100, -1.0f), 100);
  EXPECT_EQ(Q::core::ribbonWidth(100, std::numeric_limits<float>::quiet_NaN()), 100);
  EXPECT_EQ(Q::core::ribbonWidth(100, std::numeric_limits<float>::infinity()), 100);
  // Half a ribbon on the largest width would double it past the int64 range; the result stays at
  // the maximum instead of overflowing.
  EXPECT_EQ(Q::core::ribbonWidth(std::numeric_limits<std::int64_t>::max(), 0.5f),
            std::numeric_limits<std::int64_t>::max());
  // Ribbons so large that the quotient rounds to nothing give a ribbon of 0, so any non-empty text
  // breaks, as in the "huge ribbons give ribbon 0" row.
  EXPECT_EQ(Q::core::ribbonWidth(100, 1e30f), 0);
  // A negative width is divided like any other: -100 / 2 gives -50, with the sign kept.
  EXPECT_EQ(Q::core::ribbonWidth(-100, 2.0f), -50);
}

}  // namespace
