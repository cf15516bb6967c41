// expect: ignoring return value
// flags: -Wall -Wextra -Werror=unused-result
// Joining two fragments returns the joined fragment; a join whose result is dropped does
// nothing, and is reported.
#include "tessaly/Text/XHtml.hpp"

int main() {
  namespace X = tessaly::Text::XHtml;
  const X::Html page = X::primHtml("<p>a</p>");
  X::primHtml("<p>b</p>");
  return X::isNoHtml(page) ? 1 : 0;
}
