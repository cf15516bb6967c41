#pragma once
// The elements the Transitional vocabulary adds to the Strict one.
// A content element is a TagBuilder (a function from content to one tag); an empty element
// is a constant fragment. Attributes are added with withAttrs, content by calling the
// builder (or with nest).

#include "tessaly/Text/XHtml/Internals.hpp"

namespace tessaly::Text::XHtml::Transitional::Elements {

using Internals::Html;
using Internals::TagBuilder;

extern const TagBuilder applet;
extern const Html& basefont;  // <basefont />
extern const TagBuilder center;
extern const TagBuilder dir;
extern const TagBuilder font;
extern const TagBuilder iframe;
extern const Html& isindex;  // <isindex />
extern const TagBuilder strike;
extern const TagBuilder themenu;  // <menu>
extern const TagBuilder underline;  // <u>

}  // namespace tessaly::Text::XHtml::Transitional::Elements
