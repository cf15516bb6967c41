/*
 * Builds the Frameset attributes by handing each name_s constant to intAttr or strAttr; strAttr
 * escapes the text once, when the attribute is made.
 */
#include "tessaly/Text/XHtml/Frameset/Attributes.hpp"

namespace tessaly::Text::XHtml::Frameset::Attributes {

HtmlAttr frameborder(std::int64_t value) { return Internals::intAttr(std::string(frameborder_s), value); }
HtmlAttr marginheight(std::int64_t value) { return Internals::intAttr(std::string(marginheight_s), value); }
HtmlAttr marginwidth(std::int64_t value) { return Internals::intAttr(std::string(marginwidth_s), value); }
// A constant, made once during static initialization, not a builder.
const HtmlAttr noresize = Internals::emptyAttr(std::string(noresize_s));
HtmlAttr scrolling(std::string_view value) { return Internals::strAttr(std::string(scrolling_s), value); }

}  // namespace tessaly::Text::XHtml::Frameset::Attributes
