// Every reference to a Bin, the map's root and each child of a Bin, holds the Bin's tag
// where a leaf holds its key (the point queries descend on those copies alone), and every
// child reads as a leaf or a Bin: checked after every kind of operation, persistent and in
// place, together with the point queries against std::map.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "vorel/Data/IntMap.hpp"
#include "vorel/Data/IntMap/Strict.hpp"

namespace {

namespace I = vorel::Data::IntMap::Internal;
namespace S = vorel::Data::IntMap::Strict;
using I::Key;
using M = I::IntMap<std::int64_t>;
using Model = std::map<Key, std::int64_t>;

// The number of references to a Bin whose first word is not the Bin's tag, and of children
// that are empty.
int badReferences(const M& t, bool root) {
  if (t.isNil()) return root ? 0 : 1;
  if (t.isTip()) return 0;
  const I::BinNode<std::int64_t>* b = t.node().bin();
  return (t.keyOrTag() != b->tag ? 1 : 0) + badReferences(b->kids[0], false) + badReferences(b->kids[1], false);
}

Model modelOf(const M& m) {
  Model out;
  for (const auto& [k, v] : m) out.emplace(k, v);
  return out;
}

void expectSound(const M& m, const Model& model, const std::vector<Key>& probes) {
  EXPECT_EQ(badReferences(m, true), 0);
  EXPECT_EQ(modelOf(m), model);
  for (Key k : probes) {
    for (Key d : {Key{-1}, Key{0}, Key{1}, Key{64}}) {
      const Key q = static_cast<Key>(static_cast<std::uint64_t>(k) + static_cast<std::uint64_t>(d));
      const auto it = model.find(q);
      ASSERT_EQ(I::member(q, m), it != model.end()) << q;
      const std::optional<zelbase::Lazy<std::int64_t>> found = I::lookup(q, m);
      ASSERT_EQ(found.has_value(), it != model.end()) << q;
      if (found) {
        ASSERT_EQ(found->force(), it->second) << q;
      }
    }
  }
}

TEST(IntMapSlotTags, EveryOperationKeepsEachReferencesTag) {
  std::mt19937_64 rng(0x7A65);
  for (int kind = 0; kind < 3; ++kind) {
    SCOPED_TRACE("kind " + std::to_string(kind));
    auto draw = [&] {
      switch (kind) {
        case 0: return static_cast<Key>(rng() % 3000) - 1500;
        case 1: return (static_cast<Key>(rng() % 2000) - 1000) * 4096 + static_cast<Key>(rng() % 2);
        default: return static_cast<Key>(rng());
      }
    };
    std::vector<std::pair<Key, std::int64_t>> pa, pb;
    for (int i = 0; i < 400; ++i) pa.emplace_back(draw(), i);
    for (int i = 0; i < 400; ++i) pb.emplace_back(draw(), -i);
    std::vector<Key> probes;
    for (const auto& [k, v] : pa) probes.push_back(k);
    for (const auto& [k, v] : pb) probes.push_back(k);
    probes.push_back(INT64_MIN);
    probes.push_back(INT64_MAX);

    Model ma, mb;
    M a, b;
    for (const auto& [k, v] : pa) {
      ma[k] = v;
      a = S::insert(k, v, a);
    }
    for (const auto& [k, v] : pb) {
      mb[k] = v;
      b = S::insert(k, v, std::move(b));
    }
    expectSound(a, ma, probes);
    expectSound(b, mb, probes);
    expectSound(S::fromList<std::int64_t>(pa), ma, probes);

    // Persistent and in-place deletes, the in-place ones on a map sharing Bins with another.
    const M shared = a;
    M c = a;
    Model mc = ma;
    for (std::size_t i = 0; i < pa.size(); i += 3) {
      c = I::delete_(pa[i].first, std::move(c));
      mc.erase(pa[i].first);
    }
    expectSound(c, mc, probes);
    expectSound(shared, ma, probes);
    Model md = ma;
    md.erase(pa[1].first);
    expectSound(I::delete_(pa[1].first, a), md, probes);

    // The set operations and merges.
    Model mu = ma, mi, mdiff, mw = ma;
    for (const auto& [k, v] : mb) {
      mu.emplace(k, v);
      if (ma.contains(k)) mi.emplace(k, ma.at(k));
      if (mw.contains(k)) mw[k] += v;
      else
        mw.emplace(k, v);
    }
    for (const auto& [k, v] : ma)
      if (!mb.contains(k)) mdiff.emplace(k, v);
    expectSound(I::union_(a, b), mu, probes);
    expectSound(I::intersection(a, b), mi, probes);
    expectSound(I::difference(a, b), mdiff, probes);
    expectSound(S::unionWith([](std::int64_t x, std::int64_t y) { return x + y; }, a, b), mw, probes);
    const M merged = S::mergeWithKey([](Key, std::int64_t x, std::int64_t y) { return std::optional<std::int64_t>(x + y); },
                                     [](const M& x) { return x; }, [](const M& y) { return y; }, a, b);
    expectSound(merged, mw, probes);

    // Point updates, maps and filters.
    Model ml = ma;
    const Key absent = draw();
    ml[absent] = 7;
    ml.erase(pa[2].first);
    M l = S::alter([](std::optional<std::int64_t>) { return std::optional<std::int64_t>(7); }, absent, a);
    l = S::alter([](std::optional<std::int64_t>) { return std::optional<std::int64_t>(); }, pa[2].first, l);
    expectSound(l, ml, probes);
    Model mm, mf;
    for (const auto& [k, v] : ma) {
      mm.emplace(k, v * 2);
      if (v % 2 == 0) mf.emplace(k, v);
    }
    expectSound(S::map([](std::int64_t v) { return v * 2; }, a), mm, probes);
    expectSound(I::filter([](std::int64_t v) { return v % 2 == 0; }, a), mf, probes);
  }
}

}  // namespace
