// expect: insertWithKey_ is removed: use insertWithKey of vorel::Data::IntMap::Strict
// A removed integer-map operation is rejected when a client uses it.
#include "vorel/Data/IntMap.hpp"

int main() {
  namespace IM = vorel::Data::IntMap;
  IM::insertWithKey_([](long, int a, int b) { return a + b; }, 1, 2, IM::IntMap<int>());
}
