// expect: zel::Compact: a function cannot be stored in a compact region
// An aggregate that lists a function among its fields is refused like the function itself.
#include <functional>
#include <string>
#include <tuple>

#include "zel-compact/Zel/Compact.hpp"

struct Handler {
  std::string name;
  std::function<void()> run;
};

template <>
struct zel::Compact::Fields<Handler> {
  static constexpr auto members = std::make_tuple(&Handler::name, &Handler::run);
};

int main() {
  auto c = zel::Compact::compact(Handler{"h", [] {}});
  (void)c;
}
