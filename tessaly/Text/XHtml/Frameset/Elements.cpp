/*
 * Defines the Frameset elements as permanent TagBuilders, so the tags they make refer to the
 * shared head without counting it.
 */
#include "tessaly/Text/XHtml/Frameset/Elements.hpp"

namespace tessaly::Text::XHtml::Frameset::Elements {

const TagBuilder frame{Internals::detail::permanent, "frame"};
const TagBuilder frameset{Internals::detail::permanent, "frameset"};
const TagBuilder noframes{Internals::detail::permanent, "noframes"};

}  // namespace tessaly::Text::XHtml::Frameset::Elements
