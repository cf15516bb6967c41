/*
 * Checks the debugging view that draws markup as nested tables of coloured boxes. ColorList
 * supplies colours as a finite or endless list, and treeHtml takes one with an HtmlTree, giving a
 * node's bar the head colour and its children colours from the rest; debugHtml turns any fragment
 * into such a tree under a heading. The helpers build the expected pieces of that markup, and
 * expectDebugError checks an error's message and that it was raised from Debug.cpp. Colour errors
 * appear when a result is rendered, so each failing case renders inside the check.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tessaly/Text/XHtml.hpp"
#include "tessaly/Text/XHtml/Debug.hpp"

namespace {

using namespace tessaly::Text::XHtml;
using namespace tessaly::Text::XHtml::Debug;

// Compact rendering, so each expected box is one line.
std::string compactDebug(const Html& h) { return showHtmlFragment(h); }

// Every box, leaf or node, opens with this table tag.
const std::string tableOpen = "<table border=\"0\" cellpadding=\"0\" cellspacing=\"2\">";
// The inline style that a coloured cell carries; leafCell below is a leaf's content, bold in a
// full-width cell.
std::string bg(const std::string& c) { return "style=\"background-color:" + c + "\""; }
std::string leafCell(const std::string& h) { return "<td width=\"100%\"><b>" + h + "</b></td>"; }
const std::string nbsp = "&nbsp;";

// Runs f and requires a zelbase::Error with exactly this message whose source location names
// Debug.cpp; no error at all is a failure, and an exception of another type is not caught here.
void expectDebugError(const std::function<void()>& f, const std::string& message) {
  try {
    f();
    ADD_FAILURE() << "no error, expected " << message;
  } catch (const zelbase::Error& e) {
    EXPECT_EQ(std::string(e.what()), message);
    ASSERT_TRUE(e.location().has_value());
    EXPECT_NE(std::string(e.location()->file_name()).find("Debug.cpp"), std::string::npos);
  }
}

TEST(Debug, ColourCycle) {
  // The default list repeats after four colours, so the fifth and sixth are the first two again.
  EXPECT_EQ(treeColors.take(6),
            (std::vector<std::string>{"#88ccff", "#ffffaa", "#ffaaff", "#ccffff", "#88ccff", "#ffffaa"}));
  EXPECT_TRUE(treeColors.isEndless());
  // A finite list stops: take(5) returns only the two it has, and two tails empty it.
  const ColorList finite{"#1", "#2"};
  EXPECT_EQ(finite.take(5), (std::vector<std::string>{"#1", "#2"}));
  EXPECT_TRUE(finite.tail().tail().empty());
  // head of an empty list throws rather than giving a value.
  EXPECT_THROW(ColorList().head(), zelbase::Error);
  // endless gives its first list once and then repeats the second: a, b, c, b, c.
  EXPECT_EQ(ColorList::endless({"a"}, {"b", "c"}).take(5), (std::vector<std::string>{"a", "b", "c", "b", "c"}));
  // Cycling nothing yields an empty list, not an endless one.
  EXPECT_TRUE(ColorList::cycle({}).empty());
}

TEST(Debug, Boxes) {
  // One-letter texts for the opening, closing and leaf content make their places in the markup
  // easy to see.
  const Html O = primHtml("O"), C = primHtml("C"), L = primHtml("L");
  struct Case {
    const char* name;
    Html html;
    std::string compactDebug;
  };
  // From these cases: a node's bar colour fills its opening and closing rows, which span two
  // columns, and a 10-wide spacer of that colour sits left of each child. A node with a closing
  // but no children gets one blank cell in the next colour; one with neither is a single cell. A
  // leaf uses no colour, so an empty ColorList still draws it.
  const std::vector<Case> cases = {
      {"leaf", toHtml(HtmlLeaf(L)), tableOpen + "<tr>" + leafCell("L") + "</tr></table>"},
      {"leaf without colours", treeHtml(ColorList(), HtmlLeaf(L)), tableOpen + "<tr>" + leafCell("L") + "</tr></table>"},
      {"node with a leaf child", toHtml(HtmlNode(O, {HtmlLeaf(L)}, C)),
       tableOpen + "<tr><td " + bg("#88ccff") + " colspan=\"2\">O</td></tr>" + "<tr><td " + bg("#88ccff") +
           " width=\"10\">" + nbsp + "</td>" + leafCell("L") + "</tr>" + "<tr><td " + bg("#88ccff") +
           " colspan=\"2\">C</td></tr></table>"},
      {"node without children, with a closing", toHtml(HtmlNode(O, {}, C)),
       tableOpen + "<tr><td " + bg("#88ccff") + " colspan=\"2\">O</td></tr>" + "<tr><td " + bg("#88ccff") +
           " width=\"10\">" + nbsp + "</td><td " + bg("#ffffaa") + ">" + nbsp + "</td></tr>" + "<tr><td " +
           bg("#88ccff") + " colspan=\"2\">C</td></tr></table>"},
      {"node without children or closing", toHtml(HtmlNode(O, {}, noHtml)),
       tableOpen + "<tr><td " + bg("#88ccff") + ">O</td></tr></table>"},
      {"two trees", toHtml(std::vector<HtmlTree>{HtmlLeaf(L), HtmlLeaf(O)}),
       tableOpen + "<tr>" + leafCell("L") + "</tr></table>" + tableOpen + "<tr>" + leafCell("O") + "</tr></table>"},
  };
  for (const Case& c : cases) {
    // SCOPED_TRACE names the case in any failure inside the loop.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(compactDebug(c.html), c.compactDebug);
  }
}

// The background colours of the top cells of the node boxes, in document order.
std::vector<std::string> topColours(const std::string& out) {
  std::vector<std::string> colours;
  const std::string key = "<td style=\"background-color:";
  // Each search restarts one past the last match, so every coloured cell is visited once, in
  // document order.
  for (std::size_t at = out.find(key); at != std::string::npos; at = out.find(key, at + 1)) {
    const std::size_t start = at + key.size();
    // The colour runs from the end of the key to the next quote.
    const std::string c = out.substr(start, out.find('"', start) - start);
    // Only cells whose content begins with "open" are node bars; spacer and closing cells are
    // skipped.
    if (out.compare(out.find('>', at) + 1, 4, "open") == 0) colours.push_back(c);
  }
  return colours;
}

TEST(Debug, ChildBoxesNeverTakeTheBarColour) {
  const Html open = primHtml("open");
  auto node = [&](std::vector<HtmlTree> kids) { return HtmlNode(open, std::move(kids), primHtml("close")); };
  const HtmlTree grand = node({node({}), node({})});
  // The root's bar is #88ccff and its children take #ffffaa, #ffaaff and #ccffff; the fourth would
  // get #88ccff again, the root's own colour, and gets #ffffaa instead. Inside the second child,
  // whose bar is #ffaaff, the two children take #ccffff and #88ccff.
  const HtmlTree t = node({node({}), grand, node({}), node({})});
  EXPECT_EQ(topColours(compactDebug(toHtml(t))),
            (std::vector<std::string>{"#88ccff", "#ffffaa", "#ffaaff", "#ccffff", "#88ccff", "#ccffff", "#ffffaa"}));
}

TEST(Debug, ShortColourListsLeaveChildrenOutOrFail) {
  const HtmlTree three = HtmlNode(primHtml("O"), {HtmlLeaf(primHtml("1")), HtmlLeaf(primHtml("2")), HtmlLeaf(primHtml("3"))},
                                  primHtml("C"));
  // With two colours the node takes #1 and its children take from what is left; the third leaf is
  // dropped rather than failing.
  const std::string out = compactDebug(treeHtml(ColorList{"#1", "#2"}, three));
  EXPECT_NE(out.find(leafCell("1")), std::string::npos);
  EXPECT_NE(out.find(leafCell("2")), std::string::npos);
  EXPECT_EQ(out.find(leafCell("3")), std::string::npos);
  // A child node given the final, empty suffix has no colours.
  const HtmlTree nested = HtmlNode(primHtml("O"), {HtmlLeaf(primHtml("1")), HtmlNode(primHtml("x"), {}, noHtml)}, noHtml);
  const Html failing = treeHtml(ColorList{"#1", "#2"}, nested);  // nothing raised yet
  // The error appears only when the result is rendered.
  expectDebugError([&] { compactDebug(failing); }, "The imposible happens");
  // An empty list and a one-colour list both fail for a node, even one with no children.
  for (const ColorList& few : {ColorList(), ColorList{"#1"}}) {
    const Html h = treeHtml(few, HtmlNode(noHtml, {}, noHtml));
    expectDebugError([&] { compactDebug(h); }, "The imposible happens");
  }
}

TEST(Debug, EndlessListThatNeverChangesColourIsAnError) {
  // A node with one leaf child, which needs a colour other than the node's own.
  const HtmlTree leafChild = HtmlNode(primHtml("O"), {HtmlLeaf(primHtml("1"))}, noHtml);
  const std::string message = "treeHtml: the endless colour list never yields a colour other than #a";
  // Cycling one colour repeats "#a" forever, so no child colour can differ from the bar; the test
  // expects this message rather than an endless search.
  const Html h = treeHtml(ColorList::cycle({"#a"}), leafChild);
  expectDebugError([&] { compactDebug(h); }, message);
  // Without children there is nothing to colour, so nothing fails.
  EXPECT_NO_THROW(compactDebug(treeHtml(ColorList::cycle({"#a"}), HtmlNode(primHtml("O"), {}, primHtml("C")))));
  // One suffix differs from the node's colour: one child can be drawn, a second cannot.
  const ColorList once = ColorList::endless({"#a", "#b"}, {"#a"});
  EXPECT_NO_THROW(compactDebug(treeHtml(once, leafChild)));
  const HtmlTree twoKids = HtmlNode(primHtml("O"), {HtmlLeaf(primHtml("1")), HtmlLeaf(primHtml("2"))}, noHtml);
  expectDebugError([&] { compactDebug(treeHtml(once, twoKids)); }, message);
  // The error may come from deeper down, where the list has become constant.
  const HtmlTree deep = HtmlNode(primHtml("O"), {HtmlNode(primHtml("P"), {leafChild}, noHtml)}, noHtml);
  // Here O takes #a and P #b, and the inner O is left with the constant tail, so its leaf child
  // fails.
  expectDebugError([&] { compactDebug(treeHtml(once, deep)); }, message);
  // A period holding another colour never runs dry.
  EXPECT_NO_THROW(compactDebug(treeHtml(ColorList::endless({"#a"}, {"#a", "#a", "#b"}), twoKids)));
}

TEST(Debug, DebugHtml) {
  // The heading row and the opening of the cell that holds the tree; every debugHtml result sits
  // between head and tail.
  const std::string head =
      "<table border=\"0\"><tr><th style=\"background-color:#008888\"><span style=\"text-decoration:underline\">"
      "Debugging Output</span></th></tr><tr><td>";
  const std::string tail = "</td></tr></table>";
  const std::string small = "<span style=\"font-size:x-small\">";
  // Empty input gives an empty cell with no box.
  EXPECT_EQ(compactDebug(debugHtml(noHtml)), head + tail);
  // An empty tag is one box whose cell shows its markup as escaped text in small type.
  EXPECT_EQ(compactDebug(debugHtml(withAttrs(image, {src("a"), alt("b")}))),
            head + tableOpen + "<tr><td " + bg("#88ccff") + ">" + small +
                "&lt;img  src=&quot;a&quot; alt=&quot;b&quot;&gt;</span></td></tr></table>" + tail);
  // The text is escaped once by toHtml and again when the leaf shows it, so "<" appears as
  // &amp;lt;; the leaf begins with &nbsp;.
  EXPECT_EQ(compactDebug(debugHtml(std::string("a<b"))),
            head + tableOpen + "<tr>" + leafCell("&nbsp;a&amp;lt;b") + "</tr></table>" + tail);
  // Newlines in text become <br />, and the trailing one adds none.
  EXPECT_EQ(compactDebug(debugHtml(primHtml("x\ny\n"))),
            head + tableOpen + "<tr>" + leafCell("&nbsp;x<br />y") + "</tr></table>" + tail);
  // A tag with content is a node: its opening and closing markup fill the bar rows and its content
  // is a leaf child.
  EXPECT_EQ(compactDebug(debugHtml(paragraph(std::string("t")))),
            head + tableOpen + "<tr><td " + bg("#88ccff") + " colspan=\"2\">" + small + "&lt;p&gt;</span></td></tr>" +
                "<tr><td " + bg("#88ccff") + " width=\"10\">" + nbsp + "</td>" + leafCell("&nbsp;t") + "</tr>" +
                "<tr><td " + bg("#88ccff") + " colspan=\"2\">" + small + "&lt;/p&gt;</span></td></tr></table>" + tail);
}

TEST(Debug, DeepEvaluationOfTrees) {
  // computed counts how often the deferred fragment is built.
  int computed = 0;
  const Html later = Html::lazy(zelbase::Lazy<Html>::defer([&] {
    ++computed;
    return primHtml("x");
  }));
  HtmlTree t = HtmlLeaf(later);
  // Each level wraps the tree in a node whose closing is the same deferred value, so it is
  // referenced 100001 times.
  for (int i = 0; i < 100000; ++i) t = HtmlNode(noHtml, {t}, later);
  zelbase::rnf(t);
  // Deep evaluation builds the shared value once, however many nodes hold it.
  EXPECT_EQ(computed, 1);
}

TEST(Debug, DeepDocument) {
  constexpr int depth = 20000;
  Html h = primHtml("core");
  // 20000 nested divs, each drawn as a node of its own.
  for (int i = 0; i < depth; ++i) h = thediv(h);
  const std::string out = compactDebug(debugHtml(h));
  std::size_t opens = 0;
  // Each level's opening shows as escaped "<div>" text, so counting those counts the levels that
  // were drawn.
  for (std::size_t at = out.find("&lt;div&gt;"); at != std::string::npos; at = out.find("&lt;div&gt;", at + 1)) ++opens;
  EXPECT_EQ(opens, static_cast<std::size_t>(depth));
  EXPECT_NE(out.find(leafCell("&nbsp;core")), std::string::npos);
}

}  // namespace
