// Integer maps: key arithmetic, worked shapes, messages, printer outputs, text forms,
// orders of client calls, laziness of the deferred operations and evaluation by the
// value-strict twins.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "zelbase/Error.hpp"
#include "zelbase/Functor.hpp"
#include "zelbase/Lazy.hpp"
#include "zelbase/NFData.hpp"
#include "zelbase/Read.hpp"
#include "vorel/Data/IntMap.hpp"
#include "vorel/Data/IntMap/Strict.hpp"
#include "vorel/Data/IntSet/Internal.hpp"

#include "Check.hpp"

namespace {

namespace I = vorel::Data::IntMap::Internal;
namespace S = vorel::Data::IntMap::Strict;
namespace Set = vorel::Data::IntSet::Internal;
using I::IntMap;
using I::Key;
using intmap_test::checkTrie;
using intmap_test::boom;
using intmap_test::entries;
using intmap_test::messageOf;
using intmap_test::mk;
using E = std::vector<std::pair<Key, int>>;

// In two's complement the smallest key has only the sign bit set, so the same value serves as the
// mask of a root that splits negative keys from non-negative ones.
constexpr Key kMin = std::numeric_limits<Key>::min();
constexpr Key kMax = std::numeric_limits<Key>::max();
constexpr Key kSign = kMin;  // the sign-bit mask

// A deferred value that counts how often it is computed.
zelbase::Lazy<int> counted(int& count, int v) {
  // The lambda captures count by reference, so the caller's int must outlive every force. It is
  // bumped once per computation, which lets a check tell one shared evaluation from repeated ones.
  return zelbase::Lazy<int>::defer([&count, v] {
    ++count;
    return v;
  });
}

// ---------------------------------------------------------------------------------------
// Key arithmetic and node builders

TEST(IntMapKeys, ArithmeticTable) {
  // Worked case: 5 is 0101 and 9 is 1001; their xor is 1100, whose highest bit is 8. Keeping only
  // the bits above 8 gives prefix 0, and bit 8 is clear in 5, so zero holds.
  EXPECT_EQ(I::branchMask(5, 9), 8);
  EXPECT_EQ(I::mask(5, 8), 0);
  EXPECT_TRUE(I::zero(5, 8));
  // mask keeps the bits strictly above the mask bit. With mask 1 only bit 0 is dropped, so 12345
  // becomes 12344; with mask 4 the bits 0..2 of -1 are dropped, giving -8.
  EXPECT_EQ(I::mask(12345, 1), 12344);
  EXPECT_EQ(I::mask(-1, 4), -8);
  // 64 is 1000000 and 127 is 1111111; the xor is 0111111, so the highest differing bit is 32.
  EXPECT_EQ(I::branchMask(64, 127), 32);
  // 0 and -1 differ in every bit, so the branch mask is the sign bit itself.
  EXPECT_EQ(I::branchMask(0, -1), kSign);
  // nomatch is true when the key, masked at m, differs from the prefix: 12345 masks to 12344 and
  // matches, while 12346 keeps bit 1 and does not.
  EXPECT_FALSE(I::nomatch(12345, 12344, 1));
  EXPECT_TRUE(I::nomatch(12346, 12344, 1));
  // The masks are compared as unsigned words: the sign bit counts as the highest bit even though
  // kSign is the most negative Key.
  EXPECT_TRUE(I::shorter(kSign, 1));
  EXPECT_FALSE(I::shorter(1, kSign));
  // At the sign mask every bit lies at or below the mask bit, so mask gives 0 for every key. zero
  // then reads the sign bit: true exactly for non-negative keys. The natural-number conversion
  // round-trips at both extremes.
  for (Key k : {kMin, kMin + 1, Key{-1}, Key{0}, Key{1}, kMax}) {
    EXPECT_EQ(I::mask(k, kSign), 0) << k;
    EXPECT_EQ(I::zero(k, kSign), k >= 0) << k;
    EXPECT_EQ(I::intFromNat(I::natFromInt(k)), k);
  }
  // maskW works on the unsigned form of a key and agrees with mask: all ones with the low three
  // bits cleared reads back as -8.
  EXPECT_EQ(I::maskW(I::natFromInt(-1), 4), -8);
}

TEST(IntMapKeys, LinkAndBin) {
  IntMap<int> a = I::singleton<int>(5, 1);
  IntMap<int> b = I::singleton<int>(9, 2);
  // link takes the branch mask of the two keys, here 8, and the prefix above it, here 0. 5 has bit
  // 8 clear, so its subtree goes left, and both subtrees are reused rather than rebuilt.
  IntMap<int> l = I::link(5, a, 9, b);
  ASSERT_TRUE(l.isBin());
  EXPECT_EQ(l.prefix(), 0);
  EXPECT_EQ(l.mask(), 8);
  EXPECT_TRUE(l.left().same(a));
  EXPECT_TRUE(l.right().same(b));
  // The sign split puts the non-negative side on the left.
  IntMap<int> s = I::link(-1, I::singleton<int>(-1, 0), 1, I::singleton<int>(1, 0));
  EXPECT_EQ(s.mask(), kSign);
  EXPECT_EQ(s.left().key(), 1);
  EXPECT_EQ(s.right().key(), -1);
  EXPECT_EQ(I::keys(s), (std::vector<Key>{-1, 1}));

  // A prefix given with bits at or below the mask bit keeps only its bits above it; the
  // mask reads back as given and lookups take the sides it names.
  for (I::Prefix p : {I::Prefix{5}, I::Prefix{8}, I::Prefix{15}}) {
    IntMap<int> odd = I::Bin<int>(p, 8, a, b);
    EXPECT_EQ(odd.prefix(), 0) << p;
    EXPECT_EQ(odd.mask(), 8) << p;
    EXPECT_EQ(I::findWithDefault(0, 9, odd), 2) << p;
    EXPECT_EQ(I::findWithDefault(0, 5, odd), 1) << p;
  }
  // At the sign mask every bit lies at or below the mask bit, so even a prefix of -1 is stored as
  // 0.
  EXPECT_EQ(I::bin<int>(-1, kSign, b, a).prefix(), 0);

  // The smart builder bin drops an empty child. With both children empty it gives Nil; with one
  // empty it hands back the other subtree itself. binCheckLeft and binCheckRight test only the
  // side they name.
  EXPECT_TRUE(I::bin(0, 8, IntMap<int>(), IntMap<int>()).isNil());
  EXPECT_TRUE(I::bin(0, 8, a, IntMap<int>()).same(a));
  EXPECT_TRUE(I::bin(0, 8, IntMap<int>(), b).same(b));
  EXPECT_TRUE(I::binCheckLeft(0, 8, IntMap<int>(), b).same(b));
  EXPECT_TRUE(I::binCheckRight(0, 8, a, IntMap<int>()).same(a));
  // The raw Bin constructor raises a zelbase::Error instead of building a node with an empty
  // child.
  EXPECT_EQ(messageOf([&] { (void)I::Bin<int>(0, 8, a, IntMap<int>()); }), "Bin: empty subtree");
  // A mask decides whether a node is a leaf: the raw builders refuse one without one bit.
  for (I::Mask bad : {I::Mask{0}, I::Mask{3}, I::Mask{-1}}) {
    EXPECT_EQ(messageOf([&] { (void)I::Bin<int>(0, bad, a, b); }), "Bin: the mask must have exactly one bit set");
    EXPECT_EQ(messageOf([&] { (void)I::linkWithMask<int>(bad, 5, a, b); }), "Bin: the mask must have exactly one bit set");
    EXPECT_EQ(messageOf([&] { (void)I::bin<int>(0, bad, a, b); }), "Bin: the mask must have exactly one bit set");
  }
  // link needs two different prefixes, since equal ones have no branch bit.
  EXPECT_EQ(messageOf([&] { (void)I::link<int>(5, a, 5, b); }), "link: equal prefixes");

  EXPECT_EQ(I::size(I::empty<int>()), 0);
  EXPECT_TRUE(I::null(I::empty<int>()));
  EXPECT_EQ(I::size(a), 1);
  EXPECT_FALSE(a.empty());
}

// ---------------------------------------------------------------------------------------
// Point operations

TEST(IntMapPoint, WorkedInsertDeleteShapes) {
  // Inserting into Nil gives a Tip and no Bin.
  IntMap<int> m = I::insert(5, 1, IntMap<int>());
  EXPECT_TRUE(m.isTip());
  // In showTree a "*" line is a Bin and each "+--" line a child. 5 and 9 split at mask 8, with 5
  // on the left.
  m = I::insert(9, 2, m);
  EXPECT_EQ(I::showTree(m), "*\n+-- 5:=1\n+-- 9:=2\n");
  // 1 masks to the root prefix 0 at mask 8 and has bit 8 clear, so it descends left. There it
  // meets Tip 5, and the two link at branchMask(1,5) = 4 into a nested Bin.
  m = I::insert(1, 3, m);
  EXPECT_EQ(I::showTree(m), "*\n+--*\n|  +-- 1:=3\n|  +-- 5:=1\n+-- 9:=2\n");
  // -3 masked at 8 is -16, not the root prefix 0, so the new key links with the whole old root.
  // The branch mask of -3 and 0 is the sign bit, and -3 lands on the right.
  m = I::insert(-3, 4, m);
  EXPECT_EQ(m.mask(), kSign);
  EXPECT_EQ(m.prefix(), 0);
  EXPECT_EQ(m.right().key(), -3);
  // Deleting 5 leaves the inner Bin with one child; it collapses into Tip 1, which now sits beside
  // 9 under the mask-8 node.
  IntMap<int> d5 = I::delete_(5, m);
  EXPECT_EQ(I::showTree(d5), "*\n+--*\n|  +-- 1:=3\n|  +-- 9:=2\n+-- -3:=4\n");
  // The mask-8 node collapses into Tip 1 in the same way, leaving the two tips under the sign-mask
  // root.
  IntMap<int> d9 = I::delete_(9, d5);
  EXPECT_EQ(I::showTree(d9), "*\n+-- 1:=3\n+-- -3:=4\n");
  // Removing the last negative key collapses the root as well, leaving the single Tip for key 1.
  IntMap<int> d3 = I::delete_(-3, d9);
  EXPECT_TRUE(d3.isTip());
  EXPECT_EQ(d3.key(), 1);
  EXPECT_TRUE(I::null(I::delete_(1, d3)));
  // Untouched subtrees are shared; an absent key outside the root's prefix gives the root.
  EXPECT_TRUE(I::delete_(1000, d5.left()).same(d5.left()));
  EXPECT_TRUE(d5.right().same(m.right()));
}

// The three keys around zero straddle the sign split. kMin and kMax are probed as absent keys at
// both ends of the range. Every query form must agree with the expected optional.
TEST(IntMapPoint, QueriesAtExtremeAndSignKeys) {
  IntMap<int> m = mk({{-1, 10}, {0, 20}, {1, 30}});
  struct Case {
    Key k;
    std::optional<int> v;
  };
  for (const Case& c : std::vector<Case>{{-1, 10}, {0, 20}, {1, 30}, {2, {}}, {-2, {}}, {kMin, {}}, {kMax, {}}}) {
    auto got = I::lookup(c.k, m);
    EXPECT_EQ(got.has_value(), c.v.has_value()) << c.k;
    if (got && c.v) {
      EXPECT_EQ(got->force(), *c.v);
    }
    EXPECT_EQ(I::member(c.k, m), c.v.has_value());
    EXPECT_EQ(I::notMember(c.k, m), !c.v.has_value());
    EXPECT_EQ(m.contains(c.k), c.v.has_value());
    EXPECT_EQ(I::findWithDefault(-99, c.k, m), c.v.value_or(-99));
    EXPECT_EQ(I::lookupQ(m, c.k).has_value(), c.v.has_value());
  }
  // kMin has the sign bit set and sits alone on the right of the sign split, while 0 and kMax
  // share the left side. The keys still come back in signed order.
  IntMap<int> x = mk({{kMin, 1}, {kMax, 2}, {0, 3}});
  EXPECT_EQ(checkTrie(x), "");
  EXPECT_EQ(I::keys(x), (std::vector<Key>{kMin, 0, kMax}));
  EXPECT_EQ(I::index(x, kMin), 1);
  EXPECT_EQ(I::index(x, kMax), 2);
}

// The message prints the missing key in signed decimal, including the most negative Key.
TEST(IntMapPoint, IndexMessages) {
  struct Case {
    IntMap<int> m;
    Key k;
    std::string msg;
  };
  for (const Case& c : std::vector<Case>{
           {IntMap<int>(), 3, "IntMap.!: key 3 is not an element of the map"},
           {mk({{1, 1}}), -5, "IntMap.!: key -5 is not an element of the map"},
           {mk({{1, 1}, {7, 2}}), kMin, "IntMap.!: key -9223372036854775808 is not an element of the map"}}) {
    EXPECT_EQ(messageOf([&] { (void)I::index(c.m, c.k); }), c.msg);
  }
}

// Here 1 and 2 split at mask 2, so the map is a Bin whose right child is Tip 2.
TEST(IntMapPoint, CombiningUpdates) {
  IntMap<int> m = mk({{1, 10}, {2, 20}});
  auto sub = [](int x, int y) { return x - y; };
  // The combining function gets the new value first: sub(3, 10) gives -7.
  EXPECT_EQ(I::index(I::insertWith(sub, 1, 3, m), 1), -7);
  EXPECT_EQ(I::index(S::insertWith(sub, 1, 3, m), 1), -7);
  int calls = 0;
  // This function is called only when the key is already present; key 5 is absent, so both inserts
  // store 1 and the counter stays 0.
  auto counting = [&](Key, int x, int) {
    ++calls;
    return x;
  };
  EXPECT_EQ(I::index(I::insertWithKey(counting, 5, 1, m), 5), 1);
  EXPECT_EQ(I::index(S::insertWithKey(counting, 5, 1, m), 5), 1);
  EXPECT_EQ(calls, 0);

  // Worked: f(2, 5, 20) = 2 + 5 + 20 = 27 is stored, and the pair also carries the old value 20.
  auto [old1, m1] = I::insertLookupWithKey([](Key k, int x, int y) { return int(k) + x + y; }, 2, 5, m);
  ASSERT_TRUE(old1);
  EXPECT_EQ(old1->force(), 20);
  EXPECT_EQ(I::index(m1, 2), 27);
  // For an absent key there is no old value, and the new one is stored as given.
  auto [old2, m2] = S::insertLookupWithKey([](Key, int x, int) { return x; }, 9, 5, m);
  EXPECT_FALSE(old2);
  EXPECT_EQ(entries(m2), (E{{1, 10}, {2, 20}, {9, 5}}));

  // The returned value is the one before the update, 10, while the map now holds 11.
  auto [o3, m3] = I::updateLookupWithKey([](Key, int x) { return std::optional<int>(x + 1); }, 1, m);
  EXPECT_EQ(o3->force(), 10);
  EXPECT_EQ(I::index(m3, 1), 11);
  // Returning nullopt deletes the key. The returned value is still the old 10, and the collapsed
  // map is the untouched Tip 2 itself.
  auto [o4, m4] = S::updateLookupWithKey([](Key, int) { return std::optional<int>(); }, 1, m);
  EXPECT_EQ(o4->force(), 10);
  EXPECT_EQ(entries(m4), (E{{2, 20}}));
  EXPECT_TRUE(m4.same(m.right()));

  // adjust, update and alter at an absent key leave the entries unchanged.
  EXPECT_EQ(entries(I::adjust([](int x) { return x * 2; }, 7, m)), entries(m));
  EXPECT_EQ(entries(I::update([](int) { return std::optional<int>(); }, 7, m)), entries(m));
  EXPECT_EQ(entries(I::adjustWithKey([](Key k, int x) { return x + int(k); }, 2, m)), (E{{1, 10}, {2, 22}}));
  EXPECT_EQ(entries(I::alter([](std::optional<int>) { return std::optional<int>(); }, 7, m)), entries(m));
  // 700 masks to 700 at mask 2 and misses the root prefix 0, so alter hands back the root itself.
  EXPECT_TRUE(I::alter([](std::optional<int>) { return std::optional<int>(); }, 700, m).same(m));
  // alter sees nullopt for the absent key -7, so value_or(0) + 1 inserts 1; -7 is listed first in
  // signed order.
  EXPECT_EQ(entries(I::alter([](std::optional<int> o) { return std::optional<int>(o.value_or(0) + 1); }, -7, m)),
            (E{{-7, 1}, {1, 10}, {2, 20}}));
  EXPECT_EQ(entries(S::alter([](std::optional<int> o) { return o ? std::optional<int>() : std::optional<int>(3); }, 1, m)),
            (E{{2, 20}}));
  // The value-strict descents leave a Bin that cannot hold the key as it is.
  EXPECT_TRUE(S::adjust([](int x) { return x; }, 1000, m).same(m));
  EXPECT_TRUE(S::update([](int x) { return std::optional<int>(x); }, -1000, m).same(m));
}

TEST(IntMapPoint, AlterFInContexts) {
  IntMap<int> m = mk({{1, 10}, {2, 20}});
  // A list context: every answer gives a map.
  auto ms = I::alterF([](std::optional<int> o) { return std::vector<std::optional<int>>{o, std::nullopt, 5}; }, 1, m);
  ASSERT_EQ(ms.size(), 3u);
  EXPECT_EQ(entries(ms[0]), entries(m));
  EXPECT_EQ(entries(ms[1]), (E{{2, 20}}));
  EXPECT_EQ(entries(ms[2]), (E{{1, 5}, {2, 20}}));
  // Keeping an absent key absent gives the map itself.
  auto same = I::alterF([](std::optional<int> o) { return std::optional<std::optional<int>>(o); }, 9, m);
  ASSERT_TRUE(same);
  EXPECT_TRUE(same->same(m));
}

// ---------------------------------------------------------------------------------------
// Laziness and the value-strict twins

TEST(IntMapLazy, DeferredValuesStayDeferred) {
  // The boom value is stored unforced, so size and the other key work, and only reading key 1
  // throws.
  IntMap<int> m = I::insert(1, boom(), IntMap<int>());
  m = I::insert(2, 7, m);
  EXPECT_EQ(I::size(m), 2);
  EXPECT_EQ(I::index(m, 2), 7);
  EXPECT_THROW((void)I::index(m, 1), std::runtime_error);

  // None of the three list builders forces a value, so key 3 is readable next to two throwing
  // values.
  IntMap<int> l = I::fromList<int>({{1, boom()}, {2, boom()}, {3, 3}});
  IntMap<int> a = I::fromAscList<int>({{1, boom()}, {2, boom()}, {3, 3}});
  IntMap<int> d = I::fromDistinctAscList<int>({{1, boom()}, {2, boom()}, {3, 3}});
  for (const auto& x : {l, a, d}) {
    EXPECT_EQ(I::size(x), 3);
    EXPECT_EQ(I::index(x, 3), 3);
  }
  // map defers each application: one throwing value leaves the others readable.
  IntMap<int> mm = I::map([](int x) { return x == 2 ? throw std::runtime_error("two") : x; }, mk({{1, 1}, {2, 2}}));
  EXPECT_EQ(I::index(mm, 1), 1);
  EXPECT_THROW((void)I::index(mm, 2), std::runtime_error);
  // The strict map applies the function to every value during the call, so the throw surfaces at
  // once.
  EXPECT_THROW((void)S::map([](int x) { return x == 2 ? throw std::runtime_error("two") : x; }, mk({{1, 1}, {2, 2}})),
               std::runtime_error);
  // A combination is computed once, on first use.
  int count = 0;
  // The combination 5 + 1 is deferred: nothing runs until the first read. The second read reuses
  // the result, so the count stays at 1.
  IntMap<int> c = I::insertWith([](int x, int y) { return x + y; }, 1, counted(count, 5), mk({{1, 1}}));
  EXPECT_EQ(count, 0);
  EXPECT_EQ(I::index(c, 1), 6);
  EXPECT_EQ(I::index(c, 1), 6);
  EXPECT_EQ(count, 1);
  // rnf forces every value.
  EXPECT_THROW(zelbase::rnf(m), std::runtime_error);
  zelbase::rnf(IntMap<int>());
}

// Each case runs a strict operation that must evaluate a throwing value or function during the
// call.
TEST(IntMapLazy, StrictTwinsEvaluate) {
  using Run = std::function<void()>;
  IntMap<int> m = mk({{1, 1}, {2, 2}});
  struct Case {
    const char* name;
    Run run;
  };
  // Each twin raises at the call, where the deferred operation would not.
  for (const Case& c : std::vector<Case>{
           {"singleton", [] { (void)S::singleton<int>(1, boom()); }},
           {"insert", [&] { (void)S::insert(3, boom(), m); }},
           {"insertWith absent", [&] { (void)S::insertWith([](int x, int) { return x; }, 3, boom(), m); }},
           {"insertWith present", [&] { (void)S::insertWith([](int x, int) { return x; }, 1, boom(), m); }},
           {"adjust", [&] { (void)S::adjust([](int) -> int { throw std::runtime_error("f"); }, 1, m); }},
           {"update", [&] { (void)S::update([](int) { return std::optional<zelbase::Lazy<int>>(boom()); }, 1, m); }},
           {"alter", [&] { (void)S::alter([](std::optional<int>) { return std::optional<zelbase::Lazy<int>>(boom()); }, 1, m); }},
           {"fromList", [] { (void)S::fromList<int>({{1, boom()}, {1, 2}}); }},
           {"fromAscList second of run", [] { (void)S::fromAscList<int>({{1, 0}, {1, boom()}, {1, 2}}); }},
           {"fromDistinctAscList", [] { (void)S::fromDistinctAscList<int>({{1, 0}, {2, boom()}}); }},
           {"map", [&] { (void)S::map([](int) { return boom(); }, m); }},
           {"mapMaybe", [&] { (void)S::mapMaybe([](int) { return std::optional<zelbase::Lazy<int>>(boom()); }, m); }},
           {"updateMin", [&] { (void)S::updateMin([](int) { return std::optional<zelbase::Lazy<int>>(boom()); }, m); }},
           {"fromSet", [] { (void)S::fromSet([](Key k) -> int { if (k < 1000) throw std::runtime_error("f"); return 0; }, Set::IntSet{1}); }},
           {"alterF", [&] {
              (void)S::alterF([](std::optional<int>) { return std::vector<std::optional<zelbase::Lazy<int>>>{boom()}; }, 1, m);
            }}}) {
    EXPECT_THROW(c.run(), std::runtime_error) << c.name;
  }
  // ... and the lazy operations do not.
  EXPECT_NO_THROW((void)I::insert(3, boom(), m));
  EXPECT_NO_THROW((void)I::fromList<int>({{1, boom()}, {1, 2}}));
  EXPECT_NO_THROW((void)I::fromSet([](Key k) -> int { if (k < 1000) throw std::runtime_error("f"); return 0; }, Set::IntSet{1}));
  // The first value of a run of equal keys is dropped unevaluated; the new value handed to
  // a combining function is not evaluated by the map.
  EXPECT_EQ(entries(S::fromAscList<int>({{1, boom()}, {1, 2}})), (E{{1, 2}}));
  // keepOld ignores the new value, so boom is never forced and the stored 1 survives.
  auto keepOld = [](const zelbase::Lazy<int>&, const zelbase::Lazy<int>& old) { return old; };
  EXPECT_EQ(I::index(S::insertWith(keepOld, 1, boom(), m), 1), 1);
  // Strict maps store ready cells.
  IntMap<int> st = S::insertWith([](int x, int y) { return x + y; }, 1, 5, m);
  EXPECT_TRUE(I::lookup(1, st)->isReady());
}

// ---------------------------------------------------------------------------------------
// Construction

TEST(IntMapBuild, ListsAndDuplicates) {
  using L = std::vector<int>;
  auto cat = [](const L& a, const L& b) {
    L r = a;
    r.insert(r.end(), b.begin(), b.end());
    return r;
  };
  // A repeated key keeps its last value: 5 maps to 3, not 1.
  EXPECT_EQ(entries(mk({{5, 1}, {3, 2}, {5, 3}})), (E{{3, 2}, {5, 3}}));
  std::vector<std::pair<Key, L>> xs{{5, {1}}, {5, {2}}, {5, {3}}};
  // The combiner gets the new value first: [2] and [1] give [2,1], then [3] and [2,1] give
  // [3,2,1].
  EXPECT_EQ(I::index(I::fromListWith(cat, xs), 5), (L{3, 2, 1}));
  EXPECT_EQ(I::index(I::fromAscListWith(cat, xs), 5), (L{3, 2, 1}));
  EXPECT_EQ(I::index(S::fromAscListWith(cat, xs), 5), (L{3, 2, 1}));
  EXPECT_EQ(I::index(S::fromListWith(cat, xs), 5), (L{3, 2, 1}));
  EXPECT_EQ(entries(I::fromAscList<int>({{3, 1}, {3, 2}, {7, 3}})), (E{{3, 2}, {7, 3}}));
  // An empty list gives Nil and a single pair gives a Tip.
  EXPECT_TRUE(I::fromAscList(std::vector<std::pair<Key, int>>{}).isNil());
  EXPECT_TRUE(I::fromAscList<int>({{4, 1}}).isTip());

  // fromAscList builds the same tree as fromList for mixed signs, with a sign-mask root.
  IntMap<int> signs = I::fromAscList<int>({{-7, 1}, {-1, 2}, {0, 3}, {5, 4}});
  EXPECT_EQ(signs.mask(), kSign);
  EXPECT_EQ(I::showTree(signs), I::showTree(mk({{-7, 1}, {-1, 2}, {0, 3}, {5, 4}})));
  // 1, 2, 3 and 8 split at mask 8. On the left, 1 splits from 2 and 3 at mask 2, and 2 and 3 split
  // at mask 1.
  EXPECT_EQ(I::showTree(I::fromAscList<int>({{1, 1}, {2, 2}, {3, 3}, {8, 4}})),
            "*\n+--*\n|  +-- 1:=1\n|  +--*\n|     +-- 2:=2\n|     +-- 3:=3\n+-- 8:=4\n");
  // A descending list meets the order condition too.
  IntMap<int> desc = I::fromAscList<int>({{9, 1}, {5, 2}, {1, 3}, {-4, 4}});
  EXPECT_EQ(checkTrie(desc), "");
  EXPECT_EQ(I::showTree(desc), I::showTree(mk({{9, 1}, {5, 2}, {1, 3}, {-4, 4}})));
  // The size hint 0 does not limit the entries: all three pairs are kept.
  EXPECT_EQ(entries(I::fromListN(0, std::vector<std::pair<Key, int>>{{1, 1}, {2, 2}, {3, 3}})).size(), 3u);
  // The brace constructor sorts its pairs, so entries() lists key 1 first.
  EXPECT_EQ(entries(IntMap<int>{{2, 1}, {1, 2}}), (E{{1, 2}, {2, 1}}));
}

TEST(IntMapBuild, OrderedBuildersStaySoundOnBrokenInput) {
  // A repeated key in the distinct builder keeps the later value; an unordered list given
  // to an ordered builder still gives a sound trie holding the list's entries.
  IntMap<int> rep = I::fromDistinctAscList<int>({{1, 1}, {1, 2}, {4, 3}});
  EXPECT_EQ(checkTrie(rep), "");
  EXPECT_EQ(entries(rep), (E{{1, 2}, {4, 3}}));
  std::vector<std::vector<std::pair<Key, int>>> broken{
      {{1, 1}, {5, 2}, {1, 3}},
      {{5, 1}, {1, 2}, {6, 3}, {2, 4}},
      {{0, 1}, {kMin, 2}, {3, 3}, {kMax, 4}, {-1, 5}},
      {{8, 1}, {9, 2}, {8, 3}, {9, 4}},
      {{3, 1}, {1, 2}, {2, 3}, {3, 4}}};
  // Each broken list goes through all three ordered builders. Each result must be sound and hold
  // the same entries as the unordered fromList.
  for (const auto& xs : broken) {
    for (const auto& m : {I::fromAscList(xs), I::fromDistinctAscList(xs), S::fromAscList(xs)}) {
      EXPECT_EQ(checkTrie(m), "");
      EXPECT_EQ(entries(m), entries(I::fromList(xs)));
    }
  }
  // mapKeysMonotonic with a function that is not monotonic is sound too.
  IntMap<int> mk2 = I::mapKeysMonotonic([](Key k) { return -k; }, mk({{1, 1}, {2, 2}, {-3, 3}}));
  EXPECT_EQ(checkTrie(mk2), "");
  EXPECT_EQ(entries(mk2), (E{{-2, 2}, {-1, 1}, {3, 3}}));
}

TEST(IntMapBuild, KeyMapping) {
  using L = std::vector<int>;
  IntMap<L> m = I::fromList<L>({{-3, L{3}}, {1, L{1}}, {2, L{2}}});
  auto toZero = [](Key) { return Key{0}; };
  // With every key mapped to 0, the last entry in ascending order wins, so the value of key 2
  // remains.
  EXPECT_EQ(I::index(I::mapKeys(toZero, m), 0), (L{2}));
  auto cat = [](const L& a, const L& b) {
    L r = a;
    r.insert(r.end(), b.begin(), b.end());
    return r;
  };
  // Entries are combined in ascending key order, new value first: [1] then [3] gives [1,3], and
  // [2] then [1,3] gives [2,1,3].
  EXPECT_EQ(I::index(I::mapKeysWith(cat, toZero, m), 0), (L{2, 1, 3}));
  EXPECT_EQ(I::index(S::mapKeysWith(cat, toZero, m), 0), (L{2, 1, 3}));
  EXPECT_EQ(entries(I::mapKeysMonotonic([](Key k) { return 2 * k; }, mk({{1, 10}, {2, 20}}))), (E{{2, 10}, {4, 20}}));
}

// ---------------------------------------------------------------------------------------
// Folds and orders of calls

TEST(IntMapFold, SignedOrderAndCallOrders) {
  IntMap<int> m = mk({{-5, 1}, {-1, 2}, {0, 3}, {7, 4}});
  EXPECT_EQ(I::keys(m), (std::vector<Key>{-5, -1, 0, 7}));
  std::vector<Key> desc;
  for (const auto& [k, c] : I::toDescList(m)) desc.push_back(k);
  EXPECT_EQ(desc, (std::vector<Key>{7, 0, -1, -5}));
  using L = std::vector<int>;
  auto cons = [](int x, L acc) {
    acc.insert(acc.begin(), x);
    return acc;
  };
  // foldr cons rebuilds the values in ascending key order, while foldl snoc, which also prepends,
  // reverses them.
  EXPECT_EQ(I::foldr(cons, L{}, m), (L{1, 2, 3, 4}));
  EXPECT_EQ(I::foldr_(cons, L{}, m), (L{1, 2, 3, 4}));
  auto snoc = [](L acc, int x) {
    acc.insert(acc.begin(), x);
    return acc;
  };
  EXPECT_EQ(I::foldl(snoc, L{}, m), (L{4, 3, 2, 1}));
  EXPECT_EQ(I::foldl_(snoc, L{}, m), (L{4, 3, 2, 1}));
  std::vector<Key> calls;
  (void)I::foldlWithKey_([&](int a, Key k, int) { calls.push_back(k); return a; }, 0, m);
  EXPECT_EQ(calls, (std::vector<Key>{-5, -1, 0, 7}));
  calls.clear();
  (void)I::foldrWithKey_([&](Key k, int, int a) { calls.push_back(k); return a; }, 0, m);
  EXPECT_EQ(calls, (std::vector<Key>{7, 0, -1, -5}));
  // All negative: no swap, still ascending.
  EXPECT_EQ(I::keys(mk({{-2, 0}, {-9, 0}, {-4, 0}})), (std::vector<Key>{-9, -4, -2}));
  // A lazy step that ignores the rest visits only the smallest key.
  int visited = 0;
  // The step never forces its deferred rest, so only the first value, that of -5, is visited.
  int first = I::foldr([&](int x, zelbase::Lazy<int>) { ++visited; return x; }, 0, m);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(visited, 1);
  // Forcing each rest sums all the keys: -5 - 1 + 0 + 7 = 1.
  EXPECT_EQ(I::foldrWithKey([](Key k, int, zelbase::Lazy<Key> rest) { return k + rest.force(); }, Key{0}, m), 1);

  // Worked: foldr1 gives 1 - (2 - (3 - 4)) = -2 and foldl1 gives ((1 - 2) - 3) - 4 = -8.
  EXPECT_EQ(I::foldr1([](int x, int y) { return x - y; }, m), 1 - (2 - (3 - 4)));
  EXPECT_EQ(I::foldl1([](int x, int y) { return x - y; }, m), ((1 - 2) - 3) - 4);
  // The empty-map cases of these reducers raise with the named messages instead of returning a
  // value.
  EXPECT_EQ(messageOf([] { (void)I::foldr1([](int x, int) { return x; }, IntMap<int>()); }), "foldr1: empty structure");
  EXPECT_EQ(messageOf([] { (void)I::foldl1([](int x, int) { return x; }, IntMap<int>()); }), "foldl1: empty structure");
  EXPECT_EQ(messageOf([] { (void)I::maximum(IntMap<int>()); }), "Data.Foldable.maximum (for Data.IntMap): empty map");
  EXPECT_EQ(messageOf([] { (void)I::minimum(IntMap<int>()); }), "Data.Foldable.minimum (for Data.IntMap): empty map");
  EXPECT_EQ(I::maximum(m), 4);
  EXPECT_EQ(I::minimum(m), 1);
  // sum and product of 1..4 are 10 and 24; for an empty map they give 0 and 1.
  EXPECT_EQ(I::sum(m), 10);
  EXPECT_EQ(I::product(m), 24);
  EXPECT_EQ(I::sum(IntMap<int>()), 0);
  EXPECT_EQ(I::product(IntMap<int>()), 1);
  EXPECT_TRUE(I::elem(3, m));
  EXPECT_FALSE(I::elem(9, m));
  // The monoid folds follow signed order.
  auto str = [](Key k, int) { return std::to_string(k) + ";"; };
  EXPECT_EQ(I::foldMapWithKey(str, m), "-5;-1;0;7;");
  EXPECT_EQ(I::foldMap([](int x) { return std::to_string(x); }, m), "1234");
  EXPECT_EQ(I::foldMap_([](int x) { return std::to_string(x); }, m), "1234");
}

TEST(IntMapFold, Iteration) {
  IntMap<int> m = mk({{-5, 1}, {-1, 2}, {0, 3}, {7, 4}});
  E fwd;
  for (auto [k, v] : m) fwd.emplace_back(k, v);
  EXPECT_EQ(fwd, (E{{-5, 1}, {-1, 2}, {0, 3}, {7, 4}}));
  E back;
  // Reverse iterators walk the entries in descending signed order.
  for (auto it = m.rbegin(); it != m.rend(); ++it) back.emplace_back((*it).first, (*it).second);
  EXPECT_EQ(back, (E{{7, 4}, {0, 3}, {-1, 2}, {-5, 1}}));
  // From end(), one decrement reaches 7. Two more reach -1, and the increment steps forward again
  // to 0.
  auto it = m.end();
  --it;
  EXPECT_EQ((*it).first, 7);
  --it;
  --it;
  ++it;
  EXPECT_EQ((*it).first, 0);
  EXPECT_TRUE(IntMap<int>().begin() == IntMap<int>().end());
  // The map models a bidirectional range, so ranges algorithms such as distance apply.
  static_assert(std::ranges::bidirectional_range<IntMap<int>>);
  EXPECT_EQ(std::ranges::distance(m), 4);
}

// ---------------------------------------------------------------------------------------
// Mapping, filtering, accumulation, traversal

TEST(IntMapTransform, CallOrdersAndShapes) {
  IntMap<int> m = mk({{-5, 1}, {-1, 2}, {0, 3}, {7, 4}});
  std::vector<Key> calls;
  auto rec = [&](Key k, int) {
    calls.push_back(k);
    return true;
  };
  (void)I::filterWithKey(rec, m);
  EXPECT_EQ(calls, (std::vector<Key>{-1, -5, 7, 0}));
  calls.clear();
  (void)S::mapWithKey([&](Key k, int x) { calls.push_back(k); return x; }, m);
  EXPECT_EQ(calls, (std::vector<Key>{0, 7, -5, -1}));

  // Keeping every entry rebuilds the spine with the same shape, yet the root is a new node.
  IntMap<int> all = I::filter([](int) { return true; }, m);
  EXPECT_EQ(I::showTree(all), I::showTree(m));
  EXPECT_TRUE(all.left().right().same(m.left().right()));  // kept leaves are the input's own
  EXPECT_FALSE(all.same(m));
  EXPECT_TRUE(I::filter([](int) { return false; }, m).isNil());
  // Dropping the negative keys leaves a tree shaped like the root's non-negative left subtree.
  IntMap<int> noNeg = I::filterWithKey([](Key k, int) { return k >= 0; }, m);
  EXPECT_EQ(I::showTree(noNeg), I::showTree(m.left()));

  auto [neg, pos] = I::partitionWithKey([](Key k, int) { return k < 0; }, m);
  EXPECT_EQ(entries(neg), (E{{-5, 1}, {-1, 2}}));
  EXPECT_EQ(entries(pos), (E{{0, 3}, {7, 4}}));
  auto mm = I::mapMaybeWithKey([](Key k, int x) { return k == 0 ? std::optional<int>() : std::optional<int>(x * 10); }, m);
  EXPECT_EQ(entries(mm), (E{{-5, 10}, {-1, 20}, {7, 40}}));
  // Odd values go to the left map and even ones, as text, to the right map.
  auto [ls, rs] = I::mapEither(
      [](int x) -> zelbase::Either<int, std::string> {
        if (x % 2) return zelbase::Left(x);
        return zelbase::Right(std::to_string(x));
      },
      m);
  EXPECT_EQ(entries(ls), (E{{-5, 1}, {0, 3}}));
  EXPECT_EQ(I::show(rs), "fromList [(-1,\"2\"),(7,\"4\")]");

  // number returns the next accumulator and the current count. Ascending order numbers -5 as 0,
  // while the right-to-left form starts at 7.
  auto number = [](int acc, Key, int) { return std::pair<int, int>(acc + 1, acc); };
  auto [n1, a1] = I::mapAccumWithKey(number, 0, m);
  EXPECT_EQ(n1, 4);
  EXPECT_EQ(entries(a1), (E{{-5, 0}, {-1, 1}, {0, 2}, {7, 3}}));
  auto [n2, a2] = S::mapAccumRWithKey(number, 0, m);
  EXPECT_EQ(n2, 4);
  EXPECT_EQ(entries(a2), (E{{-5, 3}, {-1, 2}, {0, 1}, {7, 0}}));
  // The accumulator sums the values, 1 + 2 + 3 + 4 = 10.
  EXPECT_EQ(I::mapAccum([](int acc, int x) { return std::pair<int, int>(acc + x, acc); }, 0, m).first, 10);

  // Shape kept by map: same prefixes, masks and keys.
  EXPECT_EQ(I::showTree(I::map([](int x) { return x; }, m)), I::showTree(m));
  // Every value is replaced by 9 and the keys are kept.
  EXPECT_EQ(entries(I::replaceValues(zelbase::Lazy<int>(9), m)), (E{{-5, 9}, {-1, 9}, {0, 9}, {7, 9}}));
  EXPECT_EQ(entries(zelbase::fmap([](int x) { return x + 1; }, m)), (E{{-5, 2}, {-1, 3}, {0, 4}, {7, 5}}));
  EXPECT_EQ(entries(zelbase::replace(0, m)), (E{{-5, 0}, {-1, 0}, {0, 0}, {7, 0}}));
  for (const auto& e : {I::map([](int x) { return x; }, IntMap<int>()), I::filter([](int) { return true; }, IntMap<int>())})
    EXPECT_TRUE(e.isNil());
}

TEST(IntMapTransform, TraversalEffectsInKeyOrder) {
  IntMap<int> m = mk({{-5, 1}, {-1, 2}, {0, 3}, {7, 4}});
  auto logged = [](Key k, int x) { return zelbase::record(std::to_string(k), x * 2); };
  // The effects are logged in ascending signed order, even though the sign split puts the negative
  // keys on the right.
  auto r = I::traverseWithKey(logged, m);
  EXPECT_EQ(r.log, (std::vector<std::string>{"-5", "-1", "0", "7"}));
  EXPECT_EQ(entries(r.value), (E{{-5, 2}, {-1, 4}, {0, 6}, {7, 8}}));
  // The negative keys are logged but dropped from the result.
  auto rm = S::traverseMaybeWithKey(
      [](Key k, int x) { return zelbase::record(std::to_string(k), k < 0 ? std::optional<int>() : std::optional<int>(x)); }, m);
  EXPECT_EQ(rm.log, (std::vector<std::string>{"-5", "-1", "0", "7"}));
  EXPECT_EQ(entries(rm.value), (E{{0, 3}, {7, 4}}));
  // Values 3 and 4 give nullopt, so the whole traversal yields nullopt.
  auto none = I::traverse([](int x) { return x > 2 ? std::optional<int>() : std::optional<int>(x); }, m);
  EXPECT_FALSE(none);
  auto empty = I::traverseWithKey(logged, IntMap<int>());
  EXPECT_TRUE(empty.log.empty());
  EXPECT_TRUE(empty.value.isNil());
}

// ---------------------------------------------------------------------------------------
// Minimum, maximum, neighbours, splits

TEST(IntMapOrder, MinMaxOnMixedSigns) {
  // -5 and 3 sit under a sign-mask root, with -5 on the right.
  IntMap<int> m = mk({{-5, 1}, {3, 2}});
  EXPECT_EQ(I::lookupMin(m)->first, -5);
  EXPECT_EQ(I::findMax(m).first, 3);
  // Removing the minimum collapses the root into Tip 3.
  EXPECT_EQ(entries(I::deleteMin(m)), (E{{3, 2}}));
  EXPECT_TRUE(I::deleteMin(m).isTip());
  auto [lt, gt] = I::split(0, m);
  EXPECT_EQ(entries(lt), (E{{-5, 1}}));
  EXPECT_EQ(entries(gt), (E{{3, 2}}));
  // No key lies between -1 and 3, so the search crosses the sign boundary to reach 3.
  EXPECT_EQ(I::lookupGE(0, m)->first, 3);
  EXPECT_EQ(I::lookupLT(0, m)->first, -5);
  EXPECT_EQ(I::lookupGE(-1, m)->first, 3);
  // splitRoot lists the negative piece first, although it is the right child of the root.
  auto roots = I::splitRoot(m);
  ASSERT_EQ(roots.size(), 2u);
  EXPECT_EQ(roots[0].key(), -5);
  EXPECT_EQ(roots[1].key(), 3);
  // All negative, searched with a positive key.
  IntMap<int> negs = mk({{-8, 1}, {-3, 2}});
  // With only negative keys, no key is at least 5, and the greatest key -3 is the answer at or
  // below 5.
  EXPECT_FALSE(I::lookupGE(5, negs));
  EXPECT_EQ(I::lookupLE(5, negs)->first, -3);

  EXPECT_EQ(I::deleteFindMax(m).first.first, 3);
  EXPECT_EQ(I::minViewWithKey(m)->first.first, -5);
  EXPECT_EQ(I::maxView(m)->first.force(), 2);
  EXPECT_EQ(I::minViewWithKeySure(m).key, -5);
  EXPECT_EQ(entries(I::updateMinWithKey([](Key, int x) { return std::optional<int>(x + 100); }, m)), (E{{-5, 101}, {3, 2}}));
  EXPECT_EQ(entries(S::updateMax([](int) { return std::optional<int>(); }, m)), (E{{-5, 1}}));
  // Deleting the only entry through updateMin leaves Nil.
  EXPECT_TRUE(I::updateMin([](int) { return std::optional<int>(); }, mk({{1, 1}})).isNil());
}

TEST(IntMapOrder, EmptyMapMessagesAndTotals) {
  IntMap<int> e;
  struct Case {
    std::function<void()> run;
    const char* msg;
  };
  auto none = [](int) { return std::optional<int>(); };
  // Each reader of the minimum or maximum raises on an empty map. The key-less updateMin and
  // updateMax report the message of their WithKey forms.
  for (const Case& c : std::vector<Case>{
           {[&] { (void)I::findMin(e); }, "findMin: empty map has no minimal element"},
           {[&] { (void)I::findMax(e); }, "findMax: empty map has no maximal element"},
           {[&] { (void)I::deleteFindMin(e); }, "deleteFindMin: empty map has no minimal element"},
           {[&] { (void)I::deleteFindMax(e); }, "deleteFindMax: empty map has no maximal element"},
           {[&] { (void)I::minViewWithKeySure(e); }, "minViewWithKeySure Nil"},
           {[&] { (void)I::maxViewWithKeySure(e); }, "maxViewWithKeySure Nil"},
           {[&] { (void)I::updateMin(none, e); }, "updateMinWithKey Nil"},
           {[&] { (void)I::updateMinWithKey([](Key, int) { return std::optional<int>(); }, e); }, "updateMinWithKey Nil"},
           {[&] { (void)I::updateMax(none, e); }, "updateMaxWithKey Nil"},
           {[&] { (void)S::updateMaxWithKey([](Key, int) { return std::optional<int>(); }, e); }, "updateMaxWithKey Nil"},
       }) {
    EXPECT_EQ(messageOf(c.run), c.msg);
  }
  // The optional-returning forms give nothing on an empty map, and deletions and splits give empty
  // pieces.
  EXPECT_FALSE(I::lookupMin(e));
  EXPECT_FALSE(I::minView(e));
  EXPECT_FALSE(I::lookupLT(3, e));
  EXPECT_TRUE(I::deleteMin(e).isNil());
  auto [a, b] = I::split(1, e);
  EXPECT_TRUE(a.isNil() && b.isNil());
  auto [x, y, z] = I::splitLookup(1, e);
  EXPECT_TRUE(x.isNil() && !y && z.isNil());
  EXPECT_TRUE(I::splitRoot(e).empty());
}

TEST(IntMapOrder, SplitsAndAntitoneCuts) {
  IntMap<int> m = mk({{1, 1}, {2, 2}, {3, 3}, {64, 4}, {65, 5}, {-9, 6}});
  // splitLookup at present key 3 returns its value, with the smaller keys, including -9, on one
  // side and 64 and 65 on the other.
  auto [lt, v, gt] = I::splitLookup(3, m);
  ASSERT_TRUE(v);
  EXPECT_EQ(v->force(), 3);
  EXPECT_EQ(I::keys(lt), (std::vector<Key>{-9, 1, 2}));
  EXPECT_EQ(I::keys(gt), (std::vector<Key>{64, 65}));
  // For an absent key nothing is found, all six entries land on the two sides, and each side is a
  // sound trie.
  auto [lt2, v2, gt2] = I::splitLookup(10, m);
  EXPECT_FALSE(v2);
  EXPECT_EQ(I::size(lt2) + I::size(gt2), 6);
  EXPECT_EQ(checkTrie(lt2), "");
  EXPECT_EQ(checkTrie(gt2), "");

  IntMap<int> two = mk({{-5, 1}, {3, 2}});
  std::vector<Key> asked;
  auto neg = [&](Key k) {
    asked.push_back(k);
    return k < 0;
  };
  // The first key asked is 0, the boundary of the sign split, not a key of the map.
  EXPECT_EQ(entries(I::takeWhileAntitone(neg, two)), (E{{-5, 1}}));
  EXPECT_EQ(asked.front(), 0);
  EXPECT_EQ(entries(I::dropWhileAntitone(neg, two)), (E{{3, 2}}));
  EXPECT_EQ(entries(I::takeWhileAntitone([](Key k) { return k <= 3; }, two)), (E{{-5, 1}, {3, 2}}));
  // For a predicate k < cut, spanAntitone must equal the take and drop forms. Its first half must
  // also equal the lower half of split at cut.
  for (Key cut : {Key{-10}, Key{-9}, Key{0}, Key{2}, Key{3}, Key{64}, Key{100}}) {
    auto p = [cut](Key k) { return k < cut; };
    auto [t, d] = I::spanAntitone(p, m);
    EXPECT_EQ(entries(t), entries(I::takeWhileAntitone(p, m))) << cut;
    EXPECT_EQ(entries(d), entries(I::dropWhileAntitone(p, m))) << cut;
    EXPECT_EQ(entries(t), entries(I::split(cut, m).first)) << cut;
  }
}

// ---------------------------------------------------------------------------------------
// Sets, submaps, disjointness

TEST(IntMapSets, KeysSetAndFromSetShapes) {
  // IntSet leaves hold 64-bit bitmaps. 1 and 2 set bits 1 and 2 of block 0, giving 6, and 100 sets
  // bit 36 of block 64. The two blocks split at mask 64.
  Set::IntSet ks = I::keysSet(mk({{1, 0}, {2, 0}, {100, 0}}));
  ASSERT_TRUE(ks.isBin());
  EXPECT_EQ(ks.prefix(), 0);
  EXPECT_EQ(ks.mask(), 64);
  EXPECT_EQ(ks.left().bitmap(), 6u);
  EXPECT_EQ(ks.right().prefix(), 64);
  EXPECT_EQ(ks.right().bitmap(), std::uint64_t{1} << 36);
  // -1 falls in the block starting at -64 as its bit 63, and that block sits right of the sign
  // split.
  Set::IntSet sg = I::keysSet(mk({{-1, 0}, {1, 0}}));
  EXPECT_EQ(sg.mask(), kSign);
  EXPECT_EQ(sg.right().prefix(), -64);
  EXPECT_EQ(sg.right().bitmap(), std::uint64_t{1} << 63);

  auto twice = [](Key k) { return int(2 * k); };
  EXPECT_EQ(I::showTree(I::fromSet(twice, Set::IntSet{1, 2})), "*\n+-- 1:=2\n+-- 2:=4\n");
  // 0 and 63 share one set bitmap, yet the map splits them at branchMask(0,63) = 32.
  IntMap<int> w = I::fromSet(twice, Set::IntSet{0, 63});
  EXPECT_EQ(w.mask(), 32);
  EXPECT_TRUE(I::fromSet(twice, Set::IntSet{}).isNil());
  std::vector<Key> order;
  (void)S::fromSet([&](Key k) { order.push_back(k); return 0; }, Set::IntSet{-70, -1, 5, 3, 200});
  EXPECT_EQ(order, (std::vector<Key>{3, 5, 200, -70, -1}));
  // The range -300..300 holds 601 keys, and the key set is rebuilt exactly.
  IntMap<int> big = I::fromSet(twice, Set::fromRange({-300, 300}));
  EXPECT_EQ(checkTrie(big), "");
  EXPECT_EQ(I::size(big), 601);
  EXPECT_EQ(I::keysSet(big), Set::fromRange({-300, 300}));
}

TEST(IntMapSets, RestrictAndWithout) {
  IntMap<int> m = mk({{1, 1}, {2, 2}, {100, 3}});
  Set::IntSet s{2, 100, 300};
  EXPECT_EQ(entries(I::restrictKeys(m, s)), (E{{2, 2}, {100, 3}}));
  EXPECT_EQ(entries(I::withoutKeys(m, s)), (E{{1, 1}}));
  EXPECT_TRUE(I::restrictKeys(m, Set::IntSet{}).isNil());
  // An empty set to remove gives back the map itself.
  EXPECT_TRUE(I::withoutKeys(m, Set::IntSet{}).same(m));
  EXPECT_TRUE(I::restrictKeys(m, Set::IntSet{500, 1000}).isNil());
  EXPECT_EQ(entries(I::withoutKeys(m, Set::IntSet{500, 1000})), entries(m));
  EXPECT_EQ(entries(I::withoutKeys(mk({{1, 1}, {2, 2}}), Set::IntSet{1})), (E{{2, 2}}));
  EXPECT_EQ(entries(I::withoutKeys(mk({{1, 1}, {2, 2}}), Set::IntSet{5})), (E{{1, 1}, {2, 2}}));

  IntMap<int> bc = mk({{1, 7}, {2, 8}});
  IntMap<Key> ab = I::fromList<Key>({{10, 2}, {20, 5}});
  // ab maps 10 to 2 and 20 to 5. bc holds 2 but not 5, so only 10 survives, with value 8.
  EXPECT_EQ(entries(I::compose(bc, ab)), (E{{10, 8}}));
  EXPECT_TRUE(I::compose(IntMap<int>(), ab).isNil());
}

TEST(IntMapSets, SubmapAndDisjointTable) {
  using zelbase::Ordering;
  IntMap<int> a1 = mk({{1, 1}});
  IntMap<int> a12 = mk({{1, 1}, {2, 2}});
  IntMap<int> z1 = mk({{1, 9}});
  IntMap<int> e;
  auto eq = [](int x, int y) { return x == y; };
  struct Case {
    IntMap<int> x, y;
    Ordering cmp;
  };
  // LT marks a proper submap and EQ equal maps. GT marks maps where the first is not a submap of
  // the second, as with the differing value 1 against 9.
  for (const Case& c : std::vector<Case>{{a1, a12, Ordering::LT},
                                         {a12, a12, Ordering::EQ},
                                         {a1, z1, Ordering::GT},
                                         {e, e, Ordering::EQ},
                                         {e, a1, Ordering::LT},
                                         {a1, e, Ordering::GT},
                                         {a12, mk({{1, 1}, {2, 2}, {100, 3}}), Ordering::LT},
                                         {a12, mk({{1, 1}, {2, 5}, {100, 3}}), Ordering::GT},
                                         {mk({{-1, 1}, {1, 1}}), mk({{-1, 1}, {1, 1}, {-7, 0}, {9, 0}}), Ordering::LT}}) {
    EXPECT_EQ(I::submapCmp(eq, c.x, c.y), c.cmp);
    EXPECT_EQ(I::isProperSubmapOf(c.x, c.y), c.cmp == Ordering::LT);
    EXPECT_EQ(I::isSubmapOf(c.x, c.y), c.cmp != Ordering::GT);
  }
  // Sharing key 2 breaks disjointness, and an empty side is disjoint from anything.
  EXPECT_TRUE(I::disjoint(a12, mk({{3, 0}})));
  EXPECT_FALSE(I::disjoint(a12, mk({{2, 0}})));
  EXPECT_TRUE(I::disjoint(a12, e));
  EXPECT_TRUE(I::disjoint(e, a12));
}

// ---------------------------------------------------------------------------------------
// Equality, ordering, text forms, tree printer, removed operations

TEST(IntMapText, ShowAndRead) {
  EXPECT_EQ(I::show(IntMap<int>()), "fromList []");
  std::string out;
  // At precedence 11 the output is parenthesised.
  I::showsPrec(11, IntMap<int>(), out);
  EXPECT_EQ(out, "(fromList [])");
  EXPECT_EQ(I::show(mk({{5, -3}, {-2, 7}})), "fromList [(-2,7),(5,-3)]");
  std::string lst;
  std::vector<IntMap<int>> two{IntMap<int>(), mk({{1, 2}})};
  zelbase::showList(two.begin(), two.end(), lst);
  EXPECT_EQ(lst, "[fromList [],fromList [(1,2)]]");
  EXPECT_EQ(I::show(I::fromList<std::optional<int>>({{1, std::optional<int>(3)}})), "fromList [(1,Just 3)]");
  std::ostringstream os;
  os << mk({{1, 2}});
  EXPECT_EQ(os.str(), "fromList [(1,2)]");

  // Read keeps the last value for a repeated key, as fromList does.
  EXPECT_EQ(entries(zelbase::read<IntMap<int>>("fromList [(3,1),(3,2)]")), (E{{3, 2}}));
  EXPECT_EQ(entries(zelbase::read<IntMap<int>>(" ( fromList [(1,2)] )")), (E{{1, 2}}));
  EXPECT_EQ(entries(zelbase::read<IntMap<int>>("fromList [(-9223372036854775808,1)]")), (E{{kMin, 1}}));
  // These inputs are refused: wrong capitalisation, an unclosed list, a bare element, a key one
  // past the Key maximum, and empty text.
  for (const char* bad : {"fromlist []", "fromList [(1,2)", "fromList [1]", "fromList [(9223372036854775808,1)]", ""}) {
    EXPECT_THROW((void)zelbase::read<IntMap<int>>(bad), zelbase::ReadError) << bad;
  }
  // At precedence 11 reads needs parentheses around the form.
  EXPECT_TRUE(zelbase::reads<IntMap<int>>(11, "fromList []").empty());
  EXPECT_EQ(zelbase::reads<IntMap<int>>(11, "(fromList [])").size(), 1u);
  // Round trip over a few shapes.
  for (const auto& m : {IntMap<int>(), mk({{kMin, 1}, {kMax, -2}, {0, 0}}), mk({{-1, 1}})})
    EXPECT_EQ(zelbase::read<IntMap<int>>(I::show(m)), m);
}

TEST(IntMapText, EqualityAndOrdering) {
  IntMap<int> a = mk({{1, 1}, {2, 2}, {-4, 3}});
  IntMap<int> b = mk({{-4, 3}, {2, 2}, {1, 1}});
  // Maps built from the same pairs in different orders compare equal.
  EXPECT_TRUE(I::equal(a, b));
  EXPECT_EQ(I::compare(a, b), zelbase::Ordering::EQ);
  EXPECT_TRUE(a == b);
  EXPECT_NE(a, mk({{1, 1}}));
  // equal compares the non-negative keys first, compare the negative ones.
  std::vector<Key> eqOrder;
  auto recEq = [&](int x, int y) {
    eqOrder.push_back(x);
    return x == y;
  };
  (void)I::liftEq(recEq, mk({{-1, -1}, {1, 1}}), mk({{-1, -1}, {1, 1}}));
  EXPECT_EQ(eqOrder, (std::vector<Key>{1, -1}));
  std::vector<Key> cmpOrder;
  (void)I::liftCompare([&](int x, int y) { cmpOrder.push_back(x); return zelbase::Ord<int>::compare(x, y); },
                       mk({{-1, -1}, {1, 1}}), mk({{-1, -1}, {1, 1}}));
  EXPECT_EQ(cmpOrder, (std::vector<Key>{-1, 1}));
  struct Case {
    IntMap<int> x, y;
    zelbase::Ordering o;
  };
  // Ordering goes by the ascending entries as in a list: a shorter prefix is smaller, and key -1
  // before 0 decides ahead of any value.
  for (const Case& c : std::vector<Case>{{IntMap<int>(), mk({{1, 1}}), zelbase::Ordering::LT},
                                         {mk({{1, 2}}), mk({{1, 1}, {2, 1}}), zelbase::Ordering::GT},
                                         {mk({{1, 1}}), mk({{1, 1}, {2, 1}}), zelbase::Ordering::LT},
                                         {mk({{-1, 100}}), mk({{0, -100}}), zelbase::Ordering::LT}}) {
    EXPECT_EQ(I::compare(c.x, c.y), c.o);
  }
  EXPECT_TRUE(mk({{1, 1}}) < mk({{1, 1}, {2, 1}}));
  EXPECT_TRUE(I::max(mk({{1, 2}}), mk({{1, 1}})) == mk({{1, 2}}));
  // Different key sets are unequal without any value compared.
  int calls = 0;
  EXPECT_FALSE(I::liftEq([&](int, int) { ++calls; return true; }, mk({{1, 1}, {2, 2}}), mk({{1, 1}, {3, 2}})));
  EXPECT_LE(calls, 1);
}

TEST(IntMapText, TreePrinterLayouts) {
  IntMap<int> m = mk({{1, 10}, {2, 20}, {3, 30}});
  struct Case {
    bool hang, wide;
    const char* text;
  };
  // hang puts each Bin above its children, and without it the tree prints upside down, right child
  // first. wide adds "|" spacer lines.
  for (const Case& c : std::vector<Case>{
           {true, false, "*\n+-- 1:=10\n+--*\n   +-- 2:=20\n   +-- 3:=30\n"},
           {true, true, "*\n|\n+-- 1:=10\n|\n+--*\n   |\n   +-- 2:=20\n   |\n   +-- 3:=30\n"},
           {false, false, "   +-- 3:=30\n+--*\n|  +-- 2:=20\n*\n+-- 1:=10\n"},
           {false, true, "   +-- 3:=30\n   |\n+--*\n|  |\n|  +-- 2:=20\n|\n*\n|\n+-- 1:=10\n"}}) {
    EXPECT_EQ(I::showTreeWith(c.hang, c.wide, m), c.text) << c.hang << c.wide;
  }
  EXPECT_EQ(I::showTree(m), I::showTreeWith(true, false, m));
  // The empty map prints as a single bar line.
  EXPECT_EQ(vorel::Data::IntMap::Internal::Debug::showTree(IntMap<int>()), "|\n");
  EXPECT_EQ(I::showTree(mk({{5, 7}})), " 5:=7\n");
  // The printer shows tree order, so 1 comes before -1 under a sign-mask root.
  EXPECT_EQ(I::showTree(mk({{-1, 0}, {1, 0}})), "*\n+-- 1:=0\n+-- -1:=0\n");
  // The negative value is parenthesised inside Just.
  EXPECT_EQ(I::showTree(I::fromList<std::optional<int>>({{1, std::optional<int>(-2)}})), " 1:=Just (-2)\n");
}

}  // namespace
