/*
 * Tests the internal layer beneath the public vocabulary: escaping of text, including decoding
 * UTF-8 into numeric references, the toHtml conversions, record fields and their errors, tag
 * builders, attributes and the three renderers with their helpers. It also covers the strict page
 * wrappers, deferred parts built on first use, the sharing of joined parts, and depth: very deep
 * or long fragments are rendered and freed, some on a thread with a small stack that a walk
 * recursing per level would overflow. The helpers shape and expectEscapedText state common checks
 * once.
 */
#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "zelbase/Semigroup.hpp"
#include "tessaly/Text/XHtml/Internals.hpp"
#include "tessaly/Text/XHtml/Strict.hpp"

namespace {

using namespace tessaly::Text::XHtml::Internals;
namespace S = tessaly::Text::XHtml::Strict;

// One-line rendering for the expected strings below.
std::string compactInternals(const Html& h) { return showHtmlFragment(h); }

// The text elements and tag names of a fragment's top level, for shape checks.
std::vector<std::string> shape(const Html& h) {
  // Only the top level is listed; a tag's content is not looked into.
  std::vector<std::string> out;
  for (const HtmlElement& e : h.getHtmlElements())
    out.push_back(e.isHtmlString() ? "text:" + e.htmlString() : "tag:" + markupTag(e));
  return out;
}

// ---------------------------------------------------------------------------------------
// Escaping

// Text converted by toHtml is one text element holding exactly the escaped form, whatever
// the way in (a string, a view, appended to other text).
void expectEscapedText(const std::string& in, const std::string& out) {
  // An empty expected form means toHtml must give noHtml, not an empty text element.
  const Html h = toHtml(in);
  if (out.empty()) {
    EXPECT_TRUE(isNoHtml(h));
    return;
  }
  const std::vector<HtmlElement> top = h.getHtmlElements();
  ASSERT_EQ(top.size(), 1u);
  EXPECT_EQ(top[0].htmlString(), out);
  EXPECT_EQ(compactInternals(h), out);
  // The same text given as a view must escape the same way, and joining keeps it ahead of the
  // escaped "<".
  EXPECT_EQ(compactInternals(toHtml(std::string_view(in)) + toHtml(std::string("<"))), out + "&lt;");
  std::string appended = "a";
  // appendEscaped writes after what the string already holds.
  appendEscaped(in, appended);
  EXPECT_EQ(appended, "a" + out);
}

TEST(Escaping, EverySpecialCharacterAndEveryRangeOfCodes) {
  struct Case {
    std::string in;
    std::string out;
  };
  // Only <, >, & and " get named references; the apostrophe and every other code below 128 pass
  // unchanged. Each code point from 128 up becomes its decimal number: "\xc2\x80" decodes as (0x02
  // << 6) | 0x00 = 128, giving &#128;.
  const std::vector<Case> cases = {
      {"<", "&lt;"},
      {">", "&gt;"},
      {"&", "&amp;"},
      {"\"", "&quot;"},
      {"a<b&\"", "a&lt;b&amp;&quot;"},
      {"'", "'"},  // the apostrophe is not escaped
      {"\t\n\r", "\t\n\r"},  // control characters pass
      {std::string(1, '\0'), std::string(1, '\0')},  // so does NUL
      {"\x7f", "\x7f"},  // 127 passes
      {"\xc2\x80", "&#128;"},  // the first two-byte code
      {"\xc3\xa9", "&#233;"},  // é
      {"\xdf\xbf", "&#2047;"},  // the last two-byte code
      {"\xe0\xa0\x80", "&#2048;"},  // the first three-byte code
      {"\xe2\x82\xac", "&#8364;"},  // €
      {"\xef\xbf\xbf", "&#65535;"},  // the last three-byte code
      {"\xf0\x90\x80\x80", "&#65536;"},  // the first four-byte code
      {"\xf0\x9f\x98\x80", "&#128512;"},  // an emoji
      {"\xf4\x8f\xbf\xbf", "&#1114111;"},  // the last code point
      {"x\xc3\xa9<y", "x&#233;&lt;y"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    // stringToHtmlString gives the escaped string directly; expectEscapedText checks the fragment
    // paths.
    EXPECT_EQ(stringToHtmlString(c.in), c.out);
    expectEscapedText(c.in, c.out);
  }
  // fixChar escapes a single code point by the same rules.
  EXPECT_EQ(fixChar(U'<'), "&lt;");
  EXPECT_EQ(fixChar(233), "&#233;");
  EXPECT_EQ(fixChar(127), "\x7f");
  EXPECT_EQ(fixChar(0x10FFFF), "&#1114111;");
}

TEST(Escaping, EachInvalidUtf8ByteBecomesTheReplacementCharacter) {
  struct Case {
    std::string in;
    std::string out;
  };
  // A malformed byte becomes &#65533; and the next byte is read afresh, so in "\xc3a" the a
  // survives. Overlong forms, surrogates, values past the last code point and five-byte leads give
  // one replacement per byte.
  const std::vector<Case> cases = {
      {"\x80", "&#65533;"},  // a stray continuation byte
      {"\xbf"
       "a",
       "&#65533;a"},
      {"\xc3", "&#65533;"},  // truncated at the end
      {"\xc3"
       "a",
       "&#65533;a"},  // missing continuation
      {"\xe2\x82", "&#65533;&#65533;"},  // truncated three-byte sequence
      {"\xc0\xaf", "&#65533;&#65533;"},  // overlong "/"
      {"\xe0\x80\xaf", "&#65533;&#65533;&#65533;"},  // overlong three-byte form
      {"\xed\xa0\x80", "&#65533;&#65533;&#65533;"},  // a surrogate
      {"\xf4\x90\x80\x80", "&#65533;&#65533;&#65533;&#65533;"},  // above U+10FFFF
      {"\xf8\x88\x80\x80\x80", "&#65533;&#65533;&#65533;&#65533;&#65533;"},
      {"\xff<", "&#65533;&lt;"},
  };
  for (const Case& c : cases) {
    // The inputs hold bytes that do not print, so the trace uses gtest's escaped form of them.
    SCOPED_TRACE(testing::PrintToString(c.in));
    EXPECT_EQ(stringToHtmlString(c.in), c.out);
    expectEscapedText(c.in, c.out);
  }
  // Code points that are not characters, given directly.
  EXPECT_EQ(fixChar(0xD800), "&#65533;");
  EXPECT_EQ(fixChar(0x110000), "&#65533;");
}

// The text of an escaped element is made once and stays where it is.
TEST(Escaping, EscapedTextIsOneStableString) {
  // 100 copies of "<" become 100 of "&lt;", 400 characters.
  const HtmlElement e = toHtml(std::string(100, '<')).getHtmlElements()[0];
  const std::string& first = e.htmlString();
  EXPECT_EQ(first.size(), 400u);
  // The same address on a second call and in a copy shows the text is stored once and shared, not
  // rebuilt per call.
  EXPECT_EQ(&e.htmlString(), &first);
  const HtmlElement copy = e;
  EXPECT_EQ(&copy.htmlString(), &first);
  EXPECT_EQ(compactInternals(Html(e)), first);
}

TEST(Escaping, OutputIsAlwaysAscii) {
  std::string all;
  // All 256 byte values in order, valid UTF-8 or not.
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  // Every escaped byte is below 128.
  for (char c : stringToHtmlString(all)) EXPECT_LT(static_cast<unsigned char>(c), 128);
  EXPECT_EQ(compactInternals(toHtml(all)), stringToHtmlString(all));
}

// ---------------------------------------------------------------------------------------
// Conversion interface

TEST(Conversion, StringsCharactersListsAndOptionals) {
  // Empty text gives noHtml, whether escaped or raw.
  EXPECT_TRUE(isNoHtml(toHtml(std::string())));
  EXPECT_TRUE(isNoHtml(primHtml("")));
  EXPECT_EQ(shape(toHtml(std::string("a<b&\""))), std::vector<std::string>{"text:a&lt;b&amp;&quot;"});
  EXPECT_EQ(shape(toHtml("lit")), std::vector<std::string>{"text:lit"});
  EXPECT_EQ(shape(toHtml(std::string_view("v"))), std::vector<std::string>{"text:v"});
  // A char or a char32_t is one escaped character; 233 becomes &#233;.
  EXPECT_EQ(shape(toHtml('<')), std::vector<std::string>{"text:&lt;"});
  EXPECT_EQ(shape(toHtml(char32_t{233})), std::vector<std::string>{"text:&#233;"});
  // A vector of characters is text: one element for the whole vector, not one per character.
  EXPECT_EQ(shape(toHtml(std::vector<char32_t>{U'a', 233})), std::vector<std::string>{"text:a&#233;"});
  EXPECT_EQ(shape(toHtml(std::vector<char>{'a', '&'})), std::vector<std::string>{"text:a&amp;"});
  // primHtml keeps markup as written.
  EXPECT_EQ(shape(primHtml("<b>")), std::vector<std::string>{"text:<b>"});
  // A list of strings: one text element per non-empty string.
  EXPECT_EQ(shape(toHtml(std::vector<std::string>{"a", "", "b"})),
            (std::vector<std::string>{"text:a", "text:b"}));
  // An empty optional gives nothing; a filled one converts its value.
  EXPECT_TRUE(isNoHtml(toHtml(std::optional<std::string>())));
  EXPECT_EQ(shape(toHtml(std::optional<std::string>("x"))), std::vector<std::string>{"text:x"});
  // A list of fragments is their concatenation.
  EXPECT_EQ(shape(toHtml(std::vector<Html>{tag("p", noHtml), primHtml("t"), itag("br")})),
            (std::vector<std::string>{"tag:p", "text:t", "tag:br"}));
  // Nested lists flatten, and their grouping is lost.
  EXPECT_EQ(shape(toHtml(std::vector<std::vector<std::string>>{{"a"}, {"b", "c"}})),
            (std::vector<std::string>{"text:a", "text:b", "text:c"}));
}

TEST(Conversion, AppendAndConcatKeepOrder) {
  // appendHtml converts each side and keeps them in order; two empty strings give nothing.
  EXPECT_EQ(shape(appendHtml(std::string("s"), tag("p", noHtml))), (std::vector<std::string>{"text:s", "tag:p"}));
  EXPECT_TRUE(isNoHtml(appendHtml(std::string(), std::string())));
  EXPECT_EQ(shape(concatHtml(std::vector<std::string>{"x", "y"})), (std::vector<std::string>{"text:x", "text:y"}));
  EXPECT_EQ(shape(primHtml("a") + primHtml("b") + primHtml("c")),
            (std::vector<std::string>{"text:a", "text:b", "text:c"}));
  const Html h = primHtml("a");
  // Joining with noHtml returns the other operand itself, not a new node.
  EXPECT_TRUE((h + noHtml).sameObject(h));
  EXPECT_TRUE((noHtml + h).sameObject(h));
  // The combining interface concatenates too.
  EXPECT_EQ(compactInternals(zelbase::append(primHtml("1"), primHtml("2"))), "12");
  EXPECT_EQ(compactInternals(zelbase::mconcat(std::vector<Html>{primHtml("1"), noHtml, primHtml("2"), primHtml("3")})), "123");
  EXPECT_TRUE(isNoHtml(zelbase::mempty<Html>()));
}

TEST(Conversion, NestAppliesTheBuilderToConvertedContent) {
  // nest converts the content first, escaping "a&b", then applies the builder.
  const Html h = nest([](const Html& c) { return tag("em", c); }, std::string("a&b"));
  EXPECT_EQ(compactInternals(h), "<em>a&amp;b</em>");
  const TagBuilder p("p");
  // A TagBuilder is callable and converts what it is given, so "x<" is escaped.
  EXPECT_EQ(compactInternals(p("x<")), "<p>x&lt;</p>");
  EXPECT_EQ(compactInternals(nest(p, std::vector<std::string>{"a", "b"})), "<p>ab</p>");
}

// ---------------------------------------------------------------------------------------
// Fields

TEST(Fields, TagFieldsAndTheMissingFieldError) {
  // markupTag, markupAttrs and markupContent read a tag's fields.
  const HtmlElement t = HtmlTag("p", {HtmlAttr("a", "1")}, primHtml("x"));
  EXPECT_EQ(markupTag(t), "p");
  EXPECT_EQ(markupAttrs(t), (HtmlAttrs{HtmlAttr("a", "1")}));
  EXPECT_EQ(compactInternals(markupContent(t)), "x");
  const HtmlElement s = HtmlString("txt");
  EXPECT_EQ(s.htmlString(), "txt");
  struct Case {
    const char* field;
    std::function<void()> call;
  };
  // On a text element each field read throws, with a message naming the field.
  const std::vector<Case> cases = {
      {"markupTag", [&] { (void)markupTag(s); }},
      {"markupAttrs", [&] { (void)markupAttrs(s); }},
      {"markupContent", [&] { (void)markupContent(s); }},
  };
  for (const Case& c : cases) {
    try {
      c.call();
      // Reached only if the call did not throw.
      ADD_FAILURE() << c.field;
    } catch (const zelbase::Error& e) {
      EXPECT_EQ(std::string(e.what()), std::string("No match in record selector ") + c.field);
    }
  }
}

// ---------------------------------------------------------------------------------------
// Builders

// Tags keep what their builder shares with them after the builder is gone, whether the
// builder is one of the program's own or a copy of a vocabulary builder.
TEST(Builders, TagsOutliveTheirBuilders) {
  Html made;
  {
    // The builders live only in this block; made is rendered after they are destroyed.
    const TagBuilder b("b", {HtmlAttr("k", "v")});
    // withAttrs on a builder makes a new builder with both lists, while b keeps only k.
    const TagBuilder more = withAttrs(b, {HtmlAttr("m", "n")});
    made = b(primHtml("x")) + more(primHtml("y"));
  }
  EXPECT_EQ(compactInternals(made), "<b k=\"v\">x</b><b k=\"v\" m=\"n\">y</b>");
  Html cells;
  {
    // A copy of the vocabulary builder, which is then moved from and assigned back.
    TagBuilder td = S::td;
    TagBuilder moved = std::move(td);
    cells = moved(primHtml("c"));
    // Assignment gives the moved-from builder a value again, and it must then build like the
    // original.
    td = moved;
    cells = cells + td(primHtml("d"));
    const TagBuilder bordered = withAttrs(moved, {HtmlAttr("border", "1")});
    cells = cells + bordered(noHtml);
  }
  // S::td is untouched by the copies and the bordered builder: it keeps the name "td" and no
  // attributes.
  EXPECT_EQ(compactInternals(cells + S::td(primHtml("e"))), "<td>c</td><td>d</td><td border=\"1\"></td><td>e</td>");
  EXPECT_EQ(markupTag(cells.getHtmlElements()[0]), "td");
  EXPECT_EQ(S::td.name(), "td");
  EXPECT_TRUE(S::td.attrs().empty());
}

// ---------------------------------------------------------------------------------------
// Attributes

TEST(Attributes, Constructors) {
  EXPECT_EQ(strAttr("title", "x>y"), HtmlAttr("title", "x&gt;y"));
  // intAttr writes the decimal form; both ends of the 64-bit range come out exactly, including the
  // minimum, which has no positive counterpart.
  EXPECT_EQ(intAttr("border", -1), HtmlAttr("border", "-1"));
  EXPECT_EQ(intAttr("n", INT64_MIN), HtmlAttr("n", "-9223372036854775808"));
  EXPECT_EQ(intAttr("n", INT64_MAX), HtmlAttr("n", "9223372036854775807"));
  EXPECT_EQ(emptyAttr("checked"), HtmlAttr("checked", "checked"));
  // htmlAttrPair gives the name and value as stored.
  EXPECT_EQ(htmlAttrPair(HtmlAttr("a", "b")), (std::pair<std::string, std::string>("a", "b")));
}

TEST(Attributes, AddedToTopLevelTagsOnlyInOrder) {
  // Adding attributes to nothing gives nothing.
  EXPECT_TRUE(isNoHtml(withAttrs(noHtml, {HtmlAttr("a", "1")})));
  // Attributes added in two steps keep their order.
  const Html p = withAttrs(withAttrs(tag("p", noHtml), {HtmlAttr("a", "1")}), {HtmlAttr("b", "2")});
  EXPECT_EQ(compactInternals(p), "<p a=\"1\" b=\"2\"></p>");
  const Html mixed = tag("i", tag("b", noHtml)) + primHtml("t") + itag("hr");
  // Attributes go onto every top-level tag and skip text; the nested b is not touched.
  EXPECT_EQ(compactInternals(withAttrs(mixed, {HtmlAttr("x", "y")})), "<i x=\"y\"><b></b></i>t<hr x=\"y\" />");
  // changeAttrs applies the function to each top-level tag's list, so clearing them removes x from
  // both i and hr.
  EXPECT_EQ(compactInternals(changeAttrs(withAttrs(mixed, {HtmlAttr("x", "y")}), [](const HtmlAttrs&) { return HtmlAttrs{}; })),
            "<i><b></b></i>t<hr />");
  // changeAttrs strips only the top level.
  const Html nested = withAttrs(tag("div", withAttrs(tag("p", noHtml), {HtmlAttr("k", "v")})), {HtmlAttr("d", "1")});
  EXPECT_EQ(compactInternals(changeAttrs(nested, [](const HtmlAttrs&) { return HtmlAttrs{}; })), "<div><p k=\"v\"></p></div>");
}

TEST(Attributes, OnBuildersAndFunctions) {
  const TagBuilder table("table");
  // Each withAttrs gives a new builder, and table itself keeps no attributes.
  const TagBuilder bordered = withAttrs(withAttrs(table, {HtmlAttr("border", "1")}), {HtmlAttr("id", "t")});
  EXPECT_EQ(compactInternals(bordered(std::string("x"))), "<table border=\"1\" id=\"t\">x</table>");
  EXPECT_EQ(compactInternals(table(noHtml)), "<table></table>");  // the original builder is unchanged

  // Any function whose result takes attributes: applied first, then the attributes.
  int calls = 0;
  // calls counts how often the wrapped function runs.
  auto twoCells = [&calls](const Html& c) {
    ++calls;
    return tag("td", c) + tag("td", c);
  };
  auto withClass = withAttrs(twoCells, {HtmlAttr("class", "k")});
  // Wrapping does not call the function; it runs only when the result is applied.
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(compactInternals(withClass(primHtml("v"))), "<td class=\"k\">v</td><td class=\"k\">v</td>");
  // changeAttrs on a wrapped function sees the class already added and appends z after it.
  auto rewritten = changeAttrs(withClass, [](const HtmlAttrs& as) {
    HtmlAttrs r = as;
    r.push_back(HtmlAttr("z", "1"));
    return r;
  });
  EXPECT_EQ(compactInternals(rewritten(noHtml)), "<td class=\"k\" z=\"1\"></td><td class=\"k\" z=\"1\"></td>");
  // One call per application: withClass once and rewritten once.
  EXPECT_EQ(calls, 2);
}

TEST(Attributes, TextForms) {
  // The text form shows the value in quotes with a backslash before an inner quote.
  EXPECT_EQ(zelbase::show(HtmlAttr("a", "x\"y")), "a=\"x\\\"y\"");
  // The value is read as UTF-8, so its last two bytes give one decimal escape, 233; control codes
  // use short names, and \& separates an escape from a following digit that would otherwise join
  // its number.
  EXPECT_EQ(zelbase::show(HtmlAttr("b",
                                   "\\\n\x01\x7f\xc3\xa9"
                                   "1")),
            "b=\"\\\\\\n\\SOH\\DEL\\233\\&1\"");
  // \SO followed by H would read as \SOH, so \& is placed between them.
  EXPECT_EQ(zelbase::show(HtmlAttr("c", "\x0eH")), "c=\"\\SO\\&H\"");
  std::string list;
  const HtmlAttrs attrs{HtmlAttr("a", "1"), HtmlAttr("b", "2")};
  // Attributes in list form are bracketed and comma-separated.
  zelbase::showList(attrs.begin(), attrs.end(), list);
  EXPECT_EQ(list, "[a=\"1\",b=\"2\"]");
}

// ---------------------------------------------------------------------------------------
// Renderers: the worked examples, in the three renderers

struct RenderCase {
  const char* name;
  Html html;
  // With the next two fields, the expected outputs of the compact, indenting and pretty renderers.
  std::string compactInternals;
  std::string indenting;
  std::string pretty;
};

TEST(Rendering, WorkedExamples) {
  const Html aHref = withAttrs(tag("a", noHtml), {strAttr("href", "x&y")});
  const Html two = withAttrs(tag("a", noHtml), {HtmlAttr("p", "1"), HtmlAttr("q", "2")});
  // From these rows: the indenting renderer breaks lines inside tags, before >, so no whitespace
  // enters the text, and the pretty renderer puts each tag and text on its own line with content
  // indented by three. itag self-closes only names on the empty-tag list, so BR and p give an open
  // and close pair, and a br given content is an ordinary tag. In pretty form only the first line
  // of a text is indented.
  const std::vector<RenderCase> cases = {
      {"p", tag("p", primHtml("hi")), "<p>hi</p>", "<p\n>hi</p\n>", "<p>\n   hi\n</p>\n"},
      {"body p", tag("body", tag("p", primHtml("x"))), "<body><p>x</p></body>",
       "<body\n><p\n  >x</p\n  ></body\n>", "<body>\n   <p>\n      x\n   </p>\n</body>\n"},
      {"br", itag("br"), "<br />", "<br\n />", "<br />\n"},
      {"BR", itag("BR"), "<BR></BR>", "<BR\n></BR\n>", "<BR>\n</BR>\n"},
      {"br with content", tag("br", primHtml("x")), "<br>x</br>", "<br\n>x</br\n>", "<br>\n   x\n</br>\n"},
      {"itag p", itag("p"), "<p></p>", "<p\n></p\n>", "<p>\n</p>\n"},
      {"href", aHref, "<a href=\"x&amp;y\"></a>", "<a href=\"x&amp;y\"\n></a\n>", "<a href=\"x&amp;y\">\n</a>\n"},
      {"two attributes", two, "<a p=\"1\" q=\"2\"></a>", "<a p=\"1\" q=\"2\"\n></a\n>", "<a p=\"1\" q=\"2\">\n</a>\n"},
      {"siblings", tag("i", noHtml) + primHtml("t") + itag("hr"), "<i></i>t<hr />", "<i\n></i\n>t<hr\n />",
       "<i>\n</i>\nt\n<hr />\n"},
      {"text with a newline", tag("pre", primHtml("a\nb")), "<pre>a\nb</pre>", "<pre\n>a\nb</pre\n>",
       "<pre>\n   a\nb\n</pre>\n"},
      {"empty", noHtml, "", "", ""},
  };
  for (const RenderCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(showHtmlFragment(c.html), c.compactInternals);
    EXPECT_EQ(renderHtmlFragment(c.html), c.indenting);
    EXPECT_EQ(prettyHtmlFragment(c.html), c.pretty);
  }
}

TEST(Rendering, ElementRenderersAndTags) {
  const HtmlElement e = HtmlTag("p", {}, primHtml("hi"));
  std::string out = "[";
  // showHtml_ appends one element to the given string.
  showHtml_(e, out);
  out += "]";
  EXPECT_EQ(out, "[<p>hi</p>]");
  out.clear();
  // Indentation 10 is one tab of 8 and two blanks.
  renderHtml_(10, e, out);
  EXPECT_EQ(out, "<p\n\t  >hi</p\n\t  >");
  out.clear();
  // Indentation -1 writes no tabs and seven blanks, the same as nl(-1) below.
  renderHtml_(-1, HtmlTag("b", {}, noHtml), out);
  EXPECT_EQ(out, "<b\n       ></b\n       >");
  // prettyHtml_ returns the lines without their newlines.
  EXPECT_EQ(prettyHtml_(e), (std::vector<std::string>{"<p>", "   hi", "</p>"}));
  EXPECT_EQ(prettyHtml_(HtmlTag("br", {}, noHtml)), std::vector<std::string>{"<br />"});

  // nl writes a newline, then indentation divided by 8 in tabs and the remainder in blanks, both
  // taken with floor division.
  EXPECT_EQ(nl(0), "\n");
  EXPECT_EQ(nl(8), "\n\t");
  EXPECT_EQ(nl(10), "\n\t  ");
  EXPECT_EQ(nl(16), "\n\t\t");
  EXPECT_EQ(nl(-1), "\n       ");
  EXPECT_EQ(nl(-9), "\n       ");  // -9 = 8 * (-2) + 7: no tabs, seven blanks
  out.clear();
  // The flag selects the self-closing " />" ending; the given whitespace goes after the attributes
  // and before that ending, and renderEndTag puts its whitespace just before >.
  renderTag(true, "img", {HtmlAttr("src", "s")}, "WS", out);
  renderEndTag("x", "ws", out);
  EXPECT_EQ(out, "<img src=\"s\"WS /></xws>");
  // Each listed name must be recognised and rendered self-closing.
  for (std::string_view name : validHtmlITags) {
    EXPECT_TRUE(isValidHtmlITag(name)) << name;
    EXPECT_EQ(compactInternals(itag(std::string(name))), "<" + std::string(name) + " />");
  }
  // Matching is exact and case-sensitive, so near names and other tags are rejected.
  for (std::string_view other : {"", "a", "Br", "brr", "basefonts", "imgs", "p", "span", "script"})
    EXPECT_FALSE(isValidHtmlITag(other)) << other;
  // The list holds exactly 13 names.
  EXPECT_EQ(validHtmlITags.size(), 13u);
}

TEST(Rendering, NegativeIndentationUsesFloorDivision) {
  std::string out;
  // INT64_MIN is a multiple of 8, so floor division gives a negative tab count, of which none are
  // written, and no blanks; the child two deeper gets two blanks.
  renderHtml_(INT64_MIN, HtmlTag("a", {}, tag("b", noHtml)), out);
  EXPECT_EQ(out,
            "<a\n>"
            "<b\n  ></b\n  >"
            "</a\n>");
}

TEST(Rendering, PrettyRemovesNewlinesFromTags) {
  // Pretty rendering drops newlines from names and attribute values, so each tag stays on one
  // line.
  const Html h = withAttrs(tag("x\ny", noHtml), {HtmlAttr("v", "1\n2")});
  EXPECT_EQ(prettyHtmlFragment(h), "<xy v=\"12\">\n</xy>\n");
}

TEST(Rendering, TextFormIsTheIndentingRendering) {
  const Html h = tag("b", primHtml("x")) + primHtml("y");
  // show uses the indenting renderer.
  EXPECT_EQ(zelbase::show(h), "<b\n>x</b\n>y");
  std::string list;
  const std::vector<Html> hs{h, tag("i", noHtml)};
  // The list form joins the renderings with nothing between them.
  zelbase::showList(hs.begin(), hs.end(), list);
  EXPECT_EQ(list, "<b\n>x</b\n>y<i\n></i\n>");
}

// ---------------------------------------------------------------------------------------
// Pages

TEST(Pages, StrictPagesOfNothing) {
  const std::string decl =
      "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" "
      "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">";
  // docType is the strict declaration used by the page renderers below.
  EXPECT_EQ(S::docType, decl);
  const std::string root = "<html xmlns=\"http://www.w3.org/1999/xhtml\"";
  // showHtml puts the declaration right before the html root with its namespace; renderHtml and
  // prettyHtml add a newline after it and one at the end.
  EXPECT_EQ(S::showHtml(noHtml), decl + root + "></html>");
  EXPECT_EQ(S::renderHtml(noHtml), decl + "\n" + root + "\n></html\n>\n");
  EXPECT_EQ(S::prettyHtml(noHtml), decl + "\n" + root + ">\n</html>\n");
  // Text content is escaped as usual inside the root.
  EXPECT_EQ(S::showHtml(std::string("a<")), decl + root + ">a&lt;</html>");
  EXPECT_EQ(S::renderHtml(tag("p", noHtml)), decl + "\n" + root + "\n><p\n  ></p\n  ></html\n>\n");
  // mkHtml gives only the root, without the declaration.
  EXPECT_EQ(showHtmlFragment(mkHtml(std::string("x"))), root + ">x</html>");
}

TEST(Pages, Language) {
  const std::string decl(S::docType);
  // The language goes into both lang and xml:lang.
  EXPECT_EQ(S::renderHtmlWithLanguage("en", noHtml),
            decl + "\n<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"en\" xml:lang=\"en\"\n></html\n>\n");
  // The language is escaped in both attributes.
  const std::string lt = S::renderHtmlWithLanguage("e<", std::string("x"));
  EXPECT_NE(lt.find("lang=\"e&lt;\" xml:lang=\"e&lt;\""), std::string::npos);
  EXPECT_NE(lt.find(">x</html"), std::string::npos);
}

// The value of an attribute made from markup is escaped, so the markup stays inside it.
TEST(Pages, MarkupAttributeIsEscaped) {
  // htmlAttr stores the indenting rendering of the markup, escaped, so its newlines stay in the
  // value.
  const HtmlAttr a = htmlAttr("title", tag("b", primHtml("x")));
  EXPECT_EQ(a.name(), "title");
  EXPECT_EQ(a.value(), "&lt;b\n&gt;x&lt;/b\n&gt;");
  const Html carrier = withAttrs(tag("span", noHtml), {a});
  // The pretty renderer drops those newlines from the value.
  EXPECT_EQ(prettyHtmlFragment(carrier), "<span title=\"&lt;b&gt;x&lt;/b&gt;\">\n</span>\n");
  // A quote in the markup cannot end the attribute.
  const HtmlAttr q = htmlAttr("t", withAttrs(tag("i", noHtml), {HtmlAttr("x", "\" onclick=\"evil")}));
  EXPECT_EQ(q.value().find('"'), std::string::npos);
  // HtmlAttr keeps the inner value as given, so the inner tag renders with x="" and a second
  // attribute, and all of it is then escaped.
  EXPECT_EQ(compactInternals(withAttrs(tag("s", noHtml), {q})),
            "<s t=\"&lt;i x=&quot;&quot; onclick=&quot;evil&quot;\n&gt;&lt;/i\n&gt;\"></s>");
}

// ---------------------------------------------------------------------------------------
// Deferred parts

TEST(Deferred, ComputedOnceWhenFirstRenderedAndErrorsSurfaceAtEachUse) {
  // calls counts builds of the deferred fragment.
  std::atomic<int> calls{0};
  const Html later = Html::lazy(zelbase::Lazy<Html>::defer([&] {
    ++calls;
    return tag("p", primHtml("late"));
  }));
  const Html page = tag("div", later + primHtml("x"));
  // Adding attributes to a deferred fragment is itself deferred, so nothing has been built yet.
  const Html withA = withAttrs(later, {HtmlAttr("k", "v")});
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(compactInternals(page), "<div><p>late</p>x</div>");
  EXPECT_EQ(compactInternals(withA), "<p k=\"v\">late</p>");
  EXPECT_EQ(prettyHtmlFragment(page), "<div>\n   <p>\n      late\n   </p>\n   x\n</div>\n");
  // Three renderings of two fragments built it only once.
  EXPECT_EQ(calls, 1);

  // Deep evaluation computes deferred parts at every depth, each once.
  std::atomic<int> deep{0};
  const Html inner = Html::lazy(zelbase::Lazy<Html>::defer([&] {
    ++deep;
    // The deferred result itself holds another deferred part.
    return tag("i", Html::lazy(zelbase::Lazy<Html>::defer([&] {
                 ++deep;
                 return primHtml("z");
               })));
  }));
  const Html outer = tag("a", tag("b", inner) + inner);
  // rnf forces both levels.
  zelbase::rnf(outer);
  EXPECT_EQ(deep, 2);
  // A second deep evaluation through a new tag builds nothing again.
  zelbase::rnf(HtmlTag("x", {}, outer));
  EXPECT_EQ(deep, 2);
  // A fragment sharing its halves 60 times over unfolds to 2^60 elements; deep evaluation
  // visits each node once.
  Html doubled = primHtml("leaf");
  // Each step puts the same fragment in both halves, so following every path would take 2^60
  // steps; rnf must finish by visiting shared nodes once.
  for (int i = 0; i < 60; ++i) doubled = tag("d", doubled) + tag("d", doubled);
  zelbase::rnf(doubled);

  // The deferred part raises when it is built.
  const Html failing = tag("div", Html::lazy(zelbase::Lazy<Html>::defer([]() -> Html { zelbase::raise("boom"); })));
  EXPECT_THROW(zelbase::rnf(failing), zelbase::Error);
  // A failure is raised again at each use, not replaced by a value.
  for (int i = 0; i < 2; ++i) EXPECT_THROW(compactInternals(failing), zelbase::Error);
  // The appending renderers keep what they wrote before the failure.
  std::string partial = "[";
  // "a" and the opening "<div>" are already in partial when the throw happens.
  EXPECT_THROW(showHtmlFragment(primHtml("a") + failing, partial), zelbase::Error);
  EXPECT_EQ(partial, "[a<div>");
  partial = "[";
  EXPECT_THROW(prettyHtmlFragment(primHtml("a") + failing, partial), zelbase::Error);
  EXPECT_EQ(partial, "[a\n<div>\n");
  // Reading the div's content forces the deferred part and throws.
  EXPECT_THROW((void)isNoHtml(markupContent(failing.getHtmlElements()[0])), zelbase::Error);
}

// ---------------------------------------------------------------------------------------
// Depth: rendering and freeing walk the tree with explicit stacks.

Html nested(int depth, const std::string& name) {
  // Wraps "core" in depth tags of the given name.
  Html h = primHtml("core");
  for (int i = 0; i < depth; ++i) h = tag(name, h);
  return h;
}

TEST(Depth, HundredThousandLevelsRenderAndFree) {
  constexpr int depth = 100000;
  std::string expected;
  for (int i = 0; i < depth; ++i) expected += "<d>";
  expected += "core";
  for (int i = 0; i < depth; ++i) expected += "</d>";
  {
    const Html h = nested(depth, "d");
    // 100000 levels must render in full.
    EXPECT_EQ(showHtmlFragment(h), expected);
    const std::string page = S::showHtml(h);
    // The page is the declaration, the root's opening tag, the body and the 7 characters of
    // "</html>".
    EXPECT_EQ(page.size(), S::docType.size() + std::string("<html xmlns=\"http://www.w3.org/1999/xhtml\">").size() +
                               expected.size() + 7);
    // However deep, the top level is one element.
    EXPECT_EQ(h.getHtmlElements().size(), 1u);
    EXPECT_FALSE(isNoHtml(h));
  }
  // A deep chain of deferred parts, each holding the next.
  Html chain = primHtml("end");
  for (int i = 0; i < depth; ++i) {
    const Html inner = chain;
    // Each deferred part returns the one before it, so rendering must resolve the whole chain down
    // to "end".
    chain = Html::lazy(zelbase::Lazy<Html>::defer([inner] { return inner; }));
  }
  EXPECT_EQ(showHtmlFragment(chain), "end");
}

// Joining refers to the parts: the elements of a + b are the very nodes of a and b, and
// neither operand changes.
TEST(Joining, PartsAreSharedNotCopied) {
  const HtmlElement x = HtmlTag("p", {}, primHtml("x"));
  const HtmlElement y = HtmlString("y");
  const Html a = Html(x);
  // b joins a new text element with the same x.
  const Html b = Html(y) + Html(x);
  const Html ab = a + b;
  const std::vector<HtmlElement> top = ab.getHtmlElements();
  ASSERT_EQ(top.size(), 3u);
  // top holds the very nodes x and y, x twice.
  EXPECT_TRUE(top[0].sameObject(x));
  EXPECT_TRUE(top[1].sameObject(y));
  EXPECT_TRUE(top[2].sameObject(x));
  EXPECT_EQ(compactInternals(a), "<p>x</p>");
  // a and b are unchanged by the join.
  EXPECT_EQ(compactInternals(b), "y<p>x</p>");
  EXPECT_EQ(compactInternals(ab + ab), "<p>x</p>y<p>x</p><p>x</p>y<p>x</p>");
  // An element is a fragment of itself, without a copy.
  EXPECT_TRUE(Html(x).getHtmlElements()[0].sameObject(x));
  // Wrapping elements in a fragment keeps the same node.
  EXPECT_TRUE(Html(std::vector<HtmlElement>{x}).getHtmlElements()[0].sameObject(x));
}

// Runs f on a thread with a small stack: a renderer that recursed per level would overflow.
void onSmallStack(const std::function<void()>& f) {
  // 1 << 20 bytes for the thread's stack.
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 1 << 20);
  pthread_t t;
  // f travels through the void* argument; pthread_join below keeps it alive until the thread
  // returns.
  auto body = [](void* arg) -> void* {
    (*static_cast<const std::function<void()>*>(arg))();
    return nullptr;
  };
  // pthread_create takes a non-const pointer; the body casts back to const and only calls f.
  ASSERT_EQ(pthread_create(&t, &attr, body, const_cast<std::function<void()>*>(&f)), 0);
  pthread_join(t, nullptr);
  pthread_attr_destroy(&attr);
}

// Fragments joined one at a time, growing to the left or to the right, nest their joins
// as deep as they are long; every walk over them is a loop, and so is freeing them.
TEST(Depth, LongChainsOfJoinsOnASmallStack) {
  constexpr int n = 100000;
  onSmallStack([&] {
    // Both start as the default, empty fragment.
    Html left, right;
    for (int i = 0; i < n; ++i) {
      // left nests its joins to the left and right to the right, each 100000 deep.
      left = left + itag("br");
      right = itag("br") + right;
    }
    std::string expected;
    for (int i = 0; i < n; ++i) expected += "<br />";
    for (const Html* h : {&left, &right}) {
      EXPECT_EQ(showHtmlFragment(*h), expected);
      // The indenting form writes "<br\n />", one character more per break; the pretty form adds
      // one newline per break.
      EXPECT_EQ(renderHtmlFragment(*h).size(), expected.size() + n);
      EXPECT_EQ(prettyHtmlFragment(*h).size(), expected.size() + n);
      EXPECT_EQ(h->getHtmlElements().size(), static_cast<std::size_t>(n));
      EXPECT_FALSE(isNoHtml(*h));
      // Each break gets a="1", six more characters.
      EXPECT_EQ(showHtmlFragment(withAttrs(*h, {HtmlAttr("a", "1")})).size(), expected.size() + 6 * n);
      // Deep evaluation, and freeing at the end of this block, must both walk the chains.
      zelbase::rnf(*h);
    }
    // A tag around a long chain, inside a long chain of tags.
    Html deep = left;
    // Each level adds "<d>", "t" and "</d>": 8 characters.
    for (int i = 0; i < 1000; ++i) deep = tag("d", deep + primHtml("t"));
    EXPECT_EQ(showHtmlFragment(deep).size(), expected.size() + 1000 * 8);
  });
}

TEST(Depth, IndentingAndLinePerTagRenderersOnASmallStack) {
  // Built outside the small-stack thread; only the rendering runs there.
  const Html deep = nested(10000, "e");
  std::size_t indentedSize = 0, prettyLines = 0;
  onSmallStack([&] {
    indentedSize = renderHtmlFragment(deep).size();
    // The pretty input is built and freed on the small stack.
    const std::string pretty = prettyHtmlFragment(nested(3000, "e"));
    for (char c : pretty) prettyLines += c == '\n';
  });
  // Level i (from 0) opens and closes at indentation 2i: "<e" nl ">" and "</e" nl ">"; the core is 4.
  std::size_t expected = 4;
  // This measures nl(2i): 2i / 8 tabs and 2i % 8 blanks, twice per level, plus 9 fixed characters.
  // For i = 5, indentation 10 gives one tab and two blanks, so that level adds 9 + 2 * 3 = 15.
  for (std::int64_t i = 0; i < 10000; ++i) expected += 9 + 2 * static_cast<std::size_t>(2 * i / 8 + 2 * i % 8);
  EXPECT_EQ(indentedSize, expected);
  // One line for each opening and each closing tag and one for the core: 2 * 3000 + 1.
  EXPECT_EQ(prettyLines, 2u * 3000 + 1);
}

}  // namespace
