// expect: ignoring return value
// flags: -Wall -Wextra -Werror=unused-result
// Nesting a document returns the nested document; a call whose result is dropped does
// nothing, and is reported.
#include "pellow/Text/PrettyPrint.hpp"

int main() {
  namespace PP = pellow::Text::PrettyPrint;
  const PP::Doc d = PP::text("a");
  PP::nest(2, d);
  return PP::isEmpty(d) ? 1 : 0;
}
