// A program linked by hand against the installed containers alone: `-lvorel`, no
// pkg-config, no CMake. Inserting into the containers runs the headers' inline code (node
// memory, deferred values), which calls into the platform library; showing an integer set
// runs the library's compiled code.
#include <cstdio>
#include <set>
#include <string>

#include <vorel/Data/IntSet.hpp>
#include <vorel/Data/Set.hpp>
#include <zelbase/Show.hpp>

int main() {
  namespace IntSet = vorel::Data::IntSet;
  namespace Set = vorel::Data::Set;
  Set::Set<int> s;
  std::set<int> model;
  unsigned x = 12345;
  for (int i = 0; i < 5000; ++i) {
    x = x * 1103515245u + 12345u;
    const int k = static_cast<int>((x >> 8) % 1000);
    s = Set::insert(k, s);
    model.insert(k);
  }
  const bool same = std::set<int>(s.begin(), s.end()) == model && s.size() == model.size();
  const std::string shown = zelbase::show(IntSet::fromList({3, -1, 2}));
  std::printf("%s %zu\n", shown.c_str(), s.size());
  if (!same || shown != "fromList [-1,2,3]") {
    std::fprintf(stderr, "failed: the set against its model, or the shown integer set\n");
    return 1;
  }
}
