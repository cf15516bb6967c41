// Maps from 64-bit integers: build them, update them persistently, combine two of them and
// merge them with tactics.

#include <cstdint>
#include <iostream>
#include <optional>
#include <string>

#include "vorel/Data/IntMap.hpp"
#include "vorel/Data/IntMap/Merge/Lazy.hpp"
#include "vorel/Data/IntMap/Strict.hpp"

int main() {
  namespace IntMap = vorel::Data::IntMap;
  namespace Strict = vorel::Data::IntMap::Strict;
  namespace Merge = vorel::Data::IntMap::Merge::Lazy;
  using Key = std::int64_t;

  // Entries come back in signed key order; the last pair of a key wins.
  const IntMap::IntMap<std::string> stock =
      IntMap::fromList<std::string>({{7, std::string("seven")}, {-2, std::string("minus two")}, {7, std::string("SEVEN")}});
  std::cout << "stock      " << stock << '\n';

  // Updates return new maps and leave the old ones as they were.
  const auto more = Strict::insertWith([](const std::string& x, const std::string& y) { return y + "+" + x; }, 7,
                                       std::string("again"), stock);
  std::cout << "more       " << more << "\nstock      " << stock << '\n';
  for (auto [k, v] : more) std::cout << "  " << k << " -> " << v << '\n';

  // Two maps combined: counts added where both have a key.
  const auto a = IntMap::fromList<int>({{1, 10}, {2, 20}, {3, 30}});
  const auto b = IntMap::fromList<int>({{2, 2}, {3, 3}, {4, 4}});
  std::cout << "unionWith  " << Strict::unionWith([](int x, int y) { return x + y; }, a, b) << '\n';
  std::cout << "difference " << IntMap::difference(a, b) << '\n';

  // A general merge: keep a's own keys, drop b's own, subtract where both have the key and
  // drop the key when the result is not positive.
  const auto merged = Merge::merge(Merge::preserveMissing(), Merge::dropMissing(),
                                   Merge::zipWithMaybeMatched([](Key, int x, int y) {
                                     return x > y ? std::optional<int>(x - y) : std::optional<int>();
                                   }),
                                   a, b);
  std::cout << "merged     " << merged << '\n';
  std::cout << IntMap::showTree(merged);
}
