// expect: Ref<Derived> to Ref<Base> needs a virtual destructor in Base
// The last release deletes through the Ref's own type, so a reference to a derived node
// must not become a reference to a base that cannot delete it whole.
#include <string>

#include "base/Ref.hpp"

struct PlainBase : base::RefCounted {
  int x = 1;
};
struct Derived : PlainBase {
  std::string payload;
};

int main() {
  base::Ref<PlainBase> b = base::makeRef<Derived>();
}
