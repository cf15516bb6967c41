#pragma once
// The Strict flavour: its document type declaration and page renderers, together with
// the element tree, the combinators and the Strict vocabulary.
//
// The page renderers, showHtml, renderHtml and prettyHtml (each for an Html or any value
// with toHtml), are declared by detail/Flavour.hpp for this namespace's docType.

#include <string>
#include <string_view>

#include "tessaly/Text/XHtml/Internals.hpp"
#include "tessaly/Text/XHtml/Strict/Elements.hpp"
#include "tessaly/Text/XHtml/Strict/Attributes.hpp"

namespace tessaly::Text::XHtml::Strict {

using namespace ::tessaly::Text::XHtml::Internals;
using namespace ::tessaly::Text::XHtml::Strict::Elements;
using namespace ::tessaly::Text::XHtml::Strict::Attributes;

// The document type declaration, without a final newline.
inline constexpr std::string_view docType =
    "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" "
    "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">";

}  // namespace tessaly::Text::XHtml::Strict

#define TESSALY_XHTML_FLAVOUR Strict
#include "tessaly/Text/XHtml/detail/Flavour.hpp"

namespace tessaly::Text::XHtml::Strict {

// The indented Strict page whose root element carries, after the namespace attribute,
// "lang" and "xml:lang" with the escaped language code.
[[nodiscard]] std::string renderHtmlWithLanguage(std::string_view lang, const Html& content);
template <ToHtml T>
  requires(!std::same_as<std::decay_t<T>, Html>)
[[nodiscard]] std::string renderHtmlWithLanguage(std::string_view lang, const T& x) {
  return renderHtmlWithLanguage(lang, toHtml(x));
}

}  // namespace tessaly::Text::XHtml::Strict
