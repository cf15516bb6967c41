// Merges of two integer maps of different value types into a third: the result type comes from
// the three tactics together, a dropping tactic fitting any result type.

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "zelbase/Functor.hpp"
#include "vorel/Data/IntMap.hpp"
#include "vorel/Data/IntMap/Merge/Lazy.hpp"
#include "vorel/Data/IntMap/Merge/Strict.hpp"

namespace vorel_Data_IntMap_MergeResultTypeTest {

namespace ML = vorel::Data::IntMap;
namespace MM = vorel::Data::IntMap::Merge::Lazy;
namespace MS = vorel::Data::IntMap::Merge::Strict;
using Key = ML::Key;
using P = std::pair<int, std::string>;
using Out = std::vector<std::pair<Key, P>>;

// Negative keys too, so that the roots carry the sign bit as their mask.
ML::IntMap<int> numbers() { return ML::fromList<int>({{-7, 70}, {1, 10}, {2, 20}, {4, 40}, {6, 60}, {9, 90}}); }
ML::IntMap<std::string> names() {
  return ML::fromList(
      std::vector<std::pair<Key, std::string>>{{-7, "minus seven"}, {0, "zero"}, {2, "two"}, {3, "three"}, {6, "six"}, {9, "nine"}});
}

template <class V>
std::vector<std::pair<Key, V>> entries(const ML::IntMap<V>& m) {
  std::vector<std::pair<Key, V>> out;
  for (const auto& e : ML::toAscList(m)) out.emplace_back(e.first, e.second.force());
  return out;
}

P pairUp(int x, const std::string& y) { return {x, y}; }

TEST(IntMapMergeResultType, DroppingTacticsFitTheMatchedResult) {
  const Out both{{-7, {70, "minus seven"}}, {2, {20, "two"}}, {6, {60, "six"}}, {9, {90, "nine"}}};
  auto zipped = [](Key, int x, const std::string& y) { return pairUp(x, y); };
  EXPECT_EQ(entries(MM::merge(MM::dropMissing(), MM::dropMissing(), MM::zipWithMatched(zipped), numbers(), names())), both);
  EXPECT_EQ(entries(MS::merge(MS::dropMissing(), MS::dropMissing(), MS::zipWithMatched(zipped), numbers(), names())), both);
  // The matched tactic may also decide per key.
  auto some = [](Key k, int x, const std::string& y) { return k == 6 ? std::nullopt : std::optional<P>(pairUp(x, y)); };
  EXPECT_EQ(entries(MM::merge(MM::dropMissing(), MM::dropMissing(), MM::zipWithMaybeMatched(some), numbers(), names())),
            (Out{{-7, {70, "minus seven"}}, {2, {20, "two"}}, {9, {90, "nine"}}}));
  // With nothing in common, the dropping tactics alone give the empty map of pairs.
  auto none = MM::merge(MM::dropMissing(), MM::dropMissing(), MM::zipWithMatched(zipped), ML::IntMap<int>(), names());
  static_assert(std::is_same_v<decltype(none), ML::IntMap<P>>);
  EXPECT_TRUE(ML::null(none));
}

TEST(IntMapMergeResultType, EveryTacticMayFixTheResult) {
  // Each side maps its own values into the result type; a dropping side fits it.
  auto left = MM::mapMissing([](Key, int x) { return pairUp(x, "-"); });
  auto right = MM::mapMissing([](Key, const std::string& y) { return pairUp(-1, y); });
  auto zipped = MM::zipWithMatched([](Key, int x, const std::string& y) { return pairUp(x, y); });
  EXPECT_EQ(entries(MM::merge(left, right, zipped, numbers(), names())),
            (Out{{-7, {70, "minus seven"}}, {0, {-1, "zero"}}, {1, {10, "-"}}, {2, {20, "two"}}, {3, {-1, "three"}}, {4, {40, "-"}}, {6, {60, "six"}}, {9, {90, "nine"}}}));
  EXPECT_EQ(entries(MM::merge(MM::dropMissing(), right, zipped, numbers(), names())),
            (Out{{-7, {70, "minus seven"}}, {0, {-1, "zero"}}, {2, {20, "two"}}, {3, {-1, "three"}}, {6, {60, "six"}}, {9, {90, "nine"}}}));
  EXPECT_EQ(entries(MM::merge(left, MM::dropMissing(), zipped, numbers(), names())),
            (Out{{-7, {70, "minus seven"}}, {1, {10, "-"}}, {2, {20, "two"}}, {4, {40, "-"}}, {6, {60, "six"}}, {9, {90, "nine"}}}));
  // A tactic already built for the result type fixes it as a recipe does.
  auto built = MM::dropMissing().make<zelbase::Identity, int, P>();
  EXPECT_EQ(entries(MM::merge(built, MM::dropMissing(), zipped, numbers(), names())),
            (Out{{-7, {70, "minus seven"}}, {2, {20, "two"}}, {6, {60, "six"}}, {9, {90, "nine"}}}));
}

TEST(IntMapMergeResultType, ApplicativeMergeIntoAThirdType) {
  auto zipA = [](Key k, int x, const std::string& y) { return k > 8 ? std::nullopt : std::optional<P>(pairUp(x, y)); };
  auto failed = MM::mergeA(MM::dropMissing(), MM::dropMissing(), MM::zipWithAMatched(zipA), numbers(), names());
  EXPECT_FALSE(failed.has_value());
  auto ok = MM::mergeA(MM::dropMissing(), MM::dropMissing(), MM::zipWithAMatched(zipA), numbers(), ML::delete_(9, names()));
  ASSERT_TRUE(ok.has_value());
  EXPECT_EQ(entries(*ok), (Out{{-7, {70, "minus seven"}}, {2, {20, "two"}}, {6, {60, "six"}}}));
  // The context named, the tactics without one.
  auto named = MS::mergeA<zelbase::Maybe>(MS::dropMissing(), MS::dropMissing(),
                                          MS::zipWithMatched([](Key, int x, const std::string& y) { return pairUp(x, y); }),
                                          numbers(), names());
  ASSERT_TRUE(named.has_value());
  EXPECT_EQ(entries(*named), (Out{{-7, {70, "minus seven"}}, {2, {20, "two"}}, {6, {60, "six"}}, {9, {90, "nine"}}}));
}

}  // namespace vorel_Data_IntMap_MergeResultTypeTest
