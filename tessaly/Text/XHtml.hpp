#pragma once
// The XHTML combinators in one header: the element tree and combinators, the whole
// vocabulary (Strict, Transitional and Frameset elements and attributes), the convenience
// builders and tables, with the page renderers of the Transitional flavour. The block-table
// algebra (Text/XHtml/BlockTable.hpp), the debugging view (Text/XHtml/Debug.hpp) and the
// other flavours' page renderers (Text/XHtml/Strict.hpp, Text/XHtml/Frameset.hpp) are
// included separately.

#include "tessaly/Text/XHtml/Extras.hpp"
#include "tessaly/Text/XHtml/Frameset.hpp"
#include "tessaly/Text/XHtml/Internals.hpp"
#include "tessaly/Text/XHtml/Table.hpp"
#include "tessaly/Text/XHtml/Transitional.hpp"

namespace tessaly::Text::XHtml {

using namespace ::tessaly::Text::XHtml::Internals;
using namespace ::tessaly::Text::XHtml::Strict::Elements;
using namespace ::tessaly::Text::XHtml::Strict::Attributes;
using namespace ::tessaly::Text::XHtml::Transitional::Elements;
using namespace ::tessaly::Text::XHtml::Transitional::Attributes;
using namespace ::tessaly::Text::XHtml::Frameset::Elements;
using namespace ::tessaly::Text::XHtml::Frameset::Attributes;
using namespace ::tessaly::Text::XHtml::Extras;
using namespace ::tessaly::Text::XHtml::Table;

using Extras::withAttrs;
using Internals::withAttrs;
using Transitional::docType;
using Transitional::prettyHtml;
using Transitional::renderHtml;
using Transitional::showHtml;

}  // namespace tessaly::Text::XHtml
