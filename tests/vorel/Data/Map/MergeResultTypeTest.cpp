// Merges of two maps of different value types into a third: the result type comes from
// the three tactics together, a dropping tactic fitting any result type.

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "zelbase/Functor.hpp"
#include "vorel/Data/Map.hpp"
#include "vorel/Data/Map/Merge/Lazy.hpp"
#include "vorel/Data/Map/Merge/Strict.hpp"

namespace vorel_Data_Map_MergeResultTypeTest {

namespace ML = vorel::Data::Map;
namespace MM = vorel::Data::Map::Merge::Lazy;
namespace MS = vorel::Data::Map::Merge::Strict;
using P = std::pair<int, std::string>;
using Out = std::vector<std::pair<int, P>>;

ML::Map<int, int> numbers() { return ML::fromList<int, int>({{1, 10}, {2, 20}, {4, 40}, {6, 60}, {9, 90}}); }
ML::Map<int, std::string> names() {
  return ML::fromList<int, std::string>({{0, "zero"}, {2, "two"}, {3, "three"}, {6, "six"}, {9, "nine"}});
}

template <class K, class V, class O>
std::vector<std::pair<K, V>> entries(const ML::Map<K, V, O>& m) {
  std::vector<std::pair<K, V>> out;
  for (const auto& e : ML::toAscList(m)) out.emplace_back(e.first, e.second.force());
  return out;
}

P pairUp(int x, const std::string& y) { return {x, y}; }

TEST(MapMergeResultType, DroppingTacticsFitTheMatchedResult) {
  const Out both{{2, {20, "two"}}, {6, {60, "six"}}, {9, {90, "nine"}}};
  auto zipped = [](int, int x, const std::string& y) { return pairUp(x, y); };
  EXPECT_EQ(entries(MM::merge(MM::dropMissing(), MM::dropMissing(), MM::zipWithMatched(zipped), numbers(), names())), both);
  EXPECT_EQ(entries(MS::merge(MS::dropMissing(), MS::dropMissing(), MS::zipWithMatched(zipped), numbers(), names())), both);
  // The matched tactic may also decide per key.
  auto some = [](int k, int x, const std::string& y) { return k == 6 ? std::nullopt : std::optional<P>(pairUp(x, y)); };
  EXPECT_EQ(entries(MM::merge(MM::dropMissing(), MM::dropMissing(), MM::zipWithMaybeMatched(some), numbers(), names())),
            (Out{{2, {20, "two"}}, {9, {90, "nine"}}}));
  // With nothing in common, the dropping tactics alone give the empty map of pairs.
  auto none = MM::merge(MM::dropMissing(), MM::dropMissing(), MM::zipWithMatched(zipped), ML::Map<int, int>(), names());
  static_assert(std::is_same_v<decltype(none), ML::Map<int, P>>);
  EXPECT_TRUE(ML::null(none));
}

TEST(MapMergeResultType, EveryTacticMayFixTheResult) {
  // Each side maps its own values into the result type; a dropping side fits it.
  auto left = MM::mapMissing([](int, int x) { return pairUp(x, "-"); });
  auto right = MM::mapMissing([](int, const std::string& y) { return pairUp(-1, y); });
  auto zipped = MM::zipWithMatched([](int, int x, const std::string& y) { return pairUp(x, y); });
  EXPECT_EQ(entries(MM::merge(left, right, zipped, numbers(), names())),
            (Out{{0, {-1, "zero"}}, {1, {10, "-"}}, {2, {20, "two"}}, {3, {-1, "three"}}, {4, {40, "-"}}, {6, {60, "six"}}, {9, {90, "nine"}}}));
  EXPECT_EQ(entries(MM::merge(MM::dropMissing(), right, zipped, numbers(), names())),
            (Out{{0, {-1, "zero"}}, {2, {20, "two"}}, {3, {-1, "three"}}, {6, {60, "six"}}, {9, {90, "nine"}}}));
  EXPECT_EQ(entries(MM::merge(left, MM::dropMissing(), zipped, numbers(), names())),
            (Out{{1, {10, "-"}}, {2, {20, "two"}}, {4, {40, "-"}}, {6, {60, "six"}}, {9, {90, "nine"}}}));
  // A tactic already built for the result type fixes it as a recipe does.
  auto built = MM::dropMissing().make<zelbase::Identity, int, int, zelbase::Ord<int>, P>();
  EXPECT_EQ(entries(MM::merge(built, MM::dropMissing(), zipped, numbers(), names())),
            (Out{{2, {20, "two"}}, {6, {60, "six"}}, {9, {90, "nine"}}}));
}

TEST(MapMergeResultType, ApplicativeMergeIntoAThirdType) {
  auto zipA = [](int k, int x, const std::string& y) { return k > 8 ? std::nullopt : std::optional<P>(pairUp(x, y)); };
  auto failed = MM::mergeA(MM::dropMissing(), MM::dropMissing(), MM::zipWithAMatched(zipA), numbers(), names());
  EXPECT_FALSE(failed.has_value());
  auto ok = MM::mergeA(MM::dropMissing(), MM::dropMissing(), MM::zipWithAMatched(zipA), numbers(), ML::delete_(9, names()));
  ASSERT_TRUE(ok.has_value());
  EXPECT_EQ(entries(*ok), (Out{{2, {20, "two"}}, {6, {60, "six"}}}));
  // The context named, the tactics without one.
  auto named = MS::mergeA<zelbase::Maybe>(MS::dropMissing(), MS::dropMissing(),
                                          MS::zipWithMatched([](int, int x, const std::string& y) { return pairUp(x, y); }),
                                          numbers(), names());
  ASSERT_TRUE(named.has_value());
  EXPECT_EQ(entries(*named), (Out{{2, {20, "two"}}, {6, {60, "six"}}, {9, {90, "nine"}}}));
}

}  // namespace vorel_Data_Map_MergeResultTypeTest
