// The strict folds of a set evaluate every accumulator as it is produced, a deferred one
// included; the lazy folds leave a deferred accumulator alone.
#include <gtest/gtest.h>

#include <stdexcept>

#include "vorel/Data/Set.hpp"
#include "zelbase/Lazy.hpp"

namespace vorel_Data_Set_StrictFoldTest {

namespace Set = vorel::Data::Set;
using zelbase::Lazy;

// A deferred accumulator that raises when forced, at the start or after the step that
// returns it.
Lazy<int> failing() {
  return Lazy<int>::defer([]() -> int { throw std::runtime_error("forced"); });
}

TEST(SetStrictFolds, EvaluateDeferredAccumulators) {
  const Set::Set<int> s{1, 2, 3};
  // The initial accumulator: forced by the strict folds, even over an empty set.
  EXPECT_THROW((void)Set::foldl_([](Lazy<int> a, int) { return a; }, failing(), s), std::runtime_error);
  EXPECT_THROW((void)Set::foldr_([](int, Lazy<int> a) { return a; }, failing(), s), std::runtime_error);
  EXPECT_THROW((void)Set::foldl_([](Lazy<int> a, int) { return a; }, failing(), Set::Set<int>{}), std::runtime_error);
  // An accumulator a step produces at the middle element.
  const auto stepL = [](Lazy<int> a, int x) { return x == 2 ? failing() : Lazy<int>(a.force() + x); };
  const auto stepR = [](int x, Lazy<int> a) { return x == 2 ? failing() : Lazy<int>(a.force() + x); };
  EXPECT_THROW((void)Set::foldl_(stepL, Lazy<int>(0), s), std::runtime_error);
  EXPECT_THROW((void)Set::foldr_(stepR, Lazy<int>(0), s), std::runtime_error);
  // The lazy left fold builds the same chain and leaves it deferred.
  const Lazy<int> deferred = Set::foldl([](Lazy<int> a, int) { return a; }, failing(), s);
  EXPECT_FALSE(deferred.isEvaluated());
  // Values are unchanged by the forcing.
  EXPECT_EQ(Set::foldl_([](Lazy<int> a, int x) { return Lazy<int>(a.force() * 10 + x); }, Lazy<int>(0), s).force(), 123);
  EXPECT_EQ(Set::foldr_([](int x, Lazy<int> a) { return Lazy<int>(a.force() * 10 + x); }, Lazy<int>(0), s).force(), 321);
}

}  // namespace vorel_Data_Set_StrictFoldTest
