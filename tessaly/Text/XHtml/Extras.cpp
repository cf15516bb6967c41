/*
 * Builds ready-made XHTML pieces: links, entity references, escaped text and lines, definition and
 * bullet lists, form input widgets, forms and selection menus. Most of them build elements with
 * Internals::HtmlTag or the strict element builders, with attributes placed in a fixed order. Link
 * values convert to an "a" element with href first, and show as a record. The entity constants are
 * allocated once and never freed.
 */
#include "tessaly/Text/XHtml/Extras.hpp"

#include "tessaly/Text/XHtml/Strict/Attributes.hpp"
#include "tessaly/Text/XHtml/Strict/Elements.hpp"

namespace tessaly::Text::XHtml::Extras {

namespace E = Strict::Elements;
namespace A = Strict::Attributes;
using Internals::HtmlElement;

HotLink hotlink(Internals::StringArg url, Html contents) {
  // The URL is moved out of its argument; a new link has no further attributes.
  return HotLink{std::move(url).take(), std::move(contents), {}};
}

HotLink withAttrs(const HotLink& l, const HtmlAttrs& attrs) {
  // Works on a copy, so the given link keeps its old attributes.
  HotLink r = l;
  r.hotLinkAttributes.insert(r.hotLinkAttributes.end(), attrs.begin(), attrs.end());
  return r;
}

// x goes in unescaped, so "copy" becomes "&copy;".
Html primHtmlChar(std::string_view x) {
  std::string s = "&";
  s += x;
  s += ';';
  return Internals::primHtml(std::move(s));
}

// Constants that hold nodes are never destroyed: they stay usable while other static
// objects are destroyed at exit.
const Html& copyright = *new Html(primHtmlChar("copy"));
const Html& spaceHtml = *new Html(primHtmlChar("nbsp"));
const Html& bullet = *new Html(primHtmlChar("#149"));

const TagBuilder p{Internals::detail::permanent, "p"};

Html stringToHtml(std::string_view s) { return Internals::primHtml(Internals::stringToHtmlString(s)); }

// Spaces are replaced after escaping, so each inserted "&nbsp;" is not escaped again: "a b"
// becomes "a&nbsp;b".
Html lineToHtml(std::string_view s) {
  const std::string escaped = Internals::stringToHtmlString(s);
  std::string out;
  // Replacement only grows the text, so the escaped size is a lower bound.
  out.reserve(escaped.size());
  for (char c : escaped) {
    if (c == ' ')
      out += "&nbsp;";
    else
      out += c;
  }
  return Internals::primHtml(std::move(out));
}

Html linesToHtml(const std::vector<std::string>& lines) {
  std::vector<Html> parts;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    parts.push_back(lineToHtml(lines[i]));
    // A break goes only between lines: three lines give five parts, and no lines give an empty
    // fragment.
    if (i + 1 < lines.size()) parts.push_back(E::br);
  }
  return Internals::concatFragments(parts);
}

Html defListOf(const std::vector<std::pair<Html, Html>>& items) {
  std::vector<HtmlElement> content;
  // Each item adds exactly a "dt" and a "dd", in item order.
  content.reserve(2 * items.size());
  for (const auto& [term, def] : items) {
    content.push_back(Internals::HtmlTag("dt", {}, term));
    content.push_back(Internals::HtmlTag("dd", {}, def));
  }
  return E::dlist(Html(std::move(content)));
}

namespace {
// Each item is wrapped in an "li", and the given list builder wraps them all.
Html listOf(const TagBuilder& list, const std::vector<Html>& items) {
  std::vector<HtmlElement> content;
  content.reserve(items.size());
  for (const Html& x : items) content.push_back(Internals::HtmlTag("li", {}, x));
  return list(Html(std::move(content)));
}
}  // namespace

Html ordListOf(const std::vector<Html>& items) { return listOf(E::olist, items); }
Html unordListOf(const std::vector<Html>& items) { return listOf(E::ulist, items); }

Html widget(std::string_view kind, std::string_view name, const HtmlAttrs& attrs) {
  HtmlAttrs all{A::thetype(kind)};
  // An empty name leaves out both "name" and "id"; the caller's attributes always come last.
  if (!name.empty()) {
    all.push_back(A::name(name));
    all.push_back(A::identifier(name));
  }
  all.insert(all.end(), attrs.begin(), attrs.end());
  return Internals::withAttrs(E::input, all);
}

// Buttons and choice inputs carry the given value; the text-like inputs below add nothing beyond
// type, name and id.
Html checkbox(std::string_view name, std::string_view value) { return widget("checkbox", name, {A::value(value)}); }
Html hidden(std::string_view name, std::string_view value) { return widget("hidden", name, {A::value(value)}); }
Html radio(std::string_view name, std::string_view value) { return widget("radio", name, {A::value(value)}); }
Html reset(std::string_view name, std::string_view value) { return widget("reset", name, {A::value(value)}); }
Html submit(std::string_view name, std::string_view value) { return widget("submit", name, {A::value(value)}); }
Html password(std::string_view name) { return widget("password", name, {}); }
Html textfield(std::string_view name) { return widget("text", name, {}); }
Html afile(std::string_view name) { return widget("file", name, {}); }
Html clickmap(std::string_view name) { return widget("image", name, {}); }

TagBuilder gui(std::string_view action) {
  // The method is always "post".
  return Internals::withAttrs(E::form, {A::action(action), A::method("post")});
}

Html gui(std::string_view action, const Html& content) { return gui(action)(content); }

Html menu(std::string_view name, const std::vector<Html>& choices) {
  std::vector<HtmlElement> options;
  options.reserve(choices.size());
  // Each choice sits inside a paragraph inside its option.
  for (const Html& c : choices) options.push_back(Internals::HtmlTag("option", {}, E::paragraph(c)));
  return Internals::withAttrs(E::select, {A::name(name)})(Html(std::move(options)));
}

}  // namespace tessaly::Text::XHtml::Extras

namespace tessaly::Text::XHtml::Internals {

Html HTML<Extras::HotLink>::toHtml(const Extras::HotLink& l) {
  // href comes first, followed by the link's own attributes in the order they were added.
  HtmlAttrs attrs{Strict::Attributes::href(l.hotLinkURL)};
  attrs.insert(attrs.end(), l.hotLinkAttributes.begin(), l.hotLinkAttributes.end());
  return Html({HtmlTag("a", std::move(attrs), l.hotLinkContents)});
}

}  // namespace tessaly::Text::XHtml::Internals

void zelbase::Show<tessaly::Text::XHtml::Extras::HotLink>::showsPrec(int d, const tessaly::Text::XHtml::Extras::HotLink& l,
                                                                     std::string& out) {
  namespace I = tessaly::Text::XHtml::Internals;
  // Parenthesised when shown at precedence 11 or higher; the contents appear as rendered HTML and
  // the attributes as a shown list.
  zelbase::showParen(d >= 11, out, [&] {
    out += "HotLink {hotLinkURL = ";
    I::showStringLiteral(l.hotLinkURL, out);
    out += ", hotLinkContents = ";
    I::renderHtmlFragment(l.hotLinkContents, out);
    out += ", hotLinkAttributes = ";
    zelbase::showListWith([](const I::HtmlAttr& a, std::string& o) { zelbase::showsPrec(0, a, o); },
                          l.hotLinkAttributes.begin(), l.hotLinkAttributes.end(), out);
    out += '}';
  });
}
