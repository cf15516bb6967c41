/*
 * Defines each Strict attribute builder by hand. A string builder turns its name_s constant into a
 * std::string and passes it with the text to strAttr. A number builder does the same through
 * intAttr with a 64-bit integer. A flag is a constant that emptyAttr builds once from its name
 * alone. The builders keep no state and call only these three makers, so the attribute name
 * written is always the one in the matching name_s constant, which may differ from the C++ name.
 */
#include "tessaly/Text/XHtml/Strict/Attributes.hpp"

namespace tessaly::Text::XHtml::Strict::Attributes {

// String builders pass the text unchanged to strAttr; the header says any escaping happens there
// when the attribute is made, so callers pass raw text.
HtmlAttr action(std::string_view value) { return Internals::strAttr(std::string(action_s), value); }
HtmlAttr align(std::string_view value) { return Internals::strAttr(std::string(align_s), value); }
HtmlAttr alt(std::string_view value) { return Internals::strAttr(std::string(alt_s), value); }
HtmlAttr altcode(std::string_view value) { return Internals::strAttr(std::string(altcode_s), value); }
HtmlAttr archive(std::string_view value) { return Internals::strAttr(std::string(archive_s), value); }
HtmlAttr base(std::string_view value) { return Internals::strAttr(std::string(base_s), value); }
// border is a number attribute: the std::int64_t goes straight to intAttr, and this builder does
// no range check of its own, so zero or a negative value is handed on as given.
HtmlAttr border(std::int64_t value) { return Internals::intAttr(std::string(border_s), value); }
HtmlAttr bordercolor(std::string_view value) { return Internals::strAttr(std::string(bordercolor_s), value); }
HtmlAttr cellpadding(std::int64_t value) { return Internals::intAttr(std::string(cellpadding_s), value); }
HtmlAttr cellspacing(std::int64_t value) { return Internals::intAttr(std::string(cellspacing_s), value); }
// Flag attributes are constants rather than functions: each one is built during static
// initialisation, and every use refers to that one object carrying only the name in checked_s.
const HtmlAttr checked = Internals::emptyAttr(std::string(checked_s));
HtmlAttr codebase(std::string_view value) { return Internals::strAttr(std::string(codebase_s), value); }
HtmlAttr cols(std::string_view value) { return Internals::strAttr(std::string(cols_s), value); }
HtmlAttr colspan(std::int64_t value) { return Internals::intAttr(std::string(colspan_s), value); }
HtmlAttr content(std::string_view value) { return Internals::strAttr(std::string(content_s), value); }
HtmlAttr coords(std::string_view value) { return Internals::strAttr(std::string(coords_s), value); }
const HtmlAttr disabled = Internals::emptyAttr(std::string(disabled_s));
HtmlAttr enctype(std::string_view value) { return Internals::strAttr(std::string(enctype_s), value); }
// height takes text rather than a number, as do width, cols, rows and size, so a value such as 50%
// is passed on as written.
HtmlAttr height(std::string_view value) { return Internals::strAttr(std::string(height_s), value); }
HtmlAttr href(std::string_view value) { return Internals::strAttr(std::string(href_s), value); }
HtmlAttr hreflang(std::string_view value) { return Internals::strAttr(std::string(hreflang_s), value); }
HtmlAttr httpequiv(std::string_view value) { return Internals::strAttr(std::string(httpequiv_s), value); }
// identifier writes the name held in identifier_s, which the list sets to id; theclass, thefor,
// thestyle, thetype and httpequiv likewise write class, for, style, type and http-equiv.
HtmlAttr identifier(std::string_view value) { return Internals::strAttr(std::string(identifier_s), value); }
const HtmlAttr ismap = Internals::emptyAttr(std::string(ismap_s));
HtmlAttr lang(std::string_view value) { return Internals::strAttr(std::string(lang_s), value); }
HtmlAttr maxlength(std::int64_t value) { return Internals::intAttr(std::string(maxlength_s), value); }
HtmlAttr method(std::string_view value) { return Internals::strAttr(std::string(method_s), value); }
const HtmlAttr multiple = Internals::emptyAttr(std::string(multiple_s));
HtmlAttr name(std::string_view value) { return Internals::strAttr(std::string(name_s), value); }
const HtmlAttr nohref = Internals::emptyAttr(std::string(nohref_s));
HtmlAttr rel(std::string_view value) { return Internals::strAttr(std::string(rel_s), value); }
HtmlAttr rev(std::string_view value) { return Internals::strAttr(std::string(rev_s), value); }
HtmlAttr rows(std::string_view value) { return Internals::strAttr(std::string(rows_s), value); }
HtmlAttr rowspan(std::int64_t value) { return Internals::intAttr(std::string(rowspan_s), value); }
HtmlAttr rules(std::string_view value) { return Internals::strAttr(std::string(rules_s), value); }
const HtmlAttr selected = Internals::emptyAttr(std::string(selected_s));
HtmlAttr shape(std::string_view value) { return Internals::strAttr(std::string(shape_s), value); }
HtmlAttr size(std::string_view value) { return Internals::strAttr(std::string(size_s), value); }
HtmlAttr src(std::string_view value) { return Internals::strAttr(std::string(src_s), value); }
HtmlAttr theclass(std::string_view value) { return Internals::strAttr(std::string(theclass_s), value); }
HtmlAttr thefor(std::string_view value) { return Internals::strAttr(std::string(thefor_s), value); }
HtmlAttr thestyle(std::string_view value) { return Internals::strAttr(std::string(thestyle_s), value); }
HtmlAttr thetype(std::string_view value) { return Internals::strAttr(std::string(thetype_s), value); }
HtmlAttr title(std::string_view value) { return Internals::strAttr(std::string(title_s), value); }
HtmlAttr usemap(std::string_view value) { return Internals::strAttr(std::string(usemap_s), value); }
HtmlAttr valign(std::string_view value) { return Internals::strAttr(std::string(valign_s), value); }
// The parameter shadows the function's own name, so value inside the body is the text argument,
// while value_s is the separate name constant.
HtmlAttr value(std::string_view value) { return Internals::strAttr(std::string(value_s), value); }
HtmlAttr width(std::string_view value) { return Internals::strAttr(std::string(width_s), value); }

}  // namespace tessaly::Text::XHtml::Strict::Attributes
