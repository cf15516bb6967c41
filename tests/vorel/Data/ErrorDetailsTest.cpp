// The errors of the containers' partial operations: each message exactly as it was, and
// beside it what the raise knew (the missing key's text form, the index and the size it
// had to fall within).

#include <gtest/gtest.h>

#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "zelbase/Error.hpp"
#include "zelbase/Show.hpp"
#include "vorel/Data/IntMap.hpp"
#include "vorel/Data/IntMap/Strict.hpp"
#include "vorel/Data/Map.hpp"
#include "vorel/Data/Map/Strict.hpp"
#include "vorel/Data/Sequence.hpp"
#include "vorel/Data/Set.hpp"

// A key with no text form.
struct DetailsOpaque {
  // The defaulted ordering compares by v alone, and that ordering is what places these keys in the
  // map. No zelbase::Show specialization for this type appears, and its rows expect an empty
  // detail.
  int v;
  auto operator<=>(const DetailsOpaque&) const = default;
};

// A key whose text form fails.
struct DetailsUnshowable {
  int v;
  auto operator<=>(const DetailsUnshowable&) const = default;
};
// showsPrec raises instead of writing text. The row for this key still expects the lookup's own
// message and an empty detail, so a failure to show the key must not replace the missing-key
// error.
template <>
struct zelbase::Show<DetailsUnshowable> : zelbase::ShowBase<zelbase::Show<DetailsUnshowable>, DetailsUnshowable> {
  static void showsPrec(int, const DetailsUnshowable&, std::string&) { zelbase::raise("show failed"); }
};

namespace {

namespace Map = vorel::Data::Map;
namespace MapS = vorel::Data::Map::Strict;
namespace IntMap = vorel::Data::IntMap;
namespace IntMapS = vorel::Data::IntMap::Strict;
namespace Set = vorel::Data::Set;
namespace Seq = vorel::Data::Sequence;

// One expected raise: name labels the trace, and run makes the call. The other fields are what the
// caught zelbase::Error must report through what(), detail(), position() and length().
struct Raising {
  const char* name;
  std::function<void()> run;
  std::string message;
  std::string detail;
  // Set only by the positional operations, together with length. Missing-key rows leave both empty
  // and expect empty optionals back.
  std::optional<std::int64_t> position;
  std::optional<std::int64_t> length;
};

TEST(ErrorDetails, EveryRaisingOperationKeepsItsMessageAndCarriesItsDetails) {
  const Map::Map<std::string, int> sm{{"a", 1}, {"c", 3}, {"e", 5}};
  const Map::Map<std::int64_t, int> im{{1, 1}, {2, 2}};
  const Map::Map<std::pair<int, std::string>, int> pm{{{1, "x"}, 1}};
  const Map::Map<DetailsOpaque, int> om{{DetailsOpaque{1}, 1}};
  const Map::Map<std::pair<DetailsOpaque, int>, int> opm{{{DetailsOpaque{1}, 2}, 1}};
  const Map::Map<DetailsUnshowable, int> um{{DetailsUnshowable{1}, 1}};
  // The negative key -2 sits beside 1, and the probes use -5, so the message must print a negative
  // key with its sign.
  const auto lazyInts = IntMap::fromList(std::vector<std::pair<std::int64_t, int>>{{1, 1}, {-2, 2}});
  const auto strictInts = IntMapS::fromList(std::vector<std::pair<std::int64_t, int>>{{1, 1}, {-2, 2}});
  const auto set = Set::fromList(std::vector<std::string>{"p", "q"});
  const auto seq = Seq::fromList(std::vector<int>{10, 20, 30});
  // Always returns a value, so a raise in the updateAt rows cannot come from this callback.
  const auto keepK = [](const std::string&, int) { return std::optional<int>(0); };

  // Map's messages do not name the key; it reaches only detail(). IntMap's message names the key
  // itself, as in intBang, and detail() repeats it.
  const std::string mapBang = "Map.!: given key is not an element in the map";
  const std::string mapIndex = "Map.findIndex: element is not in the map";
  const std::string intBang = "IntMap.!: key -5 is not an element of the map";
  // Detail is the key's text form. A string key is quoted and escaped, so the key q"uote becomes
  // "q\"uote", and a pair prints as (2,"y"). For positions, sm holds three entries, so only 0 to 2
  // are valid. Index 3 and index -1 raise with length 3, and the empty map raises even at 0, with
  // length 0.
  const Raising cases[] = {
      // Missing keys: the key's text form.
      {"Map find", [&] { (void)Map::find(std::string("b"), sm); }, mapBang, "\"b\"", {}, {}},
      {"Map !", [&] { (void)Map::index(sm, std::string("z")); }, mapBang, "\"z\"", {}, {}},
      {"Map at", [&] { (void)sm.at("q\"uote"); }, mapBang, "\"q\\\"uote\"", {}, {}},
      {"Map Strict find", [&] { (void)MapS::find(std::string("b"), sm); }, mapBang, "\"b\"", {}, {}},
      {"Map findIndex", [&] { (void)Map::findIndex(std::string("d"), sm); }, mapIndex, "\"d\"", {}, {}},
      {"Map negative key", [&] { (void)Map::find(std::int64_t{-3}, im); }, mapBang, "-3", {}, {}},
      {"Map pair key", [&] { (void)pm.at({2, "y"}); }, mapBang, "(2,\"y\")", {}, {}},
      {"Map key without text form", [&] { (void)om.at(DetailsOpaque{2}); }, mapBang, "", {}, {}},
      {"Map pair key without text form", [&] { (void)Map::find(std::pair<DetailsOpaque, int>{{2}, 2}, opm); }, mapBang, "", {}, {}},
      {"Map key whose text form fails", [&] { (void)um.at(DetailsUnshowable{2}); }, mapBang, "", {}, {}},
      {"IntMap !", [&] { (void)IntMap::index(lazyInts, -5); }, intBang, "-5", {}, {}},
      {"IntMap find", [&] { (void)IntMap::find(-5, lazyInts); }, intBang, "-5", {}, {}},
      {"IntMap at", [&] { (void)lazyInts.at(-5); }, intBang, "-5", {}, {}},
      {"IntMap Strict find", [&] { (void)IntMapS::find(-5, strictInts); }, intBang, "-5", {}, {}},
      {"IntMap Strict at", [&] { (void)strictInts.at(-5); }, intBang, "-5", {}, {}},
      {"Set findIndex", [&] { (void)Set::findIndex(std::string("r"), set); }, "Set.findIndex: element is not in the set", "\"r\"", {}, {}},
      // Positions: the index and the size.
      {"Map elemAt past the end", [&] { (void)Map::elemAt(3, sm); }, "Map.elemAt: index out of range", "", 3, 3},
      {"Map elemAt negative", [&] { (void)Map::elemAt(-1, sm); }, "Map.elemAt: index out of range", "", -1, 3},
      {"Map elemAt of the empty map", [&] { (void)Map::elemAt(0, Map::Map<int, int>()); }, "Map.elemAt: index out of range", "", 0, 0},
      {"Map updateAt", [&] { (void)Map::updateAt(keepK, 7, sm); }, "Map.updateAt: index out of range", "", 7, 3},
      {"Map Strict updateAt", [&] { (void)MapS::updateAt(keepK, -2, sm); }, "Map.updateAt: index out of range", "", -2, 3},
      {"Map deleteAt", [&] { (void)Map::deleteAt(4, sm); }, "Map.deleteAt: index out of range", "", 4, 3},
      {"Set elemAt", [&] { (void)Set::elemAt(2, set); }, "Set.elemAt: index out of range", "", 2, 2},
      {"Set deleteAt", [&] { (void)Set::deleteAt(-1, set); }, "Set.deleteAt: index out of range", "", -1, 2},
      {"Seq index", [&] { (void)Seq::index(seq, 3); }, "index out of bounds in call to: Data.Sequence.index 3", "", 3, 3},
      {"Seq at", [&] { (void)seq.at(-4); }, "index out of bounds in call to: Data.Sequence.index -4", "", -4, 3},
      {"Seq []", [&] { (void)seq[9]; }, "index out of bounds in call to: Data.Sequence.index 9", "", 9, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      // Reaching the next line means nothing was raised. An exception of another type would escape
      // the catch below and fail the test through gtest.
      c.run();
      ADD_FAILURE() << "no error";
    } catch (const zelbase::Error& e) {
      EXPECT_EQ(e.what(), c.message);
      EXPECT_EQ(e.detail(), c.detail);
      EXPECT_EQ(e.position(), c.position);
      EXPECT_EQ(e.length(), c.length);
      // Every row also expects a source location recorded with the error.
      EXPECT_TRUE(e.location().has_value());
    }
  }
}

// The operations that succeed still do, at both ends of the range.
TEST(ErrorDetails, InRangePositionsStillWork) {
  // Keys 1 to 3 give the valid indexes 0 to 2. The two ends are exactly the indexes next to the
  // ones that raise above.
  const Map::Map<int, int> m{{1, 10}, {2, 20}, {3, 30}};
  EXPECT_EQ(Map::elemAt(0, m).first, 1);
  EXPECT_EQ(Map::elemAt(2, m).first, 3);
  EXPECT_EQ(Map::size(Map::deleteAt(2, m)), 2);
  EXPECT_EQ(Map::size(Map::deleteAt(0, m)), 2);
  // The set orders {4, 5}, so index 1 is 5, the last valid index for size 2.
  const auto set = Set::fromList(std::vector<int>{4, 5});
  EXPECT_EQ(Set::elemAt(1, set), 5);
  EXPECT_EQ(Set::size(Set::deleteAt(1, set)), 1);
}

}  // namespace
