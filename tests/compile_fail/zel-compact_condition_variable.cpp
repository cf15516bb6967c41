// expect: zel::Compact: a lock cannot be stored in a compact region
// The standard library may declare it in a namespace of its own within std.
#include <condition_variable>
#include <optional>

#include "zel-compact/Zel/Compact.hpp"

int main() {
  std::optional<std::condition_variable_any> c;
  auto r = zel::Compact::compact(c);
  (void)r;
}
