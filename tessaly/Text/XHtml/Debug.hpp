#pragma once
// A debugging view of an element tree, drawn as XHTML: every element becomes a coloured
// box holding its start tag, its children as nested boxes and its end tag.
//
// Colour lists may be finite or endless (eventually periodic: a prefix followed by a
// period repeated for ever). A child box never gets the colour of the bar beside it; an
// endless list in which no colour after a node's own differs from it cannot colour that
// node's children, and drawing it raises an error instead of searching for ever.

#include <cstddef>
#include <string>
#include <vector>

#include "zelbase/Ref.hpp"
#include "tessaly/Text/XHtml/Internals.hpp"
#include "tessaly/Text/XHtml/Table.hpp"

namespace tessaly::Text::XHtml::Debug {

using Internals::Html;

// A general tree of fragments: a leaf box, or a box with an opening row, child boxes and
// a closing row.
class HtmlTree {
public:
  enum class Kind { HtmlLeaf,
                    HtmlNode };

  [[nodiscard]] Kind kind() const noexcept { return rep_->kind; }
  [[nodiscard]] bool isLeaf() const noexcept { return kind() == Kind::HtmlLeaf; }
  // The leaf's content, or the node's opening.
  const Html& first() const noexcept { return rep_->first; }
  const std::vector<HtmlTree>& children() const noexcept { return rep_->children; }
  const Html& closing() const noexcept { return rep_->closing; }

private:
  struct Rep : ::zelbase::RefCounted {
    Kind kind = Kind::HtmlLeaf;
    Html first;
    std::vector<HtmlTree> children;
    Html closing;
  };
  explicit HtmlTree(::zelbase::Ref<const Rep> r) : rep_(std::move(r)) {}
  friend HtmlTree HtmlLeaf(Html content);
  friend HtmlTree HtmlNode(Html opening, std::vector<HtmlTree> children, Html closing);

  ::zelbase::Ref<const Rep> rep_;
};

[[nodiscard]] HtmlTree HtmlLeaf(Html content);
[[nodiscard]] HtmlTree HtmlNode(Html opening, std::vector<HtmlTree> children, Html closing);

// A list of colour strings, finite or endless (a prefix, then a period repeated for ever).
class ColorList {
public:
  ColorList() = default;
  ColorList(std::vector<std::string> colours);  // a finite list
  ColorList(std::initializer_list<std::string> colours) : ColorList(std::vector<std::string>(colours)) {}
  // The period repeated for ever (an empty period gives the empty list).
  [[nodiscard]] static ColorList cycle(std::vector<std::string> period);
  // The prefix, then the period repeated for ever.
  [[nodiscard]] static ColorList endless(std::vector<std::string> prefix, std::vector<std::string> period);

  [[nodiscard]] bool empty() const noexcept;
  [[nodiscard]] bool isEndless() const noexcept;
  const std::string& head() const;  // raises on the empty list
  [[nodiscard]] ColorList tail() const;  // raises on the empty list
  // The first n colours (fewer when the list is shorter).
  [[nodiscard]] std::vector<std::string> take(std::size_t n) const;
  // Within the repeated period of an endless list.
  [[nodiscard]] bool inPeriod() const noexcept;
  [[nodiscard]] std::size_t periodLength() const noexcept;

private:
  struct Data : ::zelbase::RefCounted {
    std::vector<std::string> prefix, period;
  };
  ColorList(::zelbase::Ref<const Data> d, std::size_t offset);

  ::zelbase::Ref<const Data> data_;
  std::size_t offset_ = 0;
};

// "#88ccff", "#ffffaa", "#ffaaff", "#ccffff", repeated for ever.
extern const ColorList& treeColors;

// One "table" element drawing the tree with the colours. The layout is computed when the
// result is rendered; a node for which the colours do not suffice raises then.
[[nodiscard]] Html treeHtml(const ColorList& colours, const HtmlTree& t);

// Computes every deferred part of the tree's fragments (a loop over the tree).
void forceTree(const HtmlTree& t);

// The tree of one element.
[[nodiscard]] HtmlTree debug(const Internals::HtmlElement& e);

// One "table" element: a heading cell above a cell holding one tree table per top-level
// element of the fragment.
[[nodiscard]] Html debugHtml(const Html& x);
template <Internals::ToHtml T>
  requires(!std::same_as<std::decay_t<T>, Html>)
[[nodiscard]] Html debugHtml(const T& x) {
  return debugHtml(Internals::toHtml(x));
}

}  // namespace tessaly::Text::XHtml::Debug

namespace tessaly::Text::XHtml::Internals {

// toHtml of a tree: treeHtml with treeColors.
template <>
struct HTML<Debug::HtmlTree> : HTMLBase<HTML<Debug::HtmlTree>, Debug::HtmlTree> {
  [[nodiscard]] static Html toHtml(const Debug::HtmlTree& t);
};

}  // namespace tessaly::Text::XHtml::Internals

template <>
struct zelbase::NFData<tessaly::Text::XHtml::Debug::HtmlTree> {
  static void rnf(const tessaly::Text::XHtml::Debug::HtmlTree& t) { tessaly::Text::XHtml::Debug::forceTree(t); }
};
