// Integer sets: shapes, extremes, printer outputs, text forms, and random operation
// sequences against std::set<int64_t> with the structural invariants checked every step.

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

namespace {

namespace I = vorel::Data::IntSet::Internal;
using I::IntSet;
using I::Key;
using Model = std::set<std::int64_t>;

constexpr Key kMin = std::numeric_limits<Key>::min();
constexpr Key kMax = std::numeric_limits<Key>::max();

// ---------------------------------------------------------------------------------------
// The structural invariants

struct Checker {
  std::string error;
  std::set<std::uint64_t> tipPrefixes;

  void fail(const std::string& what) {
    if (error.empty()) error = what;
  }
  // Checks the subtree; every key in it must lie inside (p, m) of each ancestor, which the
  // parents check through `match` on the child's prefix.
  void go(const IntSet& t, bool root, std::uint64_t parentMask) {
    switch (t.kind()) {
      case IntSet::Kind::Nil:
        if (!root) fail("Nil below the root");
        return;
      case IntSet::Kind::Tip: {
        const auto p = static_cast<std::uint64_t>(t.prefix());
        if (t.bitmap() == 0) fail("empty bitmap");
        if ((p & 63) != 0) fail("tip prefix not aligned");
        if (!tipPrefixes.insert(p).second) fail("two tips with one prefix");
        return;
      }
      case IntSet::Kind::Bin: {
        const auto p = static_cast<std::uint64_t>(t.prefix());
        const auto m = static_cast<std::uint64_t>(t.mask());
        if (std::popcount(m) != 1) fail("mask not one bit");
        if (m < 64) fail("mask below bit 6");
        if (!root && m >= parentMask) fail("child mask not smaller");
        if (!root && m == (std::uint64_t{1} << 63)) fail("sign-bit mask below the root");
        if ((p & (m | (m - 1))) != 0) fail("prefix has bits at or below the mask");
        if (t.left().isNil() || t.right().isNil()) fail("empty child");
        checkSide(t.left(), p, m, false);
        checkSide(t.right(), p, m, true);
        go(t.left(), false, m);
        go(t.right(), false, m);
        return;
      }
    }
  }
  void checkSide(const IntSet& c, std::uint64_t p, std::uint64_t m, bool one) {
    if (c.isNil()) return;
    const auto cp = static_cast<std::uint64_t>(c.prefix());
    if (I::mask(static_cast<Key>(cp), static_cast<Key>(m)) != static_cast<Key>(p)) fail("child outside prefix");
    if (((cp & m) != 0) != one) fail("child on the wrong side");
  }
};

::testing::AssertionResult valid(const IntSet& s) {
  Checker c;
  c.go(s, true, 0);
  if (c.error.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << c.error << " in\n" << I::showTree(s);
}

std::vector<Key> keys(const IntSet& s) { return std::vector<Key>(s.begin(), s.end()); }
std::vector<Key> keys(const Model& m) { return std::vector<Key>(m.begin(), m.end()); }

IntSet fromModel(const Model& m) { return I::fromList(keys(m)); }

// ---------------------------------------------------------------------------------------
// Key arithmetic and representation

TEST(IntSetRepresentation, KeyArithmeticIsTotal) {
  EXPECT_EQ(I::prefixOf(kMin), kMin);
  EXPECT_EQ(I::bitmapOf(kMin), 1u);
  EXPECT_EQ(I::prefixOf(kMax), kMax - 63);
  EXPECT_EQ(I::bitmapOf(kMax), std::uint64_t{1} << 63);
  EXPECT_EQ(I::prefixOf(-1), -64);
  EXPECT_EQ(I::bitmapOf(-1), std::uint64_t{1} << 63);
  EXPECT_EQ(I::branchMask(0, -64), kMin);
  EXPECT_TRUE(I::shorter(kMin, 64));
  EXPECT_FALSE(I::shorter(64, kMin));
  EXPECT_EQ(I::mask(kMax, 64), kMax & ~Key{127});
  EXPECT_TRUE(I::match(5, 0, 64));
  EXPECT_TRUE(I::zero(5, 64));
  EXPECT_FALSE(I::zero(-1, kMin));
  EXPECT_EQ(I::reverseBits(1), std::uint64_t{1} << 63);
  EXPECT_EQ(I::reverseBits(0x0AULL), (std::uint64_t{1} << 62) | (std::uint64_t{1} << 60));
}

TEST(IntSetRepresentation, WorkedShapes) {
  // -1 into {0}: a sign-bit root over the leaf of 0 (left) and the leaf of -1 (right).
  IntSet s = I::insert(-1, I::singleton(0));
  ASSERT_TRUE(s.isBin());
  EXPECT_EQ(s.prefix(), 0);
  EXPECT_EQ(s.mask(), kMin);
  EXPECT_EQ(s.left().prefix(), 0);
  EXPECT_EQ(s.left().bitmap(), 1u);
  EXPECT_EQ(s.right().prefix(), -64);
  EXPECT_EQ(s.right().bitmap(), std::uint64_t{1} << 63);
  EXPECT_EQ(keys(s), (std::vector<Key>{-1, 0}));

  IntSet lo = I::singleton(kMin);
  EXPECT_EQ(lo.prefix(), kMin);
  EXPECT_EQ(lo.bitmap(), 1u);
  IntSet hi = I::singleton(kMax);
  EXPECT_EQ(hi.prefix(), kMax - 63);
  EXPECT_EQ(hi.bitmap(), std::uint64_t{1} << 63);

  IntSet full = I::fromRange({0, 63});
  ASSERT_TRUE(full.isTip());
  EXPECT_EQ(full.bitmap(), ~std::uint64_t{0});
  EXPECT_EQ(I::size(full), 64);

  // {1, 100}: Bin 0/64 over the leaves at 0 and 64.
  IntSet a = I::fromAscList({1, 1, 2, 100});
  IntSet b = I::fromAscList({100, 2, 1, 1});
  IntSet c = I::fromList({100, 1, 2});
  for (const IntSet* x : {&a, &b, &c}) {
    ASSERT_TRUE(x->isBin());
    EXPECT_EQ(x->prefix(), 0);
    EXPECT_EQ(x->mask(), 64);
    EXPECT_EQ(x->left().prefix(), 0);
    EXPECT_EQ(x->left().bitmap(), 6u);
    EXPECT_EQ(x->right().prefix(), 64);
    EXPECT_TRUE(valid(*x));
  }
  EXPECT_EQ(a, c);
  EXPECT_EQ(b, c);

  IntSet d = I::fromAscList({-1, 0});
  EXPECT_EQ(d.mask(), kMin);
  EXPECT_EQ(d.left().prefix(), 0);
  EXPECT_EQ(d.right().prefix(), -64);
}

TEST(IntSetPoint, InsertDeleteSharingAndEmptying) {
  IntSet s = I::fromList({1, 100, 200});
  IntSet again = I::insert(1, s);
  EXPECT_EQ(again, s);
  EXPECT_FALSE(again.sameObject(s));  // the path is rebuilt
  IntSet del = I::delete_(2, s);      // absent key, prefix present
  EXPECT_EQ(del, s);
  EXPECT_FALSE(del.sameObject(s));
  // A prefix that diverges at the root: the argument itself.
  EXPECT_TRUE(I::delete_(-5000, s).sameObject(s));
  EXPECT_TRUE(I::delete_(70, I::singleton(5)).sameObject(I::singleton(5)) == false);
  IntSet five = I::singleton(5);
  EXPECT_TRUE(I::delete_(70, five).sameObject(five));
  // Emptying a leaf removes the leaf and its parent.
  IntSet two = I::fromList({1, 100});
  IntSet one = I::delete_(100, two);
  ASSERT_TRUE(one.isTip());
  EXPECT_TRUE(one.sameObject(two.left()));
  IntSet none = I::delete_(1, one);
  EXPECT_TRUE(I::null(none));
  EXPECT_EQ(I::size(none), 0);
  // member of a key outside a Bin's prefix with the same low bits as a member.
  EXPECT_FALSE(I::member(1 + 4096, two));
  EXPECT_TRUE(I::notMember(1 + 4096, two));
}

TEST(IntSetPoint, ExtremeKeysTable) {
  const std::vector<Key> table = {kMin,      kMin + 1, kMin + 63, kMin + 64, -129, -128, -65, -64, -63,
                                  -1,        0,        1,         63,        64,   65,   127, 128, kMax - 64,
                                  kMax - 63, kMax - 1, kMax};
  // All of them together, and each one alone and removed again.
  IntSet all = I::fromList(table);
  ASSERT_TRUE(valid(all));
  EXPECT_EQ(keys(all), table);
  EXPECT_EQ(I::size(all), static_cast<std::int64_t>(table.size()));
  for (std::size_t i = 0; i < table.size(); ++i) {
    const Key k = table[i];
    SCOPED_TRACE(k);
    IntSet one = I::singleton(k);
    EXPECT_EQ(one.prefix(), static_cast<Key>(static_cast<std::uint64_t>(k) & ~std::uint64_t{63}));
    EXPECT_EQ(one.bitmap(), std::uint64_t{1} << (static_cast<std::uint64_t>(k) & 63));
    EXPECT_EQ(I::fromRange({k, k}), one);
    EXPECT_EQ(I::findMin(one), k);
    EXPECT_EQ(I::findMax(one), k);
    EXPECT_TRUE(I::member(k, all));
    IntSet without = I::delete_(k, all);
    ASSERT_TRUE(valid(without));
    EXPECT_FALSE(I::member(k, without));
    EXPECT_EQ(I::insert(k, without), all);
    // Neighbours within the table.
    EXPECT_EQ(I::lookupLT(k, all), i > 0 ? std::optional<Key>(table[i - 1]) : std::nullopt);
    EXPECT_EQ(I::lookupGT(k, all), i + 1 < table.size() ? std::optional<Key>(table[i + 1]) : std::nullopt);
    EXPECT_EQ(I::lookupLE(k, without), i > 0 ? std::optional<Key>(table[i - 1]) : std::nullopt);
    EXPECT_EQ(I::lookupGE(k, without), i + 1 < table.size() ? std::optional<Key>(table[i + 1]) : std::nullopt);
    EXPECT_EQ(I::lookupLE(k, all), k);
    EXPECT_EQ(I::lookupGE(k, all), k);
    auto [lo, found, hi] = I::splitMember(k, all);
    EXPECT_TRUE(found);
    EXPECT_EQ(keys(lo), std::vector<Key>(table.begin(), table.begin() + static_cast<long>(i)));
    EXPECT_EQ(keys(hi), std::vector<Key>(table.begin() + static_cast<long>(i) + 1, table.end()));
    EXPECT_EQ(I::read(I::show(one)), one);
  }
}

TEST(IntSetPoint, UnsafeFindHasNoSignTest) {
  IntSet s = I::fromList({-5, 7});
  EXPECT_EQ(I::unsafeFindMin(s), 7);
  EXPECT_EQ(I::unsafeFindMax(s), -5);
  EXPECT_EQ(I::unsafeFindMin(I::fromList({3, 9})), 3);
  EXPECT_EQ(I::unsafeFindMax(I::fromList({3, 9})), 9);
  EXPECT_EQ(I::unsafeFindMin(IntSet()), std::nullopt);
}

TEST(IntSetPoint, AlterF) {
  IntSet s = I::fromList({1, 100});
  // The current membership: the very same set.
  auto same = I::alterF([](bool b) { return std::optional<bool>(b); }, 1, s);
  ASSERT_TRUE(same.has_value());
  EXPECT_TRUE(same->sameObject(s));
  auto same2 = I::alterF([](bool b) { return std::optional<bool>(b); }, 5, s);
  EXPECT_TRUE(same2->sameObject(s));
  // The negation: insert or delete.
  auto flip = I::alterF([](bool b) { return zelbase::IdentityV<bool>{!b}; }, 5, s);
  EXPECT_EQ(keys(flip.value), (std::vector<Key>{1, 5, 100}));
  auto flip2 = I::alterF([](bool b) { return zelbase::IdentityV<bool>{!b}; }, 100, s);
  EXPECT_EQ(keys(flip2.value), (std::vector<Key>{1}));
  // Nothing: no set at all.
  auto nothing = I::alterF([](bool) { return std::optional<bool>(); }, 1, s);
  EXPECT_FALSE(nothing.has_value());
  // A callback may take the flag as a deferred cell and leave it unforced.
  bool evaluated = true;
  auto added = I::alterF(
      [&](zelbase::Lazy<bool> flag) {
        evaluated = flag.isEvaluated();
        return std::optional<bool>(true);
      },
      7, s);
  EXPECT_FALSE(evaluated);
  EXPECT_EQ(keys(*added), (std::vector<Key>{1, 7, 100}));
  // The list context maps every answer.
  auto both = I::alterF([](bool) { return std::vector<bool>{false, true}; }, 7, s);
  ASSERT_EQ(both.size(), 2u);
  EXPECT_TRUE(both[0].sameObject(s));
  EXPECT_EQ(keys(both[1]), (std::vector<Key>{1, 7, 100}));
}

TEST(IntSetRepresentation, RawConstructorsAreSafe) {
  // The constructors build what they are told, but never a Bin over an empty child.
  try {
    (void)I::Bin(0, 64, I::Tip(0, 1), IntSet());
    FAIL();
  } catch (const zelbase::Error& e) {
    EXPECT_STREQ(e.what(), "Bin: empty subtree");
  }
  IntSet built = I::Bin(0, 64, I::Tip(0, 2), I::Tip(64, 1));
  EXPECT_EQ(built, I::fromList({1, 64}));
  EXPECT_TRUE(valid(built));
  // A chain deeper than any real trie: iteration reports it instead of overrunning.
  IntSet chain = I::Tip(0, 1);
  for (int i = 0; i < 80; ++i) chain = I::Bin(0, 64, chain, I::Tip(64, 1));
  EXPECT_THROW((void)keys(chain), zelbase::Error);
  // Shapes the node layout cannot hold are refused.
  const auto refused = [](auto make, const char* message) {
    try {
      (void)make();
      ADD_FAILURE() << message;
    } catch (const zelbase::Error& e) {
      EXPECT_STREQ(e.what(), message);
    }
  };
  refused([] { return I::Tip(5, 1); }, "Tip: prefix not a multiple of 64");
  for (auto [p, m] : {std::pair<Key, Key>{0, 32}, {0, 96}, {64, 64}, {0, 0}, {192, 128}})
    refused([p = p, m = m] { return I::Bin(p, m, I::Tip(0, 1), I::Tip(64, 1)); }, "Bin: bad prefix or mask");
  EXPECT_EQ(I::Bin(kMin, 64, I::Tip(kMin, 1), I::Tip(kMin + 64, 1)).prefix(), kMin);
  EXPECT_EQ(I::Bin(0, kMin, I::Tip(0, 1), I::Tip(kMin, 1)).mask(), kMin);
  // An empty leaf bitmap gives no member and no undefined shift.
  IntSet zeroLeaf = I::Tip(128, 0);
  EXPECT_TRUE(keys(zeroLeaf).empty());
  (void)I::minView(zeroLeaf);
  (void)I::maxView(zeroLeaf);
}

// ---------------------------------------------------------------------------------------
// Set algebra

TEST(IntSetAlgebra, WorkedCases) {
  IntSet e;
  IntSet s = I::fromList({1, 100});
  EXPECT_TRUE(I::union_(e, s).sameObject(s));
  EXPECT_TRUE(I::difference(s, e).sameObject(s));
  EXPECT_TRUE(I::union_(s, e).sameObject(s));
  IntSet leaf = I::singleton(3);
  IntSet u = I::union_(leaf, e);
  EXPECT_EQ(u, leaf);
  EXPECT_FALSE(u.sameObject(leaf));
  EXPECT_TRUE(I::null(I::difference(e, s)));
  EXPECT_TRUE(I::null(I::intersection(e, s)));
  EXPECT_TRUE(I::null(I::intersection(s, e)));

  IntSet neg = I::fromList({-1, -100});
  IntSet joined = I::union_(s, neg);
  ASSERT_TRUE(joined.isBin());
  EXPECT_EQ(joined.mask(), kMin);
  EXPECT_TRUE(joined.left().sameObject(s));
  EXPECT_TRUE(joined.right().sameObject(neg));

  IntSet big = I::singleton(1000);
  IntSet j2 = I::union_(I::singleton(1), big);
  EXPECT_TRUE(j2.right().sameObject(big));

  IntSet five = I::singleton(5);
  EXPECT_TRUE(I::difference(five, I::singleton(70)).sameObject(five));
  IntSet d = I::difference(five, I::singleton(6));
  EXPECT_EQ(d, five);
  EXPECT_FALSE(d.sameObject(five));
  EXPECT_TRUE(I::null(I::difference(five, five)));

  EXPECT_EQ(keys(I::intersection(I::fromList({1, 2}), I::fromList({2, 3}))), (std::vector<Key>{2}));
  EXPECT_TRUE(I::null(I::intersection(I::singleton(1), I::singleton(2))));
  EXPECT_EQ(I::union_(I::singleton(-1), I::singleton(0)).mask(), kMin);
  EXPECT_EQ(keys(I::difference(I::fromList({-1, 0}), I::singleton(0))), (std::vector<Key>{-1}));
  EXPECT_TRUE(I::disjoint(I::fromList({-1, 1}), I::singleton(-2)));
}

TEST(IntSetAlgebra, SubsetComparison) {
  struct Case {
    std::vector<Key> a, b;
    zelbase::Ordering expected;
  };
  const std::vector<Case> cases = {
      {{}, {}, zelbase::EQ},          {{}, {1}, zelbase::LT},        {{1}, {1, 2}, zelbase::LT},
      {{1, 2}, {1, 2}, zelbase::EQ},  {{1, 100}, {1}, zelbase::GT},  {{1}, {}, zelbase::GT},
      {{1, 100}, {1, 100, -7}, zelbase::LT}, {{kMin, kMax}, {kMin, kMax}, zelbase::EQ},
      {{5}, {1, 100}, zelbase::GT},
  };
  for (const Case& c : cases) {
    IntSet a = I::fromList(c.a), b = I::fromList(c.b);
    SCOPED_TRACE(I::show(a) + " vs " + I::show(b));
    EXPECT_EQ(I::subsetCmp(a, b), c.expected);
    EXPECT_EQ(I::isProperSubsetOf(a, b), c.expected == zelbase::LT);
    EXPECT_EQ(I::isSubsetOf(a, b), c.expected != zelbase::GT);
  }
}

TEST(IntSetAlgebra, CombiningInterfaces) {
  IntSet s = I::fromList({1, 2});
  EXPECT_TRUE(zelbase::stimes(5, s).sameObject(s));
  EXPECT_TRUE(I::null(zelbase::stimes(0, s)));
  try {
    (void)zelbase::stimes(-1, s);
    FAIL();
  } catch (const zelbase::Error& e) {
    EXPECT_STREQ(e.what(), "stimesIdempotentMonoid: negative multiplier");
  }
  EXPECT_TRUE(I::null(zelbase::mconcat(std::vector<IntSet>{})));
  EXPECT_TRUE(zelbase::sconcat(zelbase::NonEmpty<IntSet>(s)).sameObject(s));
  EXPECT_EQ(keys(zelbase::append(s, I::singleton(-3))), (std::vector<Key>{-3, 1, 2}));
  EXPECT_EQ(keys(I::unions({s, I::singleton(9), I::singleton(-9)})), (std::vector<Key>{-9, 1, 2, 9}));
}

// ---------------------------------------------------------------------------------------
// Construction

TEST(IntSetConstruction, FromRangeShapes) {
  EXPECT_TRUE(I::null(I::fromRange({5, 4})));
  EXPECT_EQ(keys(I::fromRange({7, 7})), (std::vector<Key>{7}));
  IntSet r = I::fromRange({1, 200});
  ASSERT_TRUE(r.isBin());
  EXPECT_EQ(r.prefix(), 0);
  EXPECT_EQ(r.mask(), 128);
  EXPECT_EQ(r.left().mask(), 64);
  EXPECT_EQ(r.left().left().bitmap(), ~std::uint64_t{1});
  EXPECT_EQ(r.left().right().bitmap(), ~std::uint64_t{0});
  EXPECT_EQ(r.right().prefix(), 128);
  EXPECT_EQ(r.right().left().bitmap(), ~std::uint64_t{0});
  EXPECT_EQ(r.right().right().prefix(), 192);
  EXPECT_EQ(r.right().right().bitmap(), 0x1FFu);
  EXPECT_EQ(I::fromRange({-1, 0}), I::fromList({-1, 0}));
  IntSet neg = I::fromRange({-64, -1});
  ASSERT_TRUE(neg.isTip());
  EXPECT_EQ(neg.bitmap(), ~std::uint64_t{0});

  // Ranges near the extremes and across zero against insertion.
  const std::vector<std::pair<Key, Key>> ranges = {
      {kMin, kMin + 200}, {kMax - 300, kMax}, {-130, 129}, {-64, 63}, {-65, 64},
      {kMin, kMin}, {kMax, kMax}, {63, 64}, {-1000, -1}, {0, 4096}, {kMax - 63, kMax}};
  for (auto [lo, hi] : ranges) {
    SCOPED_TRACE(std::to_string(lo) + ".." + std::to_string(hi));
    IntSet a = I::fromRange({lo, hi});
    EXPECT_TRUE(valid(a));
    std::vector<Key> expect;
    for (Key k = lo;; ++k) {
      expect.push_back(k);
      if (k == hi) break;
    }
    EXPECT_EQ(keys(a), expect);
    EXPECT_EQ(a, I::fromList(expect));
  }
}

TEST(IntSetConstruction, AscendingBuilderAcceptsAnyOrder) {
  // Sorted both ways and unsorted inputs: the builder always gives the set of its keys.
  std::mt19937_64 rng(7);
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    std::vector<Key> xs;
    const int n = static_cast<int>(rng() % 300);
    const int mode = round % 4;
    for (int i = 0; i < n; ++i) {
      Key k = static_cast<Key>(rng());
      if (round % 3 == 0) k >>= 50;  // dense keys around zero
      xs.push_back(k);
    }
    if (mode == 0) std::sort(xs.begin(), xs.end());
    if (mode == 1) std::sort(xs.rbegin(), xs.rend());
    if (mode == 2) std::sort(xs.begin(), xs.end(), [](Key a, Key b) {
      return static_cast<std::uint64_t>(a) < static_cast<std::uint64_t>(b);
    });
    IntSet a = I::fromAscList(xs);
    IntSet b = I::fromList(xs);
    EXPECT_TRUE(valid(a));
    EXPECT_EQ(a, b);
    Model m(xs.begin(), xs.end());
    EXPECT_EQ(keys(a), keys(m));
  }
  // The out-of-order example: 1, 100, 2 revisits the first leaf.
  EXPECT_EQ(I::fromAscList({1, 100, 2}), I::fromList({1, 2, 100}));
  EXPECT_TRUE(I::null(I::fromAscList(std::vector<Key>{})));
  EXPECT_EQ(I::fromListN(99, std::vector<Key>{3, 4}), I::fromList({3, 4}));
}

TEST(IntSetConstruction, Mapping) {
  IntSet s = I::fromList({-3, 1, 4, 64, 65});
  EXPECT_EQ(keys(I::map([](Key x) { return x / 64; }, s)), (std::vector<Key>{0, 1}));
  EXPECT_EQ(I::map([](Key x) { return x; }, s), s);
  EXPECT_EQ(I::mapMonotonic([](Key x) { return x * 2; }, s), I::fromList({-6, 2, 8, 128, 130}));
  EXPECT_EQ(I::mapMonotonic([](Key x) { return -x; }, s), I::fromList({3, -1, -4, -64, -65}));
  // A function that is not monotonic still gives the right set.
  EXPECT_EQ(I::mapMonotonic([](Key x) { return x % 5; }, s), I::map([](Key x) { return x % 5; }, s));
}

// ---------------------------------------------------------------------------------------
// Folds and lists

TEST(IntSetFolds, OrderAndExtremes) {
  IntSet s = I::fromList({5, 0, -1});
  EXPECT_EQ(I::toAscList(s), (std::vector<Key>{-1, 0, 5}));
  EXPECT_EQ(I::toDescList(s), (std::vector<Key>{5, 0, -1}));
  auto roots = I::splitRoot(s);
  ASSERT_EQ(roots.size(), 2u);
  EXPECT_EQ(keys(roots[0]), (std::vector<Key>{-1}));
  EXPECT_EQ(keys(roots[1]), (std::vector<Key>{0, 5}));
  IntSet leaf = I::fromList({3, 4});
  ASSERT_EQ(I::splitRoot(leaf).size(), 1u);
  EXPECT_TRUE(I::splitRoot(leaf)[0].sameObject(leaf));
  EXPECT_TRUE(I::splitRoot(IntSet()).empty());
  EXPECT_EQ(I::toAscList(I::fromList({-70, -5, -3})), (std::vector<Key>{-70, -5, -3}));

  IntSet ext = I::fromList({kMax, 0, kMin, -1, 1});
  EXPECT_EQ(I::toAscList(ext), (std::vector<Key>{kMin, -1, 0, 1, kMax}));
  std::vector<Key> full64 = I::toAscList(I::fromRange({128, 191}));
  ASSERT_EQ(full64.size(), 64u);
  EXPECT_EQ(full64.front(), 128);
  EXPECT_EQ(full64.back(), 191);
  std::vector<Key> desc = I::toDescList(I::fromRange({128, 191}));
  EXPECT_EQ(desc.front(), 191);
  EXPECT_TRUE(std::is_sorted(desc.rbegin(), desc.rend()));
}

TEST(IntSetFolds, StepOrder) {
  IntSet s = I::fromList({-2, 7, 300});
  std::vector<Key> calls;
  auto r = I::foldr_([&](Key x, std::string acc) { calls.push_back(x); return std::to_string(x) + ":" + acc; },
                     std::string("z"), s);
  EXPECT_EQ(r, "-2:7:300:z");
  EXPECT_EQ(calls, (std::vector<Key>{300, 7, -2}));  // the maximum first
  calls.clear();
  auto l = I::foldl_([&](std::string acc, Key x) { calls.push_back(x); return acc + ":" + std::to_string(x); },
                     std::string("z"), s);
  EXPECT_EQ(l, "z:-2:7:300");
  EXPECT_EQ(calls, (std::vector<Key>{-2, 7, 300}));  // the minimum first
  EXPECT_EQ(I::foldr([](Key x, std::vector<Key> acc) { acc.insert(acc.begin(), x); return acc; },
                     std::vector<Key>{}, s),
            I::toAscList(s));
  EXPECT_EQ(I::foldl([](std::vector<Key> acc, Key x) { acc.insert(acc.begin(), x); return acc; },
                     std::vector<Key>{}, s),
            I::toDescList(s));
  EXPECT_EQ(I::foldr([](Key, int) { return 1; }, 0, IntSet()), 0);

  // The lazy right fold: a step that ignores the rest returns after one call, with the
  // minimum; one that forces it sees every member.
  int steps = 0;
  IntSet big = I::fromRange({-1000, 100000});
  Key first = I::foldr(
      [&](Key x, zelbase::Lazy<Key>) {
        ++steps;
        return x;
      },
      Key{0}, big);
  EXPECT_EQ(first, -1000);
  EXPECT_EQ(steps, 1);
  Key sum = I::foldr([](Key x, zelbase::Lazy<Key> rest) { return x + rest.force(); }, Key{0},
                     I::fromList({-5, 1, 2, 700}));
  EXPECT_EQ(sum, 698);
  // Deferred rests stay valid after the set itself is gone.
  std::vector<zelbase::Lazy<Key>> rests;
  {
    IntSet gone = I::fromList({1, 2, 3000});
    EXPECT_EQ(I::foldr([&](Key x, zelbase::Lazy<Key> rest) { rests.push_back(rest); return x; }, Key{-1}, gone), 1);
  }
  ASSERT_EQ(rests.size(), 1u);
  EXPECT_EQ(rests[0].force(), 2);
  ASSERT_EQ(rests.size(), 2u);
  EXPECT_EQ(rests[1].force(), 3000);
  ASSERT_EQ(rests.size(), 3u);
  EXPECT_EQ(rests[2].force(), -1);
}

TEST(IntSetFolds, IterationIsAscending) {
  IntSet s = I::fromList({kMax, -64, 63, 64, -65, 0, kMin});
  std::vector<Key> seen;
  for (Key k : s) seen.push_back(k);
  EXPECT_EQ(seen, (std::vector<Key>{kMin, -65, -64, 0, 63, 64, kMax}));
  static_assert(std::ranges::forward_range<IntSet>);
  EXPECT_EQ(std::ranges::distance(s), 7);
  EXPECT_TRUE(IntSet().begin() == IntSet().end());
}

// ---------------------------------------------------------------------------------------
// Minimum, maximum, neighbours, splits

TEST(IntSetQueries, WorkedCases) {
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
  auto [lt, gt] = I::split(0, t);
  EXPECT_EQ(keys(lt), (std::vector<Key>{-1}));
  EXPECT_EQ(keys(gt), (std::vector<Key>{5}));
  auto [a, found, b] = I::splitMember(0, t);
  EXPECT_TRUE(found);
  EXPECT_EQ(keys(a), (std::vector<Key>{-1}));
  EXPECT_EQ(keys(b), (std::vector<Key>{5}));
  auto [a3, found3, b3] = I::splitMember(3, t);
  EXPECT_FALSE(found3);
  EXPECT_EQ(keys(a3), (std::vector<Key>{-1, 0}));
  EXPECT_EQ(keys(b3), (std::vector<Key>{5}));

  // Split outside the root prefix: split copies the root, splitMember shares it.
  IntSet two = I::fromList({1, 100});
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
  EXPECT_EQ(I::lookupGT(127, edge), 300);
  EXPECT_EQ(I::lookupLE(127, edge), 127);
  EXPECT_EQ(I::lookupGT(kMax, I::singleton(kMax)), std::nullopt);
  EXPECT_EQ(I::lookupLT(kMin, I::fromList({kMin, 3})), std::nullopt);
  EXPECT_EQ(I::lookupGE(kMin, I::fromList({kMin, 3})), kMin);
  auto [e1, e2] = I::split(kMin, I::fromList({kMin, 3}));
  EXPECT_TRUE(I::null(e1));
  EXPECT_EQ(keys(e2), (std::vector<Key>{3}));

  IntSet one = I::singleton(9);
  EXPECT_TRUE(I::null(I::deleteMin(one)));
  EXPECT_TRUE(I::null(I::deleteMax(one)));
  EXPECT_TRUE(I::null(I::deleteMin(IntSet())));
  EXPECT_EQ(I::minView(IntSet()), std::nullopt);
  // Removing the last member of one child replaces the parent by the other child.
  IntSet rest = I::deleteMin(two);
  EXPECT_TRUE(rest.sameObject(two.right()));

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
      ADD_FAILURE() << e.message;
    } catch (const zelbase::Error& err) {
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
  EXPECT_EQ(calls, (std::vector<Key>{100, 101, 1, 2}));
  EXPECT_EQ(keys(f), (std::vector<Key>{2, 100}));
  auto [yes, no] = I::partition([](Key x) { return x > 50; }, s);
  EXPECT_EQ(keys(yes), (std::vector<Key>{100, 101}));
  EXPECT_EQ(keys(no), (std::vector<Key>{1, 2}));
  EXPECT_TRUE(no.sameObject(s.left()));  // the leaf without a satisfying member is kept
  auto [y2, n2] = I::partition([](Key) { return false; }, IntSet());
  EXPECT_TRUE(I::null(y2) && I::null(n2));
}

TEST(IntSetFiltering, AntitoneCalls) {
  // Mixed signs: the first call is with 0.
  std::vector<Key> calls;
  auto neg = [&](Key x) { calls.push_back(x); return x < 0; };
  IntSet s = I::fromList({-5, 3});
  EXPECT_EQ(keys(I::takeWhileAntitone(neg, s)), (std::vector<Key>{-5}));
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.front(), 0);
  EXPECT_EQ(keys(I::dropWhileAntitone(neg, s)), (std::vector<Key>{3}));
  EXPECT_EQ(keys(I::takeWhileAntitone([](Key x) { return x <= 3; }, s)), (std::vector<Key>{-5, 3}));

  // A leaf holding only offset 0: one call.
  calls.clear();
  IntSet z = I::singleton(128);
  (void)I::takeWhileAntitone([&](Key x) { calls.push_back(x); return true; }, z);
  EXPECT_EQ(calls, (std::vector<Key>{128}));

  // A leaf holding only offset 63.
  IntSet top = I::singleton(64 + 63);
  calls.clear();
  IntSet d = I::dropWhileAntitone([&](Key x) { calls.push_back(x); return false; }, top);
  EXPECT_EQ(calls, (std::vector<Key>{64 + 32}));
  EXPECT_TRUE(d.sameObject(top));
  calls.clear();
  IntSet tk = I::takeWhileAntitone([&](Key x) { calls.push_back(x); return true; }, top);
  EXPECT_EQ(calls, (std::vector<Key>{96, 112, 120, 124, 126, 127}));
  EXPECT_EQ(tk, top);
  EXPECT_TRUE(I::null(I::dropWhileAntitone([](Key) { return true; }, top)));

  // A leaf holding only offset 40, the cut between 32 and 40.
  IntSet forty = I::singleton(40);
  calls.clear();
  auto p40 = [&](Key x) { calls.push_back(x); return x < 40; };
  auto [sp1, sp2] = I::spanAntitone(p40, forty);
  EXPECT_EQ(calls, (std::vector<Key>{32, 40}));
  EXPECT_TRUE(I::null(sp1));
  EXPECT_TRUE(sp2.sameObject(forty));
  IntSet dr = I::dropWhileAntitone([](Key x) { return x < 40; }, forty);
  EXPECT_EQ(dr, forty);
  EXPECT_FALSE(dr.sameObject(forty));

  // A subtree wholly on one side of the cut is shared.
  IntSet wide = I::fromList({1, 100, 5000, 9000});
  IntSet kept = I::takeWhileAntitone([](Key x) { return x < 6000; }, wide);
  EXPECT_EQ(keys(kept), (std::vector<Key>{1, 100, 5000}));
  EXPECT_TRUE(kept.left().sameObject(wide.left().left()));  // {1, 100} untouched
}

// ---------------------------------------------------------------------------------------
// Equality, ordering, text forms, tree printer

TEST(IntSetInstances, OrderingAndEquality) {
  struct Case {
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
    EXPECT_EQ(zelbase::Ord<IntSet>::compare(a, b), I::compare(a, b));
  }
  // On equal sets max gives its second argument and min its first.
  IntSet x = I::fromList({1, 2}), y = I::fromList({2, 1});
  EXPECT_TRUE(zelbase::Ord<IntSet>::max(x, y).sameObject(y));
  EXPECT_TRUE(zelbase::Ord<IntSet>::min(x, y).sameObject(x));
}

TEST(IntSetInstances, TextForms) {
  EXPECT_EQ(I::show(IntSet()), "fromList []");
  EXPECT_EQ(zelbase::show(I::fromList({3, -1})), "fromList [-1,3]");
  std::string out;
  I::showsPrec(11, I::singleton(1), out);
  EXPECT_EQ(out, "(fromList [1])");
  out.clear();
  I::showsPrec(10, I::singleton(1), out);
  EXPECT_EQ(out, "fromList [1]");
  out.clear();
  I::showList({I::singleton(1), IntSet()}, out);
  EXPECT_EQ(out, "[fromList [1],fromList []]");
  EXPECT_EQ(I::show(I::fromList({kMin, kMax})), "fromList [-9223372036854775808,9223372036854775807]");

  EXPECT_EQ(I::read("fromList [3,1,3]"), I::fromList({1, 3}));
  EXPECT_EQ(I::read(" (fromList [-2, 5]) "), I::fromList({-2, 5}));
  EXPECT_EQ(I::read("((fromList[ ( 7 ) , - 8,0x10,0o17]))"), I::fromList({7, -8, 16, 15}));
  EXPECT_EQ(I::read("fromList [-9223372036854775808,9223372036854775807]"), I::fromList({kMin, kMax}));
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
  EXPECT_EQ(zelbase::readMaybe<IntSet>("fromList [1] x"), std::nullopt);
  EXPECT_EQ(zelbase::readMaybe<IntSet>("fromList [2, 1]"), I::fromList({1, 2}));
  // Round trips at the extremes.
  IntSet ext = I::fromList({kMin, kMin + 1, -1, 0, 63, 64, kMax - 1, kMax});
  EXPECT_EQ(I::read(I::show(ext)), ext);
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::string line;
  std::istringstream in(text);
  while (std::getline(in, line)) out.push_back(line);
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
  EXPECT_EQ(I::showTree(two), I::showTreeWith(true, false, two));
}

// ---------------------------------------------------------------------------------------
// Random operation sequences against std::set

Key randomKey(std::mt19937_64& rng) {
  switch (rng() % 6) {
    case 0: return static_cast<Key>(rng());                              // anywhere
    case 1: return static_cast<Key>(rng() % 512) - 256;                  // around zero
    case 2: return kMin + static_cast<Key>(rng() % 200);                 // the bottom
    case 3: return kMax - static_cast<Key>(rng() % 200);                 // the top
    case 4: return static_cast<Key>((rng() % 64) * 64) + static_cast<Key>(rng() % 3) - 1;  // 64k±1
    default: return static_cast<Key>(rng() % 4096);
  }
}

Model randomModel(std::mt19937_64& rng, int maxSize) {
  Model m;
  const int n = static_cast<int>(rng() % static_cast<std::uint64_t>(maxSize + 1));
  for (int i = 0; i < n; ++i) m.insert(randomKey(rng));
  return m;
}

std::optional<Key> modelLT(const Model& m, Key x) {
  auto it = m.lower_bound(x);
  if (it == m.begin()) return std::nullopt;
  return *std::prev(it);
}
std::optional<Key> modelLE(const Model& m, Key x) {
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
      const Key x = seed == 1 ? static_cast<Key>(rng() % 300) - 150
                              : ((rng() % 3 == 0 && !m.empty()) ? *std::next(m.begin(), static_cast<long>(rng() % m.size()))
                                                                : randomKey(rng));
      if (rng() % 3 != 0) {
        s = I::insert(x, std::move(s));
        m.insert(x);
      } else {
        s = I::delete_(x, std::move(s));
        m.erase(x);
      }
      if (rng() % 50 == 0) kept.emplace_back(s, m);
      if (step % 97 == 0) {
        ASSERT_TRUE(valid(s)) << "step " << step;
        ASSERT_EQ(keys(s), keys(m)) << "step " << step;
      }
    }
    ASSERT_TRUE(valid(s));
    EXPECT_EQ(keys(s), keys(m));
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
  const I::Node* root = c.node();
  c = I::insert(8, std::move(c));
  c = I::delete_(70, std::move(c));
  c = I::insert(70, std::move(c));
  EXPECT_EQ(c.node(), root);
  EXPECT_EQ(keys(c), (std::vector<Key>{7, 8, 70, 700}));
  // Emptying in place.
  c = I::delete_(8, std::move(c));
  for (Key k : {70, 7, 700}) c = I::delete_(k, std::move(c));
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
        EXPECT_EQ(keys(I::difference(t, s)).size(), o.size() - in.size());
        EXPECT_EQ(I::disjoint(s, t), in.empty());
        const bool sub = std::includes(o.begin(), o.end(), m.begin(), m.end());
        EXPECT_EQ(I::isSubsetOf(s, t), sub);
        EXPECT_EQ(I::isProperSubsetOf(s, t), sub && m.size() < o.size());
        EXPECT_EQ(I::isSubsetOf(si, s), true);
        EXPECT_EQ(I::subsetCmp(si, s), si == s ? zelbase::EQ : zelbase::LT);
        EXPECT_EQ(I::subsetCmp(s, t), !sub ? zelbase::GT : (m.size() == o.size() ? zelbase::EQ : zelbase::LT));
        EXPECT_EQ(I::subsetCmp(sd, s), sd == s ? zelbase::EQ : zelbase::LT);
        EXPECT_EQ(s <=> t, keys(m) <=> keys(o));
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
        const Key hi = lo > kMax - len ? kMax : lo + len;
        IntSet r = I::fromRange({lo, hi});
        ASSERT_TRUE(valid(r));
        EXPECT_EQ(I::size(r), hi - lo + 1);
        EXPECT_EQ(I::findMin(r), lo);
        EXPECT_EQ(I::findMax(r), hi);
        s = I::union_(s, r);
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
        EXPECT_EQ(I::foldl_([](std::int64_t n, Key) { return n + 1; }, std::int64_t{0}, s),
                  static_cast<std::int64_t>(m.size()));
        std::vector<Key> roots;
        for (const IntSet& piece : I::splitRoot(s))
          for (Key k : piece) roots.push_back(k);
        EXPECT_EQ(roots, keys(m));
        break;
      }
      default: {  // membership and map
        EXPECT_EQ(I::member(x, s), m.count(x) == 1);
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
    if (m.size() > 600) {  // keep the sets moderate
      s = I::fromList(std::vector<Key>{});
      m.clear();
    }
  }
}

}  // namespace
