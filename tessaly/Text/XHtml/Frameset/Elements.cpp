#include "tessaly/Text/XHtml/Frameset/Elements.hpp"

namespace tessaly::Text::XHtml::Frameset::Elements {

const TagBuilder frame{"frame"};
const TagBuilder frameset{"frameset"};
const TagBuilder noframes{"noframes"};

}  // namespace tessaly::Text::XHtml::Frameset::Elements
