// expect: merge: the tactics give different result value types
// max-lines: 30
// Tactics that fix different result value types are rejected in a short report: keeping
// the first map's int values cannot meet pairs made for the matched keys.
#include <string>
#include <utility>

#include "vorel/Data/Map.hpp"
#include "vorel/Data/Map/Merge/Lazy.hpp"

int main() {
  namespace Map = vorel::Data::Map;
  namespace Merge = vorel::Data::Map::Merge::Lazy;
  Map::Map<int, int> a;
  Map::Map<int, std::string> b;
  auto zipped = [](int, int x, const std::string& y) { return std::pair<int, std::string>(x, y); };
  auto m = Merge::merge(Merge::preserveMissing(), Merge::dropMissing(), Merge::zipWithMatched(zipped), a, b);
  (void)m;
}
