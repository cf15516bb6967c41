#pragma once
// The attributes the Transitional vocabulary adds, and the named colours.
// String attributes take text (escaped when the attribute is made), number attributes a
// machine integer, flag attributes are constants whose value is their own name. Each
// name_s constant holds the attribute name the builder writes.
//
// The list gives each builder and the attribute name it writes: the string attributes,
// then the number and the flag ones. The constants and builders are declared from it here
// and defined from it in Transitional.cpp (the makers are in detail/Vocabulary.hpp).

#include <cstdint>
#include <string_view>

#include "tessaly/Text/XHtml/Internals.hpp"
#include "tessaly/Text/XHtml/detail/Vocabulary.hpp"

// clang-format off
#define TESSALY_XHTML_TRANSITIONAL_ATTRIBUTES(TEXT, NUMBER, FLAG)                       \
  TEXT(alink, "alink") TEXT(background, "background") TEXT(bgcolor, "bgcolor")          \
  TEXT(clear, "clear") TEXT(code, "code") TEXT(color, "color") TEXT(face, "face")       \
  TEXT(link, "link") TEXT(target, "target") TEXT(text, "text") TEXT(version, "version") \
  TEXT(vlink, "vlink")                                                                  \
  NUMBER(hspace, "hspace") NUMBER(start, "start") NUMBER(vspace, "vspace")              \
  FLAG(compact, "compact") FLAG(noshade, "noshade") FLAG(nowrap, "nowrap")
// clang-format on

namespace tessaly::Text::XHtml::Transitional::Attributes {

using Internals::HtmlAttr;

TESSALY_XHTML_DECLARE_ATTRIBUTES(TESSALY_XHTML_TRANSITIONAL_ATTRIBUTES)

// The sixteen named colours, each equal to its own name.
inline constexpr std::string_view aqua = "aqua";
inline constexpr std::string_view black = "black";
inline constexpr std::string_view blue = "blue";
inline constexpr std::string_view fuchsia = "fuchsia";
inline constexpr std::string_view gray = "gray";
inline constexpr std::string_view green = "green";
inline constexpr std::string_view lime = "lime";
inline constexpr std::string_view maroon = "maroon";
inline constexpr std::string_view navy = "navy";
inline constexpr std::string_view olive = "olive";
inline constexpr std::string_view purple = "purple";
inline constexpr std::string_view red = "red";
inline constexpr std::string_view silver = "silver";
inline constexpr std::string_view teal = "teal";
inline constexpr std::string_view white = "white";
inline constexpr std::string_view yellow = "yellow";

}  // namespace tessaly::Text::XHtml::Transitional::Attributes
