/*
 * Checks how the table combinators lay cells out. Tables are built with cell, beside, above,
 * aboves and besides, rendered, and compared with expected rows, where the shorter side gets
 * rowspan or colspan. simpleTable turns rows of Html into a table element. Empty aboves or besides
 * lists build without complaint and raise a zelbase::Error from Table.cpp only when the result is
 * rendered or measured.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tessaly/Text/XHtml.hpp"

namespace {

using namespace tessaly::Text::XHtml;

// Builds a td cell holding the given text, to keep the cases short.
Html T(const char* x) { return td(std::string(x)); }
// Both overloads render with showHtmlFragment, so an HtmlTable shows only its tr rows with no
// enclosing table tag; the HtmlTable overload converts with toHtml first.
std::string compactTable(const Html& h) { return showHtmlFragment(h); }
std::string compactTable(const HtmlTable& t) { return showHtmlFragment(toHtml(t)); }

// Passes only if f throws zelbase::Error with exactly this message and a location in a file whose
// name contains Table.cpp; returning normally adds a failure, and other exception types escape and
// fail the test.
void expectTableError(const std::function<void()>& f, const std::string& message) {
  try {
    f();
    ADD_FAILURE() << "no error, expected " << message;
  } catch (const zelbase::Error& e) {
    EXPECT_EQ(std::string(e.what()), message);
    ASSERT_TRUE(e.location().has_value());
    EXPECT_NE(std::string(e.location()->file_name()).find("Table.cpp"), std::string::npos);
  }
}

TEST(Table, WorkedExamples) {
  const Html withAttr = withAttrs(td, {thestyle("s")})(std::string("a"));
  struct Case {
    const char* name;
    HtmlTable table;
    std::string compactTable;
  };
  // The last cell of the shorter side is the one stretched. In beside(a, above(b, c)), a sits
  // beside two rows and gets rowspan="2". In "both spans", the left column c,d meets three rows
  // e,f,g, so d gets rowspan 2. Existing attributes are written before the span.
  const std::vector<Case> cases = {
      {"one cell", cell(T("a")), "<tr><td>a</td></tr>"},
      {"rowspan", beside(T("a"), above(T("b"), T("c"))), "<tr><td rowspan=\"2\">a</td><td>b</td></tr><tr><td>c</td></tr>"},
      {"colspan", above(beside(T("a"), T("b")), T("c")), "<tr><td>a</td><td>b</td></tr><tr><td colspan=\"2\">c</td></tr>"},
      {"attributes first, colspan before rowspan",
       beside(above(withAttr, T("x")), above(T("b"), above(T("c"), T("d")))),
       "<tr><td style=\"s\">a</td><td>b</td></tr><tr><td rowspan=\"2\">x</td><td>c</td></tr><tr><td>d</td></tr>"},
      {"both spans", above(beside(T("a"), T("b")), beside(above(T("c"), T("d")), above(T("e"), above(T("f"), T("g"))))),
       "<tr><td>a</td><td>b</td></tr><tr><td>c</td><td>e</td></tr><tr><td rowspan=\"2\">d</td><td>f</td></tr>"
       "<tr><td>g</td></tr>"},
      {"two top-level tags and text", above(T("a") + primHtml("t") + th(std::string("h")), beside(T("b"), T("c"))),
       "<tr><td colspan=\"2\">a</td>t<th colspan=\"2\">h</th></tr><tr><td>b</td><td>c</td></tr>"},
      {"aboves", aboves(std::vector<Html>{T("1"), T("2"), T("3")}),
       "<tr><td>1</td></tr><tr><td>2</td></tr><tr><td>3</td></tr>"},
      {"besides", besides(std::vector<Html>{T("1"), T("2")}), "<tr><td>1</td><td>2</td></tr>"},
      {"mixed kinds", above(cell(T("a")), beside(T("b"), cell(T("c")))),
       "<tr><td colspan=\"2\">a</td></tr><tr><td>b</td><td>c</td></tr>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(compactTable(c.table), c.compactTable);
  }
  // A cell stretched both ways: colspan before rowspan.
  EXPECT_EQ(compactTable(above(beside(beside(T("x"), T("y")), T("z")), beside(above(T("1"), T("2")), T("big")))),
            "<tr><td>x</td><td>y</td><td>z</td></tr>"
            "<tr><td>1</td><td colspan=\"2\" rowspan=\"2\">big</td></tr><tr><td>2</td></tr>");
}

// Wrapping a table in cell leaves its layout unchanged, while cell of plain Html gives one row
// with one cell.
TEST(Table, CellOfATableIsThatTable) {
  const HtmlTable t = beside(T("a"), T("b"));
  EXPECT_EQ(compactTable(cell(t)), compactTable(t));
  EXPECT_EQ(compactTable(cell(T("a"))), "<tr><td>a</td></tr>");
}

// A row shorter than the widest row gets colspan on its last cell; cell attributes such as align
// go on every cell, before colspan.
TEST(Table, SimpleTable) {
  const Html t = simpleTable({border(1)}, {}, {{primHtml("a"), primHtml("b")}, {primHtml("c")}});
  EXPECT_EQ(compactTable(t),
            "<table border=\"1\"><tr><td>a</td><td>b</td></tr><tr><td colspan=\"2\">c</td></tr></table>");
  const Html withCellAttrs = simpleTable({}, {align("left")}, {{primHtml("a")}, {primHtml("b"), primHtml("c")}});
  EXPECT_EQ(compactTable(withCellAttrs),
            "<table><tr><td align=\"left\" colspan=\"2\">a</td></tr>"
            "<tr><td align=\"left\">b</td><td align=\"left\">c</td></tr></table>");
}

// An empty list fails only when the table is used, even inside a page, and it fails again on every
// later use.
TEST(Table, EmptyListsRaiseWhenTheResultIsUsed) {
  const HtmlTable noRows = aboves(std::vector<Html>{});
  const HtmlTable noCells = besides(std::vector<HtmlTable>{});
  // No rows at all reports "aboves []"; an empty row inside the rows reports "besides []".
  const Html table1 = simpleTable({}, {}, {});
  const Html table2 = simpleTable({}, {}, {{primHtml("a")}, {}});
  const Html inPage = body(toHtml(above(T("x"), noRows)));  // nothing raised yet
  expectTableError([&] { compactTable(noRows); }, "aboves []");
  expectTableError([&] { (void)noRows.blockTable().width(); }, "aboves []");
  expectTableError([&] { compactTable(noCells); }, "besides []");
  expectTableError([&] { compactTable(table1); }, "aboves []");
  expectTableError([&] { compactTable(table2); }, "besides []");
  expectTableError([&] { compactTable(inPage); }, "aboves []");
  expectTableError([&] { compactTable(inPage); }, "aboves []");  // and again at the next use
}

// The show form breaks a line before each closing '>' and indents nested tags, and showList wraps
// the items in brackets with comma separators.
TEST(Table, TextForms) {
  EXPECT_EQ(zelbase::show(cell(T("a"))), "<tr\n><td\n  >a</td\n  ></tr\n>");
  const std::vector<HtmlTable> two{cell(T("a")), cell(T("b"))};
  std::string list;
  zelbase::showList(two.begin(), two.end(), list);
  EXPECT_EQ(list, "[<tr\n><td\n  >a</td\n  ></tr\n>,<tr\n><td\n  >b</td\n  ></tr\n>]");
}

// Builds and renders a table of 100000 one-cell rows, then checks the prefix (rfind at 0) and the
// final row.
TEST(Table, HundredThousandRows) {
  std::vector<std::vector<Html>> rows;
  for (int i = 0; i < 100000; ++i) rows.push_back({primHtml(std::to_string(i))});
  const std::string out = compactTable(simpleTable({}, {}, rows));
  EXPECT_EQ(out.rfind("<table><tr><td>0</td></tr><tr><td>1</td></tr>", 0), 0u);
  EXPECT_NE(out.find("<tr><td>99999</td></tr></table>"), std::string::npos);
}

}  // namespace
