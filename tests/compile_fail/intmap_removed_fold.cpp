// expect: fold is removed: use foldr of vorel::Data::IntMap
// A removed integer-map operation is rejected when a client uses it.
#include "vorel/Data/IntMap.hpp"

int main() {
  namespace IM = vorel::Data::IntMap;
  (void)IM::fold([](int a, int b) { return a + b; }, 0, IM::IntMap<int>());
}
