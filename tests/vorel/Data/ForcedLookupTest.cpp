// The lookups with the value forced (lookupForced, lookup{LT,GT,LE,GE,Min,Max}Forced) of the
// ordered and the integer map, and IntMap::find beside Map::find.
#include <gtest/gtest.h>

#include <concepts>
#include <cstdint>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "zelbase/Error.hpp"
#include "zelbase/Lazy.hpp"
#include "vorel/Data/IntMap.hpp"
#include "vorel/Data/IntMap/Strict.hpp"
#include "vorel/Data/Map.hpp"
#include "vorel/Data/Map/Strict.hpp"

namespace Map = vorel::Data::Map;
namespace IntMap = vorel::Data::IntMap;

namespace vorel_Data_ForcedLookupTest {

// The entry std::map gives for each neighbour query, or nothing.
enum class Query { LT,
                   GT,
                   LE,
                   GE };
// The oracle each lookup is compared with. For keys {1, 3, 5} and k = 3 it gives LT 1, LE 3, GT 5
// and GE 3. For k = 0, LT and LE give nothing, since the bound is begin and has no predecessor.
template <class K, class V>
std::optional<std::pair<K, V>> model(Query q, const K& k, const std::map<K, V>& m) {
  // end stands for no answer, so the LT and LE cases leave it there when the bound is already the
  // first entry.
  auto it = m.end();
  switch (q) {
    case Query::LT: {
      // lower_bound is the first key not below k, so its predecessor is the greatest key strictly
      // below k.
      auto i = m.lower_bound(k);
      if (i != m.begin()) it = std::prev(i);
      break;
    }
    case Query::LE: {
      // upper_bound is the first key above k, so its predecessor is the greatest key at most k.
      auto i = m.upper_bound(k);
      if (i != m.begin()) it = std::prev(i);
      break;
    }
    case Query::GT: it = m.upper_bound(k); break;
    case Query::GE: it = m.lower_bound(k); break;
  }
  if (it == m.end()) return std::nullopt;
  return *it;
}

// Picks the IntMap or the Map forced lookup at compile time, by whether the IntMap call compiles
// for MapT; the default case serves GE. All cases of a branch call the same family, so one return
// type is deduced.
template <class MapT>
auto forcedQuery(Query q, std::int64_t k, const MapT& m) {
  using namespace vorel::Data;
  if constexpr (requires { IntMap::lookupGEForced(k, m); }) {
    switch (q) {
      case Query::LT: return IntMap::lookupLTForced(k, m);
      case Query::GT: return IntMap::lookupGTForced(k, m);
      case Query::LE: return IntMap::lookupLEForced(k, m);
      default: return IntMap::lookupGEForced(k, m);
    }
  } else {
    switch (q) {
      case Query::LT: return Map::lookupLTForced(k, m);
      case Query::GT: return Map::lookupGTForced(k, m);
      case Query::LE: return Map::lookupLEForced(k, m);
      default: return Map::lookupGEForced(k, m);
    }
  }
}

// The same dispatch for the deferred lookups, whose found value the caller forces to compare with
// the forced lookup.
template <class MapT>
auto deferredQuery(Query q, std::int64_t k, const MapT& m) {
  using namespace vorel::Data;
  if constexpr (requires { IntMap::lookupGE(k, m); }) {
    switch (q) {
      case Query::LT: return IntMap::lookupLT(k, m);
      case Query::GT: return IntMap::lookupGT(k, m);
      case Query::LE: return IntMap::lookupLE(k, m);
      default: return IntMap::lookupGE(k, m);
    }
  } else {
    switch (q) {
      case Query::LT: return Map::lookupLT(k, m);
      case Query::GT: return Map::lookupGT(k, m);
      case Query::LE: return Map::lookupLE(k, m);
      default: return Map::lookupGE(k, m);
    }
  }
}

// Random maps of both kinds against std::map: every forced lookup agrees with the model
// and with its deferred twin, forced.
template <class MapT, class Insert>
void agreesWithModel(Insert insert, std::int64_t lo, std::int64_t hi, unsigned seed) {
  // Seeded, so each call draws the same keys on every run.
  std::mt19937_64 rng(seed);
  std::uniform_int_distribution<std::int64_t> key(lo, hi);
  const Query queries[] = {Query::LT, Query::GT, Query::LE, Query::GE};
  for (int round = 0; round < 30; ++round) {
    MapT m;
    std::map<std::int64_t, std::string> model_;
    // Rounds 0, 10 and 20 build the empty map, and the others insert round * 7 keys, e.g. 203 at
    // round 29. In the range -40 to 40, which holds 81 keys, rounds from 12 on insert more keys
    // than exist, so repeats are certain there.
    const int n = round % 10 == 0 ? 0 : round * 7;
    for (int i = 0; i < n; ++i) {
      const std::int64_t k = key(rng);
      // The value includes i, so a repeated key gets a new value. insert_or_assign keeps the
      // latest, and the map's insert must keep it too to agree.
      const std::string v = "v" + std::to_string(k) + "/" + std::to_string(i);
      m = insert(k, v, m);
      model_.insert_or_assign(k, v);
    }
    for (int probe = 0; probe < 60; ++probe) {
      // Probes 0 and 1 lie just outside [lo, hi], below and above every key. For the run with lo =
      // INT64_MIN + 1 and hi = INT64_MAX - 1, these are exactly INT64_MIN and INT64_MAX, with no
      // overflow.
      const std::int64_t k = probe < 2 ? (probe == 0 ? lo - 1 : hi + 1) : key(rng);
      const auto found = model_.find(k);
      // Called at once, with if constexpr picking the lookupForced of the map kind under test.
      const auto plain = [&] {
        if constexpr (std::same_as<MapT, IntMap::IntMap<std::string>>) return IntMap::lookupForced(k, m);
        else
          return Map::lookupForced(k, m);
      }();
      // On a presence mismatch, ASSERT returns from this helper and stops the remaining rounds.
      // The key is streamed to name the failing probe.
      ASSERT_EQ(plain.has_value(), found != model_.end()) << k;
      if (plain) {
        EXPECT_EQ(*plain, found->second);
      }
      for (Query q : queries) {
        const auto want = model(q, k, model_);
        const auto got = forcedQuery(q, k, m);
        ASSERT_EQ(got.has_value(), want.has_value()) << static_cast<int>(q) << " " << k;
        // With no entry there is nothing to compare, so the deferred twin is checked only when an
        // entry exists.
        if (!want) continue;
        EXPECT_EQ(got->first, want->first);
        EXPECT_EQ(got->second, want->second);
        // The deferred lookup gives the same key, and its value cell, once forced, equals the
        // forced lookup's value.
        const auto deferred = deferredQuery(q, k, m);
        ASSERT_TRUE(deferred.has_value());
        EXPECT_EQ(deferred->first, got->first);
        EXPECT_EQ(deferred->second.force(), got->second);
      }
    }
    const auto mn = [&] {
      if constexpr (std::same_as<MapT, IntMap::IntMap<std::string>>) return std::pair(IntMap::lookupMinForced(m), IntMap::lookupMaxForced(m));
      else
        return std::pair(Map::lookupMinForced(m), Map::lookupMaxForced(m));
    }();
    // Both ends are absent exactly in the empty rounds; otherwise they are the model's first and
    // last entries.
    ASSERT_EQ(mn.first.has_value(), !model_.empty());
    ASSERT_EQ(mn.second.has_value(), !model_.empty());
    if (!model_.empty()) {
      EXPECT_EQ(mn.first->first, model_.begin()->first);
      EXPECT_EQ(mn.first->second, model_.begin()->second);
      EXPECT_EQ(mn.second->first, model_.rbegin()->first);
      EXPECT_EQ(mn.second->second, model_.rbegin()->second);
    }
  }
}

TEST(ForcedLookup, AgreeWithAPlainModelAndTheDeferredTwins) {
  using OM = Map::Map<std::int64_t, std::string>;
  using IM = IntMap::IntMap<std::string>;
  const auto mapInsert = [](std::int64_t k, const std::string& v, const OM& m) { return Map::insert(k, v, m); };
  const auto intInsert = [](std::int64_t k, const std::string& v, const IM& m) { return IntMap::insert(k, v, m); };
  agreesWithModel<OM>(mapInsert, -40, 40, 1);
  agreesWithModel<IM>(intInsert, -40, 40, 2);
  // Keys of both signs far apart exercise the integer map's sign-bit root and prefixes.
  agreesWithModel<IM>(intInsert, INT64_MIN + 1, INT64_MAX - 1, 3);
  agreesWithModel<IM>(intInsert, 0, 1000, 4);
}

TEST(ForcedLookup, ResultsReadAsOptionalsAndPrint) {
  const auto m = Map::fromList(std::vector<std::pair<std::string, int>>{{"b", 2}, {"d", 4}});
  const auto im = IntMap::fromList(std::vector<std::pair<std::int64_t, int>>{{-3, 30}, {7, 70}});

  // GE of "c" over keys b and d is d, value 4. GE of 0 over -3 and 7 is 7, value 70. The plain
  // lookups give 2 and 30.
  std::ostringstream out;
  out << Map::lookupGEForced("c", m)->second << ' ' << IntMap::lookupGEForced(0, im)->second << ' '
      << *Map::lookupForced("b", m) << ' ' << *IntMap::lookupForced(-3, im);
  EXPECT_EQ(out.str(), "4 70 2 30");

  const auto [k, v] = *Map::lookupMinForced(m);
  EXPECT_EQ(k, "b");
  EXPECT_EQ(v, 2);
  const auto [ik, iv] = *IntMap::lookupMaxForced(im);
  EXPECT_EQ(ik, 7);
  EXPECT_EQ(iv, 70);

  // Owned copies through std::optional.
  const std::optional<int> a = Map::lookupForced("d", m);
  // LT of "d" is b, and LE of 6 over -3 and 7 is -3; 6 itself is absent.
  const std::optional<std::pair<std::string, int>> b = Map::lookupLTForced("d", m);
  const std::optional<std::pair<std::int64_t, int>> c = IntMap::lookupLEForced(6, im);
  const std::optional<int> none = IntMap::lookupForced(6, im);
  EXPECT_EQ(a, 4);
  EXPECT_EQ(b, (std::pair<std::string, int>("b", 2)));
  EXPECT_EQ(c, (std::pair<std::int64_t, int>(-3, 30)));
  EXPECT_EQ(none, std::nullopt);
  EXPECT_EQ(Map::lookupGTForced("d", m), std::nullopt);
  EXPECT_EQ(IntMap::lookupMinForced(IntMap::IntMap<int>()), std::nullopt);
  EXPECT_EQ(Map::lookupForced("x", m).value_or(-1), -1);
  // Nothing lies above the maximum key d, so value() on the empty optional throws.
  EXPECT_THROW((void)Map::lookupGTForced("d", m).value(), std::bad_optional_access);

  // A held entry can be reassigned, also from an empty one.
  auto e = Map::lookupMinForced(m);
  // The held result is reassigned from another lookup and then from an empty one, which clears it.
  e = Map::lookupMaxForced(m);
  EXPECT_EQ(e->first, "d");
  e = Map::lookupGTForced("z", m);
  EXPECT_FALSE(e);
  auto ie = IntMap::lookupMinForced(im);
  // GT of -3 over -3 and 7 is 7, value 70.
  ie = IntMap::lookupGTForced(-3, im);
  EXPECT_EQ(ie->second, 70);
}

TEST(ForcedLookup, ResultsOutliveTheMapAndItsInPlaceUpdates) {
  // The result holds its entry's node: neither the map's destruction nor an update that
  // could rewrite nodes in place touches what it refers to.
  auto m = std::make_optional(Map::fromList(std::vector<std::pair<int, std::string>>{{1, "one"}, {2, "two"}, {3, "three"}}));
  // Taken before the updates. The new values TWO and THREE and the deletion of 2 pass the map by
  // move, yet v and e still read the old entries.
  const auto v = Map::lookupForced(2, *m);
  const auto e = Map::lookupGEForced(3, *m);
  *m = Map::insert(2, std::string("TWO"), std::move(*m));
  *m = Map::insert(3, std::string("THREE"), std::move(*m));
  *m = Map::delete_(2, std::move(*m));
  m.reset();
  EXPECT_EQ(*v, "two");
  EXPECT_EQ(e->first, 3);
  EXPECT_EQ(e->second, "three");

  auto im = std::make_optional(IntMap::fromList(std::vector<std::pair<std::int64_t, std::string>>{{-1, "m"}, {5, "five"}}));
  const auto iv = IntMap::lookupForced(5, *im);
  // LT of 0 over -1 and 5 is -1.
  const auto ie = IntMap::lookupLTForced(0, *im);
  *im = IntMap::insert(5, std::string("FIVE"), std::move(*im));
  *im = IntMap::delete_(-1, std::move(*im));
  im.reset();
  EXPECT_EQ(*iv, "five");
  EXPECT_EQ(ie->first, -1);
  EXPECT_EQ(ie->second, "m");
}

TEST(ForcedLookup, ForceOnlyTheEntryFound) {
  // A deferred value that fails: the deferred lookups hand out its cell, the forced ones
  // raise when (and only when) that entry is the one found.
  const auto bad = zelbase::Lazy<int>::defer([]() -> int { throw std::runtime_error("bad value"); });
  int evaluations = 0;
  const auto counted = zelbase::Lazy<int>::defer([&evaluations] { return ++evaluations, 10; });

  // Key 1 holds counted and key 5 holds bad; insert takes the deferred cells as values.
  const Map::Map<int, int> m = Map::insert(5, bad, Map::insert(1, counted, Map::Map<int, int>()));
  // The plain lookup returns the cell without forcing it, so it does not throw.
  EXPECT_TRUE(Map::lookup(5, m).has_value());
  EXPECT_THROW((void)Map::lookupForced(5, m), std::runtime_error);
  // GE of 2 and the maximum both land on key 5, so these raise too.
  EXPECT_THROW((void)Map::lookupGEForced(2, m), std::runtime_error);
  EXPECT_THROW((void)Map::lookupMaxForced(m), std::runtime_error);
  // No forced lookup has landed on key 1 yet, so counted is still unevaluated.
  EXPECT_EQ(evaluations, 0);
  EXPECT_EQ(Map::lookupLTForced(5, m)->second, 10);
  EXPECT_EQ(*Map::lookupForced(1, m), 10);
  // Two forced reads of key 1 but one evaluation: the cell keeps its value after the first force.
  EXPECT_EQ(evaluations, 1);

  evaluations = 0;
  // A fresh counted cell, since the first one is already evaluated.
  const auto counted2 = zelbase::Lazy<int>::defer([&evaluations] { return ++evaluations, 10; });
  const IntMap::IntMap<int> im = IntMap::insert(5, bad, IntMap::insert(-1, counted2, IntMap::IntMap<int>()));
  EXPECT_TRUE(IntMap::lookup(5, im).has_value());
  EXPECT_THROW((void)IntMap::lookupForced(5, im), std::runtime_error);
  // GT of -1 over -1 and 5 is 5, the failing entry.
  EXPECT_THROW((void)IntMap::lookupGTForced(-1, im), std::runtime_error);
  EXPECT_THROW((void)IntMap::lookupMaxForced(im), std::runtime_error);
  EXPECT_EQ(evaluations, 0);
  EXPECT_EQ(IntMap::lookupMinForced(im)->second, 10);
  EXPECT_EQ(evaluations, 1);
}

TEST(ForcedLookup, TheStrictModulesOfferTheSameSpellings) {
  namespace MS = vorel::Data::Map::Strict;
  namespace IS = vorel::Data::IntMap::Strict;
  // insertWith combines the new 5 with the existing 2, giving 7.
  const auto m = MS::insertWith([](int a, int b) { return a + b; }, 1, 5, MS::singleton(1, 2));
  EXPECT_EQ(*MS::lookupForced(1, m), 7);
  EXPECT_EQ(MS::lookupLEForced(9, m)->second, 7);
  const auto im = IS::insertWith([](int a, int b) { return a + b; }, 1, 5, IS::singleton<int>(1, 2));
  EXPECT_EQ(*IS::lookupForced(1, im), 7);
  EXPECT_EQ(IS::lookupGEForced(0, im)->second, 7);
  EXPECT_EQ(IS::find(1, im), 7);
}

// find takes the key first and raises the map's own error; `!` is find with the arguments
// swapped, in both maps.
TEST(Find, SameSpellingInBothMaps) {
  const auto m = Map::fromList(std::vector<std::pair<int, std::string>>{{1, "a"}, {-5, "b"}});
  const auto im = IntMap::fromList(std::vector<std::pair<std::int64_t, std::string>>{{1, "a"}, {-7, "b"}});
  EXPECT_EQ(Map::find(-5, m), "b");
  EXPECT_EQ(IntMap::find(-7, im), "b");
  // index is find with the arguments swapped, so both give the same value.
  EXPECT_EQ(IntMap::find(1, im), IntMap::index(im, 1));

  // Each absent key with the exact message it must raise; INT64_MIN prints in full with its sign.
  const struct {
    std::int64_t key;
    const char* message;
  } absent[] = {{-5, "IntMap.!: key -5 is not an element of the map"},
                {0, "IntMap.!: key 0 is not an element of the map"},
                {INT64_MIN, "IntMap.!: key -9223372036854775808 is not an element of the map"}};
  for (const auto& c : absent) {
    try {
      (void)IntMap::find(c.key, im);
      ADD_FAILURE() << "find of an absent key should raise";
    } catch (const zelbase::Error& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
  // An empty map raises the same message, naming the key.
  try {
    (void)IntMap::find(3, IntMap::IntMap<std::string>());
    ADD_FAILURE() << "find in the empty map should raise";
  } catch (const zelbase::Error& e) {
    EXPECT_STREQ(e.what(), "IntMap.!: key 3 is not an element of the map");
  }
  // Map's message does not name the key.
  try {
    (void)Map::find(3, m);
    ADD_FAILURE() << "find of an absent key should raise";
  } catch (const zelbase::Error& e) {
    EXPECT_STREQ(e.what(), "Map.!: given key is not an element in the map");
  }
}

}  // namespace vorel_Data_ForcedLookupTest
