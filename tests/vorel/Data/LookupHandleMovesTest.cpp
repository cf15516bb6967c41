// Copies and moves of the handles a lookup hands out (the stored cell, the forced value,
// the forced entry) of the ordered and the integer map, with the map dropped afterwards: a
// copy holds the entry on its own, a move leaves its source empty, and a self-move keeps
// the handle as it was. Reading a handle whose node is gone is what the address sanitizer
// (the debug build) reports.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "zelbase/Lazy.hpp"
#include "vorel/Data/IntMap.hpp"
#include "vorel/Data/IntMap/Strict.hpp"
#include "vorel/Data/Map.hpp"
#include "vorel/Data/Map/Strict.hpp"

namespace Map = vorel::Data::Map;
namespace IntMap = vorel::Data::IntMap;

namespace vorel_Data_LookupHandleMovesTest {

// One kind of handle: a map to look in, two lookups that find different entries, how a
// found handle reads (as text), and what the two lookups read.
template <class MakeMap, class LookA, class LookB, class Read>
struct HandleCase {
  const char* name;
  MakeMap makeMap;
  LookA lookA;
  LookB lookB;
  Read read;
  std::string wantA;
  std::string wantB;
};
template <class MakeMap, class LookA, class LookB, class Read>
auto handleCase(const char* name, MakeMap makeMap, LookA lookA, LookB lookB, Read read, std::string wantA,
                std::string wantB) {
  return HandleCase<MakeMap, LookA, LookB, Read>{name, makeMap, lookA, lookB, read, std::move(wantA), std::move(wantB)};
}

template <class H>
H& same(H& h) {
  return h;  // hides a self-move from the compiler's warning
}

template <class C>
void checkMovesAndCopies(const C& c) {
  SCOPED_TRACE(c.name);
  using MapT = decltype(c.makeMap());
  using H = decltype(c.lookA(c.makeMap()));

  {  // Move construction: the new handle holds the entry, the source is empty.
    std::optional<MapT> m(c.makeMap());
    H source = c.lookA(*m);
    ASSERT_TRUE(source.has_value());
    {
      H moved(std::move(source));
      m.reset();
      ASSERT_TRUE(moved.has_value());
      EXPECT_EQ(c.read(moved), c.wantA);
    }
    EXPECT_FALSE(source.has_value());
    EXPECT_FALSE(static_cast<bool>(source));
    EXPECT_TRUE(source == std::nullopt);
    if (source) {
      EXPECT_EQ(c.read(source), c.wantA);  // its node went with the map and the new owner
    }
    // A moved-from handle is empty and usable: moving it on gives another empty one.
    H again(std::move(source));
    EXPECT_FALSE(again.has_value());
  }
  {  // Move assignment over a handle of another entry, and over an empty one.
    std::optional<MapT> m(c.makeMap());
    H source = c.lookA(*m);
    H target = c.lookB(*m);
    H empty;
    target = std::move(source);
    H source2 = c.lookB(*m);
    empty = std::move(source2);
    m.reset();
    ASSERT_TRUE(target.has_value());
    EXPECT_EQ(c.read(target), c.wantA);
    ASSERT_TRUE(empty.has_value());
    EXPECT_EQ(c.read(empty), c.wantB);
    target = H();
    empty = std::nullopt;
    EXPECT_FALSE(source.has_value());
    EXPECT_FALSE(source2.has_value());
    if (source) {
      EXPECT_EQ(c.read(source), c.wantA);
    }
    if (source2) {
      EXPECT_EQ(c.read(source2), c.wantB);
    }
    // An empty handle moved over a full one empties it.
    H full = c.lookA(c.makeMap());
    full = std::move(source);
    EXPECT_FALSE(full.has_value());
  }
  {  // Self-move keeps the handle and its count.
    std::optional<MapT> m(c.makeMap());
    H h = c.lookA(*m);
    h = std::move(same(h));
    m.reset();
    ASSERT_TRUE(h.has_value());
    EXPECT_EQ(c.read(h), c.wantA);
    H none;
    none = std::move(same(none));
    EXPECT_FALSE(none.has_value());
  }
  {  // Copies, and copy assignment over another entry and onto itself: each holds its own count.
    std::optional<MapT> m(c.makeMap());
    std::optional<H> original(c.lookA(*m));
    H copied(*original);
    H assigned = c.lookB(*m);
    assigned = *original;
    assigned = same(assigned);
    m.reset();
    original.reset();
    ASSERT_TRUE(copied.has_value());
    ASSERT_TRUE(assigned.has_value());
    EXPECT_EQ(c.read(copied), c.wantA);
    EXPECT_EQ(c.read(assigned), c.wantA);
  }
}

TEST(LookupHandles, MovesEmptyTheSourceAndCopiesHoldTheirOwnCount) {
  using SM = Map::Map<int, std::string>;
  using IM = Map::Map<int, int>;
  using ISM = IntMap::IntMap<std::string>;
  const auto strings = [] { return Map::fromList(std::vector<std::pair<int, std::string>>{{1, "one"}, {2, "two"}, {3, "three"}}); };
  // Deferred cells are held through their node; ready numbers are copied into the handle.
  const auto deferred = [] {
    IM m;
    for (int k = 1; k <= 3; ++k) m = Map::insert(k, zelbase::Lazy<int>::defer([k] { return 10 * k; }), m);
    return m;
  };
  const auto numbers = [] { return Map::fromList(std::vector<std::pair<int, int>>{{1, 10}, {2, 20}, {3, 30}}); };
  const auto intStrings = [] {
    return IntMap::fromList(std::vector<std::pair<std::int64_t, std::string>>{{-1, "minus"}, {4, "four"}, {9, "nine"}});
  };
  const auto cellText = [](const auto& h) { return std::string(h->force()); };
  const auto numberText = [](const auto& h) { return std::to_string(h->force()); };
  const auto valueText = [](const auto& h) { return std::string(*h); };
  const auto entryText = [](const auto& h) { return std::to_string(h->first) + ":" + std::string(h->second); };

  checkMovesAndCopies(handleCase(
      "Map::lookup, a ready value held through its node", strings, [](const SM& m) { return Map::lookup(2, m); },
      [](const SM& m) { return Map::lookup(3, m); }, cellText, "two", "three"));
  checkMovesAndCopies(handleCase(
      "Map::lookup, a deferred cell", deferred, [](const IM& m) { return Map::lookup(2, m); },
      [](const IM& m) { return Map::lookup(3, m); }, numberText, "20", "30"));
  checkMovesAndCopies(handleCase(
      "Map::lookup, a ready number copied", numbers, [](const IM& m) { return Map::lookup(1, m); },
      [](const IM& m) { return Map::lookup(3, m); }, numberText, "10", "30"));
  checkMovesAndCopies(handleCase(
      "Map::lookupForced", strings, [](const SM& m) { return Map::lookupForced(1, m); },
      [](const SM& m) { return Map::Strict::lookupForced(3, m); }, valueText, "one", "three"));
  checkMovesAndCopies(handleCase(
      "Map::lookup{Min,GE}Forced", strings, [](const SM& m) { return Map::lookupMinForced(m); },
      [](const SM& m) { return Map::lookupGEForced(3, m); }, entryText, "1:one", "3:three"));
  checkMovesAndCopies(handleCase(
      "IntMap::lookupForced", intStrings, [](const ISM& m) { return IntMap::lookupForced(4, m); },
      [](const ISM& m) { return IntMap::Strict::lookupForced(-1, m); }, valueText, "four", "minus"));
  checkMovesAndCopies(handleCase(
      "IntMap::lookup{Max,LT}Forced", intStrings, [](const ISM& m) { return IntMap::lookupMaxForced(m); },
      [](const ISM& m) { return IntMap::lookupLTForced(0, m); }, entryText, "9:nine", "-1:minus"));
}

}  // namespace vorel_Data_LookupHandleMovesTest
