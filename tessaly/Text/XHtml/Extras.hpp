#pragma once
// Ready-made builders: hot links, text and entity builders, definition and bullet lists,
// form input widgets, a form and a selection menu. Every attribute value taken from the
// caller is escaped as text before it is stored.

#include <iterator>
#include <concepts>
#include <initializer_list>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "tessaly/Text/XHtml/Internals.hpp"

#include "zelbase/Internal/Ranges.hpp"

namespace tessaly::Text::XHtml::Extras {

using Internals::Html;
using Internals::HtmlAttr;
using Internals::HtmlAttrs;
using Internals::TagBuilder;
using Internals::ToHtml;

// A link: its target, its content and further attributes of the link element.
struct HotLink {
  std::string hotLinkURL;
  Html hotLinkContents;
  HtmlAttrs hotLinkAttributes;
};

inline const std::string& hotLinkURL(const HotLink& l) { return l.hotLinkURL; }
inline const Html& hotLinkContents(const HotLink& l) { return l.hotLinkContents; }
inline const HtmlAttrs& hotLinkAttributes(const HotLink& l) { return l.hotLinkAttributes; }

// A link without further attributes.
[[nodiscard]] HotLink hotlink(Internals::StringArg url, Html contents);
// `!` on a link: the old attributes followed by the new ones.
[[nodiscard]] HotLink withAttrs(const HotLink& l, const HtmlAttrs& attrs);

// Raw text elements: "&copy;", "&nbsp;" and "&#149;".
extern const Html& copyright;
extern const Html& spaceHtml;
extern const Html& bullet;

// The escaped text as one raw text element (none for the empty string).
[[nodiscard]] Html stringToHtml(std::string_view s);
// The entity reference "&" x ";" (x not escaped).
[[nodiscard]] Html primHtmlChar(std::string_view x);
// One "p" element holding the content (the same as paragraph).
extern const TagBuilder p;
// The escaped line with every blank written as "&nbsp;".
[[nodiscard]] Html lineToHtml(std::string_view s);
// The lines with one "br" between each two neighbours: a list of strings, any range of
// text or a braced list.
[[nodiscard]] Html linesToHtml(const std::vector<std::string>& lines);
template <zelbase::InputRange R>
  requires(std::convertible_to<zelbase::RangeReference<R>, std::string_view> &&
           !std::same_as<std::remove_cvref_t<R>, std::vector<std::string>>)
[[nodiscard]] Html linesToHtml(R&& lines) {
  std::vector<std::string> ls;
  for (auto&& l : lines) ls.emplace_back(std::string_view(l));
  return linesToHtml(ls);
}
[[nodiscard]] inline Html linesToHtml(std::initializer_list<std::string_view> lines) {
  return linesToHtml(std::vector<std::string>(lines.begin(), lines.end()));
}

[[nodiscard]] Html defListOf(const std::vector<std::pair<Html, Html>>& items);
[[nodiscard]] Html ordListOf(const std::vector<Html>& items);
[[nodiscard]] Html unordListOf(const std::vector<Html>& items);

// A range of (term, definition) pairs whose parts convert to Html.
template <class R>
concept DefinitionRange = zelbase::InputRange<R> && requires(zelbase::RangeReference<R> p) {
  Internals::toHtml(std::get<0>(p));
  Internals::toHtml(std::get<1>(p));
};

// One "dl" element: a "dt" with each term followed by a "dd" with its definition; any
// range of pairs or a braced list.
template <DefinitionRange R>
[[nodiscard]] Html defList(R&& items) {
  std::vector<std::pair<Html, Html>> hs;
  if constexpr (zelbase::SizedRange<R>) hs.reserve(std::ranges::size(items));
  for (auto&& item : items) hs.emplace_back(Internals::toHtml(std::get<0>(item)), Internals::toHtml(std::get<1>(item)));
  return defListOf(hs);
}
template <ToHtml A, ToHtml B>
[[nodiscard]] Html defList(std::initializer_list<std::pair<A, B>> items) {
  return defList<std::initializer_list<std::pair<A, B>>&>(items);
}
[[nodiscard]] inline Html defList(std::initializer_list<std::pair<Html, Html>> items) {
  return defListOf(std::vector<std::pair<Html, Html>>(items.begin(), items.end()));
}
// One "ol" ("ul") element with an "li" per item; any range or a braced list.
template <Internals::HtmlRange R>
[[nodiscard]] Html ordList(R&& items) {
  return ordListOf(Internals::toHtmlEach(std::forward<R>(items)));
}
template <ToHtml T>
[[nodiscard]] Html ordList(std::initializer_list<T> items) {
  return ordListOf(Internals::toHtmlEach(items));
}
template <Internals::HtmlRange R>
[[nodiscard]] Html unordList(R&& items) {
  return unordListOf(Internals::toHtmlEach(std::forward<R>(items)));
}
template <ToHtml T>
[[nodiscard]] Html unordList(std::initializer_list<T> items) {
  return unordListOf(Internals::toHtmlEach(items));
}

// One "input" element: "type" kind, then "name" and "id" (when name is not empty), then
// attrs.
[[nodiscard]] Html widget(std::string_view kind, std::string_view name, const HtmlAttrs& attrs);
template <Internals::AttrRange R>
[[nodiscard]] Html widget(std::string_view kind, std::string_view name, R&& attrs) {
  return widget(kind, name, Internals::toAttrs(std::forward<R>(attrs)));
}
[[nodiscard]] Html checkbox(std::string_view name, std::string_view value);
[[nodiscard]] Html hidden(std::string_view name, std::string_view value);
[[nodiscard]] Html radio(std::string_view name, std::string_view value);
[[nodiscard]] Html reset(std::string_view name, std::string_view value);
[[nodiscard]] Html submit(std::string_view name, std::string_view value);
[[nodiscard]] Html password(std::string_view name);
[[nodiscard]] Html textfield(std::string_view name);
[[nodiscard]] Html afile(std::string_view name);
[[nodiscard]] Html clickmap(std::string_view name);

// A "form" builder with "action" and "method"="post"; given content, the form itself.
[[nodiscard]] TagBuilder gui(std::string_view action);
[[nodiscard]] Html gui(std::string_view action, const Html& content);

// One "select" element named name, each choice inside a "p" inside an "option".
[[nodiscard]] Html menu(std::string_view name, const std::vector<Html>& choices);
template <Internals::HtmlRange R>
  requires(!std::same_as<std::remove_cvref_t<R>, std::vector<Html>>)
[[nodiscard]] Html menu(std::string_view name, R&& choices) {
  return menu(name, Internals::toHtmlEach(std::forward<R>(choices)));
}
template <ToHtml T>
[[nodiscard]] Html menu(std::string_view name, std::initializer_list<T> choices) {
  return menu(name, Internals::toHtmlEach(choices));
}

}  // namespace tessaly::Text::XHtml::Extras

namespace tessaly::Text::XHtml::Internals {

template <>
struct HTML<Extras::HotLink> : HTMLBase<HTML<Extras::HotLink>, Extras::HotLink> {
  [[nodiscard]] static Html toHtml(const Extras::HotLink& l);
};

}  // namespace tessaly::Text::XHtml::Internals

// Record form: HotLink {hotLinkURL = "...", hotLinkContents = ..., hotLinkAttributes = [...]}.
template <>
struct zelbase::Show<tessaly::Text::XHtml::Extras::HotLink>
    : zelbase::ShowBase<zelbase::Show<tessaly::Text::XHtml::Extras::HotLink>, tessaly::Text::XHtml::Extras::HotLink> {
  static void showsPrec(int d, const tessaly::Text::XHtml::Extras::HotLink& l, std::string& out);
};

template <>
struct zelbase::NFData<tessaly::Text::XHtml::Extras::HotLink> {
  static void rnf(const tessaly::Text::XHtml::Extras::HotLink& l) { zelbase::rnf(l.hotLinkContents); }
};
