// The rigid view, repeating each element, the applicative product, interspersing and
// cycling: worked shapes, what stays deferred, and random cases against std::vector.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "zelbase/BigNum.hpp"
#include "zelbase/Error.hpp"
#include "zelbase/Semigroup.hpp"
#include "vorel/Data/Sequence/Internal.hpp"
#include "vorel/Data/Sequence/Internal/Debug.hpp"
#include "ConstructionSupport.hpp"

namespace {

using namespace construction_support;
// Grows the sequence only at its right end, giving 1..n in order; the shapes differ from fromList,
// e.g. snocs(5) rigidifies to prefix Node3 1 2 3 and suffix Node2 4 5.
Sq snocs(int n) {
  Sq s;
  for (int i = 1; i <= n; ++i) s = S::snoc(s, i);
  return s;
}
// Pushes 1..n at the front, so the sequence reads n..1; callers that need ascending order reverse
// it.
Sq conses(int n) {
  Sq s;
  for (int i = 1; i <= n; ++i) s = S::cons(i, s);
  return s;
}

// The rigid view as text, e.g. "Rigid 4 (Node2 2 1 2) EmptyTh (Node2 2 3 4)"; the thin
// middle is forced level by level.
std::string showNode(const S::NodeItem<int>& n) {
  // Forces the node item and prints its shape, arity and size first, e.g. "Node2 2 1 2".
  std::string out;
  S::detail::showNodeShape(*n.force(), out);
  return out;
}
std::string showThin(const S::Thin<int>& t) {
  // A thin tree is empty, a single node item, or deep with digits of one or two node items around
  // a deferred middle; the deep form prints its cached size, so the rows check the cache as well
  // as the shape.
  if (t.isEmpty()) return "EmptyTh";
  if (t.isSingle()) return "(SingleTh " + showNode(t.item()) + ")";
  auto digit = [](const S::Digit12<int>& d) {
    std::string out = d.size() == 1 ? "(One12" : "(Two12";
    for (int i = 0; i < d.size(); ++i) out += " " + showNode(d[i]);
    return out + ")";
  };
  return "(DeepTh " + std::to_string(t.cachedSize()) + " " + digit(t.prefix()) + " " + showThin(t.middle().force()) + " " +
         digit(t.suffix()) + ")";
}
std::string showRigid(const S::Rigidified<int>& r) {
  using K = S::Rigidified<int>::Kind;
  // Forces each element kept directly in r.elems, which only the kinds for zero to three elements
  // print.
  auto es = [&]() {
    std::string out;
    for (const L& e : r.elems) out += " " + std::to_string(e.force());
    return out;
  };
  // The kinds for up to three elements carry no full record; any other kind falls through to
  // r.full.
  switch (r.kind) {
    case K::RigidEmpty: return "RigidEmpty";
    case K::RigidOne: return "RigidOne" + es();
    case K::RigidTwo: return "RigidTwo" + es();
    case K::RigidThree: return "RigidThree" + es();
    default: break;
  }
  // The full record has a size, a prefix node, a thin middle and a suffix node, printed in that
  // order.
  const S::Rigid<int>& g = *r.full;
  return "Rigid " + std::to_string(g.size) + " " + showNode(g.prefix) + " " + showThin(g.middle.force()) + " " +
         showNode(g.suffix);
}

// The elements under a thin tree, in order.
void flattenNode(const S::Node<int>& n, std::vector<int>& out) {
  // Leaf nodes hold elements and inner nodes hold node items, which are forced and walked in
  // order, so out receives the elements left to right.
  for (int i = 0; i < n.arity; ++i) {
    if (n.leaf) out.push_back(n.elem(i).force());
    else
      flattenNode(*n.u.n[i].force(), out);
  }
}
// Returns the summed sizes of the nodes walked, checking the sum against the cached size at each
// deep level; e.g. DeepTh 6 with One12 Node3 on each side and an empty middle sums 3 + 0 + 3 = 6.
std::int64_t flattenThin(const S::Thin<int>& t, std::vector<int>& out) {
  if (t.isEmpty()) return 0;
  if (t.isSingle()) {
    // A single carries no cached size, so its node's own size is returned unchecked.
    flattenNode(*t.item().force(), out);
    return t.item().force()->size;
  }
  std::int64_t total = 0;
  for (int i = 0; i < t.prefix().size(); ++i) {
    flattenNode(*t.prefix()[i].force(), out);
    total += t.prefix()[i].force()->size;
  }
  total += flattenThin(t.middle().force(), out);
  for (int i = 0; i < t.suffix().size(); ++i) {
    flattenNode(*t.suffix()[i].force(), out);
    total += t.suffix()[i].force()->size;
  }
  EXPECT_EQ(total, t.cachedSize());
  return total;
}

TEST(SequenceRigid, Shapes) {
  // A Deep of four with One 1, One 4 and a single middle Node2 of 2 and 3; the row expects it to
  // rigidify exactly as fromList(upTo(4)) does.
  Sq handBuilt(S::deep<int, L>(4, S::Digit<L>{L(1)},
                               S::LazyNodeTree<int>(S::single<int, S::NodeItem<int>>(S::mkNode2<int, L>(L(2), L(3)))),
                               S::Digit<L>{L(4)}));
  struct Row {
    Sq s;
    const char* rigid;
  };
  // Equal lengths built differently may split differently: snocs(5) gives a Node3 prefix,
  // conses(5) a Node2 prefix and a Node3 suffix.
  const Row rows[] = {
      {Sq{}, "RigidEmpty"},
      {Sq{1}, "RigidOne 1"},
      {snocs(2), "RigidTwo 1 2"},
      {S::fromList(upTo(3)), "RigidThree 1 2 3"},
      {snocs(4), "Rigid 4 (Node2 2 1 2) EmptyTh (Node2 2 3 4)"},
      {snocs(5), "Rigid 5 (Node3 3 1 2 3) EmptyTh (Node2 2 4 5)"},
      {conses(4), "Rigid 4 (Node2 2 4 3) EmptyTh (Node2 2 2 1)"},
      {S::fromList(upTo(4)), "Rigid 4 (Node2 2 1 2) EmptyTh (Node2 2 3 4)"},
      {conses(5), "Rigid 5 (Node2 2 5 4) EmptyTh (Node3 3 3 2 1)"},
      {handBuilt, "Rigid 4 (Node2 2 1 2) EmptyTh (Node2 2 3 4)"},
      {S::fromList(upTo(7)), "Rigid 7 (Node2 2 1 2) (SingleTh (Node3 3 3 4 5)) (Node2 2 6 7)"},
      {S::fromList(upTo(10)),
       "Rigid 10 (Node2 2 1 2) (DeepTh 6 (One12 (Node3 3 3 4 5)) EmptyTh (One12 (Node3 3 6 7 8))) (Node2 2 9 10)"},
  };
  // On a mismatch the failure message shows the sequence's own tree.
  for (const Row& r : rows) EXPECT_EQ(showRigid(S::rigidify(r.s)), r.rigid) << S::showTree(r.s);

  // Two-digit middles stay deferred until used.
  S::Rigidified<int> r4 = S::rigidify(S::fromList(upTo(4)));
  // The middle of a four-element rigid record is still unevaluated right after rigidify.
  EXPECT_FALSE(r4.full->middle.isEvaluated());
  // thin of Deep s (Three a b c) m (Four d e f g): One12 a, Two12 f g, the inner items
  // paired into the middle's ends.
  Sq t = S::append(S::fromList(upTo(30)), S::fromList(upTo(30, 31)));
  // The middle of two appended 30-element sequences; thin must keep its elements in the order
  // forEachL visits them in the untouched middle.
  const S::NodeTree<int>& m = t.tree().middle().force();
  S::Thin<int> th = S::detail::thin<int>(m);
  std::vector<int> flat;
  flattenThin(th, flat);
  std::vector<int> expect;
  auto collect = [&expect](const L& e) {
    expect.push_back(e.force());
    return true;
  };
  // collect returns true, so the walk continues to the last element.
  S::forEachL<int, S::NodeItem<int>>(m, collect);
  EXPECT_EQ(flat, expect);
}

TEST(SequenceRigid, EveryShapeKeepsElementsAndSizes) {
  // A fresh seed each run, recorded by SCOPED_TRACE so a failing round can be repeated.
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE(testing::Message() << "seed " << seed);
  std::mt19937 rng(seed);
  for (int round = 0; round < 300; ++round) {
    // Shapes from building, growing at either end and joining.
    int n = static_cast<int>(rng() % 200);
    Sq s;
    // The last case joins two halves, e.g. n = 7: snocs(3) gives 1..3 and upTo(4, 4) gives 4..7.
    switch (rng() % 4) {
      case 0: s = S::fromList(upTo(n)); break;
      case 1: s = snocs(n); break;
      case 2: s = S::reverse(conses(n)); break;
      default: s = S::append(snocs(n / 2), S::fromList(upTo(n - n / 2, n / 2 + 1))); break;
    }
    S::Rigidified<int> r = S::rigidify(s);
    std::vector<int> out;
    // With a full record, its prefix, thin middle and suffix are walked in that order and their
    // sizes are checked along the way; otherwise the elements come from r.elems.
    if (r.full) {
      flattenNode(*r.full->prefix.force(), out);
      flattenThin(r.full->middle.force(), out);
      flattenNode(*r.full->suffix.force(), out);
      ASSERT_EQ(r.full->size, n);
    } else {
      for (const L& e : r.elems) out.push_back(e.force());
    }
    ASSERT_EQ(out, upTo(n)) << S::showTree(s);
  }
}

TEST(SequenceRepeatEach, Shapes) {
  struct Row {
    int len;  // of xs
    int n;  // copies
    const char* shape;
  };
  // Each element of xs is repeated n times, e.g. len 2 and n 3 give 1 1 1 2 2 2 as Deep 6 (Three 1
  // 1 1) (EmptyT) (Three 2 2 2).
  const Row rows[] = {
      {2, 2, "Deep 4 (Two 1 1) (EmptyT) (Two 2 2)"},
      {2, 3, "Deep 6 (Three 1 1 1) (EmptyT) (Three 2 2 2)"},
      {2, 4, "Deep 8 (Two 1 1) (Deep 4 (One (Node2 2 1 1)) (EmptyT) (One (Node2 2 2 2))) (Two 2 2)"},
      {2, 5, "Deep 10 (Three 1 1 1) (Deep 5 (One (Node2 2 1 1)) (EmptyT) (One (Node3 3 2 2 2))) (Two 2 2)"},
      {2, 7, "Deep 14 (Two 1 1) (Deep 10 (Two (Node2 2 1 1) (Node3 3 1 1 1)) (EmptyT) (Two (Node3 3 2 2 2) (Node2 2 2 2))) (Two 2 2)"},
      {2, 10,
       "Deep 20 (Two 1 1) (Deep 16 (One (Node3 3 1 1 1)) (Deep 10 (One (Node2 5 (Node3 3 1 1 1) (Node2 2 1 1))) "
       "(EmptyT) (One (Node2 5 (Node3 3 2 2 2) (Node2 2 2 2)))) (One (Node3 3 2 2 2))) (Two 2 2)"},
      {3, 2, "Deep 6 (Two 1 1) (Single (Node2 2 2 2)) (Two 3 3)"},
      {3, 4,
       "Deep 12 (Two 1 1) (Deep 8 (One (Node2 2 1 1)) (Single (Node2 4 (Node2 2 2 2) (Node2 2 2 2))) "
       "(One (Node2 2 3 3))) (Two 3 3)"},
      {3, 13,
       "Deep 39 (Two 1 1) (Deep 35 (Two (Node3 3 1 1 1) (Node3 3 1 1 1)) (Deep 26 (One (Node2 5 (Node3 3 1 1 1) "
       "(Node2 2 1 1))) (Single (Node2 13 (Node3 8 (Node2 2 2 2) (Node3 3 2 2 2) (Node3 3 2 2 2)) (Node2 5 (Node2 2 2 2) "
       "(Node3 3 2 2 2)))) (One (Node3 8 (Node3 3 3 3 3) (Node3 3 3 3 3) (Node2 2 3 3)))) (One (Node3 3 3 3 3))) (Two 3 3)"},
  };
  for (const Row& r : rows) {
    Sq xs = S::fromList(upTo(r.len));
    // Only the right operand's length counts; its zeros never reach the result.
    Sq out = S::before(xs, S::replicate(r.n, 0));
    EXPECT_EQ(S::showTree(out), r.shape) << r.len << " x " << r.n;
  }
  // Edge cases: an empty left operand (the right one is not looked at), one element, no
  // copies, one copy.
  Sq xs{4, 5, 6};
  EXPECT_TRUE(S::before(Sq{}, S::replicate(5, 0)).empty());
  // One left element copied five times has the same shape as replicate(5, 9).
  EXPECT_EQ(S::showTree(S::before(Sq{9}, Sq{1, 2, 3, 4, 5})), S::showTree(S::replicate(5, 9)));
  EXPECT_TRUE(S::before(xs, Sq{}).empty());
  // A right operand of one element gives back xs itself, not a rebuilt copy.
  EXPECT_TRUE(S::before(xs, Sq{1}).same(xs));
  // The copies are the very cells of the input, never evaluated; the deep levels deferred.
  std::vector<L> cells{failing(), failing(), failing(), failing()};
  Sq bad = S::fromList(cells);
  // 4 cells times 100 copies give 400; the cells throw when forced, so the size and the checks
  // below pass only if nothing forces them.
  Sq rep = S::replicateEach(100, bad);
  EXPECT_EQ(rep.size(), 400);
  EXPECT_FALSE(rep.tree().middle().isEvaluated());
  int i = 0;
  // Position i holds input cell i / 100, e.g. position 250 holds cells[2].
  for (const L& c : rep.cells()) EXPECT_TRUE(c.sameCell(cells[static_cast<std::size_t>(i++ / 100)]));
  EXPECT_TRUE(S::valid(rep));
}

TEST(SequenceProduct, Shapes) {
  // 10x + y makes each element read as its pair, e.g. 23 is x = 2 with y = 3.
  auto f = [](int x, int y) { return 10 * x + y; };
  struct Row {
    int n, s;
    const char* shape;
  };
  const Row rows[] = {
      {2, 2, "Deep 4 (Two 11 12) (EmptyT) (Two 21 22)"},
      {5, 3,
       "Deep 15 (Three 11 12 13) (Deep 9 (Two (Node3 3 21 22 23) (Node3 3 31 32 33)) (EmptyT) (One (Node3 3 41 42 43))) "
       "(Three 51 52 53)"},
      {2, 5, "Deep 10 (Three 11 12 13) (Deep 5 (One (Node2 2 14 15)) (EmptyT) (One (Node3 3 21 22 23))) (Two 24 25)"},
      {3, 4,
       "Deep 12 (Two 11 12) (Deep 8 (One (Node2 2 13 14)) (Single (Node2 4 (Node2 2 21 22) (Node2 2 23 24))) "
       "(One (Node2 2 31 32))) (Two 33 34)"},
      {3, 7,
       "Deep 21 (Two 11 12) (Deep 17 (Two (Node3 3 13 14 15) (Node2 2 16 17)) (Single (Node3 7 (Node2 2 21 22) "
       "(Node3 3 23 24 25) (Node2 2 26 27))) (Two (Node2 2 31 32) (Node3 3 33 34 35))) (Two 36 37)"},
  };
  // Rows run x-major: n = 2 and s = 2 give 11 12 21 22.
  for (const Row& r : rows) {
    Sq xs = S::fromList(upTo(r.n)), ys = S::fromList(upTo(r.s));
    EXPECT_EQ(S::showTree(S::liftA2Seq(f, xs, ys)), r.shape) << r.n << " x " << r.s;
  }
  // n = 2 and a right operand of ten: the depth-0 middle reads x1 with y3 .. y10, then x2
  // with y1 .. y8; its own middle is not computed until used.
  Sq p = S::liftA2Seq(f, S::fromList(upTo(2)), S::fromList(upTo(10)));
  const S::NodeTree<int>& mid = p.tree().middle().force();
  // 16 is the 20 elements less the outer digits Two 11 12 and Two 29 30.
  EXPECT_EQ(mid.cachedSize(), 16);
  EXPECT_FALSE(mid.middle().isEvaluated());
  EXPECT_EQ(S::showTree(p),
            "Deep 20 (Two 11 12) (Deep 16 (One (Node3 3 13 14 15)) (Deep 10 (One (Node2 5 (Node3 3 16 17 18) (Node2 2 19 20))) "
            "(EmptyT) (One (Node2 5 (Node2 2 21 22) (Node3 3 23 24 25)))) (One (Node3 3 26 27 28))) (Two 29 30)");
}

TEST(SequenceProduct, DeferralAndEdgeCases) {
  int calls = 0;
  // Counts applications of f, showing which elements were computed.
  auto f = [&calls](int x, int y) {
    ++calls;
    return x * 1000 + y;
  };
  // The right operand is not looked at when the left one is empty.
  Sq poisoned(S::deep<int, L>(5, S::Digit<L>{L(1)}, S::LazyNodeTree<int>::defer([]() -> S::NodeTree<int> {
                                // Forcing this middle throws, so an empty result shows the right
                                // operand was not touched.
                                throw std::runtime_error("middle used");
                              }),
                              S::Digit<L>{L(2)}));
  EXPECT_TRUE(S::liftA2Seq(f, Sq{}, poisoned).empty());
  // An empty right operand also gives an empty product.
  EXPECT_TRUE(S::liftA2Seq(f, Sq{1, 2}, Sq{}).empty());
  // One left element: the right operand's shape; one right element: the left one's.
  Sq ys = S::fromList(upTo(9));
  // v % 10 recovers y from 7000 + y for y in 1..9, so one left element yields the right operand's
  // shape exactly.
  EXPECT_EQ(S::showTree(S::fmap([](int v) { return v % 10; }, S::liftA2Seq(f, Sq{7}, ys))), S::showTree(ys));
  // One right element: each x paired with 3, in the left operand's order.
  EXPECT_EQ(elems(S::liftA2Seq(f, ys, Sq{3})), (std::vector<int>{1003, 2003, 3003, 4003, 5003, 6003, 7003, 8003, 9003}));
  EXPECT_EQ(calls, 9 + 9 - 0);  // the two fmaps above read 18 elements
  calls = 0;
  // A large product: its length at once, one element costs one call.
  Sq big = S::liftA2Seq(f, S::fromList(upTo(1000)), S::fromList(upTo(1000)));
  // The length 1000 × 1000 is known at once without calling f.
  EXPECT_EQ(big.size(), 1000000);
  EXPECT_EQ(calls, 0);
  // Position 567890 splits as 567 × 1000 + 890, i.e. the 568th x with the 891st y, and costs
  // exactly one call.
  EXPECT_EQ(S::index(big, 567890), 568 * 1000 + 891);
  EXPECT_EQ(calls, 1);
  // Failing elements and a failing function: only the affected elements raise.
  std::vector<L> cells{L(1), failing(), L(3)};
  // With 5 y's, position 7 is x index 7 / 5 = 1, the failing cell; positions 0 (1 + 1) and 14 (3 +
  // 5) still evaluate.
  Sq q = S::liftA2Seq([](int x, int y) { return x + y; }, S::fromList(cells), S::fromList(upTo(5)));
  EXPECT_EQ(q.size(), 15);
  EXPECT_EQ(S::index(q, 0), 2);
  EXPECT_THROW((void)S::index(q, 7), std::runtime_error);
  EXPECT_EQ(S::index(q, 14), 8);
  // <*> with the functions major.
  using Fn = std::function<int(int)>;
  S::Seq<Fn> fs{Fn([](int v) { return v + 1; }), Fn([](int v) { return v * 10; })};
  // Each function is applied to all of 1, 2, 3 before the next function.
  EXPECT_EQ(elems(S::apSeq(fs, Sq{1, 2, 3})), (std::vector<int>{2, 3, 4, 10, 20, 30}));
  EXPECT_EQ(elems(S::apSeq(fs, Sq{5})), (std::vector<int>{6, 50}));
  EXPECT_EQ(S::pure(4).size(), 1);
  // intersperse
  struct Row {
    std::vector<int> in, out;
  };
  // Zero goes between neighbours only; empty and one-element inputs come back unchanged.
  const Row rows[] = {{{}, {}}, {{1}, {1}}, {{1, 2}, {1, 0, 2}}, {{1, 2, 3}, {1, 0, 2, 0, 3}}};
  for (const Row& r : rows) EXPECT_EQ(elems(S::intersperse(0, S::fromList(r.in))), r.out);
  // some / many: only the empty sequence has an answer.
  EXPECT_TRUE(S::some(Sq{}).empty());
  EXPECT_EQ(S::many(Sq{}).size(), 1);
  EXPECT_TRUE(S::index(S::many(Sq{}), 0).empty());
  EXPECT_THROW((void)S::some(Sq{1}), zelbase::Error);
  EXPECT_THROW((void)S::many(Sq{1}), zelbase::Error);
  // A product longer than the size range raises instead of wrapping.
  Sq huge = S::replicate(std::int64_t{1} << 40, 1);
  // 2^40 × 2^40 = 2^80 elements is past the 64-bit size range, so the product must raise with the
  // length message.
  try {
    (void)S::liftA2Seq([](int a, int b) { return a + b; }, huge, huge);
    FAIL();
  } catch (const zelbase::Error& e) {
    EXPECT_STREQ(e.what(), "Data.Sequence: length overflow");
  }
  // before needs the same 2^80 length and raises too.
  EXPECT_THROW((void)S::before(huge, huge), zelbase::Error);
}

TEST(SequenceCycle, ShapesAndCounts) {
  struct Row {
    int len, n;
    const char* shape;
  };
  // cycleNTimes concatenates n copies, e.g. len 2 and n 3 give 1 2 1 2 1 2.
  const Row rows[] = {
      {1, 4, "Deep 4 (Two 1 1) (EmptyT) (Two 1 1)"},
      {2, 2, "Deep 4 (Two 1 2) (EmptyT) (Two 1 2)"},
      {2, 3, "Deep 6 (Two 1 2) (Single (Node2 2 1 2)) (Two 1 2)"},
      {3, 3, "Deep 9 (Three 1 2 3) (Single (Node3 3 1 2 3)) (Three 1 2 3)"},
      {4, 2, "Deep 8 (Two 1 2) (Deep 4 (One (Node2 2 3 4)) (EmptyT) (One (Node2 2 1 2))) (Two 3 4)"},
      {4, 3,
       "Deep 12 (Two 1 2) (Deep 8 (One (Node2 2 3 4)) (Single (Node2 4 (Node2 2 1 2) (Node2 2 3 4))) "
       "(One (Node2 2 1 2))) (Two 3 4)"},
      {7, 2,
       "Deep 14 (Two 1 2) (Deep 10 (Two (Node3 3 3 4 5) (Node2 2 6 7)) (EmptyT) (Two (Node2 2 1 2) (Node3 3 3 4 5))) "
       "(Two 6 7)"},
  };
  for (const Row& r : rows) EXPECT_EQ(S::showTree(S::cycleNTimes(r.n, S::fromList(upTo(r.len)))), r.shape) << r.len << " x " << r.n;
  Sq xs{1, 2, 3};
  // Counts of 0 or less give empty, a count of 1 gives xs itself, and any count of an empty
  // sequence is empty.
  EXPECT_TRUE(S::cycleNTimes(0, xs).empty());
  EXPECT_TRUE(S::cycleNTimes(-5, xs).empty());
  EXPECT_TRUE(S::cycleNTimes(1, xs).same(xs));
  EXPECT_TRUE(S::cycleNTimes(3, Sq{}).empty());
  // The repeated node is one object for all copies.
  Sq c = S::cycleNTimes(30, S::fromList(upTo(4)));
  // Two levels down, the prefix and suffix hold pointer-equal nodes rather than equal copies.
  const S::NodeTree<int>& m = c.tree().middle().force();
  const S::NodeTree<int>& mm = m.middle().force();
  EXPECT_EQ(mm.prefix()[0].force().get(), mm.suffix()[0].force().get());

  // Takes exactly t elements wrapping round, position k reading element k % 3.
  EXPECT_EQ(elems(S::cycleTaking(7, xs)), (std::vector<int>{1, 2, 3, 1, 2, 3, 1}));
  EXPECT_EQ(elems(S::cycleTaking(6, xs)), (std::vector<int>{1, 2, 3, 1, 2, 3}));
  EXPECT_TRUE(S::cycleTaking(0, Sq{}).empty());
  EXPECT_TRUE(S::cycleTaking(-1, Sq{}).empty());
  // A positive count from an empty cycle raises this message, while counts of 0 or less on an
  // empty one give empty.
  try {
    (void)S::cycleTaking(1, Sq{});
    FAIL();
  } catch (const zelbase::Error& e) {
    EXPECT_STREQ(e.what(), "cycleTaking cannot take a positive number of elements from an empty cycle.");
  }
  EXPECT_TRUE(S::stimes(0, xs).empty());
  EXPECT_TRUE(S::stimes(-2, xs).empty());
  // An unsigned count works the same: 3 copies of 3 elements give 9.
  EXPECT_EQ(S::stimes(3u, xs).size(), 9);
  // The semigroup's stimes is the sequence's own: no error for a count of 0 or less.
  EXPECT_TRUE(zelbase::stimes(0, xs).empty());
  EXPECT_TRUE(zelbase::stimes(-1, xs).empty());
  EXPECT_EQ(zelbase::stimes(2, xs).size(), 6);
  // 3 × 2^62 exceeds 2^63 − 1 and raises; 3 × 2^61 still fits.
  EXPECT_THROW((void)S::cycleNTimes(std::int64_t{1} << 62, xs), zelbase::Error);
  EXPECT_EQ(S::cycleNTimes(std::int64_t{1} << 61, xs).size(), 3 * (std::int64_t{1} << 61));
  // Each element of the left operand contributes one copy of the right operand, its value ignored;
  // one left element gives the right operand itself.
  EXPECT_EQ(elems(S::then(Sq{7, 7, 7}, Sq{1, 2})), (std::vector<int>{1, 2, 1, 2, 1, 2}));
  EXPECT_TRUE(S::then(Sq{}, xs).empty());
  EXPECT_TRUE(S::then(Sq{5}, xs).same(xs));
}

TEST(SequenceApplicative, StandardInterfaces) {
  Sq xs{1, 2}, ys{10, 20, 30};
  // The generic liftA2 keeps liftA2Seq's x-major order: 1 + 10, 1 + 20, 1 + 30, then the 2s.
  EXPECT_EQ(elems(zelbase::liftA2([](int a, int b) { return a + b; }, xs, ys)), (std::vector<int>{11, 21, 31, 12, 22, 32}));
  EXPECT_EQ(elems(zelbase::fmap([](int a) { return -a; }, xs)), (std::vector<int>{-1, -2}));
  EXPECT_EQ(S::showTree(zelbase::replace(5, ys)), S::showTree(S::replicate(3, 5)));
  EXPECT_EQ(elems(zelbase::then(xs, ys)), (std::vector<int>{10, 20, 30, 10, 20, 30}));
  EXPECT_EQ(elems(zelbase::before(xs, ys)), (std::vector<int>{1, 1, 1, 2, 2, 2}));
  EXPECT_EQ(elems(zelbase::bind(ys, [](int a) { return Sq{a, a + 1}; })), (std::vector<int>{10, 11, 20, 21, 30, 31}));
  EXPECT_EQ(elems(zelbase::pure<S::SeqOf>(3)), (std::vector<int>{3}));
  // Traversing a list with the sequence context: every combination.
  auto all = zelbase::traverseVector([](int a) { return Sq{a, -a}; }, std::vector<int>{1, 2});
  // Two choices for each of two elements give 4 vectors; position 1 is {1, -2}, since the last
  // element varies fastest.
  EXPECT_EQ(all.size(), 4);
  EXPECT_EQ(S::index(all, 1), (std::vector<int>{1, -2}));
}

TEST(SequenceApplicative, RandomAgainstVectors) {
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE(testing::Message() << "seed " << seed);
  std::mt19937 rng(seed);
  // One of three builders makes 1..n, so the products meet differently shaped inputs.
  auto build = [&rng](int n) {
    switch (rng() % 3) {
      case 0: return S::fromList(upTo(n));
      case 1: return snocs(n);
      default: return S::reverse(conses(n));
    }
  };
  for (int round = 0; round < 100; ++round) {
    int n = static_cast<int>(rng() % 40), s = static_cast<int>(rng() % 40);
    Sq xs = build(n), ys = build(s);
    std::vector<int> want;
    // The expected product is x-major with elements 1000x + y, matching liftA2Seq.
    for (int x = 1; x <= n; ++x)
      for (int y = 1; y <= s; ++y) want.push_back(1000 * x + y);
    Sq p = S::liftA2Seq([](int x, int y) { return 1000 * x + y; }, xs, ys);
    ASSERT_EQ(elems(p), want) << n << " x " << s;
    ASSERT_TRUE(S::valid(p));
    // Positions reached directly (a deep walk that forces only one path).
    if (!want.empty()) {
      std::size_t k = rng() % want.size();
      // A new product, so index walks a tree that elems has not already forced.
      Sq fresh = S::liftA2Seq([](int x, int y) { return 1000 * x + y; }, xs, ys);
      ASSERT_EQ(S::index(fresh, static_cast<std::int64_t>(k)), want[k]);
    }
    std::vector<int> each, cyc, taken;
    for (int x = 1; x <= n; ++x)
      for (int y = 0; y < s; ++y) each.push_back(x);
    // s copies of 1..n back to back.
    for (int k = 0; k < s; ++k)
      for (int x = 1; x <= n; ++x) cyc.push_back(x);
    Sq e = S::replicateEach(s, xs);
    ASSERT_EQ(elems(e), each) << n << " each " << s;
    ASSERT_TRUE(S::valid(e));
    Sq c = S::cycleNTimes(s, xs);
    ASSERT_EQ(elems(c), cyc) << n << " cycled " << s;
    ASSERT_TRUE(S::valid(c));
    int t = static_cast<int>(rng() % 200);
    // Only for non-empty xs, as a positive t from an empty cycle raises; element k is k % n + 1.
    if (n > 0) {
      for (int k = 0; k < t; ++k) taken.push_back(k % n + 1);
      Sq ct = S::cycleTaking(t, xs);
      ASSERT_EQ(elems(ct), taken);
      ASSERT_TRUE(S::valid(ct));
    }
    std::vector<int> inter;
    for (int x = 1; x <= n; ++x) {
      if (x > 1) inter.push_back(0);
      inter.push_back(x);
    }
    ASSERT_EQ(elems(S::intersperse(0, xs)), inter);
    std::vector<int> bound;
    // Each x gives x % 4 copies of itself, e.g. 6 gives two and 4 gives none.
    for (int x = 1; x <= n; ++x)
      for (int k = 0; k < x % 4; ++k) bound.push_back(x);
    ASSERT_EQ(elems(S::bind(xs, [](int x) { return S::replicate(x % 4, x); })), bound);
  }
}

// A count outside the signed 64-bit range is refused rather than wrapped, whatever its
// integral type; within the range, 0 and less give nothing.
TEST(SequenceCycle, StimesCountRange) {
  const Sq xs{1, 2};
  const std::string outOfRange = "Data.Sequence.stimes: count out of range";
  // Yields the message of a zelbase::Error, or "no error"; other exceptions pass through.
  auto errorOf = [](auto&& f) -> std::string {
    try {
      (void)f();
    } catch (const zelbase::Error& e) {
      return e.what();
    }
    return "no error";
  };
  // The largest uint64_t and 2^63 are above the largest int64_t, so they are refused as out of
  // range before any length check, through zelbase::stimes as well.
  EXPECT_EQ(errorOf([&] { return S::stimes(std::numeric_limits<std::uint64_t>::max(), xs); }), outOfRange);
  EXPECT_EQ(errorOf([&] { return S::stimes(std::uint64_t{1} << 63, xs); }), outOfRange);
  EXPECT_EQ(errorOf([&] { return zelbase::stimes(std::uint64_t{1} << 63, xs); }), outOfRange);
  const mpz_class two64 = mpz_class(1) << 64;
  const mpz_class two63 = mpz_class(1) << 63;
  // Big-number counts past either end are refused: 2^64 + 2 and 2^63 above, −2^64 and −2^63 − 1
  // below, while −2^63 itself is in range and gives empty.
  EXPECT_EQ(errorOf([&] { return S::stimes(mpz_class(two64 + 2), xs); }), outOfRange);
  EXPECT_EQ(errorOf([&] { return S::stimes(mpz_class(two63), xs); }), outOfRange);
  EXPECT_EQ(errorOf([&] { return S::stimes(mpz_class(-two64), xs); }), outOfRange);
  EXPECT_EQ(errorOf([&] { return S::stimes(mpz_class(-two63 - 1), xs); }), outOfRange);
  EXPECT_EQ(elems(S::stimes(mpz_class(3), xs)), (std::vector<int>{1, 2, 1, 2, 1, 2}));
  EXPECT_TRUE(S::stimes(mpz_class(0), xs).empty());
  EXPECT_TRUE(S::stimes(mpz_class(-2), xs).empty());
  EXPECT_TRUE(S::stimes(mpz_class(-two63), xs).empty());
  EXPECT_TRUE(S::stimes(std::numeric_limits<std::int64_t>::min(), xs).empty());
  // In range but too long: the length check answers.
  EXPECT_EQ(errorOf([&] { return S::stimes(mpz_class(two63 - 1), xs); }), "Data.Sequence: length overflow");
  EXPECT_EQ(errorOf([&] { return S::stimes(std::int64_t{1} << 62, xs); }), "Data.Sequence: length overflow");
  EXPECT_EQ(S::stimes(std::uint64_t{1} << 62, Sq{7}).size(), std::int64_t{1} << 62);
}

}  // namespace
