#pragma once
// Annotated pretty-printing documents.
//
// A document holds, at once, every way of laying itself out. The combinators build it
// cheaply; rendering resolves it into a reduced document (text items, line breaks,
// indentations and alternatives), picks one layout within a line width and a ribbon width,
// and prints it.
//
// Representation. There is one compiled implementation for every annotation type: the
// nodes (namespace `core`) hold annotations as type-erased shared boxes, and every layout,
// selection and printing step lives in the library. `Doc<A>` is a thin typed handle over a
// core node; `Doc<>` (annotation type `NoAnnotation`, which has no values) is a document
// without annotations and converts to `Doc<A>` for every A. The deferred parts of a document
// (the rest after a text item, both alternatives of a union, the layouts the selection
// builds) are `zelbase::Lazy` cells that declare their dependencies, so forcing and freeing a
// document of any depth or length runs as a loop.
//
// Names of the operators: `<>` is `beside`, `<+>` is `besideSpace`, `$$` is `above`,
// `$+$` is `aboveNoOverlap`. Keywords take a trailing underscore: `char_`, `int_`,
// `float_`, `double_`.
//
// Widths count code points of the UTF-8 text (`text`, `ptext`), or are given (`sizedText`,
// `zeroWidthText`). Column arithmetic saturates at the ends of the 64-bit range.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>
#include <version>
#if defined(__cpp_lib_format)
#include <format>
#endif

#include "zelbase/Internal/BigNumFwd.hpp"
#include "zelbase/Error.hpp"
#include "zelbase/Functor.hpp"
#include "zelbase/Lazy.hpp"
#include "zelbase/NFData.hpp"
#include "zelbase/Ref.hpp"
#include "zelbase/Semigroup.hpp"
#include "zelbase/Show.hpp"
#include "zelbase/Unit.hpp"

// The parts of the module, one concern each.
#include "pellow/Text/PrettyPrint/Annotated/Quillmar/Core.hpp"
#include "pellow/Text/PrettyPrint/Annotated/Quillmar/Doc.hpp"
#include "pellow/Text/PrettyPrint/Annotated/Quillmar/Render.hpp"
#include "pellow/Text/PrettyPrint/Annotated/Quillmar/Instances.hpp"
