#pragma once
// The attributes the Frameset vocabulary adds.
// String attributes take text (escaped when the attribute is made), number attributes a
// machine integer, flag attributes are constants whose value is their own name. Each
// name_s constant holds the attribute name the builder writes.
//
// The list gives each builder and the attribute name it writes: the string attributes,
// then the number and the flag ones. The constants and builders are declared from it here
// and defined from it in Frameset.cpp (the makers are in detail/Vocabulary.hpp).

#include <cstdint>
#include <string_view>

#include "tessaly/Text/XHtml/Internals.hpp"
#include "tessaly/Text/XHtml/detail/Vocabulary.hpp"

// clang-format off
#define TESSALY_XHTML_FRAMESET_ATTRIBUTES(TEXT, NUMBER, FLAG)             \
  TEXT(scrolling, "scrolling")                                            \
  NUMBER(frameborder, "frameborder") NUMBER(marginheight, "marginheight") \
  NUMBER(marginwidth, "marginwidth")                                      \
  FLAG(noresize, "noresize")
// clang-format on

namespace tessaly::Text::XHtml::Frameset::Attributes {

using Internals::HtmlAttr;

TESSALY_XHTML_DECLARE_ATTRIBUTES(TESSALY_XHTML_FRAMESET_ATTRIBUTES)

}  // namespace tessaly::Text::XHtml::Frameset::Attributes
