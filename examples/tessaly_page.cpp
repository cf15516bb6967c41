// Builds a small XHTML page with the combinators and prints it three ways.
//
// Builders are functions from content to a fragment: call them with the content.
// withAttrs(builder, {attributes...}) gives a builder whose elements carry those
// attributes; fragments join with `+`, lists of them with concatHtml (any range or a braced
// list). Text is escaped when it enters the tree.

#include <iostream>
#include <string>
#include <vector>

#include "tessaly/Text/XHtml.hpp"
#include "tessaly/Text/XHtml/Strict.hpp"

namespace X = tessaly::Text::XHtml;
namespace Strict = tessaly::Text::XHtml::Strict;

int main() {
  using X::Html;
  const std::vector<std::vector<Html>> rows = {
      {X::toHtml(std::string("Set")), X::toHtml(std::string("ordered, balanced"))},
      {X::toHtml(std::string("Seq")), X::toHtml(std::string("finger tree & size cache"))},
      {X::toHtml(std::string("Map"))},  // a short row: its last cell spans two columns
  };

  // A layout glued from cells: a heading over two columns, then a cell spanning two rows
  // beside two stacked cells.
  const X::HtmlTable grid =
      X::above(X::th(std::string("Layout")),
               X::beside(X::td(std::string("left")), X::above(X::td(std::string("top")), X::td(std::string("bottom")))));

  const Html page =
      X::header(X::thetitle(std::string("Containers <and> friends"))) +
      X::body(X::h1(std::string("Containers")) +
              X::paragraph(std::string("Caf\xc3\xa9 prices: 3 < 4 & \"quoted\"")) +
              X::simpleTable({X::border(1)}, {X::align("left")}, rows) +
              X::withAttrs(X::table, {X::border(0)})(grid) +
              X::unordList({"one", "two"}) +
              X::toHtml(X::withAttrs(X::hotlink("https://example.org/?a=1&b=2", X::toHtml(std::string("a link"))),
                                     {X::target("_blank")})) +
              X::gui("/search", X::textfield("q") + X::submit("go", "Search")));

  // A fragment written to a stream gives its compact rendering (no page around it).
  std::cout << "--- a fragment\n"
            << X::emphasize(std::string("fish & chips")) << "\n";
  std::cout << "--- compact\n"
            << Strict::showHtml(page) << "\n";
  std::cout << "--- indenting\n"
            << Strict::renderHtml(page);
  std::cout << "--- one tag per line\n"
            << Strict::prettyHtml(page);
  return 0;
}
