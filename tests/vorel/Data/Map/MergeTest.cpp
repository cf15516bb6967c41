// Merge tactics, their interfaces, and the general merge in plain and effect contexts.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "TestSupport.hpp"
#include "zelbase/Functor.hpp"
#include "zelbase/State.hpp"
#include "vorel/Data/Map/Internal.hpp"
#include "vorel/Data/Map/Internal/Debug.hpp"

namespace {

namespace MI = vorel::Data::Map::Internal;
namespace D = vorel::Data::Map::Internal::Debug;
using M = maptest::IM;
using O = maptest::IntOrd;
using Id = zelbase::Identity;
using Rec = zelbase::Recorder;
using maptest::entries;
using maptest::keys;
using Entries = std::vector<std::pair<int, int>>;
using Log = std::vector<std::string>;

// Wraps a throwing computation in a deferred cell, so the "boom" runtime_error only appears when
// something forces the value; the tests use it to show whether a merge evaluates stored values.
zelbase::Lazy<int> boomMerge() {
  return zelbase::Lazy<int>::defer([]() -> int { throw std::runtime_error("boom"); });
}

// Inserts each key with the value k * mult, so {1, 2, 3} with the default multiplier gives {1:10,
// 2:20, 3:30}; a repeated key just overwrites with the same value.
M mergeFromKeys(const std::vector<int>& ks, int mult = 10) {
  M m;
  for (int k : ks) m = MI::insert(k, k * mult, m);
  return m;
}

// Matched combiner that ignores the key and subtracts the second map's value from the first's,
// e.g. key 3 with 30 and 3 gives 27.
auto sub = [](int, int x, int y) { return x - y; };

// Merging two empty maps gives Tip under either tactic; when the other side is empty, a preserving
// tactic hands back the very input map (checked with same), and a dropping one gives Tip.
TEST(MapMerge, EmptyAndPreservedInputs) {
  M a = mergeFromKeys({1, 2, 3});
  auto f = MI::zipWithMatched(sub);
  EXPECT_TRUE(MI::merge(MI::dropMissing(), MI::dropMissing(), f, M(), M()).isTip());
  EXPECT_TRUE(MI::merge(MI::preserveMissing(), MI::preserveMissing(), f, M(), M()).isTip());
  EXPECT_TRUE(MI::merge(MI::preserveMissing(), MI::dropMissing(), f, a, M()).same(a));
  EXPECT_TRUE(MI::merge(MI::dropMissing(), MI::preserveMissing(), f, M(), a).same(a));
  EXPECT_TRUE(MI::merge(MI::dropMissing(), MI::preserveMissing(), f, a, M()).isTip());
}

// The two TKey values count as equal under TOrd, since the merge pairs them into one entry; the
// result keeps the first map's key (tag 1) and combines 10 * 100 + 3 = 1003.
TEST(MapMerge, MatchedKeysAndBias) {
  using TM = MI::Map<maptest::TKey, int, maptest::TOrd>;
  TM a = MI::insert(maptest::TKey{1, 1}, 10, TM());
  TM b = MI::insert(maptest::TKey{1, 2}, 3, TM());
  auto r = MI::merge(MI::dropMissing(), MI::dropMissing(),
                     MI::zipWithMatched([](const maptest::TKey&, int x, int y) { return x * 100 + y; }), a, b);
  EXPECT_EQ(r.key().tag, 1);
  EXPECT_EQ(r.value().force(), 1003);
  // x = {1:10, 2:20, 3:30}, y = {2:2, 3:3, 4:4}; dropOdd removes matched key 3 and gives 20 + 2 =
  // 22 at key 2, while the one-sided keys 1 and 4 are preserved.
  M x = mergeFromKeys({1, 2, 3}), y = mergeFromKeys({2, 3, 4}, 1);
  auto dropOdd = MI::zipWithMaybeMatched([](int k, int a1, int b1) -> std::optional<int> {
    if (k % 2) return std::nullopt;
    return a1 + b1;
  });
  EXPECT_EQ(entries(MI::merge(MI::preserveMissing(), MI::preserveMissing(), dropOdd, x, y)),
            (Entries{{1, 10}, {2, 22}, {4, 4}}));
}

TEST(MapMerge, SecondTacticsKeyFunctionIsNeverCalled) {
  // The second-side tactic keeps whole subtrees but throws from its per-key function, so the merge
  // passes only if it handles the second map's one-sided pieces through the subtree function
  // alone.
  MI::WhenMissing<Id, int, int, int, O> g2{
      [](const M& m) { return zelbase::IdentityV<M>{m}; },
      [](const int&, const zelbase::Lazy<int>&) -> zelbase::IdentityV<MI::OptCell<int>> { throw std::runtime_error("g2 key"); }};
  // Odd keys against even keys interleave completely, so every piece of either map is one-sided
  // and nothing is matched: 5 + 6 = 11 entries.
  M a = mergeFromKeys({1, 3, 5, 7, 9}), b = mergeFromKeys({0, 2, 4, 6, 8, 10}, 1);
  M r = MI::merge(MI::preserveMissing(), g2, MI::zipWithMatched(sub), a, b);
  EXPECT_EQ(r.size(), 11);
  EXPECT_TRUE(D::valid(r));
}

TEST(MapMerge, ValuesStayDeferred) {
  // Key 2 of the first map now holds the throwing cell; the merge must build the sum at key 2
  // without forcing it, so only the lookup of key 2 throws, while key 4 (only in b, 40) maps to
  // 41.
  M a = MI::insert(2, boomMerge(), mergeFromKeys({1, 2, 3})), b = mergeFromKeys({2, 4});
  M r = MI::merge(MI::preserveMissing(), MI::mapMissing([](int, int v) { return v + 1; }),
                  MI::zipWithMatched([](int, int x, int y) { return x + y; }), a, b);
  EXPECT_EQ(keys(r), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_THROW((void)MI::find(2, r), std::runtime_error);
  EXPECT_EQ(MI::find(4, r), 41);
  // preserveMissing' evaluates the one-sided values: node, then left, then right.
  std::vector<int> order;
  M c;
  // Inserting 2, 1, 3 puts 2 at the node with 1 and 3 beside it; each deferred value records its
  // key when forced, so order shows the order preserveMissing_ forces them.
  for (int k : {2, 1, 3}) c = MI::insert(k, zelbase::Lazy<int>::defer([&order, k] { order.push_back(k); return k; }), c);
  M r2 = MI::merge(MI::preserveMissing_(), MI::dropMissing(), MI::zipWithMatched(sub), c, M());
  EXPECT_TRUE(r2.same(c));
  EXPECT_EQ(order, (std::vector<int>{2, 1, 3}));
  // With the throwing cell at key 2, preserveMissing_ forces it during the merge itself, so the
  // merge call throws.
  EXPECT_THROW(MI::merge(MI::preserveMissing_(), MI::dropMissing(), MI::zipWithMatched(sub), a, M()), std::runtime_error);
}

TEST(MapMerge, EffectsInAscendingKeyOrder) {
  // Each action records a label made from its key and returns the value unchanged; recBoth returns
  // the sum for a matched key.
  auto rec = [](int k, int x) { return zelbase::record("k" + std::to_string(k), x); };
  auto recBoth = [](int k, int x, int y) { return zelbase::record("k" + std::to_string(k), x + y); };
  // a = {1:10, 3:30}, b = {2:20, 3:30}: keys 1 and 2 are one-sided, key 3 is matched once and
  // gives 30 + 30 = 60.
  M a = mergeFromKeys({1, 3}), b = mergeFromKeys({2, 3});
  auto r = MI::mergeA(MI::traverseMissing(rec), MI::traverseMissing(rec), MI::zipWithAMatched(recBoth), a, b);
  EXPECT_EQ(r.log, (Log{"k1", "k2", "k3"}));
  EXPECT_EQ(entries(r.value), (Entries{{1, 10}, {2, 20}, {3, 60}}));
  // Larger maps: the log is the sorted union of the keys.
  std::mt19937 rng(4);
  // Twenty rounds of 40 random keys in 0..79 per map; the std::map copies give the expected key
  // sets without relying on the map under test.
  for (int round = 0; round < 20; ++round) {
    std::map<int, int> ma, mb;
    M x, y;
    for (int i = 0; i < 40; ++i) {
      int k = static_cast<int>(rng() % 80);
      x = MI::insert(k, k, x);
      ma[k] = k;
      int k2 = static_cast<int>(rng() % 80);
      y = MI::insert(k2, k2, y);
      mb[k2] = k2;
    }
    Log expect;
    // The sorted union of both key sets: every key logs exactly once, matched keys included.
    std::map<int, int> all = ma;
    all.insert(mb.begin(), mb.end());
    for (auto [k, v] : all) {
      std::string label = "k";  // appended, not "k" + ...: g++ 12 -O3 misreports that form
      label += std::to_string(k);
      expect.push_back(label);
    }
    auto res = MI::mergeA(MI::traverseMissing(rec), MI::traverseMissing(rec), MI::zipWithAMatched(recBoth), x, y);
    EXPECT_EQ(res.log, expect);
    EXPECT_TRUE(D::valid(res.value));
  }
}

// In a state context every key action takes a ticket from a counter: the tickets follow
// the ascending key order of both maps.
TEST(MapMerge, StateThreadsThroughInKeyOrder) {
  // A state action that returns the current counter n as its value and leaves n + 1 as the new
  // state, so each key action takes the next ticket.
  auto ticket = [](int, int) {
    return zelbase::state<int>([](int n) { return std::pair<int, int>(n, n + 1); });
  };
  auto ticket2 = [](int, int, int) {
    return zelbase::state<int>([](int n) { return std::pair<int, int>(n, n + 1); });
  };
  // The union of keys is {1, 2, 4, 5, 7, 9, 12, 15}; matched keys 4 and 12 take a single ticket
  // each, so eight tickets run from 100 to 107 and the final state is 108.
  M a = mergeFromKeys({1, 4, 5, 9, 12}), b = mergeFromKeys({2, 4, 7, 12, 15});
  auto st = MI::mergeA(MI::traverseMissing(ticket), MI::traverseMissing(ticket), MI::zipWithAMatched(ticket2), a, b);
  auto [m, final] = zelbase::runState(st, 100);
  EXPECT_EQ(final, 108);
  EXPECT_EQ(entries(m), (Entries{{1, 100}, {2, 101}, {4, 102}, {5, 103}, {7, 104}, {9, 105}, {12, 106}, {15, 107}}));
  // traverseWithKey too.
  auto tw = MI::traverseWithKey(ticket, a);
  // The same ticket action over a alone numbers its five keys 0 to 4 in ascending order.
  EXPECT_EQ(entries(zelbase::evalState(tw, 0)), (Entries{{1, 0}, {4, 1}, {5, 2}, {9, 3}, {12, 4}}));
}

TEST(MapMerge, ContextTacticsInTheOptionalContext) {
  // a = {1:10, 2:20, 3:30}, b = {3:3, 4:4}; keepSmall keeps first-only values below 25, so 10 and
  // 20 stay, key 3 becomes 30 + 3 = 33 and key 4 is preserved.
  M a = mergeFromKeys({1, 2, 3}), b = mergeFromKeys({3, 4}, 1);
  auto keepSmall = [](int, int v) { return std::optional<bool>(v < 25); };
  auto r = MI::mergeA(MI::filterAMissing(keepSmall), MI::preserveMissing(),
                      MI::zipWithMaybeAMatched([](int, int x, int y) { return std::optional<std::optional<int>>(x + y); }),
                      a, b);
  ASSERT_TRUE(r);
  EXPECT_EQ(entries(*r), (Entries{{1, 10}, {2, 20}, {3, 33}, {4, 4}}));
  // A failing action fails the whole merge.
  auto fail = MI::mergeA(MI::traverseMaybeMissing([](int k, int v) -> std::optional<std::optional<int>> {
                           if (k == 2) return std::nullopt;
                           return std::optional<int>(v);
                         }),
                         MI::preserveMissing(), MI::zipWithMatched(sub), a, b);
  EXPECT_FALSE(fail);
  // An explicit context for tactics that fix none.
  auto plain = MI::mergeA<zelbase::Maybe>(MI::dropMissing(), MI::preserveMissing(), MI::zipWithMatched(sub), a, b);
  ASSERT_TRUE(plain);
  EXPECT_EQ(entries(*plain), (Entries{{3, 27}, {4, 4}}));
}

TEST(MapMerge, Transformers) {
  // a = {1:10, 2:20, 3:30}, b = {2:2}; pres and zw are fixed to the Identity context so the
  // transformers below can wrap them.
  M a = mergeFromKeys({1, 2, 3}), b = mergeFromKeys({2}, 1);
  auto pres = MI::preserveMissing().make<Id, int, int, O>();
  auto plus1 = [](int v) { return v + 1; };
  auto gently = MI::mapGentlyWhenMissing(plus1, pres);
  auto viaBind = MI::mapWhenMissing(plus1, pres);
  auto lm = MI::lmapWhenMissing<int>([](int v) { return v * 2; }, pres);
  auto zw = MI::zipWithMatched(sub).make<Id, int, int, int, O>();
  // All three wrapped first-side tactics keep every key; they differ only in the values they give.
  for (const auto& g : {gently, viaBind, lm}) {
    M r = MI::merge(g, MI::dropMissing(), zw, a, b);
    EXPECT_EQ(keys(r), (std::vector<int>{1, 2, 3}));
  }
  // mapGentlyWhenMissing adds 1 to first-only values (11, 31); key 2 is matched, 20 - 2 = 18.
  EXPECT_EQ(entries(MI::merge(gently, MI::dropMissing(), zw, a, b)), (Entries{{1, 11}, {2, 18}, {3, 31}}));
  // lmapWhenMissing doubles the input before preserving it, so keys 1 and 3 become 20 and 60.
  EXPECT_EQ(entries(MI::merge(lm, MI::dropMissing(), zw, a, b)), (Entries{{1, 20}, {2, 18}, {3, 60}}));
  auto mw = MI::mapWhenMatched([](int z) { return z * 10; }, zw);
  // mapWhenMatched scales the matched result: (20 - 2) * 10 = 180.
  EXPECT_EQ(MI::find(2, MI::merge(pres, MI::dropMissing(), mw, a, b)), 180);
  auto c1 = MI::contramapFirstWhenMatched<int>([](int x) { return x + 1000; }, zw);
  auto c2 = MI::contramapSecondWhenMatched<int>([](int y) { return y + 1000; }, zw);
  // Contramapping the first value gives 1020 - 2 = 1018; contramapping the second gives 20 - 1002
  // = -982.
  EXPECT_EQ(MI::find(2, MI::merge(pres, MI::dropMissing(), c1, a, b)), 1018);
  EXPECT_EQ(MI::find(2, MI::merge(pres, MI::dropMissing(), c2, a, b)), -982);
  EXPECT_EQ(MI::find(2, MI::merge(pres, MI::dropMissing(), MI::mapGentlyWhenMatched(plus1, zw), a, b)), 19);
  // Running tactics directly.
  EXPECT_EQ(MI::runWhenMissing(pres, 5, 7).value->force(), 7);
  EXPECT_EQ(MI::runWhenMatched(zw, 5, 7, 2).value->force(), 5);
  EXPECT_EQ(MI::missingSubtree(pres)(a).value.size(), 3);
  EXPECT_EQ(MI::matchedKey(zw)(1, 4, 1).value->force(), 3);
  // A dropping tactic returns no cell for a key, seen as nullopt in the Identity value.
  EXPECT_EQ(MI::missingKey(MI::dropMissing().make<Id, int, int, O>())(1, 4).value, std::nullopt);
}

TEST(MapMerge, WhenMatchedInterfaces) {
  using WM = MI::WhenMatched<Rec, int, int, int, int, O>;
  // Three matched tactics in the recording context: left keeps the first value, none keeps
  // nothing, right keeps the second; each logs its tag and key.
  WM left{[](const int& k, const zelbase::Lazy<int>& x, const zelbase::Lazy<int>&) {
    return zelbase::record("L" + std::to_string(k), MI::OptCell<int>(x));
  }};
  WM none{[](const int& k, const zelbase::Lazy<int>&, const zelbase::Lazy<int>&) {
    return zelbase::record("N" + std::to_string(k), MI::OptCell<int>());
  }};
  WM right{[](const int& k, const zelbase::Lazy<int>&, const zelbase::Lazy<int>& y) {
    return zelbase::record("R" + std::to_string(k), MI::OptCell<int>(y));
  }};
  // Runs a tactic on key 1 with values 10 and 3, returning the forced value (or nullopt when the
  // tactic kept nothing) together with the log.
  auto run = [](const auto& t) {
    auto r = t.matchedKey(1, zelbase::Lazy<int>(10), zelbase::Lazy<int>(3));
    using Z = std::remove_cvref_t<decltype(r.value->force())>;
    return std::pair(r.value ? std::optional<Z>(r.value->force()) : std::nullopt, r.log);
  };
  // fmap, <$, pure
  EXPECT_EQ(run(zelbase::fmap([](int v) { return v * 2; }, left)), std::pair(std::optional<int>(20), Log{"L1"}));
  EXPECT_EQ(run(zelbase::replace(std::string("v"), left)).first, std::optional<std::string>("v"));
  EXPECT_EQ(run(zelbase::replace(std::string("v"), none)).first, std::nullopt);
  using Tag = MI::WhenMatchedOf<Rec, int, int, int, O>;
  EXPECT_EQ(run(zelbase::Applicative<Tag>::pure(5)), std::pair(std::optional<int>(5), Log{}));
  // liftA2 runs both; a first tactic with no value stops the second one from running.
  EXPECT_EQ(run(zelbase::liftA2([](int a, int b) { return a - b; }, left, right)), std::pair(std::optional<int>(7), Log{"L1", "R1"}));
  EXPECT_EQ(run(zelbase::liftA2([](int a, int b) { return a - b; }, none, right)), std::pair(std::optional<int>(), Log{"N1"}));
  EXPECT_EQ(run(zelbase::then(left, right)), std::pair(std::optional<int>(3), Log{"L1", "R1"}));
  EXPECT_EQ(run(zelbase::then(none, right)), std::pair(std::optional<int>(), Log{"N1"}));
  EXPECT_EQ(run(zelbase::before(left, right)), std::pair(std::optional<int>(10), Log{"L1", "R1"}));
  // bind passes the first result 10 to the continuation, which picks right because 10 > 5, so the
  // final value is 3.
  EXPECT_EQ(run(zelbase::bind(left, [&](int v) { return v > 5 ? right : none; })), std::pair(std::optional<int>(3), Log{"L1", "R1"}));
  EXPECT_EQ(run(zelbase::Monad<Tag>::seq(none, right)), std::pair(std::optional<int>(), Log{"N1"}));
  // <*> with functions as values
  using Fn = std::function<int(int)>;
  // A tactic whose value is a function adding the first value; ap applies it to right's 3, giving
  // 10 + 3 = 13.
  MI::WhenMatched<Rec, int, int, int, Fn, O> fns{[](const int&, const zelbase::Lazy<int>& x, const zelbase::Lazy<int>&) {
    int add = x.force();
    return zelbase::record("F", MI::OptCell<Fn>(zelbase::Lazy<Fn>(Fn([add](int v) { return v + add; }))));
  }};
  EXPECT_EQ(run(zelbase::ap(fns, right)), std::pair(std::optional<int>(13), Log{"F", "R1"}));
  // Category: id gives the second value; dot feeds tg's result to tf as the second value.
  auto idm = MI::idWhenMatched<Rec, int, int, int, O>();
  EXPECT_EQ(run(idm).first, std::optional<int>(3));
  WM sumXY{[](const int&, const zelbase::Lazy<int>& x, const zelbase::Lazy<int>& y) {
    return zelbase::record("S", MI::OptCell<int>(zelbase::Lazy<int>(x.force() + y.force())));
  }};
  // dot feeds the inner sum 10 + 3 = 13 to the outer tactic as its second value, so it yields 10 +
  // 13 = 23; with none inside, the outer tactic never runs.
  EXPECT_EQ(run(MI::dot(sumXY, sumXY)), std::pair(std::optional<int>(23), Log{"S", "S"}));
  EXPECT_EQ(run(MI::dot(sumXY, none)), std::pair(std::optional<int>(), Log{"N1"}));
}

TEST(MapMerge, WhenMissingInterfaces) {
  using WMs = MI::WhenMissing<Rec, int, int, int, O>;
  // Builds a tactic with an empty subtree function and a key function that either keeps x + add or
  // drops the key, logging tag and key.
  auto mk = [](std::string tag, bool keep, int add) {
    return WMs{{}, [tag, keep, add](const int& k, const zelbase::Lazy<int>& x) {
                 MI::OptCell<int> r;
                 if (keep) r = zelbase::Lazy<int>(x.force() + add);
                 return zelbase::record(tag + std::to_string(k), r);
               }};
  };
  // Subtree functions of the combined tactics go key by key.
  WMs a = mk("A", true, 1), n = mk("N", false, 0), b = mk("B", true, 100);
  auto runKey = [](const auto& t) {
    auto r = t.missingKey(1, zelbase::Lazy<int>(10));
    return std::pair(r.value ? std::optional<int>(r.value->force()) : std::nullopt, r.log);
  };
  // Applies a tactic's subtree function to {1:10, 2:20} and reports its entries and log.
  auto runSub = [](const auto& t) {
    auto r = t.missingSubtree(mergeFromKeys({1, 2}, 10));
    return std::pair(entries(r.value), r.log);
  };
  auto lifted = zelbase::liftA2([](int x, int y) { return x * 1000 + y; }, a, b);
  // a gives 11 and b gives 110, so liftA2 yields 11 * 1000 + 110 = 11110; on the subtree, key 2
  // gives 21 * 1000 + 120 = 21120, with logs per key.
  EXPECT_EQ(runKey(lifted), std::pair(std::optional<int>(11110), Log{"A1", "B1"}));
  EXPECT_EQ(runSub(lifted), std::pair(Entries{{1, 11110}, {2, 21120}}, Log{"A1", "B1", "A2", "B2"}));
  EXPECT_EQ(runKey(zelbase::liftA2([](int x, int y) { return x + y; }, n, b)), std::pair(std::optional<int>(), Log{"N1"}));
  EXPECT_EQ(runKey(zelbase::then(a, b)), std::pair(std::optional<int>(110), Log{"A1", "B1"}));
  EXPECT_EQ(runKey(zelbase::before(a, b)), std::pair(std::optional<int>(11), Log{"A1", "B1"}));
  // bind receives 11 from a, picks b, and b adds 100 to the original 10, giving 110.
  EXPECT_EQ(runKey(zelbase::bind(a, [&](int v) { return v == 11 ? b : n; })), std::pair(std::optional<int>(110), Log{"A1", "B1"}));
  EXPECT_EQ(runKey(zelbase::Monad<MI::WhenMissingOf<Rec, int, int, O>>::seq(n, b)), std::pair(std::optional<int>(), Log{"N1"}));
  EXPECT_EQ(runKey(zelbase::fmap([](int v) { return -v; }, a)), std::pair(std::optional<int>(-11), Log{"A1"}));
  // v <$ t: the same object in every entry of the subtree, and for a kept key.
  WMs whole{[](const M& m) { return zelbase::record("sub", m); }, a.missingKey};
  auto repl = zelbase::replace(7, whole);
  EXPECT_EQ(runKey(repl), std::pair(std::optional<int>(7), Log{"A1"}));
  EXPECT_EQ(runSub(repl), std::pair(Entries{{1, 7}, {2, 7}}, Log{"sub"}));
  // pure gives every entry the value 3 and logs nothing.
  auto p = zelbase::Applicative<MI::WhenMissingOf<Rec, int, int, O>>::pure(3);
  EXPECT_EQ(runSub(p), std::pair(Entries{{1, 3}, {2, 3}}, Log{}));
  // Category
  auto idm = MI::idWhenMissing<Rec, int, int, O>();
  EXPECT_EQ(runKey(idm).first, std::optional<int>(10));
  // dot(b, a) runs a first (11), then b adds 100 to that result, giving 111; with n first, b never
  // runs.
  EXPECT_EQ(runKey(MI::dot(b, a)), std::pair(std::optional<int>(111), Log{"A1", "B1"}));
  EXPECT_EQ(runKey(MI::dot(b, n)), std::pair(std::optional<int>(), Log{"N1"}));
  // In a merge, the combined tactic handles one-sided subtrees key by key, in key order.
  auto r = MI::mergeA(lifted, MI::dropMissing(), MI::zipWithMatched(sub), mergeFromKeys({1, 2, 3, 4}), M());
  EXPECT_EQ(r.log, (Log{"A1", "B1", "A2", "B2", "A3", "B3", "A4", "B4"}));
}

TEST(MapMerge, Compose) {
  // bc maps 1 and 2 to names; ab maps 10, 20, 30 to 1, 2, 3.
  MI::Map<int, std::string, O> bc;
  bc = MI::insert(1, std::string("one"), bc);
  bc = MI::insert(2, std::string("two"), bc);
  M ab = maptest::fromList({{10, 1}, {20, 2}, {30, 3}});
  // compose looks each ab value up in bc; 30 maps to 3, which bc lacks, so it is dropped and keys
  // 10 and 20 remain.
  auto ac = MI::compose(bc, ab);
  ASSERT_EQ(keys(ac), (std::vector<int>{10, 20}));
  EXPECT_EQ(MI::find(20, ac), "two");
  EXPECT_TRUE(MI::compose(MI::Map<int, std::string, O>(), ab).isTip());
}

// Random merges against a model merge on std::map.
TEST(MapProperty, MergeAgainstModel) {
  std::mt19937 rng(99);
  // 150 rounds; span is drawn from 1..100, so small spans give dense overlap between the two maps
  // and large spans give sparse overlap.
  for (int round = 0; round < 150; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::map<int, int> ma, mb;
    M a, b;
    int n = static_cast<int>(rng() % 50), span = 1 + static_cast<int>(rng() % 100);
    for (int i = 0; i < n; ++i) {
      int k = static_cast<int>(rng() % span), v = static_cast<int>(rng() % 50);
      a = MI::insert(k, v, a);
      ma[k] = v;
      int k2 = static_cast<int>(rng() % span), v2 = static_cast<int>(rng() % 50);
      b = MI::insert(k2, v2, b);
      mb[k2] = v2;
    }
    // choice picks the first side's tactic and 3 - choice the second's, giving the pairs (0,3),
    // (1,2), (2,1), (3,0).
    int choice = static_cast<int>(rng() % 4);
    // Model tactics: which one-sided and matched entries survive, with which value.
    auto one = [&](int c, int k, int v) -> std::optional<int> {
      switch (c) {
        case 0: return v;
        case 1: return std::nullopt;
        case 2: return v + k;
        default:
          if (v % 2) return std::nullopt;
          return v;
      }
    };
    std::map<int, int> model;
    for (auto [k, v] : ma) {
      if (mb.count(k)) {
        // Model of the matched tactic below: keep x * 100 + y unless k + x + y is divisible by 3.
        if ((k + v + mb[k]) % 3) model[k] = v * 100 + mb[k];
      } else if (auto r = one(choice, k, v)) {
        model[k] = *r;
      }
    }
    for (auto [k, v] : mb)
      if (!ma.count(k))
        if (auto r = one(3 - choice, k, v)) model[k] = *r;
    // The real tactics matching the cases of one, each fixed to the Identity context so both sides
    // share one type.
    auto tactic = [&](int c) -> MI::WhenMissing<Id, int, int, int, O> {
      switch (c) {
        case 0: return MI::preserveMissing().make<Id, int, int, O>();
        case 1: return MI::dropMissing().make<Id, int, int, O>();
        case 2: return MI::mapMissing([](int k, int v) { return v + k; }).make<Id, int, int, O>();
        default: return MI::filterMissing([](int, int v) { return v % 2 == 0; }).make<Id, int, int, O>();
      }
    };
    auto matched = MI::zipWithMaybeMatched([](int k, int x, int y) -> std::optional<int> {
      if ((k + x + y) % 3) return x * 100 + y;
      return std::nullopt;
    });
    M r = MI::merge(tactic(choice), tactic(3 - choice), matched, a, b);
    ASSERT_TRUE(D::valid(r));
    EXPECT_EQ(entries(r), maptest::entries(model));
    // The same merge through the applicative walk in the identity context.
    auto ra = MI::mergeA(tactic(choice), tactic(3 - choice), matched, a, b);
    EXPECT_EQ(entries(ra.value), maptest::entries(model));
    // mapMaybeMissing agrees with filterMissing on the same predicate.
    M r2 = MI::merge(MI::mapMaybeMissing([](int, int v) -> std::optional<int> {
                       if (v % 2) return std::nullopt;
                       return v;
                     }),
                     MI::filterMissing([](int, int v) { return v % 2 == 0; }), matched, a, b);
    M r3 = MI::merge(tactic(3), tactic(3), matched, a, b);
    EXPECT_EQ(entries(r2), entries(r3));
  }
}

}  // namespace

namespace {

// Runs f and returns the what() text of any std::exception it throws; when f returns normally the
// result is an empty string, which differs from the expected message.
std::string mergeMessageOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

}  // namespace

// A client's subtree function is joined where its piece stood: keys outside the piece's
// range would make the result out of order, so the merge refuses them, in plain and effect
// contexts; sub-maps of the piece with any values pass.
TEST(MapMerge, MisplacedClientSubtreesRaise) {
  using WM = MI::WhenMissing<Id, int, int, int, O>;
  using WMr = MI::WhenMissing<Rec, int, int, int, O>;
  const std::string msg = "Map merge: a client function returned keys outside the subtree it was given";
  // Key function that keeps each one-sided value, so only the subtree function g decides whether a
  // piece stays in range.
  auto keyFn = [](const int&, const zelbase::Lazy<int>& x) { return zelbase::IdentityV<MI::OptCell<int>>{MI::OptCell<int>(x)}; };
  // Wraps a map-to-map function as the subtree function in the Identity context; mkRec does the
  // same in the recording context, logging "sub".
  auto mkId = [&](std::function<M(const M&)> g) { return WM{[g](const M& m) { return zelbase::IdentityV<M>{g(m)}; }, keyFn}; };
  auto mkRec = [](std::function<M(const M&)> g) {
    return WMr{[g](const M& m) { return zelbase::record("sub", g(m)); },
               [](const int&, const zelbase::Lazy<int>& x) { return zelbase::record("key", MI::OptCell<int>(x)); }};
  };
  // a = {10..50 by 10} and b = {25, 35} interleave, so each map is cut into several one-sided
  // pieces with bounded key ranges.
  const M a = mergeFromKeys({10, 20, 30, 40, 50});
  const M b = mergeFromKeys({25, 35});
  auto keep = [](const M& m) { return m; };
  // far and below add keys beyond any piece's range, fromNothing gives keys to an empty piece, and
  // evens keeps only keys divisible by 20, which is always a sub-map of the piece.
  auto far = [](const M& m) { return MI::insert(1000, 0, m); };
  auto below = [](const M& m) { return MI::insert(-1000, 0, m); };
  auto fromNothing = [](const M& m) { return m.isTip() ? mergeFromKeys({7}) : m; };
  auto evens = [](const M& m) { return MI::filterWithKey([](const int& k, int) { return k % 20 == 0; }, m); };
  struct Case {
    const char* name;
    std::function<M(const M&)> g1, g2;
    M x, y;
    bool raises;
  };
  for (const Case& c : std::vector<Case>{{"first side, key above", far, keep, a, b, true},
                                         {"second side, key below", keep, below, a, b, true},
                                         {"whole first map widened", far, keep, a, M(), true},
                                         {"an empty map given keys", fromNothing, keep, M(), M(), true},
                                         {"sub-maps pass", evens, evens, a, b, false},
                                         {"the pieces as given pass", keep, keep, a, b, false}}) {
    auto f = MI::zipWithMatched(sub);
    if (c.raises) {
      // Both the plain merge and the recording mergeA must raise the same message for each
      // misplaced case.
      EXPECT_EQ(mergeMessageOf([&] { (void)MI::merge(mkId(c.g1), mkId(c.g2), f, c.x, c.y); }), msg) << c.name;
      EXPECT_EQ(mergeMessageOf([&] { (void)MI::mergeA(mkRec(c.g1), mkRec(c.g2), f, c.x, c.y); }), msg) << c.name;
    } else {
      // Non-raising cases must still yield a valid ordered, balanced tree in both contexts.
      M r = MI::merge(mkId(c.g1), mkId(c.g2), f, c.x, c.y);
      EXPECT_TRUE(D::valid(r)) << c.name;
      EXPECT_TRUE(D::valid(MI::mergeA(mkRec(c.g1), mkRec(c.g2), f, c.x, c.y).value)) << c.name;
    }
  }
}
