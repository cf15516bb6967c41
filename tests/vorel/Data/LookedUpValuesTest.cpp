// Looked-up values print and compare as their values: the deferred lookups (lookup, the
// neighbour queries, the ends) hand out zelbase::Lazy cells, and those print their value's
// text form and compare with values and with each other, in the ordered and the integer
// map, lazy and strict alike. A failing deferred value raises its error there.
#include <gtest/gtest.h>

#include <compare>
#include <cstdint>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "zelbase/Lazy.hpp"
#include "vorel/Data/IntMap.hpp"
#include "vorel/Data/IntMap/Strict.hpp"
#include "vorel/Data/Map.hpp"
#include "vorel/Data/Map/Strict.hpp"

namespace vorel_Data_LookedUpValuesTest {

namespace Map = vorel::Data::Map;
namespace MapS = vorel::Data::Map::Strict;
namespace IntMap = vorel::Data::IntMap;
namespace IntMapS = vorel::Data::IntMap::Strict;

using Pairs = std::vector<std::pair<std::int64_t, int>>;

// The four faces, each with its own lookups.
enum class Face { Map,
                  MapStrict,
                  IntMap,
                  IntMapStrict };

// The four neighbour queries (strictly less, strictly greater, less or equal, greater or equal);
// Lookups::neighbour turns each into the face's lookupLT, lookupGT, lookupLE or lookupGE.
enum class Query { LT,
                   GT,
                   LE,
                   GE };

// Sends each operation to the namespace of face F through if constexpr, so only the chosen branch
// is instantiated and each face can return its own map and result types through auto; one test
// body then serves all four faces.
template <Face F>
struct Lookups {
  static auto fromList(const Pairs& xs) {
    if constexpr (F == Face::Map) return Map::fromList(xs);
    else if constexpr (F == Face::MapStrict)
      return MapS::fromList(xs);
    else if constexpr (F == Face::IntMap)
      return IntMap::fromList(xs);
    else
      return IntMapS::fromList(xs);
  }
  template <class M>
  static auto lookup(std::int64_t k, const M& m) {
    if constexpr (F == Face::Map) return Map::lookup(k, m);
    else if constexpr (F == Face::MapStrict)
      return MapS::lookup(k, m);
    else if constexpr (F == Face::IntMap)
      return IntMap::lookup(k, m);
    else
      return IntMapS::lookup(k, m);
  }
  template <class M>
  static auto neighbour(Query q, std::int64_t k, const M& m) {
    if constexpr (F == Face::Map) {
      // One nested conditional per face, so the four lookups of a face have to share one result
      // type; q picks which lookup runs, and only that one is evaluated.
      return q == Query::LT ? Map::lookupLT(k, m) : q == Query::GT ? Map::lookupGT(k, m)
                                                : q == Query::LE   ? Map::lookupLE(k, m)
                                                                   : Map::lookupGE(k, m);
    } else if constexpr (F == Face::MapStrict) {
      return q == Query::LT ? MapS::lookupLT(k, m) : q == Query::GT ? MapS::lookupGT(k, m)
                                                 : q == Query::LE   ? MapS::lookupLE(k, m)
                                                                    : MapS::lookupGE(k, m);
    } else if constexpr (F == Face::IntMap) {
      return q == Query::LT ? IntMap::lookupLT(k, m) : q == Query::GT ? IntMap::lookupGT(k, m)
                                                   : q == Query::LE   ? IntMap::lookupLE(k, m)
                                                                      : IntMap::lookupGE(k, m);
    } else {
      return q == Query::LT ? IntMapS::lookupLT(k, m) : q == Query::GT ? IntMapS::lookupGT(k, m)
                                                    : q == Query::LE   ? IntMapS::lookupLE(k, m)
                                                                       : IntMapS::lookupGE(k, m);
    }
  }
  // Fixed-query wrappers, so the test can spell each call as a program would.
  template <class M>
  static auto lookupLT(std::int64_t k, const M& m) { return neighbour(Query::LT, k, m); }
  template <class M>
  static auto lookupGT(std::int64_t k, const M& m) { return neighbour(Query::GT, k, m); }
  template <class M>
  static auto lookupLE(std::int64_t k, const M& m) { return neighbour(Query::LE, k, m); }
  template <class M>
  static auto lookupGE(std::int64_t k, const M& m) { return neighbour(Query::GE, k, m); }
  template <class M>
  static auto lookupMin(const M& m) {
    if constexpr (F == Face::Map) return Map::lookupMin(m);
    else if constexpr (F == Face::MapStrict)
      return MapS::lookupMin(m);
    else if constexpr (F == Face::IntMap)
      return IntMap::lookupMin(m);
    else
      return IntMapS::lookupMin(m);
  }
  template <class M>
  static auto lookupMax(const M& m) {
    if constexpr (F == Face::Map) return Map::lookupMax(m);
    else if constexpr (F == Face::MapStrict)
      return MapS::lookupMax(m);
    else if constexpr (F == Face::IntMap)
      return IntMap::lookupMax(m);
    else
      return IntMapS::lookupMax(m);
  }
};

template <class T>
std::string printed(const T& x) {
  // Renders any value through its operator<<, to see the text a looked-up cell prints.
  std::ostringstream os;
  os << x;
  return os.str();
}

template <Face F>
void printsAndCompares(const char* face) {
  SCOPED_TRACE(face);
  using L = Lookups<F>;
  // Three entries: -2 to 10, 3 to 30, 5 to -50. The key order (-2, 3, 5) differs from the value
  // order (-50, 10, 30), so an answer that took the wrong entry would show.
  const auto m = L::fromList(Pairs{{-2, 10}, {3, 30}, {5, -50}});

  // The spellings as a program writes them.
  std::ostringstream os;
  // lookup(3) gives 30, lookupGE(4) lands on key 5 and so gives -50, and lookupMin lands on key -2
  // and so gives 10, which prints as "30 -50 10".
  os << *L::lookup(3, m) << ' ' << L::lookupGE(4, m)->second << ' ' << L::lookupMin(m)->second;
  EXPECT_EQ(os.str(), "30 -50 10");
  const auto v = L::lookup(-2, m);
  EXPECT_TRUE(*v == 10);
  EXPECT_TRUE(10 == *v);
  EXPECT_TRUE(*v != 11);
  EXPECT_TRUE(*v < *L::lookup(3, m));
  EXPECT_TRUE(L::lookupMax(m)->second < *v);
  // lookupLT(3) is the entry at -2, the same one as v, so the three-way comparison is equal.
  EXPECT_EQ(*v <=> L::lookupLT(3, m)->second, std::strong_ordering::equal);

  // Every query: the printed cell and its comparisons with the value it should be.
  const auto same = [](const zelbase::Lazy<int>& x, int want) {
    // Tries every comparison operator in both directions and against want - 1 and want + 1, so a
    // cell passes only if all of them agree that it equals want.
    return x == want && want == x && !(x != want) && x <= want && x >= want && !(x < want) && x < want + 1 &&
           want - 1 < x && (x <=> want) == 0;
  };
  // Each row stores its printed text and comparison result when the array is built. The loop below
  // checks them with the query's name attached. For example, lookupLE 4 finds key 3 (30) and
  // lookupGE -9 finds the least key -2 (10).
  const struct {
    const char* query;
    std::string printed;
    bool same;
    const char* want;
    int value;
  } rows[] = {
      {"lookup 3", printed(*L::lookup(3, m)), same(*L::lookup(3, m), 30), "30", 30},
      {"lookupLT 3", printed(L::lookupLT(3, m)->second), same(L::lookupLT(3, m)->second, 10), "10", 10},
      {"lookupGT 3", printed(L::lookupGT(3, m)->second), same(L::lookupGT(3, m)->second, -50), "-50", -50},
      {"lookupLE 4", printed(L::lookupLE(4, m)->second), same(L::lookupLE(4, m)->second, 30), "30", 30},
      {"lookupGE -9", printed(L::lookupGE(-9, m)->second), same(L::lookupGE(-9, m)->second, 10), "10", 10},
      {"lookupMin", printed(L::lookupMin(m)->second), same(L::lookupMin(m)->second, 10), "10", 10},
      {"lookupMax", printed(L::lookupMax(m)->second), same(L::lookupMax(m)->second, -50), "-50", -50},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(r.printed, r.want) << r.query;
    EXPECT_TRUE(r.same) << r.query;
  }

  // A deferred value that fails raises its error where it is printed or compared.
  const auto bad = zelbase::Lazy<int>::defer([]() -> int { throw std::runtime_error("bad value"); });
  // Key 7 is above every key of m, so it becomes the greatest entry. The insert stores bad without
  // running it, which is why only the later reads throw.
  const auto withBad = [&] {
    if constexpr (F == Face::Map || F == Face::MapStrict) return Map::insert(7, bad, m);
    else
      return IntMap::insert(7, bad, m);
  }();
  std::ostringstream out;
  // Each throw comes from forcing the failing cell inside << or inside a comparison. lookupMax and
  // lookupGT(5) both land on key 7.
  EXPECT_THROW(out << *L::lookup(7, withBad), std::runtime_error);
  EXPECT_THROW(out << L::lookupMax(withBad)->second, std::runtime_error);
  EXPECT_THROW((void)(*L::lookup(7, withBad) == 1), std::runtime_error);
  EXPECT_THROW((void)(L::lookupGT(5, withBad)->second < *L::lookup(3, withBad)), std::runtime_error);
  EXPECT_THROW((void)(*L::lookup(3, withBad) <=> L::lookupGE(6, withBad)->second), std::runtime_error);
  // The stream stays empty because the cell throws before any text is written.
  EXPECT_EQ(out.str(), "");
  // The other entries still read.
  EXPECT_EQ(printed(L::lookupLT(7, withBad)->second), "-50");
}

// Runs the same checks once per face, and SCOPED_TRACE labels every failure with the face's name.
TEST(LookedUpValues, PrintAndCompareInEveryFace) {
  printsAndCompares<Face::Map>("Map");
  printsAndCompares<Face::MapStrict>("Map::Strict");
  printsAndCompares<Face::IntMap>("IntMap");
  printsAndCompares<Face::IntMapStrict>("IntMap::Strict");
}

// The cells of maps of other values: text forms as zelbase::show gives them.
TEST(LookedUpValues, PrintTheTextFormOfTheValue) {
  const auto m = Map::fromList(std::vector<std::pair<std::string, std::string>>{{"k", "v w"}});
  const auto im = IntMap::fromList(std::vector<std::pair<std::int64_t, double>>{{1, -0.5}});
  // A string value prints quoted with its space kept, while a double prints bare.
  EXPECT_EQ(printed(*Map::lookup("k", m)), "\"v w\"");
  EXPECT_TRUE(*Map::lookup("k", m) == "v w");
  EXPECT_TRUE(Map::lookupMin(m)->second < std::string("x"));
  EXPECT_EQ(printed(*IntMap::lookup(1, im)), "-0.5");
  EXPECT_TRUE(IntMap::lookup(1, im) == -0.5);  // the optional compares through the cell
  EXPECT_TRUE(IntMap::lookup(2, im) != -0.5);
}

}  // namespace vorel_Data_LookedUpValuesTest
