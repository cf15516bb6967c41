/*
 * Checks zelbase's ordering layer: the three-valued Ordering (LT < EQ < GT) with its names,
 * chaining and conversion from standard comparison categories. It also checks the Ord policy,
 * whether built from strong, weak or partial <=> or from < alone, which tied argument min and max
 * return, and the Eq policy. Last comes OrdFromCompare, which derives every operation from one
 * user-written compare. Each helper type isolates one property. Tagged ties on key while differing
 * by tag, WeakInt has only a weak <=>, LessOnly has no <=> at all, and Reversed logs its compare
 * calls.
 */
#include <gtest/gtest.h>

#include <compare>
#include <string>
#include <utility>
#include <vector>

#include "zelbase/Ord.hpp"

namespace {

using zelbase::Ordering;

// Equal keys, told apart by their tag: shows which argument min and max return.
struct Tagged {
  int key;
  char tag;
  // Both equality and ordering look only at key, so tag is the sole way to tell which of two tied
  // arguments came back.
  friend bool operator==(const Tagged& a, const Tagged& b) { return a.key == b.key; }
  friend std::weak_ordering operator<=>(const Tagged& a, const Tagged& b) { return a.key <=> b.key; }
};

// An integer whose <=> gives a weak ordering.
struct WeakInt {
  int v;
  friend bool operator==(const WeakInt& a, const WeakInt& b) = default;
  friend std::weak_ordering operator<=>(const WeakInt& a, const WeakInt& b) {
    // std::weak_order on ints makes <=> return std::weak_ordering rather than the strong ordering
    // int has natively.
    return std::weak_order(a.v, b.v);
  }
};

// Only < is defined (and the relational operators that follow from it).
struct LessOnly {
  int v;
  // There is no == or <=>, so any compare Ord<LessOnly> gives must be built from < alone.
  friend bool operator<(const LessOnly& a, const LessOnly& b) { return a.v < b.v; }
  friend bool operator<=(const LessOnly& a, const LessOnly& b) { return !(b < a); }
  friend bool operator>(const LessOnly& a, const LessOnly& b) { return b < a; }
  friend bool operator>=(const LessOnly& a, const LessOnly& b) { return !(a < b); }
};

TEST(Ord, OrderingValuesAreOrderedLtEqGt) {
  EXPECT_LT(zelbase::LT, zelbase::EQ);
  EXPECT_LT(zelbase::EQ, zelbase::GT);
  EXPECT_LT(zelbase::LT, zelbase::GT);
  EXPECT_TRUE(zelbase::Ord<Ordering>::lt(zelbase::LT, zelbase::GT));
  EXPECT_TRUE(zelbase::Ord<Ordering>::gt(zelbase::GT, zelbase::EQ));
  EXPECT_STREQ(zelbase::orderingName(zelbase::LT), "LT");
  EXPECT_STREQ(zelbase::orderingName(zelbase::EQ), "EQ");
  EXPECT_STREQ(zelbase::orderingName(zelbase::GT), "GT");
  // thenCompare keeps the first result unless it is EQ: EQ then GT gives GT, but LT then GT stays
  // LT.
  EXPECT_EQ(zelbase::thenCompare(zelbase::EQ, zelbase::GT), zelbase::GT);
  EXPECT_EQ(zelbase::thenCompare(zelbase::LT, zelbase::GT), zelbase::LT);
  // Any standard category converts: equivalent maps to EQ, and a partial greater maps to GT.
  EXPECT_EQ(zelbase::toOrdering(std::weak_ordering::equivalent), zelbase::EQ);
  EXPECT_EQ(zelbase::toOrdering(std::partial_ordering::greater), zelbase::GT);
}

TEST(Ord, EveryOperationOfTheDefaultOrdering) {
  using O = zelbase::Ord<WeakInt>;
  struct Case {
    int a, b;
    Ordering c;
  };
  // Each case fixes the expected Ordering; le must be true unless GT and ge true unless LT, for
  // example -5 vs 5 gives LT, so le and lt are true.
  for (const Case& k : {Case{1, 2, zelbase::LT}, Case{2, 2, zelbase::EQ}, Case{3, 2, zelbase::GT},
                        Case{-5, 5, zelbase::LT}}) {
    SCOPED_TRACE(testing::Message() << k.a << " vs " << k.b);
    const WeakInt a{k.a}, b{k.b};
    EXPECT_EQ(O::compare(a, b), k.c);
    EXPECT_EQ(O::lt(a, b), k.c == zelbase::LT);
    EXPECT_EQ(O::le(a, b), k.c != zelbase::GT);
    EXPECT_EQ(O::gt(a, b), k.c == zelbase::GT);
    EXPECT_EQ(O::ge(a, b), k.c != zelbase::LT);
    // min and max must agree in value with std::min and std::max on the raw ints.
    EXPECT_EQ(O::min(a, b).v, std::min(k.a, k.b));
    EXPECT_EQ(O::max(a, b).v, std::max(k.a, k.b));
  }
  // Strings compare lexicographically, so "ab" is less than "b" because 'a' < 'b' at the first
  // character.
  EXPECT_TRUE(zelbase::Ord<std::string>::lt("ab", "b"));
  EXPECT_TRUE(zelbase::Ord<std::string>::ge("b", "ab"));
  // double's <=> is a partial ordering, yet ordered values still map to plain LT.
  EXPECT_EQ(zelbase::Ord<double>::compare(1.5, 2.5), zelbase::LT);  // partial ordering

  using L = zelbase::Ord<LessOnly>;
  // For {2} vs {2}, < is false in both directions, which must read as EQ.
  EXPECT_EQ(L::compare({1}, {2}), zelbase::LT);
  EXPECT_EQ(L::compare({2}, {2}), zelbase::EQ);
  EXPECT_EQ(L::compare({3}, {2}), zelbase::GT);
  // These check at compile time that both policies satisfy the Ordered concept for their types.
  static_assert(zelbase::Ordered<zelbase::Ord<int>, int>);
  static_assert(zelbase::Ordered<L, LessOnly>);
}

// Types whose <=> gives a strong ordering (integers, strings) compare too.
TEST(Ord, CompareOfStronglyOrderedTypes) {
  EXPECT_EQ(zelbase::Ord<int>::compare(1, 2), zelbase::LT);
  EXPECT_EQ(zelbase::Ord<int>::compare(2, 2), zelbase::EQ);
  EXPECT_EQ(zelbase::Ord<std::string>::compare("b", "a"), zelbase::GT);
  EXPECT_EQ(zelbase::Ord<double>::compare(0.5, 0.25), zelbase::GT);
}

TEST(Ord, MinGivesTheFirstAndMaxTheSecondOnTies) {
  using O = zelbase::Ord<Tagged>;
  const Tagged a{1, 'a'}, b{1, 'b'}, c{2, 'c'};
  // On a tie min returns its first argument and max its second.
  EXPECT_EQ(O::min(a, b).tag, 'a');
  EXPECT_EQ(O::max(a, b).tag, 'b');
  // Comparing addresses proves the result is a reference to the argument itself, not a copy.
  EXPECT_EQ(&O::min(a, b), &a);  // a reference to the argument itself
  EXPECT_EQ(&O::max(a, b), &b);
  // Without a tie the smaller key wins wherever it stands: c has key 2 and a has key 1.
  EXPECT_EQ(O::min(c, a).tag, 'a');
  EXPECT_EQ(O::max(a, c).tag, 'c');
  EXPECT_EQ(O::max(c, a).tag, 'c');
  EXPECT_EQ(O::compare(a, b), zelbase::EQ);
}

TEST(Ord, EqualityPolicy) {
  using E = zelbase::Eq<std::string>;
  EXPECT_TRUE(E::eq("x", "x"));
  EXPECT_FALSE(E::eq("x", "y"));
  EXPECT_TRUE(E::ne("x", "y"));
  EXPECT_FALSE(E::ne("x", "x"));
}

// A reversed ordering built from compare alone; the log shows each derived operation
// calls compare exactly once, with the arguments in the order given.
struct Reversed : zelbase::OrdFromCompare<Reversed, int> {
  // One log is shared by every call and kept across tests, so the test clears it before use.
  static inline std::vector<std::pair<int, int>> log;
  static Ordering compare(int a, int b) {
    log.emplace_back(a, b);
    // The sense is inverted: the larger int compares as LT, so 2 is "less" than 1.
    return a > b ? zelbase::LT : (a < b ? zelbase::GT : zelbase::EQ);
  }
};

TEST(Ord, OrdFromCompareDerivesEveryOperation) {
  Reversed::log.clear();
  EXPECT_TRUE(Reversed::lt(2, 1));
  EXPECT_FALSE(Reversed::lt(1, 2));
  EXPECT_TRUE(Reversed::le(2, 2));
  EXPECT_TRUE(Reversed::gt(1, 2));
  EXPECT_TRUE(Reversed::ge(1, 1));
  // ge(2, 3) runs before && false, so it still logs a call. Six derived calls give six log
  // entries, one compare each.
  EXPECT_FALSE(Reversed::ge(2, 3) && false);
  EXPECT_EQ(Reversed::log.size(), 6u);
  // The first entry is (2, 1), the arguments of lt(2, 1) in the order given.
  EXPECT_EQ(Reversed::log.front(), (std::pair<int, int>(2, 1)));
  // In the reversed order 5 is the smaller, so min(1, 5) yields 5 and max yields 1.
  EXPECT_EQ(Reversed::min(1, 5), 5);  // the smaller in the reversed order
  EXPECT_EQ(Reversed::max(1, 5), 1);
  int x = 3, y = 3;
  // With equal values x and y, the derived min and max follow the same tie rule as Ord: first
  // argument for min, second for max.
  EXPECT_EQ(&Reversed::min(x, y), &x);
  EXPECT_EQ(&Reversed::max(x, y), &y);
  static_assert(zelbase::Ordered<Reversed, int>);
}

}  // namespace
