// Integer sets: queries, filtering, instances and text forms, and random operation sequences
// against std::set<int64_t> with the structural invariants checked every step.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "zelbase/Functor.hpp"
#include "zelbase/Semigroup.hpp"
#include "vorel/Data/IntSet.hpp"
#include "vorel/Data/IntSet/Internal.hpp"
#include "tests/vorel/Data/IntSetTestSupport.hpp"

namespace vorel_Data_IntSetQueriesTest {

namespace I = vorel::Data::IntSet::Internal;
using I::IntSet;
using I::Key;
using intsettest::fromModel;
using intsettest::keys;
using intsettest::kMax;
using intsettest::kMin;
using intsettest::Model;
using intsettest::valid;

// ---------------------------------------------------------------------------------------
// Minimum, maximum, neighbours, splits

TEST(IntSetQueries, WorkedCases) {
  // Worked case on {-1, 5}: lookupLT(0) is -1, the greatest key below 0, while lookupGT(5) and
  // lookupLE(-2) find nothing because 5 is the greatest key and -1 the least.
  IntSet s = I::fromList({-1, 5});
  EXPECT_EQ(I::findMin(s), -1);
  EXPECT_EQ(I::findMax(s), 5);
  EXPECT_EQ(I::lookupLT(0, s), -1);
  EXPECT_EQ(I::lookupGT(-1, s), 5);
  EXPECT_EQ(I::lookupGE(5, s), 5);
  EXPECT_EQ(I::lookupGT(5, s), std::nullopt);
  EXPECT_EQ(I::lookupLE(-2, s), std::nullopt);
  EXPECT_EQ(I::lookupLE(100, s), 5);
  EXPECT_EQ(I::lookupGE(-100, s), -1);

  IntSet t = I::fromList({-1, 0, 5});
  // split drops the key itself from both halves, so 0 appears in neither lt nor gt.
  auto [lt, gt] = I::split(0, t);
  EXPECT_EQ(keys(lt), (std::vector<Key>{-1}));
  EXPECT_EQ(keys(gt), (std::vector<Key>{5}));
  // splitMember gives the same halves as split and also reports whether the key was a member.
  auto [a, found, b] = I::splitMember(0, t);
  EXPECT_TRUE(found);
  EXPECT_EQ(keys(a), (std::vector<Key>{-1}));
  EXPECT_EQ(keys(b), (std::vector<Key>{5}));
  // With 3 absent, found is false and the cut falls between 0 and 5.
  auto [a3, found3, b3] = I::splitMember(3, t);
  EXPECT_FALSE(found3);
  EXPECT_EQ(keys(a3), (std::vector<Key>{-1, 0}));
  EXPECT_EQ(keys(b3), (std::vector<Key>{5}));

  // Split outside the root prefix: split copies the root, splitMember shares it.
  IntSet two = I::fromList({1, 100});
  // 5000 lies above every key of {1, 100}, so the lower half is the whole set and the upper half
  // is empty.
  auto [sl, sg] = I::split(5000, two);
  EXPECT_EQ(sl, two);
  EXPECT_FALSE(sl.sameObject(two));
  EXPECT_TRUE(I::null(sg));
  auto [ml, mf, mg] = I::splitMember(5000, two);
  EXPECT_TRUE(ml.sameObject(two));
  EXPECT_FALSE(mf);
  EXPECT_TRUE(I::null(mg));

  // Bit 63 of a leaf and the extremes.
  IntSet edge = I::fromList({127, 300});
  // 127 is 64 + 63, the highest offset of its leaf, so lookupGT must leave that leaf to reach 300.
  EXPECT_EQ(I::lookupGT(127, edge), 300);
  EXPECT_EQ(I::lookupLE(127, edge), 127);
  // Queries at the very ends of the key range: nothing is greater than kMax and nothing is less
  // than kMin.
  EXPECT_EQ(I::lookupGT(kMax, I::singleton(kMax)), std::nullopt);
  EXPECT_EQ(I::lookupLT(kMin, I::fromList({kMin, 3})), std::nullopt);
  EXPECT_EQ(I::lookupGE(kMin, I::fromList({kMin, 3})), kMin);
  // Nothing lies below kMin, so the lower half is empty and only 3 remains above.
  auto [e1, e2] = I::split(kMin, I::fromList({kMin, 3}));
  EXPECT_TRUE(I::null(e1));
  EXPECT_EQ(keys(e2), (std::vector<Key>{3}));

  // Emptying a singleton and calling deleteMin on an empty set both give the empty set without
  // throwing, unlike the find calls checked below.
  IntSet one = I::singleton(9);
  EXPECT_TRUE(I::null(I::deleteMin(one)));
  EXPECT_TRUE(I::null(I::deleteMax(one)));
  EXPECT_TRUE(I::null(I::deleteMin(IntSet())));
  EXPECT_EQ(I::minView(IntSet()), std::nullopt);
  // Removing the last member of one child replaces the parent by the other child.
  IntSet rest = I::deleteMin(two);
  // In {1, 100} the root's left leaf (prefix 0) holds only 1, so deleteMin returns the right leaf
  // object itself.
  EXPECT_TRUE(rest.sameObject(two.right()));

  // Each entry pairs a call on the empty set with the exact text its zelbase::Error must carry.
  struct Err {
    std::function<void()> call;
    const char* message;
  };
  const std::vector<Err> errors = {
      {[] { (void)I::findMin(IntSet()); }, "findMin: empty set has no minimal element"},
      {[] { (void)I::findMax(IntSet()); }, "findMax: empty set has no maximal element"},
      {[] { (void)I::deleteFindMin(IntSet()); }, "deleteFindMin: empty set has no minimal element"},
      {[] { (void)I::deleteFindMax(IntSet()); }, "deleteFindMax: empty set has no maximal element"},
  };
  for (const Err& e : errors) {
    try {
      e.call();
      // Reached only if the call returned normally; the expected message names the failing case.
      ADD_FAILURE() << e.message;
    } catch (const zelbase::Error& err) {
      // The error text must match exactly, not just the type of the exception.
      EXPECT_STREQ(err.what(), e.message);
    }
  }
}

// ---------------------------------------------------------------------------------------
// Filtering and antitone splits

TEST(IntSetFiltering, PredicateOrderAndSharing) {
  std::vector<Key> calls;
  IntSet s = I::fromList({1, 2, 100, 101});
  IntSet f = I::filter([&](Key x) { calls.push_back(x); return x % 2 == 0; }, s);
  // 1 and 2 sit in leaf 0 and 100 and 101 in leaf 64; the test pins the predicate's call order as
  // the higher leaf first, then ascending within each leaf.
  EXPECT_EQ(calls, (std::vector<Key>{100, 101, 1, 2}));
  EXPECT_EQ(keys(f), (std::vector<Key>{2, 100}));
  auto [yes, no] = I::partition([](Key x) { return x > 50; }, s);
  EXPECT_EQ(keys(yes), (std::vector<Key>{100, 101}));
  EXPECT_EQ(keys(no), (std::vector<Key>{1, 2}));
  EXPECT_TRUE(no.sameObject(s.left()));  // the leaf without a satisfying member is kept
  // Partition of the empty set gives two empty sets.
  auto [y2, n2] = I::partition([](Key) { return false; }, IntSet());
  EXPECT_TRUE(I::null(y2) && I::null(n2));
}

TEST(IntSetFiltering, AntitoneCalls) {
  // Mixed signs: the first call is with 0.
  std::vector<Key> calls;
  auto neg = [&](Key x) { calls.push_back(x); return x < 0; };
  IntSet s = I::fromList({-5, 3});
  // Only -5 satisfies x < 0, so takeWhileAntitone keeps {-5} and dropWhileAntitone keeps {3}.
  EXPECT_EQ(keys(I::takeWhileAntitone(neg, s)), (std::vector<Key>{-5}));
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.front(), 0);
  EXPECT_EQ(keys(I::dropWhileAntitone(neg, s)), (std::vector<Key>{3}));
  // A predicate true for every member keeps the whole set.
  EXPECT_EQ(keys(I::takeWhileAntitone([](Key x) { return x <= 3; }, s)), (std::vector<Key>{-5, 3}));

  // A leaf holding only offset 0: one call.
  calls.clear();
  IntSet z = I::singleton(128);
  (void)I::takeWhileAntitone([&](Key x) { calls.push_back(x); return true; }, z);
  // 128 is offset 0 of its leaf, and the test expects exactly one predicate call.
  EXPECT_EQ(calls, (std::vector<Key>{128}));

  // A leaf holding only offset 63.
  IntSet top = I::singleton(64 + 63);
  calls.clear();
  IntSet d = I::dropWhileAntitone([&](Key x) { calls.push_back(x); return false; }, top);
  // 127 is 64 + 63; a predicate that is false at once is called only at offset 32 (key 96), and
  // the leaf comes back unchanged.
  EXPECT_EQ(calls, (std::vector<Key>{64 + 32}));
  EXPECT_TRUE(d.sameObject(top));
  calls.clear();
  IntSet tk = I::takeWhileAntitone([&](Key x) { calls.push_back(x); return true; }, top);
  // Always true, the calls bisect the offsets: 96, 112, 120, 124, 126, 127 are offsets 32, 48, 56,
  // 60, 62, 63, steps of 16 down to 1, six calls for 64 places.
  EXPECT_EQ(calls, (std::vector<Key>{96, 112, 120, 124, 126, 127}));
  EXPECT_EQ(tk, top);
  // A predicate true for every key leaves nothing to drop.
  EXPECT_TRUE(I::null(I::dropWhileAntitone([](Key) { return true; }, top)));

  // A leaf holding only offset 40, the cut between 32 and 40.
  IntSet forty = I::singleton(40);
  calls.clear();
  auto p40 = [&](Key x) { calls.push_back(x); return x < 40; };
  auto [sp1, sp2] = I::spanAntitone(p40, forty);
  // Trace: p(32) is true and p(40) is false, which fixes the cut between 32 and 40; the only
  // member, 40, goes to the second part.
  EXPECT_EQ(calls, (std::vector<Key>{32, 40}));
  EXPECT_TRUE(I::null(sp1));
  EXPECT_TRUE(sp2.sameObject(forty));
  IntSet dr = I::dropWhileAntitone([](Key x) { return x < 40; }, forty);
  EXPECT_EQ(dr, forty);
  EXPECT_TRUE(dr.sameObject(forty));  // a leaf is held by value

  // A subtree wholly on one side of the cut is shared.
  IntSet wide = I::fromList({1, 100, 5000, 9000});
  IntSet kept = I::takeWhileAntitone([](Key x) { return x < 6000; }, wide);
  EXPECT_EQ(keys(kept), (std::vector<Key>{1, 100, 5000}));
  // 9000 is the only key cut off; the subtree holding {1, 100} is reused as the kept set's left
  // child.
  EXPECT_TRUE(kept.left().sameObject(wide.left().left()));  // {1, 100} untouched
}

// ---------------------------------------------------------------------------------------
// Equality, ordering, text forms, tree printer

TEST(IntSetInstances, OrderingAndEquality) {
  struct Case {
    // Expected three-way order of a against b, compared as ascending key lists.
    std::vector<Key> a, b;
    std::strong_ordering o;
  };
  const std::vector<Case> cases = {
      {{1, 2}, {1, 3}, std::strong_ordering::less},
      {{1}, {1, 2}, std::strong_ordering::less},
      {{}, {kMin}, std::strong_ordering::less},
      {{-5}, {1}, std::strong_ordering::less},
      {{2}, {1, 3}, std::strong_ordering::greater},
      {{3, 1}, {1, 3}, std::strong_ordering::equal},
  };
  for (const Case& c : cases) {
    IntSet a = I::fromList(c.a), b = I::fromList(c.b);
    EXPECT_EQ(a <=> b, c.o) << I::show(a) << " " << I::show(b);
    EXPECT_EQ(a == b, c.o == std::strong_ordering::equal);
    // The zelbase::Ord instance must agree with I::compare.
    EXPECT_EQ(zelbase::Ord<IntSet>::compare(a, b), I::compare(a, b));
  }
  // On equal sets max gives its second argument and min its first.
  IntSet x = I::fromList({1, 2}), y = I::fromList({2, 1});
  // x and y are equal but distinct objects, so sameObject tells which argument each of max and min
  // returned.
  EXPECT_TRUE(zelbase::Ord<IntSet>::max(x, y).sameObject(y));
  EXPECT_TRUE(zelbase::Ord<IntSet>::min(x, y).sameObject(x));
}

TEST(IntSetInstances, TextForms) {
  EXPECT_EQ(I::show(IntSet()), "fromList []");
  EXPECT_EQ(zelbase::show(I::fromList({3, -1})), "fromList [-1,3]");
  std::string out;
  // Precedence 11 wraps the form in parentheses; at 10 it stays bare.
  I::showsPrec(11, I::singleton(1), out);
  EXPECT_EQ(out, "(fromList [1])");
  out.clear();
  I::showsPrec(10, I::singleton(1), out);
  EXPECT_EQ(out, "fromList [1]");
  out.clear();
  I::showList({I::singleton(1), IntSet()}, out);
  EXPECT_EQ(out, "[fromList [1],fromList []]");
  EXPECT_EQ(I::show(I::fromList({kMin, kMax})), "fromList [-9223372036854775808,9223372036854775807]");

  // The reader accepts duplicates, any key order, surrounding spaces, extra parentheses, a space
  // after a minus sign, and 0x and 0o literals.
  EXPECT_EQ(I::read("fromList [3,1,3]"), I::fromList({1, 3}));
  EXPECT_EQ(I::read(" (fromList [-2, 5]) "), I::fromList({-2, 5}));
  EXPECT_EQ(I::read("((fromList[ ( 7 ) , - 8,0x10,0o17]))"), I::fromList({7, -8, 16, 15}));
  EXPECT_EQ(I::read("fromList [-9223372036854775808,9223372036854775807]"), I::fromList({kMin, kMax}));
  // At precedence 11 the parentheses are required; the unread rest of the input comes back as the
  // pair's second member.
  EXPECT_TRUE(I::readsPrec(11, "fromList [1]").empty());
  ASSERT_EQ(I::readsPrec(11, "(fromList [1]) tail").size(), 1u);
  EXPECT_EQ(I::readsPrec(11, "(fromList [1]) tail")[0].second, " tail");
  const std::vector<std::string> bad = {
      "fromListx [1]", "fromList [1,]", "fromList [9223372036854775808]",
      "fromList [-9223372036854775809]", "fromList [18446744073709551616]", "fromList [1.5]",
      "fromList", "[1]", "fromList [1", "(fromList [1]", "fromList [0x]", "fromList [--1]"};
  for (const std::string& text : bad) {
    SCOPED_TRACE(text);
    EXPECT_THROW((void)I::read(text), zelbase::ReadError);
  }
  // Through the shared reader: lists of sets, and no parse as a missing value.
  EXPECT_EQ(zelbase::read<std::vector<IntSet>>("[fromList [1],fromList []]"),
            (std::vector<IntSet>{I::singleton(1), IntSet()}));
  // readMaybe gives nullopt when text is left after the set.
  EXPECT_EQ(zelbase::readMaybe<IntSet>("fromList [1] x"), std::nullopt);
  EXPECT_EQ(zelbase::readMaybe<IntSet>("fromList [2, 1]"), I::fromList({1, 2}));
  // Round trips at the extremes.
  IntSet ext = I::fromList({kMin, kMin + 1, -1, 0, 63, 64, kMax - 1, kMax});
  // Keys at both ends, around zero and at a leaf edge (63 and 64) survive show followed by read.
  EXPECT_EQ(I::read(I::show(ext)), ext);
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::string line;
  std::istringstream in(text);
  while (std::getline(in, line)) out.push_back(line);
  // Every printed tree must end in a newline, so the last line is terminated too.
  EXPECT_TRUE(text.empty() || text.back() == '\n');
  return out;
}

TEST(IntSetInstances, TreePrinter) {
  using V = std::vector<std::string>;
  struct Case {
    IntSet s;
    bool hang, wide;
    V expected;
  };
  IntSet two = I::fromList({1, 100});
  IntSet three = I::fromList({1, 100, 200});
  // With hang the root mark comes first and children follow below; without it the right child is
  // printed above the root and the left below; wide adds a "|" spacer line between entries. Leaves
  // print as prefix + offsets, so 100 is "64 + [36]" and 200 is "192 + [8]".
  const std::vector<Case> cases = {
      {two, true, false, {"*", "+-- 0 + [1]", "+-- 64 + [36]"}},
      {two, true, true, {"*", "|", "+-- 0 + [1]", "|", "+-- 64 + [36]"}},
      {two, false, false, {"+-- 64 + [36]", "*", "+-- 0 + [1]"}},
      {two, false, true, {"+-- 64 + [36]", "|", "*", "|", "+-- 0 + [1]"}},
      {three, true, false, {"*", "+--*", "|  +-- 0 + [1]", "|  +-- 64 + [36]", "+-- 192 + [8]"}},
      {three, false, false, {"+-- 192 + [8]", "*", "|  +-- 64 + [36]", "+--*", "   +-- 0 + [1]"}},
      {I::fromList({-1, 0}), true, false, {"*", "+-- 0 + [0]", "+-- -64 + [63]"}},
      {IntSet(), true, false, {"|"}},
      {I::fromList({0, 5}), true, false, {" 0 + [0,5]"}},
      {I::fromList({65, 67}), true, false, {" 64 + [1,3]"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(I::show(c.s));
    EXPECT_EQ(lines(I::showTreeWith(c.hang, c.wide, c.s)), c.expected);
  }
  // showTree is the hanging, narrow form.
  EXPECT_EQ(I::showTree(two), I::showTreeWith(true, false, two));
}

// ---------------------------------------------------------------------------------------
// Random operation sequences against std::set

Key randomKey(std::mt19937_64& rng) {
  switch (rng() % 6) {
    case 0: return static_cast<Key>(rng());  // anywhere
    case 1: return static_cast<Key>(rng() % 512) - 256;  // around zero
    case 2: return kMin + static_cast<Key>(rng() % 200);  // the bottom
    case 3: return kMax - static_cast<Key>(rng() % 200);  // the top
    // Yields 64j - 1, 64j or 64j + 1, keys on either side of a leaf boundary, from -1 up to 4033.
    case 4: return static_cast<Key>((rng() % 64) * 64) + static_cast<Key>(rng() % 3) - 1;  // 64k±1
    default: return static_cast<Key>(rng() % 4096);
  }
}

Model randomModel(std::mt19937_64& rng, int maxSize) {
  Model m;
  // The size is drawn from 0 through maxSize; duplicate keys collapse, so the set may come out
  // smaller.
  const int n = static_cast<int>(rng() % static_cast<std::uint64_t>(maxSize + 1));
  for (int i = 0; i < n; ++i) m.insert(randomKey(rng));
  return m;
}

std::optional<Key> modelLT(const Model& m, Key x) {
  // lower_bound finds the first key not below x, so its predecessor, if any, is the greatest key
  // below x.
  auto it = m.lower_bound(x);
  if (it == m.begin()) return std::nullopt;
  return *std::prev(it);
}
std::optional<Key> modelLE(const Model& m, Key x) {
  // upper_bound skips keys equal to x, so its predecessor is the greatest key not above x.
  auto it = m.upper_bound(x);
  if (it == m.begin()) return std::nullopt;
  return *std::prev(it);
}
std::optional<Key> modelGT(const Model& m, Key x) {
  auto it = m.upper_bound(x);
  if (it == m.end()) return std::nullopt;
  return *it;
}
std::optional<Key> modelGE(const Model& m, Key x) {
  auto it = m.lower_bound(x);
  if (it == m.end()) return std::nullopt;
  return *it;
}

// Updates of a set passed by rvalue change the nodes nobody else holds in place; versions
// kept by the test share nodes with the one being updated and must never change.
TEST(IntSetRandom, InPlaceUpdatesKeepSharedVersions) {
  for (std::uint64_t seed : {1ULL, 2ULL, 3ULL}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937_64 rng(seed);
    IntSet s;
    Model m;
    std::vector<std::pair<IntSet, Model>> kept;
    for (int step = 0; step < 3000; ++step) {
      // Seed 1 stays in 300 keys around zero, so keys collide often; other seeds pick an existing
      // member a third of the time so that deletes hit.
      const Key x = seed == 1 ? static_cast<Key>(rng() % 300) - 150
                              : ((rng() % 3 == 0 && !m.empty()) ? *std::next(m.begin(), static_cast<long>(rng() % m.size()))
                                                                : randomKey(rng));
      // Two steps in three insert, one deletes; moving s lets nodes it holds alone change in
      // place.
      if (rng() % 3 != 0) {
        s = I::insert(x, std::move(s));
        m.insert(x);
      } else {
        s = I::delete_(x, std::move(s));
        m.erase(x);
      }
      // About one step in fifty keeps a copy, which then shares nodes with s while later in-place
      // updates run.
      if (rng() % 50 == 0) kept.emplace_back(s, m);
      if (step % 97 == 0) {
        ASSERT_TRUE(valid(s)) << "step " << step;
        ASSERT_EQ(keys(s), keys(m)) << "step " << step;
      }
    }
    ASSERT_TRUE(valid(s));
    EXPECT_EQ(keys(s), keys(m));
    // Each kept copy must still hold exactly the keys it had when saved.
    for (const auto& [old, model] : kept) {
      ASSERT_TRUE(valid(old));
      EXPECT_EQ(keys(old), keys(model));
    }
  }
  // A set held twice is copied, not changed.
  const IntSet a = I::fromList({1, 2, 3, 1000});
  IntSet b = a;
  b = I::insert(4, std::move(b));
  b = I::delete_(1000, std::move(b));
  EXPECT_EQ(keys(a), (std::vector<Key>{1, 2, 3, 1000}));
  EXPECT_EQ(keys(b), (std::vector<Key>{1, 2, 3, 4}));
  // Held once: the very nodes are updated.
  IntSet c = I::fromList({7, 70, 700});
  const I::NodeView root = c.node();
  c = I::insert(8, std::move(c));
  c = I::delete_(70, std::move(c));
  c = I::insert(70, std::move(c));
  // c was the only holder, so after an insert, a delete and a reinsert the root node is still the
  // same node.
  EXPECT_TRUE(c.node() == root);
  EXPECT_EQ(keys(c), (std::vector<Key>{7, 8, 70, 700}));
  // Emptying in place.
  c = I::delete_(8, std::move(c));
  for (Key k : {70, 7, 700}) c = I::delete_(k, std::move(c));
  // Deleting every key in place leaves the nil set.
  EXPECT_TRUE(c.isNil());
}

TEST(IntSetRandom, AgainstStdSet) {
  const std::uint64_t seed = 0x1A7E5EEDULL;
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937_64 rng(seed);
  IntSet s;
  Model m;
  for (int step = 0; step < 4000; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    const Key x = (rng() % 3 == 0 && !m.empty()) ? *std::next(m.begin(), static_cast<long>(rng() % m.size()))
                                                 : randomKey(rng);
    // Ops 0 to 2 insert and 3 to 4 delete, so updates make up 5 of the 14 ops; 13 falls to the
    // default.
    const int op = static_cast<int>(rng() % 14);
    switch (op) {
      case 0:
      case 1:
      case 2:
        s = I::insert(x, s);
        m.insert(x);
        break;
      case 3:
      case 4:
        s = I::delete_(x, s);
        m.erase(x);
        break;
      case 5: {  // set algebra with a random partner
        Model o = randomModel(rng, 40);
        IntSet t = fromModel(o);
        Model un = m, in, df;
        un.insert(o.begin(), o.end());
        std::set_intersection(m.begin(), m.end(), o.begin(), o.end(), std::inserter(in, in.end()));
        std::set_difference(m.begin(), m.end(), o.begin(), o.end(), std::inserter(df, df.end()));
        IntSet su = I::union_(s, t), si = I::intersection(s, t), sd = I::difference(s, t);
        ASSERT_TRUE(valid(su) && valid(si) && valid(sd));
        EXPECT_EQ(keys(su), keys(un));
        EXPECT_EQ(keys(si), keys(in));
        EXPECT_EQ(keys(sd), keys(df));
        // The keys of t not in s number |o| minus the size of the intersection.
        EXPECT_EQ(keys(I::difference(t, s)).size(), o.size() - in.size());
        EXPECT_EQ(I::disjoint(s, t), in.empty());
        const bool sub = std::includes(o.begin(), o.end(), m.begin(), m.end());
        EXPECT_EQ(I::isSubsetOf(s, t), sub);
        EXPECT_EQ(I::isProperSubsetOf(s, t), sub && m.size() < o.size());
        EXPECT_EQ(I::isSubsetOf(si, s), true);
        EXPECT_EQ(I::subsetCmp(si, s), si == s ? zelbase::EQ : zelbase::LT);
        // subsetCmp must give GT when s is not a subset of t, EQ when they are equal, and LT
        // otherwise.
        EXPECT_EQ(I::subsetCmp(s, t), !sub ? zelbase::GT : (m.size() == o.size() ? zelbase::EQ : zelbase::LT));
        EXPECT_EQ(I::subsetCmp(sd, s), sd == s ? zelbase::EQ : zelbase::LT);
        // Set order matches the lexicographic order of the ascending key lists.
        EXPECT_EQ(s <=> t, keys(m) <=> keys(o));
        // Taking the union or the difference at random lets the set both grow and shrink.
        if (rng() % 2) {
          s = su;
          m = un;
        } else {
          s = sd;
          m = df;
        }
        break;
      }
      case 6: {  // neighbours and extremes
        EXPECT_EQ(I::lookupLT(x, s), modelLT(m, x));
        EXPECT_EQ(I::lookupLE(x, s), modelLE(m, x));
        EXPECT_EQ(I::lookupGT(x, s), modelGT(m, x));
        EXPECT_EQ(I::lookupGE(x, s), modelGE(m, x));
        if (!m.empty()) {
          EXPECT_EQ(I::findMin(s), *m.begin());
          EXPECT_EQ(I::findMax(s), *m.rbegin());
        }
        break;
      }
      case 7: {  // splits
        auto [lt, gt] = I::split(x, s);
        auto [lt2, found, gt2] = I::splitMember(x, s);
        ASSERT_TRUE(valid(lt) && valid(gt) && valid(lt2) && valid(gt2));
        EXPECT_EQ(keys(lt), keys(Model(m.begin(), m.lower_bound(x))));
        EXPECT_EQ(keys(gt), keys(Model(m.upper_bound(x), m.end())));
        // split and splitMember must give the same halves.
        EXPECT_EQ(lt, lt2);
        EXPECT_EQ(gt, gt2);
        EXPECT_EQ(found, m.count(x) == 1);
        break;
      }
      case 8: {  // views
        auto mn = I::minView(s);
        auto mx = I::maxView(s);
        if (m.empty()) {
          EXPECT_FALSE(mn || mx);
          break;
        }
        ASSERT_TRUE(mn && mx);
        ASSERT_TRUE(valid(mn->second) && valid(mx->second));
        EXPECT_EQ(mn->first, *m.begin());
        EXPECT_EQ(mx->first, *m.rbegin());
        // Removing the minimum leaves one key fewer.
        EXPECT_EQ(I::size(mn->second) + 1, static_cast<std::int64_t>(m.size()));
        if (rng() % 2) {
          s = I::deleteMin(s);
          m.erase(m.begin());
        } else {
          s = I::deleteMax(s);
          m.erase(std::prev(m.end()));
        }
        break;
      }
      case 9: {  // filter and partition
        // mod runs from 2 through 6; a remainder of 0 counts for negative keys as well.
        const Key mod = static_cast<Key>(rng() % 5) + 2;
        auto pred = [mod](Key k) { return k % mod == 0; };
        Model yes, no;
        for (Key k : m) (pred(k) ? yes : no).insert(k);
        IntSet f = I::filter(pred, s);
        auto [py, pn] = I::partition(pred, s);
        ASSERT_TRUE(valid(f) && valid(py) && valid(pn));
        EXPECT_EQ(keys(f), keys(yes));
        EXPECT_EQ(keys(py), keys(yes));
        EXPECT_EQ(keys(pn), keys(no));
        break;
      }
      case 10: {  // antitone cuts at x
        // k < x holds for a run of the lowest keys and then fails, so the cut sits at
        // lower_bound(x).
        auto pred = [x](Key k) { return k < x; };
        IntSet tw = I::takeWhileAntitone(pred, s);
        IntSet dw = I::dropWhileAntitone(pred, s);
        auto [sa, sb] = I::spanAntitone(pred, s);
        ASSERT_TRUE(valid(tw) && valid(dw) && valid(sa) && valid(sb));
        EXPECT_EQ(keys(tw), keys(Model(m.begin(), m.lower_bound(x))));
        EXPECT_EQ(keys(dw), keys(Model(m.lower_bound(x), m.end())));
        EXPECT_EQ(sa, tw);
        EXPECT_EQ(sb, dw);
        break;
      }
      case 11: {  // ranges and builders
        const Key lo = x;
        const Key len = static_cast<Key>(rng() % 300);
        // Clamping at kMax keeps lo + len from overflowing near the top of the range.
        const Key hi = lo > kMax - len ? kMax : lo + len;
        IntSet r = I::fromRange({lo, hi});
        ASSERT_TRUE(valid(r));
        EXPECT_EQ(I::size(r), hi - lo + 1);
        EXPECT_EQ(I::findMin(r), lo);
        EXPECT_EQ(I::findMax(r), hi);
        s = I::union_(s, r);
        // The break comes before ++k: with hi equal to kMax, a k <= hi test would always hold and
        // ++k would overflow.
        for (Key k = lo;; ++k) {
          m.insert(k);
          if (k == hi) break;
        }
        EXPECT_EQ(I::fromAscList(keys(m)), s);
        EXPECT_EQ(I::fromAscList(I::toDescList(s)), s);
        break;
      }
      case 12: {  // folds, lists, text and size
        EXPECT_EQ(I::toAscList(s), keys(m));
        std::vector<Key> d(m.rbegin(), m.rend());
        EXPECT_EQ(I::toDescList(s), d);
        EXPECT_EQ(I::size(s), static_cast<std::int64_t>(m.size()));
        EXPECT_EQ(I::read(I::show(s)), s);
        std::vector<Key> shuffled = keys(m);
        std::shuffle(shuffled.begin(), shuffled.end(), rng);
        EXPECT_EQ(I::fromList(shuffled), s);  // node for node
        // Counting through foldl_ gives the size.
        EXPECT_EQ(I::foldl_([](std::int64_t n, Key) { return n + 1; }, std::int64_t{0}, s),
                  static_cast<std::int64_t>(m.size()));
        std::vector<Key> roots;
        // The root pieces, read in order, concatenate to the ascending keys.
        for (const IntSet& piece : I::splitRoot(s))
          for (Key k : piece) roots.push_back(k);
        EXPECT_EQ(roots, keys(m));
        break;
      }
      default: {  // membership and map
        EXPECT_EQ(I::member(x, s), m.count(x) == 1);
        // Division truncates toward zero, so neighbours merge (3, 4 and 5 all map to 1; -2 to 2
        // map to 0) and the mapped set can be smaller.
        IntSet mapped = I::map([](Key k) { return k / 3; }, s);
        Model mm;
        for (Key k : m) mm.insert(k / 3);
        ASSERT_TRUE(valid(mapped));
        EXPECT_EQ(keys(mapped), keys(mm));
        break;
      }
    }
    ASSERT_TRUE(valid(s));
    ASSERT_EQ(keys(s), keys(m));
    // Resetting past 600 keys keeps the per-step model copies and checks cheap.
    if (m.size() > 600) {  // keep the sets moderate
      s = I::fromList(std::vector<Key>{});
      m.clear();
    }
  }
}

}  // namespace vorel_Data_IntSetQueriesTest
