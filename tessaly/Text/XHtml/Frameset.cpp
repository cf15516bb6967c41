// The Frameset flavour's page renderers and the vocabulary it adds: its elements and
// attributes, made from the lists in Frameset/Elements.hpp and Frameset/Attributes.hpp.

#include "tessaly/Text/XHtml/Frameset.hpp"

namespace tessaly::Text::XHtml::Frameset {

std::string showHtml(const Html& content) { return showHtmlInternal(docType, content); }
std::string renderHtml(const Html& content) { return renderHtmlInternal(docType, content); }
std::string prettyHtml(const Html& content) { return prettyHtmlInternal(docType, content); }

}  // namespace tessaly::Text::XHtml::Frameset

namespace tessaly::Text::XHtml::Frameset::Elements {
TESSALY_XHTML_DEFINE_ELEMENTS(TESSALY_XHTML_FRAMESET_ELEMENTS)
}  // namespace tessaly::Text::XHtml::Frameset::Elements

namespace tessaly::Text::XHtml::Frameset::Attributes {
TESSALY_XHTML_DEFINE_ATTRIBUTES(TESSALY_XHTML_FRAMESET_ATTRIBUTES)
}  // namespace tessaly::Text::XHtml::Frameset::Attributes
