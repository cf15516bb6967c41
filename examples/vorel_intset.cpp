// Sets of 64-bit integers: build, combine, query and print them, and de-duplicate a
// stream of keys lazily.

#include <cstdint>
#include <iostream>
#include <limits>
#include <ranges>

#include "vorel/Data/Containers/ListUtils.hpp"
#include "vorel/Data/IntSet.hpp"
#include "vorel/Data/IntSet/Internal.hpp"

int main() {
  namespace IntSet = vorel::Data::IntSet;
  namespace ListUtils = vorel::Data::Containers::ListUtils;

  // Members come back in signed order, negative keys first.
  const IntSet::IntSet primes = IntSet::fromList({2, 3, 5, 7, 11, 13, -1});
  const IntSet::IntSet range = IntSet::fromRange({4, 14});
  std::cout << "primes        " << IntSet::show(primes) << '\n';
  std::cout << "range         " << IntSet::size(range) << " keys from " << IntSet::findMin(range) << " to "
            << IntSet::findMax(range) << '\n';
  std::cout << "intersection  " << IntSet::show(IntSet::intersection(primes, range)) << '\n';
  std::cout << "odd primes    "
            << IntSet::show(IntSet::filter([](std::int64_t k) { return k % 2 != 0; }, primes)) << '\n';

  // The extremes of the key range are ordinary members.
  const auto extremes = IntSet::fromList({std::numeric_limits<std::int64_t>::min(), 0,
                                          std::numeric_limits<std::int64_t>::max()});
  std::cout << "extremes      " << IntSet::show(extremes) << '\n';
  std::cout << "next above 0  " << *IntSet::lookupGT(0, extremes) << '\n';

  // Splitting and reading back the text form.
  auto [below, above] = IntSet::split(5, primes);
  std::cout << "below 5       " << IntSet::show(below) << ", above 5 " << IntSet::show(above) << '\n';
  std::cout << "read back     " << (IntSet::read(IntSet::show(primes)) == primes ? "equal" : "different") << '\n';

  // The trie itself: inner nodes "*", leaves "prefix + [offsets]".
  std::cout << "tree of {1, 100, 200}:\n"
            << IntSet::showTree(IntSet::fromList({1, 100, 200}));

  // First occurrences of an endless stream of keys, pulled only as far as needed.
  auto stream = std::views::iota(0) | std::views::transform([](int i) { return (i * i) % 17; });
  std::cout << "first 6 distinct squares mod 17:";
  for (int k : ListUtils::nubInt(stream) | std::views::take(6)) std::cout << ' ' << k;
  std::cout << '\n';
  return 0;
}
