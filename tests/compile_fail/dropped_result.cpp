// expect: ignoring return value
// flags: -Wall -Wextra -Werror=unused-result
// Inserting into a set returns the new set; a call whose result is dropped does nothing,
// and is reported.
#include "vorel/Data/Set.hpp"

int main() {
  namespace Set = vorel::Data::Set;
  const Set::Set<int> s{1, 2};
  Set::insert(3, s);
  return static_cast<int>(s.size());
}
