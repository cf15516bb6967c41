#pragma once
// The Strict flavour: its document type declaration and page renderers, together with
// the element tree, the combinators and the Strict vocabulary.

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

// The declaration immediately followed by the compact rendering of the root element.
[[nodiscard]] std::string showHtml(const Html& content);
// The declaration, a newline, the indenting rendering of the root element, a newline.
[[nodiscard]] std::string renderHtml(const Html& content);
// The declaration and every line of the root element, each followed by a newline.
[[nodiscard]] std::string prettyHtml(const Html& content);

template <ToHtml T>
  requires(!std::same_as<std::decay_t<T>, Html>)
[[nodiscard]] std::string showHtml(const T& x) {
  return showHtml(toHtml(x));
}
template <ToHtml T>
  requires(!std::same_as<std::decay_t<T>, Html>)
[[nodiscard]] std::string renderHtml(const T& x) {
  return renderHtml(toHtml(x));
}
template <ToHtml T>
  requires(!std::same_as<std::decay_t<T>, Html>)
[[nodiscard]] std::string prettyHtml(const T& x) {
  return prettyHtml(toHtml(x));
}

// The indented Strict page whose root element carries, after the namespace attribute,
// "lang" and "xml:lang" with the escaped language code.
[[nodiscard]] std::string renderHtmlWithLanguage(std::string_view lang, const Html& content);
template <ToHtml T>
  requires(!std::same_as<std::decay_t<T>, Html>)
[[nodiscard]] std::string renderHtmlWithLanguage(std::string_view lang, const T& x) {
  return renderHtmlWithLanguage(lang, toHtml(x));
}

}  // namespace tessaly::Text::XHtml::Strict
