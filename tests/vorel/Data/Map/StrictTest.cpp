// The value-strict module beside the lazy one: the same call on a throwing value raises in
// the strict module and not in the lazy one; where the strict twins apply client functions
// and in which order; the strict merge tactics; effect orders.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "TestSupport.hpp"
#include "zelbase/Either.hpp"
#include "zelbase/Functor.hpp"
#include "vorel/Data/Map/Internal.hpp"
#include "vorel/Data/Map/Internal/Debug.hpp"
#include "vorel/Data/Map/Lazy.hpp"
#include "vorel/Data/Map/Merge/Lazy.hpp"
#include "vorel/Data/Map/Merge/Strict.hpp"
#include "vorel/Data/Map/Strict.hpp"
#include "vorel/Data/Map/Strict/Internal.hpp"

namespace {

namespace MI = vorel::Data::Map::Internal;
namespace MS = vorel::Data::Map::Strict::Internal;
namespace ML = vorel::Data::Map::Lazy;
namespace MSS = vorel::Data::Map::Strict;
namespace MML = vorel::Data::Map::Merge::Lazy;
namespace MMS = vorel::Data::Map::Merge::Strict;
namespace D = vorel::Data::Map::Internal::Debug;
using maptest::entries;
using maptest::IntOrd;
using maptest::keys;
using maptest::TKey;
using maptest::TOrd;
using M = maptest::IM;
using Pairs = std::vector<std::pair<int, int>>;
using Log = std::vector<std::string>;
using OI = std::optional<int>;

// Returns a deferred value whose computation throws runtime_error when it is forced; creating it
// does not throw, so only a call that forces its values raises, and that is how the tests tell the
// strict module from the lazy one.
zelbase::Lazy<int> boomStrict() {
  return zelbase::Lazy<int>::defer([]() -> int { throw std::runtime_error("boom"); });
}
// Always throws, so an operation that applies it to a stored value at once raises, while one that
// only records the application leaves the throw for later.
int fail(int) { throw std::runtime_error("f"); }
// Keys 1 to 7 with value key*10; the traversal orders asserted below (4,2,1,3,6,5,7 in preorder)
// imply a tree rooted at 4 with 2 and 6 as its children.
M sevenStrict() { return MI::fromList<int, int, IntOrd>(Pairs{{1, 10}, {2, 20}, {3, 30}, {4, 40}, {5, 50}, {6, 60}, {7, 70}}); }

// One row per operation pair: the lazy call must succeed (and build a map of the expected
// size), the strict call must raise.
TEST(MapStrictness, ThrowingValueRaisesOnlyInTheStrictModule) {
  const M m = sevenStrict();
  // Key 3 is also in m, so unionWith and differenceWith against this map meet a matching key and
  // must call their client function.
  const M one = MI::singleton<int, int, IntOrd>(3, 1);
  auto addF = [](int a, int b) { return a + b; };
  // Throws for any pair, so it raises only when an operation really combines two values; addF, by
  // contrast, sits only in rows where the key is absent and is never called.
  auto badF = [](int, int) -> int { throw std::runtime_error("f"); };
  // A named pair of builders for the same operation, one from the lazy module and one from the
  // strict module, both producing a map.
  struct Row {
    const char* name;
    std::function<M()> lazy;
    std::function<M()> strict;
  };
  // Each row throws from a different source: a boomStrict value passed in, fail or badF applied to
  // a stored value, or a client function that returns a deferred throwing cell. In the fromList
  // row key 1 is given twice, so the throwing value is replaced by 2, yet the strict row is still
  // expected to raise; mapKeysWith sends every key to 0, so badF runs on the collisions.
  const Row rows[] = {
      {"singleton", [] { return MI::singleton<int, int, IntOrd>(1, boomStrict()); }, [] { return MS::singleton<int, int, IntOrd>(1, boomStrict()); }},
      {"insert", [&] { return MI::insert(9, boomStrict(), m); }, [&] { return MS::insert(9, boomStrict(), m); }},
      {"insertWith absent", [&] { return MI::insertWith(addF, 9, boomStrict(), m); }, [&] { return MS::insertWith(addF, 9, boomStrict(), m); }},
      {"insertWith present", [&] { return MI::insertWith(badF, 3, 1, m); }, [&] { return MS::insertWith(badF, 3, 1, m); }},
      {"insertWithKey", [&] { return MI::insertWithKey([](int, int, int) -> int { throw std::runtime_error("f"); }, 3, 1, m); },
       [&] { return MS::insertWithKey([](int, int, int) -> int { throw std::runtime_error("f"); }, 3, 1, m); }},
      {"insertLookupWithKey", [&] { return MI::insertLookupWithKey([](int, int, int) { return 0; }, 9, boomStrict(), m).second; },
       [&] { return MS::insertLookupWithKey([](int, int, int) { return 0; }, 9, boomStrict(), m).second; }},
      {"adjust", [&] { return MI::adjust(fail, 3, m); }, [&] { return MS::adjust(fail, 3, m); }},
      {"adjustWithKey", [&] { return MI::adjustWithKey([](int, int v) { return fail(v); }, 3, m); },
       [&] { return MS::adjustWithKey([](int, int v) { return fail(v); }, 3, m); }},
      {"update", [&] { return MI::update([](int) { return std::optional<zelbase::Lazy<int>>(boomStrict()); }, 3, m); },
       [&] { return MS::update([](int) { return std::optional<zelbase::Lazy<int>>(boomStrict()); }, 3, m); }},
      {"updateWithKey", [&] { return MI::updateWithKey([](int, int) { return std::optional<zelbase::Lazy<int>>(boomStrict()); }, 3, m); },
       [&] { return MS::updateWithKey([](int, int) { return std::optional<zelbase::Lazy<int>>(boomStrict()); }, 3, m); }},
      {"alter", [&] { return MI::alter([](OI) { return std::optional<zelbase::Lazy<int>>(boomStrict()); }, 9, m); },
       [&] { return MS::alter([](OI) { return std::optional<zelbase::Lazy<int>>(boomStrict()); }, 9, m); }},
      {"alterF", [&] { return MI::alterF([](OI) { return zelbase::IdentityV<std::optional<zelbase::Lazy<int>>>{boomStrict()}; }, 3, m).value; },
       [&] { return MS::alterF([](OI) { return zelbase::IdentityV<std::optional<zelbase::Lazy<int>>>{boomStrict()}; }, 3, m).value; }},
      {"atKeyIdentity", [&] { return MI::atKeyIdentity(
                                  9, [](OI) { return std::optional<zelbase::Lazy<int>>(boomStrict()); }, m); },
       [&] { return MS::atKeyIdentity(
                 9, [](OI) { return std::optional<zelbase::Lazy<int>>(boomStrict()); }, m); }},
      {"updateAt", [&] { return MI::updateAt([](int, int) { return std::optional<zelbase::Lazy<int>>(boomStrict()); }, 2, m); },
       [&] { return MS::updateAt([](int, int) { return std::optional<zelbase::Lazy<int>>(boomStrict()); }, 2, m); }},
      {"updateMin", [&] { return MI::updateMin([](int) { return std::optional<zelbase::Lazy<int>>(boomStrict()); }, m); },
       [&] { return MS::updateMin([](int) { return std::optional<zelbase::Lazy<int>>(boomStrict()); }, m); }},
      {"updateMaxWithKey", [&] { return MI::updateMaxWithKey([](int, int) { return std::optional<zelbase::Lazy<int>>(boomStrict()); }, m); },
       [&] { return MS::updateMaxWithKey([](int, int) { return std::optional<zelbase::Lazy<int>>(boomStrict()); }, m); }},
      {"unionWith", [&] { return MI::unionWith(badF, m, one); }, [&] { return MS::unionWith(badF, m, one); }},
      {"unionWith big", [&] { return MI::unionWith(badF, m, MI::fromList<int, int, IntOrd>(Pairs{{3, 0}, {4, 0}})); },
       [&] { return MS::unionWith(badF, m, MI::fromList<int, int, IntOrd>(Pairs{{3, 0}, {4, 0}})); }},
      {"unionsWith", [&] { return MI::unionsWith(badF, std::vector<M>{m, m}); }, [&] { return MS::unionsWith(badF, std::vector<M>{m, m}); }},
      {"intersectionWith", [&] { return MI::intersectionWith(badF, m, m); }, [&] { return MS::intersectionWith(badF, m, m); }},
      {"differenceWith", [&] { return MI::differenceWith([](int, int) { return std::optional<zelbase::Lazy<int>>(boomStrict()); }, m, one); },
       [&] { return MS::differenceWith([](int, int) { return std::optional<zelbase::Lazy<int>>(boomStrict()); }, m, one); }},
      {"map", [&] { return MI::map(fail, m); }, [&] { return MS::map(fail, m); }},
      {"mapWithKey", [&] { return MI::mapWithKey([](int, int v) { return fail(v); }, m); },
       [&] { return MS::mapWithKey([](int, int v) { return fail(v); }, m); }},
      {"mapMaybe", [&] { return MI::mapMaybe([](int) { return std::optional<zelbase::Lazy<int>>(boomStrict()); }, m); },
       [&] { return MS::mapMaybe([](int) { return std::optional<zelbase::Lazy<int>>(boomStrict()); }, m); }},
      {"mapEither", [&] { return MI::mapEither([](int) { return zelbase::Either<zelbase::Lazy<int>, int>(zelbase::Left(boomStrict())); }, m).first; },
       [&] { return MS::mapEither([](int) { return zelbase::Either<zelbase::Lazy<int>, int>(zelbase::Left(boomStrict())); }, m).first; }},
      {"mapAccum", [&] { return MI::mapAccum([](int a, int) { return std::pair<int, zelbase::Lazy<int>>(a, boomStrict()); }, 0, m).second; },
       [&] { return MS::mapAccum([](int a, int) { return std::pair<int, zelbase::Lazy<int>>(a, boomStrict()); }, 0, m).second; }},
      {"mapKeysWith", [&] { return MI::mapKeysWith<IntOrd>(
                                badF, [](int) { return 0; }, m); },
       [&] { return MS::mapKeysWith<IntOrd>(
                 badF, [](int) { return 0; }, m); }},
      {"traverseWithKey", [&] { return MI::traverseWithKey([](int, int) { return std::optional<zelbase::Lazy<int>>(boomStrict()); }, m).value(); },
       [&] { return MS::traverseWithKey([](int, int) { return std::optional<zelbase::Lazy<int>>(boomStrict()); }, m).value(); }},
      {"fromList", [] { return MI::fromList<int, int, IntOrd>(std::vector<std::pair<int, zelbase::Lazy<int>>>{{1, boomStrict()}, {1, 2}}); },
       [] { return MS::fromList<int, int, IntOrd>(std::vector<std::pair<int, zelbase::Lazy<int>>>{{1, boomStrict()}, {1, 2}}); }},
  };
  for (const Row& r : rows) {
    // Tags any failure in this loop iteration with the row name, since all rows share one set of
    // assertions.
    SCOPED_TRACE(r.name);
    M l;
    // The lazy builder must return without forcing anything; the throwing computation stays inside
    // the map it builds.
    EXPECT_NO_THROW(l = r.lazy());
    // Every row yields a non-empty map (for example differenceWith m one still has 7 keys), so
    // this checks that a map really was built.
    EXPECT_GT(l.size(), 0);
    // The strict result is never kept; only the exception matters.
    EXPECT_THROW(r.strict(), std::runtime_error);
  }
}

TEST(MapStrictness, InsertHasNoIdentityShortcutAndKeepsKeys) {
  const M m = sevenStrict();
  // The stored value object for key 3 itself, not a copy of its number, so the insert below hands
  // back an identical cell.
  const zelbase::Lazy<int> v3 = *MI::lookup(3, m);
  // Reinserting the identical cell lets the lazy insert return a map for which same(m) holds; the
  // strict insert below gives a map that is equal but not the same.
  EXPECT_TRUE(MI::insert(3, v3, m).same(m));
  M s = MS::insert(3, v3, m);
  EXPECT_FALSE(s.same(m));
  EXPECT_EQ(s, m);
  using TM = MI::Map<TKey, int, TOrd>;
  // TKey compares on its first field only as far as these asserts show: TKey{1,0} and TKey{1,1}
  // are the same key, and tag records which key object the map kept.
  TM t = MI::singleton<TKey, int, TOrd>(TKey{1, 0}, 5);
  // Example: f(7,5) = 75 and f(5,7) = 57, so the stored number shows the order in which the new
  // and old values reached f.
  auto f = [](int a, int b) { return a * 10 + b; };
  TM w = MS::insertWith(f, TKey{1, 1}, 7, t);
  // insertWith keeps the new key (tag 1) and calls f(new, old) = f(7,5) = 75.
  EXPECT_EQ(w.key().tag, 1);
  EXPECT_EQ(w.value().force(), 75);
  EXPECT_TRUE(w.value().isReady());
  // The R variant keeps the old key (tag 0) and calls f(old, new) = f(5,7) = 57.
  TM wr = MS::insertWithR(f, TKey{1, 1}, 7, t);
  EXPECT_EQ(wr.key().tag, 0);
  EXPECT_EQ(wr.value().force(), 57);
  // The result 57 = 0*100 + 5*10 + 7 shows the key passed to f is the stored one with tag 0, and
  // the values again arrive old first.
  TM wk = MS::insertWithKeyR([](const TKey& k, int a, int b) { return k.tag * 100 + a * 10 + b; }, TKey{1, 1}, 7, t);
  EXPECT_EQ(wk.value().force(), 57);
  // insertWith on an absent key never calls f and stores the given value evaluated.
  int calls = 0;
  // Key 9 is absent, so f is not called and the deferred 90 is stored already evaluated, as the
  // isReady check below confirms.
  M a = MS::insertWith([&calls](int x, int) { ++calls; return x; }, 9, zelbase::Lazy<int>::defer([] { return 90; }), m);
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(MI::lookup(9, a)->isReady());
  // ... and a present key's given value is only passed to f.
  M p = MS::insertWith([](const zelbase::Lazy<int>&, const zelbase::Lazy<int>& y) { return y; }, 3, boomStrict(), m);
  EXPECT_EQ(MI::find(3, p), 30);
  // findWithDefault with a present key never touches the default.
  EXPECT_EQ(MSS::findWithDefault(boomStrict(), 3, m), 30);
  // adjust on an absent key: equal map, f never called; alter with no value on an absent key.
  EXPECT_EQ(MS::adjust([&calls](int x) { ++calls; return x; }, 99, m), m);
  // Still zero: adjust on the absent key 99 did not call its function.
  EXPECT_EQ(calls, 0);
  // Returning nothing for an absent key leaves a map equal to m.
  EXPECT_EQ(MS::alter([](OI) { return OI(); }, 99, m), m);
  // With the Identity functor and no value for an absent key, alterF gives back m itself, not just
  // an equal map.
  auto af = MS::alterF([](OI) { return zelbase::IdentityV<OI>{OI()}; }, 99, m);
  EXPECT_TRUE(af.value.same(m));
  // updateAt out of range.
  for (std::int64_t i : {std::int64_t{-1}, std::int64_t{7}}) {
    // Valid indexes for the seven-entry map are 0 to 6, so both -1 and 7 must throw
    // zelbase::Error.
    try {
      (void)MS::updateAt([](int, int v) { return OI(v); }, i, m);
      // Reached only if updateAt accepted the out-of-range index.
      ADD_FAILURE();
    } catch (const zelbase::Error& e) {
      // The exact message is part of the asserted behaviour.
      EXPECT_STREQ(e.what(), "Map.updateAt: index out of range");
    }
  }
  // updateLookupWithKey gives the new value evaluated, or the old one when deleted.
  auto [nv, um] = MS::updateLookupWithKey([](int, int v) { return OI(v + 1); }, 3, m);
  // When f keeps the key, the lookup part holds the new value: 30+1 = 31.
  ASSERT_TRUE(nv);
  EXPECT_EQ(nv->force(), 31);
  // When f deletes the key, the lookup part holds the old value 30 instead, and the key is gone
  // from the map.
  auto [ov, dm] = MS::updateLookupWithKey([](int, int) { return OI(); }, 3, m);
  EXPECT_EQ(ov->force(), 30);
  EXPECT_FALSE(MI::member(3, dm));
  // A stored value the twin does not compute is not evaluated: the old value in a lookup.
  M lz = MI::insert(3, boomStrict(), m);
  // Key 3 holds a throwing value in lz; the old value is handed back as an optional without being
  // forced, and the new stored value is f's result 0.
  auto [old, im] = MS::insertLookupWithKey([](int, const zelbase::Lazy<int>&, const zelbase::Lazy<int>&) { return 0; }, 3, 1, lz);
  EXPECT_TRUE(old.has_value());
  EXPECT_EQ(MI::find(3, im), 0);
}

TEST(MapStrictness, OrderOfClientCalls) {
  const M m = sevenStrict();
  std::vector<int> seen;
  // The strict map applies f node first, then the left subtree, then the right.
  (void)MS::mapWithKey([&](int k, int v) { seen.push_back(k); return v; }, m);
  // Preorder: each node, then its left subtree, then its right subtree.
  EXPECT_EQ(seen, (std::vector<int>{4, 2, 1, 3, 6, 5, 7}));
  // The lazy map calls nothing until the values are used.
  seen.clear();
  // The lazy map records each application inside the cells, so the callback runs only when a value
  // is forced.
  M lm = MI::mapWithKey([&](int k, int v) { seen.push_back(k); return v; }, m);
  EXPECT_TRUE(seen.empty());
  // mapEither: lazy applies f to a node after its subtrees, strict before them.
  seen.clear();
  // Odd keys go Left and even keys go Right, and every call records its key.
  auto side = [&](int k, int v) { seen.push_back(k); return k % 2 ? zelbase::Either<int, int>(zelbase::Left(v)) : zelbase::Either<int, int>(zelbase::Right(v)); };
  auto [l1, r1] = MI::mapEitherWithKey(side, m);
  // mapEither has to call f to choose a side, so even the lazy module calls it at once, here in
  // postorder: left subtree, right subtree, then the node.
  EXPECT_EQ(seen, (std::vector<int>{1, 3, 2, 5, 7, 6, 4}));
  seen.clear();
  auto [l2, r2] = MS::mapEitherWithKey(side, m);
  // The strict module calls f in preorder, but the split and the resulting maps are the same.
  EXPECT_EQ(seen, (std::vector<int>{4, 2, 1, 3, 6, 5, 7}));
  EXPECT_EQ(l1, l2);
  EXPECT_EQ(r1, r2);
  EXPECT_EQ(keys(l1), (std::vector<int>{1, 3, 5, 7}));
  EXPECT_TRUE(D::valid(r2));
  // mapMaybe: node, right subtree, left subtree in both.
  seen.clear();
  (void)MS::mapMaybeWithKey([&](int k, int v) { seen.push_back(k); return OI(v); }, m);
  // Node, then right subtree, then left: 4, then 6,7,5, then 2,3,1.
  EXPECT_EQ(seen, (std::vector<int>{4, 6, 7, 5, 2, 3, 1}));
  // intersectionWith: f at a node after both halves, so the root comes last.
  seen.clear();
  (void)MS::intersectionWithKey([&](int k, int a, int) { seen.push_back(k); return a; }, m, m);
  // Each node's key is recorded after both halves are done, so the root key 4 is last.
  EXPECT_EQ(seen.back(), 4);
  // unionWith: the root first, then the right halves before the left ones.
  seen.clear();
  (void)MS::unionWithKey([&](int k, int a, int) { seen.push_back(k); return a; }, m, m);
  // The root is combined first and the right child 6 comes next, before anything on the left.
  EXPECT_EQ(seen.front(), 4);
  EXPECT_EQ(seen[1], 6);
  // mapAccumWithKey ascending, mapAccumRWithKey descending; the results agree.
  auto step = [](std::string acc, int k, int v) { return std::pair<std::string, int>(acc + std::to_string(k), v + static_cast<int>(acc.size())); };
  auto [al, ml] = MI::mapAccumWithKey(step, std::string(), m);
  auto [as, ms] = MS::mapAccumWithKey(step, std::string(), m);
  EXPECT_EQ(al, "1234567");
  EXPECT_EQ(as, al);
  EXPECT_EQ(ml, ms);
  EXPECT_EQ(MI::find(3, ml), 32);
  // Descending, key 3 sees "7654", so its value is 30+4 = 34, and the accumulator ends as
  // "7654321".
  auto [ar, mr] = MS::mapAccumRWithKey(step, std::string(), m);
  EXPECT_EQ(ar, "7654321");
  EXPECT_EQ(MI::find(3, mr), 34);
  // The lazy descending version yields the same map as the strict one.
  EXPECT_EQ(MI::mapAccumRWithKey(step, std::string(), m).second, mr);
  // On an empty map the function never runs: the accumulator stays at 5 and the map is a tip.
  auto [e0, em] = MI::mapAccum([](int a, int v) { return std::pair<int, int>(a + v, a); }, 5, M());
  EXPECT_EQ(e0, 5);
  EXPECT_TRUE(em.isTip());
}

TEST(MapStrictness, MergeWithKeyStoresItsResultUnevaluated) {
  const M m = sevenStrict();
  // Keys 2 and 4 are shared with m, and key 9 is only in other, so the identity only2 must keep
  // it.
  const M other = MI::fromList<int, int, IntOrd>(Pairs{{2, 0}, {4, 0}, {9, 9}});
  auto f = [](int, int, int) { return std::optional<zelbase::Lazy<int>>(boomStrict()); };
  auto id = [](const M& x) { return x; };
  // The identity functions keep the unmatched pieces, so the result holds the union of keys, and
  // f's throwing cells are stored for the matched keys 2 and 4.
  M r = MS::mergeWithKey(f, id, id, m, other);
  EXPECT_EQ(keys(r), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 9}));
  // Forcing the stored cell for matched key 2 is where the throw finally surfaces.
  EXPECT_THROW((void)MI::find(2, r), std::runtime_error);
  // The same function in differenceWithKey raises while the map is built.
  EXPECT_THROW(MS::differenceWithKey(f, m, other), std::runtime_error);
  // only1 must give at most one entry for a one-entry map.
  try {
    (void)MS::mergeWithKey(
        f, [](const M&) { return MI::fromList<int, int, IntOrd>(Pairs{{1, 1}, {2, 2}}); }, id, m, other);
    // Reached only if mergeWithKey accepted an only1 result that grew a piece into two entries.
    ADD_FAILURE();
  } catch (const zelbase::Error& e) {
    // The error text is fixed and asserted word for word.
    EXPECT_STREQ(e.what(), "mergeWithKey: Given function only1 does not fulfill required conditions (see documentation)");
  }
  // only2's result must stay within the piece it was given.
  try {
    (void)MS::mergeWithKey(
        f, id, [](const M& x) { return MI::insert(-1000, 0, x); }, m, other);
    // Inserting key -1000 puts the result outside the key range of the piece only2 was given,
    // which mergeWithKey must reject.
    ADD_FAILURE();
  } catch (const zelbase::Error& e) {
    EXPECT_STREQ(e.what(), "mergeWithKey: Given function only2 does not fulfill required conditions (see documentation)");
  }
  // differenceWith keeps the stored value object of a key absent from the second map.
  M lz = MI::insert(1, boomStrict(), m);
  M d = MS::differenceWith([](int a, int) { return OI(a); }, lz, other);
  // Unmatched key 1 keeps its original throwing cell untouched, so forcing it raises.
  EXPECT_THROW((void)MI::find(1, d), std::runtime_error);
  EXPECT_EQ(MI::find(2, d), 20);
  // Matched key 2 gets f(20,0) = 20, stored already evaluated.
  EXPECT_TRUE(MI::lookup(2, d)->isReady());
  // unionWith with an empty side returns the other map itself.
  EXPECT_TRUE(MS::unionWith([](int a, int) { return a; }, m, M()).same(m));
  EXPECT_TRUE(MS::unionWith([](int a, int) { return a; }, M(), m).same(m));
}

TEST(MapStrictness, StrictTacticsEvaluate) {
  // The maps share keys 2 and 3; key 1 is only in m1 and key 4 only in m2.
  const M m1 = MI::fromList<int, int, IntOrd>(Pairs{{1, 1}, {2, 2}, {3, 3}});
  const M m2 = MI::fromList<int, int, IntOrd>(Pairs{{2, 20}, {3, 30}, {4, 40}});
  auto badMatched = [](int, int, int) { return std::optional<zelbase::Lazy<int>>(boomStrict()); };
  // zipWithMaybeMatched: the lazy tactic stores the cell, the strict one raises.
  M lz = MML::merge(MML::dropMissing(), MML::dropMissing(), MML::zipWithMaybeMatched(badMatched), m1, m2);
  // The two matched keys are kept with their throwing cells unforced.
  EXPECT_EQ(lz.size(), 2);
  EXPECT_THROW(MMS::merge(MMS::dropMissing(), MMS::dropMissing(), MMS::zipWithMaybeMatched(badMatched), m1, m2), std::runtime_error);
  auto badValue = [](int, int, int) { return boomStrict(); };
  EXPECT_EQ(MML::merge(MML::dropMissing(), MML::dropMissing(), MML::zipWithMatched(badValue), m1, m2).size(), 2);
  // zipWithMatched behaves the same: lazy stores the throwing value, strict forces it and raises.
  EXPECT_THROW(MMS::merge(MMS::dropMissing(), MMS::dropMissing(), MMS::zipWithMatched(badValue), m1, m2), std::runtime_error);
  // Missing keys: mapMissing on a subtree maps it completely, evaluating every value.
  auto badMissing = [](int, int) { return boomStrict(); };
  // Key 1 is mapped lazily and the two matched keys are kept, so three entries and no throw.
  EXPECT_EQ(MML::merge(MML::mapMissing(badMissing), MML::dropMissing(), MML::zipWithMatched([](int, int a, int) { return a; }), m1, m2).size(), 3);
  EXPECT_THROW(MMS::merge(MMS::mapMissing(badMissing), MMS::dropMissing(), MMS::zipWithMatched([](int, int a, int) { return a; }), m1, m2),
               std::runtime_error);
  // Worked result: key 1 is only in m1, giving 1*100+1 = 101; keys 2 and 3 give 2+20 = 22 and 3+30
  // = 33; key 4 is only in m2 and is kept as 40.
  auto good = MMS::merge(MMS::mapMissing([](int k, int v) { return k * 100 + v; }), MMS::mapMaybeMissing([](int, int v) { return OI(v); }),
                         MMS::zipWithMatched([](int, int a, int b) { return a + b; }), m1, m2);
  EXPECT_EQ(entries(good), (Pairs{{1, 101}, {2, 22}, {3, 33}, {4, 40}}));
  // Every value the strict merge produced is already evaluated.
  for (auto it = good.begin(); it != good.end(); ++it) EXPECT_TRUE(it.node().value.isReady());
  // Effectful strict tactics: the delivered value is evaluated in the context.
  auto rec = MMS::mergeA(MMS::traverseMissing([](int k, int v) { return zelbase::record("m" + std::to_string(k), v); }),
                         MMS::traverseMaybeMissing([](int k, int v) { return zelbase::record("n" + std::to_string(k), OI(v)); }),
                         MMS::zipWithAMatched([](int k, int a, int b) { return zelbase::record("z" + std::to_string(k), a * b); }), m1, m2);
  // Effects run in ascending key order across all three tactics, not grouped by tactic.
  EXPECT_EQ(rec.log, (Log{"m1", "z2", "z3", "n4"}));
  // Matched values are a*b: 2*20 = 40 and 3*30 = 90; keys 1 and 4 keep their values.
  EXPECT_EQ(entries(rec.value), (Pairs{{1, 1}, {2, 40}, {3, 90}, {4, 40}}));
  auto recBad = [](int k, int, int) { return zelbase::record("z" + std::to_string(k), std::optional<zelbase::Lazy<int>>(boomStrict())); };
  EXPECT_THROW(MMS::mergeA(MMS::dropMissing(), MMS::dropMissing(), MMS::zipWithMaybeAMatched(recBad), m1, m2), std::runtime_error);
  // The lazy effectful merge stores the two throwing cells and succeeds.
  EXPECT_EQ(MML::mergeA(MML::dropMissing(), MML::dropMissing(), MML::zipWithMaybeAMatched(recBad), m1, m2).value.size(), 2);
  // mapWhenMatched / mapWhenMissing of the strict module evaluate what they compute.
  using C = zelbase::Identity;
  // A lazy matched tactic fixed to the Identity context, so either module's mapWhenMatched can
  // wrap it.
  MI::WhenMatched<C, int, int, int, int, IntOrd> wm =
      MML::zipWithMatched([](int, int a, int b) { return a + b; }).make<C, int, int, int, IntOrd>();
  auto strictMapped = MMS::mapWhenMatched(fail, wm);
  auto lazyMapped = MML::mapWhenMatched(fail, wm);
  EXPECT_EQ(MML::merge(MML::dropMissing(), MML::dropMissing(), lazyMapped, m1, m2).size(), 2);
  // The strict wrapper forces fail's result while merging, even inside a lazy merge.
  EXPECT_THROW(MML::merge(MML::dropMissing(), MML::dropMissing(), strictMapped, m1, m2), std::runtime_error);
  MI::WhenMissing<C, int, int, int, IntOrd> pm = MML::preserveMissing().make<C, int, int, IntOrd>();
  // Doubles every value that preserveMissing keeps for keys only in the first map.
  auto sm = MMS::mapWhenMissing([](int v) { return v * 2; }, pm);
  // Only key 1 is missing from m2, so it becomes 2; matched keys 2 and 3 keep m1's values 2 and 3;
  // key 4 is dropped.
  EXPECT_EQ(entries(MML::merge(sm, MML::dropMissing(), MML::zipWithMatched([](int, int a, int) { return a; }), m1, m2)),
            (Pairs{{1, 2}, {2, 2}, {3, 3}}));
  // The strict wrapper raises at once even though the surrounding merge is the lazy one.
  EXPECT_THROW(MML::merge(MMS::mapWhenMissing(fail, pm), MML::dropMissing(), MML::zipWithMatched([](int, int a, int) { return a; }), m1, m2),
               std::runtime_error);
  // forceMaybe evaluates the content and returns the very same optional.
  std::optional<zelbase::Lazy<int>> o(zelbase::Lazy<int>::defer([] { return 3; }));
  // forceMaybe returns a reference to the very optional it was given, not a copy.
  EXPECT_EQ(&MMS::forceMaybe(o), &o);
  EXPECT_TRUE(o->isEvaluated());
  std::optional<zelbase::Lazy<int>> none;
  // An empty optional is returned as it is, with nothing to force.
  EXPECT_FALSE(MMS::forceMaybe(none));
  // A present throwing value is forced and its exception propagates.
  EXPECT_THROW(MMS::forceMaybe(std::optional<zelbase::Lazy<int>>(boomStrict())), std::runtime_error);
}

TEST(MapStrictness, TraversalsEffectOrderAndEvaluation) {
  const M m = sevenStrict();
  auto t = MS::traverseWithKey([](int k, int v) { return zelbase::record(std::to_string(k), v); }, m);
  // Effects are logged in ascending key order, and the values come back unchanged.
  EXPECT_EQ(t.log, (Log{"1", "2", "3", "4", "5", "6", "7"}));
  EXPECT_EQ(t.value, m);
  // Even keys yield nothing and are dropped, leaving 1, 3, 5 and 7, though every key still logs.
  auto tm = MS::traverseMaybeWithKey([](int k, int v) { return zelbase::record(std::to_string(k), k % 2 ? OI(v) : OI()); }, m);
  EXPECT_EQ(tm.log, (Log{"1", "2", "3", "4", "5", "6", "7"}));
  EXPECT_EQ(keys(tm.value), (std::vector<int>{1, 3, 5, 7}));
  EXPECT_TRUE(D::valid(tm.value));
  auto lazyCells = [](int, int) { return zelbase::record("x", boomStrict()); };
  // The lazy traversal stores seven throwing cells without forcing them.
  EXPECT_EQ(MI::traverseWithKey(lazyCells, m).value.size(), 7);
  EXPECT_THROW(MS::traverseWithKey(lazyCells, m), std::runtime_error);
  // A traversal in the optional context whose cells are present and hold a throwing value.
  auto lazyMaybe = [](int, int) { return std::optional<std::optional<zelbase::Lazy<int>>>(std::optional<zelbase::Lazy<int>>(boomStrict())); };
  EXPECT_TRUE(MI::traverseMaybeWithKey(lazyMaybe, m).has_value());
  EXPECT_THROW(MS::traverseMaybeWithKey(lazyMaybe, m), std::runtime_error);
  // Traversing an empty map succeeds and yields an empty map.
  auto e = MS::traverseWithKey([](int, int v) { return OI(v); }, M());
  ASSERT_TRUE(e);
  EXPECT_TRUE(e->isTip());
}

TEST(MapStrictness, RandomOperationsAgreeWithStdMap) {
  // A fixed seed makes every run take the same steps; the trace below reports the seed and step of
  // a failure.
  const unsigned seed = 424242;
  std::mt19937 rng(seed);
  M sm, lm;
  std::map<int, int> model;
  for (int step = 0; step < 3000; ++step) {
    SCOPED_TRACE("seed " + std::to_string(seed) + " step " + std::to_string(step));
    // Keys lie in 0 to 63, so across 3000 steps most operations hit keys already present.
    const int k = static_cast<int>(rng() % 64);
    const int v = static_cast<int>(rng() % 100);
    switch (rng() % 6) {
      case 0:
        sm = MS::insert(k, v, sm);
        lm = MI::insert(k, v, lm);
        model[k] = v;
        break;
      case 1:
        sm = MS::insertWith([](int a, int b) { return a + b; }, k, v, sm);
        lm = MI::insertWith([](int a, int b) { return a + b; }, k, v, lm);
        // For an absent key operator[] starts at 0, so this stores v, as insertWith does.
        model[k] += v;
        break;
      case 2:
        sm = MS::adjust([](int a) { return a * 2; }, k, sm);
        lm = MI::adjust([](int a) { return a * 2; }, k, lm);
        if (auto it = model.find(k); it != model.end()) it->second *= 2;
        break;
      case 3:
        // Toggles presence: an existing key is deleted, an absent one gets v.
        sm = MS::alter([w = v](OI o) { return o ? OI() : OI(w); }, k, sm);
        lm = MI::alter([w = v](OI o) { return o ? OI() : OI(w); }, k, lm);
        if (model.count(k)) model.erase(k);
        else
          model[k] = v;
        break;
      case 4:
        // Values not divisible by 3 are incremented; multiples of 3, zero included, remove the
        // key.
        sm = MS::update([](int a) { return a % 3 ? OI(a + 1) : OI(); }, k, sm);
        lm = MI::update([](int a) { return a % 3 ? OI(a + 1) : OI(); }, k, lm);
        if (auto it = model.find(k); it != model.end()) {
          if (it->second % 3) ++it->second;
          else
            model.erase(it);
        }
        break;
      default:
        // Union with a single-entry map: on a collision f(a,b) gives the old value minus v;
        // otherwise v is added.
        sm = MS::unionWith([](int a, int b) { return a - b; }, sm, MS::singleton<int, int, IntOrd>(k, v));
        lm = MI::unionWith([](int a, int b) { return a - b; }, lm, MI::singleton<int, int, IntOrd>(k, v));
        if (auto it = model.find(k); it != model.end()) it->second -= v;
        else
          model[k] = v;
        break;
    }
    // The strict map must keep its structural invariants after every step.
    ASSERT_TRUE(D::valid(sm));
    ASSERT_EQ(entries(sm), maptest::entries(model));
    // The strict and lazy maps, built by the same operations, must compare equal.
    ASSERT_EQ(sm, lm);
    // No stored value in the strict map may be left unevaluated.
    for (auto it = sm.begin(); it != sm.end(); ++it) ASSERT_TRUE(it.node().value.isReady());
  }
}

}  // namespace
