#pragma once
// The Transitional flavour: its document type declaration and page renderers, together with
// the element tree, the combinators and the Transitional vocabulary.
//
// The page renderers, showHtml, renderHtml and prettyHtml (each for an Html or any value
// with toHtml), are declared by detail/Flavour.hpp for this namespace's docType.

#include <string>
#include <string_view>

#include "tessaly/Text/XHtml/Internals.hpp"
#include "tessaly/Text/XHtml/Strict/Elements.hpp"
#include "tessaly/Text/XHtml/Strict/Attributes.hpp"
#include "tessaly/Text/XHtml/Transitional/Elements.hpp"
#include "tessaly/Text/XHtml/Transitional/Attributes.hpp"

namespace tessaly::Text::XHtml::Transitional {

using namespace ::tessaly::Text::XHtml::Internals;
using namespace ::tessaly::Text::XHtml::Strict::Elements;
using namespace ::tessaly::Text::XHtml::Strict::Attributes;
using namespace ::tessaly::Text::XHtml::Transitional::Elements;
using namespace ::tessaly::Text::XHtml::Transitional::Attributes;

// The document type declaration, without a final newline.
inline constexpr std::string_view docType =
    "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
    "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">";

}  // namespace tessaly::Text::XHtml::Transitional

#define TESSALY_XHTML_FLAVOUR Transitional
#include "tessaly/Text/XHtml/detail/Flavour.hpp"
