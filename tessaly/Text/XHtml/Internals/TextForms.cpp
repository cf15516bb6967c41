// The text forms: stream output of fragments, elements and attributes, and the quoted
// form of a string that the attribute's text form uses. A fragment or an element writes
// its compact rendering; an attribute writes name="value" with the value in the standard
// quoted form (the formatters and the Show instances in Internals.hpp write the same).
//
// Recursion: none (the renderers walk with explicit stacks).

#include <ostream>

#include "tessaly/Text/XHtml/Internals.hpp"
#include "zelbase/Show.hpp"

namespace tessaly::Text::XHtml::Internals {

void showStringLiteral(std::string_view s, std::string& out) { ::zelbase::text::showLitString(s, out); }

std::ostream& operator<<(std::ostream& os, const Html& h) { return os << showHtmlFragment(h); }

std::ostream& operator<<(std::ostream& os, const HtmlElement& e) { return os << showHtmlFragment(Html(e)); }

std::ostream& operator<<(std::ostream& os, const HtmlAttr& a) { return os << ::zelbase::show(a); }

}  // namespace tessaly::Text::XHtml::Internals
