#pragma once
// The elements the Frameset vocabulary adds.
// A content element is a TagBuilder (a function from content to one tag); an empty element
// is a constant fragment. Attributes are added with withAttrs, content by calling the
// builder (or with nest).

#include "tessaly/Text/XHtml/Internals.hpp"

namespace tessaly::Text::XHtml::Frameset::Elements {

using Internals::Html;
using Internals::TagBuilder;

extern const TagBuilder frame;
extern const TagBuilder frameset;
extern const TagBuilder noframes;

}  // namespace tessaly::Text::XHtml::Frameset::Elements
