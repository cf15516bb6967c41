#pragma once
// The element builders of the Strict vocabulary (69 content elements, 8 empty elements).
// A content element is a TagBuilder (a function from content to one tag); an empty element
// is a constant fragment. Attributes are added with withAttrs, content by calling the
// builder (or with nest).
//
// The list gives each builder and the element name it writes: the content elements, then
// the empty ones. The builders are declared from it here and defined from it in
// Strict.cpp (the makers are in detail/Vocabulary.hpp).

#include "tessaly/Text/XHtml/Internals.hpp"
#include "tessaly/Text/XHtml/detail/Vocabulary.hpp"

// clang-format off
#define TESSALY_XHTML_STRICT_ELEMENTS(CONTENT, EMPTY)                                             \
  CONTENT(abbr, "abbr") CONTENT(acronym, "acronym") CONTENT(address, "address")                   \
  CONTENT(anchor, "a") CONTENT(bdo, "bdo") CONTENT(big, "big") CONTENT(blockquote, "blockquote")  \
  CONTENT(body, "body") CONTENT(bold, "b") CONTENT(button, "button") CONTENT(caption, "caption")  \
  CONTENT(cite, "cite") CONTENT(col, "col") CONTENT(colgroup, "colgroup") CONTENT(ddef, "dd")     \
  CONTENT(define, "dfn") CONTENT(del, "del") CONTENT(dlist, "dl") CONTENT(dterm, "dt")            \
  CONTENT(emphasize, "em") CONTENT(fieldset, "fieldset") CONTENT(form, "form") CONTENT(h1, "h1")  \
  CONTENT(h2, "h2") CONTENT(h3, "h3") CONTENT(h4, "h4") CONTENT(h5, "h5") CONTENT(h6, "h6")       \
  CONTENT(header, "head") CONTENT(ins, "ins") CONTENT(italics, "i") CONTENT(keyboard, "kbd")      \
  CONTENT(label, "label") CONTENT(legend, "legend") CONTENT(li, "li")                             \
  CONTENT(noscript, "noscript") CONTENT(object, "object") CONTENT(olist, "ol")                    \
  CONTENT(optgroup, "optgroup") CONTENT(option, "option") CONTENT(paragraph, "p")                 \
  CONTENT(pre, "pre") CONTENT(quote, "q") CONTENT(sample, "samp") CONTENT(script, "script")       \
  CONTENT(select, "select") CONTENT(small, "small") CONTENT(strong, "strong")                     \
  CONTENT(style, "style") CONTENT(sub, "sub") CONTENT(sup, "sup") CONTENT(table, "table")         \
  CONTENT(tbody, "tbody") CONTENT(td, "td") CONTENT(textarea, "textarea") CONTENT(tfoot, "tfoot") \
  CONTENT(th, "th") CONTENT(thead, "thead") CONTENT(thecode, "code") CONTENT(thediv, "div")       \
  CONTENT(thehtml, "html") CONTENT(thelink, "link") CONTENT(themap, "map")                        \
  CONTENT(thespan, "span") CONTENT(thetitle, "title") CONTENT(tr, "tr") CONTENT(tt, "tt")         \
  CONTENT(ulist, "ul") CONTENT(variable, "var")                                                   \
  EMPTY(area, "area") EMPTY(br, "br") EMPTY(hr, "hr") EMPTY(image, "img") EMPTY(input, "input")   \
  EMPTY(meta, "meta") EMPTY(param, "param") EMPTY(thebase, "base")
// clang-format on

namespace tessaly::Text::XHtml::Strict::Elements {

using Internals::Html;
using Internals::TagBuilder;

TESSALY_XHTML_DECLARE_ELEMENTS(TESSALY_XHTML_STRICT_ELEMENTS)

}  // namespace tessaly::Text::XHtml::Strict::Elements
