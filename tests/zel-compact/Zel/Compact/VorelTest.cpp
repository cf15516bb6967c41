/*
 * Tests compacting the persistent set, map and integer set. Values copied out must be equal and
 * valid, lookups and iteration must work in place, and sharing must be kept only by the sharing
 * variants, including across export and import. A tree deeper than balancing allows must read in
 * place but be refused when copied out.
 */
#include "zel-compact/Zel/Compact/Vorel.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "vorel/Data/IntSet.hpp"
#include "vorel/Data/Map.hpp"
#include "vorel/Data/Set.hpp"
#include "zel-compact/Zel/Compact.hpp"
#include "zel-compact/Zel/Compact/Serialized.hpp"

namespace C = zel::Compact;
namespace Set = vorel::Data::Set;
namespace Map = vorel::Data::Map;
namespace IntSet = vorel::Data::IntSet;

namespace {

using StrMap = Map::Map<std::string, std::vector<int>>;

TEST(CompactVorel, ContainersRoundTripWithTheirShape) {
  Set::Set<std::int64_t> s;
  // Since 37 and 1001 share no factor, i*37 mod 1001 gives 300 distinct keys for i below 300; 37
  // comes from i=1, and 1002 exceeds every key.
  for (std::int64_t i = 0; i < 300; ++i) s = Set::insert(i * 37 % 1001, s);
  auto cs = C::compact(s);
  EXPECT_TRUE((C::fromCompact<Set::Set<std::int64_t>>(C::getCompact(cs)) == s));
  EXPECT_TRUE(Set::valid(C::fromCompact<Set::Set<std::int64_t>>(C::getCompact(cs))));
  EXPECT_EQ(C::getCompact(cs).size(), 300);
  EXPECT_TRUE(C::getCompact(cs).member(37));
  EXPECT_FALSE(C::getCompact(cs).member(1002));

  // The keys are inserted out of order but must iterate in key order, so their concatenation reads
  // abc; key a maps to an empty vector.
  StrMap m = Map::fromList(std::vector<std::pair<std::string, std::vector<int>>>{{"b", {2}}, {"a", {}}, {"c", {3, 3}}});
  auto cm = C::compact(m);
  const auto& rm = C::getCompact(cm);
  EXPECT_TRUE((C::fromCompact<StrMap>(rm) == m));
  ASSERT_TRUE(rm.lookup("c"));
  EXPECT_EQ((*rm.lookup("c"))[1], 3);
  EXPECT_FALSE(rm.lookup("d"));
  std::string keys;
  for (const auto& node : rm) keys += std::string(node.key);
  EXPECT_EQ(keys, "abc");

  // The set includes negative values and both 64-bit extremes, covering the edges of the key
  // range.
  IntSet::IntSet is{-5, -1, 0, 3, 64, 1000000, INT64_MIN, INT64_MAX};
  auto ci = C::compact(is);
  EXPECT_TRUE((C::fromCompact<IntSet::IntSet>(C::getCompact(ci)) == is));
  EXPECT_EQ(C::getCompact(ci).size(), 8);
  for (std::int64_t x : {-5, -1, 0, 3, 64, 1000000}) EXPECT_TRUE(C::getCompact(ci).member(x)) << x;
  for (std::int64_t x : {-4, 1, 65, 999999}) EXPECT_FALSE(C::getCompact(ci).member(x)) << x;
  EXPECT_TRUE(C::getCompact(ci).member(INT64_MIN));

  auto empty = C::compact(std::make_tuple(Set::Set<int>(), StrMap(), IntSet::IntSet()));
  const auto& [es, em, ei] = C::getCompact(empty);
  EXPECT_TRUE(es.empty() && em.empty() && ei.empty());
  EXPECT_EQ(ei.size(), 0);
}

TEST(CompactVorel, SharingIsKeptOnlyWhenAsked) {
  Set::Set<std::string> s{"x", "y", "z"};
  IntSet::IntSet is{1, 2, 100};
  auto both = std::make_tuple(s, s, is, is);
  auto shared = C::compactWithSharing(both);
  auto copied = C::compact(both);
  {
    const auto& [a, b, i, j] = C::getCompact(shared);
    // Equal node pointers show that the sharing copy stored one tree for both tuple slots, while
    // the plain copy below duplicates it.
    EXPECT_EQ(a.node(), b.node());
    EXPECT_EQ(i.node(), j.node());
  }
  {
    const auto& [a, b, i, j] = C::getCompact(copied);
    EXPECT_NE(a.node(), b.node());
    EXPECT_NE(i.node(), j.node());
    EXPECT_TRUE(b.member("y"));
  }
  // A subtree shared between two versions of a map is one copy.
  Map::Map<int, int> m1;
  for (int i = 0; i < 64; ++i) m1 = Map::insert(i, i, m1);
  auto m2 = Map::insert(1000, 0, m1);
  auto versions = C::compactWithSharing(std::vector<Map::Map<int, int>>{m1, m2});
  const auto& v = C::getCompact(versions);
  // m2 is m1 with one key added, so the persistent map reuses m1's left subtree; this precondition
  // is asserted before checking that the region keeps the reuse.
  ASSERT_EQ(m1.left().node(), m2.left().node());
  EXPECT_EQ(v[0].node()->left.node(), v[1].node()->left.node());
  // Sharing survives export and import.
  auto back = C::Serialized::withSerializedCompact(versions, [](const auto& sc) {
    std::vector<std::string> bytes;
    // Each block is copied into a string from its address and imported, so the result lives in
    // fresh blocks whose internal pointers must still coincide.
    for (auto [p, n] : sc.serializedCompactBlockList) bytes.emplace_back(reinterpret_cast<const char*>(p), n);
    return C::Serialized::importCompactByteStrings(sc, bytes);
  });
  ASSERT_TRUE(back);
  const auto& w = C::getCompact(*back);
  EXPECT_EQ(w[0].node()->left.node(), w[1].node()->left.node());
  EXPECT_TRUE(w[1].member(1000));
}

TEST(CompactVorel, LookupsInPlaceMatchAModel) {
  // The seed is random on each run and recorded in the trace so that a failing round can be
  // repeated.
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937_64 rng(seed);
  for (int round = 0; round < 20; ++round) {
    std::map<std::int64_t, std::string> model;
    Map::Map<std::int64_t, std::string> m;
    const int n = static_cast<int>(rng() % 300);
    for (int i = 0; i < n; ++i) {
      // Keys fall in [-250, 249], so duplicates are frequent, and the later value replaces the
      // earlier one in both the model and the map.
      const std::int64_t k = static_cast<std::int64_t>(rng() % 500) - 250;
      const std::string v = std::to_string(rng() % 1000);
      model[k] = v;
      m = Map::insert(k, v, m);
    }
    // Odd rounds use sharing, and even rounds use a random block size from 1 to 4096, including
    // very small ones.
    auto c = round % 2 ? C::compactWithSharing(m) : C::compactSized(1 + rng() % 4096, false, m);
    const auto& r = C::getCompact(c);
    ASSERT_EQ(static_cast<std::size_t>(r.size()), model.size());
    // Probing [-260, 259] covers every possible key plus misses on both sides.
    for (std::int64_t k = -260; k < 260; ++k) {
      const C::String* v = r.lookup(k);
      auto it = model.find(k);
      ASSERT_EQ(v != nullptr, it != model.end()) << k;
      if (v) {
        ASSERT_EQ(*v, it->second) << k;
      }
    }
    // Iterating the region must visit keys in the same sorted order as the std::map model.
    auto it = model.begin();
    for (const auto& node : r) {
      ASSERT_EQ(node.key, it->first);
      ++it;
    }
  }
}

TEST(CompactVorel, ATreeTooDeepToBeBalancedIsNotCopiedOut) {
  // A hand-made chain of 300 nodes (never produced by the set operations) reads in place,
  // but copying it out would recurse along its whole length: that is refused.
  using S = Set::Set<int>;
  S chain;
  // Each node is made directly through makeRef and takes the chain built so far as a child, so the
  // depth grows by one per node, to 300.
  for (int i = 300; i > 0; --i) chain = S(zelbase::makeRef<S::NodeType>(301 - i, i, S(), chain));
  auto c = C::compact(chain);
  EXPECT_TRUE(C::getCompact(c).member(150));
  try {
    (void)C::fromCompact<S>(C::getCompact(c));
    FAIL() << "a chain of 300 nodes should be refused";
  } catch (const zelbase::Error& e) {
    EXPECT_STREQ(e.what(), "zel::Compact: a tree in the region is too deep to be balanced");
  }
}

}  // namespace
