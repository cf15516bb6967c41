// expect: OrderingPolicy
// max-lines: 40
// A comparison object type is not an ordering policy by itself (it is taken through
// zelbase::OrdBy): using it directly is reported at the map type, naming the concept.
#include <functional>

#include "vorel/Data/Map.hpp"

int main() {
  namespace Map = vorel::Data::Map;
  const Map::Map<int, int, std::greater<int>> m;
  return static_cast<int>(m.size());
}
