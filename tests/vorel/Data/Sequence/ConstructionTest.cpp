// Building sequences: from lists, index functions and arrays, replication and its forms,
// unfolding, bind and concatenation of many, and reading the end views.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <list>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "vorel/Data/Sequence.hpp"
#include "vorel/Data/Sequence/Internal.hpp"
#include "vorel/Data/Sequence/Internal/Debug.hpp"
#include "ConstructionSupport.hpp"
#include "zelbase/Array.hpp"
#include "zelbase/Functor.hpp"
#include "zelbase/Read.hpp"

namespace {

using namespace construction_support;

// A row pairs a length with the exact text showTree must print for the tree built at that length;
// the fromList, fromFunction, replicate and unfold tables below all use it.
struct ShapeRow {
  int n;
  const char* shape;
};

TEST(SequenceConstruction, FromListShapes) {
  // In these strings Deep shows its element count, then the prefix digit, the middle tree and the
  // suffix digit, and Node3 shows its count before its three children. For 7, the middle is Single
  // (Node3 3 3 4 5): one node of size 3 holding 3, 4 and 5, between Two 1 2 and Two 6 7.
  const ShapeRow rows[] = {
      {0, "EmptyT"},
      {1, "Single 1"},
      {2, "Deep 2 (One 1) (EmptyT) (One 2)"},
      {3, "Deep 3 (Two 1 2) (EmptyT) (One 3)"},
      {4, "Deep 4 (Two 1 2) (EmptyT) (Two 3 4)"},
      {5, "Deep 5 (Three 1 2 3) (EmptyT) (Two 4 5)"},
      {6, "Deep 6 (Three 1 2 3) (EmptyT) (Three 4 5 6)"},
      {7, "Deep 7 (Two 1 2) (Single (Node3 3 3 4 5)) (Two 6 7)"},
      {8, "Deep 8 (Three 1 2 3) (Single (Node3 3 4 5 6)) (Two 7 8)"},
      {9, "Deep 9 (Three 1 2 3) (Single (Node3 3 4 5 6)) (Three 7 8 9)"},
      {10, "Deep 10 (Two 1 2) (Deep 6 (One (Node3 3 3 4 5)) (EmptyT) (One (Node3 3 6 7 8))) (Two 9 10)"},
      {11, "Deep 11 (Three 1 2 3) (Deep 6 (One (Node3 3 4 5 6)) (EmptyT) (One (Node3 3 7 8 9))) (Two 10 11)"},
      {12, "Deep 12 (Three 1 2 3) (Deep 6 (One (Node3 3 4 5 6)) (EmptyT) (One (Node3 3 7 8 9))) (Three 10 11 12)"},
      {13, "Deep 13 (Two 1 2) (Deep 9 (Two (Node3 3 3 4 5) (Node3 3 6 7 8)) (EmptyT) (One (Node3 3 9 10 11))) (Two 12 13)"},
      {14, "Deep 14 (Three 1 2 3) (Deep 9 (Two (Node3 3 4 5 6) (Node3 3 7 8 9)) (EmptyT) (One (Node3 3 10 11 12))) (Two 13 14)"},
      {15,
       "Deep 15 (Three 1 2 3) (Deep 9 (Two (Node3 3 4 5 6) (Node3 3 7 8 9)) (EmptyT) (One (Node3 3 10 11 12))) "
       "(Three 13 14 15)"},
      {16,
       "Deep 16 (Three 1 2 3) (Deep 12 (Three (Node3 3 4 5 6) (Node3 3 7 8 9) (Node3 3 10 11 12)) (EmptyT) "
       "(One (Node3 3 13 14 15))) (One 16)"},
      {17,
       "Deep 17 (Three 1 2 3) (Deep 12 (Three (Node3 3 4 5 6) (Node3 3 7 8 9) (Node3 3 10 11 12)) (EmptyT) "
       "(One (Node3 3 13 14 15))) (Two 16 17)"},
      {18,
       "Deep 18 (Three 1 2 3) (Deep 12 (Three (Node3 3 4 5 6) (Node3 3 7 8 9) (Node3 3 10 11 12)) (EmptyT) "
       "(One (Node3 3 13 14 15))) (Three 16 17 18)"},
      {19,
       "Deep 19 (Three 1 2 3) (Deep 15 (Three (Node3 3 4 5 6) (Node3 3 7 8 9) (Node3 3 10 11 12)) (EmptyT) "
       "(Two (Node3 3 13 14 15) (Node3 3 16 17 18))) (One 19)"},
      {25,
       "Deep 25 (Three 1 2 3) (Deep 21 (Three (Node3 3 4 5 6) (Node3 3 7 8 9) (Node3 3 10 11 12)) "
       "(Single (Node3 9 (Node3 3 13 14 15) (Node3 3 16 17 18) (Node3 3 19 20 21))) (One (Node3 3 22 23 24))) (One 25)"},
      {40,
       "Deep 40 (Three 1 2 3) (Deep 36 (Three (Node3 3 4 5 6) (Node3 3 7 8 9) (Node3 3 10 11 12)) "
       "(Deep 18 (One (Node3 9 (Node3 3 13 14 15) (Node3 3 16 17 18) (Node3 3 19 20 21))) (EmptyT) "
       "(One (Node3 9 (Node3 3 22 23 24) (Node3 3 25 26 27) (Node3 3 28 29 30)))) "
       "(Three (Node3 3 31 32 33) (Node3 3 34 35 36) (Node3 3 37 38 39))) (One 40)"},
  };
  // The length is streamed into the failure message so a broken row names itself.
  for (const ShapeRow& r : rows) EXPECT_EQ(S::showTree(S::fromList(upTo(r.n))), r.shape) << r.n;
  // Every length up to a few levels: the elements in order and every cached size right.
  for (int n = 0; n < 800; n += (n < 100 ? 1 : 37)) {
    // n steps by 1 below 100 and by 37 after that, so it runs 0..99 and then 100, 137, ..., 766.
    Sq s = S::fromList(upTo(n));
    ASSERT_EQ(elems(s), upTo(n)) << n;
    ASSERT_TRUE(S::valid(s)) << n;
  }
  // Any input range; the text literal form.
  std::list<int> li{4, 5, 6};
  // Any input range works, not only vectors; a std::list gives the same elements in order.
  EXPECT_EQ(elems(S::fromList(li)), (std::vector<int>{4, 5, 6}));
  // Characters get the same layout as the three-int row, printed quoted.
  EXPECT_EQ(S::showTree(S::fromString("abc")), "Deep 3 (Two 'a' 'b') (EmptyT) (One 'c')");
}

// Every cell except index 20 throws when forced. Building and size() must therefore force none of
// them. Index 20 gives 7, and index 21 runs its failing cell.
TEST(SequenceConstruction, FromListStoresElementsUnevaluated) {
  std::vector<L> cells;
  for (int i = 0; i < 50; ++i) cells.push_back(failing());
  cells[20] = L(7);
  Sq s = S::fromList(cells);
  EXPECT_EQ(s.size(), 50);
  EXPECT_EQ(S::index(s, 20), 7);
  EXPECT_THROW((void)S::index(s, 21), std::runtime_error);
  // The slots are the list's own cells.
  auto it = s.cells().begin();
  for (int i = 0; i < 3; ++i) ++it;
  EXPECT_TRUE((*it).sameCell(cells[3]));
}

TEST(SequenceConstruction, FromFunctionShapesAndDeferral) {
  // fromFunction's layout is not fromList's for every length. At 16 it puts Two digits at both
  // ends and two nodes on each side of the middle, whereas fromList gives Three 1 2 3 ... One 16.
  const ShapeRow rows[] = {
      {1, "Single 0"},
      {3, "Deep 3 (Two 0 1) (EmptyT) (One 2)"},
      {6, "Deep 6 (Three 0 1 2) (EmptyT) (Three 3 4 5)"},
      {7, "Deep 7 (Two 0 1) (Single (Node3 3 2 3 4)) (Two 5 6)"},
      {9, "Deep 9 (Three 0 1 2) (Single (Node3 3 3 4 5)) (Three 6 7 8)"},
      {10, "Deep 10 (Two 0 1) (Deep 6 (One (Node3 3 2 3 4)) (EmptyT) (One (Node3 3 5 6 7))) (Two 8 9)"},
      {16,
       "Deep 16 (Two 0 1) (Deep 12 (Two (Node3 3 2 3 4) (Node3 3 5 6 7)) (EmptyT) "
       "(Two (Node3 3 8 9 10) (Node3 3 11 12 13))) (Two 14 15)"},
  };
  auto id = [](std::int64_t i) { return static_cast<int>(i); };
  for (const ShapeRow& r : rows) EXPECT_EQ(S::showTree(S::fromFunction(r.n, id)), r.shape) << r.n;
  // A zero length gives the empty sequence.
  EXPECT_TRUE(S::fromFunction(0, id).empty());

  // Nothing is computed when built; each position once, when used.
  std::vector<int> calls(1000, 0);
  // calls has one counter per position, so laziness and sharing can be checked separately for each
  // index.
  Sq s = S::fromFunction(1000, [&calls](std::int64_t i) {
    ++calls[static_cast<std::size_t>(i)];
    return static_cast<int>(i * 2);
  });
  EXPECT_EQ(s.size(), 1000);
  // Reading size() leaves the middle level unforced.
  EXPECT_FALSE(s.tree().middle().isEvaluated());
  // 517 * 2 = 1034. The second index call must reuse the forced value, so the count for 517 stays
  // at 1.
  EXPECT_EQ(S::index(s, 517), 1034);
  EXPECT_EQ(S::index(s, 517), 1034);
  EXPECT_EQ(calls[517], 1);
  int others = 0;
  // This sums the counts of all other positions. Zero shows that indexing forced only element 517
  // and none of its neighbours in the same node or digit.
  for (int i = 0; i < 1000; ++i) others += i == 517 ? 0 : calls[static_cast<std::size_t>(i)];
  EXPECT_EQ(others, 0);
  EXPECT_EQ(elems(s), [] {
    std::vector<int> v;
    for (int i = 0; i < 1000; ++i) v.push_back(2 * i);
    return v;
  }());
  // After the full traversal every position has run once, including 517, which was not recomputed.
  for (int c : calls) EXPECT_EQ(c, 1);

  // A function that fails everywhere still gives the length.
  auto bad = S::fromFunction(5, [](std::int64_t) -> int { throw std::runtime_error("f"); });
  // The length is known even though every element throws.
  EXPECT_EQ(bad.size(), 5);
  EXPECT_THROW((void)S::index(bad, 2), std::runtime_error);
  // FAIL only runs if no exception was raised. The negative length must surface as zelbase::Error
  // with exactly this message.
  try {
    (void)S::fromFunction(-1, id);
    FAIL();
  } catch (const zelbase::Error& e) {
    EXPECT_STREQ(e.what(), "Data.Sequence.fromFunction called with negative len");
  }
}

TEST(SequenceConstruction, FromArrayAndFix) {
  zelbase::Array<int> a(5, 7, {50, 60, 70});
  // fromArray yields the array's elements in order, and a default-built Array gives the empty
  // sequence.
  EXPECT_EQ(elems(S::fromArray(a)), (std::vector<int>{50, 60, 70}));
  EXPECT_TRUE(S::fromArray(zelbase::Array<int>()).empty());

  // A function that ignores its argument gives its own sequence.
  Sq f = S::mfix<int>([](const L&) { return S::fromList(std::vector<int>{3, 1, 4}); });
  // With the argument unused, mfix just returns the function's result.
  EXPECT_EQ(elems(f), (std::vector<int>{3, 1, 4}));
  // An element defined through itself: position 1 reads position 0 of its own result.
  Sq g = S::mfix<int>([](const L& x) {
    return S::fromList(std::vector<L>{L(10), L::apply([](int v) { return v + 1; }, x)});
  });
  // Position 0 does not touch x and still gives 10. Forcing position 1, whose value is x plus one,
  // raises LoopError, so the failure stays with the element that depends on x.
  EXPECT_EQ(S::index(g, 0), 10);
  EXPECT_THROW((void)S::index(g, 1), zelbase::LoopError);
  // A function that inspects its argument to choose a length.
  try {
    (void)S::mfix<int>([](const L& x) { return x.force() > 0 ? Sq{1} : Sq{}; });
    FAIL();
  } catch (const zelbase::Error& e) {
    EXPECT_STREQ(e.what(), "mfix for Data.Sequence.Seq applied to strict function");
  }
}

TEST(SequenceConstruction, ReplicateShapesAndSharing) {
  const ShapeRow rows[] = {
      {0, "EmptyT"},
      {1, "Single 7"},
      {2, "Deep 2 (One 7) (EmptyT) (One 7)"},
      {3, "Deep 3 (Two 7 7) (EmptyT) (One 7)"},
      {5, "Deep 5 (Three 7 7 7) (EmptyT) (Two 7 7)"},
      {7, "Deep 7 (Two 7 7) (Single (Node3 3 7 7 7)) (Two 7 7)"},
      {8, "Deep 8 (Three 7 7 7) (Single (Node3 3 7 7 7)) (Two 7 7)"},
      {9, "Deep 9 (Three 7 7 7) (Single (Node3 3 7 7 7)) (Three 7 7 7)"},
      {10, "Deep 10 (Two 7 7) (Deep 6 (One (Node3 3 7 7 7)) (EmptyT) (One (Node3 3 7 7 7))) (Two 7 7)"},
  };
  // replicate follows fromList's layout for each length in the table; the 7 and 10 rows match the
  // fromList rows with every element 7.
  for (const ShapeRow& r : rows) EXPECT_EQ(S::showTree(S::replicate(r.n, 7)), r.shape) << r.n;
  // The middle is deferred and every node of a level is one object.
  Sq ten = S::replicate(10, 7);
  EXPECT_FALSE(ten.tree().middle().isEvaluated());
  const S::NodeTree<int>& m = ten.tree().middle().force();
  // The raw pointers of the middle level's first prefix node and first suffix node are compared.
  // Equal addresses show that one node object is reused, not two equal copies.
  EXPECT_EQ(m.prefix()[0].force().get(), m.suffix()[0].force().get());
  // Every position holds the one cell passed in.
  L cell = failing();
  // The cell throws if forced, so this loop only checks identity and never reads a value.
  Sq fails = S::replicate<int>(20, cell);
  for (const L& c : fails.cells()) EXPECT_TRUE(c.sameCell(cell));
  // A huge count returns at once; positions far inside are reached in logarithmic time.
  Sq huge = S::replicate(std::int64_t{1} << 60, 3);
  EXPECT_EQ(huge.size(), std::int64_t{1} << 60);
  // The index lies deep inside the middle levels, yet it still reads the single shared value.
  EXPECT_EQ(S::index(huge, (std::int64_t{1} << 59) + 12345), 3);
  try {
    (void)S::replicate(-1, 7);
    FAIL();
  } catch (const zelbase::Error& e) {
    EXPECT_STREQ(e.what(), "replicate takes a nonnegative integer argument");
  }
  // `<$` is the same builder over the input's length; elements of the input are not used.
  std::vector<L> bad(5, failing());
  // Five throwing cells: replace reads only the input's length, so it yields exactly replicate(5,
  // 7)'s shape from the table.
  EXPECT_EQ(S::showTree(S::replace(7, S::fromList(bad))), "Deep 5 (Three 7 7 7) (EmptyT) (Two 7 7)");
  EXPECT_TRUE(S::replace(7, Sq{}).empty());
}

TEST(SequenceConstruction, BalancedFormsAgree) {
  // replicate, fromFunction, fromListN, iterateN and the state-passing form all build one
  // shape for one count; compare their skeletons (elements mapped to 0).
  // Every count below 100, then every 23rd up to 250.
  for (int n = 0; n < 250; n += (n < 100 ? 1 : 23)) {
    // xs is 0..n-1, the elements every builder below must produce.
    std::vector<int> xs = upTo(n, 0);
    // replicate's printed tree is the reference skeleton for this count.
    std::string expect = S::showTree(S::replicate(n, 0));
    Sq a = S::fromFunction(n, [](std::int64_t i) { return static_cast<int>(i); });
    Sq b = S::fromListN(n, xs);
    Sq c = S::iterateN(
        n, [](int v) { return v + 1; }, 0);
    // Each step maps the state st to the pair (st + 1, st): the next state, then the element. The
    // elements are therefore 0..n-1 and the state ends at n.
    auto [final, d] = S::replicateAState(
        n, [](const int& st) { return std::pair<int, int>(st + 1, st); }, 0);
    EXPECT_EQ(final, n);
    for (const Sq* s : {&a, &b, &c, &d}) {
      ASSERT_EQ(elems(*s), xs) << n;
      ASSERT_TRUE(S::valid(*s)) << n;
      // Same shape: replace the elements by 0 without reshaping.
      std::string shape = S::showTree(S::fmap([](int) { return 0; }, *s));
      ASSERT_EQ(shape, expect) << n;
    }
  }
}

TEST(SequenceConstruction, ListPrefixesIterationAndActions) {
  // Only the first three of the four list items are taken.
  EXPECT_EQ(elems(S::fromListN(3, std::vector<int>{1, 2, 3, 4})), (std::vector<int>{1, 2, 3}));
  struct Case {
    std::int64_t n;
    std::vector<int> list;
    const char* message;
  };
  // A count above the list's length, and a negative count, each have their own expected message.
  // The negative case uses replicateA's wording.
  const Case bad[] = {{3, {1, 2}, "fromList2: short list"}, {-1, {1}, "replicateA takes a nonnegative integer argument"}};
  for (const Case& c : bad) {
    try {
      (void)S::fromListN(c.n, c.list);
      ADD_FAILURE() << c.n;
    } catch (const zelbase::Error& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
  EXPECT_TRUE(S::fromListN(0, std::vector<int>{}).empty());

  // iterateN calls f only for the elements used, each value shared with the next step.
  int calls = 0;
  // The sequence is 1, 3, 9, 27, and the seed 1 needs no call. Index 2 needs two calls (1 to 3,
  // then 3 to 9). Reading everything then adds only the 9 to 27 call, which shows 3 and 9 were
  // kept rather than recomputed.
  Sq it = S::iterateN(
      4, [&calls](int v) {
        ++calls;
        return v * 3;
      },
      1);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(S::index(it, 2), 9);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(elems(it), (std::vector<int>{1, 3, 9, 27}));
  EXPECT_EQ(calls, 3);
  EXPECT_TRUE(S::iterateN(
                  0, [](int v) { return v; }, 1)
                  .empty());
  // A negative count throws zelbase::Error.
  EXPECT_THROW((void)S::iterateN(
                   -1, [](int v) { return v; }, 1),
               zelbase::Error);

  // replicateA over every choice: the first position varies slowest.
  auto all = S::replicateA(2, std::vector<char>{'a', 'b'});
  ASSERT_EQ(all.size(), 4u);
  std::vector<std::string> got;
  for (const auto& s : all) got.push_back(std::string(s.begin(), s.end()));
  EXPECT_EQ(got, (std::vector<std::string>{"aa", "ab", "ba", "bb"}));
  // Effects in position order; the shape is the balanced one.
  auto rec = S::replicateM(9, zelbase::Recording<int>{5, {"x"}});
  EXPECT_EQ(rec.log.size(), 9u);
  EXPECT_EQ(S::showTree(rec.value), S::showTree(S::replicate(9, 5)));
  // With a count of 0 no action runs, so even an empty optional yields an engaged optional holding
  // the empty sequence.
  EXPECT_EQ(S::replicateA(0, std::optional<int>{}), std::optional<Sq>(Sq{}));
  try {
    (void)S::replicateA(-1, std::vector<int>{1});
    FAIL();
  } catch (const zelbase::Error& e) {
    EXPECT_STREQ(e.what(), "replicateA takes a nonnegative integer argument");
  }
}

TEST(SequenceConstruction, UnfoldShapes) {
  auto upToN = [](int n) {
    // The step returns (element, next seed) and stops once the seed passes n, so upToN(n) yields
    // 1..n.
    return [n](const int& i) -> std::optional<std::pair<int, int>> {
      if (i > n) return std::nullopt;
      return std::pair<int, int>(i, i + 1);
    };
  };
  const ShapeRow rows[] = {
      {0, "EmptyT"},
      {5, "Deep 5 (One 1) (EmptyT) (Four 2 3 4 5)"},
      {6, "Deep 6 (One 1) (Single (Node3 3 2 3 4)) (Two 5 6)"},
      {9, "Deep 9 (One 1) (Deep 6 (One (Node3 3 2 3 4)) (EmptyT) (One (Node3 3 5 6 7))) (Two 8 9)"},
  };
  // unfoldr grows at the right end, so its shapes differ from fromList's. At 5, One 1 is followed
  // by the full Four 2 3 4 5.
  for (const ShapeRow& r : rows) EXPECT_EQ(S::showTree(S::unfoldr(upToN(r.n), 1)), r.shape) << r.n;
  // Here the pair is (next seed, element). Each element i is put in front, so the result reads 6 5
  // 4 3 2 1.
  auto down = [](const int& i) -> std::optional<std::pair<int, int>> {
    if (i > 6) return std::nullopt;
    return std::pair<int, int>(i + 1, i);
  };
  EXPECT_EQ(S::showTree(S::unfoldl(down, 1)), "Deep 6 (Two 6 5) (Single (Node3 3 4 3 2)) (One 1)");

  // The step is called once per element and once more; the accumulator is evaluated on
  // the whole path after every step; produced cells are stored as they are.
  int steps = 0;
  Sq u = S::unfoldr([&steps](const int& i) -> std::optional<std::pair<L, int>> {
    ++steps;
    if (i == 1000) return std::nullopt;
    return std::pair<L, int>(i % 2 ? failing() : L(i), i + 1);
  },
                    0);
  // There are 1000 calls that produce an element plus the one that returns nullopt, giving 1001.
  EXPECT_EQ(steps, 1001);
  EXPECT_EQ(u.size(), 1000);
  EXPECT_TRUE(u.tree().middle().isEvaluated());
  EXPECT_TRUE(u.tree().middle().force().middle().isEvaluated());
  // Even positions hold plain values and odd ones hold the failing cells, stored as given, so 501
  // throws.
  EXPECT_EQ(S::index(u, 500), 500);
  EXPECT_THROW((void)S::index(u, 501), std::runtime_error);
  // The strict insertion keeps a deferred middle as it is when the end digit has room, and
  // completes the push at once when the digit is full.
  Sq pushed;
  for (int i = 1; i <= 6; ++i) pushed = S::snoc(pushed, i);
  ASSERT_FALSE(pushed.tree().middle().isEvaluated());
  // Six snocs leave room in the suffix, so 7 goes in without touching the middle, and the very
  // same deferred middle cell is kept.
  S::ElemTree<int> kept = S::snocTreeStrict<int, L>(pushed.tree(), L(7));
  EXPECT_FALSE(kept.middle().isEvaluated());
  EXPECT_TRUE(kept.middle().sameCell(pushed.tree().middle()));
  // Pushing 8 and 9 overflows the digit, so the push into the middle happens at once. The result
  // matches unfoldr's 9 row from the table.
  S::ElemTree<int> full = S::snocTreeStrict<int, L>(S::snocTreeStrict<int, L>(kept, L(8)), L(9));
  EXPECT_TRUE(full.middle().isEvaluated());
  EXPECT_EQ(S::showTree(Sq(full)), "Deep 9 (One 1) (Deep 6 (One (Node3 3 2 3 4)) (EmptyT) (One (Node3 3 5 6 7))) (Two 8 9)");
  for (int n : {0, 1, 2, 100, 1000}) {
    Sq r = S::unfoldr(upToN(n), 1);
    // Elements n, n-1, ..., 1 are each pushed to the front, so the result reads 1..n, the same as
    // the unfoldr build.
    Sq l = S::unfoldl([n](const int& i) -> std::optional<std::pair<int, int>> {
      if (i > n) return std::nullopt;
      return std::pair<int, int>(i + 1, n + 1 - i);
    },
                      1);
    EXPECT_EQ(elems(r), upTo(n));
    EXPECT_EQ(elems(l), upTo(n));
    EXPECT_TRUE(S::valid(r) && S::valid(l));
  }
}

TEST(SequenceConstruction, BindAndConcatenationOfMany) {
  std::vector<int> order;
  // Each x expands to x copies of x. The 0 contributes nothing, but f is still called for it, in
  // element order.
  Sq r = S::bind(Sq{1, 2, 0, 3}, [&order](int x) {
    order.push_back(x);
    return S::replicate(x, x);
  });
  EXPECT_EQ(elems(r), (std::vector<int>{1, 2, 2, 3, 3, 3}));
  EXPECT_EQ(order, (std::vector<int>{1, 2, 0, 3}));
  int calls = 0;
  // For an empty input f is never called.
  EXPECT_TRUE(S::bind(Sq{}, [&calls](int) {
                ++calls;
                return Sq{1};
              }).empty());
  EXPECT_EQ(calls, 0);
  Sq fixed = Sq{9, 8};
  // Over a single element, bind returns f's result itself, checked by identity.
  EXPECT_TRUE(S::bind(Sq{1}, [&fixed](int) { return fixed; }).same(fixed));

  Sq a{1}, b{2, 3}, c{4};
  // An empty list gives the empty sequence, and a single item or an empty tail returns the given
  // sequence itself.
  EXPECT_TRUE(S::mconcat(std::vector<Sq>{}).empty());
  EXPECT_TRUE(S::mconcat({a}).same(a));
  EXPECT_EQ(elems(S::mconcat({a, b, c})), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_TRUE(S::sconcat(b, std::vector<Sq>{}).same(b));
  EXPECT_EQ(elems(S::sconcat(a, {b, c})), (std::vector<int>{1, 2, 3, 4}));
}

TEST(SequenceConstruction, ReadingTheViewsAndTheLiftedReader) {
  using VL = S::ViewL<int>;
  using VR = S::ViewR<int>;
  EXPECT_TRUE(zelbase::read<VL>("EmptyL").empty());
  EXPECT_TRUE(zelbase::read<VR>("EmptyR").empty());
  VL v = zelbase::read<VL>("1 :< fromList [2,3]");
  EXPECT_EQ(v.head(), 1);
  EXPECT_EQ(elems(v.rest()), (std::vector<int>{2, 3}));
  VR w = zelbase::read<VR>("fromList [1,2] :> 3");
  EXPECT_EQ(w.last(), 3);
  EXPECT_EQ(elems(w.rest()), (std::vector<int>{1, 2}));
  struct Row {
    int prec;
    const char* text;
    std::size_t parses;
  };
  // `:<` reads at precedence 5 but not at 6 unless the text is parenthesised. A chain of two `:<`
  // has no complete parse, because the right side must be a sequence rather than another view.
  const Row rows[] = {
      {0, "EmptyL", 1},
      {11, "EmptyL", 1},
      {5, "1 :< fromList [2,3]", 1},
      {6, "1 :< fromList [2,3]", 0},
      {6, "(1 :< fromList [2,3])", 1},
      {0, "1 :< 2 :< fromList []", 0},
  };
  for (const Row& r : rows) {
    std::size_t whole = 0;
    // Only parses that consumed the whole text count.
    for (auto& [x, rest] : zelbase::reads<VL>(r.prec, r.text)) {
      whole += rest.empty() ? 1 : 0;
    }
    EXPECT_EQ(whole, r.parses) << r.text << " at " << r.prec;
  }
  // Round trip through the text form.
  Sq s = S::fromList(upTo(20));
  // The shown left view of 1..20 reads back with rest 2..20; the right view's rest is 1..19.
  EXPECT_EQ(elems(zelbase::read<VL>(zelbase::show(S::viewl(s))).rest()), upTo(19, 2));
  EXPECT_EQ(elems(zelbase::read<VR>(zelbase::show(S::viewr(s))).rest()), upTo(19));

  auto listReader = [](std::string_view in) { return zelbase::reads<std::vector<int>>(0, in); };
  auto none = [](int, std::string_view) { return zelbase::ReadResults<int>{}; };
  // The element reader returns nothing and is unused, so the list reader alone supplies the
  // elements.
  auto r0 = S::liftReadsPrec<int>(none, listReader, 0, "fromList [1,2]");
  ASSERT_EQ(r0.size(), 1u);
  EXPECT_EQ(elems(r0[0].first), (std::vector<int>{1, 2}));
  // Precedence 11 needs parentheses, and the keyword must be spelled fromList exactly.
  EXPECT_TRUE(S::liftReadsPrec<int>(none, listReader, 11, "fromList [1]").empty());
  EXPECT_EQ(S::liftReadsPrec<int>(none, listReader, 11, "(fromList [1])").size(), 1u);
  EXPECT_TRUE(S::liftReadsPrec<int>(none, listReader, 0, "fromlist [1]").empty());
}

TEST(SequenceConstruction, LiftedReadersDerivedFromLiftReadsPrec) {
  const auto rp = zelbase::readPrecOf<int>();
  const auto rl = zelbase::readListPrecOf<int>();
  // The precedence parser: parentheses needed above 10, optional at 10 or below.
  const auto p = S::liftReadPrec<int>(rp, rl);
  // Surrounding spaces and parentheses are accepted. The unread remainder comes back with its
  // leading space.
  auto r = p.run(0, " ( fromList [3,4] ) tail");
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(elems(r[0].first), (std::vector<int>{3, 4}));
  EXPECT_EQ(r[0].second, " tail");
  EXPECT_TRUE(p.run(11, "fromList [1]").empty());
  EXPECT_EQ(p.run(11, "(fromList [1])").size(), 1u);
  // A list of sequences: each item read at precedence 0, so it needs no parentheses.
  auto listReader = [](std::string_view in) { return zelbase::reads<std::vector<int>>(0, in); };
  // Items may be parenthesised, and the empty one in parentheses reads as the empty sequence.
  auto l = S::liftReadList<int>(rp, listReader, "[fromList [1,2], (fromList []), fromList [5]]");
  ASSERT_EQ(l.size(), 1u);
  ASSERT_EQ(l[0].first.size(), 3u);
  EXPECT_EQ(elems(l[0].first[0]), (std::vector<int>{1, 2}));
  EXPECT_TRUE(l[0].first[1].empty());
  EXPECT_EQ(elems(l[0].first[2]), (std::vector<int>{5}));
  // Items without a separating comma give no parse.
  EXPECT_TRUE(S::liftReadList<int>(rp, listReader, "[fromList [1] fromList [2]]").empty());
  // The list as a precedence parser ignores the precedence.
  const auto lp = S::liftReadListPrec<int>(rp, rl);
  // The brackets delimit the list, so even precedence 11 parses.
  EXPECT_EQ(lp.run(11, "[]").size(), 1u);
  EXPECT_EQ(lp.run(11, "[fromList [7]]").size(), 1u);
}

TEST(SequenceConstruction, RandomBuildsAgainstVectors) {
  // The seed goes into the trace, so a failing round can be replayed by fixing it.
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE(testing::Message() << "seed " << seed);
  std::mt19937 rng(seed);
  for (int round = 0; round < 80; ++round) {
    // n ranges over 0..2499, which includes the empty case.
    int n = static_cast<int>(rng() % 2500);
    std::vector<int> v(static_cast<std::size_t>(n));
    for (int& x : v) x = static_cast<int>(rng() % 1000);
    Sq s = S::fromList(v);
    ASSERT_EQ(elems(s), v);
    ASSERT_TRUE(S::valid(s));
    // Concatenation and positions work on built trees.
    int i = n == 0 ? 0 : static_cast<int>(rng() % static_cast<unsigned>(n));
    Sq joined = S::append(s, S::fromList(v));
    ASSERT_EQ(joined.size(), 2 * n);
    if (n > 0) {
      // Position n + i falls in the second copy, at offset i.
      ASSERT_EQ(S::index(joined, n + i), v[static_cast<std::size_t>(i)]);
    }
    // Reversing twice must restore the original order.
    ASSERT_EQ(elems(S::reverse(S::reverse(s))), v);
  }
}

}  // namespace
