/*
 * Builds tables from cells. cell wraps a fragment in a one-cell block table whose cell function
 * adds span attributes, and the above and beside folds glue block tables together. renderTable
 * reads the block table's matrix and turns each row into a tr element. simpleTable and toHtml
 * defer that work in a lazy value until the Html is first used.
 */
#include "tessaly/Text/XHtml/Table.hpp"

#include <source_location>

#include "tessaly/Text/XHtml/Strict/Attributes.hpp"
#include "tessaly/Text/XHtml/Strict/Elements.hpp"

namespace tessaly::Text::XHtml::Table {

namespace {
using BT = BlockTable::BlockTable<CellFn>;
}

HtmlTable cell(const Html& h) {
  // The block table calls this with the spans it worked out: c=2, r=1 gives h with colspan="2" and
  // no rowspan, while 1,1 returns h untouched.
  return HtmlTable(BT::single([h](std::int64_t c, std::int64_t r) {
    if (c == 1 && r == 1) return h;
    HtmlAttrs spans;
    if (c != 1) spans.push_back(Internals::intAttr(std::string(Strict::Attributes::colspan_s), c));
    if (r != 1) spans.push_back(Internals::intAttr(std::string(Strict::Attributes::rowspan_s), r));
    return Internals::withAttrs(h, spans);
  }));
}

HtmlTable aboveTables(const HtmlTable& a, const HtmlTable& b) {
  return HtmlTable(BT::above(a.blockTable(), b.blockTable()));
}

HtmlTable besideTables(const HtmlTable& a, const HtmlTable& b) {
  return HtmlTable(BT::beside(a.blockTable(), b.blockTable()));
}

HtmlTable abovesTables(const std::vector<HtmlTable>& ts) {
  // An empty list has nothing to fold, so the result is a table that raises only when it is used.
  if (ts.empty()) return HtmlTable(BT::raising("aboves []", zelbase::SourceLocation::current()));
  BT acc = ts.back().blockTable();
  // Folds from the right: i runs from size-2 down to 0, so t0,t1,t2 become above(t0, above(t1,
  // t2)), and a single table comes back as is.
  for (std::size_t i = ts.size() - 1; i-- > 0;) acc = BT::above(ts[i].blockTable(), acc);
  return HtmlTable(std::move(acc));
}

HtmlTable besidesTables(const std::vector<HtmlTable>& ts) {
  if (ts.empty()) return HtmlTable(BT::raising("besides []", zelbase::SourceLocation::current()));
  BT acc = ts.back().blockTable();
  for (std::size_t i = ts.size() - 1; i-- > 0;) acc = BT::beside(ts[i].blockTable(), acc);
  return HtmlTable(std::move(acc));
}

Html renderTable(const HtmlTable& t) {
  const BT::Matrix m = BlockTable::getMatrix(t.blockTable());
  std::vector<Internals::HtmlElement> rows;
  rows.reserve(m.size());
  std::vector<Html> cells;
  for (const BT::Row& row : m) {
    cells.clear();
    // Each matrix cell pairs its cell function with its (colspan, rowspan); cells is cleared and
    // reused for every row.
    for (const BT::Cell& c : row) cells.push_back(c.first(c.second.first, c.second.second));
    rows.push_back(Internals::HtmlTag("tr", {}, Internals::concatFragments(cells)));
  }
  return Html(std::move(rows));
}

Html simpleTable(const HtmlAttrs& tableAttrs, const HtmlAttrs& cellAttrs, const std::vector<std::vector<Html>>& rows) {
  // rows and cellAttrs are copied into the deferred computation, so the caller's vectors need not
  // outlive the returned Html.
  auto content = ::zelbase::Lazy<Html>::defer([rows, cellAttrs] {
    const Internals::TagBuilder td = Internals::withAttrs(Strict::Elements::td, cellAttrs);
    std::vector<HtmlTable> lines;
    lines.reserve(rows.size());
    std::vector<HtmlTable> entries;
    for (const auto& row : rows) {
      entries.clear();
      for (const Html& e : row) entries.push_back(cell(td(e)));
      lines.push_back(besidesTables(entries));
    }
    // No rows, or a row with no entries, makes the fold yield the raising table.
    return renderTable(abovesTables(lines));
  });
  return Internals::withAttrs(Strict::Elements::table, tableAttrs)(Html::lazy(std::move(content)));
}

}  // namespace tessaly::Text::XHtml::Table

namespace tessaly::Text::XHtml::Internals {

Html HTML<Table::HtmlTable>::toHtml(const Table::HtmlTable& t) {
  // The table is copied into the closure and rendered on first use, so toHtml itself does no
  // layout work.
  return Html::lazy(::zelbase::Lazy<Html>::defer([t] { return Table::renderTable(t); }));
}

}  // namespace tessaly::Text::XHtml::Internals
