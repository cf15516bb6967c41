// The page renderers of one flavour, declared once for all three.
//
// A flavour header (Strict.hpp, Transitional.hpp, Frameset.hpp) defines `docType` in its
// namespace, then defines TESSALY_XHTML_FLAVOUR as that namespace's last name and includes
// this file, which declares the renderers there and undefines the name. Included without
// it, this file declares nothing; so it has no include guard. The flavour's source file
// defines the three renderers that take an Html.

#include <concepts>
#include <string>
#include <type_traits>

#include "tessaly/Text/XHtml/Internals.hpp"

#if defined(TESSALY_XHTML_FLAVOUR)

namespace tessaly::Text::XHtml::TESSALY_XHTML_FLAVOUR {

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

}  // namespace tessaly::Text::XHtml::TESSALY_XHTML_FLAVOUR

#undef TESSALY_XHTML_FLAVOUR

#endif
