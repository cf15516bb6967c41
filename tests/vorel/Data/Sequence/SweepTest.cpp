// Sweeps over sequences: filtering and partitioning, the span and break families, scans,
// and the trees of all suffixes and prefixes (contents against std::vector on many shapes,
// the exact shapes built, what stays deferred, and the errors).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <numeric>
#include <stdexcept>
#include <string>
#include <vector>

#include "PositionalSupport.hpp"
#include "SweepSupport.hpp"
#include "vorel/Data/Sequence.hpp"
#include "vorel/Data/Sequence/Internal/Debug.hpp"

namespace {

namespace S = vorel::Data::Sequence::Internal;
using seqtest::build;
using seqtest::contents;
using seqtest::range;
using Slot = zelbase::Lazy<int>;
using sweeptest::lists;
using sweeptest::message;
using sweeptest::shape;

// A sequence of n elements that raise when forced, in the shape of build(n, shape).
S::Seq<int> poisoned(int n, int shp = 2) {
  // The throwing function runs only when an element is forced. Sizes and shapes of the result stay
  // readable, and the tests below rely on this.
  return S::fmap([](int) -> int { throw std::runtime_error("forced"); }, build(n, shp));
}

// The sequence 0 .. 6 as Deep 7 (Two 0 1) (Single (Node3 3 2 3 4)) (Two 5 6).
S::Seq<int> seven() {
  using E = S::Elem<int>;
  // Built by hand: a Single middle holding one Node3 of 2, 3, 4 between two Two digits. The size 7
  // passed to deep must equal 2 + 3 + 2.
  auto mid = S::single<int, S::NodeItem<int>>(S::mkNode3<int, E>(E(2), E(3), E(4)));
  return S::Seq<int>(S::deep<int, E>(7, S::Digit<E>{E(0), E(1)}, S::LazyNodeTree<int>(mid), S::Digit<E>{E(5), E(6)}));
}

TEST(SweepFilterTest, AgainstVectorOnManyShapes) {
  // The three predicates keep every third element, all of them, and none of them, so the results
  // with everything kept and with nothing kept are both covered.
  const std::vector<std::function<bool(int)>> preds{[](int x) { return x % 3 == 0; }, [](int) { return true; },
                                                    [](int) { return false; }};
  for (int n = 0; n <= 40; ++n) {
    for (int shp = 0; shp < 4; ++shp) {
      S::Seq<int> s = build(n, shp);
      for (std::size_t k = 0; k < preds.size(); ++k) {
        SCOPED_TRACE("n " + std::to_string(n) + " shape " + std::to_string(shp) + " pred " + std::to_string(k));
        std::vector<int> calls;
        // p logs each element it is asked about. filter and partition must each ask exactly once
        // per element, from first to last, which is what range(n) in the log asserts.
        auto p = [&](int x) {
          calls.push_back(x);
          return preds[k](x);
        };
        S::Seq<int> f = S::filter(p, s);
        ASSERT_EQ(calls, range(n));
        calls.clear();
        auto [yes, no] = S::partition(p, s);
        ASSERT_EQ(calls, range(n));
        std::vector<int> v = range(n), want, rest;
        // The reference split: elements that pass go to want and the others to rest, each in input
        // order.
        for (int x : v) (preds[k](x) ? want : rest).push_back(x);
        ASSERT_EQ(contents(f), want);
        ASSERT_EQ(contents(yes), want);
        ASSERT_EQ(contents(no), rest);
        // Built by appending, whatever the input's shape.
        ASSERT_EQ(shape(f), shape(build(static_cast<int>(want.size()), 0)));
        // shape hides the elements, so only the tree structure is compared. The rejected part must
        // have the same appended shape as build(m, 0) with m = rest.size().
        ASSERT_EQ(shape(no), shape(build(static_cast<int>(rest.size()), 0)));
        ASSERT_TRUE(S::valid(f) && S::valid(yes) && S::valid(no));
      }
    }
  }
}

TEST(SweepFilterTest, ShapesAndUnforcedElements) {
  // All seven kept from a sequence built at the front: the appending shape.
  EXPECT_EQ(S::showTree(S::filter([](int) { return true; }, build(7, 1))),
            "Deep 7 (One 0) (Single (Node3 3 1 2 3)) (Three 4 5 6)");
  // build(6, 2, 1) holds 1 to 6. Each half gets three elements, laid out the way three appends lay
  // them out.
  auto [odd, even] = S::partition([](int x) { return x % 2 == 1; }, build(6, 2, 1));
  EXPECT_EQ(S::showTree(odd), "Deep 3 (One 1) (EmptyT) (Two 3 5)");
  EXPECT_EQ(S::showTree(even), "Deep 3 (One 2) (EmptyT) (Two 4 6)");
  // Elements are moved without being forced when the predicate does not force them.
  int i = 0;
  // This predicate takes the Lazy slot and never forces it. It keeps positions 0, 2, 4, 6 and 8 of
  // nine, five in all. Reading the first kept element then throws, which shows it was carried over
  // unforced.
  S::Seq<int> kept = S::filter([&i](const Slot&) { return i++ % 2 == 0; }, poisoned(9));
  EXPECT_EQ(kept.size(), 5);
  EXPECT_THROW((void)*kept.begin(), std::runtime_error);
  EXPECT_TRUE(S::filter([](int) { return true; }, S::Seq<int>()).empty());
}

// The examples: xs = [1, 5, 2, 4, 6] with p x > 3.
TEST(SweepSpanTest, ExamplesAndSameObject) {
  // With x > 3, spanl fails at once on 1, so its whole input is the second part. breakl stops at
  // 5, the first element above 3.
  S::Seq<int> xs{1, 5, 2, 4, 6};
  auto gt3 = [](int x) { return x > 3; };
  struct Row {
    const char* name;
    std::pair<S::Seq<int>, S::Seq<int>> got;
    std::vector<int> first, second;
    bool sameFirst, sameSecond;
  };
  // sameFirst and sameSecond mark the parts that hold the whole input, which must be the input
  // object itself and not a rebuilt copy.
  const Row rows[] = {
      {"spanl", S::spanl(gt3, xs), {}, {1, 5, 2, 4, 6}, false, true},
      {"breakl", S::breakl(gt3, xs), {1}, {5, 2, 4, 6}, false, false},
      {"spanr", S::spanr(gt3, xs), {4, 6}, {1, 5, 2}, false, false},
      {"breakr", S::breakr(gt3, xs), {}, {1, 5, 2, 4, 6}, false, true},
      {"breakr x == 2", S::breakr([](int x) { return x == 2; }, S::Seq<int>{1, 2, 3, 4, 5}), {3, 4, 5}, {1, 2}, false, false},
      {"spanl all", S::spanl([](int) { return true; }, xs), {1, 5, 2, 4, 6}, {}, true, false},
      {"spanr none", S::spanr([](int) { return false; }, xs), {}, {1, 5, 2, 4, 6}, false, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(contents(r.got.first), r.first);
    EXPECT_EQ(contents(r.got.second), r.second);
    if (r.sameFirst) {
      EXPECT_TRUE(r.got.first.same(xs));
    }
    if (r.sameSecond) {
      EXPECT_TRUE(r.got.second.same(xs));
    }
  }
  // takeWhileR and dropWhileR give the halves of spanr. dropWhileL fails on the first element 1,
  // so nothing is dropped and the input object is returned.
  EXPECT_EQ(contents(S::takeWhileR(gt3, xs)), (std::vector<int>{4, 6}));
  EXPECT_EQ(contents(S::dropWhileR(gt3, xs)), (std::vector<int>{1, 5, 2}));
  EXPECT_TRUE(S::dropWhileL([](int x) { return x > 1; }, xs).same(xs));
  EXPECT_TRUE(S::takeWhileL([](int x) { return x < 0; }, xs).empty());
}

TEST(SweepSpanTest, PredicateCallsStopAtTheDecisiveElement) {
  // build(50, 3) holds 0 to 49.
  S::Seq<int> xs = build(50, 3);
  std::vector<int> calls;
  // rec builds a logging predicate that tests x < bound if lower is set and x > bound otherwise.
  // Every call is appended to calls, which it shares by reference.
  auto rec = [&](int bound, bool lower) {
    return [&calls, bound, lower](int x) {
      calls.push_back(x);
      return lower ? x < bound : x > bound;
    };
  };
  (void)S::spanl(rec(10, true), xs);
  // spanl with x < 10 asks about 0 to 9, which pass, and then 10, the first failure, which decides
  // the cut. It asks about nothing after that.
  EXPECT_EQ(calls, range(11));
  calls.clear();
  (void)S::spanr(rec(40, false), xs);
  std::vector<int> want;
  for (int x = 49; x >= 40; --x) want.push_back(x);
  // spanr with x > 40 works from the back. It asks 49 down to 41, which pass, and then 40, which
  // fails.
  EXPECT_EQ(calls, want);
  calls.clear();
  // The last element fails: one call, on the last element only.
  auto [back, front] = S::spanr(rec(100, false), xs);
  // 49 > 100 is false, so the first call already decides the result.
  EXPECT_EQ(calls, std::vector<int>{49});
  EXPECT_TRUE(back.empty());
  EXPECT_TRUE(front.same(xs));
  // Empty input: no call, the input itself first.
  calls.clear();
  S::Seq<int> none;
  EXPECT_TRUE(S::breakl(rec(0, true), none).first.same(none));
  EXPECT_TRUE(calls.empty());
  // A predicate that would fail beyond the decisive element is never asked about it.
  auto strict = [](int x) {
    // strict raises for any element above 5. spanl stops at 5, the first element that fails x < 5,
    // so it never reaches 6.
    if (x > 5) throw std::runtime_error("asked too far");
    return x < 5;
  };
  EXPECT_EQ(contents(S::spanl(strict, xs).first), range(5));
}

TEST(SweepSpanTest, AgainstVectorOnManyShapes) {
  for (int n = 0; n <= 40; ++n) {
    for (int shp = 0; shp < 4; ++shp) {
      S::Seq<int> s = build(n, shp);
      std::vector<int> v = range(n);
      // b runs from -1 in steps of 3. At -1 the cut falls before the first element: below fails at
      // once and above holds for all. Larger b values move the cut inward.
      for (int b = -1; b <= n; b += 3) {
        SCOPED_TRACE("n " + std::to_string(n) + " shape " + std::to_string(shp) + " bound " + std::to_string(b));
        auto below = [b](int x) { return x < b; };
        auto above = [b](int x) { return x > b; };
        auto l = S::spanl(below, s);
        // cut is the length of the longest prefix that satisfies below. rcut is the length of the
        // longest suffix that satisfies above, counted from the back with reverse iterators.
        auto cut = static_cast<std::size_t>(std::find_if_not(v.begin(), v.end(), below) - v.begin());
        ASSERT_EQ(contents(l.first), std::vector<int>(v.begin(), v.begin() + static_cast<long>(cut)));
        ASSERT_EQ(contents(l.second), std::vector<int>(v.begin() + static_cast<long>(cut), v.end()));
        auto r = S::spanr(above, s);
        auto rcut = static_cast<std::size_t>(std::find_if_not(v.rbegin(), v.rend(), above) - v.rbegin());
        ASSERT_EQ(contents(r.first), std::vector<int>(v.end() - static_cast<long>(rcut), v.end()));
        ASSERT_EQ(contents(r.second), std::vector<int>(v.begin(), v.end() - static_cast<long>(rcut)));
        ASSERT_TRUE(S::valid(l.first) && S::valid(l.second) && S::valid(r.first) && S::valid(r.second));
      }
    }
  }
}

TEST(SweepScanTest, ExamplesAndErrors) {
  auto plus = [](int a, int b) { return a + b; };
  auto minus = [](int a, int b) { return a - b; };
  struct Row {
    const char* name;
    S::Seq<int> got;
    std::vector<int> want;
  };
  // scanr folds from the right with f(x, acc). For minus with seed 10 over {1, 2}, it yields 2 -
  // 10 = -8, then 1 - (-8) = 9, ending with the seed: {9, -8, 10}.
  const Row rows[] = {
      {"scanl +", S::scanl(plus, 0, S::Seq<int>{1, 2, 3}), {0, 1, 3, 6}},
      {"scanr +", S::scanr(plus, 0, S::Seq<int>{1, 2, 3}), {6, 5, 3, 0}},
      {"scanl -", S::scanl(minus, 10, S::Seq<int>{1, 2}), {10, 9, 7}},
      {"scanr -", S::scanr(minus, 10, S::Seq<int>{1, 2}), {9, -8, 10}},
      {"scanl empty", S::scanl(plus, 4, S::Seq<int>{}), {4}},
      {"scanr empty", S::scanr(plus, 4, S::Seq<int>{}), {4}},
      {"scanl1 one", S::scanl1(plus, S::Seq<int>{7}), {7}},
      {"scanr1 one", S::scanr1(plus, S::Seq<int>{7}), {7}},
      {"scanl1", S::scanl1(minus, S::Seq<int>{10, 1, 2}), {10, 9, 7}},
      {"scanr1", S::scanr1(minus, S::Seq<int>{1, 2, 10}), {9, -8, 10}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(contents(r.got), r.want);
  }
  // scanl1 and scanr1 need an element to start from, so an empty input raises with these messages.
  EXPECT_EQ(message([&] { (void)S::scanl1(plus, S::Seq<int>{}); }), "scanl1 takes a nonempty sequence as an argument");
  EXPECT_EQ(message([&] { (void)S::scanr1(plus, S::Seq<int>{}); }), "scanr1 takes a nonempty sequence as an argument");
}

TEST(SweepScanTest, RunningValuesAreDeferredAndShared) {
  // f counts its calls and raises on the element 5. build(10, 2) holds 0 to 9, and position k of
  // the scan is the sum of the first k elements.
  int calls = 0;
  auto f = [&calls](int a, int x) {
    ++calls;
    if (x == 5) throw std::runtime_error("five");
    return a + x;
  };
  S::Seq<int> sc = S::scanl(f, 0, build(10, 2));
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(S::index(sc, 3), 3);  // 0 + 0 + 1 + 2
  EXPECT_EQ(calls, 3);
  // Position 5 is 0 + 1 + 2 + 3 + 4 = 10. It takes only two more calls because the values already
  // computed for position 3 are reused.
  EXPECT_EQ(S::index(sc, 5), 10);
  EXPECT_EQ(calls, 5);  // the first three are not computed again
  // Position 6 needs f on the element 5, which raises. Position 10 depends on position 6 and
  // raises too. Position 4 was computed before the failure and is still readable.
  EXPECT_THROW((void)S::index(sc, 6), std::runtime_error);
  EXPECT_THROW((void)S::index(sc, 10), std::runtime_error);
  EXPECT_EQ(S::index(sc, 4), 6);
  // A long chain of running values is computed without deep recursion, both ways.
  S::Seq<std::int64_t> big = S::scanl([](std::int64_t a, int x) { return a + x; }, std::int64_t{0}, build(50000, 0));
  // The elements 0 to 49999 sum to 1249975000, which needs int64. It is scanl's last value and
  // scanr's first.
  EXPECT_EQ(S::index(big, 50000), std::int64_t{50000} * 49999 / 2);
  S::Seq<std::int64_t> bigr = S::scanr([](int x, std::int64_t a) { return a + x; }, std::int64_t{0}, build(50000, 1));
  EXPECT_EQ(S::index(bigr, 0), std::int64_t{50000} * 49999 / 2);
}

TEST(SweepScanTest, AgainstVectorOnManyShapes) {
  for (int n = 0; n <= 40; ++n) {
    for (int shp = 0; shp < 4; ++shp) {
      SCOPED_TRACE("n " + std::to_string(n) + " shape " + std::to_string(shp));
      // build(n, shp, 1) holds 1 to n. The scanl step (a * 3 + x) mod 1000003 depends on order, so
      // any element visited out of order changes the result.
      S::Seq<int> s = build(n, shp, 1);
      std::vector<int> v = range(n, 1);
      std::vector<int> l{0}, r{0};
      for (int x : v) l.push_back((l.back() * 3 + x) % 1000003);
      // The expected scanr is built from the back, each value being x minus the one after it. For
      // v = {1, 2} it runs {0}, then {2, 0}, then {-1, 2, 0}.
      for (auto it = v.rbegin(); it != v.rend(); ++it) r.insert(r.begin(), *it - r.front());
      ASSERT_EQ(contents(S::scanl([](int a, int x) { return (a * 3 + x) % 1000003; }, 0, s)), l);
      ASSERT_EQ(contents(S::scanr([](int x, int a) { return x - a; }, 0, s)), r);
      ASSERT_TRUE(S::valid(S::scanl([](int a, int x) { return a + x; }, 0, s)));
    }
  }
}

TEST(SweepTailsTest, Examples) {
  S::Seq<int> five{1, 2, 3, 4, 5};
  EXPECT_EQ(lists(S::tails(five)), (std::vector<std::vector<int>>{{1, 2, 3, 4, 5}, {2, 3, 4, 5}, {3, 4, 5}, {4, 5}, {5}, {}}));
  EXPECT_EQ(lists(S::inits(five)), (std::vector<std::vector<int>>{{}, {1}, {1, 2}, {1, 2, 3}, {1, 2, 3, 4}, {1, 2, 3, 4, 5}}));
  // The empty sequence: one shared constant holding the empty sequence.
  EXPECT_TRUE(S::tails(S::Seq<int>()).same(S::tails(S::Seq<int>())));
  // The tails and inits of an empty sequence are both the one shared constant holding the empty
  // sequence.
  EXPECT_TRUE(S::inits(S::Seq<int>()).same(S::tails(S::Seq<int>())));
  EXPECT_EQ(lists(S::tails(S::Seq<int>())), (std::vector<std::vector<int>>{{}}));
  // One element: the input object itself is the longest.
  S::Seq<int> one{9};
  // With one element, the longest suffix and the longest prefix are the input object itself.
  EXPECT_TRUE(S::index(S::tails(one), 0).same(one));
  EXPECT_TRUE(S::index(S::inits(one), 1).same(one));
  // Deep input: the longest is a new tree equal to the input.
  EXPECT_FALSE(S::index(S::tails(five), 0).same(five));
  EXPECT_EQ(contents(S::index(S::inits(five), 5)), contents(five));
}

// The position trees of the seven-element tree Deep 7 (Two 0 1) (Single (Node3 3 2 3 4)) (Two 5 6).
TEST(SweepTailsTest, PositionTreesOfTheSevenElementTree) {
  S::Seq<int> s = seven();
  const std::vector<std::string> tails{
      "Deep 7 (Two 0 1) (Single (Node3 3 2 3 4)) (Two 5 6)", "Deep 6 (One 1) (Single (Node3 3 2 3 4)) (Two 5 6)",
      "Deep 5 (Three 2 3 4) (EmptyT) (Two 5 6)", "Deep 4 (Two 3 4) (EmptyT) (Two 5 6)",
      "Deep 3 (One 4) (EmptyT) (Two 5 6)", "Deep 2 (One 5) (EmptyT) (One 6)",
      "Single 6", "EmptyT"};
  const std::vector<std::string> inits{"EmptyT",
                                       "Single 0",
                                       "Deep 2 (One 0) (EmptyT) (One 1)",
                                       "Deep 3 (Two 0 1) (EmptyT) (One 2)",
                                       "Deep 4 (Two 0 1) (EmptyT) (Two 2 3)",
                                       "Deep 5 (Two 0 1) (EmptyT) (Three 2 3 4)",
                                       "Deep 6 (Two 0 1) (Single (Node3 3 2 3 4)) (One 5)",
                                       "Deep 7 (Two 0 1) (Single (Node3 3 2 3 4)) (Two 5 6)"};
  // The tails at positions 2 to 4 and the inits at positions 3 to 5 fall inside the middle's
  // Node3. They have EmptyT middles and digits cut from that node.
  S::Seq<S::Seq<int>> t = S::tails(s), i = S::inits(s);
  for (int k = 0; k <= 7; ++k) {
    EXPECT_EQ(S::showTree(S::index(t, k)), tails[static_cast<std::size_t>(k)]) << k;
    EXPECT_EQ(S::showTree(S::index(i, k)), inits[static_cast<std::size_t>(k)]) << k;
  }
  // The middle of the position trees inside the node is the rest of the input's middle
  // (empty); those before it share the input's own middle.
  EXPECT_TRUE(S::index(t, 1).tree().middle().sameCell(s.tree().middle()) ||
              S::index(t, 1).tree().middle().force().same(s.tree().middle().force()));
}

// tailsTop and initsTop give the tree of positions before the extra empty sequence is added. shape
// hides the elements, so matching shape(s) means the tree copies the input's digits, nodes and
// sizes.
TEST(SweepTailsTest, AgainstVectorWithTheInputsShape) {
  for (int n = 0; n <= 50; ++n) {
    for (int shp = 0; shp < 4; ++shp) {
      SCOPED_TRACE("n " + std::to_string(n) + " shape " + std::to_string(shp));
      S::Seq<int> s = build(n, shp);
      std::vector<int> v = range(n);
      // The tree before the extra empty sequence has the input's shape and sizes.
      ASSERT_EQ(shape(S::Seq<S::Seq<int>>(S::detail::tailsTop<int>(s.tree()))), shape(s));
      ASSERT_EQ(shape(S::Seq<S::Seq<int>>(S::detail::initsTop<int>(s.tree()))), shape(s));
      S::Seq<S::Seq<int>> t = S::tails(s), in = S::inits(s);
      // Adding the empty sequence gives n + 1 positions: tail k holds elements k to n - 1, and
      // init k holds the first k.
      ASSERT_EQ(t.size(), n + 1);
      ASSERT_EQ(in.size(), n + 1);
      ASSERT_TRUE(S::valid(t) && S::valid(in));
      int k = 0;
      for (const S::Seq<int>& x : t) {
        ASSERT_TRUE(S::valid(x)) << k;
        ASSERT_EQ(contents(x), std::vector<int>(v.begin() + k, v.end())) << k;
        ++k;
      }
      k = 0;
      for (const S::Seq<int>& x : in) {
        ASSERT_TRUE(S::valid(x)) << k;
        ASSERT_EQ(contents(x), std::vector<int>(v.begin(), v.begin() + k)) << k;
        ++k;
      }
    }
  }
}

TEST(SweepTailsTest, DeferredAndCheap) {
  // No element of the input is forced: every suffix's and prefix's length is readable.
  S::Seq<int> bad = poisoned(100);
  // Summing every suffix's and prefix's size never forces an element of poisoned(100). Each family
  // totals 0 + 1 + ... + 100 = 5050, so the sum is 10100.
  std::int64_t total = 0;
  for (const S::Seq<int>& x : S::tails(bad)) total += x.size();
  for (const S::Seq<int>& x : S::inits(bad)) total += x.size();
  EXPECT_EQ(total, 2 * (100 * 101 / 2));
  // Building leaves every position tree and the middle deferred; using one position builds
  // that position only.
  S::Seq<int> big = build(100000, 0);
  // Building the tree of tails leaves its middle and every prefix slot unevaluated.
  auto top = S::detail::tailsTop<int>(big.tree());
  EXPECT_FALSE(top.middle().isEvaluated());
  for (int j = 0; j < top.prefix().size(); ++j) EXPECT_FALSE(top.prefix()[j].isEvaluated());
  S::Seq<S::Seq<int>> t = S::tails(big), in = S::inits(big);
  // Tail 54321 starts at element 54321 and holds 100000 - 54321 = 45679 elements. Init 54321 holds
  // 54321 elements, the last of which is 54320.
  EXPECT_EQ(S::index(t, 54321).size(), 100000 - 54321);
  EXPECT_EQ(S::index(S::index(t, 54321), 0), 54321);
  EXPECT_EQ(S::index(in, 54321).size(), 54321);
  EXPECT_EQ(S::index(S::index(in, 54321), 54320), 54320);
  // Reading one deep position did not build the first prefix slot of the tails tree.
  EXPECT_FALSE(t.tree().prefix()[0].isEvaluated());
}

}  // namespace
