// The Strict flavour's page renderers and the vocabulary it adds: its elements and
// attributes, made from the lists in Strict/Elements.hpp and Strict/Attributes.hpp.

#include "tessaly/Text/XHtml/Strict.hpp"

namespace tessaly::Text::XHtml::Strict {

std::string showHtml(const Html& content) { return showHtmlInternal(docType, content); }
std::string renderHtml(const Html& content) { return renderHtmlInternal(docType, content); }
std::string prettyHtml(const Html& content) { return prettyHtmlInternal(docType, content); }

std::string renderHtmlWithLanguage(std::string_view lang, const Html& content) {
  HtmlAttrs attrs = mkHtml_attr();
  attrs.push_back(strAttr("lang", lang));
  attrs.push_back(strAttr("xml:lang", lang));
  std::string out(docType);
  out += '\n';
  renderHtml_(0, HtmlTag(std::string(mkHtml_str), std::move(attrs), content), out);
  out += '\n';
  return out;
}

}  // namespace tessaly::Text::XHtml::Strict

namespace tessaly::Text::XHtml::Strict::Elements {
TESSALY_XHTML_DEFINE_ELEMENTS(TESSALY_XHTML_STRICT_ELEMENTS)
}  // namespace tessaly::Text::XHtml::Strict::Elements

namespace tessaly::Text::XHtml::Strict::Attributes {
TESSALY_XHTML_DEFINE_ATTRIBUTES(TESSALY_XHTML_STRICT_ATTRIBUTES)
}  // namespace tessaly::Text::XHtml::Strict::Attributes
