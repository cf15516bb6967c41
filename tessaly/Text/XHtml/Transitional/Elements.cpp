#include "tessaly/Text/XHtml/Transitional/Elements.hpp"

namespace tessaly::Text::XHtml::Transitional::Elements {

const TagBuilder applet{"applet"};
const Html& basefont = *new Html(Internals::itag("basefont"));
const TagBuilder center{"center"};
const TagBuilder dir{"dir"};
const TagBuilder font{"font"};
const TagBuilder iframe{"iframe"};
const Html& isindex = *new Html(Internals::itag("isindex"));
const TagBuilder strike{"strike"};
const TagBuilder themenu{"menu"};
const TagBuilder underline{"u"};

}  // namespace tessaly::Text::XHtml::Transitional::Elements
