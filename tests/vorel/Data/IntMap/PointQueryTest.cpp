// The point queries of integer maps against std::map<int64_t, int>: every form (lookup,
// lookupQ, member, notMember, contains, find, index, at, findWithDefault) over maps built
// by fromList and by insertion in a random order, probed with present keys and with absent
// keys that share long prefixes with present ones (a neighbour, a flipped low or middle bit),
// keys beyond the map's range, and keys of the other sign.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "vorel/Data/IntMap.hpp"
#include "vorel/Data/IntMap/Strict.hpp"

namespace {

namespace I = vorel::Data::IntMap::Internal;
namespace S = vorel::Data::IntMap::Strict;
using I::IntMap;
using I::Key;
using Model = std::map<Key, int>;

// The key sets: dense around 0, multiples of a large stride, both extremes, random words.
std::vector<Key> keySet(int kind, std::mt19937_64& rng, int n) {
  std::vector<Key> ks;
  for (int i = 0; i < n; ++i) {
    switch (kind) {
      case 0: ks.push_back(static_cast<Key>(rng() % 300) - 150); break;
      case 1: ks.push_back(static_cast<Key>(rng() % 1000) * 4096); break;
      case 2: {
        const Key d = static_cast<Key>(rng() % 50);
        ks.push_back((rng() & 1) ? std::numeric_limits<Key>::min() + d : std::numeric_limits<Key>::max() - d);
        break;
      }
      default: ks.push_back(static_cast<Key>(rng())); break;
    }
  }
  return ks;
}

// Every query form at k agrees with the model.
void expectQueriesAgree(const IntMap<int>& m, const Model& model, Key k) {
  const auto it = model.find(k);
  const bool present = it != model.end();
  SCOPED_TRACE("key " + std::to_string(k));
  const auto got = I::lookup(k, m);
  ASSERT_EQ(got.has_value(), present);
  ASSERT_EQ(I::lookupQ(m, k).has_value(), present);
  ASSERT_EQ(I::member(k, m), present);
  ASSERT_EQ(I::notMember(k, m), !present);
  ASSERT_EQ(m.contains(k), present);
  ASSERT_EQ(I::findWithDefault(-1, k, m), present ? it->second : -1);
  if (present) {
    ASSERT_EQ(got->force(), it->second);
    ASSERT_EQ(I::find(k, m), it->second);
    ASSERT_EQ(I::index(m, k), it->second);
    ASSERT_EQ(m.at(k), it->second);
  } else {
    ASSERT_ANY_THROW((void)I::find(k, m));
    ASSERT_ANY_THROW((void)I::index(m, k));
    ASSERT_ANY_THROW((void)m.at(k));
  }
}

TEST(IntMapPointQueries, AgreeWithStdMapForBothBuildsAndAbsentNeighbours) {
  for (int kind = 0; kind < 4; ++kind) {
    for (int n : {0, 1, 2, 3, 17, 400}) {
      std::mt19937_64 rng(0x5eed0u + static_cast<std::uint64_t>(kind * 1000 + n));
      const auto ks = keySet(kind, rng, n);
      std::vector<std::pair<Key, int>> pairs;
      Model model;
      for (Key k : ks) {
        const int v = static_cast<int>(rng() % 100000);
        pairs.emplace_back(k, v);
        model[k] = v;
      }
      const IntMap<int> built = S::fromList(pairs);
      IntMap<int> grown;
      for (const auto& [k, v] : pairs) grown = S::insert(k, v, grown);
      const IntMap<int> inserted = grown;
      std::vector<Key> probes = {0, 1, -1, std::numeric_limits<Key>::min(), std::numeric_limits<Key>::max()};
      for (Key k : ks) {
        probes.push_back(k);
        for (int bit : {0, 1, 5, 12, 31, 62, 63}) probes.push_back(static_cast<Key>(static_cast<std::uint64_t>(k) ^ (std::uint64_t{1} << bit)));
      }
      for (int i = 0; i < 50; ++i) probes.push_back(static_cast<Key>(rng()));
      for (const IntMap<int>* m : {&built, &inserted}) {
        SCOPED_TRACE("kind " + std::to_string(kind) + " n " + std::to_string(n) +
                     (m == &built ? " fromList" : " inserted"));
        for (Key k : probes) expectQueriesAgree(*m, model, k);
      }
    }
  }
}

}  // namespace
