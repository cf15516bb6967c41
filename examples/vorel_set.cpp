// Persistent ordered sets: build, query, combine and print, with every old version kept.

#include <cctype>
#include <functional>
#include <iostream>
#include <iterator>
#include <ranges>
#include <string>
#include <vector>

#include "zelbase/Ord.hpp"
#include "zelbase/Show.hpp"
#include "vorel/Data/Set.hpp"
#include "vorel/Data/Set/Internal.hpp"

namespace Set = vorel::Data::Set;

// Words ordered without regard to letter case: the ordering is a policy type whose static
// members the set calls.
struct Caseless : zelbase::OrdFromCompare<Caseless, std::string> {
  static zelbase::Ordering compare(const std::string& a, const std::string& b) {
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
      int x = std::tolower(static_cast<unsigned char>(a[i]));
      int y = std::tolower(static_cast<unsigned char>(b[i]));
      if (x != y) return x < y ? zelbase::LT : zelbase::GT;
    }
    return a.size() < b.size() ? zelbase::LT : (a.size() > b.size() ? zelbase::GT : zelbase::EQ);
  }
};
using Words = Set::Set<std::string, Caseless>;

int main() {
  // Elements ordered by their own <=> (the default ordering policy zelbase::Ord<int>).
  Set::Set<int> primes{7, 2, 11, 3, 5};
  Set::Set<int> odd = Set::filter([](int x) { return x % 2 != 0; }, primes);
  std::cout << "primes:       " << zelbase::show(primes) << "  odd: " << zelbase::show(odd) << '\n';
  std::cout << "subset:       " << std::boolalpha << Set::isSubsetOf(odd, primes) << '\n';

  Words seen = Set::fromList<std::string, Caseless>(
      std::vector<std::string>{"pear", "Apple", "fig", "apple", "Quince", "date"});
  std::cout << "words:        " << zelbase::show(seen) << '\n';  // the later "apple" wins

  Words more = Set::insert("banana", seen);  // `seen` is unchanged
  std::cout << "with banana:  " << zelbase::show(more) << '\n';
  std::cout << "still:        " << zelbase::show(seen) << '\n';
  // insertR keeps a stored equal word, so nothing changes and the set itself comes back.
  std::cout << "insertR FIG:  " << std::boolalpha << Set::insertR("FIG", seen).same(seen) << '\n';

  Words fruit = Set::fromList<std::string, Caseless>(std::vector<std::string>{"FIG", "kiwi", "pear"});
  std::cout << "union:        " << zelbase::show(Set::union_(seen, fruit)) << '\n';
  std::cout << "intersection: " << zelbase::show(Set::intersection(seen, fruit)) << '\n';
  std::cout << "difference:   " << zelbase::show(Set::difference(seen, fruit)) << '\n';
  std::cout << "after 'e':    " << *Set::lookupGT("e", seen) << '\n';
  std::cout << "third word:   " << Set::elemAt(2, seen) << '\n';

  std::cout << "ascending:   ";
  for (const std::string& w : more) std::cout << ' ' << w;
  std::cout << "\ndescending:  ";
  for (const std::string& w : more | std::views::reverse) std::cout << ' ' << w;
  std::cout << "\nlast:         " << *std::prev(more.end()) << " of " << more.size() << '\n';

  // A standard comparison object orders a set through zelbase::OrdBy; sets print with <<.
  const Set::Set<int, zelbase::OrdBy<std::greater<int>>> down(primes.begin(), primes.end());
  std::cout << "descending:   " << down << "  has 11: " << down.contains(11) << '\n';
  std::cout << "tree:\n"
            << Set::showTree(more);
  return Set::valid(more) ? 0 : 1;
}
