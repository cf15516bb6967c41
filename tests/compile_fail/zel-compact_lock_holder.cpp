// expect: zel::Compact: a lock cannot be stored in a compact region
// A holder of a lock is refused like the lock it holds.
#include <mutex>
#include <vector>

#include "zel-compact/Zel/Compact.hpp"

int main() {
  std::vector<std::unique_lock<std::mutex>> held;
  auto c = zel::Compact::compact(held);
  (void)c;
}
