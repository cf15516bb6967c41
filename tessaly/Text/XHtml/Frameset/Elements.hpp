#pragma once
// The elements the Frameset vocabulary adds.
// A content element is a TagBuilder (a function from content to one tag); an empty element
// is a constant fragment. Attributes are added with withAttrs, content by calling the
// builder (or with nest).
//
// The list gives each builder and the element name it writes: the content elements, then
// the empty ones. The builders are declared from it here and defined from it in
// Frameset.cpp (the makers are in detail/Vocabulary.hpp).

#include "tessaly/Text/XHtml/Internals.hpp"
#include "tessaly/Text/XHtml/detail/Vocabulary.hpp"

// clang-format off
#define TESSALY_XHTML_FRAMESET_ELEMENTS(CONTENT, EMPTY)                               \
  CONTENT(frame, "frame") CONTENT(frameset, "frameset") CONTENT(noframes, "noframes")
// clang-format on

namespace tessaly::Text::XHtml::Frameset::Elements {

using Internals::Html;
using Internals::TagBuilder;

TESSALY_XHTML_DECLARE_ELEMENTS(TESSALY_XHTML_FRAMESET_ELEMENTS)

}  // namespace tessaly::Text::XHtml::Frameset::Elements
