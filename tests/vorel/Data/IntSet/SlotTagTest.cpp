// Every reference to a Bin, the set's root and each child slot, holds the Bin's tag beside
// its address (member descends on those copies alone): checked after every kind of
// operation, persistent and in place, together with member against std::set.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "vorel/Data/IntSet.hpp"

namespace {

namespace I = vorel::Data::IntSet::Internal;
using I::IntSet;
using I::Key;

// The number of references whose second word is not their Bin's tag.
int staleTags(const I::NodeRef& r) {
  if (!r.isBin()) return 0;
  const I::BinNode* b = r.bin();
  return (r.second() != b->tag ? 1 : 0) + staleTags(b->kids[0]) + staleTags(b->kids[1]);
}

void expectSound(const IntSet& s, const std::set<Key>& model, const std::vector<Key>& probes) {
  EXPECT_EQ(staleTags(s.ref()), 0);
  for (Key k : probes) {
    for (Key d : {Key{-1}, Key{0}, Key{1}, Key{64}}) {
      const Key q = static_cast<Key>(static_cast<std::uint64_t>(k) + static_cast<std::uint64_t>(d));
      ASSERT_EQ(I::member(q, s), model.count(q) == 1) << q;
    }
  }
}

std::set<Key> modelOf(const IntSet& s) { return {s.begin(), s.end()}; }

TEST(IntSetSlotTags, EveryOperationKeepsEachReferencesTag) {
  std::mt19937_64 rng(0x7A65);
  for (int kind = 0; kind < 3; ++kind) {
    SCOPED_TRACE("kind " + std::to_string(kind));
    auto draw = [&] {
      switch (kind) {
        case 0: return static_cast<Key>(rng() % 3000) - 1500;
        case 1: return (static_cast<Key>(rng() % 2000) - 1000) * 4096;
        default: return static_cast<Key>(rng());
      }
    };
    std::vector<Key> ka, kb;
    for (int i = 0; i < 400; ++i) ka.push_back(draw());
    for (int i = 0; i < 400; ++i) kb.push_back(draw());
    std::vector<Key> probes = ka;
    probes.insert(probes.end(), kb.begin(), kb.end());
    probes.push_back(INT64_MIN);
    probes.push_back(INT64_MAX);

    std::set<Key> ma(ka.begin(), ka.end()), mb(kb.begin(), kb.end());
    IntSet a, b;
    for (Key k : ka) a = I::insert(k, a);
    for (Key k : kb) b = I::insert(k, std::move(b));
    expectSound(a, ma, probes);
    expectSound(b, mb, probes);
    expectSound(I::fromList(ka), ma, probes);

    // Persistent and in-place deletes, the in-place ones on a set sharing Bins with another.
    IntSet shared = a;
    IntSet c = a;
    std::set<Key> mc = ma;
    for (std::size_t i = 0; i < ka.size(); i += 3) {
      c = I::delete_(ka[i], std::move(c));
      mc.erase(ka[i]);
    }
    expectSound(c, mc, probes);
    expectSound(shared, ma, probes);
    IntSet d = I::delete_(ka[1], a);
    std::set<Key> md = ma;
    md.erase(ka[1]);
    expectSound(d, md, probes);

    const IntSet u = I::union_(a, b), x = I::difference(a, b), y = I::intersection(a, b);
    expectSound(u, modelOf(u), probes);
    expectSound(x, modelOf(x), probes);
    expectSound(y, modelOf(y), probes);
    std::set<Key> mu = ma;
    mu.insert(mb.begin(), mb.end());
    EXPECT_EQ(modelOf(u), mu);

    auto [lo, hi] = I::split(ka[0], a);
    expectSound(lo, modelOf(lo), probes);
    expectSound(hi, modelOf(hi), probes);
    expectSound(I::deleteMin(a), modelOf(I::deleteMin(a)), probes);
    expectSound(I::deleteMax(a), modelOf(I::deleteMax(a)), probes);
    const IntSet f = I::filter([](Key k) { return (k & 2) == 0; }, a);
    expectSound(f, modelOf(f), probes);
    const IntSet m = I::map([](Key k) { return k / 3; }, a);
    expectSound(m, modelOf(m), probes);
  }
}

}  // namespace
