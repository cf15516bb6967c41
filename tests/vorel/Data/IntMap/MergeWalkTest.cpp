// Integer maps combined: union, combining unions, intersections, differences and
// mergeWithKey against a model merge on std::map over seeded random dense and sparse maps;
// orders of client calls; sharing; the check of client functions' results.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "zelbase/Error.hpp"
#include "zelbase/Lazy.hpp"
#include "zelbase/NonEmpty.hpp"
#include "zelbase/Semigroup.hpp"
#include "vorel/Data/IntMap.hpp"
#include "vorel/Data/IntMap/Strict.hpp"

#include "Check.hpp"

namespace {

namespace I = vorel::Data::IntMap::Internal;
namespace S = vorel::Data::IntMap::Strict;
using I::IntMap;
using I::Key;
using Model = std::map<Key, int>;
using E = std::vector<std::pair<Key, int>>;
using intmap_test::checkTrie;
using intmap_test::boom;
using intmap_test::entries;
using intmap_test::messageOf;
using intmap_test::mk;

// For a signed Key this value has only the top bit set. It is the mask expected at a root that
// joins a non-negative key and a negative key.
constexpr Key kWalkSign = std::numeric_limits<Key>::min();

// Turns a model into the ascending pair list that entries returns, so the two can be compared
// directly.
E walkModelEntries(const Model& m) { return {m.begin(), m.end()}; }

// Repeated keys overwrite each other, so the model can hold fewer than n entries.
Model randomModel(std::mt19937_64& rng, int kind, int n) {
  Model m;
  for (int i = 0; i < n; ++i) {
    Key k;
    switch (kind) {
      // rng() % 160 - 80 gives keys in [-80, 79], so collisions are frequent.
      case 0: k = static_cast<Key>(rng() % 160) - 80; break;  // dense, both signs
      // Multiples of 1000003 from 0 up to 63 * 1000003 give widely spaced, non-negative keys.
      case 1: k = static_cast<Key>(rng() % 64) * 1000003; break;  // sparse, non-negative
      default: k = static_cast<Key>(rng()); break;  // any 64-bit key
    }
    // Values lie in [0, 999].
    m[k] = static_cast<int>(rng() % 1000);
  }
  return m;
}
// std::map iterates in strictly ascending key order without repeats, which is the input
// fromDistinctAscList is given here.
IntMap<int> fromModel(const Model& m) { return I::fromDistinctAscList(E(m.begin(), m.end())); }

TEST(IntMapMerge, FamiliesAgainstModelMerges) {
  for (int kind = 0; kind < 3; ++kind) {
    // Each kind has its own seed, and SCOPED_TRACE reports it with any failure.
    const std::uint64_t seed = 4242u + static_cast<std::uint64_t>(kind);
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937_64 rng(seed);
    for (int round = 0; round < 60; ++round) {
      Model ma = randomModel(rng, kind, static_cast<int>(rng() % 70));
      Model mb = randomModel(rng, kind, static_cast<int>(rng() % 70));
      IntMap<int> a = fromModel(ma);
      IntMap<int> b = fromModel(mb);
      // The union models start from the second map, so the loop's writes from the first map make
      // the first map win on common keys.
      Model uni = mb, uniWith = mb, inter, interWith, diff, diffWith, merged;
      for (const auto& [k, x] : ma) {
        uni[k] = x;
        auto it = mb.find(k);
        if (it == mb.end()) {
          uniWith[k] = x;
          diff[k] = x;
          diffWith[k] = x;
          merged[k] = x;
        } else {
          // unionWith combines common keys as x - y, in that order.
          uniWith[k] = x - it->second;
          inter[k] = x;
          interWith[k] = x * 2 + it->second;
          // diffWith keeps x + y only when it is not a multiple of 3; for example 4 and 5 give 9,
          // so the key is dropped.
          if ((x + it->second) % 3 != 0) diffWith[k] = x + it->second;
          // merged keeps x * y only when x and y differ in parity.
          if ((x ^ it->second) & 1) merged[k] = x * it->second;
        }
      }
      // A second-only key is kept, negated, when its value is even; this is what the evens
      // function does below.
      for (const auto& [k, y] : mb)
        if (!ma.count(k) && y % 2 == 0) merged[k] = -y;
      auto sub = [](int x, int y) { return x - y; };
      auto lin = [](int x, int y) { return x * 2 + y; };
      auto dw = [](int x, int y) { return (x + y) % 3 != 0 ? std::optional<int>(x + y) : std::optional<int>(); };
      auto mf = [](Key, int x, int y) { return ((x ^ y) & 1) ? std::optional<int>(x * y) : std::optional<int>(); };
      auto keep = [](const IntMap<int>& t) { return t; };
      auto evens = [](const IntMap<int>& t) {
        return I::mapMaybe([](int y) { return y % 2 == 0 ? std::optional<int>(-y) : std::optional<int>(); }, t);
      };
      // The lazy (I) and strict (S) forms share each model, so both must give the same entries.
      const std::vector<std::pair<IntMap<int>, Model>> cases{
          {I::union_(a, b), uni},
          {I::unionWith(sub, a, b), uniWith},
          {S::unionWith(sub, a, b), uniWith},
          {I::intersection(a, b), inter},
          {I::intersectionWith(lin, a, b), interWith},
          {S::intersectionWithKey([&](Key, int x, int y) { return lin(x, y); }, a, b), interWith},
          {I::difference(a, b), diff},
          {I::differenceWith(dw, a, b), diffWith},
          {S::differenceWithKey([&](Key, int x, int y) { return dw(x, y); }, a, b), diffWith},
          {I::mergeWithKey(mf, keep, evens, a, b), merged},
          {S::mergeWithKey(mf, keep, evens, a, b), merged},
      };
      // The case index is streamed with each assertion to say which operation failed.
      for (std::size_t i = 0; i < cases.size(); ++i) {
        ASSERT_EQ(checkTrie(cases[i].first), "") << "case " << i;
        ASSERT_EQ(entries(cases[i].first), walkModelEntries(cases[i].second)) << "case " << i << " round " << round;
      }
    }
  }
}

TEST(IntMapMerge, SharingAndEmptyInputs) {
  IntMap<int> m = mk({{1, 1}, {2, 2}, {-7, 3}});
  IntMap<int> e;
  // same checks node identity: a union with the empty map returns the other map itself.
  EXPECT_TRUE(I::union_(m, e).same(m));
  EXPECT_TRUE(I::union_(e, m).same(m));
  EXPECT_TRUE(I::union_(e, e).isNil());
  EXPECT_TRUE(I::difference(e, m).isNil());
  // Only the entries are compared here, not identity.
  EXPECT_EQ(entries(I::difference(m, e)), entries(m));
  EXPECT_TRUE(I::difference(m, m).isNil());
  EXPECT_TRUE(I::intersection(e, m).isNil());
  EXPECT_TRUE(I::intersection(m, e).isNil());
  // union keeps the first map's leaves, and never reads the second map's common values.
  IntMap<int> u = I::union_(m, mk({{1, boom()}, {9, 9}}));
  EXPECT_EQ(I::index(u, 1), 1);
  IntMap<int> self = I::union_(m, m);
  // A union of a map with itself has the same tree shape as the map.
  EXPECT_EQ(I::showTree(self), I::showTree(m));
  // intersection hands out the first map's very leaves.
  IntMap<int> leaf = mk({{2, 5}});
  // The result is the first map's own leaf object, not a new leaf.
  EXPECT_TRUE(I::intersection(leaf, m).same(leaf));
  // Two leaves of opposite sign join under the sign bit, the non-negative one on the left.
  IntMap<int> j = I::union_(mk({{5, 1}}), mk({{-3, 2}}));
  EXPECT_EQ(j.mask(), kWalkSign);
  EXPECT_EQ(j.prefix(), 0);
  EXPECT_EQ(j.left().key(), 5);
  // Swapping the arguments gives the same shape, so placement depends on key bits, not on argument
  // order.
  EXPECT_EQ(I::showTree(I::union_(mk({{-3, 2}}), mk({{5, 1}}))), I::showTree(j));
  // The root collapses into its remaining child.
  IntMap<int> d = I::difference(mk({{-5, 1}, {3, 2}}), mk({{3, 0}}));
  EXPECT_TRUE(d.isTip());
  EXPECT_EQ(d.key(), -5);
  // Semigroup and monoid.
  using zelbase::NonEmpty;
  IntMap<int> a = mk({{1, 1}}), b = mk({{1, 2}, {2, 2}}), c = mk({{1, 3}, {3, 3}});
  // append keeps the first map's value for the common key 1.
  EXPECT_EQ(entries(zelbase::append(a, b)), (E{{1, 1}, {2, 2}}));
  EXPECT_EQ(entries(zelbase::Monoid<IntMap<int>>::mconcat(std::vector<IntMap<int>>{a, b, c})), (E{{1, 1}, {2, 2}, {3, 3}}));
  EXPECT_EQ(entries(zelbase::Semigroup<IntMap<int>>::sconcat(NonEmpty<IntMap<int>>(a, {b, c}))), (E{{1, 1}, {2, 2}, {3, 3}}));
  EXPECT_EQ(entries(I::unions({a, b, c})), (E{{1, 1}, {2, 2}, {3, 3}}));
  // stimes(0) gives the empty map, and stimes(3) gives back the same entries, since a union with
  // itself adds nothing new.
  EXPECT_TRUE(zelbase::Semigroup<IntMap<int>>::stimes(0, b).isNil());
  EXPECT_EQ(entries(zelbase::Semigroup<IntMap<int>>::stimes(3, b)), entries(b));
  EXPECT_TRUE(I::unions(std::vector<IntMap<int>>{}).isNil());
  // unionsWith folds from the left: f(f(x, y), z).
  auto cat = [](const std::string& x, const std::string& y) { return x + y; };
  using SM = IntMap<std::string>;
  SM sa = I::fromList<std::string>({{1, std::string("x")}});
  SM sb = I::fromList<std::string>({{1, std::string("y")}, {2, std::string("b")}});
  SM sc = I::fromList<std::string>({{1, std::string("z")}});
  // The values for key 1 are joined left to right, giving "xyz".
  EXPECT_EQ(I::index(I::unionsWith(cat, {sa, sb, sc}), 1), "xyz");
  // Key 2 exists only in sb, so its value passes through without a call to cat.
  EXPECT_EQ(I::index(S::unionsWith(cat, std::vector<SM>{sa, sb, sc}), 2), "b");
}

TEST(IntMapMerge, OrderOfCallsAndLaziness) {
  // Two negative and two non-negative keys put a sign-bit node at the root, so the call order
  // shows which side is walked first.
  IntMap<int> a = mk({{-2, 1}, {-1, 1}, {1, 1}, {2, 1}});
  std::vector<Key> calls;
  auto rec = [&](Key k, int x, int y) {
    calls.push_back(k);
    return x + y;
  };
  // The value-strict union combines the left halves (the non-negative keys at the root)
  // before the right halves; the intersection and difference the right halves first.
  (void)S::unionWithKey(rec, a, a);
  // The non-negative half, which sits on the left, is combined first in ascending order, then the
  // negative half.
  EXPECT_EQ(calls, (std::vector<Key>{1, 2, -2, -1}));
  calls.clear();
  (void)S::intersectionWithKey(rec, a, a);
  // Here the order is reversed: the right (negative) half first, each half in descending order.
  EXPECT_EQ(calls, (std::vector<Key>{-1, -2, 2, 1}));
  calls.clear();
  (void)I::differenceWithKey([&](Key k, int, int) { calls.push_back(k); return std::optional<int>(); }, a, a);
  EXPECT_EQ(calls, (std::vector<Key>{-1, -2, 2, 1}));
  calls.clear();
  // The deferred forms call nothing until a value is used.
  IntMap<int> lazy = I::unionWithKey(rec, a, a);
  IntMap<int> lazyI = I::intersectionWithKey(rec, a, a);
  EXPECT_TRUE(calls.empty());
  // Reading key 2 runs rec once for that key: 1 + 1 = 2.
  EXPECT_EQ(I::index(lazy, 2), 2);
  EXPECT_EQ(I::index(lazyI, -1), 2);
  // Only the two keys that were read were combined.
  EXPECT_EQ(calls, (std::vector<Key>{2, -1}));
  // A combined value that fails surfaces on use (deferred) or during the call (strict).
  auto bad = [](int, int) -> int { throw std::runtime_error("f"); };
  IntMap<int> deferred = I::unionWith(bad, a, mk({{1, 0}}));
  // Key 2 is not common, so it keeps 1 and never calls bad.
  EXPECT_EQ(I::index(deferred, 2), 1);
  EXPECT_THROW((void)I::index(deferred, 1), std::runtime_error);
  EXPECT_THROW((void)S::unionWith(bad, a, mk({{1, 0}})), std::runtime_error);
  EXPECT_THROW((void)S::intersectionWith(bad, a, mk({{1, 0}})), std::runtime_error);
  // Values held by one map only are never evaluated.
  IntMap<int> withBoom = mk({{7, boom()}, {1, 5}});
  // Key 7 exists only in withBoom, so its failing value is never forced.
  EXPECT_NO_THROW((void)S::unionWith([](int x, int y) { return x + y; }, withBoom, a));
  // Never the values swapped.
  EXPECT_EQ(entries(I::differenceWith([](int x, int y) { return x > y ? std::optional<int>(x - y) : std::optional<int>(); },
                                      mk({{1, 10}}), mk({{1, 3}}))),
            (E{{1, 7}}));
  // With 3 and 10 the test 3 > 10 fails, so the key is dropped; this confirms the first map's
  // value is passed first.
  EXPECT_TRUE(I::differenceWith([](int x, int y) { return x > y ? std::optional<int>(x - y) : std::optional<int>(); },
                                mk({{1, 3}}), mk({{1, 10}}))
                  .isNil());
}

TEST(IntMapMerge, MergeWithKeyOneSidedFunctions) {
  // The maps share only key 2; -5 sits on the negative side of the result.
  IntMap<int> a = mk({{1, 1}, {2, 2}, {64, 3}});
  IntMap<int> b = mk({{2, 20}, {100, 30}, {-5, 40}});
  std::vector<std::string> log;
  auto f = [&](Key k, int x, int y) {
    log.push_back("f" + std::to_string(k));
    return std::optional<int>(x + y);
  };
  auto g1 = [&](const IntMap<int>& t) {
    log.push_back("g1:" + std::to_string(I::size(t)));
    return t;
  };
  auto g2 = [&](const IntMap<int>& t) {
    log.push_back("g2:" + std::to_string(I::size(t)));
    return t;
  };
  IntMap<int> r = I::mergeWithKey(f, g1, g2, a, b);
  // Key 2 combines to 2 + 20 = 22; every other key passes through g1 or g2 unchanged.
  EXPECT_EQ(entries(r), (E{{-5, 40}, {1, 1}, {2, 22}, {64, 3}, {100, 30}}));
  EXPECT_EQ(checkTrie(r), "");
  log.clear();
  // Two empty maps: g2 of the empty map.
  IntMap<int> both = I::mergeWithKey(
      f, g1, [&](const IntMap<int>& t) { log.push_back(t.isNil() ? "g2:nil" : "g2"); return mk({{3, 3}}); },
      IntMap<int>(), IntMap<int>());
  // With two empty maps, only g2 is called, and it is given the empty map.
  EXPECT_EQ(log, (std::vector<std::string>{"g2:nil"}));
  // g2's result becomes the whole result, even though it contains a key neither input had.
  EXPECT_EQ(entries(both), (E{{3, 3}}));
  // Dropping both sides keeps only the common keys f keeps.
  auto none = [](const IntMap<int>&) { return IntMap<int>(); };
  // With both one-sided functions returning empty maps, only the common key 2 remains.
  EXPECT_EQ(entries(I::mergeWithKey(f, none, none, a, b)), (E{{2, 22}}));
}

TEST(IntMapMerge, MisplacedClientResultsRaise) {
  IntMap<int> a = mk({{1, 1}, {2, 2}, {64, 3}});
  IntMap<int> b = mk({{2, 20}, {100, 30}});
  auto f = [](Key, int x, int) { return std::optional<int>(x); };
  auto keep = [](const IntMap<int>& t) { return t; };
  const std::string msg = "IntMap merge: a client function returned keys outside the subtree it was given";
  struct Case {
    const char* name;
    std::function<IntMap<int>(const IntMap<int>&)> g1, g2;
    IntMap<int> x, y;
  };
  // far returns a key unrelated to any subtree it is given.
  auto far = [](const IntMap<int>&) { return mk({{1000000, 0}}); };
  // shifted moves every key up by one, so the lone leaf 7 becomes 8, outside the key it was given.
  auto shifted = [](const IntMap<int>& t) { return I::mapKeys([](Key k) { return k + 1; }, t); };
  // wider adds -1, which lies outside every subtree these maps produce.
  auto wider = [](const IntMap<int>& t) { return I::insert(-1, 0, t); };
  for (const Case& c : std::vector<Case>{{"first side, far key", far, keep, a, b},
                                         {"second side, far key", keep, far, a, b},
                                         {"first leaf moved", shifted, keep, mk({{7, 1}}), mk({{9, 1}})},
                                         {"whole first map widened", wider, keep, a, IntMap<int>()},
                                         {"whole second map widened", keep, wider, IntMap<int>(), b}}) {
    // The lazy and strict forms must raise the same message for each case.
    EXPECT_EQ(messageOf([&] { (void)I::mergeWithKey(f, c.g1, c.g2, c.x, c.y); }), msg) << c.name;
    EXPECT_EQ(messageOf([&] { (void)S::mergeWithKey(f, c.g1, c.g2, c.x, c.y); }), msg) << c.name;
  }
  // Sub-maps of the argument, with any values, and the empty map always pass.
  auto half = [](const IntMap<int>& t) { return I::filterWithKey([](Key k, int) { return k % 2 == 0; }, t); };
  // half keeps only even keys: a's 64, b's 100, and the common key 2, which f sets to a's value 2.
  EXPECT_EQ(entries(I::mergeWithKey(f, half, half, a, b)), (E{{2, 2}, {64, 3}, {100, 30}}));
  // The walk called directly: its leaf combiner and node builder are checked too.
  auto bld = [](I::Prefix p, I::Mask m, zelbase::Lazy<IntMap<int>> l, zelbase::Lazy<IntMap<int>> r) {
    return I::bin(p, m, l.force(), r.force());
  };
  auto leafOk = [](const IntMap<int>& x, const IntMap<int>&) { return x; };
  auto leafBad = [](const IntMap<int>&, const IntMap<int>&) { return mk({{12345, 0}}); };
  // leafOk keeps the first value, so the walk reproduces union_.
  EXPECT_EQ(entries(I::mergeWithKey_<int>(bld, leafOk, keep, keep, a, b)), entries(I::union_(a, b)));
  // Both a bad leaf combiner and a bad node builder are caught with the same message.
  EXPECT_EQ(messageOf([&] { (void)I::mergeWithKey_<int>(bld, leafBad, keep, keep, a, b); }), msg);
  auto bldBad = [](I::Prefix, I::Mask, zelbase::Lazy<IntMap<int>>, zelbase::Lazy<IntMap<int>>) { return mk({{-99, 0}}); };
  EXPECT_EQ(messageOf([&] { (void)I::mergeWithKey_<int>(bldBad, leafOk, keep, keep, a, b); }), msg);
  // A child cell kept past its builder's call cannot reach the finished walk's frames.
  std::optional<zelbase::Lazy<IntMap<int>>> kept;
  auto bldKeep = [&](I::Prefix p, I::Mask m, zelbase::Lazy<IntMap<int>> l, zelbase::Lazy<IntMap<int>> r) {
    // Keeps the first left child cell handed to the builder.
    if (!kept) kept = l;
    return I::bin(p, m, l.force(), r.force());
  };
  (void)I::mergeWithKey_<int>(bldKeep, leafOk, keep, keep, a, b);
  ASSERT_TRUE(kept);
  // This builder forced the cell during the walk, so forcing it again afterwards succeeds.
  EXPECT_NO_THROW((void)kept->force());  // already computed inside the call
  kept.reset();
  // This builder never forces l, so the kept cell is still unevaluated when the walk ends.
  auto bldRightOnly = [&](I::Prefix, I::Mask, zelbase::Lazy<IntMap<int>> l, zelbase::Lazy<IntMap<int>> r) {
    if (!kept) kept = l;
    return r.force();
  };
  (void)I::mergeWithKey_<int>(bldRightOnly, leafOk, keep, keep, a, b);
  ASSERT_TRUE(kept);
  // Forcing that cell after the walk has finished raises this message.
  EXPECT_EQ(messageOf([&] { (void)kept->force(); }), "mergeWithKey_: a child of a node was forced after its builder returned");
}

}  // namespace
