/*
 * Checks the convenience helpers against fixed compact renderings: form inputs, text conversions,
 * named characters, forms, menus and list builders in one case table, then hot links and their
 * text form. Each case names itself in the trace, so a failing row is identified.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tessaly/Text/XHtml.hpp"

namespace {

using namespace tessaly::Text::XHtml;

// One-line rendering for the expected strings below.
std::string compactExtras(const Html& h) { return showHtmlFragment(h); }

TEST(Extras, WorkedExamples) {
  struct Case {
    const char* name;
    Html html;
    std::string compactExtras;
  };
  // The input helpers write type, then name, then an id equal to the name, then any value, then
  // extra attributes; an empty name leaves out both name and id, and a name is escaped in both
  // places. lineToHtml changes blanks but keeps tabs, an empty line in linesToHtml gives two
  // breaks in a row, and empty lists still give their enclosing tags.
  const std::vector<Case> cases = {
      {"textfield", textfield("q"), "<input type=\"text\" name=\"q\" id=\"q\" />"},
      {"widget without name", widget("text", "", {}), "<input type=\"text\" />"},
      {"widget attributes last", widget("k", "n", {size("3")}), "<input type=\"k\" name=\"n\" id=\"n\" size=\"3\" />"},
      {"checkbox", checkbox("c", "1"), "<input type=\"checkbox\" name=\"c\" id=\"c\" value=\"1\" />"},
      {"hidden", hidden("h", "v"), "<input type=\"hidden\" name=\"h\" id=\"h\" value=\"v\" />"},
      {"radio", radio("r", "v"), "<input type=\"radio\" name=\"r\" id=\"r\" value=\"v\" />"},
      {"reset", reset("r", "v"), "<input type=\"reset\" name=\"r\" id=\"r\" value=\"v\" />"},
      {"submit", submit("s", "Go"), "<input type=\"submit\" name=\"s\" id=\"s\" value=\"Go\" />"},
      {"password", password("p"), "<input type=\"password\" name=\"p\" id=\"p\" />"},
      {"afile", afile("f"), "<input type=\"file\" name=\"f\" id=\"f\" />"},
      {"clickmap", clickmap("m"), "<input type=\"image\" name=\"m\" id=\"m\" />"},
      {"escaped name", textfield("a<b"), "<input type=\"text\" name=\"a&lt;b\" id=\"a&lt;b\" />"},
      {"lineToHtml", lineToHtml("a b<c"), "a&nbsp;b&lt;c"},
      {"lineToHtml keeps tabs", lineToHtml("a\tb"), "a\tb"},
      {"linesToHtml", linesToHtml({"a", "", "b"}), "a<br /><br />b"},
      {"linesToHtml one line", linesToHtml({"x y"}), "x&nbsp;y"},
      {"stringToHtml", stringToHtml("<&>"), "&lt;&amp;&gt;"},
      {"primHtmlChar", primHtmlChar("amp"), "&amp;"},
      {"constants", copyright + spaceHtml + bullet, "&copy;&nbsp;&#149;"},
      {"p", p(std::string("x")), "<p>x</p>"},
      {"gui", gui("/go", textfield("q")), "<form action=\"/go\" method=\"post\"><input type=\"text\" name=\"q\" id=\"q\" /></form>"},
      {"gui builder", withAttrs(gui("/a&b"), {identifier("f")})(noHtml),
       "<form action=\"/a&amp;b\" method=\"post\" id=\"f\"></form>"},
      {"menu", menu("m", {primHtml("a"), primHtml("b")}),
       "<select name=\"m\"><option><p>a</p></option><option><p>b</p></option></select>"},
      {"defList", defList(std::vector<std::pair<std::string, Html>>{{"t<", bold(std::string("d"))}}),
       "<dl><dt>t&lt;</dt><dd><b>d</b></dd></dl>"},
      {"ordList", ordList(std::vector<std::string>{"1", "2"}), "<ol><li>1</li><li>2</li></ol>"},
      {"unordList", unordList(std::vector<Html>{primHtml("x")}), "<ul><li>x</li></ul>"},
      {"empty lists", defList(std::vector<std::pair<std::string, std::string>>{}) + ordList(std::vector<std::string>{}) + unordList(std::vector<std::string>{}),
       "<dl></dl><ol></ol><ul></ul>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(compactExtras(c.html), c.compactExtras);
  }
  // Empty text and an empty list of lines give no markup at all.
  EXPECT_TRUE(isNoHtml(lineToHtml("")));
  EXPECT_TRUE(isNoHtml(stringToHtml("")));
  EXPECT_TRUE(isNoHtml(linesToHtml({})));
  // Three lines give three texts with two breaks between them: five top-level elements.
  EXPECT_EQ(linesToHtml({"a", "b", "c"}).getHtmlElements().size(), 5u);
}

TEST(Extras, HotLinks) {
  // The URL is stored as given and escaped only when rendered, as hotLinkURL below shows.
  const HotLink l = hotlink("a.html?x=1&y=2", primHtml("go"));
  EXPECT_EQ(compactExtras(toHtml(l)), "<a href=\"a.html?x=1&amp;y=2\">go</a>");
  // Attributes added in two steps keep their order after href.
  const HotLink l2 = withAttrs(withAttrs(l, {HtmlAttr("x", "1")}), {HtmlAttr("y", "2")});
  EXPECT_EQ(compactExtras(toHtml(l2)), "<a href=\"a.html?x=1&amp;y=2\" x=\"1\" y=\"2\">go</a>");
  EXPECT_EQ(hotLinkURL(l2), "a.html?x=1&y=2");
  EXPECT_EQ(hotLinkAttributes(l2).size(), 2u);
  // A vector of hot links renders as their markup joined; an empty content gives an empty a.
  EXPECT_EQ(compactExtras(toHtml(std::vector<HotLink>{l, hotlink("b", noHtml)})),
            "<a href=\"a.html?x=1&amp;y=2\">go</a><a href=\"b\"></a>");
  // body takes a hot link directly.
  EXPECT_EQ(compactExtras(body(l)), "<body><a href=\"a.html?x=1&amp;y=2\">go</a></body>");
}

TEST(Extras, HotLinkTextForm) {
  // The text form prints the fields in order, and the contents use the indenting rendering, which
  // puts a newline before each >.
  EXPECT_EQ(zelbase::show(hotlink("u", noHtml)), "HotLink {hotLinkURL = \"u\", hotLinkContents = , hotLinkAttributes = []}");
  const HotLink l = withAttrs(hotlink("q\"", bold(std::string("b"))), {HtmlAttr("k", "v")});
  const std::string form = "HotLink {hotLinkURL = \"q\\\"\", hotLinkContents = <b\n>b</b\n>, hotLinkAttributes = [k=\"v\"]}";
  EXPECT_EQ(zelbase::show(l), form);
  std::string inner;
  // With precedence 11 the form is wrapped in parentheses, where show leaves it bare.
  zelbase::showsPrec(11, l, inner);
  EXPECT_EQ(inner, "(" + form + ")");
  const std::vector<HotLink> two{hotlink("a", noHtml), hotlink("b", noHtml)};
  std::string list;
  // The list form is bracketed and comma-separated, with no spaces.
  zelbase::showList(two.begin(), two.end(), list);
  EXPECT_EQ(list,
            "[HotLink {hotLinkURL = \"a\", hotLinkContents = , hotLinkAttributes = []},"
            "HotLink {hotLinkURL = \"b\", hotLinkContents = , hotLinkAttributes = []}]");
}

}  // namespace
