// A client built at -O3 with -Wall -Wextra -Werror (by g++ and by clang++): the paths that
// inline deferred values most (sequences and maps of strings, their updates and lookups,
// printing and comparing looked-up cells) compile without a warning, and give the right
// results.
#include <cstdint>
#include <cstdio>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <vorel/Data/IntMap.hpp>
#include <vorel/Data/IntMap/Strict.hpp>
#include <vorel/Data/Map.hpp>
#include <vorel/Data/Map/Strict.hpp>
#include <vorel/Data/Sequence.hpp>
#include <zelbase/Lazy.hpp>

namespace {

int failures = 0;

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "failed: %s\n", what);
    ++failures;
  }
}

// The count comes from the command line, so that nothing folds to a constant.
void sequences(int n) {
  namespace Q = vorel::Data::Sequence;
  // The sequence and a std::vector model receive every operation in the same order, so the model's
  // contents are the expected result at each step. With n = 40, four steps run like this: i = 0
  // gives [0], i = 1 inserts at 0 and gives [1,0], i = 2 inserts at 1 and gives [1,2,0], i = 3
  // gives [1,3,2,0].
  Q::Seq<std::string> s;
  std::vector<std::string> model;
  for (int i = 0; i < n; ++i) {
    const std::int64_t at = i / 2;
    s = Q::insertAt(at, std::to_string(i), s);
    model.insert(model.begin() + at, std::to_string(i));
  }
  // Positions -1 and n + 5 are out of range. The model puts them at the front and the back, so the
  // check below passes only if insertAt clamps them to the ends.
  s = Q::insertAt(-1, std::string("front"), s);
  s = Q::insertAt(n + 5, std::string("back"), s);
  model.insert(model.begin(), "front");
  model.push_back("back");
  // Updates, adjusts and deletes now use positions counted from "front" at index 0.
  s = Q::update(1, std::string("u"), s);
  model[1] = "u";
  s = Q::adjust([](std::string x) { return x + "!"; }, 2, s);
  model[2] += "!";
  s = Q::deleteAt(3, s);
  model.erase(model.begin() + 3);
  s = Q::cons(std::string("c"), Q::snoc(s, std::string("z")));
  model.insert(model.begin(), "c");
  model.push_back("z");
  // The lengths are compared first, so the indexing loop never runs past the model. The loop stops
  // at the first mismatch.
  bool same = Q::length(s) == static_cast<std::int64_t>(model.size());
  for (std::size_t i = 0; same && i < model.size(); ++i) same = Q::index(s, static_cast<std::int64_t>(i)) == model[i];
  check(same, "a sequence of strings built by insertAt, update, adjust, deleteAt, cons and snoc");
  // The last element is the "z" added by snoc, so it is the first element after reverse.
  check(Q::index(Q::reverse(s), 0) == "z", "reverse");
}

void maps(int n) {
  namespace M = vorel::Data::Map;
  namespace MS = vorel::Data::Map::Strict;
  M::Map<std::string, std::string> m;
  MS::Map<std::string, std::string> ms;
  for (int i = 0; i < n; ++i) {
    // Keys are the decimal strings "0" to "n-1", and each value is twice its key, for example "3"
    // maps to "6".
    m = M::insert(std::to_string(i), std::to_string(2 * i), m);
    ms = MS::insert(std::to_string(i), std::to_string(2 * i), ms);
  }
  // The combiner is called as (new, old), so key "3" becomes "w" + "6" = "w6".
  m = M::insertWith([](std::string a, std::string b) { return a + b; }, std::string("3"), std::string("w"), m);
  ms = MS::adjust([](std::string a) { return a + "a"; }, std::string("4"), ms);
  m = M::delete_(std::string("5"), m);
  // Each key is combined with its own value plus "m". Key "3" gives "w6" + "w6m", and key "1"
  // gives "2" + "22m" = "22m".
  m = M::unionWith([](std::string a, std::string b) { return a + b; }, m, M::map([](std::string a) { return a + "m"; }, m));

  const auto three = M::lookup(std::string("3"), m);
  check(three && *three == "w6w6m", "lookup of a combined value");
  check(*MS::lookup(std::string("4"), ms) == std::string("8a"), "lookup in the strict face");
  check(M::lookup(std::string("5"), m) == std::nullopt, "lookup of a deleted key");
  check(*M::lookupForced(std::string("1"), m) == "22m", "lookupForced");
  // Keys compare as strings, so "10" is present and holds "20" + "20m".
  check(M::lookupGE(std::string("10"), m)->second == "2020m", "lookupGE");
  check(MS::lookupMinForced(ms)->second == "0", "lookupMinForced");
  // The default comes first and the key second. Key "x" is absent, so the result is "d".
  check(M::findWithDefault(std::string("d"), std::string("x"), m) == "d", "findWithDefault");
  check(m.at(std::string("1")) == "22m" && ms.at(std::string("4")) == "8a", "at");
  // In string order "9" is the largest of "0" to "39", and its value is "18".
  check(m.begin()->first == "0" && ms.rbegin()->first == "9" && ms.rbegin()->second == "18", "iterator arrow");

  std::ostringstream os;
  os << *M::lookup(std::string("2"), m) << ' ' << M::lookupLT(std::string("1"), m)->second;
  // Cells print their strings inside double quotes.
  check(os.str() == "\"44m\" \"00m\"", "printed cells");
}

void intMaps(int n) {
  namespace IM = vorel::Data::IntMap;
  namespace IMS = vorel::Data::IntMap::Strict;
  IM::IntMap<std::string> m;
  IMS::IntMap<std::string> ms;
  for (int i = 0; i < n; ++i) {
    // With n = 40 the keys run from -20 to 19, and key k holds the decimal string of k + 20, so
    // key 0 holds "20".
    m = IM::insert(i - n / 2, std::to_string(i), m);
    ms = IMS::insert(i - n / 2, std::to_string(i), ms);
  }
  m = IM::insertWith([](std::string a, std::string b) { return a + b; }, 0, std::string("w"), m);
  ms = IMS::adjust([](std::string a) { return a + "a"; }, 1, ms);
  m = IM::delete_(2, m);
  const std::string zero = std::to_string(n / 2);
  check(*IM::lookup(0, m) == "w" + zero, "lookup of a combined value");
  check(IMS::lookup(1, ms) == std::to_string(n / 2 + 1) + "a", "lookup in the strict face");
  check(IM::lookup(2, m) == std::nullopt, "lookup of a deleted key");
  check(*IM::lookupForced(-1, m) == std::to_string(n / 2 - 1), "lookupForced");
  // Key 2 was deleted, so the next key above 1 is 3, which holds n/2 + 3 = "23".
  check(IM::lookupGT(1, m)->second == std::to_string(n / 2 + 3), "lookupGT skips the deleted key");
  // This compares strings. The minimum key holds "0" and the maximum holds "39", and "0" < "39".
  check(IMS::lookupMin(ms)->second < IMS::lookupMax(ms)->second || n < 2, "comparing looked-up cells");
  // Key n lies above the largest key, n/2 - 1, so the default is returned.
  check(IM::findWithDefault(std::string("x"), n, m) == "x", "findWithDefault");
  check(m.at(-1) == std::to_string(n / 2 - 1) && ms.at(1) == std::to_string(n / 2 + 1) + "a", "at");
  check(m.begin()->first == -n / 2 && ms.rbegin()->second == std::to_string(n - 1), "iterator arrow");

  std::ostringstream os;
  os << *IM::lookup(-1, m);
  check(os.str() == "\"" + std::to_string(n / 2 - 1) + "\"", "a printed cell");
}

}  // namespace

int main(int argc, char**) {
  // Depends on argc at run time, so the optimiser cannot fold it. With no arguments, n = 40.
  const int n = 40 * argc;
  sequences(n);
  maps(n);
  intMaps(n);
  if (failures == 0) std::printf("release client: all results right\n");
  return failures == 0 ? 0 : 1;
}
