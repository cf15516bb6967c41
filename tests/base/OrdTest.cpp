/*
 * Checks the ordering policy base::Ord<T>, the equality policy base::Eq<T> and the three-valued
 * base::Ordering. Small test types cover a weak <=>, a type with only relational operators, and
 * values that are equal but distinguishable. These show how compare, lt, le, gt, ge, min and max
 * are derived. A policy built on OrdFromCompare logs its calls, showing that each derived
 * operation goes through the user's compare exactly once.
 */
#include <gtest/gtest.h>

#include <compare>
#include <string>
#include <utility>
#include <vector>

#include "base/Ord.hpp"

namespace {

using base::Ordering;

// Equal keys, told apart by their tag: shows which argument min and max return.
struct Tagged {
  // Equality and <=> both look only at key, so tag is the only way to tell which argument min or
  // max handed back.
  int key;
  char tag;
  friend bool operator==(const Tagged& a, const Tagged& b) { return a.key == b.key; }
  friend std::weak_ordering operator<=>(const Tagged& a, const Tagged& b) { return a.key <=> b.key; }
};

// An integer whose <=> gives a weak ordering.
struct WeakInt {
  int v;
  friend bool operator==(const WeakInt& a, const WeakInt& b) = default;
  // std::weak_order makes the comparison category weak_ordering rather than int's strong_ordering,
  // so this type exercises the weak path of Ord.
  friend std::weak_ordering operator<=>(const WeakInt& a, const WeakInt& b) {
    return std::weak_order(a.v, b.v);
  }
};

// Only < is defined (and the relational operators that follow from it).
struct LessOnly {
  // There is no <=> or ==, yet Ord<LessOnly>::compare still gives LT, EQ and GT in the checks
  // below: two values where neither is less count as EQ.
  int v;
  friend bool operator<(const LessOnly& a, const LessOnly& b) { return a.v < b.v; }
  friend bool operator<=(const LessOnly& a, const LessOnly& b) { return !(b < a); }
  friend bool operator>(const LessOnly& a, const LessOnly& b) { return b < a; }
  friend bool operator>=(const LessOnly& a, const LessOnly& b) { return !(a < b); }
};

// thenCompare keeps its first argument unless it is EQ, e.g. (LT, GT) gives LT; toOrdering maps
// each standard comparison category onto LT, EQ or GT.
TEST(Ord, OrderingValuesAreOrderedLtEqGt) {
  EXPECT_LT(base::LT, base::EQ);
  EXPECT_LT(base::EQ, base::GT);
  EXPECT_LT(base::LT, base::GT);
  EXPECT_TRUE(base::Ord<Ordering>::lt(base::LT, base::GT));
  EXPECT_TRUE(base::Ord<Ordering>::gt(base::GT, base::EQ));
  EXPECT_STREQ(base::orderingName(base::LT), "LT");
  EXPECT_STREQ(base::orderingName(base::EQ), "EQ");
  EXPECT_STREQ(base::orderingName(base::GT), "GT");
  EXPECT_EQ(base::thenCompare(base::EQ, base::GT), base::GT);
  EXPECT_EQ(base::thenCompare(base::LT, base::GT), base::LT);
  EXPECT_EQ(base::toOrdering(std::weak_ordering::equivalent), base::EQ);
  EXPECT_EQ(base::toOrdering(std::partial_ordering::greater), base::GT);
}

TEST(Ord, EveryOperationOfTheDefaultOrdering) {
  using O = base::Ord<WeakInt>;
  struct Case {
    int a, b;
    Ordering c;
  };
  // Each case checks all the derived operations against one expected Ordering; e.g. {3, 2, GT}
  // gives lt false, le false, gt true, ge true, min 2 and max 3.
  for (const Case& k : {Case{1, 2, base::LT}, Case{2, 2, base::EQ}, Case{3, 2, base::GT},
                        Case{-5, 5, base::LT}}) {
    SCOPED_TRACE(testing::Message() << k.a << " vs " << k.b);
    const WeakInt a{k.a}, b{k.b};
    EXPECT_EQ(O::compare(a, b), k.c);
    EXPECT_EQ(O::lt(a, b), k.c == base::LT);
    EXPECT_EQ(O::le(a, b), k.c != base::GT);
    EXPECT_EQ(O::gt(a, b), k.c == base::GT);
    EXPECT_EQ(O::ge(a, b), k.c != base::LT);
    EXPECT_EQ(O::min(a, b).v, std::min(k.a, k.b));
    EXPECT_EQ(O::max(a, b).v, std::max(k.a, k.b));
  }
  EXPECT_TRUE(base::Ord<std::string>::lt("ab", "b"));
  EXPECT_TRUE(base::Ord<std::string>::ge("b", "ab"));
  // double's <=> yields std::partial_ordering, which compare still maps to LT, EQ or GT for these
  // ordinary values.
  EXPECT_EQ(base::Ord<double>::compare(1.5, 2.5), base::LT);  // partial ordering

  using L = base::Ord<LessOnly>;
  EXPECT_EQ(L::compare({1}, {2}), base::LT);
  EXPECT_EQ(L::compare({2}, {2}), base::EQ);
  EXPECT_EQ(L::compare({3}, {2}), base::GT);
  // Both the default policy and the one built on < alone satisfy the Ordered concept.
  static_assert(base::Ordered<base::Ord<int>, int>);
  static_assert(base::Ordered<L, LessOnly>);
}

// Types whose <=> gives a strong ordering (integers, strings) compare too.
TEST(Ord, CompareOfStronglyOrderedTypes) {
  EXPECT_EQ(base::Ord<int>::compare(1, 2), base::LT);
  EXPECT_EQ(base::Ord<int>::compare(2, 2), base::EQ);
  EXPECT_EQ(base::Ord<std::string>::compare("b", "a"), base::GT);
  EXPECT_EQ(base::Ord<double>::compare(0.5, 0.25), base::GT);
}

// On a tie, min returns its first argument and max its second, each as a reference to that
// argument, not a copy.
TEST(Ord, MinGivesTheFirstAndMaxTheSecondOnTies) {
  using O = base::Ord<Tagged>;
  const Tagged a{1, 'a'}, b{1, 'b'}, c{2, 'c'};
  EXPECT_EQ(O::min(a, b).tag, 'a');
  EXPECT_EQ(O::max(a, b).tag, 'b');
  EXPECT_EQ(&O::min(a, b), &a);  // a reference to the argument itself
  EXPECT_EQ(&O::max(a, b), &b);
  EXPECT_EQ(O::min(c, a).tag, 'a');
  EXPECT_EQ(O::max(a, c).tag, 'c');
  EXPECT_EQ(O::max(c, a).tag, 'c');
  EXPECT_EQ(O::compare(a, b), base::EQ);
}

TEST(Ord, EqualityPolicy) {
  using E = base::Eq<std::string>;
  EXPECT_TRUE(E::eq("x", "x"));
  EXPECT_FALSE(E::eq("x", "y"));
  EXPECT_TRUE(E::ne("x", "y"));
  EXPECT_FALSE(E::ne("x", "x"));
}

// A reversed ordering built from compare alone; the log shows each derived operation
// calls compare exactly once, with the arguments in the order given.
struct Reversed : base::OrdFromCompare<Reversed, int> {
  static inline std::vector<std::pair<int, int>> log;
  // Reversed: compare(2, 1) gives LT because 2 > 1, so lt(2, 1) is true and lt(1, 2) is false.
  static Ordering compare(int a, int b) {
    log.emplace_back(a, b);
    return a > b ? base::LT : (a < b ? base::GT : base::EQ);
  }
};

TEST(Ord, OrdFromCompareDerivesEveryOperation) {
  Reversed::log.clear();
  EXPECT_TRUE(Reversed::lt(2, 1));
  EXPECT_FALSE(Reversed::lt(1, 2));
  EXPECT_TRUE(Reversed::le(2, 2));
  EXPECT_TRUE(Reversed::gt(1, 2));
  EXPECT_TRUE(Reversed::ge(1, 1));
  // The left operand of && is evaluated first, so ge(2, 3) still calls compare; lt, lt, le, gt, ge
  // and ge make the six logged calls.
  EXPECT_FALSE(Reversed::ge(2, 3) && false);
  EXPECT_EQ(Reversed::log.size(), 6u);
  EXPECT_EQ(Reversed::log.front(), (std::pair<int, int>(2, 1)));
  // compare(1, 5) is GT in the reversed order, so 1 counts as the larger: min picks 5 and max
  // picks 1.
  EXPECT_EQ(Reversed::min(1, 5), 5);  // the smaller in the reversed order
  EXPECT_EQ(Reversed::max(1, 5), 1);
  int x = 3, y = 3;
  // With equal values, min still returns the first reference and max the second, just as the
  // default policy does.
  EXPECT_EQ(&Reversed::min(x, y), &x);
  EXPECT_EQ(&Reversed::max(x, y), &y);
  static_assert(base::Ordered<Reversed, int>);
}

}  // namespace
