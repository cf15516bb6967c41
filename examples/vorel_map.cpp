// Persistent ordered maps: counting words with deferred combination, looking up
// neighbours, combining two maps, a general merge, building from lists, the value-strict
// module, folds, the text form and the tree printer.

#include <iostream>
#include <optional>
#include <sstream>
#include <string>

#include "vorel/Data/Map.hpp"
#include "vorel/Data/Map/Internal/Debug.hpp"
#include "vorel/Data/Map/Merge/Lazy.hpp"
#include "vorel/Data/Map/Strict.hpp"
#include "zelbase/Read.hpp"
#include "zelbase/Show.hpp"

namespace Map = vorel::Data::Map;
namespace Merge = vorel::Data::Map::Merge::Lazy;
namespace Strict = vorel::Data::Map::Strict;

// Keys are ordered by the default policy zelbase::Ord<std::string> (the string's own <=>).
using Counts = Map::Map<std::string, int>;

Counts countWords(const std::string& text) {
  Counts m;
  std::istringstream in(text);
  for (std::string w; in >> w;) {
    // The sum is stored deferred: nothing is added until a count is read.
    m = Map::insertWith([](int a, int b) { return a + b; }, w, 1, m);
  }
  return m;
}

void print(const char* title, const Counts& m) {
  std::cout << title;
  for (const auto& [word, count] : m) std::cout << ' ' << word << '=' << count;
  std::cout << '\n';
}

int main() {
  Counts a = countWords("the cat saw the dog and the dog saw the cat");
  Counts b = countWords("a dog is not a cat");
  print("first: ", a);
  print("second:", b);

  std::cout << "count of 'the': " << Map::index(a, "the") << '\n';
  if (auto below = Map::lookupLT("dog", a)) std::cout << "word before 'dog': " << below->first << '\n';
  std::cout << "position of 'saw': " << Map::findIndex("saw", a) << '\n';

  // Combining: the union sums shared words; the old maps are unchanged.
  Counts both = Map::unionWith([](int x, int y) { return x + y; }, a, b);
  print("union: ", both);
  print("first is still:", a);

  // A general merge: keep words of the first text, drop words only in the second, and
  // keep a shared word only when the first text uses it more often.
  Counts merged = Merge::merge(Merge::preserveMissing(), Merge::dropMissing(),
                               Merge::zipWithMaybeMatched([](const std::string&, int x, int y) -> std::optional<int> {
                                 if (x > y) return x - y;
                                 return std::nullopt;
                               }),
                               a, b);
  print("merged:", merged);

  // Building from a list (a later pair wins), folding, and the text form read back.
  std::vector<std::pair<std::string, int>> pairs{{"pear", 3}, {"apple", 5}, {"pear", 4}};
  Counts fruit = Map::fromList(pairs);
  std::cout << zelbase::show(fruit) << '\n';
  std::cout << "total: " << Map::foldlWithKey_([](int acc, const std::string&, int v) { return acc + v; }, 0, fruit) << '\n';
  Counts back = zelbase::read<Counts>(zelbase::show(fruit));
  std::cout << "read back equal: " << std::boolalpha << (back == fruit) << '\n';

  // The value-strict module: the same map type, sums computed at once.
  Counts strictCounts = Strict::fromListWith<std::string, int>([](int x, int y) { return x + y; }, pairs);
  std::cout << "strict: " << zelbase::show(strictCounts) << '\n';

  // The shape of the tree, hanging layout.
  auto line = [](const std::string& k, int v) { return k + ":=" + std::to_string(v); };
  std::cout << Map::Internal::Debug::showTreeWith(line, true, false, both);
  std::cout << "valid: " << std::boolalpha << Map::valid(both) << '\n';
  return 0;
}
