/*
 * Defines the Transitional attribute builders declared in Transitional/Attributes.hpp. A text
 * builder passes the caller's string to strAttr under the matching name_s constant, and a number
 * builder passes its int64_t to intAttr. The flags compact, noshade and nowrap are namespace
 * constants, made once by emptyAttr during static initialisation and then shared by every use.
 */
#include "tessaly/Text/XHtml/Transitional/Attributes.hpp"

namespace tessaly::Text::XHtml::Transitional::Attributes {

// The written name comes from alink_s in the header, so the builder and the X-macro list name the
// attribute from one place; escaping of value happens inside strAttr when the attribute is made.
HtmlAttr alink(std::string_view value) { return Internals::strAttr(std::string(alink_s), value); }
HtmlAttr background(std::string_view value) { return Internals::strAttr(std::string(background_s), value); }
HtmlAttr bgcolor(std::string_view value) { return Internals::strAttr(std::string(bgcolor_s), value); }
HtmlAttr clear(std::string_view value) { return Internals::strAttr(std::string(clear_s), value); }
HtmlAttr code(std::string_view value) { return Internals::strAttr(std::string(code_s), value); }
HtmlAttr color(std::string_view value) { return Internals::strAttr(std::string(color_s), value); }
// A flag takes no argument: callers use the constant itself, whose value the header describes as
// its own name.
const HtmlAttr compact = Internals::emptyAttr(std::string(compact_s));
HtmlAttr face(std::string_view value) { return Internals::strAttr(std::string(face_s), value); }
// A number builder takes a machine integer, so no text escaping applies; intAttr turns the value
// into the attribute text.
HtmlAttr hspace(std::int64_t value) { return Internals::intAttr(std::string(hspace_s), value); }
HtmlAttr link(std::string_view value) { return Internals::strAttr(std::string(link_s), value); }
const HtmlAttr noshade = Internals::emptyAttr(std::string(noshade_s));
const HtmlAttr nowrap = Internals::emptyAttr(std::string(nowrap_s));
HtmlAttr start(std::int64_t value) { return Internals::intAttr(std::string(start_s), value); }
HtmlAttr target(std::string_view value) { return Internals::strAttr(std::string(target_s), value); }
HtmlAttr text(std::string_view value) { return Internals::strAttr(std::string(text_s), value); }
HtmlAttr version(std::string_view value) { return Internals::strAttr(std::string(version_s), value); }
HtmlAttr vlink(std::string_view value) { return Internals::strAttr(std::string(vlink_s), value); }
HtmlAttr vspace(std::int64_t value) { return Internals::intAttr(std::string(vspace_s), value); }

}  // namespace tessaly::Text::XHtml::Transitional::Attributes
