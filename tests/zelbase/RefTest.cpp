#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "zelbase/Ref.hpp"

namespace {

// Counts live nodes so that tests can see exactly when nodes are freed.
struct RefNode : zelbase::RefCounted {
  static inline long live = 0;
  explicit RefNode(int v, zelbase::Ref<RefNode> n = nullptr) : value(v), next(std::move(n)) { ++live; }
  ~RefNode() { --live; }
  int value;
  zelbase::Ref<RefNode> next;
};

TEST(Ref, CountsFollowCopiesMovesAndResets) {
  RefNode::live = 0;
  {
    zelbase::Ref<RefNode> a = zelbase::makeRef<RefNode>(1);
    EXPECT_EQ(a->useCount(), 1u);
    EXPECT_EQ(RefNode::live, 1);
    zelbase::Ref<RefNode> b = a;  // copy: one more count
    EXPECT_EQ(a->useCount(), 2u);
    EXPECT_TRUE(a == b);
    EXPECT_EQ(a.get(), b.get());
    zelbase::Ref<RefNode> c = std::move(b);  // move: the count travels
    EXPECT_EQ(a->useCount(), 2u);
    EXPECT_FALSE(b);  // NOLINT(bugprone-use-after-move): a moved-from Ref is null
    EXPECT_TRUE(b == nullptr);
    c.reset();
    EXPECT_EQ(a->useCount(), 1u);
    EXPECT_EQ(RefNode::live, 1);

    zelbase::Ref<RefNode> d = zelbase::makeRef<RefNode>(2);
    EXPECT_EQ(RefNode::live, 2);
    d = a;  // d's old node goes
    EXPECT_EQ(RefNode::live, 1);
    EXPECT_EQ(a->useCount(), 2u);
    zelbase::Ref<RefNode>& alias = d;
    d = alias;  // self-assignment keeps the node
    EXPECT_EQ(a->useCount(), 2u);
    d = std::move(alias);  // self-move too
    ASSERT_TRUE(d);
    EXPECT_EQ(d->value, 1);
    EXPECT_EQ(a->useCount(), 2u);
    d = nullptr;
    EXPECT_EQ(a->useCount(), 1u);

    // Converting to a reference to const: a copy takes a count, a move carries it.
    zelbase::Ref<const RefNode> k = a;
    EXPECT_EQ(a->useCount(), 2u);
    zelbase::Ref<const RefNode> m = zelbase::Ref<RefNode>(a);
    EXPECT_EQ(a->useCount(), 3u);
    EXPECT_EQ(k.get(), m.get());
    EXPECT_EQ((*k).value, 1);
  }
  EXPECT_EQ(RefNode::live, 0);
}

TEST(Ref, CopyingANodeDoesNotCopyItsCount) {
  RefNode::live = 0;
  auto a = zelbase::makeRef<RefNode>(7);
  zelbase::Ref<RefNode> a2 = a;
  auto copy = zelbase::makeRef<RefNode>(*a);  // a fresh node with the same fields
  EXPECT_EQ(copy->useCount(), 1u);
  EXPECT_EQ(a->useCount(), 2u);
  EXPECT_EQ(copy->value, 7);
}

// A fresh node's first count is stored, not added: it counts like any other afterwards.
TEST(Ref, FreshNodeTakesItsFirstCountByAStore) {
  RefNode::live = 0;
  {
    zelbase::Ref<RefNode> a(new RefNode(3), zelbase::freshNode);
    EXPECT_EQ(a->useCount(), 1u);
    zelbase::Ref<RefNode> b = a;
    EXPECT_EQ(a->useCount(), 2u);
    b.reset();
    EXPECT_EQ(a->useCount(), 1u);
    EXPECT_EQ(RefNode::live, 1);
    zelbase::Ref<RefNode> none(nullptr, zelbase::freshNode);
    EXPECT_FALSE(none);
  }
  EXPECT_EQ(RefNode::live, 0);
}

TEST(Ref, EmptyRefIsNull) {
  zelbase::Ref<RefNode> e;
  EXPECT_FALSE(e);
  EXPECT_EQ(e.get(), nullptr);
  EXPECT_TRUE(e == zelbase::Ref<RefNode>(nullptr));
  e.reset();  // no effect
  zelbase::Ref<RefNode> f = e;
  EXPECT_FALSE(f);
}

zelbase::Ref<RefNode> chain(int n, zelbase::Ref<RefNode> tail = nullptr) {
  zelbase::Ref<RefNode> head = std::move(tail);
  for (int i = 0; i < n; ++i) head = zelbase::makeRef<RefNode>(i, std::move(head));
  return head;
}

// Freeing a chain of a million nodes runs as a loop: a recursive release would overflow
// the stack (more so under the sanitizers).
TEST(Ref, MillionLongChainIsReleasedWithoutRecursion) {
  RefNode::live = 0;
  zelbase::Ref<RefNode> head = chain(1'000'000);
  EXPECT_EQ(RefNode::live, 1'000'000);
  head.reset();
  EXPECT_EQ(RefNode::live, 0);
}

// A shared tail survives the release of one of the chains in front of it.
TEST(Ref, SharedTailSurvivesTheReleaseOfOneChain) {
  RefNode::live = 0;
  zelbase::Ref<RefNode> tail = chain(100'000);
  zelbase::Ref<RefNode> a = chain(100'000, tail);
  zelbase::Ref<RefNode> b = chain(100'000, tail);
  EXPECT_EQ(RefNode::live, 300'000);
  a.reset();
  EXPECT_EQ(RefNode::live, 200'000);
  tail.reset();
  EXPECT_EQ(RefNode::live, 200'000);  // b still holds the tail
  int length = 0;
  for (RefNode* p = b.get(); p != nullptr; p = p->next.get()) ++length;
  EXPECT_EQ(length, 200'000);
  b.reset();
  EXPECT_EQ(RefNode::live, 0);
}

}  // namespace

namespace {

// A node held by a static object is released at program exit, after the main thread's
// thread-local objects are gone; the release must still work (the sanitizer reports a use
// after free otherwise).
struct ExitNode : zelbase::RefCounted {
  zelbase::Ref<ExitNode> next;
};
struct HeldUntilExit {
  zelbase::Ref<ExitNode> head;
  HeldUntilExit() {
    for (int i = 0; i < 1000; ++i) {
      auto n = zelbase::makeRef<ExitNode>();
      n->next = head;
      head = n;
    }
  }
};
HeldUntilExit heldUntilExit;

TEST(Ref, ChainHeldByAStaticObjectIsReleasedAtExit) { EXPECT_EQ(heldUntilExit.head->useCount(), 1u); }

}  // namespace
