#pragma once
// The attributes the Transitional vocabulary adds, and the named colours.
// String attributes take text (escaped when the attribute is made), number attributes a
// machine integer, flag attributes are constants whose value is their own name. Each
// name_s constant holds the attribute name the builder writes.

#include <cstdint>
#include <string_view>

#include "tessaly/Text/XHtml/Internals.hpp"

namespace tessaly::Text::XHtml::Transitional::Attributes {

using Internals::HtmlAttr;

inline constexpr std::string_view alink_s = "alink";
inline constexpr std::string_view background_s = "background";
inline constexpr std::string_view bgcolor_s = "bgcolor";
inline constexpr std::string_view clear_s = "clear";
inline constexpr std::string_view code_s = "code";
inline constexpr std::string_view color_s = "color";
inline constexpr std::string_view compact_s = "compact";
inline constexpr std::string_view face_s = "face";
inline constexpr std::string_view hspace_s = "hspace";
inline constexpr std::string_view link_s = "link";
inline constexpr std::string_view noshade_s = "noshade";
inline constexpr std::string_view nowrap_s = "nowrap";
inline constexpr std::string_view start_s = "start";
inline constexpr std::string_view target_s = "target";
inline constexpr std::string_view text_s = "text";
inline constexpr std::string_view version_s = "version";
inline constexpr std::string_view vlink_s = "vlink";
inline constexpr std::string_view vspace_s = "vspace";

[[nodiscard]] HtmlAttr alink(std::string_view value);
[[nodiscard]] HtmlAttr background(std::string_view value);
[[nodiscard]] HtmlAttr bgcolor(std::string_view value);
[[nodiscard]] HtmlAttr clear(std::string_view value);
[[nodiscard]] HtmlAttr code(std::string_view value);
[[nodiscard]] HtmlAttr color(std::string_view value);
extern const HtmlAttr compact;
[[nodiscard]] HtmlAttr face(std::string_view value);
[[nodiscard]] HtmlAttr hspace(std::int64_t value);
[[nodiscard]] HtmlAttr link(std::string_view value);
extern const HtmlAttr noshade;
extern const HtmlAttr nowrap;
[[nodiscard]] HtmlAttr start(std::int64_t value);
[[nodiscard]] HtmlAttr target(std::string_view value);
[[nodiscard]] HtmlAttr text(std::string_view value);
[[nodiscard]] HtmlAttr version(std::string_view value);
[[nodiscard]] HtmlAttr vlink(std::string_view value);
[[nodiscard]] HtmlAttr vspace(std::int64_t value);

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
