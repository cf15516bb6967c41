/*
 * Builds a debugging picture of XHTML element trees. `debug` turns an element into an `HtmlTree`
 * that holds its start tag, its child trees and its end tag. `treeLayout` turns such a tree and a
 * `ColorList` into nested coloured table boxes. `treeHtml` and `debugHtml` wrap that layout in
 * table elements whose content is computed only when rendered. A `ColorList` shares one immutable
 * prefix and period and keeps its own offset, so `tail` is cheap. Both tree walks use explicit
 * stacks of frames, handing each finished result to the frame on top, or to the final result once
 * the stack is empty.
 */
#include "tessaly/Text/XHtml/Debug.hpp"

#include <optional>

#include "zelbase/Error.hpp"
#include "tessaly/Text/XHtml/Extras.hpp"
#include "tessaly/Text/XHtml/Strict/Attributes.hpp"
#include "tessaly/Text/XHtml/Strict/Elements.hpp"

namespace tessaly::Text::XHtml::Debug {

namespace E = Strict::Elements;
namespace A = Strict::Attributes;
using Internals::HtmlAttr;
using Internals::HtmlAttrs;
using Internals::TagBuilder;
using Internals::HtmlElement;
using Internals::withAttrs;
using Table::HtmlTable;

// ---------------------------------------------------------------------------------------
// Trees

HtmlTree HtmlLeaf(Html content) {
  // The rep is filled while mutable and then frozen as a const reference; a leaf leaves children
  // and closing at their defaults.
  auto r = ::zelbase::makeRef<HtmlTree::Rep>();
  r->kind = HtmlTree::Kind::HtmlLeaf;
  r->first = std::move(content);
  return HtmlTree(::zelbase::Ref<const HtmlTree::Rep>(std::move(r)));
}

HtmlTree HtmlNode(Html opening, std::vector<HtmlTree> children, Html closing) {
  auto r = ::zelbase::makeRef<HtmlTree::Rep>();
  r->kind = HtmlTree::Kind::HtmlNode;
  r->first = std::move(opening);
  r->children = std::move(children);
  r->closing = std::move(closing);
  return HtmlTree(::zelbase::Ref<const HtmlTree::Rep>(std::move(r)));
}

// ---------------------------------------------------------------------------------------
// Colour lists

ColorList::ColorList(std::vector<std::string> colours) {
  // An empty vector leaves data_ null, which empty() reads as the empty list.
  if (colours.empty()) return;
  auto d = ::zelbase::makeRef<Data>();
  d->prefix = std::move(colours);
  data_ = std::move(d);
}

ColorList ColorList::cycle(std::vector<std::string> period) { return endless({}, std::move(period)); }

// Both parts empty gives the default list with null data, so empty() holds; a non-empty prefix
// with an empty period gives a finite list.
ColorList ColorList::endless(std::vector<std::string> prefix, std::vector<std::string> period) {
  if (prefix.empty() && period.empty()) return ColorList();
  auto d = ::zelbase::makeRef<Data>();
  d->prefix = std::move(prefix);
  d->period = std::move(period);
  return ColorList(::zelbase::Ref<const Data>(std::move(d)), 0);
}

// Only reached with non-null data, from endless and from tail after its empty check.
ColorList::ColorList(::zelbase::Ref<const Data> d, std::size_t offset) : data_(std::move(d)), offset_(offset) {
  const std::size_t np = data_->prefix.size();
  const std::size_t nc = data_->period.size();
  // Folds the offset back into the first pass of the period so it stays bounded, e.g. prefix 1,
  // period 4, offset 7 becomes 1 + (6 % 4) = 3, which reads period[2], as offset 7 would.
  if (nc != 0 && offset_ >= np) offset_ = np + (offset_ - np) % nc;
}

bool ColorList::empty() const noexcept {
  // After normalisation an endless list never satisfies this; only a finite list runs past its
  // prefix.
  return !data_ || (data_->period.empty() && offset_ >= data_->prefix.size());
}

bool ColorList::isEndless() const noexcept { return data_ && !data_->period.empty(); }

bool ColorList::inPeriod() const noexcept { return isEndless() && offset_ >= data_->prefix.size(); }

std::size_t ColorList::periodLength() const noexcept { return data_ ? data_->period.size() : 0; }

const std::string& ColorList::head() const {
  if (empty()) ::zelbase::raise("ColorList.head: empty list");
  const std::size_t np = data_->prefix.size();
  // Offsets below the prefix length read the prefix; the rest read the period, kept in range by
  // the constructor's folding.
  return offset_ < np ? data_->prefix[offset_] : data_->period[offset_ - np];
}

ColorList ColorList::tail() const {
  if (empty()) ::zelbase::raise("ColorList.tail: empty list");
  return ColorList(data_, offset_ + 1);
}

// Steps through tail copies, so an endless list stops only at n.
std::vector<std::string> ColorList::take(std::size_t n) const {
  std::vector<std::string> out;
  ColorList s = *this;
  while (out.size() < n && !s.empty()) {
    out.push_back(s.head());
    s = s.tail();
  }
  return out;
}

// Never destroyed, like every constant that holds nodes.
const ColorList& treeColors = *new ColorList(ColorList::cycle({"#88ccff", "#ffffaa", "#ffaaff", "#ccffff"}));

// ---------------------------------------------------------------------------------------
// Layout

namespace {

// Colour is applied through an inline style attribute.
HtmlAttr bgcolor_(const std::string& x) { return A::thestyle("background-color:" + x); }

// The colour lists of up to n children of a node coloured c whose remaining colours are
// cs: the suffixes of cs, longest first, that are empty or do not start with c.
std::vector<ColorList> morecolors(const std::string& c, const ColorList& cs, std::size_t n) {
  std::vector<ColorList> out;
  ColorList s = cs;
  // Reaching the period length in misses means a whole period equalled c, so no later suffix can
  // qualify.
  std::size_t misses = 0;  // consecutive rejected suffixes within the period
  while (out.size() < n) {
    if (s.empty()) {
      out.push_back(s);  // the empty suffix is the last one
      break;
    }
    // For the cycle a,b,c,d with c = a and cs starting at b, n = 5 gives suffixes starting at b,
    // c, d, then a is skipped and b, c follow.
    if (s.head() != c) {
      out.push_back(s);
      misses = 0;
    } else if (s.inPeriod() && ++misses >= s.periodLength()) {
      ::zelbase::raise("treeHtml: the endless colour list never yields a colour other than " + c);
    }
    s = s.tail();
  }
  return out;
}

// A leaf is one full-width cell with bold content.
HtmlTable leafLayout(const Html& h) {
  return Table::cell(withAttrs(E::td, {A::width("100%")})(E::bold(h)));
}

// The layout of a tree, built bottom-up with an explicit stack.
HtmlTable treeLayout(const ColorList& colours, const HtmlTree& root) {
  // One node in progress: its tree, one colour list per child it will lay out, the finished child
  // layouts in order, and its own colour.
  struct Frame {
    HtmlTree t;
    std::vector<ColorList> kidColours;
    std::vector<HtmlTable> kidLayouts;
    std::string c;
  };
  std::vector<Frame> stack;
  std::optional<HtmlTable> result;

  // Starts a tree: a finished layout goes to `done`, a node with children is pushed.
  auto start = [&](const HtmlTree& t, const ColorList& cols) -> std::optional<HtmlTable> {
    if (t.isLeaf()) return leafLayout(t.first());
    // A node needs its own colour c and the next one c2 for the filler cell beside the bar.
    if (cols.empty() || cols.tail().empty()) ::zelbase::raise("The imposible happens");
    const std::string& c = cols.head();
    const ColorList cs = cols.tail();
    const std::string& c2 = cs.head();
    const Html hd = withAttrs(E::td, {bgcolor_(c)})(t.first());
    // A childless node with an empty closing is just its heading cell; otherwise the heading goes
    // above the bar beside a filler cell in c2, above the closing.
    if (t.children().empty()) {
      if (Internals::isNoHtml(t.closing())) return Table::cell(hd);
      const Html tl = withAttrs(E::td, {bgcolor_(c)})(t.closing());
      const Html bar = withAttrs(E::td, {bgcolor_(c), A::width("10")})(Extras::spaceHtml);
      const Html f = withAttrs(E::td, {bgcolor_(c2)})(Extras::spaceHtml);
      return Table::above(hd, Table::above(Table::beside(bar, f), tl));
    }
    // The node's layout is built when its frame comes back to the top with all child layouts
    // present.
    Frame fr{t, morecolors(c, cs, t.children().size()), {}, c};
    stack.push_back(std::move(fr));
    return std::nullopt;
  };

  // Only the root's layout reaches result, because the stack is empty only before the first push
  // and after the last pop.
  auto deliver = [&](HtmlTable layout) {
    if (stack.empty())
      result.emplace(std::move(layout));
    else
      stack.back().kidLayouts.push_back(std::move(layout));
  };

  if (auto done = start(root, colours)) deliver(std::move(*done));
  while (!stack.empty()) {
    Frame& f = stack.back();
    // The number of finished child layouts is the index of the next child to start.
    const std::size_t next = f.kidLayouts.size();
    if (next < f.kidColours.size()) {
      // Copied out because start may push a frame, and reallocating the stack would leave f
      // dangling.
      const HtmlTree child = f.t.children()[next];
      const ColorList cols = f.kidColours[next];
      if (auto done = start(child, cols)) deliver(std::move(*done));
      continue;
    }
    const std::string& c = f.c;
    const Html hd = withAttrs(E::td, {bgcolor_(c)})(f.t.first());
    const Html tl = withAttrs(E::td, {bgcolor_(c)})(f.t.closing());
    const Html bar = withAttrs(E::td, {bgcolor_(c), A::width("10")})(Extras::spaceHtml);
    HtmlTable s = Table::abovesTables(f.kidLayouts);
    // Heading row, then a narrow bar in the node's colour beside the children stacked vertically,
    // then the closing row.
    HtmlTable layout = Table::above(hd, Table::above(Table::beside(bar, s), tl));
    // Popped before delivery so the layout goes to the parent frame, or to result for the root.
    stack.pop_back();
    deliver(std::move(layout));
  }
  return std::move(*result);
}

const TagBuilder& xsmallFont() {
  static const TagBuilder b = withAttrs(E::thespan, {A::thestyle("font-size:x-small")});
  return b;
}

// Breaks at each newline with no trailing empty line: "a\nb" gives two lines, "a\n" one, "\n\n"
// two empty lines, "" none.
std::vector<std::string> splitLines(const std::string& s) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < s.size()) {
    std::size_t end = s.find('\n', start);
    if (end == std::string::npos) end = s.size();
    lines.emplace_back(s, start, end - start);
    start = end + 1;
  }
  return lines;
}

// Writes "<tag", then, when there are attributes, a space followed by each attribute's shown form
// after its own space, then ">", all in x-small type.
Html openingOf(const HtmlElement& e) {
  std::string text = "<" + Internals::markupTag(e);
  if (const HtmlAttrs& attrs = Internals::markupAttrs(e); !attrs.empty()) {
    text += ' ';
    for (const auto& a : attrs) {
      text += ' ';
      ::zelbase::showsPrec(0, a, text);
    }
  }
  text += '>';
  return xsmallFont()(text);
}

}  // namespace

void forceTree(const HtmlTree& t) {
  // Depth-first over pointers into t, which stay valid because the trees are immutable and t
  // outlives the walk.
  std::vector<const HtmlTree*> stack{&t};
  while (!stack.empty()) {
    const HtmlTree* x = stack.back();
    stack.pop_back();
    ::zelbase::rnf(x->first());
    ::zelbase::rnf(x->closing());
    for (const HtmlTree& c : x->children()) stack.push_back(&c);
  }
}

Html treeHtml(const ColorList& colours, const HtmlTree& t) {
  // Colours and tree are captured by value, so the deferred layout does not depend on the caller's
  // objects; colour errors surface at render time.
  auto content = ::zelbase::Lazy<Html>::defer([colours, t] { return Table::renderTable(treeLayout(colours, t)); });
  return withAttrs(E::table, {A::border(0), A::cellpadding(0), A::cellspacing(2)})(Html::lazy(std::move(content)));
}

HtmlTree debug(const HtmlElement& e) {
  struct Frame {
    HtmlElement e;
    std::vector<HtmlElement> kids;
    std::vector<HtmlTree> trees;
  };
  std::vector<Frame> stack;
  std::optional<HtmlTree> result;
  auto deliver = [&](HtmlTree t) {
    if (stack.empty())
      result.emplace(std::move(t));
    else
      stack.back().trees.push_back(std::move(t));
  };
  auto start = [&](const HtmlElement& x) {
    // Text becomes a leaf: a leading non-breaking space, then its lines joined by line breaks.
    if (x.isHtmlString()) {
      deliver(HtmlLeaf(Extras::spaceHtml + Extras::linesToHtml(splitLines(x.htmlString()))));
      return;
    }
    std::vector<HtmlElement> kids = Internals::markupContent(x).getHtmlElements();
    if (kids.empty()) {
      // An element with no element children gets an empty closing, which treeLayout draws as its
      // heading cell alone.
      deliver(HtmlNode(openingOf(x), {}, Html()));
      return;
    }
    stack.push_back({x, std::move(kids), {}});
  };
  start(e);
  while (!stack.empty()) {
    Frame& f = stack.back();
    if (f.trees.size() < f.kids.size()) {
      // Copied before start because pushing a frame may reallocate the stack under f.
      const HtmlElement next = f.kids[f.trees.size()];
      start(next);
      continue;
    }
    const HtmlElement x = f.e;
    // The finished child trees are moved out of the frame before it is popped.
    HtmlTree t = HtmlNode(openingOf(x), std::move(f.trees), xsmallFont()("</" + Internals::markupTag(x) + ">"));
    stack.pop_back();
    deliver(std::move(t));
  }
  return std::move(*result);
}

Html debugHtml(const Html& x) {
  // Each top-level element becomes its own tree; turning the trees into Html draws each one with
  // treeColors.
  auto content = ::zelbase::Lazy<Html>::defer([x] {
    const Html heading = withAttrs(E::th, {A::thestyle("background-color:#008888")})(
        withAttrs(E::thespan, {A::thestyle("text-decoration:underline")})(std::string("Debugging Output")));
    std::vector<HtmlTree> trees;
    for (const HtmlElement& e : x.getHtmlElements()) trees.push_back(debug(e));
    const Html body = E::td(Internals::toHtml(trees));
    return Table::renderTable(Table::above(heading, body));
  });
  return withAttrs(E::table, {A::border(0)})(Html::lazy(std::move(content)));
}

}  // namespace tessaly::Text::XHtml::Debug

namespace tessaly::Text::XHtml::Internals {

// Every tree converted this way is drawn with the fixed colour list.
Html HTML<Debug::HtmlTree>::toHtml(const Debug::HtmlTree& t) { return Debug::treeHtml(Debug::treeColors, t); }

}  // namespace tessaly::Text::XHtml::Internals
