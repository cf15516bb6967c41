// expect: showTreeWith is removed: use showTreeWith of vorel::Data::IntMap::Internal::Debug
// The tree printer's removed home is rejected when a client uses it.
#include "vorel/Data/IntMap.hpp"
#include "vorel/Data/IntMap/Internal/DeprecatedDebug.hpp"

int main() {
  namespace D = vorel::Data::IntMap::Internal::DeprecatedDebug;
  D::showTreeWith(true, false, vorel::Data::IntMap::IntMap<int>());
}
