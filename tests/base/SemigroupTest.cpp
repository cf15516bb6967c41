/*
 * Checks the Semigroup and Monoid policies, the free functions append, mempty, sconcat, mconcat,
 * stimes and its idempotent variants, and the wrapper types. Shape defines append alone, plus
 * mempty, and writes every combination as nested text, so the exact grouping chosen by the
 * defaults can be read off its result. Tally counts append calls, so the tests can bound how many
 * combinations stimes performs. expectError checks that invalid multipliers raise base::Error with
 * an exact message.
 */
#include "base/Semigroup.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using base::EQ;
using base::GT;
using base::LT;

// A semigroup that records how its values were combined: "(a b)". It defines append
// alone, so every other operation comes from the defaults.
struct Shape {
  // The combined form, e.g. "(a b)" after appending "a" and "b".
  std::string text;
  friend bool operator==(const Shape&, const Shape&) = default;
};
int shapeAppends = 0;

// Counts its combinations; the value is the (wrapping) number of repetitions.
struct Tally {
  std::uint64_t n;
  friend bool operator==(const Tally&, const Tally&) = default;
};
// Reset before each stimes call so that the loop can measure that call's appends alone.
int tallyAppends = 0;

}  // namespace

template <>
struct base::Semigroup<Tally> {
  // Unsigned addition, so counts near the top of uint64_t wrap rather than overflow.
  static Tally append(const Tally& a, const Tally& b) {
    ++tallyAppends;
    return {a.n + b.n};
  }
};

template <>
struct base::Semigroup<Shape> {
  // Each append wraps both operands in one pair of parentheses, so a result such as "(a (b c))"
  // records the exact grouping.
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
struct base::Monoid<Shape> {
  // "e" marks where the identity element lands in mconcat's result.
  static Shape mempty() { return {"e"}; }
};

namespace {

// Runs f and expects a base::Error with exactly this message; if f returns normally, a failure is
// recorded, and any other exception type is not caught here.
void expectError(const std::string& message, auto&& f) {
  try {
    f();
    ADD_FAILURE() << "no error, expected: " << message;
  } catch (const base::Error& e) {
    EXPECT_EQ(std::string(e.what()), message);
  }
}

// Appending Orderings keeps the first non-EQ value, e.g. (EQ, GT) gives GT; mconcat of {EQ, EQ,
// GT, LT} therefore gives GT, and the empty list gives the identity EQ.
TEST(Semigroup, OrderingTable) {
  struct Case {
    base::Ordering a, b, r;
  };
  for (auto c : {Case{LT, LT, LT}, Case{LT, EQ, LT}, Case{LT, GT, LT}, Case{EQ, LT, LT}, Case{EQ, EQ, EQ},
                 Case{EQ, GT, GT}, Case{GT, LT, GT}, Case{GT, EQ, GT}, Case{GT, GT, GT}}) {
    EXPECT_EQ(base::append(c.a, c.b), c.r) << base::orderingName(c.a) << " " << base::orderingName(c.b);
  }
  EXPECT_EQ(base::mempty<base::Ordering>(), EQ);
  EXPECT_EQ(base::mconcat(std::vector<base::Ordering>{EQ, EQ, GT, LT}), GT);
  EXPECT_EQ(base::mconcat(std::vector<base::Ordering>{}), EQ);
}

// std::optional treats an empty value as the identity and appends the contents of two full ones;
// pairs and tuples combine component by component, and their mempty is built from each component's
// own identity (Product's is 1).
TEST(Semigroup, StandardTypes) {
  EXPECT_EQ(base::append(std::string("ab"), std::string("cd")), "abcd");
  EXPECT_EQ(base::mempty<std::string>(), "");
  EXPECT_EQ(base::mconcat(std::vector<std::string>{"a", "", "bc", "d"}), "abcd");
  EXPECT_EQ(base::append(std::vector<int>{1}, std::vector<int>{2, 3}), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(base::mconcat({std::vector<int>{1}, std::vector<int>{}, std::vector<int>{2, 3}}), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(base::append(base::unit, base::unit), base::unit);
  EXPECT_EQ(base::mempty<base::Unit>(), base::unit);

  using OS = std::optional<std::string>;
  EXPECT_EQ(base::append(OS(), OS("x")), OS("x"));
  EXPECT_EQ(base::append(OS("x"), OS()), OS("x"));
  EXPECT_EQ(base::append(OS("x"), OS("y")), OS("xy"));
  EXPECT_EQ(base::append(OS(), OS()), OS());
  EXPECT_EQ(base::mempty<OS>(), OS());
  EXPECT_EQ(base::mconcat(std::vector<OS>{OS(), OS("a"), OS(), OS("b")}), OS("ab"));

  using P = std::pair<std::string, base::Sum<int>>;
  EXPECT_EQ(base::append(P{"a", {1}}, P{"b", {2}}), (P{"ab", {3}}));
  EXPECT_EQ(base::mempty<P>(), (P{"", {0}}));
  using T = std::tuple<std::string, base::Ordering, base::Product<int>>;
  EXPECT_EQ(base::append(T{"a", EQ, {2}}, T{"b", GT, {5}}), (T{"ab", GT, {10}}));
  EXPECT_EQ(base::mempty<T>(), (T{"", EQ, {1}}));
}

TEST(Semigroup, Wrappers) {
  EXPECT_EQ(base::append(base::Sum{2}, base::Sum{5}), base::Sum{7});
  EXPECT_EQ(base::append(base::Product{2}, base::Product{5}), base::Product{10});
  EXPECT_EQ(base::append(base::Min{2}, base::Min{5}), base::Min{2});
  EXPECT_EQ(base::append(base::Max{2}, base::Max{5}), base::Max{5});
  EXPECT_EQ(base::append(base::First{2}, base::First{5}), base::First{2});
  EXPECT_EQ(base::append(base::Last{2}, base::Last{5}), base::Last{5});
  EXPECT_EQ(base::mconcat(std::vector<base::Sum<int>>{{1}, {2}, {3}}), base::Sum{6});
  EXPECT_EQ(base::mconcat(std::vector<base::Product<int>>{}), base::Product{1});
  // The identities are the extreme values: Min starts at the largest int and Max at the lowest
  // double, so any real value replaces them.
  EXPECT_EQ(base::mempty<base::Min<int>>(), base::Min{std::numeric_limits<int>::max()});
  EXPECT_EQ(base::mempty<base::Max<double>>(), base::Max{std::numeric_limits<double>::lowest()});
  EXPECT_EQ(base::mconcat(std::vector<base::Max<int>>{{3}, {-1}, {9}, {2}}), base::Max{9});
  EXPECT_EQ(base::sconcat(base::NonEmpty<base::First<char>>{{'a'}, {'b'}, {'c'}}), base::First{'a'});
  EXPECT_EQ(base::sconcat(base::NonEmpty<base::Last<char>>{{'a'}, {'b'}, {'c'}}), base::Last{'c'});

  struct BoolCase {
    bool a, b, all, any;
  };
  for (auto c : {BoolCase{false, false, false, false}, BoolCase{false, true, false, true},
                 BoolCase{true, false, false, true}, BoolCase{true, true, true, true}}) {
    EXPECT_EQ(base::append(base::All{c.a}, base::All{c.b}).value, c.all);
    EXPECT_EQ(base::append(base::Any{c.a}, base::Any{c.b}).value, c.any);
  }
  EXPECT_TRUE(base::mconcat(std::vector<base::All>{}).value);
  EXPECT_FALSE(base::mconcat(std::vector<base::Any>{}).value);

  // Endo: append(f, g) applies g first.
  base::Endo<int> addOne{[](int x) { return x + 1; }};
  base::Endo<int> twice{[](int x) { return x * 2; }};
  // append(f, g) applies g first, so append(addOne, twice)(5) = addOne(twice(5)) = 11.
  EXPECT_EQ(base::append(addOne, twice)(5), 11);
  EXPECT_EQ(base::append(twice, addOne)(5), 12);
  EXPECT_EQ(base::mempty<base::Endo<int>>()(5), 5);
  // Applied to 1: twice(addOne(twice(1))) = twice(addOne(2)) = twice(3) = 6.
  EXPECT_EQ(base::mconcat(std::vector<base::Endo<int>>{twice, addOne, twice})(1), 6);

  // Integer sums and products wrap around instead of overflowing.
  EXPECT_EQ(base::append(base::Sum{std::numeric_limits<int>::max()}, base::Sum{1}),
            base::Sum{std::numeric_limits<int>::min()});
  // 2^62 * 4 = 2^64, which wraps to 0 in 64 bits.
  EXPECT_EQ(base::append(base::Product<std::int64_t>{std::int64_t(1) << 62}, base::Product<std::int64_t>{4}),
            base::Product<std::int64_t>{0});
  // 65535 is -1 modulo 2^16, so its square wraps to 1.
  EXPECT_EQ(base::append(base::Product<unsigned short>{65535}, base::Product<unsigned short>{65535}),
            base::Product<unsigned short>{1});
}

// sconcat groups to the right, giving (a (b (c d))), and mconcat appends mempty at the right end,
// so the identity shows as the last "e".
TEST(Semigroup, DefaultsNestToTheRight) {
  Shape a{"a"}, b{"b"}, c{"c"}, d{"d"};
  EXPECT_EQ(base::sconcat(base::NonEmpty<Shape>{a}), a);
  EXPECT_EQ(base::sconcat(base::NonEmpty<Shape>{a, b, c, d}), (Shape{"(a (b (c d)))"}));
  EXPECT_EQ(base::mconcat(std::vector<Shape>{a, b, c}), (Shape{"(a (b (c e)))"}));
  EXPECT_EQ(base::mconcat(std::vector<Shape>{}), (Shape{"e"}));
}

TEST(Semigroup, StimesRepeatedSquaring) {
  for (int n = 1; n <= 40; ++n) {
    std::string expected;
    for (int i = 0; i < n; ++i) expected += "ab";
    // Every count from 1 to 40 is checked, so each bit pattern of a small count meets the squaring
    // path.
    EXPECT_EQ(base::stimes(n, std::string("ab")), expected) << n;
    EXPECT_EQ(base::stimes(static_cast<std::int64_t>(n), base::Sum{3}), base::Sum{3 * n});
  }
  // About two combinations per bit of the count.
  for (std::int64_t n : {std::int64_t(1), std::int64_t(2), std::int64_t(3), std::int64_t(1000), std::int64_t(1) << 40,
                         std::numeric_limits<std::int64_t>::max()}) {
    tallyAppends = 0;
    EXPECT_EQ(base::stimes(n, Tally{1}), Tally{static_cast<std::uint64_t>(n)});
    // The bound allows two appends per bit of a 64-bit count: one to square, one to gather a set
    // bit.
    EXPECT_LE(tallyAppends, 2 * 64) << n;
  }
  EXPECT_EQ(tallyAppends, 2 * 62);  // the largest count: 62 squarings and 62 collections
  // Squaring a Sum of 1 up to the largest int64_t reaches that value exactly, with no step passing
  // it.
  EXPECT_EQ(base::stimes(std::numeric_limits<std::int64_t>::max(), base::Sum<std::int64_t>{1}),
            base::Sum<std::int64_t>{std::numeric_limits<std::int64_t>::max()});
  // Max is idempotent, so any count leaves 4 unchanged.
  EXPECT_EQ(base::stimes(std::numeric_limits<std::int64_t>::max(), base::Max{4}), base::Max{4});
  EXPECT_EQ(base::stimes(1, Shape{"x"}), (Shape{"x"}));
  // Four copies come from squaring twice: x, then (x x), then ((x x) (x x)). That takes two
  // appends rather than three, and an unsigned count is accepted too.
  EXPECT_EQ(base::stimes(4u, Shape{"x"}), (Shape{"((x x) (x x))"}));

  // Zero, negative counts and the smallest int all raise the same error, both for std::string and
  // for Shape, which relies on the default stimes.
  for (int n : {0, -1, -1000, std::numeric_limits<int>::min()}) {
    expectError("stimes: positive multiplier expected", [&] { (void)base::stimes(n, std::string("ab")); });
    expectError("stimes: positive multiplier expected", [&] { (void)base::stimes(n, Shape{"x"}); });
  }
}

// stimesIdempotent returns the value unchanged for any positive count. stimesIdempotentMonoid also
// accepts 0 and returns mempty, e.g. "e" for Shape, and it raises its own message for negative
// counts.
TEST(Semigroup, IdempotentRepetition) {
  EXPECT_EQ(base::stimesIdempotent(1, std::string("ab")), "ab");
  EXPECT_EQ(base::stimesIdempotent(std::numeric_limits<std::int64_t>::max(), std::string("ab")), "ab");
  for (int n : {0, -1, std::numeric_limits<int>::min()})
    expectError("stimes: positive multiplier expected", [&] { (void)base::stimesIdempotent(n, std::string("ab")); });

  EXPECT_EQ(base::stimesIdempotentMonoid(0, std::string("ab")), "");
  EXPECT_EQ(base::stimesIdempotentMonoid(1, std::string("ab")), "ab");
  EXPECT_EQ(base::stimesIdempotentMonoid(7, std::string("ab")), "ab");
  EXPECT_EQ(base::stimesIdempotentMonoid(0, Shape{"x"}), (Shape{"e"}));
  for (int n : {-1, std::numeric_limits<int>::min()})
    expectError("stimesIdempotentMonoid: negative multiplier",
                [&] { (void)base::stimesIdempotentMonoid(n, std::string("ab")); });
}

}  // namespace
