// expect: insertWith_ is removed: use insertWith of vorel::Data::Map::Strict
// A removed map operation is rejected when a client uses it.
#include "vorel/Data/Map/Removed.hpp"

int main() {
  namespace Map = vorel::Data::Map;
  Map::insertWith_([](int a, int b) { return a + b; }, 1, 2, 0);
}
