#pragma once
// The attributes the Frameset vocabulary adds.
// String attributes take text (escaped when the attribute is made), number attributes a
// machine integer, flag attributes are constants whose value is their own name. Each
// name_s constant holds the attribute name the builder writes.

#include <cstdint>
#include <string_view>

#include "tessaly/Text/XHtml/Internals.hpp"

namespace tessaly::Text::XHtml::Frameset::Attributes {

using Internals::HtmlAttr;

inline constexpr std::string_view frameborder_s = "frameborder";
inline constexpr std::string_view marginheight_s = "marginheight";
inline constexpr std::string_view marginwidth_s = "marginwidth";
inline constexpr std::string_view noresize_s = "noresize";
inline constexpr std::string_view scrolling_s = "scrolling";

[[nodiscard]] HtmlAttr frameborder(std::int64_t value);
[[nodiscard]] HtmlAttr marginheight(std::int64_t value);
[[nodiscard]] HtmlAttr marginwidth(std::int64_t value);
extern const HtmlAttr noresize;
[[nodiscard]] HtmlAttr scrolling(std::string_view value);

}  // namespace tessaly::Text::XHtml::Frameset::Attributes
