#pragma once
// The attribute builders of the Strict vocabulary (36 string, 6 number and 6 flag attributes).
// String attributes take text (escaped when the attribute is made), number attributes a
// machine integer, flag attributes are constants whose value is their own name. Each
// name_s constant holds the attribute name the builder writes.
//
// The list gives each builder and the attribute name it writes: the string attributes,
// then the number and the flag ones. The constants and builders are declared from it here
// and defined from it in Strict.cpp (the makers are in detail/Vocabulary.hpp).

#include <cstdint>
#include <string_view>

#include "tessaly/Text/XHtml/Internals.hpp"
#include "tessaly/Text/XHtml/detail/Vocabulary.hpp"

// clang-format off
#define TESSALY_XHTML_STRICT_ATTRIBUTES(TEXT, NUMBER, FLAG)                                      \
  TEXT(action, "action") TEXT(align, "align") TEXT(alt, "alt") TEXT(altcode, "altcode")          \
  TEXT(archive, "archive") TEXT(base, "base") TEXT(bordercolor, "bordercolor")                   \
  TEXT(codebase, "codebase") TEXT(cols, "cols") TEXT(content, "content") TEXT(coords, "coords")  \
  TEXT(enctype, "enctype") TEXT(height, "height") TEXT(href, "href") TEXT(hreflang, "hreflang")  \
  TEXT(httpequiv, "http-equiv") TEXT(identifier, "id") TEXT(lang, "lang") TEXT(method, "method") \
  TEXT(name, "name") TEXT(rel, "rel") TEXT(rev, "rev") TEXT(rows, "rows") TEXT(rules, "rules")   \
  TEXT(shape, "shape") TEXT(size, "size") TEXT(src, "src") TEXT(theclass, "class")               \
  TEXT(thefor, "for") TEXT(thestyle, "style") TEXT(thetype, "type") TEXT(title, "title")         \
  TEXT(usemap, "usemap") TEXT(valign, "valign") TEXT(value, "value") TEXT(width, "width")        \
  NUMBER(border, "border") NUMBER(cellpadding, "cellpadding") NUMBER(cellspacing, "cellspacing") \
  NUMBER(colspan, "colspan") NUMBER(maxlength, "maxlength") NUMBER(rowspan, "rowspan")           \
  FLAG(checked, "checked") FLAG(disabled, "disabled") FLAG(ismap, "ismap")                       \
  FLAG(multiple, "multiple") FLAG(nohref, "nohref") FLAG(selected, "selected")
// clang-format on

namespace tessaly::Text::XHtml::Strict::Attributes {

using Internals::HtmlAttr;

TESSALY_XHTML_DECLARE_ATTRIBUTES(TESSALY_XHTML_STRICT_ATTRIBUTES)

}  // namespace tessaly::Text::XHtml::Strict::Attributes
