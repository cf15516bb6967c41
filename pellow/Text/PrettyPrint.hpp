#pragma once
// Re-exports the plain pretty-printing documents.

#include "pellow/Text/PrettyPrint/Quillmar.hpp"

namespace pellow::Text::PrettyPrint {
using namespace pellow::Text::PrettyPrint::Quillmar;
}  // namespace pellow::Text::PrettyPrint
