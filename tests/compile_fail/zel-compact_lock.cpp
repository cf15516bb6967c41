// expect: zel::Compact: a lock cannot be stored in a compact region
#include <mutex>
#include <optional>

#include "zel-compact/Zel/Compact.hpp"

int main() {
  std::optional<std::mutex> m;
  auto c = zel::Compact::compact(m);
  (void)c;
}
