// Membership in integer sets against std::set<int64_t>: member, notMember and contains over
// sets built by fromList and by insertion in a random order, probed with members and with
// absent keys that share long prefixes with members (a flipped bit of the leaf's bitmap,
// of the prefix just above it, or higher), keys beyond the set's range and of the other sign.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "vorel/Data/IntSet.hpp"

namespace {

namespace I = vorel::Data::IntSet::Internal;
using I::IntSet;
using I::Key;

// The key sets: dense around 0, sparse multiples of 64 plus a few low bits, both extremes,
// random words.
std::vector<Key> keySet(int kind, std::mt19937_64& rng, int n) {
  std::vector<Key> ks;
  for (int i = 0; i < n; ++i) {
    switch (kind) {
      case 0: ks.push_back(static_cast<Key>(rng() % 300) - 150); break;
      case 1: ks.push_back(static_cast<Key>(rng() % 1000) * 4096 + static_cast<Key>(rng() % 3)); break;
      case 2: {
        const Key d = static_cast<Key>(rng() % 100);
        ks.push_back((rng() & 1) ? std::numeric_limits<Key>::min() + d : std::numeric_limits<Key>::max() - d);
        break;
      }
      default: ks.push_back(static_cast<Key>(rng())); break;
    }
  }
  return ks;
}

TEST(IntSetMember, AgreesWithStdSetForBothBuildsAndAbsentNeighbours) {
  for (int kind = 0; kind < 4; ++kind) {
    for (int n : {0, 1, 2, 3, 17, 400}) {
      std::mt19937_64 rng(0x5e7u + static_cast<std::uint64_t>(kind * 1000 + n));
      const auto ks = keySet(kind, rng, n);
      const std::set<Key> model(ks.begin(), ks.end());
      const IntSet built = I::fromList(ks);
      IntSet grown;
      for (Key k : ks) grown = I::insert(k, grown);
      const IntSet inserted = grown;
      std::vector<Key> probes = {0, 1, -1, 63, 64, std::numeric_limits<Key>::min(), std::numeric_limits<Key>::max()};
      for (Key k : ks) {
        probes.push_back(k);
        for (int bit : {0, 3, 5, 6, 7, 12, 31, 62, 63}) probes.push_back(static_cast<Key>(static_cast<std::uint64_t>(k) ^ (std::uint64_t{1} << bit)));
      }
      for (int i = 0; i < 50; ++i) probes.push_back(static_cast<Key>(rng()));
      for (const IntSet* s : {&built, &inserted}) {
        SCOPED_TRACE("kind " + std::to_string(kind) + " n " + std::to_string(n) +
                     (s == &built ? " fromList" : " inserted"));
        for (Key k : probes) {
          const bool present = model.count(k) == 1;
          ASSERT_EQ(I::member(k, *s), present) << "key " << k;
          ASSERT_EQ(I::notMember(k, *s), !present) << "key " << k;
          ASSERT_EQ(s->contains(k), present) << "key " << k;
        }
      }
    }
  }
}

}  // namespace
