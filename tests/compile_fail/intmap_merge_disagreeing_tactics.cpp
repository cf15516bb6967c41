// expect: mergeA: the tactics give different result value types
// max-lines: 30
// Tactics that fix different result value types are rejected in a short report: the
// second map's strings, kept, cannot meet pairs made for the matched keys.
#include <optional>
#include <string>
#include <utility>

#include "vorel/Data/IntMap.hpp"
#include "vorel/Data/IntMap/Merge/Lazy.hpp"

int main() {
  namespace IntMap = vorel::Data::IntMap;
  namespace Merge = vorel::Data::IntMap::Merge::Lazy;
  IntMap::IntMap<int> a;
  IntMap::IntMap<std::string> b;
  auto zipped = [](IntMap::Key, int x, const std::string& y) { return std::optional(std::pair<int, std::string>(x, y)); };
  auto m = Merge::mergeA(Merge::dropMissing(), Merge::preserveMissing(), Merge::zipWithAMatched(zipped), a, b);
  (void)m;
}
