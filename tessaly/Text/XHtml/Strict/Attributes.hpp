#pragma once
// The attribute builders of the Strict vocabulary (36 string, 6 number and 6 flag attributes).
// String attributes take text (escaped when the attribute is made), number attributes a
// machine integer, flag attributes are constants whose value is their own name. Each
// name_s constant holds the attribute name the builder writes.

#include <cstdint>
#include <string_view>

#include "tessaly/Text/XHtml/Internals.hpp"

namespace tessaly::Text::XHtml::Strict::Attributes {

using Internals::HtmlAttr;

inline constexpr std::string_view action_s = "action";
inline constexpr std::string_view align_s = "align";
inline constexpr std::string_view alt_s = "alt";
inline constexpr std::string_view altcode_s = "altcode";
inline constexpr std::string_view archive_s = "archive";
inline constexpr std::string_view base_s = "base";
inline constexpr std::string_view border_s = "border";
inline constexpr std::string_view bordercolor_s = "bordercolor";
inline constexpr std::string_view cellpadding_s = "cellpadding";
inline constexpr std::string_view cellspacing_s = "cellspacing";
inline constexpr std::string_view checked_s = "checked";
inline constexpr std::string_view codebase_s = "codebase";
inline constexpr std::string_view cols_s = "cols";
inline constexpr std::string_view colspan_s = "colspan";
inline constexpr std::string_view content_s = "content";
inline constexpr std::string_view coords_s = "coords";
inline constexpr std::string_view disabled_s = "disabled";
inline constexpr std::string_view enctype_s = "enctype";
inline constexpr std::string_view height_s = "height";
inline constexpr std::string_view href_s = "href";
inline constexpr std::string_view hreflang_s = "hreflang";
inline constexpr std::string_view httpequiv_s = "http-equiv";
inline constexpr std::string_view identifier_s = "id";
inline constexpr std::string_view ismap_s = "ismap";
inline constexpr std::string_view lang_s = "lang";
inline constexpr std::string_view maxlength_s = "maxlength";
inline constexpr std::string_view method_s = "method";
inline constexpr std::string_view multiple_s = "multiple";
inline constexpr std::string_view name_s = "name";
inline constexpr std::string_view nohref_s = "nohref";
inline constexpr std::string_view rel_s = "rel";
inline constexpr std::string_view rev_s = "rev";
inline constexpr std::string_view rows_s = "rows";
inline constexpr std::string_view rowspan_s = "rowspan";
inline constexpr std::string_view rules_s = "rules";
inline constexpr std::string_view selected_s = "selected";
inline constexpr std::string_view shape_s = "shape";
inline constexpr std::string_view size_s = "size";
inline constexpr std::string_view src_s = "src";
inline constexpr std::string_view theclass_s = "class";
inline constexpr std::string_view thefor_s = "for";
inline constexpr std::string_view thestyle_s = "style";
inline constexpr std::string_view thetype_s = "type";
inline constexpr std::string_view title_s = "title";
inline constexpr std::string_view usemap_s = "usemap";
inline constexpr std::string_view valign_s = "valign";
inline constexpr std::string_view value_s = "value";
inline constexpr std::string_view width_s = "width";

[[nodiscard]] HtmlAttr action(std::string_view value);
[[nodiscard]] HtmlAttr align(std::string_view value);
[[nodiscard]] HtmlAttr alt(std::string_view value);
[[nodiscard]] HtmlAttr altcode(std::string_view value);
[[nodiscard]] HtmlAttr archive(std::string_view value);
[[nodiscard]] HtmlAttr base(std::string_view value);
[[nodiscard]] HtmlAttr border(std::int64_t value);
[[nodiscard]] HtmlAttr bordercolor(std::string_view value);
[[nodiscard]] HtmlAttr cellpadding(std::int64_t value);
[[nodiscard]] HtmlAttr cellspacing(std::int64_t value);
extern const HtmlAttr checked;
[[nodiscard]] HtmlAttr codebase(std::string_view value);
[[nodiscard]] HtmlAttr cols(std::string_view value);
[[nodiscard]] HtmlAttr colspan(std::int64_t value);
[[nodiscard]] HtmlAttr content(std::string_view value);
[[nodiscard]] HtmlAttr coords(std::string_view value);
extern const HtmlAttr disabled;
[[nodiscard]] HtmlAttr enctype(std::string_view value);
[[nodiscard]] HtmlAttr height(std::string_view value);
[[nodiscard]] HtmlAttr href(std::string_view value);
[[nodiscard]] HtmlAttr hreflang(std::string_view value);
[[nodiscard]] HtmlAttr httpequiv(std::string_view value);
[[nodiscard]] HtmlAttr identifier(std::string_view value);
extern const HtmlAttr ismap;
[[nodiscard]] HtmlAttr lang(std::string_view value);
[[nodiscard]] HtmlAttr maxlength(std::int64_t value);
[[nodiscard]] HtmlAttr method(std::string_view value);
extern const HtmlAttr multiple;
[[nodiscard]] HtmlAttr name(std::string_view value);
extern const HtmlAttr nohref;
[[nodiscard]] HtmlAttr rel(std::string_view value);
[[nodiscard]] HtmlAttr rev(std::string_view value);
[[nodiscard]] HtmlAttr rows(std::string_view value);
[[nodiscard]] HtmlAttr rowspan(std::int64_t value);
[[nodiscard]] HtmlAttr rules(std::string_view value);
extern const HtmlAttr selected;
[[nodiscard]] HtmlAttr shape(std::string_view value);
[[nodiscard]] HtmlAttr size(std::string_view value);
[[nodiscard]] HtmlAttr src(std::string_view value);
[[nodiscard]] HtmlAttr theclass(std::string_view value);
[[nodiscard]] HtmlAttr thefor(std::string_view value);
[[nodiscard]] HtmlAttr thestyle(std::string_view value);
[[nodiscard]] HtmlAttr thetype(std::string_view value);
[[nodiscard]] HtmlAttr title(std::string_view value);
[[nodiscard]] HtmlAttr usemap(std::string_view value);
[[nodiscard]] HtmlAttr valign(std::string_view value);
[[nodiscard]] HtmlAttr value(std::string_view value);
[[nodiscard]] HtmlAttr width(std::string_view value);

}  // namespace tessaly::Text::XHtml::Strict::Attributes
