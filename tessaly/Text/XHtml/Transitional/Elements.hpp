#pragma once
// The elements the Transitional vocabulary adds to the Strict one.
// A content element is a TagBuilder (a function from content to one tag); an empty element
// is a constant fragment. Attributes are added with withAttrs, content by calling the
// builder (or with nest).
//
// The list gives each builder and the element name it writes: the content elements, then
// the empty ones. The builders are declared from it here and defined from it in
// Transitional.cpp (the makers are in detail/Vocabulary.hpp).

#include "tessaly/Text/XHtml/Internals.hpp"
#include "tessaly/Text/XHtml/detail/Vocabulary.hpp"

// clang-format off
#define TESSALY_XHTML_TRANSITIONAL_ELEMENTS(CONTENT, EMPTY)                                     \
  CONTENT(applet, "applet") CONTENT(center, "center") CONTENT(dir, "dir") CONTENT(font, "font") \
  CONTENT(iframe, "iframe") CONTENT(strike, "strike") CONTENT(themenu, "menu")                  \
  CONTENT(underline, "u")                                                                       \
  EMPTY(basefont, "basefont") EMPTY(isindex, "isindex")
// clang-format on

namespace tessaly::Text::XHtml::Transitional::Elements {

using Internals::Html;
using Internals::TagBuilder;

TESSALY_XHTML_DECLARE_ELEMENTS(TESSALY_XHTML_TRANSITIONAL_ELEMENTS)

}  // namespace tessaly::Text::XHtml::Transitional::Elements
