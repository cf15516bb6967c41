/*
 * Provides the plain-document forms of the class module's shared constants by wrapping the
 * annotated ones, and passes the precedences through.
 */
#include "pellow/Text/PrettyPrint/QuillmarClass.hpp"

#include <gmpxx.h>

#include "pellow/Text/PrettyPrint/Annotated/QuillmarClass.hpp"

namespace pellow::Text::PrettyPrint::QuillmarClass::detail {

const Doc& constantText(int which) {
  // Never destroyed: it outlives every thread's release queue.
  static const std::vector<Doc>& table = *[] {
    auto* t = new std::vector<Doc>;
    for (int i = 0; i < 10; ++i)
      t->push_back(Doc(Doc::Inner(Annotated::QuillmarClass::detail::constantText(i))));
    return t;
  }();
  // The table is built once, on the first call, from annotated constants 0 to 9; at() throws for
  // any other index.
  return table.at(static_cast<std::size_t>(which));
}

const Rational& precedence0() { return Annotated::QuillmarClass::detail::precedence0(); }
const Rational& precedence11() { return Annotated::QuillmarClass::detail::precedence11(); }
bool aboveApplication(const Rational& p) noexcept { return p > 10; }

}  // namespace pellow::Text::PrettyPrint::QuillmarClass::detail
