/*
 * Defines the Transitional elements. Content elements are TagBuilders over permanent heads, so the
 * tags they make refer to the head uncounted. Empty elements are heap fragments that are never
 * freed, so they stay usable while static objects are destroyed.
 */
#include "tessaly/Text/XHtml/Transitional/Elements.hpp"

namespace tessaly::Text::XHtml::Transitional::Elements {

const TagBuilder applet{Internals::detail::permanent, "applet"};
const Html& basefont = *new Html(Internals::itag("basefont"));
const TagBuilder center{Internals::detail::permanent, "center"};
const TagBuilder dir{Internals::detail::permanent, "dir"};
const TagBuilder font{Internals::detail::permanent, "font"};
const TagBuilder iframe{Internals::detail::permanent, "iframe"};
const Html& isindex = *new Html(Internals::itag("isindex"));
const TagBuilder strike{Internals::detail::permanent, "strike"};
// The C++ name differs from the element it writes: themenu writes menu.
const TagBuilder themenu{Internals::detail::permanent, "menu"};
// underline writes the element u.
const TagBuilder underline{Internals::detail::permanent, "u"};

}  // namespace tessaly::Text::XHtml::Transitional::Elements
