// expect: zel::Compact: this type cannot be stored in a compact region
// An aggregate is stored only when it lists its fields in zel::Compact::Fields.
#include "zel-compact/Zel/Compact.hpp"

struct Point {
  int x, y;
};

int main() {
  auto c = zel::Compact::compact(Point{1, 2});
  (void)c;
}
