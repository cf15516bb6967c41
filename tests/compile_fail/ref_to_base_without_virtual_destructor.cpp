// expect: Ref<Derived> to Ref<Base> needs a virtual destructor in Base
// The last release deletes through the Ref's own type, so a reference to a derived node
// must not become a reference to a base that cannot delete it whole.
#include <string>

#include "zelbase/Ref.hpp"

struct PlainBase : zelbase::RefCounted {
  int x = 1;
};
struct Derived : PlainBase {
  std::string payload;
};

int main() {
  zelbase::Ref<PlainBase> b = zelbase::makeRef<Derived>();
}
