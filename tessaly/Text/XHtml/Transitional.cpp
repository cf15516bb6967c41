// The Transitional flavour's page renderers and the vocabulary it adds: its elements and
// attributes, made from the lists in Transitional/Elements.hpp and Transitional/Attributes.hpp.

#include "tessaly/Text/XHtml/Transitional.hpp"

namespace tessaly::Text::XHtml::Transitional {

std::string showHtml(const Html& content) { return showHtmlInternal(docType, content); }
std::string renderHtml(const Html& content) { return renderHtmlInternal(docType, content); }
std::string prettyHtml(const Html& content) { return prettyHtmlInternal(docType, content); }

}  // namespace tessaly::Text::XHtml::Transitional

namespace tessaly::Text::XHtml::Transitional::Elements {
TESSALY_XHTML_DEFINE_ELEMENTS(TESSALY_XHTML_TRANSITIONAL_ELEMENTS)
}  // namespace tessaly::Text::XHtml::Transitional::Elements

namespace tessaly::Text::XHtml::Transitional::Attributes {
TESSALY_XHTML_DEFINE_ATTRIBUTES(TESSALY_XHTML_TRANSITIONAL_ATTRIBUTES)
}  // namespace tessaly::Text::XHtml::Transitional::Attributes
