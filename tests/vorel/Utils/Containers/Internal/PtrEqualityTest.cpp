#include <gtest/gtest.h>

#include <string>

#include "base/Lazy.hpp"
#include "base/Ref.hpp"
#include "vorel/Utils/Containers/Internal/PtrEquality.hpp"

namespace {

using namespace vorel::Utils::Containers::Internal::PtrEquality;

struct Node : base::RefCounted {
  explicit Node(int v) : value(v) {}
  int value;
};
struct Other : base::RefCounted {};

TEST(PtrEquality, NodeReferences) {
  auto a = base::makeRef<Node>(1);
  auto b = base::makeRef<Node>(1);  // equal contents, another node
  base::Ref<Node> a2 = a;
  base::Ref<Node> none;
  EXPECT_TRUE(ptrEq(a, a));
  EXPECT_TRUE(ptrEq(a, a2));
  EXPECT_FALSE(ptrEq(a, b));
  EXPECT_FALSE(ptrEq(a, none));
  EXPECT_TRUE(ptrEq(none, base::Ref<Node>()));  // the one empty structure
  EXPECT_TRUE(ptrEq(a.get(), a2.get()));
  EXPECT_FALSE(ptrEq(a.get(), b.get()));
}

TEST(PtrEquality, LazyCellsAreComparedWithoutForcing) {
  int calls = 0;
  auto c = base::Lazy<int>::defer([&] { ++calls; return 5; });
  auto c2 = c;
  auto d = base::Lazy<int>::defer([&] { ++calls; return 5; });
  EXPECT_TRUE(ptrEq(c, c2));
  EXPECT_FALSE(ptrEq(c, d));
  EXPECT_EQ(calls, 0);
  // A cell and a ready value of its result are different references.
  base::Lazy<int> ready = c.force();
  EXPECT_FALSE(ptrEq(c, ready));
  // Ready values are separate copies, unless it is the very same object.
  base::Lazy<int> ready2 = 5;
  EXPECT_FALSE(ptrEq(ready, ready2));
  EXPECT_TRUE(ptrEq(ready, ready));
}

TEST(PtrEquality, OtherValuesByAddress) {
  std::string s = "x", t = "x";
  EXPECT_TRUE(ptrEq(s, s));
  EXPECT_FALSE(ptrEq(s, t));
}

TEST(PtrEquality, HeterogeneousTest) {
  auto a = base::makeRef<Node>(1);
  auto o = base::makeRef<Other>();
  base::Ref<const Node> ac = a;
  EXPECT_TRUE(hetPtrEq(a, ac));
  EXPECT_FALSE(hetPtrEq(a, o));
  EXPECT_TRUE(hetPtrEq(a, a.get()));
  auto c = base::Lazy<int>::defer([] { return 1; });
  auto l = base::Lazy<long>::defer([] { return 1L; });
  EXPECT_FALSE(hetPtrEq(c, l));
  EXPECT_TRUE(hetPtrEq(c, c));
  EXPECT_FALSE(hetPtrEq(base::Lazy<int>(1), base::Lazy<long>(1L)));
}

}  // namespace
