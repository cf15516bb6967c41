// Integer sets: key arithmetic and shapes, point updates, the set algebra, construction and
// folds, with the structural invariants checked on every result.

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

namespace {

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
// Key arithmetic and representation

TEST(IntSetRepresentation, KeyArithmeticIsTotal) {
  // The prefix is the key with its low six bits cleared and the bitmap has bit key & 63 set, as
  // checked for every table key below. For -1 (all ones) that gives prefix -64 and bit 63.
  EXPECT_EQ(I::prefixOf(kMin), kMin);
  EXPECT_EQ(I::bitmapOf(kMin), 1u);
  EXPECT_EQ(I::prefixOf(kMax), kMax - 63);
  EXPECT_EQ(I::bitmapOf(kMax), std::uint64_t{1} << 63);
  EXPECT_EQ(I::prefixOf(-1), -64);
  EXPECT_EQ(I::bitmapOf(-1), std::uint64_t{1} << 63);
  // 0 and -64 first differ at the sign bit, so the branching mask is the sign bit alone, which as
  // a Key is kMin.
  EXPECT_EQ(I::branchMask(0, -64), kMin);
  // These results hold only if masks compare by bit position: as signed numbers kMin is below 64,
  // yet a sign-bit mask is the shorter (higher) one.
  EXPECT_TRUE(I::shorter(kMin, 64));
  EXPECT_FALSE(I::shorter(64, kMin));
  // mask keeps only the bits above the branching bit. With mask 64 it clears bits 0 to 6, hence
  // ~127.
  EXPECT_EQ(I::mask(kMax, 64), kMax & ~Key{127});
  // 5 masked at 64 is 0, so it matches prefix 0. zero(5, 64) holds because bit 6 of 5 is clear,
  // which sends 5 left. -1 has the sign bit set, so at a sign-bit root it goes right.
  EXPECT_TRUE(I::match(5, 0, 64));
  EXPECT_TRUE(I::zero(5, 64));
  EXPECT_FALSE(I::zero(-1, kMin));
  // Bit 0 moves to bit 63. 0x0A has bits 1 and 3, which land on bits 62 and 60.
  EXPECT_EQ(I::reverseBits(1), std::uint64_t{1} << 63);
  EXPECT_EQ(I::reverseBits(0x0AULL), (std::uint64_t{1} << 62) | (std::uint64_t{1} << 60));
}

TEST(IntSetRepresentation, WorkedShapes) {
  // -1 into {0}: a sign-bit root over the leaf of 0 (left) and the leaf of -1 (right).
  IntSet s = I::insert(-1, I::singleton(0));
  // Prefixes 0 and -64 first differ at the sign bit, so the root's mask is kMin. Non-negative keys
  // go left and negative ones go right.
  ASSERT_TRUE(s.isBin());
  EXPECT_EQ(s.prefix(), 0);
  EXPECT_EQ(s.mask(), kMin);
  EXPECT_EQ(s.left().prefix(), 0);
  EXPECT_EQ(s.left().bitmap(), 1u);
  EXPECT_EQ(s.right().prefix(), -64);
  EXPECT_EQ(s.right().bitmap(), std::uint64_t{1} << 63);
  // -1 lives in the right child but is listed first, so ascending order must visit the right
  // subtree first at a sign-bit root.
  EXPECT_EQ(keys(s), (std::vector<Key>{-1, 0}));

  IntSet lo = I::singleton(kMin);
  EXPECT_EQ(lo.prefix(), kMin);
  EXPECT_EQ(lo.bitmap(), 1u);
  IntSet hi = I::singleton(kMax);
  EXPECT_EQ(hi.prefix(), kMax - 63);
  EXPECT_EQ(hi.bitmap(), std::uint64_t{1} << 63);

  // 0..63 fills exactly one leaf, so the range gives a single Tip with every bit set rather than a
  // Bin.
  IntSet full = I::fromRange({0, 63});
  ASSERT_TRUE(full.isTip());
  EXPECT_EQ(full.bitmap(), ~std::uint64_t{0});
  EXPECT_EQ(I::size(full), 64);

  // {1, 100}: Bin 0/64 over the leaves at 0 and 64.
  IntSet a = I::fromAscList({1, 1, 2, 100});
  // The duplicate 1 is dropped and the out-of-order input is still accepted. The left bitmap 6 is
  // bits 1 and 2. 100 = 64 + 36 sits in the leaf at 64, and 0 and 64 first differ at bit 6, hence
  // mask 64.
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

  // Builds the same sign-bit shape as insert did above: 0 on the left, the leaf at -64 on the
  // right.
  IntSet d = I::fromAscList({-1, 0});
  EXPECT_EQ(d.mask(), kMin);
  EXPECT_EQ(d.left().prefix(), 0);
  EXPECT_EQ(d.right().prefix(), -64);
}

TEST(IntSetPoint, InsertDeleteSharingAndEmptying) {
  IntSet s = I::fromList({1, 100, 200});
  // Inserting a key already present gives an equal set but fresh nodes on the path to its leaf.
  IntSet again = I::insert(1, s);
  EXPECT_EQ(again, s);
  EXPECT_FALSE(again.sameObject(s));  // the path is rebuilt
  // Key 2 is absent, but its leaf at prefix 0 exists, so that leaf is reached and its path is
  // rebuilt.
  IntSet del = I::delete_(2, s);  // absent key, prefix present
  EXPECT_EQ(del, s);
  EXPECT_FALSE(del.sameObject(s));
  // A prefix that diverges at the root: the argument itself.
  EXPECT_TRUE(I::delete_(-5000, s).sameObject(s));
  // A leaf is held by value, so sets of one equal leaf are the same object.
  EXPECT_TRUE(I::delete_(70, I::singleton(5)).sameObject(I::singleton(5)));
  // Equal-looking construction does not make different leaves the same object; only equal leaves
  // compare as the same.
  EXPECT_FALSE(I::singleton(5).sameObject(I::singleton(6)));
  IntSet five = I::singleton(5);
  EXPECT_TRUE(I::delete_(70, five).sameObject(five));
  // Emptying a leaf removes the leaf and its parent.
  IntSet two = I::fromList({1, 100});
  // Removing 100 empties the leaf at 64, so the Bin is dropped and its surviving left child is
  // returned as is.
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
  const std::vector<Key> table = {kMin, kMin + 1, kMin + 63, kMin + 64, -129, -128, -65, -64, -63,
                                  -1, 0, 1, 63, 64, 65, 127, 128, kMax - 64,
                                  kMax - 63, kMax - 1, kMax};
  // All of them together, and each one alone and removed again.
  IntSet all = I::fromList(table);
  ASSERT_TRUE(valid(all));
  // The table is written in ascending order with no repeats, so keys(all) must reproduce it
  // exactly.
  EXPECT_EQ(keys(all), table);
  EXPECT_EQ(I::size(all), static_cast<std::int64_t>(table.size()));
  for (std::size_t i = 0; i < table.size(); ++i) {
    const Key k = table[i];
    SCOPED_TRACE(k);
    IntSet one = I::singleton(k);
    // Casting to unsigned before masking keeps the bit operations well defined for negative keys
    // such as kMin.
    EXPECT_EQ(one.prefix(), static_cast<Key>(static_cast<std::uint64_t>(k) & ~std::uint64_t{63}));
    EXPECT_EQ(one.bitmap(), std::uint64_t{1} << (static_cast<std::uint64_t>(k) & 63));
    EXPECT_EQ(I::fromRange({k, k}), one);
    EXPECT_EQ(I::findMin(one), k);
    EXPECT_EQ(I::findMax(one), k);
    EXPECT_TRUE(I::member(k, all));
    IntSet without = I::delete_(k, all);
    ASSERT_TRUE(valid(without));
    EXPECT_FALSE(I::member(k, without));
    // Deleting and then reinserting each key must give back a set equal to all.
    EXPECT_EQ(I::insert(k, without), all);
    // Neighbours within the table.
    EXPECT_EQ(I::lookupLT(k, all), i > 0 ? std::optional<Key>(table[i - 1]) : std::nullopt);
    EXPECT_EQ(I::lookupGT(k, all), i + 1 < table.size() ? std::optional<Key>(table[i + 1]) : std::nullopt);
    EXPECT_EQ(I::lookupLE(k, without), i > 0 ? std::optional<Key>(table[i - 1]) : std::nullopt);
    EXPECT_EQ(I::lookupGE(k, without), i + 1 < table.size() ? std::optional<Key>(table[i + 1]) : std::nullopt);
    EXPECT_EQ(I::lookupLE(k, all), k);
    EXPECT_EQ(I::lookupGE(k, all), k);
    // splitMember puts table[0..i) in lo and table[i+1..) in hi, and reports that k was found.
    auto [lo, found, hi] = I::splitMember(k, all);
    EXPECT_TRUE(found);
    EXPECT_EQ(keys(lo), std::vector<Key>(table.begin(), table.begin() + static_cast<long>(i)));
    EXPECT_EQ(keys(hi), std::vector<Key>(table.begin() + static_cast<long>(i) + 1, table.end()));
    // show and read must round-trip every extreme key.
    EXPECT_EQ(I::read(I::show(one)), one);
  }
}

TEST(IntSetPoint, UnsafeFindHasNoSignTest) {
  // {-5, 7} has a sign-bit root with 7 on the left. The unsafe finds take the leftmost and
  // rightmost leaf without that special case, so they return 7 and -5.
  IntSet s = I::fromList({-5, 7});
  EXPECT_EQ(I::unsafeFindMin(s), 7);
  EXPECT_EQ(I::unsafeFindMax(s), -5);
  // With no sign-bit root, the leftmost and rightmost keys are the true extremes.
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
  // A callback typed on zelbase::Lazy<bool> receives the membership unforced. Here it answers true
  // without reading it, and 7 is added.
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
  // Tip(0, 2) is key 1 (bit 1) and Tip(64, 1) is key 64.
  IntSet built = I::Bin(0, 64, I::Tip(0, 2), I::Tip(64, 1));
  EXPECT_EQ(built, I::fromList({1, 64}));
  EXPECT_TRUE(valid(built));
  // A chain deeper than any real trie: iteration reports it instead of overrunning.
  IntSet chain = I::Tip(0, 1);
  // Each pass nests the previous chain as the left child of a Bin with the same prefix and mask,
  // giving 80 levels.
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
  // A Tip prefix must have its low six bits clear, and 5 does not.
  refused([] { return I::Tip(5, 1); }, "Tip: prefix not a multiple of 64");
  // Rejected pairs: 32 is below the leaf width, 96 is not a single bit, 0 is no bit, and in 64/64
  // and 192/128 the prefix has the mask bit set.
  for (auto [p, m] : {std::pair<Key, Key>{0, 32}, {0, 96}, {64, 64}, {0, 0}, {192, 128}})
    refused([p = p, m = m] { return I::Bin(p, m, I::Tip(0, 1), I::Tip(64, 1)); }, "Bin: bad prefix or mask");
  // kMin is a valid prefix with mask 64, and the sign bit kMin is a valid mask.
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
  // Union or difference with the empty set returns the non-empty argument itself, with no copy.
  EXPECT_TRUE(I::union_(e, s).sameObject(s));
  EXPECT_TRUE(I::difference(s, e).sameObject(s));
  EXPECT_TRUE(I::union_(s, e).sameObject(s));
  IntSet leaf = I::singleton(3);
  IntSet u = I::union_(leaf, e);
  EXPECT_EQ(u, leaf);
  EXPECT_TRUE(u.sameObject(leaf));  // a leaf is held by value
  EXPECT_TRUE(I::null(I::difference(e, s)));
  EXPECT_TRUE(I::null(I::intersection(e, s)));
  EXPECT_TRUE(I::null(I::intersection(s, e)));

  IntSet neg = I::fromList({-1, -100});
  // s is non-negative and neg is negative, so they first differ at the sign bit. union_ links the
  // two arguments themselves under a new kMin root, with s on the left.
  IntSet joined = I::union_(s, neg);
  ASSERT_TRUE(joined.isBin());
  EXPECT_EQ(joined.mask(), kMin);
  EXPECT_TRUE(joined.left().sameObject(s));
  EXPECT_TRUE(joined.right().sameObject(neg));

  IntSet big = I::singleton(1000);
  // 1 lies in leaf 0 and 1000 in leaf 960. These first differ at bit 512, which 960 has set, so
  // big becomes the right child unchanged.
  IntSet j2 = I::union_(I::singleton(1), big);
  EXPECT_TRUE(j2.right().sameObject(big));

  IntSet five = I::singleton(5);
  // 70 lies in another leaf, so difference returns its first argument. 6 shares the leaf but is
  // absent, so the result is an equal leaf, and leaves are the same when equal.
  EXPECT_TRUE(I::difference(five, I::singleton(70)).sameObject(five));
  IntSet d = I::difference(five, I::singleton(6));
  EXPECT_EQ(d, five);
  EXPECT_TRUE(d.sameObject(five));  // a leaf is held by value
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
  // subsetCmp returns LT for a proper subset and EQ for equal sets. The last case shows that
  // incomparable sets ({5} against {1, 100}) also give GT.
  const std::vector<Case> cases = {
      {{}, {}, zelbase::EQ},
      {{}, {1}, zelbase::LT},
      {{1}, {1, 2}, zelbase::LT},
      {{1, 2}, {1, 2}, zelbase::EQ},
      {{1, 100}, {1}, zelbase::GT},
      {{1}, {}, zelbase::GT},
      {{1, 100}, {1, 100, -7}, zelbase::LT},
      {{kMin, kMax}, {kMin, kMax}, zelbase::EQ},
      {{5}, {1, 100}, zelbase::GT},
  };
  for (const Case& c : cases) {
    IntSet a = I::fromList(c.a), b = I::fromList(c.b);
    SCOPED_TRACE(I::show(a) + " vs " + I::show(b));
    EXPECT_EQ(I::subsetCmp(a, b), c.expected);
    EXPECT_EQ(I::isProperSubsetOf(a, b), c.expected == zelbase::LT);
    // A subset test is therefore "not GT", and a proper subset test is "exactly LT".
    EXPECT_EQ(I::isSubsetOf(a, b), c.expected != zelbase::GT);
  }
}

TEST(IntSetAlgebra, CombiningInterfaces) {
  IntSet s = I::fromList({1, 2});
  // Union is idempotent, so any positive multiplier returns the set itself, zero gives the empty
  // set, and a negative one throws.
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
  // A range with lo above hi is empty.
  EXPECT_TRUE(I::null(I::fromRange({5, 4})));
  EXPECT_EQ(keys(I::fromRange({7, 7})), (std::vector<Key>{7}));
  // 1..200 spans the leaves 0, 64, 128 and 192. 0 and 192 first differ at bit 128, hence the root
  // mask. Leaf 0 lacks bit 0 (~1), and leaf 192 holds 192..200, nine bits, 0x1FF.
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
      {kMin, kMin + 200}, {kMax - 300, kMax}, {-130, 129}, {-64, 63}, {-65, 64}, {kMin, kMin}, {kMax, kMax}, {63, 64}, {-1000, -1}, {0, 4096}, {kMax - 63, kMax}};
  for (auto [lo, hi] : ranges) {
    SCOPED_TRACE(std::to_string(lo) + ".." + std::to_string(hi));
    IntSet a = I::fromRange({lo, hi});
    EXPECT_TRUE(valid(a));
    std::vector<Key> expect;
    // The loop stops by comparing with hi before incrementing, so a range ending at kMax never
    // overflows ++k.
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
      // The arithmetic shift keeps the top 14 bits with their sign, so the keys fall in
      // -8192..8191 with many repeats on both sides of zero.
      if (round % 3 == 0) k >>= 50;  // dense keys around zero
      xs.push_back(k);
    }
    if (mode == 0) std::sort(xs.begin(), xs.end());
    if (mode == 1) std::sort(xs.rbegin(), xs.rend());
    // Mode 2 sorts by unsigned value, which puts the negatives after the non-negatives. Mode 3 is
    // left unsorted.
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
  // The count 99 does not match the two keys given, yet the result is still the set of the list.
  EXPECT_EQ(I::fromListN(99, std::vector<Key>{3, 4}), I::fromList({3, 4}));
}

TEST(IntSetConstruction, Mapping) {
  IntSet s = I::fromList({-3, 1, 4, 64, 65});
  // Integer division truncates toward zero, so -3, 1 and 4 map to 0 while 64 and 65 map to 1.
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
  // At a sign-bit root, splitRoot lists the negative half first, so the pieces come in ascending
  // order.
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
  // The strict right fold calls its step from the maximum down, so the string builds outward from
  // "z".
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
  // On an empty set the initial value is returned without any call.
  EXPECT_EQ(I::foldr([](Key, int) { return 1; }, 0, IntSet()), 0);

  // The lazy right fold: a step that ignores the rest returns after one call, with the
  // minimum; one that forces it sees every member.
  int steps = 0;
  IntSet big = I::fromRange({-1000, 100000});
  // The step never forces its rest, so over 101001 keys it runs once and returns the minimum,
  // -1000.
  Key first = I::foldr(
      [&](Key x, zelbase::Lazy<Key>) {
        ++steps;
        return x;
      },
      Key{0}, big);
  EXPECT_EQ(first, -1000);
  EXPECT_EQ(steps, 1);
  // -5 + 1 + 2 + 700 = 698.
  Key sum = I::foldr([](Key x, zelbase::Lazy<Key> rest) { return x + rest.force(); }, Key{0},
                     I::fromList({-5, 1, 2, 700}));
  EXPECT_EQ(sum, 698);
  // Deferred rests stay valid after the set itself is gone.
  std::vector<zelbase::Lazy<Key>> rests;
  {
    IntSet gone = I::fromList({1, 2, 3000});
    // Each force runs the step on the next key, and that step pushes a new rest, so the vector
    // grows by one per force. The last force reaches the initial -1, all after gone's scope has
    // ended.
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
  // Range-for goes in ascending signed order, negatives first, even though negatives sit in the
  // right half of a sign-bit root.
  for (Key k : s) seen.push_back(k);
  EXPECT_EQ(seen, (std::vector<Key>{kMin, -65, -64, 0, 63, 64, kMax}));
  static_assert(std::ranges::forward_range<IntSet>);
  EXPECT_EQ(std::ranges::distance(s), 7);
  // Iterators from two separate empty sets compare equal, so begin == end on an empty set.
  EXPECT_TRUE(IntSet().begin() == IntSet().end());
}

}  // namespace
