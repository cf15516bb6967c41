// expect: OrderingPolicy
// max-lines: 40
// A set of a type with no ordering is rejected where the set type is named, in a short
// report that names the ordering concept.
#include "vorel/Data/Set.hpp"

struct Point {
  int x;
  int y;
};

int main() {
  namespace Set = vorel::Data::Set;
  const Set::Set<Point> s;
  return static_cast<int>(s.size());
}
