/*
 * Tests zelbase::Array, an array indexed over inclusive int64 bounds (lo,hi). The tests cover
 * building one with listArray, the Array constructor and accumArray, access by index and by offset
 * with their exact error messages, and elements deferred until forced. They also cover equality,
 * copies sharing elements, shown text at several precedences and the state left after a move.
 * expectError compares each message in full, so a change in the wording of an error breaks these
 * tests.
 */
#include "zelbase/Array.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using zelbase::Array;
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

// Fails the test if f returns normally. Only zelbase::Error is caught and its what() compared; any
// other exception escapes and fails the test.
void expectError(const std::string& message, auto&& f) {
  try {
    f();
    ADD_FAILURE() << "no error, expected: " << message;
  } catch (const zelbase::Error& e) {
    EXPECT_EQ(std::string(e.what()), message);
  }
}

TEST(Array, ListArray) {
  // The bounds 5..7 hold three elements, so listArray takes 'a','b','c' from the string.
  auto a = zelbase::listArray(5, 7, std::string("abcdef"));  // extra elements are ignored
  EXPECT_EQ(a.bounds(), (std::pair<std::int64_t, std::int64_t>(5, 7)));
  EXPECT_EQ(a.size(), 3u);
  EXPECT_EQ(a[5], 'a');
  EXPECT_EQ(a.at(7), 'c');
  EXPECT_EQ(a.elems(), (std::vector<char>{'a', 'b', 'c'}));
  EXPECT_EQ(a.indices(), (std::vector<std::int64_t>{5, 6, 7}));
  EXPECT_EQ(a.assocs(), (std::vector<std::pair<std::int64_t, char>>{{5, 'a'}, {6, 'b'}, {7, 'c'}}));
  // atOffset counts from 0 at the lower bound, so offset 1 is index 6.
  EXPECT_EQ(a.atOffset(1), 'b');
  EXPECT_EQ(std::string(a.begin(), a.end()), "abc");

  auto neg = zelbase::listArray<int>(-2, 0, {10, 20, 30});
  EXPECT_EQ(neg[-2], 10);
  EXPECT_EQ(neg[0], 30);

  // A high bound below the low bound gives an empty array, even for (kMax,kMin), where hi - lo
  // would overflow.
  for (auto [lo, hi] : {std::pair<std::int64_t, std::int64_t>{0, -1}, {3, 1}, {kMax, kMin}}) {
    auto e = zelbase::listArray(lo, hi, std::vector<int>{1, 2});
    EXPECT_EQ(e.size(), 0u);
    EXPECT_TRUE(e.empty());
    EXPECT_TRUE(e.elems().empty());
    EXPECT_EQ(e.begin(), e.end());
  }
  // A default array has the bounds (0,-1) and no elements.
  EXPECT_EQ(Array<int>().bounds(), (std::pair<std::int64_t, std::int64_t>(0, -1)));

  // Bounds at the ends of the index range.
  auto top = zelbase::listArray<int>(kMax - 1, kMax, {1, 2});
  EXPECT_EQ(top[kMax], 2);
  EXPECT_EQ(top.indices(), (std::vector<std::int64_t>{kMax - 1, kMax}));
  auto bottom = zelbase::listArray<int>(kMin, kMin + 1, {1, 2});
  EXPECT_EQ(bottom[kMin], 1);

  // Unlike listArray, the constructor needs exactly the count: (0,3) needs 4 elements, here given
  // 5.
  expectError("array: wrong number of elements for the bounds (0,3)",
              [] { (void)Array<int>(0, 3, std::vector<int>{1, 2, 3, 4, 5}); });
  EXPECT_EQ(Array<int>(1, 2, std::vector<int>{7, 8})[2], 8);
  // listArray accepts extra elements but reports too few: 3 given for 4 places.
  expectError("listArray: too few elements for the bounds (0,3)",
              [] { (void)zelbase::listArray<int>(0, 3, {1, 2, 3}); });
  // The bounds (kMin,kMax) span 2^64 indices, beyond any size, so the too-many error comes before
  // the element count is checked.
  expectError("array: too many elements for the bounds (-9223372036854775808,9223372036854775807)",
              [] { (void)zelbase::listArray(kMin, kMax, std::vector<int>{}); });
}

// [] and at both check bounds, with the same message, for indices on either side and at the int64
// extremes.
TEST(Array, IndexOutOfRange) {
  auto a = zelbase::listArray<int>(1, 3, {1, 2, 3});
  struct Case {
    std::int64_t i;
    std::string message;
  };
  for (const auto& c : {Case{0, "array index out of range: 0 not in (1,3)"},
                        Case{4, "array index out of range: 4 not in (1,3)"},
                        Case{-5, "array index out of range: -5 not in (1,3)"},
                        Case{kMin, "array index out of range: -9223372036854775808 not in (1,3)"},
                        Case{kMax, "array index out of range: 9223372036854775807 not in (1,3)"}}) {
    expectError(c.message, [&] { (void)a[c.i]; });
    expectError(c.message, [&] { (void)a.at(c.i); });
  }
  Array<int> empty;
  // A default array rejects every index, 0 included.
  expectError("array index out of range: 0 not in (0,-1)", [&] { (void)empty[0]; });
  // Offsets are checked against the size: 3 elements allow offsets 0..2.
  expectError("array offset out of range: 3 not below 3", [&] { (void)a.atOffset(3); });
}

TEST(Array, AccumArray) {
  // Successor lists built by consing in front, as a graph builder does.
  auto g = zelbase::accumArray(
      [](std::vector<int> acc, int x) {
        acc.insert(acc.begin(), x);
        return acc;
      },
      std::vector<int>{}, 0, 2, std::vector<std::pair<int, int>>{{0, 1}, {0, 0}, {2, 1}, {0, 2}});
  // Index 0 receives 1, then 0, then 2, each put in front: [1], [0,1], [2,0,1].
  EXPECT_EQ(g[0], (std::vector<int>{2, 0, 1}));
  EXPECT_TRUE(g[1].empty());
  EXPECT_EQ(g[2], (std::vector<int>{1}));

  // Combination order: f(old, new), in the order of the associations.
  auto s = zelbase::accumArray([](std::string acc, char c) { return acc + c; }, std::string("."), -1, 1,
                               std::vector<std::pair<std::int64_t, char>>{{1, 'a'}, {-1, 'b'}, {1, 'c'}});
  // f is called as f(old, new) in association order: index 1 becomes "." then ".a" then ".ac".
  // Index 0 gets 'b' and index 0's neighbour, index 0 in elems, keeps ".".
  EXPECT_EQ(s.elems(), (std::vector<std::string>{".b", ".", ".ac"}));

  // Bounds (0,-1) with no associations give an empty array.
  auto none = zelbase::accumArray([](int a, int b) { return a + b; }, 0, 0, -1, std::vector<std::pair<int, int>>{});
  EXPECT_EQ(none.size(), 0u);

  // An association outside the bounds raises the same index error as element access.
  expectError("array index out of range: 3 not in (0,2)", [] {
    (void)zelbase::accumArray([](int a, int b) { return a + b; }, 0, 0, 2,
                              std::vector<std::pair<int, int>>{{1, 1}, {3, 1}});
  });
}

TEST(Array, DeferredElements) {
  // Elements computed on first use; rnf forces every one.
  int computed = 0;
  std::vector<zelbase::Lazy<int>> cells;
  for (int i = 0; i < 3; ++i) cells.push_back(zelbase::Lazy<int>::defer([&computed, i] {
    ++computed;
    return i * 10;
  }));
  auto a = zelbase::listArray(4, 6, cells);
  // Forcing one cell runs only its own computation.
  EXPECT_EQ(a[5].force(), 10);
  EXPECT_EQ(computed, 1);
  // rnf forces every remaining element, so the count reaches 3.
  zelbase::rnf(a);
  EXPECT_EQ(computed, 3);
  EXPECT_TRUE(a[4].isEvaluated() && a[6].isEvaluated());
}

TEST(Array, EqualityAndSharing) {
  auto a = zelbase::listArray<int>(0, 2, {1, 2, 3});
  auto b = a;  // shares the elements
  // A copy shares the element storage: both arrays give the same address.
  EXPECT_EQ(&a[0], &b[0]);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a, (zelbase::listArray<int>(0, 2, {1, 2, 3})));
  EXPECT_NE(a, (zelbase::listArray<int>(1, 3, {1, 2, 3})));
  EXPECT_NE(a, (zelbase::listArray<int>(0, 2, {1, 2, 4})));
  EXPECT_EQ(Array<int>(), zelbase::listArray<int>(0, -1, {}));
  // Equality compares bounds as well as elements, so two empty arrays with different bounds
  // differ.
  EXPECT_NE(Array<int>(), zelbase::listArray<int>(1, 0, {}));
}

TEST(Array, Show) {
  struct Case {
    int d;
    std::string text;
  };
  auto abc = zelbase::listArray(0, 2, std::string("abc"));
  for (const auto& c : {Case{0, "array (0,2) [(0,'a'),(1,'b'),(2,'c')]"}, Case{10, "array (0,2) [(0,'a'),(1,'b'),(2,'c')]"},
                        Case{11, "(array (0,2) [(0,'a'),(1,'b'),(2,'c')])"}}) {
    std::string out;
    // At precedence 11 the whole "array (lo,hi) [...]" form is parenthesised; at 10 and below it
    // is not.
    zelbase::showsPrec(c.d, abc, out);
    EXPECT_EQ(out, c.text) << c.d;
  }
  EXPECT_EQ(zelbase::show(zelbase::listArray<int>(-1, 0, {5, -6})), "array (-1,0) [(-1,5),(0,-6)]");
  EXPECT_EQ(zelbase::show(Array<int>()), "array (0,-1) []");
  EXPECT_EQ(zelbase::show(zelbase::listArray<int>(3, 1, {})), "array (3,1) []");
  EXPECT_EQ(zelbase::show(zelbase::listArray<std::string>(1, 1, {"x"})), "array (1,1) [(1,\"x\")]");
  // As the argument of Just, the array is shown at precedence 11 and so gets parentheses.
  EXPECT_EQ(zelbase::show(std::optional<Array<int>>(zelbase::listArray<int>(0, 0, {1}))), "Just (array (0,0) [(0,1)])");
}

}  // namespace

namespace {

// A moved-from Array is the empty array over (0,-1): indexing it raises the index error
// instead of reading through a null block.
TEST(Array, MovedFromIsEmpty) {
  Array<int> a = zelbase::listArray(0, 3, {1, 2, 3, 4});
  Array<int> b(std::move(a));
  EXPECT_EQ(b.at(2), 3);
  // The moved-from array has the default bounds (0,-1).
  EXPECT_EQ(a.bounds(), (std::pair<std::int64_t, std::int64_t>(0, -1)));  // NOLINT(bugprone-use-after-move)
  EXPECT_TRUE(a.empty());
  EXPECT_THROW((void)a.at(2), zelbase::Error);
  Array<int> c = zelbase::listArray(5, 6, {7, 8});
  // Move assignment gives c b's elements and leaves b empty, so indexing b raises an error and b
  // shows as the empty array.
  c = std::move(b);
  EXPECT_EQ(c.at(0), 1);
  EXPECT_THROW((void)b[1], zelbase::Error);  // NOLINT(bugprone-use-after-move)
  EXPECT_EQ(zelbase::show(b), "array (0,-1) []");
}

}  // namespace
