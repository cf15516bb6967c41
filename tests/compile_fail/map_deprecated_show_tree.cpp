// expect: showTreeWith is removed: use showTreeWith of vorel::Data::Map::Internal::Debug
// The removed tree printer is rejected when a client uses it.
#include "vorel/Data/Map/Internal/DeprecatedShowTree.hpp"

int main() {
  using vorel::Data::Map::Internal::DeprecatedShowTree::showTreeWith;
  showTreeWith(true, false, 0, 0);
}
