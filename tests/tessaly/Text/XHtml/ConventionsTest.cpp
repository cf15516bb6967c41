// How the markup library meets ordinary C++: ranges and braced lists wherever lists are
// taken, std::string_view wherever text is taken, and stream output.

#include <gtest/gtest.h>

#include <array>
#include <deque>
#include <list>
#include <map>
#include <ranges>
#include <set>
#include <iomanip>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>
#include <version>
#if defined(__cpp_lib_format)
#include <format>
#endif

#include "tessaly/Text/XHtml.hpp"

namespace {

using namespace tessaly::Text::XHtml;

// Renders through showHtmlFragment, which adds no newlines, so every expected value in this file
// is one line of markup.
std::string compact(const Html& h) { return showHtmlFragment(h); }

// ---------------------------------------------------------------------------------------
// Lists of fragments: every range kind and a braced list give what a vector gives.

TEST(Ranges, ConcatHtmlTakesAnyRangeAndBracedLists) {
  // The empty string must add nothing and "a<" must be escaped, which fixes the form "a&lt;bc"
  // that every case below is compared with.
  const std::vector<std::string> words{"a<", "b", "", "c"};
  const std::string expected = compact(concatHtml(words));
  EXPECT_EQ(expected, "a&lt;bc");
  // Each range below holds the same four texts in a different kind: a list, a deque of
  // string_views, an array of C strings and a lazy transform view.
  const std::list<std::string> asList(words.begin(), words.end());
  const std::deque<std::string_view> views(words.begin(), words.end());
  const std::array<const char*, 4> literals{"a<", "b", "", "c"};
  // The transform yields a std::string copy per index, so this range produces values rather than
  // references into words.
  auto transformed = std::views::iota(0, 4) | std::views::transform([&](int i) { return words[i]; });
  struct Case {
    const char* what;
    Html got;
  };
  // The braced-fragment case passes "a&lt;" through primHtml, which keeps it as written, so it
  // matches the escaped text cases; the set is given its strings out of order and sorts them to
  // "a<", "b", "c".
  const std::vector<Case> cases = {
      {"list", concatHtml(asList)},
      {"deque of views", concatHtml(views)},
      {"array of literals", concatHtml(literals)},
      {"transform view", concatHtml(transformed)},
      {"braced literals", concatHtml({"a<", "b", "", "c"})},
      {"braced fragments", concatHtml({primHtml("a&lt;"), primHtml("b"), noHtml, primHtml("c")})},
      {"set (sorted)", concatHtml(std::set<std::string>{"c", "a<", "b"})},
  };
  // The case's name is streamed into the failure message, so a mismatch shows which way in broke.
  for (const Case& c : cases) EXPECT_EQ(compact(c.got), expected) << c.what;

  // A vector handed over gives its parts to the result; one that is only read keeps them.
  const Html part = primHtml("p");
  // The vector holds two handles to part and one empty fragment, which adds no count.
  std::vector<Html> parts{part, noHtml, part};
  const Html kept = concatHtml(parts);
  EXPECT_EQ(part.rep()->useCount(), 5u);  // part, two in parts, two in kept
  // Moving the vector must hand its two handles over: the count staying at 5 means taken added no
  // references of its own. parts must not be read after this.
  const Html taken = concatHtml(std::move(parts));
  EXPECT_EQ(part.rep()->useCount(), 5u);  // parts' two counts moved to taken
  // The noHtml in the middle adds nothing, so both joins render as "pp".
  EXPECT_EQ(compact(taken), "pp");
  EXPECT_EQ(compact(kept), "pp");

  // A one-pass range: read from a stream as it is walked.
  std::istringstream in("x y z");
  EXPECT_EQ(compact(concatHtml(std::ranges::istream_view<std::string>(in))), "xyz");
  // Text is one value, never a list of its characters.
  static_assert(!HtmlRange<std::string>);
  static_assert(!HtmlRange<std::string_view>);
  static_assert(HtmlRange<std::vector<std::string>>);
}

TEST(Ranges, ListBuildersTakeAnyRangeAndBracedLists) {
  // "t&o" shows that each item is escaped inside its li.
  const std::vector<std::string> items{"one", "t&o"};
  const std::string ol = compact(ordList(items));
  EXPECT_EQ(ol, "<ol><li>one</li><li>t&amp;o</li></ol>");
  EXPECT_EQ(compact(ordList(std::list<std::string>(items.begin(), items.end()))), ol);
  EXPECT_EQ(compact(ordList({"one", "t&o"})), ol);
  // views::all gives a view over the vector without copying it, so unordList must take views as
  // well as containers.
  EXPECT_EQ(compact(unordList(std::views::all(items))), "<ul><li>one</li><li>t&amp;o</li></ul>");
  EXPECT_EQ(compact(unordList({primHtml("x")})), "<ul><li>x</li></ul>");

  // Each pair gives a dt holding its first member and a dd holding its second, in the range's
  // order.
  const std::string dl = compact(defList(std::vector<std::pair<std::string, std::string>>{{"t", "d"}, {"u", "e"}}));
  EXPECT_EQ(dl, "<dl><dt>t</dt><dd>d</dd><dt>u</dt><dd>e</dd></dl>");
  // The map is given "u" first but iterates in key order, "t" before "u", so it matches the vector
  // version.
  EXPECT_EQ(compact(defList(std::map<std::string, std::string>{{"u", "e"}, {"t", "d"}})), dl);
  // Class template argument deduction makes these pair<const char*, const char*>; the next line
  // passes pairs of fragments instead.
  EXPECT_EQ(compact(defList({std::pair{"t", "d"}, std::pair{"u", "e"}})), dl);
  EXPECT_EQ(compact(defList({{primHtml("t"), primHtml("d")}, {primHtml("u"), primHtml("e")}})), dl);

  const std::string lines = compact(linesToHtml(std::vector<std::string>{"a b", "c"}));
  // Blanks become &nbsp; and lines are joined with <br />; no break follows the last line.
  EXPECT_EQ(lines, "a&nbsp;b<br />c");
  EXPECT_EQ(compact(linesToHtml({"a b", "c"})), lines);
  EXPECT_EQ(compact(linesToHtml(std::array<std::string_view, 2>{"a b", "c"})), lines);

  // The Html version fixes the expected output; braced literals and a list of strings must give
  // the same markup.
  const std::string m = compact(menu("m", std::vector<Html>{primHtml("x"), primHtml("y")}));
  EXPECT_EQ(compact(menu("m", {"x", "y"})), m);
  EXPECT_EQ(compact(menu("m", std::list<std::string>{"x", "y"})), m);
}

TEST(Ranges, TablesTakeAnyRangeAndBracedLists) {
  // besides puts its cells side by side in one row, aboves stacks each in its own row.
  const Html a = td(std::string("a")), b = td(std::string("b"));
  const std::string beside2 = showHtmlFragment(toHtml(besides(std::vector<Html>{a, b})));
  EXPECT_EQ(beside2, "<tr><td>a</td><td>b</td></tr>");
  EXPECT_EQ(showHtmlFragment(toHtml(besides({a, b}))), beside2);
  EXPECT_EQ(showHtmlFragment(toHtml(besides(std::array<Html, 2>{a, b}))), beside2);
  EXPECT_EQ(showHtmlFragment(toHtml(aboves(std::list<Html>{a, b}))), "<tr><td>a</td></tr><tr><td>b</td></tr>");
  // cell wraps each fragment, so a braced list of table parts can be stacked as well.
  EXPECT_EQ(showHtmlFragment(toHtml(aboves({cell(a), cell(b)}))), "<tr><td>a</td></tr><tr><td>b</td></tr>");

  // The rows differ in length, two cells then one, and the two empty braced arguments add nothing
  // before them.
  const std::vector<std::vector<Html>> rows{{primHtml("1"), primHtml("2")}, {primHtml("3")}};
  const std::string expected = compact(simpleTable({}, {}, rows));
  // A list of fixed-size arrays: both the outer and the inner range kind differ from the vector of
  // vectors.
  const std::list<std::array<Html, 2>> listed{{primHtml("1"), primHtml("2")}};
  EXPECT_EQ(compact(simpleTable({}, {}, listed)), "<table><tr><td>1</td><td>2</td></tr></table>");
  EXPECT_EQ(compact(simpleTable({}, {}, {{primHtml("1"), primHtml("2")}, {primHtml("3")}})), expected);
}

TEST(Ranges, AttributeListsFromAnyRange) {
  // The same two attributes go through every way of attaching them, and each result must list them
  // in order after the tag name.
  const std::array<HtmlAttr, 2> attrs{HtmlAttr("a", "1"), HtmlAttr("b", "2")};
  const std::string expected = "<p a=\"1\" b=\"2\">x</p>";
  EXPECT_EQ(compact(withAttrs(paragraph(std::string("x")), attrs)), expected);
  // Given a builder rather than a fragment, withAttrs returns a callable that builds first and
  // then adds the attributes.
  EXPECT_EQ(compact(withAttrs(paragraph, attrs)(std::string("x"))), expected);
  EXPECT_EQ(compact(withAttrs(paragraph, std::list<HtmlAttr>(attrs.begin(), attrs.end()))(std::string("x"))), expected);
  auto both = withAttrs([](const Html& c) { return paragraph(c); }, attrs);
  EXPECT_EQ(compact(both(primHtml("x"))), expected);
  EXPECT_EQ(compact(TagBuilder("p", attrs)(primHtml("x"))), expected);
  EXPECT_EQ(compact(Html(HtmlTag("p", attrs, primHtml("x")))), expected);
  // With an empty name, widget writes only the type and then the extra attributes.
  EXPECT_EQ(compact(widget("text", "", std::views::all(attrs))), "<input type=\"text\" a=\"1\" b=\"2\" />");
  // withAttrs keeps a HotLink a HotLink; its attributes follow href when it is rendered.
  const HotLink l = withAttrs(hotlink("u", primHtml("x")), attrs);
  EXPECT_EQ(compact(toHtml(l)), "<a href=\"u\" a=\"1\" b=\"2\">x</a>");
}

// ---------------------------------------------------------------------------------------
// Text given as std::string_view (or a literal, or a std::string moved in).

TEST(Text, BuildersTakeStringViews) {
  // The views below point into this one buffer and are not terminated where they end, so each
  // builder must use the view's length.
  const std::string storage = "p<xy";
  const std::string_view name = std::string_view(storage).substr(0, 1);  // "p", not terminated
  const std::string_view raw = std::string_view(storage).substr(1, 2);  // "<x"
  // primHtml keeps "<x" as written, while the toHtml in the TagBuilder line escapes it.
  EXPECT_EQ(compact(tag(name, primHtml(raw))), "<p><x</p>");
  // Only the first two characters, "br", form the name, which itag renders as an empty tag.
  EXPECT_EQ(compact(itag(std::string_view("brx").substr(0, 2))), "<br />");
  EXPECT_EQ(HtmlString(raw).htmlString(), "<x");
  EXPECT_EQ(compact(TagBuilder(name)(toHtml(raw))), "<p>&lt;x</p>");
  // strAttr escapes its value, while the HtmlAttr constructor keeps it as given, as the value
  // check below shows.
  EXPECT_EQ(strAttr(name, raw), HtmlAttr("p", "&lt;x"));
  EXPECT_EQ(intAttr(name, 7), HtmlAttr("p", "7"));
  // An empty attribute repeats its name as its value.
  EXPECT_EQ(emptyAttr(name), HtmlAttr("p", "p"));
  EXPECT_EQ(HtmlAttr(name, raw).value(), "<x");
  EXPECT_EQ(htmlAttr(name, primHtml("v")).name(), "p");
  EXPECT_EQ(hotlink(raw, noHtml).hotLinkURL, "<x");
  // stringToHtml and lineToHtml escape the view; primHtmlChar wraps the name in & and ;.
  EXPECT_EQ(compact(stringToHtml(raw) + lineToHtml(raw) + primHtmlChar(name)), "&lt;x&lt;x&p;");
  // A moved string keeps its buffer.
  std::string big(100, 'z');
  // 100 characters exceed the in-object buffer of common standard library strings, so the pointer
  // names a heap buffer that a move can hand over.
  const char* buffer = big.data();
  const HtmlElement e = HtmlString(std::move(big));
  EXPECT_EQ(e.htmlString().data(), buffer);
}

// ---------------------------------------------------------------------------------------
// Streams and formatting

TEST(Streams, HtmlWritesItsCompactRendering) {
  // Two top-level elements, the paragraph and the break, which index 1 reads back below.
  const Html h = paragraph(std::string("a<")) + br;
  std::ostringstream os;
  // The attribute's quote appears as \" because attributes stream in their text form rather than
  // as HTML, and noHtml writes nothing between its bars.
  os << h << '|' << h.getHtmlElements()[1] << '|' << HtmlAttr("k", "v\"w") << '|' << noHtml << '|';
  EXPECT_EQ(os.str(), "<p>a&lt;</p><br />|<br />|k=\"v\\\"w\"||");
  std::ostringstream padded;
  // Width and padding apply to the whole rendering: "<hr />" is 6 characters, so a width of 8
  // right-aligns it behind two blanks.
  padded << std::setw(8) << itag("hr");
  EXPECT_EQ(padded.str(), "  <hr />");
#if defined(__cpp_lib_format)
  // Compiled only where the library provides std::format; the same formatter must honour the width
  // spec.
  EXPECT_EQ(std::format("{}|{}|{}", h, h.getHtmlElements()[1], HtmlAttr("k", "v")), "<p>a&lt;</p><br />|<br />|k=\"v\"");
  EXPECT_EQ(std::format("{:>8}", itag("hr")), "  <hr />");
#endif
}

}  // namespace
