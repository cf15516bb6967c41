/*
 * Checks MaybeS, an optional value that is forced when built. The tests cover its kinds, justPtr,
 * maybeS and conversions to and from std::optional. They also cover each fold on empty and full
 * values, the messages raised by folds that need an element, and the argument order given to
 * elem's equality. Finally, they check the order in which foldMap_ calls mempty, the function and
 * append, recorded in static logs. messageOf runs a callable and returns the text of the
 * zelbase::Error it raises.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "zelbase/Error.hpp"
#include "zelbase/Lazy.hpp"
#include "zelbase/Semigroup.hpp"
#include "vorel/Utils/Containers/Internal/StrictMaybe.hpp"

namespace {

namespace SM = vorel::Utils::Containers::Internal::StrictMaybe;
using SM::MaybeS;
using SM::NothingS;
using SM::JustS;

// Returns "no error" when f does not raise, so a comparison with an expected message then fails
// visibly. Exceptions other than zelbase::Error are not caught here.
std::string messageOf(auto&& f) {
  try {
    f();
  } catch (const zelbase::Error& e) {
    EXPECT_FALSE(e.location().has_value()) << "carries a location";
    return e.what();
  }
  return "no error";
}

TEST(StrictMaybe, ConstructorsAndConversions) {
  MaybeS<int> n = NothingS;
  MaybeS<int> j = JustS(4);
  EXPECT_EQ(n.kind(), MaybeS<int>::Kind::NothingS);
  EXPECT_EQ(j.kind(), MaybeS<int>::Kind::JustS);
  ASSERT_NE(j.justPtr(), nullptr);
  EXPECT_EQ(*j.justPtr(), 4);
  EXPECT_EQ(n.justPtr(), nullptr);

  // maybeS gives the default -1 for nothing and f applied to the value otherwise: 4 * 2 = 8.
  EXPECT_EQ(SM::maybeS(
                -1, [](int x) { return x * 2; }, n),
            -1);
  EXPECT_EQ(SM::maybeS(
                -1, [](int x) { return x * 2; }, j),
            8);
  EXPECT_EQ(SM::toMaybe(n), std::nullopt);
  EXPECT_EQ(SM::toMaybe(j), std::optional<int>(4));
  EXPECT_TRUE(SM::toMaybeS(std::optional<int>()).isNothing());
  EXPECT_EQ(*SM::toMaybeS(std::optional<int>(9)).justPtr(), 9);
}

TEST(StrictMaybe, JustSEvaluatesItsValue) {
  int calls = 0;
  auto cell = zelbase::Lazy<int>::defer([&] { ++calls; return 3; });
  // JustS forces the cell at once (calls becomes 1) and stores the int itself, not the cell.
  auto m = JustS(cell);
  static_assert(std::is_same_v<decltype(m), MaybeS<int>>);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(*m.justPtr(), 3);
  auto bad = zelbase::Lazy<int>::defer([]() -> int { zelbase::raise("boom"); });
  // Because JustS forces its argument, a raising cell raises during construction.
  EXPECT_THROW((void)JustS(bad), zelbase::Error);
  // An optional cell is forced by toMaybeS as well.
  EXPECT_THROW((void)SM::toMaybeS(std::optional<zelbase::Lazy<int>>(bad)), zelbase::Error);
}

// The folding table, both columns.
TEST(StrictMaybe, FoldingTable) {
  const MaybeS<int> n = NothingS;
  const MaybeS<int> j = JustS(5);
  auto minus = [](int a, int b) { return a - b; };

  const MaybeS<std::string> ns = NothingS;
  const MaybeS<std::string> js = JustS(std::string("ab"));
  // fold gives the monoid's empty string for nothing and the single element otherwise.
  EXPECT_EQ(SM::fold(ns), "");
  EXPECT_EQ(SM::fold(js), "ab");
  auto twice = [](int x) { return std::to_string(x) + std::to_string(x); };
  EXPECT_EQ(SM::foldMap(twice, n), "");
  EXPECT_EQ(SM::foldMap(twice, j), "55");
  EXPECT_EQ(SM::foldMap_(twice, n), "");
  EXPECT_EQ(SM::foldMap_(twice, j), "55");

  EXPECT_EQ(SM::foldr(minus, 100, n), 100);
  // With one element, foldr calls f(x, z) = 5 - 100 = -95, while foldl calls f(z, x) = 100 - 5 =
  // 95.
  EXPECT_EQ(SM::foldr(minus, 100, j), 5 - 100);  // f x z
  EXPECT_EQ(SM::foldr_(minus, 100, j), 5 - 100);
  EXPECT_EQ(SM::foldl(minus, 100, n), 100);
  EXPECT_EQ(SM::foldl(minus, 100, j), 100 - 5);  // f z x
  EXPECT_EQ(SM::foldl_(minus, 100, j), 100 - 5);

  int called = 0;
  auto counting = [&](int a, int) { ++called; return a; };
  // With one element, foldr1 and foldl1 return it without calling the function, so called stays 0.
  EXPECT_EQ(SM::foldr1(counting, j), 5);
  EXPECT_EQ(SM::foldl1(counting, j), 5);
  EXPECT_EQ(called, 0);

  EXPECT_TRUE(SM::toList(n).empty());
  EXPECT_EQ(SM::toList(j), std::vector<int>{5});
  EXPECT_TRUE(SM::null(n));
  EXPECT_FALSE(SM::null(j));
  EXPECT_EQ(SM::length(n), 0);
  EXPECT_EQ(SM::length(j), 1);
  EXPECT_FALSE(SM::elem(5, n));
  EXPECT_TRUE(SM::elem(5, j));
  EXPECT_FALSE(SM::elem(6, j));
  EXPECT_EQ(SM::maximum(j), 5);
  EXPECT_EQ(SM::minimum(j), 5);
  // sum of nothing is 0 and product of nothing is 1.
  EXPECT_EQ(SM::sum(n), 0);
  EXPECT_EQ(SM::sum(j), 5);
  EXPECT_EQ(SM::product(n), 1);
  EXPECT_EQ(SM::product(j), 5);
  EXPECT_DOUBLE_EQ(SM::product(MaybeS<double>(JustS(2.5))), 2.5);
}

TEST(StrictMaybe, EmptyFoldsRaiseTheStandardMessagesWithoutLocation) {
  const MaybeS<int> n = NothingS;
  auto plus = [](int a, int b) { return a + b; };
  EXPECT_EQ(messageOf([&] { (void)SM::foldr1(plus, n); }), "foldr1: empty structure");
  EXPECT_EQ(messageOf([&] { (void)SM::foldl1(plus, n); }), "foldl1: empty structure");
  EXPECT_EQ(messageOf([&] { (void)SM::maximum(n); }), "maximum: empty structure");
  EXPECT_EQ(messageOf([&] { (void)SM::minimum(n); }), "minimum: empty structure");
}

// elem hands the client's equality the searched value first; maximum and minimum make
// no comparison at all.
struct LoggingEq {
  static inline std::vector<std::pair<int, int>> log;
  // Records each (a, b) pair it is asked to compare, so a test can see the argument order elem
  // uses.
  static bool eq(int a, int b) {
    log.emplace_back(a, b);
    return a == b;
  }
};
struct Loud {
  int v;
  // Any ordering comparison throws, so maximum and minimum on a Loud succeed only if they compare
  // nothing.
  friend bool operator<(const Loud&, const Loud&) { throw std::logic_error("compared"); }
  friend bool operator<=(const Loud&, const Loud&) { throw std::logic_error("compared"); }
};

TEST(StrictMaybe, ElemCallsEqualityWithTheSearchedValueFirst) {
  LoggingEq::log.clear();
  EXPECT_FALSE(SM::elem<LoggingEq>(1, MaybeS<int>(JustS(2))));
  EXPECT_EQ(LoggingEq::log, (std::vector<std::pair<int, int>>{{1, 2}}));
  // Nothing makes no equality call, so the log keeps its single entry.
  EXPECT_FALSE(SM::elem<LoggingEq>(1, MaybeS<int>(NothingS)));
  EXPECT_EQ(LoggingEq::log.size(), 1u);
  EXPECT_EQ(SM::maximum(MaybeS<Loud>(JustS(Loud{3}))).v, 3);
  EXPECT_EQ(SM::minimum(MaybeS<Loud>(JustS(Loud{4}))).v, 4);
}

// foldMap_ computes the neutral value before the client's function.
struct Tracked {
  static inline std::vector<std::string> log;
  std::string s;
};
}  // namespace

// These specializations sit outside the anonymous namespace because a specialization must be
// declared in a scope enclosing zelbase. Each operation logs its call.
template <>
struct zelbase::Semigroup<Tracked> {
  static Tracked append(const Tracked& a, const Tracked& b) {
    Tracked::log.push_back("append");
    return {a.s + b.s};
  }
};
template <>
struct zelbase::Monoid<Tracked> {
  static Tracked mempty() {
    Tracked::log.push_back("mempty");
    return {""};
  }
};

namespace {
TEST(StrictMaybe, StrictFoldMapComputesTheNeutralValueFirst) {
  Tracked::log.clear();
  auto f = [](int x) {
    Tracked::log.push_back("f");
    return Tracked{std::to_string(x)};
  };
  // The log shows mempty is computed before f, and append runs last.
  EXPECT_EQ(SM::foldMap_(f, MaybeS<int>(JustS(7))).s, "7");
  EXPECT_EQ(Tracked::log, (std::vector<std::string>{"mempty", "f", "append"}));
  Tracked::log.clear();
  // The lazy foldMap of nothing calls only mempty.
  EXPECT_EQ(SM::foldMap(f, MaybeS<int>(NothingS)).s, "");
  EXPECT_EQ(Tracked::log, (std::vector<std::string>{"mempty"}));
}

}  // namespace
