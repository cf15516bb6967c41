// Where reading a container's text form stopped when it does not read: the first character
// (after white space) that no reading could take, inside the form as well as after it.
// The compiled readers of maps, sets and sequences of ints and strings have their own
// table (CompiledReadersTest); these are the other forms, and containers nested in others.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "zelbase/Read.hpp"
#include "zelbase/ReadFailure.hpp"
#include "vorel/Data/IntMap.hpp"
#include "vorel/Data/IntSet.hpp"
#include "vorel/Data/Map.hpp"
#include "vorel/Data/Sequence.hpp"
#include "vorel/Data/Set.hpp"
#include "vorel/Data/Tree.hpp"

namespace {

struct StopCase {
  std::string_view text;
  std::int64_t stop;
};

template <class T>
void expectStop(const StopCase& c) {
  SCOPED_TRACE(std::string(c.text));
  (void)readtest::noParseAt<T>(c.text, c.stop);
}

TEST(ContainerReadErrorPosition, IntegerMapsAndSets) {
  const StopCase maps[] = {
      {"fromList [(1,2),(3]", 18},
      {"fromList [(1,2),(3,x)]", 19},
      {"fromList [(1,2)", 15},
      {"fromList [(1,2)] x", 17},
      {"fromList [(99999999999999999999,1)]", 11},  // out of range: the key is not taken
  };
  for (const auto& c : maps) expectStop<vorel::Data::IntMap::IntMap<int>>(c);
  const StopCase sets[] = {
      {"fromList [1,x]", 12},
      {"fromList [1 2]", 12},
      {"fromList [", 10},
      {"fromList [1] ]", 13},
  };
  for (const auto& c : sets) expectStop<vorel::Data::IntSet::IntSet>(c);
}

TEST(ContainerReadErrorPosition, ContainersInsideOthers) {
  expectStop<vorel::Data::Map::Map<int, vorel::Data::Set::Set<int>>>({"fromList [(1,fromList [2,]),(3,fromList [])]", 25});
  expectStop<vorel::Data::Map::Map<int, vorel::Data::Set::Set<int>>>({"fromList [(1,fromList [2]),(3,fromList)]", 38});
  expectStop<vorel::Data::Sequence::Seq<std::pair<int, int>>>({"fromList [(1,2),(3,4,5)]", 20});
  expectStop<std::vector<vorel::Data::IntSet::IntSet>>({"[fromList [1],fromList [2],x]", 27});
}

// A tree's form is a record: "Node {rootLabel = x, subForest = [...]}".
TEST(ContainerReadErrorPosition, TreeRecords) {
  const StopCase trees[] = {
      {"Node {rootLabel = 1, subForest = [x]}", 34},
      {"Node {rootLabel = 1, subForest = []", 35},
      {"Node {rootLabel = 1 subForest = []}", 20},  // "," was wanted
      {"Node {rootLabel = 1, subForest = [Node {rootLabel = 2, subForest = []},]}", 71},
      {"Node {rootLabel = 1, subForest = []} x", 37},
  };
  for (const auto& c : trees) expectStop<vorel::Data::Tree::Tree<int>>(c);
}

}  // namespace
