#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "base/Ref.hpp"

namespace {

// Counts live nodes so that tests can see exactly when nodes are freed.
struct Node : base::RefCounted {
  static inline long live = 0;
  explicit Node(int v, base::Ref<Node> n = nullptr) : value(v), next(std::move(n)) { ++live; }
  ~Node() { --live; }
  int value;
  base::Ref<Node> next;
};

TEST(Ref, CountsFollowCopiesMovesAndResets) {
  Node::live = 0;
  {
    base::Ref<Node> a = base::makeRef<Node>(1);
    EXPECT_EQ(a->useCount(), 1u);
    EXPECT_EQ(Node::live, 1);
    base::Ref<Node> b = a;  // copy: one more count
    EXPECT_EQ(a->useCount(), 2u);
    EXPECT_TRUE(a == b);
    EXPECT_EQ(a.get(), b.get());
    base::Ref<Node> c = std::move(b);  // move: the count travels
    EXPECT_EQ(a->useCount(), 2u);
    EXPECT_FALSE(b);  // NOLINT(bugprone-use-after-move): a moved-from Ref is null
    EXPECT_TRUE(b == nullptr);
    c.reset();
    EXPECT_EQ(a->useCount(), 1u);
    EXPECT_EQ(Node::live, 1);

    base::Ref<Node> d = base::makeRef<Node>(2);
    EXPECT_EQ(Node::live, 2);
    d = a;  // d's old node goes
    EXPECT_EQ(Node::live, 1);
    EXPECT_EQ(a->useCount(), 2u);
    base::Ref<Node>& alias = d;
    d = alias;  // self-assignment keeps the node
    EXPECT_EQ(a->useCount(), 2u);
    d = std::move(alias);  // self-move too
    ASSERT_TRUE(d);
    EXPECT_EQ(d->value, 1);
    EXPECT_EQ(a->useCount(), 2u);
    d = nullptr;
    EXPECT_EQ(a->useCount(), 1u);

    // Converting to a reference to const: a copy takes a count, a move carries it.
    base::Ref<const Node> k = a;
    EXPECT_EQ(a->useCount(), 2u);
    base::Ref<const Node> m = base::Ref<Node>(a);
    EXPECT_EQ(a->useCount(), 3u);
    EXPECT_EQ(k.get(), m.get());
    EXPECT_EQ((*k).value, 1);
  }
  EXPECT_EQ(Node::live, 0);
}

TEST(Ref, CopyingANodeDoesNotCopyItsCount) {
  Node::live = 0;
  auto a = base::makeRef<Node>(7);
  base::Ref<Node> a2 = a;
  auto copy = base::makeRef<Node>(*a);  // a fresh node with the same fields
  EXPECT_EQ(copy->useCount(), 1u);
  EXPECT_EQ(a->useCount(), 2u);
  EXPECT_EQ(copy->value, 7);
}

TEST(Ref, EmptyRefIsNull) {
  base::Ref<Node> e;
  EXPECT_FALSE(e);
  EXPECT_EQ(e.get(), nullptr);
  EXPECT_TRUE(e == base::Ref<Node>(nullptr));
  e.reset();  // no effect
  base::Ref<Node> f = e;
  EXPECT_FALSE(f);
}

base::Ref<Node> chain(int n, base::Ref<Node> tail = nullptr) {
  base::Ref<Node> head = std::move(tail);
  for (int i = 0; i < n; ++i) head = base::makeRef<Node>(i, std::move(head));
  return head;
}

// Freeing a chain of a million nodes runs as a loop: a recursive release would overflow
// the stack (more so under the sanitizers).
TEST(Ref, MillionLongChainIsReleasedWithoutRecursion) {
  Node::live = 0;
  base::Ref<Node> head = chain(1'000'000);
  EXPECT_EQ(Node::live, 1'000'000);
  head.reset();
  EXPECT_EQ(Node::live, 0);
}

// A shared tail survives the release of one of the chains in front of it.
TEST(Ref, SharedTailSurvivesTheReleaseOfOneChain) {
  Node::live = 0;
  base::Ref<Node> tail = chain(100'000);
  base::Ref<Node> a = chain(100'000, tail);
  base::Ref<Node> b = chain(100'000, tail);
  EXPECT_EQ(Node::live, 300'000);
  a.reset();
  EXPECT_EQ(Node::live, 200'000);
  tail.reset();
  EXPECT_EQ(Node::live, 200'000);  // b still holds the tail
  int length = 0;
  for (Node* p = b.get(); p != nullptr; p = p->next.get()) ++length;
  EXPECT_EQ(length, 200'000);
  b.reset();
  EXPECT_EQ(Node::live, 0);
}

}  // namespace

namespace {

// A node held by a static object is released at program exit, after the main thread's
// thread-local objects are gone; the release must still work (the sanitizer reports a use
// after free otherwise).
struct ExitNode : base::RefCounted {
  base::Ref<ExitNode> next;
};
struct HeldUntilExit {
  base::Ref<ExitNode> head;
  HeldUntilExit() {
    for (int i = 0; i < 1000; ++i) {
      auto n = base::makeRef<ExitNode>();
      n->next = head;
      head = n;
    }
  }
};
HeldUntilExit heldUntilExit;

TEST(Ref, ChainHeldByAStaticObjectIsReleasedAtExit) { EXPECT_EQ(heldUntilExit.head->useCount(), 1u); }

}  // namespace
