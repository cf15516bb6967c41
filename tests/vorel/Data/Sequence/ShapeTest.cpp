// The shapes the end operations and the joins build, read through the debugging view.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "vorel/Data/Sequence/Internal.hpp"
#include "vorel/Data/Sequence/Internal/Debug.hpp"

namespace {

namespace S = vorel::Data::Sequence::Internal;
using Sq = S::Seq<int>;
using E = S::Elem<int>;
using NI = S::NodeItem<int>;
using NT = S::NodeTree<int>;

// Builds the sequence from..to by pushing each value at the right end of an empty sequence in
// ascending order; each snoc returns a new sequence, and only the newest is kept. When from > to
// the loop does not run and the result is empty.
Sq shapeSnocs(int from, int to) {
  Sq s;
  for (int i = from; i <= to; ++i) s = S::snoc(s, i);
  return s;
}

// The suffix grows up to Four. At n=6 the fifth push overflows it: 2 3 4 go down into the middle
// as one Node3 (cached size 3), and Two 5 6 stays. At n=9 a second Node3 5 6 7 is pushed onto that
// Single middle, which turns it into a Deep of 6 elements.
TEST(SequenceShape, AddingAtTheRightEnd) {
  struct Row {
    int n;
    const char* shape;
  };
  const Row rows[] = {
      {1, "Single 1"},
      {2, "Deep 2 (One 1) (EmptyT) (One 2)"},
      {5, "Deep 5 (One 1) (EmptyT) (Four 2 3 4 5)"},
      {6, "Deep 6 (One 1) (Single (Node3 3 2 3 4)) (Two 5 6)"},
      {9, "Deep 9 (One 1) (Deep 6 (One (Node3 3 2 3 4)) (EmptyT) (One (Node3 3 5 6 7))) (Two 8 9)"},
  };
  // The failing n is streamed into the message so a wrong row can be identified.
  for (const Row& r : rows) EXPECT_EQ(S::showTree(shapeSnocs(1, r.n)), r.shape) << r.n;
}

// This mirrors the right end, but the shape is checked after every cons. The prefix holds the
// newest values first. At i=6 the full prefix Four 5 4 3 2 keeps 6 5 and sends its older three, 4
// 3 2, down as a Node3.
TEST(SequenceShape, AddingAtTheLeftEnd) {
  const char* shapes[] = {
      "Single 1",
      "Deep 2 (One 2) (EmptyT) (One 1)",
      "Deep 3 (Two 3 2) (EmptyT) (One 1)",
      "Deep 4 (Three 4 3 2) (EmptyT) (One 1)",
      "Deep 5 (Four 5 4 3 2) (EmptyT) (One 1)",
      "Deep 6 (Two 6 5) (Single (Node3 3 4 3 2)) (One 1)",
      "Deep 7 (Three 7 6 5) (Single (Node3 3 4 3 2)) (One 1)",
      "Deep 8 (Four 8 7 6 5) (Single (Node3 3 4 3 2)) (One 1)",
      "Deep 9 (Two 9 8) (Deep 6 (One (Node3 3 7 6 5)) (EmptyT) (One (Node3 3 4 3 2))) (One 1)",
  };
  Sq s;
  for (int i = 1; i <= 9; ++i) {
    s = S::cons(i, s);
    EXPECT_EQ(S::showTree(s), shapes[i - 1]) << i;
  }
}

// Pushing 7 only widens the suffix from Two to Three, so s7 shares s6's middle cell. Pushes 8 and
// 9 fill and then overflow the suffix. The overflow pushes onto that shared cell, which forces it,
// so the change shows through s6 as well. s9's own new middle is again left deferred.
TEST(SequenceShape, PushesBelowTheTopAreDeferredAndForcedByTheNextOverflow) {
  Sq s6 = shapeSnocs(1, 6);
  EXPECT_FALSE(s6.tree().middle().isEvaluated());
  Sq s7 = S::snoc(s6, 7);
  EXPECT_TRUE(s7.tree().middle().sameCell(s6.tree().middle()));  // the middle is reused untouched
  EXPECT_FALSE(s6.tree().middle().isEvaluated());
  Sq s9 = S::snoc(S::snoc(s7, 8), 9);
  EXPECT_TRUE(s6.tree().middle().isEvaluated());  // the full suffix forced the old middle
  EXPECT_FALSE(s9.tree().middle().isEvaluated());
}

// viewl on 1..5 uses up the One-digit prefix; the middle is empty, so the rest splits the Four
// suffix into Two 2 3 and Two 4 5. For 1..9 the prefix is refilled from the middle's first node 2
// 3 4, leaving Single (Node3 5 6 7).
TEST(SequenceShape, LookingAtTheEnds) {
  S::ViewL<int> v5 = S::viewl(shapeSnocs(1, 5));
  EXPECT_EQ(v5.head(), 1);
  EXPECT_FALSE(v5.restCell().isEvaluated());  // a used-up prefix: the refill is deferred
  EXPECT_EQ(S::showTree(v5.rest()), "Deep 4 (Two 2 3) (EmptyT) (Two 4 5)");

  S::ViewL<int> v9 = S::viewl(shapeSnocs(1, 9));
  EXPECT_EQ(S::showTree(v9.rest()), "Deep 8 (Three 2 3 4) (Single (Node3 3 5 6 7)) (Two 8 9)");

  S::ViewL<int> v2 = S::viewl(shapeSnocs(1, 2));
  EXPECT_EQ(S::showTree(v2.rest()), "Single 2");

  S::ViewR<int> r9 = S::viewr(shapeSnocs(1, 9));
  EXPECT_EQ(r9.last(), 9);
  // A second viewr uses up the One 8 suffix. It then pulls the middle's last node 5 6 7 up as
  // Three 5 6 7, and the middle shrinks to a Single.
  EXPECT_TRUE(r9.restCell().isEvaluated());  // the suffix keeps an item: built at once
  EXPECT_EQ(S::showTree(r9.rest()), "Deep 8 (One 1) (Deep 6 (One (Node3 3 2 3 4)) (EmptyT) (One (Node3 3 5 6 7))) (One 8)");
  EXPECT_EQ(S::showTree(S::viewr(r9.rest()).rest()), "Deep 7 (One 1) (Single (Node3 3 2 3 4)) (Three 5 6 7)");

  // On empty input the views report empty and both matchers give no value. matchConsL on a
  // one-element sequence gives a lazy head 7 and a lazy empty tail.
  EXPECT_TRUE(S::viewl(Sq()).empty());
  EXPECT_TRUE(S::viewr(Sq()).empty());
  EXPECT_FALSE(S::matchConsL(Sq()).has_value());
  EXPECT_FALSE(S::matchSnocR(Sq()).has_value());
  EXPECT_TRUE(S::matchEmpty(Sq()));
  auto m = S::matchConsL(Sq{7});
  ASSERT_TRUE(m.has_value());
  EXPECT_EQ(m->first.force(), 7);
  EXPECT_TRUE(m->second.force().empty());
}

// Element-level concatenation of two deep sequences with empty middles: the facing digits
// are packed into nodes that cache 2 and 3, joined on the empty middles.
TEST(SequenceShape, ConcatenationPacksFacingDigits) {
  struct Row {
    int sf, pr;
    const char* middle;
  };
  // Left suffix 2..sf+1, right prefix 101..100+pr.
  const Row rows[] = {
      {1, 1, "Single (Node2 2 2 101)"},
      {1, 2, "Single (Node3 3 2 101 102)"},
      {1, 3, "Deep 4 (One (Node2 2 2 101)) (EmptyT) (One (Node2 2 102 103))"},
      {1, 4, "Deep 5 (One (Node3 3 2 101 102)) (EmptyT) (One (Node2 2 103 104))"},
      {2, 1, "Single (Node3 3 2 3 101)"},
      {2, 2, "Deep 4 (One (Node2 2 2 3)) (EmptyT) (One (Node2 2 101 102))"},
      {2, 3, "Deep 5 (One (Node3 3 2 3 101)) (EmptyT) (One (Node2 2 102 103))"},
      {2, 4, "Deep 6 (One (Node3 3 2 3 101)) (EmptyT) (One (Node3 3 102 103 104))"},
      {3, 1, "Deep 4 (One (Node2 2 2 3)) (EmptyT) (One (Node2 2 4 101))"},
      {3, 2, "Deep 5 (One (Node3 3 2 3 4)) (EmptyT) (One (Node2 2 101 102))"},
      {3, 3, "Deep 6 (One (Node3 3 2 3 4)) (EmptyT) (One (Node3 3 101 102 103))"},
      {3, 4, "Deep 7 (Two (Node3 3 2 3 4) (Node2 2 101 102)) (EmptyT) (One (Node2 2 103 104))"},
      {4, 1, "Deep 5 (One (Node3 3 2 3 4)) (EmptyT) (One (Node2 2 5 101))"},
      {4, 2, "Deep 6 (One (Node3 3 2 3 4)) (EmptyT) (One (Node3 3 5 101 102))"},
      {4, 3, "Deep 7 (Two (Node3 3 2 3 4) (Node2 2 5 101)) (EmptyT) (One (Node2 2 102 103))"},
      {4, 4, "Deep 8 (Two (Node3 3 2 3 4) (Node3 3 5 101 102)) (EmptyT) (One (Node2 2 103 104))"},
  };
  // While the pushes stay within one digit, xs is One 1 with suffix 2..sf+1. Consing 101+pr down
  // to 101 gives ys a prefix of 101..100+pr and a suffix of One (101+pr). Only the facing digits
  // get packed.
  for (const Row& r : rows) {
    Sq xs = shapeSnocs(1, r.sf + 1);
    Sq ys;
    for (int v = 101 + r.pr; v >= 101; --v) ys = S::cons(v, ys);
    Sq j = S::append(xs, ys);
    // The total length is (sf+1)+(pr+1); for example sf=3 and pr=4 gives Deep 9. The outer One 1
    // and One (101+pr) are kept as they stand.
    std::string expect = "Deep " + std::to_string(r.sf + r.pr + 2) + " (One 1) (" + r.middle + ") (One " +
                         std::to_string(101 + r.pr) + ")";
    EXPECT_EQ(S::showTree(j), expect) << r.sf << " " << r.pr;
    // The packed middle must already be computed here, not left as a deferred cell.
    EXPECT_TRUE(j.tree().middle().isReady());  // computed before the result is built
  }
}

// Appending an empty sequence returns the other operand itself, as same() checks. A one-element
// side behaves like a single cons or snoc, so those shapes are compared directly.
TEST(SequenceShape, ConcatenationWithEmptyAndSingleSides) {
  Sq one{1}, e;
  EXPECT_TRUE(S::append(e, e).empty());
  EXPECT_TRUE(S::append(one, e).same(one));
  EXPECT_TRUE(S::append(e, one).same(one));
  EXPECT_EQ(S::showTree(S::append(one, Sq{2})), "Deep 2 (One 1) (EmptyT) (One 2)");
  EXPECT_EQ(S::showTree(S::append(one, shapeSnocs(2, 3))), S::showTree(S::cons(1, shapeSnocs(2, 3))));
  EXPECT_EQ(S::showTree(S::append(shapeSnocs(1, 5), Sq{6})), S::showTree(shapeSnocs(1, 6)));
}

// --- node-level joins -------------------------------------------------------------------

// Node items named by a label: a Node2 of two elements carrying the label.
NI item(int label) {
  // Both slots hold the label, so labelOf only needs slot 0. Every item counts as 2 elements in
  // cached sizes.
  return S::mkNode2<int, E>(E(label), E(label));
}
int labelOf(const NI& x) {
  return x.force()->elem(0).force();
}

// A hand-built node-level tree: prefix of `npr` items, empty middle, suffix of `nsf` items.
NT nodeTree(const std::vector<int>& pr, const std::vector<int>& sf) {
  // The digits are made from pointer and count pairs over the vectors. The size passed is 2 per
  // item, which matches item's Node2.
  std::vector<NI> ps, ss;
  for (int l : pr) ps.push_back(item(l));
  for (int l : sf) ss.push_back(item(l));
  S::Digit<NI> p(ps.data(), static_cast<int>(ps.size())), f(ss.data(), static_cast<int>(ss.size()));
  return S::deep<int, NI>(static_cast<std::int64_t>(2 * (pr.size() + sf.size())), std::move(p), S::LazyNodeTree<int>(),
                          std::move(f));
}

// The packed nodes of a join's result middle, as "(u1 a b) (c w1)".
std::string groups(const NT& joined, const std::map<int, std::string>& names) {
  // Each packed node is written as its children's names. names.at throws for a label that was
  // never registered. For these inputs the middle is either a Single or a Deep whose own middle is
  // empty, and the check inside asserts the latter.
  std::string out;
  auto g = [&](const S::Node<int>& n) {
    if (!out.empty()) out += ' ';
    out += '(';
    for (int i = 0; i < n.arity; ++i) {
      if (i) out += ' ';
      out += names.at(labelOf(n.u.n[i]));
    }
    out += ')';
  };
  const NT& m = joined.middle().force();
  if (m.isSingle()) {
    g(*m.item().force());
  } else {
    for (int i = 0; i < m.prefix().size(); ++i) g(*m.prefix()[i].force());
    EXPECT_TRUE(m.middle().force().isEmpty());
    for (int i = 0; i < m.suffix().size(); ++i) g(*m.suffix()[i].force());
  }
  return out;
}

// sf is the number of items in the left tree's suffix and pr the number in the right tree's
// prefix. nodes is the expected grouping.
struct JoinRow {
  int sf, pr;
  const char* nodes;
};

// Suffix items are labelled 10+i (u), prefix items 20+i (w) and loose items 30+i (a..d). The outer
// prefix {1} and suffix {2} stay where they are. Only sf+k+pr items are packed into the new
// middle.
void checkJoin(int k, const std::vector<JoinRow>& rows) {
  const char* loose[] = {"a", "b", "c", "d"};
  for (const JoinRow& r : rows) {
    std::map<int, std::string> names;
    std::vector<int> sf, pr;
    for (int i = 0; i < r.sf; ++i) {
      sf.push_back(10 + i);
      names[10 + i] = "u" + std::to_string(i + 1);
    }
    for (int i = 0; i < r.pr; ++i) {
      pr.push_back(20 + i);
      names[20 + i] = "w" + std::to_string(i + 1);
    }
    // The array has room for only four loose items, so k must be between 1 and 4.
    NI ls[4];
    for (int i = 0; i < k; ++i) {
      ls[i] = item(30 + i);
      names[30 + i] = loose[i];
    }
    NT xs = nodeTree({1}, sf), ys = nodeTree(pr, {2});
    NT j = S::appendTree<int>(S::LazyNodeTree<int>(xs), ls, k, S::LazyNodeTree<int>(ys));
    EXPECT_EQ(groups(j, names), r.nodes) << "join of " << k << ", suffix " << r.sf << ", prefix " << r.pr;
    // Every item, loose ones included, counts 2 elements. For example, sf=2, k=1, pr=3 gives 6 + 2
    // + 8 = 16.
    EXPECT_EQ(j.cachedSize(), xs.cachedSize() + 2 * k + ys.cachedSize());
  }
}

// All the tables follow one packing rule: take groups of three while more than four items remain,
// then pack four as 2+2, three as 3 and two as 2. Tracing 7 items (sf=2, k=1, pr=4) gives 3, then
// 2+2. Tracing 8 items gives 3+3+2.
TEST(SequenceShape, JoinWithOneLooseNode) {
  checkJoin(1, {{1, 1, "(u1 a w1)"},
                {1, 2, "(u1 a) (w1 w2)"},
                {1, 3, "(u1 a w1) (w2 w3)"},
                {1, 4, "(u1 a w1) (w2 w3 w4)"},
                {2, 1, "(u1 u2) (a w1)"},
                {2, 2, "(u1 u2 a) (w1 w2)"},
                {2, 3, "(u1 u2 a) (w1 w2 w3)"},
                {2, 4, "(u1 u2 a) (w1 w2) (w3 w4)"},
                {3, 1, "(u1 u2 u3) (a w1)"},
                {3, 2, "(u1 u2 u3) (a w1 w2)"},
                {3, 3, "(u1 u2 u3) (a w1) (w2 w3)"},
                {3, 4, "(u1 u2 u3) (a w1 w2) (w3 w4)"},
                {4, 1, "(u1 u2 u3) (u4 a w1)"},
                {4, 2, "(u1 u2 u3) (u4 a) (w1 w2)"},
                {4, 3, "(u1 u2 u3) (u4 a w1) (w2 w3)"},
                {4, 4, "(u1 u2 u3) (u4 a w1) (w2 w3 w4)"}});
}

TEST(SequenceShape, JoinWithTwoLooseNodes) {
  checkJoin(2, {{1, 1, "(u1 a) (b w1)"},
                {1, 2, "(u1 a b) (w1 w2)"},
                {1, 3, "(u1 a b) (w1 w2 w3)"},
                {1, 4, "(u1 a b) (w1 w2) (w3 w4)"},
                {2, 1, "(u1 u2 a) (b w1)"},
                {2, 2, "(u1 u2 a) (b w1 w2)"},
                {2, 3, "(u1 u2 a) (b w1) (w2 w3)"},
                {2, 4, "(u1 u2 a) (b w1 w2) (w3 w4)"},
                {3, 1, "(u1 u2 u3) (a b w1)"},
                {3, 2, "(u1 u2 u3) (a b) (w1 w2)"},
                {3, 3, "(u1 u2 u3) (a b w1) (w2 w3)"},
                {3, 4, "(u1 u2 u3) (a b w1) (w2 w3 w4)"},
                {4, 1, "(u1 u2 u3) (u4 a) (b w1)"},
                {4, 2, "(u1 u2 u3) (u4 a b) (w1 w2)"},
                {4, 3, "(u1 u2 u3) (u4 a b) (w1 w2 w3)"},
                {4, 4, "(u1 u2 u3) (u4 a b) (w1 w2) (w3 w4)"}});
}

TEST(SequenceShape, JoinWithThreeLooseNodes) {
  checkJoin(3, {{1, 1, "(u1 a b) (c w1)"},
                {1, 2, "(u1 a b) (c w1 w2)"},
                {1, 3, "(u1 a b) (c w1) (w2 w3)"},
                {1, 4, "(u1 a b) (c w1 w2) (w3 w4)"},
                {2, 1, "(u1 u2 a) (b c w1)"},
                {2, 2, "(u1 u2 a) (b c) (w1 w2)"},
                {2, 3, "(u1 u2 a) (b c w1) (w2 w3)"},
                {2, 4, "(u1 u2 a) (b c w1) (w2 w3 w4)"},
                {3, 1, "(u1 u2 u3) (a b) (c w1)"},
                {3, 2, "(u1 u2 u3) (a b c) (w1 w2)"},
                {3, 3, "(u1 u2 u3) (a b c) (w1 w2 w3)"},
                {3, 4, "(u1 u2 u3) (a b c) (w1 w2) (w3 w4)"},
                {4, 1, "(u1 u2 u3) (u4 a b) (c w1)"},
                {4, 2, "(u1 u2 u3) (u4 a b) (c w1 w2)"},
                {4, 3, "(u1 u2 u3) (u4 a b) (c w1) (w2 w3)"},
                {4, 4, "(u1 u2 u3) (u4 a b) (c w1 w2) (w3 w4)"}});
}

// With sf=pr=1 and four loose items there are six items, packed as two Node3s.
TEST(SequenceShape, JoinWithFourLooseNodes) {
  checkJoin(4, {{1, 1, "(u1 a b) (c d w1)"},
                {1, 2, "(u1 a b) (c d) (w1 w2)"},
                {1, 3, "(u1 a b) (c d w1) (w2 w3)"},
                {1, 4, "(u1 a b) (c d w1) (w2 w3 w4)"},
                {2, 1, "(u1 u2 a) (b c) (d w1)"},
                {2, 2, "(u1 u2 a) (b c d) (w1 w2)"},
                {2, 3, "(u1 u2 a) (b c d) (w1 w2 w3)"},
                {2, 4, "(u1 u2 a) (b c d) (w1 w2) (w3 w4)"},
                {3, 1, "(u1 u2 u3) (a b c) (d w1)"},
                {3, 2, "(u1 u2 u3) (a b c) (d w1 w2)"},
                {3, 3, "(u1 u2 u3) (a b c) (d w1) (w2 w3)"},
                {3, 4, "(u1 u2 u3) (a b c) (d w1 w2) (w3 w4)"},
                {4, 1, "(u1 u2 u3) (u4 a b) (c d w1)"},
                {4, 2, "(u1 u2 u3) (u4 a b) (c d) (w1 w2)"},
                {4, 3, "(u1 u2 u3) (u4 a b) (c d w1) (w2 w3)"},
                {4, 4, "(u1 u2 u3) (u4 a b) (c d w1) (w2 w3 w4)"}});
}

// The ends of a join: an empty or one-item side takes the loose nodes one at a time.
TEST(SequenceShape, JoinWithEmptyAndSingleTrees) {
  // Reads the tree's elements left to right. Each item shows as its label twice, because item
  // fills both slots of a Node2.
  auto names = [](const NT& t) {
    std::string out;
    auto g = [&](const E& x) {
      out += std::to_string(x.force());
      return true;
    };
    S::forEachL<int, NI>(t, g);
    return out;
  };
  NI ls[4] = {item(5), item(6), item(7), item(8)};
  NT e, x = S::single<int, NI>(item(1)), y = S::single<int, NI>(item(9));
  using L = S::LazyNodeTree<int>;
  // Three loose nodes: both empty gives Deep (Two a b) EmptyT (One c).
  NT j = S::appendTree<int>(L(e), ls, 3, L(e));
  EXPECT_EQ(j.prefix().size(), 2);
  EXPECT_EQ(j.suffix().size(), 1);
  // The result holds three items of 2 elements each.
  EXPECT_EQ(j.cachedSize(), 6);
  // Single and empty: Deep (One x) EmptyT (Three a b c).
  j = S::appendTree<int>(L(x), ls, 3, L(e));
  EXPECT_EQ(j.prefix().size(), 1);
  EXPECT_EQ(j.suffix().size(), 3);
  // Single and Single: Deep (Four x a b c) EmptyT (One y).
  j = S::appendTree<int>(L(x), ls, 3, L(y));
  EXPECT_EQ(j.prefix().size(), 4);
  EXPECT_EQ(j.suffix().size(), 1);
  EXPECT_EQ(names(j), "1155667799");
  // Four loose nodes between two Singles: the fifth push meets a full prefix.
  j = S::appendTree<int>(L(x), ls, 4, L(y));
  EXPECT_EQ(j.prefix().size(), 2);
  EXPECT_FALSE(j.middle().isEvaluated());
  EXPECT_EQ(names(j),
            "1155667788"
            "99");
  EXPECT_EQ(j.cachedSize(), 12);
  // Two loose nodes, Single and empty: Deep (One x) EmptyT (Two a b).
  j = S::appendTree<int>(L(x), ls, 2, L(e));
  EXPECT_EQ(j.prefix().size(), 1);
  EXPECT_EQ(j.suffix().size(), 2);
  // One loose node between two Singles: the left Single decides: Deep (Two x a) EmptyT (One y).
  j = S::appendTree<int>(L(x), ls, 1, L(y));
  EXPECT_EQ(j.prefix().size(), 2);
  EXPECT_EQ(j.suffix().size(), 1);
}

// Facing node items are forced from the last new node back to the first, left to right
// within a node.
TEST(SequenceShape, JoinForcesFacingItemsInPackingOrder) {
  std::vector<std::string> log;
  // Each node item logs its name when it is first forced. Plain items such as the loose ones and
  // the outer ones log nothing.
  auto deferred = [&log](int label, std::string name) {
    return NI::defer([&log, label, name]() {
      log.push_back(name);
      return item(label).force();
    });
  };
  S::Digit<NI> sf{deferred(11, "u1"), deferred(12, "u2"), deferred(13, "u3"), deferred(14, "u4")};
  S::Digit<NI> pr{deferred(21, "w1"), deferred(22, "w2"), deferred(23, "w3"), deferred(24, "w4")};
  // The size 10 is set by hand: one outer item plus four facing items, at 2 each.
  NT xs = S::deep<int, NI>(10, S::Digit<NI>{item(1)}, S::LazyNodeTree<int>(), sf);
  NT ys = S::deep<int, NI>(10, pr, S::LazyNodeTree<int>(), S::Digit<NI>{item(2)});
  NI ls[3] = {item(5), item(6), item(7)};
  NT j = S::appendTree<int>(S::LazyNodeTree<int>(xs), ls, 3, S::LazyNodeTree<int>(ys));
  // The eleven facing items pack as (u1 u2 u3) (u4 a b) (c w1 w2) (w3 w4). Going from the last
  // node back gives w3 w4, then w1 w2 (c never logs), then u4, then u1 u2 u3.
  EXPECT_EQ(log, (std::vector<std::string>{"w3", "w4", "w1", "w2", "u4", "u1", "u2", "u3"}));
  // The total is 10 + 3×2 + 10.
  EXPECT_EQ(j.cachedSize(), 26);
}

}  // namespace
