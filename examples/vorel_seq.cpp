// Sequences: grow and shrink at both ends, concatenate, fold, map and walk them, and keep
// every old version valid.

#include <iostream>
#include <string>

#include "vorel/Data/Sequence.hpp"

int main() {
  namespace Seq = vorel::Data::Sequence;

  // Adding at either end and concatenating never change their inputs.
  const Seq::Seq<int> middle{3, 4, 5};
  const Seq::Seq<int> grown = Seq::snoc(Seq::cons(2, middle), 6);
  const Seq::Seq<int> both = Seq::append(grown, Seq::reverse(grown));
  std::cout << "middle    " << middle << '\n';
  std::cout << "grown     " << grown << '\n';
  std::cout << "both      " << both << "  (" << Seq::length(both) << " elements)\n";

  // Taking the ends apart.
  const Seq::ViewL<int> front = Seq::viewl(both);
  std::cout << "first     " << front.head() << ", then " << front.rest() << '\n';
  std::cout << "last view " << Seq::viewr(middle) << '\n';

  // Folds, mapping and iteration in both directions.
  std::cout << "sum       " << Seq::sum(both) << '\n';
  std::cout << "squares   " << Seq::fmap([](int x) { return x * x; }, grown) << '\n';
  std::cout << "backwards";
  for (auto it = grown.rbegin(); it != grown.rend(); ++it) std::cout << ' ' << *it;
  std::cout << '\n';

  // The text form reads back.
  const auto again = zelbase::read<Seq::Seq<int>>(zelbase::show(both));
  std::cout << "read back " << (again == both ? "equal" : "different") << '\n';
  return 0;
}
