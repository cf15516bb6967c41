/*
 * Checks NonEmpty, a sequence with at least one element that is read as a head and a tail. The
 * tests cover building one from a single value, from a head and tail, from a brace list or from a
 * vector, and reading it back by iterating or as a vector. They also check that rnf forces lazy
 * elements, that empty input throws a zelbase::Error, that comparison is lexicographic, and how
 * show writes it with precedence brackets. A last test checks that a NonEmpty left by a move still
 * has its elements.
 */
#include "zelbase/NonEmpty.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using zelbase::NonEmpty;

TEST(NonEmpty, Construction) {
  // With a single element, head and last are the same value and the tail is empty.
  NonEmpty<int> one(7);
  EXPECT_EQ(one.head(), 7);
  EXPECT_EQ(one.last(), 7);
  EXPECT_TRUE(one.tail().empty());
  EXPECT_EQ(one.size(), 1u);

  // The head is given on its own and the tail as a list, so the size is 1 plus the length of the
  // tail.
  NonEmpty<int> three(1, {2, 3});
  EXPECT_EQ(three.head(), 1);
  EXPECT_EQ(three.last(), 3);
  EXPECT_EQ(three.tail(), (std::vector<int>{2, 3}));
  EXPECT_EQ(three.toList(), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(three.size(), 3u);
  // A brace list of three equals the head-and-tail form, and fromList on {4, 5} splits into head 4
  // and tail {5}.
  EXPECT_EQ(three, (NonEmpty<int>{1, 2, 3}));
  EXPECT_EQ(NonEmpty<int>::fromList({4, 5}), (NonEmpty<int>(4, {5})));

  std::vector<int> seen;
  for (int x : three) seen.push_back(x);
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
  // Calling toList on an rvalue still yields all three elements in order.
  EXPECT_EQ(std::move(three).toList(), (std::vector<int>{1, 2, 3}));
}

TEST(NonEmpty, RnfForcesEveryElement) {
  int computed = 0;
  // Each cell defers its value, so building xs runs no thunk and computed stays 0 until something
  // forces them.
  auto cell = [&](int v) {
    return zelbase::Lazy<int>::defer([&computed, v] {
      ++computed;
      return v;
    });
  };
  NonEmpty<zelbase::Lazy<int>> xs(cell(1), {cell(2), cell(3)});
  EXPECT_EQ(computed, 0);
  // rnf must force the head and both tail cells, which brings computed from 0 to 3.
  zelbase::rnf(xs);
  EXPECT_EQ(computed, 3);
}

TEST(NonEmpty, EmptyListIsRejected) {
  // The unary + turns each captureless lambda into a plain function pointer, so both share one
  // type inside the braced list. Both empty forms, fromList of {} and the empty brace list, must
  // throw with the same message.
  for (auto make : {+[] { (void)NonEmpty<int>::fromList({}); }, +[] { (void)NonEmpty<std::string>{}; }}) {
    try {
      make();
      // This line runs only if make returned without throwing.
      ADD_FAILURE() << "no error";
    } catch (const zelbase::Error& e) {
      EXPECT_EQ(std::string(e.what()), "NonEmpty.fromList: empty list");
    }
  }
}

TEST(NonEmpty, EqualityAndOrderingAreLexicographic) {
  using N = NonEmpty<int>;
  struct Case {
    N a, b;
    std::strong_ordering r;
  };
  // A shorter prefix is less, so {1} is below {1,0}. The first differing element decides whatever
  // the lengths, so {2} is above {1,9,9}.
  std::vector<Case> cases{{N{1}, N{1}, std::strong_ordering::equal},
                          {N{1}, N{1, 0}, std::strong_ordering::less},
                          {N{1, 2}, N{1, 3}, std::strong_ordering::less},
                          {N{2}, N{1, 9, 9}, std::strong_ordering::greater},
                          {N{1, 2, 3}, N{1, 2, 3}, std::strong_ordering::equal}};
  for (const auto& c : cases) {
    EXPECT_EQ(c.a <=> c.b, c.r);
    // Swapping the operands must reverse the result: 0 <=> less gives greater.
    EXPECT_EQ(c.b <=> c.a, 0 <=> (c.a <=> c.b));
    EXPECT_EQ(c.a == c.b, c.r == 0);
  }
}

TEST(NonEmpty, Show) {
  struct Case {
    int d;
    NonEmpty<int> x;
    std::string text;
  };
  // d is the surrounding precedence. ":|" is bracketed at d 6 and 11 but not at d 5 or 0, so
  // brackets appear once d exceeds 5. A negative head like -1 stays unbracketed at d 0.
  for (const auto& c : {Case{0, NonEmpty<int>{1, 2, 3}, "1 :| [2,3]"}, Case{0, NonEmpty<int>{5}, "5 :| []"},
                        Case{5, NonEmpty<int>{1, 2}, "1 :| [2]"}, Case{6, NonEmpty<int>{1, 2}, "(1 :| [2])"},
                        Case{11, NonEmpty<int>{1}, "(1 :| [])"}, Case{0, NonEmpty<int>{-1, -2}, "-1 :| [-2]"}}) {
    std::string out;
    zelbase::showsPrec(c.d, c.x, out);
    EXPECT_EQ(out, c.text) << c.d;
  }
  // A char head is shown quoted, and a char tail is shown as a string literal, not a list.
  EXPECT_EQ(zelbase::show(NonEmpty<char>{'a', 'b'}), "'a' :| \"b\"");
  // A nested NonEmpty in head position is bracketed, while the same type inside the tail list is
  // not.
  EXPECT_EQ(zelbase::show(NonEmpty<NonEmpty<int>>{NonEmpty<int>{1}, NonEmpty<int>{2, 3}}), "(1 :| []) :| [2 :| [3]]");
  // Just is applied, so its argument shows bracketed.
  EXPECT_EQ(zelbase::show(std::optional<NonEmpty<int>>(NonEmpty<int>{1, 2})), "Just (1 :| [2])");
  EXPECT_EQ(zelbase::show(std::vector<NonEmpty<int>>{NonEmpty<int>{1}, NonEmpty<int>{2}}), "[1 :| [],2 :| []]");
}

}  // namespace

namespace {

// Moving from a NonEmpty leaves one that still has a head (a null read before the fix).
TEST(NonEmpty, MovedFromStaysNonEmpty) {
  NonEmpty<std::string> a{"x", "y"};
  NonEmpty<std::string> b(std::move(a));
  EXPECT_EQ(a.head(), "x");  // NOLINT(bugprone-use-after-move): a moved-from NonEmpty is valid
  EXPECT_EQ(a.last(), "y");
  EXPECT_EQ(b.size(), 2u);
  NonEmpty<std::string> c{"z"};
  // Move assignment must also leave b with at least one element and a non-empty head.
  c = std::move(b);
  EXPECT_EQ(c.head(), "x");
  EXPECT_GE(b.size(), 1u);  // NOLINT(bugprone-use-after-move)
  EXPECT_FALSE(b.head().empty());
  std::vector<std::string> list = std::move(c).toList();
  EXPECT_EQ(list.size(), 2u);
  // Converting c as an rvalue to a list still leaves c with its head "x".
  EXPECT_EQ(c.head(), "x");  // NOLINT(bugprone-use-after-move)
}

}  // namespace
