#pragma once
// Re-exports the annotated pretty-printing documents.

#include "pellow/Text/PrettyPrint/Annotated/Quillmar.hpp"

namespace pellow::Text::PrettyPrint::Annotated {
using namespace pellow::Text::PrettyPrint::Annotated::Quillmar;
}  // namespace pellow::Text::PrettyPrint::Annotated
