// Tree primitives, lookups, point updates, positions and laziness of the map.

#include "vorel/Data/Map/Internal.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "TestSupport.hpp"
#include "vorel/Data/Map/Internal/Debug.hpp"

namespace {

namespace MI = vorel::Data::Map::Internal;
namespace D = vorel::Data::Map::Internal::Debug;
using M = maptest::IM;
using maptest::entries;
using maptest::keys;

// Returns the message of a zelbase::Error thrown by f, or "<no error>" if f returns normally. Any
// other exception type, such as the std::runtime_error from a forced deferred value, is not caught
// and leaves the helper, so EXPECT_THROW is used for those instead.
std::string internalMsgOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const zelbase::Error& e) {
    return e.what();
  }
  return "<no error>";
}

// A deferred int whose computation throws: using it fails.
zelbase::Lazy<int> boomInternal() {
  // The throw happens only when the cell is forced. A map can therefore store this value, and a
  // test passes only if the operation under test never evaluates it.
  return zelbase::Lazy<int>::defer([]() -> int { throw std::runtime_error("boom"); });
}

// Both helpers store k * 10 as the value, so entries can be checked against keys. node hands its
// subtrees to MI::bin exactly as given, so tests can build precise shapes.
M leaf(int k) { return MI::singleton<int, int, maptest::IntOrd>(k, k * 10); }
M node(int k, const M& l, const M& r) { return MI::bin(k, zelbase::Lazy<int>(k * 10), l, r); }

TEST(MapTree, SizeNullSingleton) {
  M e;
  EXPECT_EQ(MI::size(e), 0);
  EXPECT_TRUE(MI::null(e));
  M s = MI::singleton<int, int, maptest::IntOrd>(1, 2);
  EXPECT_EQ(MI::size(s), 1);
  EXPECT_FALSE(MI::null(s));
  EXPECT_EQ(entries(s), (std::vector<std::pair<int, int>>{{1, 2}}));
}

TEST(MapTree, BalanceCases) {
  M t;
  // Two empty subtrees give a node of size 1.
  EXPECT_EQ(MI::balance(5, zelbase::Lazy<int>(50), t, t).size(), 1);
  EXPECT_EQ(MI::balanceL(5, zelbase::Lazy<int>(50), t, t).size(), 1);
  EXPECT_EQ(MI::balanceR(5, zelbase::Lazy<int>(50), t, t).size(), 1);
  // Empty left, right of size 2 whose only child is on the left: the child becomes root.
  M r = node(7, leaf(6), M());
  M b = MI::balance(5, zelbase::Lazy<int>(50), M(), r);
  EXPECT_EQ(b.key(), 6);
  EXPECT_EQ(b.left().key(), 5);
  EXPECT_EQ(b.right().key(), 7);
  EXPECT_TRUE(D::valid(b));
  // balanceL with an empty left side never rotates.
  M big = maptest::range(10, 1);
  // The sizes are 0 against 10, so only the root key and size are asserted here, not D::valid.
  M nl = MI::balanceL(-1, zelbase::Lazy<int>(0), M(), big);
  EXPECT_EQ(nl.key(), -1);
  EXPECT_EQ(nl.size(), 11);
  M nr = MI::balanceR(99, zelbase::Lazy<int>(0), big, M());
  EXPECT_EQ(nr.key(), 99);
  // Double rotation when the inner grandchild is exactly twice the outer one.
  // l = node 2 (ll = leaf 1, lr = 4 with two leaves: size 3 >= 2*1).
  M l = node(2, leaf(1), node(4, leaf(3), leaf(5)));
  // l has size 5 with an empty right side opposite it. Its inner grandchild, node 4, has size 3
  // and its outer one, leaf 1, has size 1. That satisfies the rule in the comment above, so 4 is
  // lifted to the root.
  M rot = MI::balanceL(10, zelbase::Lazy<int>(100), l, M());
  EXPECT_EQ(rot.key(), 4);
  EXPECT_TRUE(D::valid(rot));
  // Here the inner grandchild, leaf 5, has size 1 and the outer one, node 2, has size 3. The left
  // child 4 is lifted to the root, 10 goes to its right, and 4's former right child 5 becomes the
  // left child of 10.
  M single = MI::balanceL(10, zelbase::Lazy<int>(100), node(4, node(2, leaf(1), leaf(3)), leaf(5)), M());
  EXPECT_EQ(single.key(), 4);
  EXPECT_EQ(single.right().key(), 10);
  EXPECT_EQ(single.right().left().key(), 5);
  // Never evaluates values.
  M lazyNode = MI::balance(1, boomInternal(), M(), M());
  EXPECT_EQ(lazyNode.size(), 1);
}

TEST(MapTree, BalanceFailureMessages) {
  // A too-heavy side lacking a subtree (not reachable from balanced input).
  M chain = MI::makeBin(4, 4, zelbase::Lazy<int>(0), MI::makeBin(3, 3, zelbase::Lazy<int>(0), MI::makeBin(2, 2, zelbase::Lazy<int>(0), leaf(1), M()), M()),
                        M());
  EXPECT_EQ(internalMsgOf([&] { (void)MI::balanceL(9, zelbase::Lazy<int>(0), chain, leaf(10)); }), "Failure in Data.Map.balanceL");
  EXPECT_EQ(internalMsgOf([&] { (void)MI::balance(9, zelbase::Lazy<int>(0), chain, leaf(10)); }), "Failure in Data.Map.balance");
  // Mirror image of chain: a right-only path of keys 14 to 17, placed on the right against
  // leaf(1).
  M rchain = MI::makeBin(4, 14, zelbase::Lazy<int>(0), M(),
                         MI::makeBin(3, 15, zelbase::Lazy<int>(0), M(), MI::makeBin(2, 16, zelbase::Lazy<int>(0), M(), leaf(17))));
  EXPECT_EQ(internalMsgOf([&] { (void)MI::balanceR(9, zelbase::Lazy<int>(0), leaf(1), rchain); }), "Failure in Data.Map.balanceR");
}

TEST(MapTree, LinkGlueLink2) {
  M l3 = node(2, leaf(1), leaf(3));
  M r1 = leaf(10);
  M j = MI::link(5, zelbase::Lazy<int>(50), l3, r1);  // 3 vs 1: built directly
  EXPECT_EQ(j.key(), 5);
  // When the sizes are close enough, link keeps both subtrees as the very same objects rather than
  // copies.
  EXPECT_TRUE(j.left().same(l3));
  EXPECT_TRUE(j.right().same(r1));
  M l4 = MI::insert(4, 40, l3);
  M j2 = MI::link(5, zelbase::Lazy<int>(50), l4, r1);  // 4 vs 1: descends into l
  // With 4 keys against 1, key 5 no longer ends up at the root. Key order and balance must still
  // hold.
  EXPECT_NE(j2.key(), 5);
  EXPECT_TRUE(D::valid(j2));
  EXPECT_EQ(keys(j2), (std::vector<int>{1, 2, 3, 4, 5, 10}));
  // glue of equal sizes: least key of the right subtree becomes the root.
  M g = MI::glue(node(2, leaf(1), leaf(3)), node(6, leaf(5), leaf(7)));
  // Both sides have size 3. The new root is 5, the least key of the right side, and the root 2 of
  // the left side is not used.
  EXPECT_EQ(g.key(), 5);
  EXPECT_TRUE(D::valid(g));
  M big = maptest::range(100);
  M small = MI::singleton<int, int, maptest::IntOrd>(1000, 0);
  // All 100 keys of big lie below 1000, so link2 can join the two without a separating key. The
  // result holds every entry of both sides.
  M j3 = MI::link2(big, small);
  EXPECT_TRUE(D::valid(j3));
  EXPECT_EQ(j3.size(), 101);
  // An empty side on either hand gives back the other input itself.
  EXPECT_TRUE(MI::link2(big, M()).same(big));
  EXPECT_TRUE(MI::link2(M(), big).same(big));
}

TEST(MapLookup, EmptyMap) {
  M e;
  EXPECT_FALSE(MI::lookup(1, e));
  EXPECT_FALSE(MI::member(1, e));
  EXPECT_TRUE(MI::notMember(1, e));
  // find and index share one message and fail on a missing key.
  EXPECT_EQ(internalMsgOf([&] { (void)MI::find(1, e); }), "Map.!: given key is not an element in the map");
  EXPECT_EQ(internalMsgOf([&] { (void)MI::index(e, 1); }), "Map.!: given key is not an element in the map");
  EXPECT_EQ(MI::findWithDefault(7, 1, e), 7);
  EXPECT_FALSE(MI::lookupLT(1, e));
  EXPECT_FALSE(MI::lookupGT(1, e));
  EXPECT_FALSE(MI::lookupLE(1, e));
  EXPECT_FALSE(MI::lookupGE(1, e));
  EXPECT_FALSE(MI::lookupMin(e));
  EXPECT_FALSE(MI::lookupMax(e));
  EXPECT_EQ(internalMsgOf([&] { (void)MI::findMin(e); }), "Map.findMin: empty map has no minimal element");
  EXPECT_EQ(internalMsgOf([&] { (void)MI::findMax(e); }), "Map.findMax: empty map has no maximal element");
  EXPECT_TRUE(MI::splitRoot(e).empty());
}

TEST(MapLookup, Neighbours) {
  // Values follow the rule value = 10 * key, which the checks below rely on.
  M m = maptest::fromList({{1, 10}, {3, 30}, {5, 50}});
  struct Case {
    const char* op;
    int key;
    std::optional<int> expect;
  } cases[] = {
      {"LT", 3, 1},
      {"LE", 3, 3},
      {"GT", 3, 5},
      {"GE", 3, 3},
      {"LT", 1, {}},
      {"LE", 0, {}},
      {"GT", 5, {}},
      {"GE", 6, {}},
      {"GE", 0, 1},
      {"LE", 9, 5},
      {"LT", 4, 3},
      {"GT", 2, 3},
  };
  // Each case gives the operation, the probe key and the expected found key, or none. The found
  // value must then be ten times that key.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.op) + " " + std::to_string(c.key));
    std::optional<MI::Entry<int, int>> r;
    std::string op = c.op;
    if (op == "LT") r = MI::lookupLT(c.key, m);
    if (op == "LE") r = MI::lookupLE(c.key, m);
    if (op == "GT") r = MI::lookupGT(c.key, m);
    if (op == "GE") r = MI::lookupGE(c.key, m);
    ASSERT_EQ(r.has_value(), c.expect.has_value());
    if (r) {
      EXPECT_EQ(r->first, *c.expect);
      EXPECT_EQ(r->second.force(), *c.expect * 10);
    }
  }
  EXPECT_EQ(MI::findMin(m).first, 1);
  EXPECT_EQ(MI::findMax(m).first, 5);
  EXPECT_EQ(MI::lookupMin(m)->second.force(), 10);
  EXPECT_EQ(MI::lookupMax(m)->second.force(), 50);
}

TEST(MapLookup, NeighbourQueriesCallTheNamedComparison) {
  using LM = MI::Map<int, int, maptest::LogOrd>;
  LM m = maptest::fromList<int, int, maptest::LogOrd>({{1, 1}, {3, 3}, {5, 5}});
  maptest::LogOrd::log().clear();
  (void)MI::lookupLT(3, m);
  // Each log entry starts with the method name and the probe key. This prefix check shows that
  // lookupLT asks only "le", and lookupGT below only "lt".
  for (const std::string& s : maptest::LogOrd::log()) EXPECT_EQ(s.rfind("le 3 ", 0), 0u) << s;
  EXPECT_EQ(maptest::LogOrd::log().size(), 2u);  // walks to a Tip: never stops early
  maptest::LogOrd::log().clear();
  (void)MI::lookupGT(3, m);
  for (const std::string& s : maptest::LogOrd::log()) EXPECT_EQ(s.rfind("lt 3 ", 0), 0u) << s;
  maptest::LogOrd::log().clear();
  (void)MI::lookupGE(3, m);
  // A single "compare 3 3" shows the walk starts at key 3 and stops as soon as the keys are equal.
  EXPECT_EQ(maptest::LogOrd::log(), (std::vector<std::string>{"compare 3 3"}));
}

TEST(MapLookup, LookupDoesNotForceFindDoes) {
  std::atomic<int> runs{0};
  // The counter records how many times the deferred computation actually runs.
  auto counted = zelbase::Lazy<int>::defer([&] { ++runs; return 7; });
  M m = MI::insert(1, counted, maptest::range(5, 2));
  auto v = MI::lookup(1, m);
  ASSERT_TRUE(v);
  EXPECT_EQ(runs, 0);
  // lookupQ answers presence without running the computation.
  EXPECT_TRUE(MI::lookupQ(m, 1));
  EXPECT_EQ(runs, 0);
  EXPECT_EQ(MI::find(1, m), 7);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(MI::index(m, 1), 7);
  EXPECT_EQ(runs, 1);  // computed once, shared
  // A failing stored value: lookup succeeds, find and findWithDefault fail.
  M f = MI::insert(3, boomInternal(), m);
  EXPECT_TRUE(MI::lookup(3, f));
  EXPECT_THROW((void)MI::find(3, f), std::runtime_error);
  EXPECT_THROW((void)MI::findWithDefault(0, 3, f), std::runtime_error);
  // A failing default is not used when the key is present.
  EXPECT_EQ(MI::findWithDefault(boomInternal(), 1, f), 7);
  // The key is absent, so the default is forced and its throw comes through.
  EXPECT_THROW((void)MI::findWithDefault(boomInternal(), 99, f), std::runtime_error);
  // The ends and neighbours hand values on unevaluated.
  M g = MI::insert(-5, boomInternal(), f);
  // Key -5 holds a throwing value, yet findMin and lookupLE return its entry without forcing it.
  EXPECT_EQ(MI::findMin(g).first, -5);
  EXPECT_EQ(MI::lookupLE(-5, g)->first, -5);
}

TEST(MapLookup, EqualKeyObjectsReturnTheStoredKey) {
  using TM = MI::Map<maptest::TKey, int, maptest::TOrd>;
  TM m = MI::insert(maptest::TKey{1, 100}, 1, TM());
  // TKey{1,7} finds the entry stored as TKey{1,100}. The returned key carries the stored tag 100,
  // not the probe's 7.
  EXPECT_EQ(MI::lookupLE(maptest::TKey{1, 7}, m)->first.tag, 100);
  EXPECT_EQ(MI::lookupGE(maptest::TKey{1, 7}, m)->first.tag, 100);
}

TEST(MapLookup, SplitRoot) {
  M one = MI::singleton<int, int, maptest::IntOrd>(1, 10);
  auto parts = MI::splitRoot(one);
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_TRUE(parts[0].isTip());
  // A singleton splits into an empty left part, itself, and an empty right part.
  EXPECT_EQ(entries(parts[1]), entries(one));
  EXPECT_TRUE(parts[2].isTip());
  M m = maptest::range(20);
  auto ps = MI::splitRoot(m);
  std::vector<int> all;
  for (const M& p : ps)
    for (int k : keys(p)) all.push_back(k);
  // Concatenating the parts in order gives back all keys in ascending order. The outer parts are
  // the root's own subtrees.
  EXPECT_EQ(all, keys(m));
  EXPECT_TRUE(ps[0].same(m.left()));
  EXPECT_TRUE(ps[2].same(m.right()));
}

TEST(MapInsert, IdentityRules) {
  M m = maptest::range(20);
  // The very same key and value objects: the input itself.
  auto cell = zelbase::Lazy<int>::defer([] { return 5; });
  M m2 = MI::insert(5, cell, m);
  // Inserting the same cell under the same key a second time returns m2 itself.
  EXPECT_TRUE(MI::insert(5, cell, m2).same(m2));
  // Equal but separately made deferred value: rebuilt.
  EXPECT_FALSE(MI::insert(5, zelbase::Lazy<int>::defer([] { return 5; }), m2).same(m2));
  // Ready int values are the very same object when their bits agree.
  EXPECT_TRUE(MI::insert(5, 50, m).same(m));
  // Another key object equal to the stored one: the new key is stored.
  using TM = MI::Map<maptest::TKey, int, maptest::TOrd>;
  TM t = MI::insert(maptest::TKey{1, 1}, 1, TM());
  t = MI::insert(maptest::TKey{2, 1}, 2, t);
  // TKey{1,2} equals the stored TKey{1,1}. The tree is rebuilt with tag 2 as the stored key
  // object, while TKey{2,1} is left in place.
  TM t2 = MI::insert(maptest::TKey{1, 2}, 1, t);
  EXPECT_FALSE(t2.same(t));
  EXPECT_EQ(MI::lookupLE(maptest::TKey{1, 0}, t2)->first.tag, 2);
  // insertR keeps what is stored.
  EXPECT_TRUE(MI::insertR(5, 999, m).same(m));
  EXPECT_EQ(MI::find(5, MI::insertR(5, 999, m)), 50);
  EXPECT_EQ(MI::find(99, MI::insertR(99, 1, m)), 1);
  // insert into the empty map.
  M s = MI::insert(3, 4, M());
  EXPECT_EQ(s.size(), 1);
  // Deleting an absent key returns the input itself; the only key gives the empty map.
  EXPECT_TRUE(MI::delete_(1000, m).same(m));
  EXPECT_TRUE(MI::delete_(3, s).isTip());
}

TEST(MapInsert, CombiningInsertionsOrderAndBias) {
  using TM = MI::Map<maptest::TKey, std::string, maptest::TOrd>;
  TM t = MI::insert(maptest::TKey{1, 1}, std::string("old"), TM());
  auto cat = [](const std::string& a, const std::string& b) { return a + "|" + b; };
  auto catK = [](const maptest::TKey& k, const std::string& a, const std::string& b) {
    return std::to_string(k.tag) + ":" + a + "|" + b;
  };
  maptest::TKey nk{1, 2};
  // Each map read here holds one entry at its root. get returns that entry's key tag and forced
  // value.
  auto get = [](const TM& m) { return std::pair(m.key().tag, m.value().force()); };
  // insertWith calls f(new, old) and stores the new key, tag 2. The R variants call f(old, new)
  // and keep the stored key, tag 1.
  EXPECT_EQ(get(MI::insertWith(cat, nk, std::string("new"), t)), std::pair(2, std::string("new|old")));
  EXPECT_EQ(get(MI::insertWithR(cat, nk, std::string("new"), t)), std::pair(1, std::string("old|new")));
  EXPECT_EQ(get(MI::insertWithKey(catK, nk, std::string("new"), t)), std::pair(2, std::string("2:new|old")));
  EXPECT_EQ(get(MI::insertWithKeyR(catK, nk, std::string("new"), t)), std::pair(1, std::string("1:old|new")));
  // insertLookupWithKey returns the value that was stored before, next to the same result
  // insertWithKey gives. For an absent key it returns nothing and adds one entry.
  auto [old, t2] = MI::insertLookupWithKey(catK, nk, std::string("new"), t);
  ASSERT_TRUE(old);
  EXPECT_EQ(old->force(), "old");
  EXPECT_EQ(get(t2), std::pair(2, std::string("2:new|old")));
  auto [none, t3] = MI::insertLookupWithKey(catK, maptest::TKey{5, 0}, std::string("x"), t);
  EXPECT_FALSE(none);
  EXPECT_EQ(t3.size(), 2);
}

TEST(MapInsert, InsertWithDefersItsFunction) {
  int calls = 0;
  auto f = [&](int a, int b) { ++calls; return a + b; };
  M m = maptest::range(10);
  M m2 = MI::insertWith(f, 3, 1, m);
  M m3 = MI::insertWithKey([&](int, int a, int b) { ++calls; return a * b; }, 4, 2, m2);
  M m4 = MI::adjust([&](int v) { ++calls; return v + 1; }, 5, m3);
  M m5 = MI::insertWith(f, 100, 1, m4);  // absent: f never used
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(D::valid(m5));
  // Values are produced only on first read. Key 3 gives new 1 + old 30 = 31, key 4 gives new 2 *
  // old 40 = 80, and key 5 gives 50 + 1 = 51. Key 100 was absent, so no function call was made for
  // it, and calls ends at 3.
  EXPECT_EQ(MI::find(3, m5), 31);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(MI::find(4, m5), 80);
  EXPECT_EQ(MI::find(5, m5), 51);
  EXPECT_EQ(MI::find(100, m5), 1);
  EXPECT_EQ(calls, 3);
  // A throwing function fails only when the value is used.
  M bad = MI::insertWith([](int, int) -> int { throw std::runtime_error("f"); }, 3, 1, m);
  EXPECT_TRUE(MI::lookup(3, bad));
  EXPECT_THROW((void)MI::find(3, bad), std::runtime_error);
  EXPECT_THROW((void)MI::find(3, bad), std::runtime_error);  // and again
  // A function taking cells receives them unforced.
  M withBoom = MI::insert(7, boomInternal(), m);
  // The function returns the new cell's value and never forces the old one, which would throw. The
  // result is therefore 3.
  M kept = MI::insertWith([](const zelbase::Lazy<int>& x, const zelbase::Lazy<int>&) { return x.force(); }, 7, 3, withBoom);
  EXPECT_EQ(MI::find(7, kept), 3);
}

TEST(MapInsert, LongInsertWithChainForcesWithoutRecursion) {
  M m = MI::singleton<int, int, maptest::IntOrd>(0, 0);
  const int n = 200000;
  // Each step stacks another deferred addition on key 0. The single find at the end must force
  // 200000 of them and give n.
  for (int i = 0; i < n; ++i) m = MI::insertWith([](int a, int b) { return a + b; }, 0, 1, m);
  EXPECT_EQ(MI::find(0, m), n);
  // Dropping a long unforced chain does not recurse either.
  M m2 = MI::singleton<int, int, maptest::IntOrd>(0, 0);
  for (int i = 0; i < n; ++i) m2 = MI::adjust([](int a) { return a + 1; }, 0, m2);
  m2 = M();
  // Passing here means only that building and dropping the chain did not crash.
  SUCCEED();
}

TEST(MapUpdate, UpdateAlterAndLookups) {
  M m = maptest::range(10);
  M u = MI::update([](int) -> std::optional<int> { return std::nullopt; }, 3, m);
  EXPECT_FALSE(MI::member(3, u));
  EXPECT_EQ(u.size(), 9);
  auto [removed, u2] = MI::updateLookupWithKey([](int, int) -> std::optional<int> { return std::nullopt; }, 3, m);
  // When f deletes, the returned value is the removed 30. When f updates, it is the new value 3 +
  // 30 = 33.
  EXPECT_EQ(removed->force(), 30);
  EXPECT_EQ(u2.size(), 9);
  auto [newer, u3] = MI::updateLookupWithKey([](int k, int v) -> std::optional<int> { return k + v; }, 3, m);
  EXPECT_EQ(newer->force(), 33);
  EXPECT_EQ(MI::find(3, u3), 33);
  auto [absent, u4] = MI::updateLookupWithKey([](int, int v) -> std::optional<int> { return v; }, 99, m);
  EXPECT_FALSE(absent);
  EXPECT_EQ(entries(u4), entries(m));
  EXPECT_FALSE(u4.same(m));  // the path is rebuilt
  // alter on an absent key: returning nothing adds nothing, while returning a value inserts it
  // (-1). On key 4, the old value 40 becomes 41, or the key is removed.
  M a = MI::alter([](std::optional<int>) -> std::optional<int> { return std::nullopt; }, 99, m);
  EXPECT_EQ(entries(a), entries(m));
  M a2 = MI::alter([](std::optional<int> v) -> std::optional<int> { return v ? *v + 1 : -1; }, 99, m);
  EXPECT_EQ(MI::find(99, a2), -1);
  M a3 = MI::alter([](std::optional<int> v) -> std::optional<int> { return v ? *v + 1 : -1; }, 4, m);
  EXPECT_EQ(MI::find(4, a3), 41);
  M a4 = MI::alter([](std::optional<int>) -> std::optional<int> { return std::nullopt; }, 4, m);
  EXPECT_FALSE(MI::member(4, a4));
  // update stores the value inside f's result as it is.
  M a5 = MI::update([](int) { return std::optional<zelbase::Lazy<int>>(boomInternal()); }, 4, m);
  EXPECT_TRUE(MI::lookup(4, a5));
  EXPECT_THROW((void)MI::find(4, a5), std::runtime_error);
  // adjust on an absent key rebuilds the path with the same entries.
  M adj = MI::adjust([](int v) { return v; }, 1000, m);
  EXPECT_EQ(entries(adj), entries(m));
  EXPECT_FALSE(adj.same(m));
}

TEST(MapUpdate, Ends) {
  M e;
  EXPECT_TRUE(MI::deleteMin(e).isTip());
  EXPECT_TRUE(MI::deleteMax(e).isTip());
  EXPECT_FALSE(MI::minView(e));
  EXPECT_FALSE(MI::maxViewWithKey(e));
  // On an empty map the remaining map is empty. The entry is a deferred failure that raises its
  // zelbase::Error only when forced.
  auto [entry, rest] = MI::deleteFindMin(e);
  EXPECT_TRUE(rest.isTip());
  EXPECT_EQ(internalMsgOf([&] { entry.force(); }), "Map.deleteFindMin: can not return the minimal element of an empty map");
  auto [entry2, rest2] = MI::deleteFindMax(e);
  EXPECT_TRUE(rest2.isTip());
  EXPECT_EQ(internalMsgOf([&] { entry2.force(); }), "Map.deleteFindMax: can not return the maximal element of an empty map");
  M m = maptest::range(10);
  EXPECT_EQ(keys(MI::deleteMin(m)).front(), 1);
  EXPECT_EQ(keys(MI::deleteMax(m)).back(), 8);
  auto [mn, r] = MI::deleteFindMin(m);
  EXPECT_EQ(mn.force().first, 0);
  EXPECT_EQ(r.size(), 9);
  auto mv = MI::minView(m);
  ASSERT_TRUE(mv);
  // minView hands back the minimum's value unevaluated, next to the rest of 9 entries.
  EXPECT_FALSE(mv->first.isEvaluated());
  EXPECT_EQ(mv->first.force(), 0);
  EXPECT_EQ(mv->second.force().size(), 9);
  auto xv = MI::maxViewWithKey(m);
  EXPECT_EQ(xv->force().first.first, 9);
  EXPECT_TRUE(D::valid(xv->force().second));
  M one = MI::singleton<int, int, maptest::IntOrd>(1, 1);
  EXPECT_TRUE(MI::updateMin([](int) -> std::optional<int> { return std::nullopt; }, one).isTip());
  // Only the maximum, key 9 with value 90, is updated, to 9 + 90 = 99. When the function returns
  // nothing, as in um2, the entry is deleted.
  M um = MI::updateMaxWithKey([](int k, int v) -> std::optional<int> { return k + v; }, m);
  EXPECT_EQ(MI::find(9, um), 99);
  M um2 = MI::updateMinWithKey([](int, int) -> std::optional<int> { return std::nullopt; }, m);
  EXPECT_EQ(keys(um2).front(), 1);
  EXPECT_TRUE(D::valid(um2));
}

TEST(MapPositions, IndexesAndErrors) {
  // Keys 0, 3, ..., 27: index i holds key 3 * i, so key 1 has no index.
  M m = maptest::range(10, 3);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(MI::elemAt(i, m).first, i * 3);
    EXPECT_EQ(MI::findIndex(i * 3, m), i);
    EXPECT_EQ(MI::lookupIndex(i * 3, m), i);
  }
  EXPECT_FALSE(MI::lookupIndex(1, m));
  EXPECT_EQ(internalMsgOf([&] { (void)MI::findIndex(1, m); }), "Map.findIndex: element is not in the map");
  // -1 and 10 lie just outside 0..9, and the extremes of int64 check that range tests do not wrap.
  for (std::int64_t bad : {std::int64_t{-1}, std::int64_t{10}, INT64_MIN, INT64_MAX}) {
    EXPECT_EQ(internalMsgOf([&] { (void)MI::elemAt(bad, m); }), "Map.elemAt: index out of range");
    EXPECT_EQ(internalMsgOf([&] { (void)MI::deleteAt(bad, m); }), "Map.deleteAt: index out of range");
    EXPECT_EQ(internalMsgOf([&] { (void)MI::updateAt([](int, int) { return std::optional<int>(1); }, bad, m); }),
              "Map.updateAt: index out of range");
  }
  EXPECT_EQ(internalMsgOf([&] { (void)MI::elemAt(0, M()); }), "Map.elemAt: index out of range");
  // Index 2 is key 6, which the function sets to 6 + 1 = 7 with the size kept. A function that
  // returns nothing deletes that entry instead.
  M u = MI::updateAt([](int k, int) { return std::optional<int>(k + 1); }, 2, m);
  EXPECT_EQ(MI::find(6, u), 7);
  EXPECT_EQ(u.size(), 10);
  M u2 = MI::updateAt([](int, int) { return std::optional<int>(); }, 2, m);
  EXPECT_EQ(u2.size(), 9);
  EXPECT_FALSE(MI::member(6, u2));
  M d = MI::deleteAt(0, m);
  EXPECT_EQ(keys(d).front(), 3);
  // elemAt hands the stored value on unevaluated.
  M b = MI::insert(-1, boomInternal(), m);
  // The throwing value inserted under -1 sits at index 0, and elemAt returns its key without
  // forcing it.
  EXPECT_EQ(MI::elemAt(0, b).first, -1);
}

TEST(MapPositions, TakeDropSplitAt) {
  M m = maptest::range(37);
  // take returns the input itself once n reaches the size. It returns the empty map for n <= 0,
  // and drop mirrors this.
  EXPECT_TRUE(MI::take(37, m).same(m));
  EXPECT_TRUE(MI::take(100, m).same(m));
  EXPECT_TRUE(MI::take(0, m).isTip());
  EXPECT_TRUE(MI::take(-5, m).isTip());
  EXPECT_TRUE(MI::drop(37, m).isTip());
  EXPECT_TRUE(MI::drop(0, m).same(m));
  EXPECT_TRUE(MI::drop(-5, m).same(m));
  EXPECT_TRUE(MI::splitAt(37, m).first.same(m));
  EXPECT_TRUE(MI::splitAt(-1, m).second.same(m));
  EXPECT_TRUE(MI::splitAt(3, M()).first.isTip());
  for (std::int64_t n = -2; n <= 40; ++n) {
    SCOPED_TRACE(n);
    M t = MI::take(n, m), d = MI::drop(n, m);
    auto [a, b] = MI::splitAt(n, m);
    EXPECT_TRUE(D::valid(t));
    EXPECT_TRUE(D::valid(d));
    std::vector<int> all = keys(t);
    for (int k : keys(d)) all.push_back(k);
    EXPECT_EQ(all, keys(m));
    EXPECT_EQ(keys(a), keys(t));
    EXPECT_EQ(keys(b), keys(d));
    // For example, n = -2 gives 0 entries and n = 40 gives 37, with take and drop always splitting
    // the keys in order.
    EXPECT_EQ(t.size(), std::clamp<std::int64_t>(n, 0, 37));
  }
}

// Seeded random point operations against std::map, with the invariants after each step.
TEST(MapProperty, PointOperationsAgainstStdMap) {
  for (unsigned seed : {1u, 2u, 3u, 42u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    std::map<int, int> model;
    M m;
    for (int step = 0; step < 1500; ++step) {
      int k = static_cast<int>(rng() % 200);
      int v = static_cast<int>(rng() % 1000);
      // Draw order per step is key, value, then operation. The model applies each operation's rule
      // by hand, for example insertWith as new - old.
      switch (rng() % 10) {
        case 0:
        case 1:
          m = MI::insert(k, v, m);
          model[k] = v;
          break;
        case 2:
          m = MI::insertWith([](int a, int b) { return a - b; }, k, v, m);
          if (model.count(k)) model[k] = v - model[k];
          else
            model[k] = v;
          break;
        case 3:
          m = MI::delete_(k, m);
          model.erase(k);
          break;
        case 4:
          // Odd present values are deleted, even ones get v added, and an absent key receives v.
          m = MI::alter([v](std::optional<int> o) -> std::optional<int> {
            if (o && *o % 2) return std::nullopt;
            return o ? *o + v : v;
          },
                        k, m);
          if (model.count(k)) {
            if (model[k] % 2) model.erase(k);
            else
              model[k] += v;
          } else {
            model[k] = v;
          }
          break;
        case 5:
          m = MI::update([](int x) -> std::optional<int> { if (x % 3 == 0) return std::nullopt; return x + 1; }, k, m);
          if (model.count(k)) {
            if (model[k] % 3 == 0) model.erase(k);
            else
              model[k] += 1;
          }
          break;
        case 6:
          if (!model.empty()) {
            std::int64_t i = static_cast<std::int64_t>(rng() % model.size());
            m = MI::deleteAt(i, m);
            // The model erases the entry at the same position, so deleteAt is checked by index.
            model.erase(std::next(model.begin(), i));
          }
          break;
        case 7:
          m = MI::deleteMin(m);
          if (!model.empty()) model.erase(model.begin());
          break;
        case 8:
          m = MI::insertR(k, v, m);
          // emplace keeps an existing value, matching insertR keeping what is stored.
          model.emplace(k, v);
          break;
        default: {
          auto l = MI::lookupGE(k, m);
          auto it = model.lower_bound(k);
          ASSERT_EQ(l.has_value(), it != model.end());
          if (l) {
            EXPECT_EQ(l->first, it->first);
          }
          auto lt = MI::lookupLT(k, m);
          auto it2 = model.lower_bound(k);
          // A lesser key exists exactly when the lower bound is not the first entry. That key is
          // the one just before the lower bound.
          ASSERT_EQ(lt.has_value(), it2 != model.begin());
          if (lt) {
            EXPECT_EQ(lt->first, std::prev(it2)->first);
          }
          EXPECT_EQ(MI::member(k, m), model.count(k) == 1);
        }
      }
      ASSERT_TRUE(D::valid(m)) << "step " << step;
      ASSERT_EQ(m.size(), static_cast<std::int64_t>(model.size()));
    }
    EXPECT_EQ(entries(m), maptest::entries(model));
  }
}

// Every version stays as it was: random operations keep all earlier maps, which are
// checked against their models at the end.
TEST(MapProperty, OldVersionsAreUnchanged) {
  std::mt19937 rng(2024);
  std::vector<M> versions{M()};
  std::vector<std::map<int, int>> models{{}};
  for (int step = 0; step < 600; ++step) {
    // Any earlier version may be the starting point, so one map is updated many times over. All
    // copies must still match at the end.
    std::size_t from = rng() % versions.size();
    M m = versions[from];
    std::map<int, int> model = models[from];
    int k = static_cast<int>(rng() % 100), v = static_cast<int>(rng() % 100);
    switch (rng() % 6) {
      case 0:
        m = MI::insert(k, v, m);
        model[k] = v;
        break;
      case 1:
        m = MI::delete_(k, m);
        model.erase(k);
        break;
      case 2: {
        // split leaves key k out of both halves. The union of the disjoint halves is therefore the
        // old map without k.
        auto [lo, hi] = MI::split(k, m);
        m = MI::union_(hi, lo);
        model.erase(k);
        break;
      }
      case 3: {
        std::int64_t n = static_cast<std::int64_t>(rng() % 20);
        m = MI::drop(n, m);
        for (std::int64_t i = 0; i < n && !model.empty(); ++i) model.erase(model.begin());
        break;
      }
      case 4: {
        const M& other = versions[rng() % versions.size()];
        // The model index is found from other's position in versions, before any push_back of this
        // step.
        const auto& om = models[&other - versions.data()];
        // difference removes every key of the other version, whatever its value.
        m = MI::difference(m, other);
        for (const auto& kv : om) model.erase(kv.first);
        break;
      }
      default:
        m = MI::adjust([](int x) { return x + 1; }, k, m);
        if (model.count(k)) model[k] += 1;
    }
    ASSERT_TRUE(D::valid(m)) << "step " << step;
    versions.push_back(m);
    models.push_back(model);
  }
  for (std::size_t i = 0; i < versions.size(); ++i) {
    ASSERT_EQ(entries(versions[i]), maptest::entries(models[i])) << "version " << i;
  }
}

}  // namespace
