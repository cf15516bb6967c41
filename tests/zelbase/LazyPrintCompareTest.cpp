// Printing and comparing deferred values: a Lazy<T> prints the text form of its value and
// compares by its value, against a T or another Lazy<T>, reading (computing) what it needs;
// a computation that fails raises its error there; the operators exist only where T has them.
#include <gtest/gtest.h>

#include <compare>
#include <limits>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "zelbase/Lazy.hpp"
#include "zelbase/Show.hpp"

namespace zelbase_LazyPrintCompareTest {

using zelbase::Lazy;

// Each concept probes whether an operator expression compiles, so the static_asserts below can
// check that a Lazy offers an operator exactly where its value type does.
template <class T>
concept HasEq = requires(const T& a, const T& b) { a == b; };
// Requires both operand orders and !=, so a Lazy must compare against a plain value from either
// side.
template <class T, class U>
concept HasEqWith = requires(const T& a, const U& b) {
  a == b;
  b == a;
  a != b;
};
// Both the spaceship and a derived < must compile; a type with only equality fails this.
template <class T>
concept HasThreeWay = requires(const T& a, const T& b) {
  a <=> b;
  a < b;
};
template <class T>
concept Printable = requires(std::ostream& os, const T& x) { os << x; };

// A value type with no comparison at all, so its Lazy must offer neither == nor <=>.
struct NoEquality {};
struct OnlyEquality {
  int x;
  bool operator==(const OnlyEquality&) const = default;
};

// Equality and ordering are granted separately: OnlyEquality's Lazy gets == and != but no
// ordering, and no text form either.
static_assert(!HasEq<Lazy<NoEquality>> && !HasThreeWay<Lazy<NoEquality>>);
static_assert(HasEq<Lazy<OnlyEquality>> && HasEqWith<Lazy<OnlyEquality>, OnlyEquality> &&
              !HasThreeWay<Lazy<OnlyEquality>>);
// Lazy<long> against int and Lazy<std::string> against const char* check that the other operand
// only needs to compare with T, not to be T.
static_assert(HasEqWith<Lazy<int>, int> && HasThreeWay<Lazy<int>> && HasEqWith<Lazy<long>, int>);
static_assert(HasEqWith<Lazy<std::string>, const char*> && HasThreeWay<Lazy<std::string>>);
static_assert(Printable<Lazy<int>> && Printable<Lazy<std::vector<std::string>>>);
static_assert(!Printable<Lazy<OnlyEquality>>);  // no text form

// Renders any value through operator<<, so printing can be compared with show().
template <class T>
std::string printed(const T& x) {
  std::ostringstream os;
  os << x;
  return os.str();
}

TEST(LazyPrint, WritesTheTextFormOfTheValueAsShowDoes) {
  const Lazy<int> negative = Lazy<int>::defer([] { return -3; });
  const Lazy<std::string> text = Lazy<std::string>::defer([] { return std::string("a\"b"); });
  const Lazy<std::vector<int>> list = std::vector<int>{1, 2};
  const Lazy<double> ready = 1.5;
  // A Lazy holding a Lazy prints the innermost value, -3, with no trace of either cell.
  const Lazy<Lazy<int>> nested = negative;
  const struct {
    std::string printed;
    std::string shown;
    const char* want;
  } cases[] = {
      {printed(negative), zelbase::show(negative), "-3"},
      {printed(text), zelbase::show(text), "\"a\\\"b\""},
      {printed(list), zelbase::show(list), "[1,2]"},
      {printed(ready), zelbase::show(ready), "1.5"},
      {printed(nested), zelbase::show(nested), "-3"},
  };
  // Every case must agree three ways: the stream output, show(), and the expected text.
  for (const auto& c : cases) {
    EXPECT_EQ(c.printed, c.want);
    EXPECT_EQ(c.shown, c.want);
  }
  // Inside another value a deferred one takes the precedence of its place.
  EXPECT_EQ(zelbase::show(std::optional<Lazy<int>>(negative)), "Just (-3)");
  // In a pair the -3 is written without parentheses, unlike inside Just, where it takes them.
  EXPECT_EQ(zelbase::show(std::pair<Lazy<int>, Lazy<std::string>>(negative, text)), "(-3,\"a\\\"b\")");
  // operator<< returns the stream, so writes after a Lazy continue on the same line.
  std::ostringstream chained;
  chained << negative << ' ' << text << '!';
  EXPECT_EQ(chained.str(), "-3 \"a\\\"b\"!");
}

TEST(LazyCompare, ComparesValuesAgainstValuesAndOtherCells) {
  int evaluations = 0;
  // Every cell made here bumps the shared counter when its computation runs, so the test can see
  // exactly when comparing forces a value.
  const auto counted = [&evaluations](int v) { return Lazy<int>::defer([&evaluations, v] { return ++evaluations, v; }); };
  const Lazy<int> two = counted(2);
  const Lazy<int> alsoTwo = counted(2);
  const Lazy<int> three = 3;
  // Building the cells computes nothing; only the first comparison below does.
  EXPECT_EQ(evaluations, 0);
  EXPECT_TRUE(two == alsoTwo);  // both computed
  EXPECT_EQ(evaluations, 2);
  EXPECT_TRUE(two == 2);
  EXPECT_TRUE(2 == two);
  EXPECT_TRUE(two != three);
  EXPECT_TRUE(two < three);
  EXPECT_TRUE(3 > two);
  EXPECT_TRUE(three >= 3);
  EXPECT_EQ(two <=> three, std::strong_ordering::less);
  EXPECT_EQ(three <=> 2, std::strong_ordering::greater);
  EXPECT_EQ(evaluations, 2);  // each cell computed once

  // Mixed and converted operands: a wider value type, a string against a literal.
  const Lazy<long> big = Lazy<long>::defer([] { return 5L; });
  EXPECT_TRUE(big == 5);
  EXPECT_TRUE(big < 6);
  const Lazy<std::string> s = Lazy<std::string>::defer([] { return std::string("b"); });
  EXPECT_TRUE(s == "b");
  EXPECT_TRUE("a" < s);
  EXPECT_TRUE(s < Lazy<std::string>(std::string("c")));
  // NaN's unordered result comes back through the Lazy, so <=> keeps T's partial ordering rather
  // than forcing a strong one.
  const Lazy<double> nan = Lazy<double>::defer([] { return std::numeric_limits<double>::quiet_NaN(); });
  EXPECT_EQ(nan <=> 1.0, std::partial_ordering::unordered);
  EXPECT_FALSE(nan == nan);
  const Lazy<OnlyEquality> e = OnlyEquality{1};
  EXPECT_TRUE(e == OnlyEquality{1});
  EXPECT_TRUE(e != Lazy<OnlyEquality>(OnlyEquality{2}));

  // The standard optional compares through them too.
  EXPECT_TRUE(std::optional<Lazy<int>>(two) == 2);
  // An empty optional compares unequal to 2 without reaching any Lazy.
  EXPECT_TRUE(std::optional<Lazy<int>>() != 2);
}

TEST(LazyPrintCompare, AFailingComputationRaisesItsErrorThere) {
  int runs = 0;
  // Every run throws, and a failed run stores nothing, so each later use starts the computation
  // again.
  const Lazy<int> bad = Lazy<int>::defer([&runs]() -> int {
    ++runs;
    throw std::runtime_error("no value here");
  });
  const Lazy<int> good = 1;
  // Returns the runtime_error's message, or a fixed text when the call raised nothing.
  const auto raises = [](auto&& use) {
    try {
      use();
    } catch (const std::runtime_error& e) {
      return std::string(e.what());
    }
    return std::string("nothing raised");
  };
  std::ostringstream os;
  // Seven uses follow, each running bad once, which gives the count of 7 checked below.
  EXPECT_EQ(raises([&] { os << bad; }), "no value here");
  EXPECT_EQ(os.str(), "");  // nothing written
  EXPECT_EQ(raises([&] { (void)zelbase::show(bad); }), "no value here");
  EXPECT_EQ(raises([&] { (void)(bad == 1); }), "no value here");
  EXPECT_EQ(raises([&] { (void)(1 == bad); }), "no value here");
  EXPECT_EQ(raises([&] { (void)(good == bad); }), "no value here");
  EXPECT_EQ(raises([&] { (void)(bad < good); }), "no value here");
  EXPECT_EQ(raises([&] { (void)(2 <=> bad); }), "no value here");
  EXPECT_EQ(runs, 7);  // each use runs the computation again, as reading does
  // The error leaves the stream as an exception and sets none of its state flags.
  EXPECT_TRUE(os.good());
}

}  // namespace zelbase_LazyPrintCompareTest
