// expect: OrderingPolicy
// max-lines: 40
// An ordering parameter that is neither a policy nor a comparison object of the key type
// (here a hash of it) is reported at the map type, naming the concept.
#include <functional>

#include "vorel/Data/Map.hpp"

int main() {
  namespace Map = vorel::Data::Map;
  const Map::Map<int, int, std::hash<int>> m;
  return static_cast<int>(m.size());
}
