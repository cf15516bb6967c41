#pragma once
// Tables laid out by gluing cells with above and beside; the block-table algebra works out
// the spans, and rendering adds "colspan" and "rowspan" where a span is not 1 and groups
// the cells into "tr" elements.

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <type_traits>
#include <vector>

#include "tessaly/Text/XHtml/BlockTable.hpp"
#include "tessaly/Text/XHtml/Internals.hpp"

#include "zelbase/Function.hpp"
#include "zelbase/Internal/Ranges.hpp"

namespace tessaly::Text::XHtml::Table {

using Internals::Html;
using Internals::HtmlAttrs;

// A cell function: the cell's Html for a column span and a row span.
using CellFn = zelbase::Function<Html(std::int64_t colspan, std::int64_t rowspan)>;

// A table under construction: a block table of cell functions.
class HtmlTable {
public:
  explicit HtmlTable(BlockTable::BlockTable<CellFn> table) : table_(std::move(table)) {}
  const BlockTable::BlockTable<CellFn>& blockTable() const noexcept { return table_; }

private:
  BlockTable::BlockTable<CellFn> table_;
};

// The kinds of value that become tables (the interface HTMLTABLE).
template <class T>
concept HTMLTABLE = std::same_as<std::decay_t<T>, Html> || std::same_as<std::decay_t<T>, HtmlTable>;

// A one-cell table whose cell function appends the span attributes ("colspan" when the
// column span is not 1, then "rowspan" when the row span is not 1) to the top-level tags.
[[nodiscard]] HtmlTable cell(const Html& h);
// A table is its own cell.
[[nodiscard]] inline HtmlTable cell(const HtmlTable& t) { return t; }

[[nodiscard]] HtmlTable aboveTables(const HtmlTable& a, const HtmlTable& b);
[[nodiscard]] HtmlTable besideTables(const HtmlTable& a, const HtmlTable& b);
// Stacks (or puts side by side) the tables, folding from the right; an empty list gives
// a table that raises "aboves []" (or "besides []") when it is used.
[[nodiscard]] HtmlTable abovesTables(const std::vector<HtmlTable>& ts);
[[nodiscard]] HtmlTable besidesTables(const std::vector<HtmlTable>& ts);

// `</>`: a on top of b.
template <HTMLTABLE A, HTMLTABLE B>
[[nodiscard]] HtmlTable above(const A& a, const B& b) {
  HtmlTable ca = cell(a);
  return aboveTables(ca, cell(b));
}
// `<->`: a to the left of b.
template <HTMLTABLE A, HTMLTABLE B>
[[nodiscard]] HtmlTable beside(const A& a, const B& b) {
  HtmlTable ca = cell(a);
  return besideTables(ca, cell(b));
}
// A range of values that become tables.
template <class R>
concept TableRange = zelbase::InputRange<R> && HTMLTABLE<zelbase::RangeValue<R>>;

namespace detail {
template <TableRange R>
[[nodiscard]] std::vector<HtmlTable> cells(R&& xs) {
  return Internals::detail::mapToVector<HtmlTable>(std::forward<R>(xs), [](const auto& x) { return cell(x); });
}
}  // namespace detail

// Any range of tables or fragments, or a braced list.
template <TableRange R>
[[nodiscard]] HtmlTable aboves(R&& xs) {
  return abovesTables(detail::cells(std::forward<R>(xs)));
}
template <HTMLTABLE T>
[[nodiscard]] HtmlTable aboves(std::initializer_list<T> xs) {
  return abovesTables(detail::cells(xs));
}
template <TableRange R>
[[nodiscard]] HtmlTable besides(R&& xs) {
  return besidesTables(detail::cells(std::forward<R>(xs)));
}
template <HTMLTABLE T>
[[nodiscard]] HtmlTable besides(std::initializer_list<T> xs) {
  return besidesTables(detail::cells(xs));
}

// The rows of the table as "tr" elements (no "table" element around them).
[[nodiscard]] Html renderTable(const HtmlTable& t);

// One "table" element with tableAttrs holding the rows, every entry in a "td" with
// cellAttrs; shorter rows are stretched by the block-table rules.
[[nodiscard]] Html simpleTable(const HtmlAttrs& tableAttrs, const HtmlAttrs& cellAttrs, const std::vector<std::vector<Html>>& rows);
// The rows from any range of ranges of fragments.
template <zelbase::InputRange Rows>
  requires Internals::HtmlRange<zelbase::RangeReference<Rows>> &&
      (!std::same_as<std::remove_cvref_t<Rows>, std::vector<std::vector<Html>>>)
          [[nodiscard]] Html simpleTable(const HtmlAttrs& tableAttrs, const HtmlAttrs& cellAttrs, Rows&& rows) {
    std::vector<std::vector<Html>> rs;
    for (auto&& row : rows) rs.push_back(Internals::toHtmlEach(row));
    return simpleTable(tableAttrs, cellAttrs, rs);
  }

}  // namespace tessaly::Text::XHtml::Table

namespace tessaly::Text::XHtml::Internals {

// toHtml of a table is its rendering, computed when first used.
template <>
struct HTML<Table::HtmlTable> : HTMLBase<HTML<Table::HtmlTable>, Table::HtmlTable> {
  [[nodiscard]] static Html toHtml(const Table::HtmlTable& t);
};

}  // namespace tessaly::Text::XHtml::Internals

// Text form: the indenting rendering of the table's rows.
template <>
struct zelbase::Show<tessaly::Text::XHtml::Table::HtmlTable>
    : zelbase::ShowBase<zelbase::Show<tessaly::Text::XHtml::Table::HtmlTable>, tessaly::Text::XHtml::Table::HtmlTable> {
  static void showsPrec(int, const tessaly::Text::XHtml::Table::HtmlTable& t, std::string& out) {
    tessaly::Text::XHtml::Internals::renderHtmlFragment(tessaly::Text::XHtml::Internals::toHtml(t), out);
  }
};
