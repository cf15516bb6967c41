/*
 * Checks that ptrEq and hetPtrEq decide equality by identity, never by contents. Refs compare by
 * node and raw pointers by address. Deferred Lazy cells compare by shared cell without being
 * forced, and ready values and other objects compare by their own address. hetPtrEq takes operands
 * of different types and is false when what they refer to differs in type.
 */
#include <gtest/gtest.h>

#include <string>

#include "zelbase/Lazy.hpp"
#include "zelbase/Ref.hpp"
#include "vorel/Utils/Containers/Internal/PtrEquality.hpp"

namespace {

using namespace vorel::Utils::Containers::Internal::PtrEquality;

struct Node : zelbase::RefCounted {
  explicit Node(int v) : value(v) {}
  int value;
};
struct Other : zelbase::RefCounted {};

TEST(PtrEquality, NodeReferences) {
  auto a = zelbase::makeRef<Node>(1);
  auto b = zelbase::makeRef<Node>(1);  // equal contents, another node
  zelbase::Ref<Node> a2 = a;
  zelbase::Ref<Node> none;
  EXPECT_TRUE(ptrEq(a, a));
  EXPECT_TRUE(ptrEq(a, a2));
  EXPECT_FALSE(ptrEq(a, b));
  EXPECT_FALSE(ptrEq(a, none));
  // Two empty Refs are equal, though neither points to a node.
  EXPECT_TRUE(ptrEq(none, zelbase::Ref<Node>()));  // the one empty structure
  EXPECT_TRUE(ptrEq(a.get(), a2.get()));
  EXPECT_FALSE(ptrEq(a.get(), b.get()));
}

TEST(PtrEquality, LazyCellsAreComparedWithoutForcing) {
  int calls = 0;
  auto c = zelbase::Lazy<int>::defer([&] { ++calls; return 5; });
  // A copy of a deferred cell shares the cell, so c2 equals c.
  auto c2 = c;
  auto d = zelbase::Lazy<int>::defer([&] { ++calls; return 5; });
  EXPECT_TRUE(ptrEq(c, c2));
  EXPECT_FALSE(ptrEq(c, d));
  EXPECT_EQ(calls, 0);
  // A cell and a ready value of its result are different references.
  zelbase::Lazy<int> ready = c.force();
  EXPECT_FALSE(ptrEq(c, ready));
  // Ready values are separate copies, unless it is the very same object.
  zelbase::Lazy<int> ready2 = 5;
  EXPECT_FALSE(ptrEq(ready, ready2));
  EXPECT_TRUE(ptrEq(ready, ready));
}

TEST(PtrEquality, OtherValuesByAddress) {
  std::string s = "x", t = "x";
  EXPECT_TRUE(ptrEq(s, s));
  EXPECT_FALSE(ptrEq(s, t));
}

TEST(PtrEquality, HeterogeneousTest) {
  auto a = zelbase::makeRef<Node>(1);
  auto o = zelbase::makeRef<Other>();
  // A const-qualified Ref to the same node still compares equal.
  zelbase::Ref<const Node> ac = a;
  EXPECT_TRUE(hetPtrEq(a, ac));
  EXPECT_FALSE(hetPtrEq(a, o));
  EXPECT_TRUE(hetPtrEq(a, a.get()));
  auto c = zelbase::Lazy<int>::defer([] { return 1; });
  auto l = zelbase::Lazy<long>::defer([] { return 1L; });
  EXPECT_FALSE(hetPtrEq(c, l));
  EXPECT_TRUE(hetPtrEq(c, c));
  // Two ready temporaries of different types are never equal.
  EXPECT_FALSE(hetPtrEq(zelbase::Lazy<int>(1), zelbase::Lazy<long>(1L)));
}

}  // namespace
