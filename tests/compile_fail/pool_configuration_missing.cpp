// expect: zelbase/PoolConfig.hpp not found: add <build>/generated (the generated/ directory of the libraries' build) to the include path, or use the CMake targets, pkg-config or an installed prefix
// without: generated
// max-lines: 8
// A client compiled against the source tree without the build's generated headers does not
// know whether the libraries take node memory from the pool; it is told what to add rather
// than guessing and giving nodes back the other way.
#include "vorel/Data/Map.hpp"

int main() {
  namespace Map = vorel::Data::Map;
  const auto m = Map::insert(1, 2, Map::Map<int, int>{});
  return Map::size(m) == 1 ? 0 : 1;
}
