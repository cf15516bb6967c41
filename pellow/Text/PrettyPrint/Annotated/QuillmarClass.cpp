#include "pellow/Text/PrettyPrint/Annotated/QuillmarClass.hpp"

#include <gmpxx.h>

namespace pellow::Text::PrettyPrint::Annotated::QuillmarClass::detail {

const Doc<>& constantText(int which) {
  // Shared constants are never destroyed: they outlive every thread's release queue.
  static const std::vector<Doc<>>& table = *[] {
    auto* t = new std::vector<Doc<>>;
    for (const char* s : {"()", "True", "False", "Nothing", "Just", "Left", "Right", "LT", "EQ", "GT"})
      t->push_back(Quillmar::text(s));
    return t;
  }();
  return table.at(static_cast<std::size_t>(which));
}

const Rational& precedence0() {
  // Never destroyed: an instance may print from a static destructor.
  static const Rational& p = *new Rational(0);
  return p;
}

const Rational& precedence11() {
  static const Rational p(11);
  return p;
}

bool aboveApplication(const Rational& p) noexcept { return p > 10; }

}  // namespace pellow::Text::PrettyPrint::Annotated::QuillmarClass::detail
