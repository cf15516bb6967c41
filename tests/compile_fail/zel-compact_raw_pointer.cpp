// expect: zel::Compact: a raw pointer cannot be stored in a compact region: it points outside the region
// A pointer in a region would still lead to memory outside it, which the region neither
// keeps alive nor carries along when it is exported.
#include <vector>

#include "zel-compact/Zel/Compact.hpp"

int main() {
  int x = 1;
  auto c = zel::Compact::compact(std::vector<int*>{&x});
  (void)c;
}
