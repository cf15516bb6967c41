// The errors of zelbase/Array.hpp.

#include "zelbase/Array.hpp"

#include <cstdint>
#include <string>
#include <utility>

#include "zelbase/Error.hpp"

namespace zelbase::detail {

// Builds the bounds text that both raise helpers append: lo 1, hi 3 gives "(1,3)".
std::string arrayBoundsText(std::int64_t lo, std::int64_t hi) {
  std::string s = "(";
  s += std::to_string(lo);
  s += ',';
  s += std::to_string(hi);
  s += ')';
  return s;
}

// With i 5 and bounds 1..3 the message is "array index out of range: 5 not in (1,3)".
void raiseArrayIndex(std::int64_t i, std::int64_t lo, std::int64_t hi, zelbase::SourceLocation where) {
  std::string m = "array index out of range: ";
  m += std::to_string(i);
  m += " not in ";
  m += arrayBoundsText(lo, hi);
  raise(std::move(m), where);
}

// The bounds follow what directly, so a caller ends what with its own space.
void raiseArrayBounds(const char* what, std::int64_t lo, std::int64_t hi, zelbase::SourceLocation where) {
  std::string m = what;
  m += arrayBoundsText(lo, hi);
  raise(std::move(m), where);
}

}  // namespace zelbase::detail
