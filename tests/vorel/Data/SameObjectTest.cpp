// One identity test for every type: zelbase::sameObject of two handles of one container or
// tree is true (they share their root), of two equal but separately built values false.

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "vorel/Data/IntMap.hpp"
#include "vorel/Data/IntSet.hpp"
#include "vorel/Data/Map.hpp"
#include "vorel/Data/Sequence.hpp"
#include "vorel/Data/Set.hpp"
#include "vorel/Data/Tree.hpp"
#include "zelbase/SameObject.hpp"

namespace vorel_Data_SameObjectTest {

namespace Tr = vorel::Data::Tree;
namespace Mp = vorel::Data::Map;

// Two handles of one value, and an equal value built apart.
template <class T>
void expectIdentity(const T& a, const T& equalCopy) {
  const T b = a;  // another handle at another address, the same root
  EXPECT_TRUE(zelbase::sameObject(a, b));
  EXPECT_TRUE(zelbase::sameObject(b, a));
  EXPECT_FALSE(zelbase::sameObject(a, equalCopy));
}

TEST(SameObject, OneHandleOfAContainerOrTreeIsTheSameObject) {
  auto tree = [] { return Tr::Node(1, {Tr::Node(2), Tr::Node(3)}); };
  expectIdentity(tree(), tree());
  expectIdentity(Mp::Map<int, std::string>{{1, "a"}, {2, "b"}}, Mp::Map<int, std::string>{{1, "a"}, {2, "b"}});
  expectIdentity(vorel::Data::Set::fromList(std::vector<int>{1, 2}), vorel::Data::Set::fromList(std::vector<int>{1, 2}));
  expectIdentity(vorel::Data::Sequence::Seq<int>{1, 2, 3}, vorel::Data::Sequence::Seq<int>{1, 2, 3});
  using IM = vorel::Data::IntMap::IntMap<int>;
  expectIdentity(IM{{1, 10}, {2, 20}}, IM{{1, 10}, {2, 20}});
  using IS = vorel::Data::IntSet::IntSet;
  expectIdentity(IS{1, 200}, IS{1, 200});
  // A set of one leaf holds it by value: equal leaves are the same object.
  EXPECT_TRUE(zelbase::sameObject(IS{1, 2}, IS{1, 2}));
  EXPECT_FALSE(zelbase::sameObject(IS{1, 2}, IS{1, 3}));
}

// The short-cut it allows: a map of trees given back a handle of the tree it stores (a
// copy of the handle, at another address) returns the map unchanged.
TEST(SameObject, InsertingAHandleOfTheStoredTreeChangesNothing) {
  using M = Mp::Map<int, Tr::Tree<int>>;
  const M m = Mp::insert(1, Tr::Node(5), Mp::insert(2, Tr::Node(6), M()));
  const Tr::Tree<int> stored = Mp::lookup(1, m)->force();
  EXPECT_TRUE(Mp::insert(1, stored, m).same(m));
  EXPECT_FALSE(Mp::insert(1, Tr::Node(5), m).same(m));
}

}  // namespace vorel_Data_SameObjectTest
