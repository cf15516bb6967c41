#include "tessaly/Text/XHtml/Frameset.hpp"

namespace tessaly::Text::XHtml::Frameset {

std::string showHtml(const Html& content) { return showHtmlInternal(docType, content); }
std::string renderHtml(const Html& content) { return renderHtmlInternal(docType, content); }
std::string prettyHtml(const Html& content) { return prettyHtmlInternal(docType, content); }

}  // namespace tessaly::Text::XHtml::Frameset
