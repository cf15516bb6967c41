// Cutting sequences: splitAt, take, drop and the element-level split, on every position of
// sequences of many shapes, including the positions outside them.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "PositionalSupport.hpp"
#include "vorel/Data/Sequence.hpp"
#include "vorel/Data/Sequence/Internal/Debug.hpp"

namespace {

namespace S = vorel::Data::Sequence::Internal;
using seqtest::build;
using seqtest::contents;
using seqtest::range;

// The two ends of the int64 range. Because slice clamps both bounds, slice(v, kSplitMin, i) is the
// expected left part of a cut at i and slice(v, i, kSplitMax) the expected right part, whatever i
// is.
constexpr std::int64_t kSplitMin = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kSplitMax = std::numeric_limits<std::int64_t>::max();

// This is the reference cut on a std::vector. Both bounds are clamped into [0, n], and to is kept
// no lower than from, so an offset outside the vector or a reversed pair gives an empty or whole
// slice rather than bad iterators. With n = 5, (-2, 9) gives all five elements, and (7, 9) becomes
// (5, 5), which is empty.
std::vector<int> slice(const std::vector<int>& v, std::int64_t from, std::int64_t to) {
  auto n = static_cast<std::int64_t>(v.size());
  from = std::max<std::int64_t>(0, std::min(from, n));
  to = std::max<std::int64_t>(from, std::min(to, n));
  return std::vector<int>(v.begin() + from, v.begin() + to);
}

// Every position from -2 to n + 2 and the extremes, on sequences of lengths 0 to 70 in
// four shapes: contents, validity, and the input itself where nothing is cut.
TEST(SplitTest, EveryPositionOfManyShapes) {
  for (int n = 0; n <= 70; ++n) {
    for (int shape = 0; shape < 4; ++shape) {
      S::Seq<int> s = build(n, shape);
      std::vector<int> v = range(n);
      // Next to the offsets from -2 to n + 2 go the extremes and their neighbours. Each must act
      // like any other offset before 0 or past n, with no arithmetic on the offset wrapping
      // around.
      std::vector<std::int64_t> positions{kSplitMin, kSplitMin + 1, kSplitMax, kSplitMax - 1};
      for (std::int64_t i = -2; i <= n + 2; ++i) positions.push_back(i);
      for (std::int64_t i : positions) {
        SCOPED_TRACE("n " + std::to_string(n) + " shape " + std::to_string(shape) + " i " + std::to_string(i));
        // splitAt, take with drop, and the tree-level splitTreeE are three routes to the same cut,
        // so all of them are checked against the same two slices.
        auto [l, r] = S::splitAt(i, s);
        ASSERT_TRUE(S::valid(l));
        ASSERT_TRUE(S::valid(r));
        ASSERT_EQ(contents(l), slice(v, kSplitMin, i));
        ASSERT_EQ(contents(r), slice(v, i, kSplitMax));
        S::Seq<int> tk = S::take(i, s);
        S::Seq<int> dr = S::drop(i, s);
        ASSERT_TRUE(S::valid(tk));
        ASSERT_TRUE(S::valid(dr));
        ASSERT_EQ(contents(tk), slice(v, kSplitMin, i));
        ASSERT_EQ(contents(dr), slice(v, i, kSplitMax));
        // splitTreeE returns bare trees, so each half is wrapped in a Seq to reuse valid and
        // contents.
        auto e = S::splitTreeE<int>(i, s.tree());
        ASSERT_TRUE(S::valid(S::Seq<int>(e.first)));
        ASSERT_TRUE(S::valid(S::Seq<int>(e.second)));
        ASSERT_EQ(contents(S::Seq<int>(e.first)), slice(v, kSplitMin, i));
        ASSERT_EQ(contents(S::Seq<int>(e.second)), slice(v, i, kSplitMax));
        // If nothing falls to the right of the cut, the left part must be the input object itself.
        // take is also allowed a different empty object when n is 0.
        if (i >= n) {
          EXPECT_TRUE(l.same(s));
          EXPECT_TRUE(tk.same(s) || n == 0);
        }
        // In the mirror case, an offset at or before 0 leaves both the right part and drop as the
        // input itself.
        if (i <= 0) {
          EXPECT_TRUE(r.same(s));
          EXPECT_TRUE(dr.same(s));
        }
      }
    }
  }
}

// insertAt and deleteAt at every position (and outside) of many shapes.
TEST(SplitTest, InsertAndDeleteEveryPosition) {
  for (int n = 0; n <= 70; ++n) {
    for (int shape = 0; shape < 4; ++shape) {
      S::Seq<int> s = build(n, shape);
      std::vector<int> v = range(n);
      // Only the two extremes are added here. insertAt clamps its position, and deleteAt ignores
      // any position outside [0, n).
      std::vector<std::int64_t> positions{kSplitMin, kSplitMax};
      for (std::int64_t i = -2; i <= n + 2; ++i) positions.push_back(i);
      for (std::int64_t i : positions) {
        SCOPED_TRACE("n " + std::to_string(n) + " shape " + std::to_string(shape) + " i " + std::to_string(i));
        S::Seq<int> ins = S::insertAt(i, -1, s);
        std::vector<int> w = v;
        // The expected result inserts -1 at i clamped into [0, n]. For n = 3, i = -2 puts it first
        // and i = 5 puts it last.
        w.insert(w.begin() + std::max<std::int64_t>(0, std::min<std::int64_t>(i, n)), -1);
        ASSERT_TRUE(S::valid(ins));
        ASSERT_EQ(contents(ins), w);
        S::Seq<int> del = S::deleteAt(i, s);
        ASSERT_TRUE(S::valid(del));
        if (i >= 0 && i < n) {
          w = v;
          w.erase(w.begin() + i);
          ASSERT_EQ(contents(del), w);
        } else {
          // Outside the sequence there is nothing to delete, so the input object must come back
          // unchanged.
          ASSERT_TRUE(del.same(s));
        }
      }
    }
  }
}

// The shapes the descents build at the places where a digit is used up, overflows or
// takes up an orphan.
TEST(SplitTest, Shapes) {
  // The four inputs are built so that each has a full digit, a One digit or a Node2 in the middle
  // where the cases below need it.
  const S::Seq<int> four = S::cons(0, S::cons(1, S::cons(2, S::cons(3, S::singleton(4)))));
  const S::Seq<int> nine{0, 1, 2, 3, 4, 5, 6, 7, 8};
  const S::Seq<int> eight{0, 1, 2, 3, 4, 5, 6, 7};
  // Prefix Four, middle Single (Node2 1 3), suffix Four.
  const S::Seq<int> fourNode2 = S::cons(10, S::cons(20, S::cons(30, S::deleteAt(2, eight))));
  // These checks pin the starting shapes, so a failing case below points at the operation and not
  // at how its input was built. In each string the number after Deep or NodeN is that part's size.
  ASSERT_EQ(S::showTree(four), "Deep 5 (Four 0 1 2 3) (EmptyT) (One 4)");
  ASSERT_EQ(S::showTree(nine), "Deep 9 (One 0) (Deep 6 (One (Node3 3 1 2 3)) (EmptyT) (One (Node3 3 4 5 6))) (Two 7 8)");
  ASSERT_EQ(S::showTree(eight), "Deep 8 (One 0) (Single (Node3 3 1 2 3)) (Four 4 5 6 7)");
  ASSERT_EQ(S::showTree(fourNode2), "Deep 10 (Four 10 20 30 0) (Single (Node2 2 1 3)) (Four 4 5 6 7)");
  // Each case names what it tests and computes its result when the vector is built. Its string is
  // the exact tree expected from showTree.
  struct Case {
    const char* what;
    S::Seq<int> result;
    const char* shape;
  };
  const std::vector<Case> cases{
      {"take 3 of a Four prefix", S::take(3, four), "Deep 3 (Two 0 1) (EmptyT) (One 2)"},
      {"take 4: the prefix alone", S::take(4, four), "Deep 4 (Two 0 1) (EmptyT) (Two 2 3)"},
      {"drop 1 of a One prefix refills", S::drop(1, eight), "Deep 7 (Three 1 2 3) (EmptyT) (Four 4 5 6 7)"},
      {"drop n - 1", S::drop(7, eight), "Single 7"},
      {"split at the suffix's first element: left", S::splitAt(4, eight).first, "Deep 4 (One 0) (EmptyT) (Three 1 2 3)"},
      {"split at the suffix's first element: right", S::splitAt(4, eight).second, "Deep 4 (Two 4 5) (EmptyT) (Two 6 7)"},
      {"split inside a middle node: left", S::splitAt(2, nine).first, "Deep 2 (One 0) (EmptyT) (One 1)"},
      {"split inside a middle node: right", S::splitAt(2, nine).second,
       "Deep 7 (Two 2 3) (Single (Node3 3 4 5 6)) (Two 7 8)"},
      {"insert into a full prefix", S::insertAt(2, 9, four), "Deep 6 (Two 0 1) (Single (Node3 3 9 2 3)) (One 4)"},
      {"insert into a full suffix", S::insertAt(7, 9, eight),
       "Deep 9 (One 0) (Deep 6 (One (Node3 3 1 2 3)) (EmptyT) (One (Node3 3 4 5 6))) (Two 9 7)"},
      {"insert before a Single", S::insertAt(0, 9, S::singleton(1)), "Deep 2 (One 9) (EmptyT) (One 1)"},
      {"insert after a Single", S::insertAt(1, 9, S::singleton(1)), "Deep 2 (One 1) (EmptyT) (One 9)"},
      {"delete a One prefix: the middle's first node refills",
       S::deleteAt(0, nine), "Deep 8 (Three 1 2 3) (Single (Node3 3 4 5 6)) (Two 7 8)"},
      {"delete inside a Node3", S::deleteAt(2, nine),
       "Deep 8 (One 0) (Deep 5 (One (Node2 2 1 3)) (EmptyT) (One (Node3 3 4 5 6))) (Two 7 8)"},
      {"delete from a Node2 under a Four prefix", S::deleteAt(4, fourNode2),
       "Deep 9 (Two 10 20) (Single (Node3 3 30 0 3)) (Four 4 5 6 7)"},
      {"delete from a Node2 under a short prefix", S::deleteAt(1, S::deleteAt(2, eight)),
       "Deep 6 (Two 0 3) (EmptyT) (Four 4 5 6 7)"},
      {"delete the first of two", S::deleteAt(0, S::Seq<int>{1, 2}), "Single 2"},
      {"delete the last of two", S::deleteAt(1, S::Seq<int>{1, 2}), "Single 1"},
  };
  // A case passes only if it has the exact tree and also passes the structural check valid.
  for (const Case& c : cases) {
    EXPECT_EQ(S::showTree(c.result), c.shape) << c.what;
    EXPECT_TRUE(S::valid(c.result)) << c.what;
  }
}

// What stays deferred: a cut or a change in the prefix leaves a deferred middle alone; an
// overflowing insertion defers its push.
TEST(SplitTest, DeferredMiddles) {
  S::Seq<int> s;
  for (int i = 5; i >= 0; --i) s = S::cons(i, s);
  ASSERT_FALSE(s.tree().middle().isEvaluated());
  // Offset 1 lies in the prefix. The cut must leave both the input's middle and the right part's
  // middle deferred.
  auto [l, r] = S::splitAt(1, s);
  EXPECT_FALSE(s.tree().middle().isEvaluated());
  EXPECT_EQ(S::take(1, s).size(), 1);
  EXPECT_EQ(S::deleteAt(1, s).size(), 5);
  EXPECT_FALSE(s.tree().middle().isEvaluated());
  EXPECT_FALSE(r.tree().middle().isEvaluated());
  // Here four is Deep 5 (Four 0 1 2 3) (EmptyT) (One 4). Inserting at 0 overflows its Four prefix,
  // yet the push into the middle stays deferred, while the contents still read 9 0 1 2 3 4.
  const S::Seq<int> four = S::cons(0, S::cons(1, S::cons(2, S::cons(3, S::singleton(4)))));
  S::Seq<int> ins = S::insertAt(0, 9, four);
  EXPECT_FALSE(ins.tree().middle().isEvaluated());
  EXPECT_EQ(contents(ins), (std::vector<int>{9, 0, 1, 2, 3, 4}));
  EXPECT_EQ(contents(l), (std::vector<int>{0}));
  EXPECT_EQ(contents(r), (std::vector<int>{1, 2, 3, 4, 5}));
}

// The node-level descents outside their contract: an empty tree raises the internal error;
// offsets outside a tree choose its first or last node.
TEST(SplitTest, NodeDescentsOutsideTheContract) {
  // message returns the text of a zelbase::Error raised by f, or an empty string if f returns
  // normally.
  auto message = [](auto f) {
    try {
      f();
    } catch (const zelbase::Error& e) {
      return std::string(e.what());
    }
    return std::string();
  };
  // A default NodeTree is empty. Each node-level descent must refuse it with its own message.
  const S::NodeTree<int> none;
  EXPECT_EQ(message([&] { (void)S::splitTreeN<int>(0, none); }), "splitTreeN of empty tree");
  EXPECT_EQ(message([&] { (void)S::takeTreeN<int>(0, none); }), "takeTreeN of empty tree");
  EXPECT_EQ(message([&] { (void)S::takeTreeNR<int>(0, none); }), "takeTreeNR of empty tree");
  EXPECT_EQ(message([&] { (void)S::lookupTree<int, S::NodeItem<int>>(0, none); }), "lookupTree of empty tree");
  // sm is the forced middle's size as treeSize counts it, the same unit as the chosen node's size
  // below.
  S::Seq<int> s = build(200, 3);
  const S::NodeTree<int>& m = s.tree().middle().force();
  const std::int64_t sm = S::treeSize<int, S::NodeItem<int>>(m);
  // Offsets at, inside and past both ends of a nonempty tree still pick a node. The left part, the
  // node and the right part always add up to sm.
  for (std::int64_t i : {kSplitMin, std::int64_t{-1}, std::int64_t{0}, sm - 1, sm, kSplitMax}) {
    S::SplitN<int> sp = S::splitTreeN<int>(i, m);
    const std::int64_t sl = S::treeSize<int, S::NodeItem<int>>(sp.left);
    const std::int64_t sr = S::treeSize<int, S::NodeItem<int>>(sp.right);
    EXPECT_EQ(sl + sp.node.force()->size + sr, sm);
    // An offset at or before 0 picks the first node, so nothing lies to its left. One at or past
    // sm - 1 picks the last node, so nothing lies to its right.
    if (i <= 0) {
      EXPECT_EQ(sl, 0);
    }
    if (i >= sm - 1) {
      EXPECT_EQ(sr, 0);
    }
  }
}

}  // namespace
