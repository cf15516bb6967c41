// The place an error of a partial operation records: the caller's, as at(k) records it. Every
// raising lookup, positional operation and end query of the containers is called from this
// file; each must record this file and the line of its call, never a place inside the
// library's headers or sources (what a raise made in a helper without the caller's place
// would record).

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "zelbase/Error.hpp"
#include "vorel/Data/Graph.hpp"
#include "vorel/Data/IntMap.hpp"
#include "vorel/Data/IntMap/Strict.hpp"
#include "vorel/Data/IntSet.hpp"
#include "vorel/Data/Map.hpp"
#include "vorel/Data/Map/Strict.hpp"
#include "vorel/Data/Sequence.hpp"
#include "vorel/Data/Set.hpp"

namespace {

namespace Map = vorel::Data::Map;
namespace MapS = vorel::Data::Map::Strict;
namespace MapI = vorel::Data::Map::Internal;
namespace IntMap = vorel::Data::IntMap;
namespace IntMapS = vorel::Data::IntMap::Strict;
namespace IntSet = vorel::Data::IntSet;
namespace Set = vorel::Data::Set;
namespace Seq = vorel::Data::Sequence;
namespace Graph = vorel::Data::Graph;

// A call that must raise, written on one line with the line's number beside it.
struct PlacedCall {
  const char* name;
  // The line the call sits on, written as __LINE__ on that same line. It matches only when the
  // error records the caller's line.
  int line;
  std::function<void()> run;
};

// Runs one call and checks that the caught zelbase::Error records this file and the row's line.
// ASSERT_TRUE returns from this helper alone, so a missing location fails one row and the loop
// goes on with the rest.
void expectRaisedHere(const PlacedCall& c) {
  SCOPED_TRACE(c.name);
  try {
    c.run();
    ADD_FAILURE() << "no error";
  } catch (const zelbase::Error& e) {
    ASSERT_TRUE(e.location().has_value());
    // __FILE__ here and in the rows expands in the same file. An exact string match therefore
    // shows the recorded place is the caller's, not a library header's.
    EXPECT_STREQ(e.location()->file_name(), __FILE__);
    EXPECT_EQ(e.location()->line(), static_cast<unsigned>(c.line));
  }
}

// Covers both faces: the lazy Map functions and member at, then the Strict ones on the same map.
// Indexes 3 and -1 sit just outside the valid 0 to 2.
TEST(ErrorPlace, OrderedMapsRecordTheCallersPlaceOnBothFaces) {
  using M = Map::Map<int, int>;
  const M m{{1, 10}, {2, 20}, {3, 30}};
  // Empty map for the end queries: findMin, findMax, the deleteFind pair and the folding minimum
  // and maximum.
  const M e;
  const auto keep = [](int, int x) { return std::optional<int>(x); };
  // The deleteFindMin and deleteFindMax rows force the returned entry. For the empty map the raise
  // comes only when that entry is used, as the next test shows.
  const PlacedCall calls[] = {
      {"find", __LINE__, [&] { (void)Map::find(9, m); }},
      {"index", __LINE__, [&] { (void)Map::index(m, 9); }},
      {"at", __LINE__, [&] { (void)m.at(9); }},
      {"findIndex", __LINE__, [&] { (void)Map::findIndex(9, m); }},
      {"elemAt past the end", __LINE__, [&] { (void)Map::elemAt(3, m); }},
      {"elemAt negative", __LINE__, [&] { (void)Map::elemAt(-1, m); }},
      {"elemAt of the empty map", __LINE__, [&] { (void)Map::elemAt(0, e); }},
      {"updateAt", __LINE__, [&] { (void)Map::updateAt(keep, 3, m); }},
      {"deleteAt", __LINE__, [&] { (void)Map::deleteAt(-1, m); }},
      {"findMin", __LINE__, [&] { (void)Map::findMin(e); }},
      {"findMax", __LINE__, [&] { (void)Map::findMax(e); }},
      {"deleteFindMin, its entry used", __LINE__, [&] { (void)Map::deleteFindMin(e).first.force(); }},
      {"deleteFindMax, its entry used", __LINE__, [&] { (void)Map::deleteFindMax(e).first.force(); }},
      {"the folding minimum", __LINE__, [&] { (void)MapI::minimum(e); }},
      {"the folding maximum", __LINE__, [&] { (void)MapI::maximum(e); }},
      {"strict find", __LINE__, [&] { (void)MapS::find(9, m); }},
      {"strict index", __LINE__, [&] { (void)MapS::index(m, 9); }},
      {"strict findIndex", __LINE__, [&] { (void)MapS::findIndex(9, m); }},
      {"strict elemAt", __LINE__, [&] { (void)MapS::elemAt(7, m); }},
      {"strict updateAt", __LINE__, [&] { (void)MapS::updateAt(keep, -2, m); }},
      {"strict deleteAt", __LINE__, [&] { (void)MapS::deleteAt(3, m); }},
      {"strict findMin", __LINE__, [&] { (void)MapS::findMin(e); }},
      {"strict findMax", __LINE__, [&] { (void)MapS::findMax(e); }},
      {"strict deleteFindMin", __LINE__, [&] { (void)MapS::deleteFindMin(e).first.force(); }},
      {"strict deleteFindMax", __LINE__, [&] { (void)MapS::deleteFindMax(e).first.force(); }},
  };
  // Each row is checked on its own, and a failure names its row through SCOPED_TRACE.
  for (const auto& c : calls) expectRaisedHere(c);
}

// The entry deleteFindMin gives for the empty map raises only when used, in another place
// than the call: the call's place is the one recorded.
TEST(ErrorPlace, ADeferredEndEntryRecordsTheCallNotTheUse) {
  const Map::Map<int, int> e;
  // The call is on the next line; putting a line between them breaks this expectation.
  const int line = __LINE__ + 1;
  auto [entry, rest] = Map::deleteFindMin(e);
  // The call itself returns: the rest is the empty map, and only the entry is deferred to fail.
  EXPECT_TRUE(Map::null(rest));
  try {
    (void)entry.force();
    ADD_FAILURE() << "no error";
  } catch (const zelbase::Error& err) {
    ASSERT_TRUE(err.location().has_value());
    EXPECT_STREQ(err.location()->file_name(), __FILE__);
    // The force happens three lines after the call, yet the recorded line is the call's. So the
    // deferred entry carries the place taken at the call.
    EXPECT_EQ(err.location()->line(), static_cast<unsigned>(line));
  }
}

TEST(ErrorPlace, OrderedSetsRecordTheCallersPlace) {
  const auto s = Set::fromList(std::vector<int>{1, 2, 3});
  // Set's end queries include minimum and maximum directly, beside deleteFindMin and
  // deleteFindMax, whose elements are forced as in the maps.
  const Set::Set<int> e;
  const PlacedCall calls[] = {
      {"findIndex", __LINE__, [&] { (void)Set::findIndex(9, s); }},
      {"elemAt", __LINE__, [&] { (void)Set::elemAt(3, s); }},
      {"deleteAt", __LINE__, [&] { (void)Set::deleteAt(-1, s); }},
      {"findMin", __LINE__, [&] { (void)Set::findMin(e); }},
      {"findMax", __LINE__, [&] { (void)Set::findMax(e); }},
      {"deleteFindMin, its element used", __LINE__, [&] { (void)Set::deleteFindMin(e).first.force(); }},
      {"deleteFindMax, its element used", __LINE__, [&] { (void)Set::deleteFindMax(e).first.force(); }},
      {"minimum", __LINE__, [&] { (void)Set::minimum(e); }},
      {"maximum", __LINE__, [&] { (void)Set::maximum(e); }},
  };
  for (const auto& c : calls) expectRaisedHere(c);
}

// Unlike the ordered map rows, IntMap's deleteFindMin, deleteFindMax and the view functions are
// expected to raise at the call itself, with no force.
TEST(ErrorPlace, IntegerMapsAndSetsRecordTheCallersPlace) {
  const auto m = IntMap::fromList(std::vector<std::pair<std::int64_t, int>>{{1, 10}, {-2, 20}});
  const IntMap::IntMap<int> e;
  // The callbacks give no value, but on the empty map e these rows expect a raise whatever the
  // callback returns.
  const auto none = [](int) { return std::optional<int>(); };
  const auto noneK = [](std::int64_t, int) { return std::optional<int>(); };
  // Empty integer set for the four IntSet end queries at the end of the list.
  const IntSet::IntSet es;
  const PlacedCall calls[] = {
      {"index", __LINE__, [&] { (void)IntMap::index(m, 5); }},
      {"find", __LINE__, [&] { (void)IntMap::find(5, m); }},
      {"at", __LINE__, [&] { (void)m.at(5); }},
      {"findMin", __LINE__, [&] { (void)IntMap::findMin(e); }},
      {"findMax", __LINE__, [&] { (void)IntMap::findMax(e); }},
      {"deleteFindMin", __LINE__, [&] { (void)IntMap::deleteFindMin(e); }},
      {"deleteFindMax", __LINE__, [&] { (void)IntMap::deleteFindMax(e); }},
      {"minViewWithKeySure", __LINE__, [&] { (void)IntMap::minViewWithKeySure(e); }},
      {"maxViewWithKeySure", __LINE__, [&] { (void)IntMap::maxViewWithKeySure(e); }},
      {"updateMin", __LINE__, [&] { (void)IntMap::updateMin(none, e); }},
      {"updateMax", __LINE__, [&] { (void)IntMap::updateMax(none, e); }},
      {"updateMinWithKey", __LINE__, [&] { (void)IntMap::updateMinWithKey(noneK, e); }},
      {"updateMaxWithKey", __LINE__, [&] { (void)IntMap::updateMaxWithKey(noneK, e); }},
      {"minimum", __LINE__, [&] { (void)IntMap::minimum(e); }},
      {"maximum", __LINE__, [&] { (void)IntMap::maximum(e); }},
      {"strict index", __LINE__, [&] { (void)IntMapS::index(m, 5); }},
      {"strict find", __LINE__, [&] { (void)IntMapS::find(5, m); }},
      {"strict findMin", __LINE__, [&] { (void)IntMapS::findMin(e); }},
      {"strict deleteFindMax", __LINE__, [&] { (void)IntMapS::deleteFindMax(e); }},
      {"strict updateMin", __LINE__, [&] { (void)IntMapS::updateMin(none, e); }},
      {"strict updateMaxWithKey", __LINE__, [&] { (void)IntMapS::updateMaxWithKey(noneK, e); }},
      {"set findMin", __LINE__, [&] { (void)IntSet::findMin(es); }},
      {"set findMax", __LINE__, [&] { (void)IntSet::findMax(es); }},
      {"set deleteFindMin", __LINE__, [&] { (void)IntSet::deleteFindMin(es); }},
      {"set deleteFindMax", __LINE__, [&] { (void)IntSet::deleteFindMax(es); }},
  };
  for (const auto& c : calls) expectRaisedHere(c);
}

TEST(ErrorPlace, SequencesAndGraphsRecordTheCallersPlace) {
  // Three elements, so the valid indexes are 0 to 2; index 3 and at(-1) fall just outside.
  const auto s = Seq::fromList(std::vector<int>{1, 2, 3});
  // The bounds are 0 to 2, so vertex 3 is one past the end for at.
  const Graph::Graph g = Graph::buildG({0, 2}, {{0, 1}, {1, 2}});
  // Only two records, and the row expects vertex 2 to have none to return.
  const auto keyed = Graph::graphFromEdges(std::vector<Graph::Record<char, int>>{{'x', 3, {1}}, {'y', 1, {3}}});
  const PlacedCall calls[] = {
      {"sequence index", __LINE__, [&] { (void)Seq::index(s, 3); }},
      {"sequence at", __LINE__, [&] { (void)s.at(-1); }},
      {"graph at", __LINE__, [&] { (void)g.at(3); }},
      {"graph vertex to record", __LINE__, [&] { (void)keyed.nodeFromVertex(2); }},
  };
  for (const auto& c : calls) expectRaisedHere(c);
}

}  // namespace
