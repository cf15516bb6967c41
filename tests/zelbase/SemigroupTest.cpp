/*
 * Tests the semigroup and monoid operations by checking their results on Ordering, standard
 * containers, the wrapper types and two local types. Shape and Tally get their Semigroup
 * specializations below. Shape also gets a Monoid identity, so sconcat, mconcat and stimes on them
 * use the library defaults. Each local append bumps a global counter, and a test that measures a
 * count must reset that counter first. Error cases are checked by their exact message through
 * expectSemigroupError.
 */
#include "zelbase/Semigroup.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using zelbase::EQ;
using zelbase::GT;
using zelbase::LT;

// A semigroup that records how its values were combined: "(a b)". It defines append
// alone, so every other operation comes from the defaults.
struct Shape {
  // The whole combination tree as text, so two results are equal only if they were grouped the
  // same way.
  std::string text;
  friend bool operator==(const Shape&, const Shape&) = default;
};
int shapeAppends = 0;

// Counts its combinations; the value is the (wrapping) number of repetitions.
struct Tally {
  // Unsigned, so sums wrap modulo 2^64 instead of overflowing.
  std::uint64_t n;
  friend bool operator==(const Tally&, const Tally&) = default;
};
// Reset by StimesRepeatedSquaring before each count; it is read afterwards as the number of
// appends one stimes call made.
int tallyAppends = 0;

}  // namespace

template <>
struct zelbase::Semigroup<Tally> {
  // Addition is associative, so n equals the repetition count however stimes groups the calls;
  // only the counter shows how many calls were made.
  static Tally append(const Tally& a, const Tally& b) {
    ++tallyAppends;
    return {a.n + b.n};
  }
};

template <>
struct zelbase::Semigroup<Shape> {
  // Renders the grouping: append({"a"}, {"b"}) gives "(a b)", and appending {"c"} to that gives
  // "((a b) c)".
  static Shape append(const Shape& a, const Shape& b) {
    ++shapeAppends;
    std::string t = "(";
    t += a.text;
    t += ' ';
    t += b.text;
    t += ')';
    return {t};
  }
};
template <>
struct zelbase::Monoid<Shape> {
  // A visible marker "e" shows where mconcat puts the identity.
  static Shape mempty() { return {"e"}; }
};

namespace {

// Passes only when f throws a zelbase::Error with exactly this message. A normal return is
// recorded as a failure, and other exception types propagate to gtest.
void expectSemigroupError(const std::string& message, auto&& f) {
  try {
    f();
    ADD_FAILURE() << "no error, expected: " << message;
  } catch (const zelbase::Error& e) {
    EXPECT_EQ(std::string(e.what()), message);
  }
}

// Ordering appends to its left operand unless that is EQ, in which case it takes the right one.
// The nine cases cover every pair.
TEST(Semigroup, OrderingTable) {
  struct Case {
    zelbase::Ordering a, b, r;
  };
  for (auto c : {Case{LT, LT, LT}, Case{LT, EQ, LT}, Case{LT, GT, LT}, Case{EQ, LT, LT}, Case{EQ, EQ, EQ},
                 Case{EQ, GT, GT}, Case{GT, LT, GT}, Case{GT, EQ, GT}, Case{GT, GT, GT}}) {
    EXPECT_EQ(zelbase::append(c.a, c.b), c.r) << zelbase::orderingName(c.a) << " " << zelbase::orderingName(c.b);
  }
  EXPECT_EQ(zelbase::mempty<zelbase::Ordering>(), EQ);
  // mconcat yields the first non-EQ element (GT here); an empty list gives mempty, EQ.
  EXPECT_EQ(zelbase::mconcat(std::vector<zelbase::Ordering>{EQ, EQ, GT, LT}), GT);
  EXPECT_EQ(zelbase::mconcat(std::vector<zelbase::Ordering>{}), EQ);
}

TEST(Semigroup, StandardTypes) {
  // Strings and vectors concatenate, and empty ones act as the identity.
  EXPECT_EQ(zelbase::append(std::string("ab"), std::string("cd")), "abcd");
  EXPECT_EQ(zelbase::mempty<std::string>(), "");
  EXPECT_EQ(zelbase::mconcat(std::vector<std::string>{"a", "", "bc", "d"}), "abcd");
  EXPECT_EQ(zelbase::append(std::vector<int>{1}, std::vector<int>{2, 3}), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(zelbase::mconcat({std::vector<int>{1}, std::vector<int>{}, std::vector<int>{2, 3}}), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(zelbase::append(zelbase::unit, zelbase::unit), zelbase::unit);
  EXPECT_EQ(zelbase::mempty<zelbase::Unit>(), zelbase::unit);

  using OS = std::optional<std::string>;
  // An empty optional is the identity; two present values append their contents, so "x" and "y"
  // give "xy".
  EXPECT_EQ(zelbase::append(OS(), OS("x")), OS("x"));
  EXPECT_EQ(zelbase::append(OS("x"), OS()), OS("x"));
  EXPECT_EQ(zelbase::append(OS("x"), OS("y")), OS("xy"));
  EXPECT_EQ(zelbase::append(OS(), OS()), OS());
  EXPECT_EQ(zelbase::mempty<OS>(), OS());
  EXPECT_EQ(zelbase::mconcat(std::vector<OS>{OS(), OS("a"), OS(), OS("b")}), OS("ab"));

  using P = std::pair<std::string, zelbase::Sum<int>>;
  // Pairs and tuples combine componentwise: ("a"+"b", 1+2). Their mempty is the tuple of each
  // member's mempty, e.g. ("", EQ, 1).
  EXPECT_EQ(zelbase::append(P{"a", {1}}, P{"b", {2}}), (P{"ab", {3}}));
  EXPECT_EQ(zelbase::mempty<P>(), (P{"", {0}}));
  using T = std::tuple<std::string, zelbase::Ordering, zelbase::Product<int>>;
  EXPECT_EQ(zelbase::append(T{"a", EQ, {2}}, T{"b", GT, {5}}), (T{"ab", GT, {10}}));
  EXPECT_EQ(zelbase::mempty<T>(), (T{"", EQ, {1}}));
}

TEST(Semigroup, Wrappers) {
  EXPECT_EQ(zelbase::append(zelbase::Sum{2}, zelbase::Sum{5}), zelbase::Sum{7});
  EXPECT_EQ(zelbase::append(zelbase::Product{2}, zelbase::Product{5}), zelbase::Product{10});
  EXPECT_EQ(zelbase::append(zelbase::Min{2}, zelbase::Min{5}), zelbase::Min{2});
  EXPECT_EQ(zelbase::append(zelbase::Max{2}, zelbase::Max{5}), zelbase::Max{5});
  EXPECT_EQ(zelbase::append(zelbase::First{2}, zelbase::First{5}), zelbase::First{2});
  EXPECT_EQ(zelbase::append(zelbase::Last{2}, zelbase::Last{5}), zelbase::Last{5});
  EXPECT_EQ(zelbase::mconcat(std::vector<zelbase::Sum<int>>{{1}, {2}, {3}}), zelbase::Sum{6});
  EXPECT_EQ(zelbase::mconcat(std::vector<zelbase::Product<int>>{}), zelbase::Product{1});
  // The identities are the bounds: Min starts at the largest int, and Max<double> at lowest(),
  // which is the most negative double.
  EXPECT_EQ(zelbase::mempty<zelbase::Min<int>>(), zelbase::Min{std::numeric_limits<int>::max()});
  EXPECT_EQ(zelbase::mempty<zelbase::Max<double>>(), zelbase::Max{std::numeric_limits<double>::lowest()});
  EXPECT_EQ(zelbase::mconcat(std::vector<zelbase::Max<int>>{{3}, {-1}, {9}, {2}}), zelbase::Max{9});
  // sconcat takes a NonEmpty, so First and Last need no identity.
  EXPECT_EQ(zelbase::sconcat(zelbase::NonEmpty<zelbase::First<char>>{{'a'}, {'b'}, {'c'}}), zelbase::First{'a'});
  EXPECT_EQ(zelbase::sconcat(zelbase::NonEmpty<zelbase::Last<char>>{{'a'}, {'b'}, {'c'}}), zelbase::Last{'c'});

  struct BoolCase {
    bool a, b, all, any;
  };
  for (auto c : {BoolCase{false, false, false, false}, BoolCase{false, true, false, true},
                 BoolCase{true, false, false, true}, BoolCase{true, true, true, true}}) {
    // All is conjunction and Any is disjunction, checked over all four input pairs.
    EXPECT_EQ(zelbase::append(zelbase::All{c.a}, zelbase::All{c.b}).value, c.all);
    EXPECT_EQ(zelbase::append(zelbase::Any{c.a}, zelbase::Any{c.b}).value, c.any);
  }
  // Empty mconcat gives each one's identity: true for All, false for Any.
  EXPECT_TRUE(zelbase::mconcat(std::vector<zelbase::All>{}).value);
  EXPECT_FALSE(zelbase::mconcat(std::vector<zelbase::Any>{}).value);

  // Endo: append(f, g) applies g first.
  zelbase::Endo<int> addOne{[](int x) { return x + 1; }};
  zelbase::Endo<int> twice{[](int x) { return x * 2; }};
  // addOne(twice(5)) = 11, while twice(addOne(5)) = 12.
  EXPECT_EQ(zelbase::append(addOne, twice)(5), 11);
  EXPECT_EQ(zelbase::append(twice, addOne)(5), 12);
  EXPECT_EQ(zelbase::mempty<zelbase::Endo<int>>()(5), 5);
  // Applied right to left: twice(1)=2, addOne gives 3, twice gives 6.
  EXPECT_EQ(zelbase::mconcat(std::vector<zelbase::Endo<int>>{twice, addOne, twice})(1), 6);

  // Integer sums and products wrap around instead of overflowing.
  EXPECT_EQ(zelbase::append(zelbase::Sum{std::numeric_limits<int>::max()}, zelbase::Sum{1}),
            zelbase::Sum{std::numeric_limits<int>::min()});
  // 2^62 * 4 = 2^64, which wraps to 0 in 64 bits.
  EXPECT_EQ(zelbase::append(zelbase::Product<std::int64_t>{std::int64_t(1) << 62}, zelbase::Product<std::int64_t>{4}),
            zelbase::Product<std::int64_t>{0});
  // 65535 is -1 modulo 65536, so its square wraps to 1.
  EXPECT_EQ(zelbase::append(zelbase::Product<unsigned short>{65535}, zelbase::Product<unsigned short>{65535}),
            zelbase::Product<unsigned short>{1});
}

// sconcat and mconcat fold to the right, and mconcat places mempty innermost at the end.
TEST(Semigroup, DefaultsNestToTheRight) {
  Shape a{"a"}, b{"b"}, c{"c"}, d{"d"};
  EXPECT_EQ(zelbase::sconcat(zelbase::NonEmpty<Shape>{a}), a);
  EXPECT_EQ(zelbase::sconcat(zelbase::NonEmpty<Shape>{a, b, c, d}), (Shape{"(a (b (c d)))"}));
  EXPECT_EQ(zelbase::mconcat(std::vector<Shape>{a, b, c}), (Shape{"(a (b (c e)))"}));
  EXPECT_EQ(zelbase::mconcat(std::vector<Shape>{}), (Shape{"e"}));
}

TEST(Semigroup, StimesRepeatedSquaring) {
  // Each count from 1 to 40 is checked against plain repetition, covering every bit pattern up to
  // six bits.
  for (int n = 1; n <= 40; ++n) {
    std::string expected;
    for (int i = 0; i < n; ++i) expected += "ab";
    EXPECT_EQ(zelbase::stimes(n, std::string("ab")), expected) << n;
    EXPECT_EQ(zelbase::stimes(static_cast<std::int64_t>(n), zelbase::Sum{3}), zelbase::Sum{3 * n});
  }
  // About two combinations per bit of the count.
  for (std::int64_t n : {std::int64_t(1), std::int64_t(2), std::int64_t(3), std::int64_t(1000), std::int64_t(1) << 40,
                         std::numeric_limits<std::int64_t>::max()}) {
    // The counter is reset per count so that the bound below measures this call alone.
    tallyAppends = 0;
    EXPECT_EQ(zelbase::stimes(n, Tally{1}), Tally{static_cast<std::uint64_t>(n)});
    EXPECT_LE(tallyAppends, 2 * 64) << n;
  }
  // Holds the last count, int64 max: its 63 set bits need 62 squarings to reach the top bit and 62
  // appends to gather the others.
  EXPECT_EQ(tallyAppends, 2 * 62);  // the largest count: 62 squarings and 62 collections
  EXPECT_EQ(zelbase::stimes(std::numeric_limits<std::int64_t>::max(), zelbase::Sum<std::int64_t>{1}),
            zelbase::Sum<std::int64_t>{std::numeric_limits<std::int64_t>::max()});
  // Max is idempotent, so even the largest count returns the value itself.
  EXPECT_EQ(zelbase::stimes(std::numeric_limits<std::int64_t>::max(), zelbase::Max{4}), zelbase::Max{4});
  EXPECT_EQ(zelbase::stimes(1, Shape{"x"}), (Shape{"x"}));
  // Unsigned counts are accepted. Four copies take two squarings, which shows as ((x x) (x x))
  // rather than a right-nested chain.
  EXPECT_EQ(zelbase::stimes(4u, Shape{"x"}), (Shape{"((x x) (x x))"}));

  // Zero, negatives and int's minimum are all rejected, both for a type with its own stimes path
  // (string) and for one using the defaults (Shape).
  for (int n : {0, -1, -1000, std::numeric_limits<int>::min()}) {
    expectSemigroupError("stimes: positive multiplier expected", [&] { (void)zelbase::stimes(n, std::string("ab")); });
    expectSemigroupError("stimes: positive multiplier expected", [&] { (void)zelbase::stimes(n, Shape{"x"}); });
  }
}

TEST(Semigroup, IdempotentRepetition) {
  // Any positive count returns the value unchanged without combining, even int64 max; nonpositive
  // counts get the same message as stimes.
  EXPECT_EQ(zelbase::stimesIdempotent(1, std::string("ab")), "ab");
  EXPECT_EQ(zelbase::stimesIdempotent(std::numeric_limits<std::int64_t>::max(), std::string("ab")), "ab");
  for (int n : {0, -1, std::numeric_limits<int>::min()})
    expectSemigroupError("stimes: positive multiplier expected", [&] { (void)zelbase::stimesIdempotent(n, std::string("ab")); });

  // A count of zero gives mempty, "" or Shape's "e"; only negatives raise, with their own message.
  EXPECT_EQ(zelbase::stimesIdempotentMonoid(0, std::string("ab")), "");
  EXPECT_EQ(zelbase::stimesIdempotentMonoid(1, std::string("ab")), "ab");
  EXPECT_EQ(zelbase::stimesIdempotentMonoid(7, std::string("ab")), "ab");
  EXPECT_EQ(zelbase::stimesIdempotentMonoid(0, Shape{"x"}), (Shape{"e"}));
  for (int n : {-1, std::numeric_limits<int>::min()})
    expectSemigroupError("stimesIdempotentMonoid: negative multiplier",
                         [&] { (void)zelbase::stimesIdempotentMonoid(n, std::string("ab")); });
}

}  // namespace
