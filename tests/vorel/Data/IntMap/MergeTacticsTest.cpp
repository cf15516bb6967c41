// Integer maps merged by tactics: merge and mergeA against a model merge on std::map, the
// order of tactic calls and effects (a recording context), the shapes of the worked cases,
// value-strict tactics, transformations, and the check of client subtree results.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "zelbase/Error.hpp"
#include "zelbase/Functor.hpp"
#include "zelbase/Lazy.hpp"
#include "vorel/Data/IntMap.hpp"
#include "vorel/Data/IntMap/Merge/Lazy.hpp"
#include "vorel/Data/IntMap/Internal/MergeInstances.hpp"
#include "vorel/Data/IntMap/Merge/Strict.hpp"

#include "Check.hpp"

namespace {

namespace I = vorel::Data::IntMap::Internal;
namespace MM = vorel::Data::IntMap::Merge::Lazy;
namespace MS = vorel::Data::IntMap::Merge::Strict;
using I::IntMap;
using I::Key;
using E = std::vector<std::pair<Key, int>>;
using Log = std::vector<std::string>;
using intmap_test::checkTrie;
using intmap_test::boom;
using intmap_test::entries;
using intmap_test::messageOf;
using intmap_test::mk;

// For a signed Key this value has only the top bit set. It is the mask expected when a
// non-negative leaf and a negative leaf join at the root.
constexpr Key kTacticsSign = std::numeric_limits<Key>::min();

// Gives the decimal form of a key, which the log tags and expected logs are built from.
std::string str(Key k) { return std::to_string(k); }

// Tactics that record their calls in the Recorder context: "a" for keys only in the first
// map, "b" for keys only in the second, "m" for keys in both, "A"/"B" for whole subtrees.
struct Recording {
  // Builds a missing-side tactic in the Recorder context. The subtree function logs sub followed
  // by the subtree's keys in I::keys order and returns the subtree unchanged. The per-key function
  // logs tag plus the key and keeps the value. For example, sub "B" given the subtree {1,2} logs
  // "B[1,2]".
  static I::WhenMissing<zelbase::Recorder, int, int> side(const std::string& tag, const std::string& sub) {
    return {[sub](const IntMap<int>& t) {
              std::string keys;
              // The comma goes only before the second and later keys, so an empty subtree given to
              // side("a", "A") logs "A[]".
              for (Key k : I::keys(t)) keys += (keys.empty() ? "" : ",") + str(k);
              return zelbase::record(sub + "[" + keys + "]", t);
            },
            [tag](Key k, const zelbase::Lazy<int>& x) { return zelbase::record(tag + str(k), I::OptCell<int>(x)); }};
  }
  // Matched tactic that logs "m" plus the key and keeps the first map's value, ignoring the second
  // map's value.
  static I::WhenMatched<zelbase::Recorder, int, int, int> both() {
    return {[](Key k, const zelbase::Lazy<int>& x, const zelbase::Lazy<int>&) {
      return zelbase::record("m" + str(k), I::OptCell<int>(x));
    }};
  }
};

// Runs mergeA with the recording tactics and checks the result's trie shape; checkTrie returns an
// empty string when it finds nothing wrong. It optionally copies the merged map out and returns
// the effects in the order the merge ran them.
Log mergeLog(const IntMap<int>& a, const IntMap<int>& b, IntMap<int>* out = nullptr) {
  auto r = MM::mergeA(Recording::side("a", "A"), Recording::side("b", "B"), Recording::both(), a, b);
  // This runs before any copy to out, so a malformed result is reported even when the caller only
  // looks at the log.
  EXPECT_EQ(checkTrie(r.value), "");
  if (out) *out = r.value;
  return r.log;
}

// Each case gives the exact effect log. Two empty maps still give one call, the first side's
// subtree tactic on the empty map ("A[]"). Subtrees whose prefixes do not overlap reach the
// subtree tactics whole, as with {1,2} against {8,9}. A lone leaf against the other map's subtree
// goes to the per-key tactic, as with "a16".
TEST(IntMapTactics, EffectOrdersOfTheWorkedCases) {
  struct Case {
    IntMap<int> a, b;
    Log log;
  };
  for (const Case& c : std::vector<Case>{
           {IntMap<int>(), IntMap<int>(), {"A[]"}},
           {mk({{3, 1}}), IntMap<int>(), {"A[3]"}},
           {IntMap<int>(), mk({{1, 1}, {2, 2}}), {"B[1,2]"}},
           {mk({{3, 1}}), mk({{3, 2}}), {"m3"}},
           {mk({{-1, 1}}), mk({{1, 2}}), {"a-1", "b1"}},
           {mk({{1, 1}, {2, 2}}), mk({{8, 1}, {9, 2}}), {"A[1,2]", "B[8,9]"}},
           {mk({{16, 1}}), mk({{1, 1}, {2, 2}}), {"B[1,2]", "a16"}},
           {mk({{6, 1}}), mk({{1, 1}, {2, 2}, {6, 3}, {7, 4}}), {"B[1,2]", "m6", "B[7]"}},
           {mk({{-5, 1}, {5, 2}}), mk({{5, 3}}), {"A[-5]", "m5"}},
           {mk({{5, 1}}), mk({{3, 2}}), {"b3", "a5"}},
           {mk({{5, 1}}), mk({{-3, 2}}), {"b-3", "a5"}},
           {mk({{-8, 1}}), mk({{-5, 2}}), {"a-8", "b-5"}},
           {mk({{-7, 1}, {-1, 2}, {4, 3}}), mk({{-7, 0}, {100, 0}}), {"m-7", "A[-1]", "a4", "b100"}}}) {
    IntMap<int> out;
    // The full log is compared, so both the set of calls and their order must match.
    EXPECT_EQ(mergeLog(c.a, c.b, &out), c.log);
  }
  // Shapes of two leaves joined by the merge.
  IntMap<int> out;
  (void)mergeLog(mk({{5, 1}}), mk({{12, 2}}), &out);
  // 5 is 0101 and 12 is 1100, so the highest differing bit is bit 3, giving mask 8. Key 5 has that
  // bit clear, so it sits on the left.
  EXPECT_EQ(out.mask(), 8);
  EXPECT_EQ(out.left().key(), 5);
  (void)mergeLog(mk({{5, 1}}), mk({{-3, 2}}), &out);
  // 5 and -3 first differ at the sign bit. The non-negative key 5 is placed on the left, not the
  // numerically smaller -3.
  EXPECT_EQ(out.mask(), kTacticsSign);
  EXPECT_EQ(out.left().key(), 5);
  (void)mergeLog(mk({{-8, 1}}), mk({{-5, 2}}), &out);
  // -8 ends in ...11000 and -5 ends in ...11011, so the highest differing bit is bit 1 and the
  // mask is 2. Clearing bits 0 and 1 of -8 leaves -8 as the prefix.
  EXPECT_EQ(out.prefix(), -8);
  EXPECT_EQ(out.mask(), 2);
  (void)mergeLog(mk({{1, 1}, {2, 2}}), mk({{8, 1}, {9, 2}}), &out);
  // 1 and 8 first differ at bit 3, so the mask is 8 and the bits above it, all zero, give prefix
  // 0.
  EXPECT_EQ(out.prefix(), 0);
  EXPECT_EQ(out.mask(), 8);
}

// Runs with the Identity context, so the order of calls comes only from the pure merge's own walk
// and not from any effect sequencing.
TEST(IntMapTactics, PureMergeCallOrder) {
  // The pure merge computes a node's right part before its left part, and two lone leaves
  // of different keys smaller key first.
  Log calls;
  // The subtree tags use only the first key I::keys lists. In these cases every subtree passed
  // whole holds a single key, so "B7" names the whole call.
  I::WhenMissing<zelbase::Identity, int, int> keep1{
      [&](const IntMap<int>& t) { calls.push_back("A" + str(I::keys(t).front())); return zelbase::IdentityV<IntMap<int>>{t}; },
      [&](Key k, const zelbase::Lazy<int>& x) { calls.push_back("a" + str(k)); return zelbase::IdentityV<I::OptCell<int>>{x}; }};
  I::WhenMissing<zelbase::Identity, int, int> keep2{
      [&](const IntMap<int>& t) { calls.push_back("B" + str(I::keys(t).front())); return zelbase::IdentityV<IntMap<int>>{t}; },
      [&](Key k, const zelbase::Lazy<int>& x) { calls.push_back("b" + str(k)); return zelbase::IdentityV<I::OptCell<int>>{x}; }};
  I::WhenMatched<zelbase::Identity, int, int, int> both{[&](Key k, const zelbase::Lazy<int>& x, const zelbase::Lazy<int>&) {
    calls.push_back("m" + str(k));
    return zelbase::IdentityV<I::OptCell<int>>{x};
  }};
  // Merging {6} into {1,2,6,7}: key 6 keeps the first map's value 1, and the second map's keys 1,
  // 2 and 7 keep their own values.
  IntMap<int> r = MM::merge(keep1, keep2, both, mk({{6, 1}}), mk({{1, 1}, {2, 2}, {6, 3}, {7, 4}}));
  EXPECT_EQ(entries(r), (E{{1, 1}, {2, 2}, {6, 1}, {7, 4}}));
  // The call order is right part (7), then the common key 6, then left part (1), which is the
  // reverse of the effect order the Recorder test expects for the same inputs.
  EXPECT_EQ(calls, (Log{"B7", "m6", "B1"}));
  calls.clear();
  (void)MM::merge(keep1, keep2, both, mk({{5, 1}}), mk({{3, 2}}));
  // Two lone leaves, 5 from the first map and 3 from the second: the smaller key's tactic runs
  // first even though it belongs to the second side.
  EXPECT_EQ(calls, (Log{"b3", "a5"}));
  calls.clear();
  // A merge that meets no common key never calls the matched tactic.
  (void)MM::merge(keep1, keep2, both, mk({{1, 1}}), mk({{-1, 1}}));
  // Key -1 from the second map is handled before key 1 from the first map, and the log has no "m"
  // entry.
  EXPECT_EQ(calls, (Log{"b-1", "a1"}));
}

TEST(IntMapTactics, AgainstModelMerges) {
  // A fixed seed makes every round reproducible; a failing round is identified by the round number
  // streamed with the assertion.
  std::mt19937_64 rng(777);
  for (int round = 0; round < 80; ++round) {
    std::map<Key, int> ma, mb;
    // Even rounds use dense keys so that common keys are frequent. Odd rounds use the full key
    // range, so both signs and high bits are exercised.
    const bool dense = round % 2 == 0;
    for (int i = 0, n = static_cast<int>(rng() % 60); i < n; ++i) {
      // rng() % 120 - 60 gives keys in [-60, 59].
      Key k = dense ? static_cast<Key>(rng() % 120) - 60 : static_cast<Key>(rng());
      ma[k] = static_cast<int>(rng() % 100);
    }
    for (int i = 0, n = static_cast<int>(rng() % 60); i < n; ++i) {
      // Full-range random keys almost never collide, so in sparse rounds one draw in three reuses
      // the first map's smallest key to give the maps a common key.
      Key k = dense ? static_cast<Key>(rng() % 120) - 60 : (rng() % 3 == 0 && !ma.empty() ? ma.begin()->first : static_cast<Key>(rng()));
      mb[k] = static_cast<int>(rng() % 100);
    }
    IntMap<int> a = I::fromList(E(ma.begin(), ma.end()));
    IntMap<int> b = I::fromList(E(mb.begin(), mb.end()));
    // The model applies the three tactics by hand. A key only in the first map with x = 4 becomes
    // 40, while x = 3 is dropped. A common key with 5 and 3 gives 2, since 8 is even. A
    // second-only key is kept only when it is even.
    std::map<Key, int> model;
    for (const auto& [k, x] : ma) {
      auto it = mb.find(k);
      if (it == mb.end()) {
        if (x % 3 != 0) model[k] = x * 10;  // mapMaybeMissing on the first side
      } else if ((x + it->second) % 2 == 0) {
        model[k] = x - it->second;  // zipWithMaybeMatched
      }
    }
    for (const auto& [k, y] : mb)
      if (!ma.count(k) && k % 2 == 0) model[k] = y;  // filterMissing on the second side
    // These three functions mirror the model's rules exactly, so every merge route must produce
    // want.
    auto g1 = [](Key, int x) { return x % 3 != 0 ? std::optional<int>(x * 10) : std::optional<int>(); };
    auto g2 = [](Key k, int) { return k % 2 == 0; };
    auto f = [](Key, int x, int y) { return (x + y) % 2 == 0 ? std::optional<int>(x - y) : std::optional<int>(); };
    const E want(model.begin(), model.end());
    // Four routes must agree with the model: the lazy merge, the strict merge, mergeA in the Maybe
    // context, and mergeA with the applicative tactic forms whose answers are always present.
    // .value() assumes the Maybe result is present.
    for (const IntMap<int>&got :
         {MM::merge(MM::mapMaybeMissing(g1), MM::filterMissing(g2), MM::zipWithMaybeMatched(f), a, b),
          MS::merge(MS::mapMaybeMissing(g1), MS::filterMissing(g2), MS::zipWithMaybeMatched(f), a, b),
          MM::mergeA<zelbase::Maybe>(MM::mapMaybeMissing(g1), MM::filterMissing(g2), MM::zipWithMaybeMatched(f), a, b).value(),
          MM::mergeA(MM::traverseMaybeMissing([&](Key k, int x) { return std::optional<std::optional<int>>(g1(k, x)); }),
                     MM::filterAMissing([&](Key k, int x) { return std::optional<bool>(g2(k, x)); }),
                     MM::zipWithMaybeAMatched([&](Key k, int x, int y) { return std::optional<std::optional<int>>(f(k, x, y)); }),
                     a, b)
              .value()}) {
      // The shape check comes before the entries check, so a malformed trie is reported even when
      // its entries happen to match.
      ASSERT_EQ(checkTrie(got), "") << round;
      ASSERT_EQ(entries(got), want) << round;
    }
  }
}

TEST(IntMapTactics, ReadyMadeTacticsOnSubtrees) {
  // The keys are listed out of order. In the trie, 4 sits left of the negative keys under the
  // sign-bit mask.
  IntMap<int> s = mk({{4, 1}, {-7, 2}, {-1, 3}});
  // Effects of the traversing tactics in ascending key order.
  auto t = MM::traverseMissing([](Key k, int x) { return zelbase::record(str(k), x); }).make<zelbase::Recorder, int>();
  // The effects come in ascending key order (-7, -1, 4), not in trie order, where 4 would come
  // first.
  EXPECT_EQ(t.missingSubtree(s).log, (Log{"-7", "-1", "4"}));
  auto tm = MM::traverseMaybeMissing([](Key k, int x) { return zelbase::record(str(k), std::optional<int>(x)); })
                .make<zelbase::Recorder, int>();
  // traverseMaybeMissing always answers present here, so the test checks only the order of its
  // effects.
  EXPECT_EQ(tm.missingSubtree(s).log, (Log{"-7", "-1", "4"}));
  auto fa = MM::filterAMissing([](Key k, int) { return zelbase::record(str(k), k < 0); }).make<zelbase::Recorder, int>();
  auto fr = fa.missingSubtree(s);
  EXPECT_EQ(fr.log, (Log{"-7", "-1", "4"}));
  // Only the negative keys pass the predicate, but the log still shows that every key's effect
  // ran.
  EXPECT_EQ(I::keys(fr.value), (std::vector<Key>{-7, -1}));
  // preserveMissing hands back the very subtree.
  auto p = MM::preserveMissing().make<zelbase::Identity, int>();
  // same compares node identity, so preserveMissing must return the given subtree itself, not an
  // equal copy.
  EXPECT_TRUE(p.missingSubtree(s).value.same(s));
  auto d = MM::dropMissing().make<zelbase::Identity, int>();
  EXPECT_TRUE(d.missingSubtree(s).value.isNil());
  // dropMissing's per-key form answers absent for any key and value.
  EXPECT_FALSE(d.missingKey(1, 1).value);
  // filterWithKeyA keeps the input's own leaves.
  auto all = I::filterWithKeyA([](Key, int) { return std::optional<bool>(true); }, s);
  ASSERT_TRUE(all);
  EXPECT_TRUE(all->left().same(s.left()));  // the leaf of 4, shared
  EXPECT_FALSE(all->same(s));  // every node on the way rebuilt
  // When every key is rejected, the result is the empty map.
  EXPECT_EQ(I::filterWithKeyA([](Key, int) { return std::optional<bool>(false); }, s).value(), IntMap<int>());
  // mapMaybeMissing that drops some keys leaves no empty child.
  auto mmm = MM::mapMaybeMissing([](Key k, int x) { return k == 4 ? std::optional<int>() : std::optional<int>(x); })
                 .make<zelbase::Identity, int>();
  // Dropping key 4 leaves the root's non-negative side empty; the shape check confirms no empty
  // child remains.
  IntMap<int> kept = mmm.missingSubtree(s).value;
  EXPECT_EQ(checkTrie(kept), "");
  EXPECT_EQ(I::keys(kept), (std::vector<Key>{-7, -1}));
}

TEST(IntMapTactics, StrictAndLazyTactics) {
  IntMap<int> a = mk({{1, 1}, {2, 2}});
  IntMap<int> b = mk({{2, 3}, {3, 4}});
  // bad throws for every key above -1000, which covers every common key in these maps.
  auto bad = [](Key k, int, int) -> int {
    if (k > -1000) throw std::runtime_error("f");
    return 0;
  };
  // The deferred zipWithMatched stores the failing value; the strict one fails the merge.
  IntMap<int> lazy = MM::merge(MM::preserveMissing(), MM::preserveMissing(), MM::zipWithMatched(bad), a, b);
  EXPECT_EQ(I::size(lazy), 3);
  // The failure surfaces only when key 2's value is read.
  EXPECT_THROW((void)I::index(lazy, 2), std::runtime_error);
  // The strict tactic evaluates the combined value during the merge, so the merge itself throws.
  EXPECT_THROW((void)MS::merge(MS::preserveMissing(), MS::preserveMissing(), MS::zipWithMatched(bad), a, b), std::runtime_error);
  // The strict mapMissing evaluates every value of a one-sided subtree.
  auto sm = MS::mapMissing([](Key, int x) { return zelbase::Lazy<int>(x + 1); }).make<zelbase::Identity, int>();
  IntMap<int> mapped = sm.missingSubtree(a).value;
  // The loop checks that every cell of the mapped subtree is already evaluated.
  for (const auto& [k, c] : I::toList(mapped)) EXPECT_TRUE(c.isEvaluated()) << k;
  auto lm = MM::mapMissing([](Key, int x) { return x + 1; }).make<zelbase::Identity, int>();
  // The lazy mapMissing leaves key 1's cell unevaluated until it is used.
  EXPECT_FALSE(I::lookup(1, lm.missingSubtree(a).value)->isEvaluated());
  // forceMaybe returns the same optional, its value evaluated.
  I::OptCell<int> q = zelbase::Lazy<int>::defer([] { return 7; });
  // Comparing addresses shows that forceMaybe hands back a reference to its argument.
  EXPECT_EQ(&MS::forceMaybe(q), &q);
  EXPECT_TRUE(q->isEvaluated());
  // The absent-or-present wrapper does not hide a failure: forcing a cell built from boom()
  // throws.
  EXPECT_THROW((void)MS::forceMaybe(I::OptCell<int>(boom())), std::runtime_error);
  // zipWithMaybeMatched answering absent drops the key.
  IntMap<int> dropped = MM::merge(MM::preserveMissing(), MM::preserveMissing(),
                                  MM::zipWithMaybeMatched([](Key, int, int) { return std::optional<int>(); }), a, b);
  // The common key 2 is dropped, and the one-sided keys 1 and 3 keep their values.
  EXPECT_EQ(entries(dropped), (E{{1, 1}, {3, 4}}));
  // A value returned by a lazy tactic that fails when evaluated does not fail the merge.
  EXPECT_NO_THROW((void)MM::merge(MM::mapMissing([](Key, int) { return boom(); }), MM::dropMissing(),
                                  MM::zipWithMatched([](Key, int x, int) { return x; }), a, b));
}

TEST(IntMapTactics, Transformations) {
  // The maps share only key 2, so in each merge zip handles key 2 and the missing tactics handle
  // keys 1 and 3.
  IntMap<int> a = mk({{1, 1}, {2, 2}});
  IntMap<int> b = mk({{2, 3}, {3, 4}});
  using C = zelbase::Identity;
  auto keep = MM::preserveMissing().make<C, int>();
  // Combines common values as x*10 + y, so key 2 gives 2*10 + 3 = 23.
  auto zip = MM::zipWithMatched([](Key, int x, int y) { return x * 10 + y; }).make<C, int, int>();
  auto doubled = MM::mapWhenMissing([](int x) { return 2 * x; }, keep);
  auto gentle = MM::mapGentlyWhenMissing([](int x) { return 2 * x; }, keep);
  auto negated = MM::mapWhenMatched([](int z) { return -z; }, zip);
  // Key 1 is doubled on the first side (1 becomes 2), key 3 is doubled by the gentle form on the
  // second side (4 becomes 8), and key 2 is negated after zip (23 becomes -23).
  EXPECT_EQ(entries(MM::merge(doubled, gentle, negated, a, b)), (E{{1, 2}, {2, -23}, {3, 8}}));
  auto strictMapped = MS::mapWhenMatched([](int z) { return z + 1; }, zip);
  // The strict mapWhenMatched wrapper adds one after zip: 23 + 1 = 24.
  EXPECT_EQ(entries(MM::merge(keep, keep, strictMapped, a, b)), (E{{1, 1}, {2, 24}, {3, 4}}));
  auto firstNeg = MM::contramapFirstWhenMatched<int>([](int x) { return -x; }, zip);
  auto secondNeg = MM::contramapSecondWhenMatched<int>([](int y) { return -y; }, zip);
  // The first value is negated before zip: -2*10 + 3 = -17.
  EXPECT_EQ(I::index(MM::merge(keep, keep, firstNeg, a, b), 2), -17);
  // The second value is negated before zip: 2*10 - 3 = 17.
  EXPECT_EQ(I::index(MM::merge(keep, keep, secondNeg, a, b), 2), 17);
  // lmapWhenMissing hands t the mapped values; a value t ignores is never computed.
  auto lm = MM::lmapWhenMissing<int>([](int x) { return x + 100; }, keep);
  // Key 1 reaches preserveMissing as 1 + 100 = 101; the other keys are untouched.
  EXPECT_EQ(entries(MM::merge(lm, keep, zip, a, b)), (E{{1, 101}, {2, 23}, {3, 4}}));
  int calls = 0;
  // dropMissing discards its input without reading it, so the counting map is never called.
  auto lmIgnored = MM::lmapWhenMissing<int>([&](int x) { ++calls; return x; }, MM::dropMissing().make<C, int>());
  (void)MM::merge(lmIgnored, keep, zip, a, b);
  EXPECT_EQ(calls, 0);
  // runWhenMatched calls the tactic directly with key 5 and values 1 and 2: 1*10 + 2 = 12.
  EXPECT_EQ(I::runWhenMatched(zip, 5, 1, 2).value->force(), 12);
  // Running doubled on key 5 with value 4 gives 8.
  EXPECT_EQ(I::runWhenMissing(doubled, 5, 4).value->force(), 8);
}

TEST(IntMapTactics, TacticsAsContexts) {
  using C = zelbase::Recorder;
  IntMap<int> a = mk({{3, 1}, {-2, 2}, {-1, 3}});
  IntMap<int> b = mk({{3, 30}});
  // Matched: operands run left to right (composition: the right one first); an absent
  // answer ends the run before the other operand's effects.
  auto tag = [](const char* name, bool some) {
    // Logs the name and, when some is true, answers x + y. With the values 1 and 30 used below,
    // that is 31.
    return I::WhenMatched<C, int, int, int>{[name, some](Key, const zelbase::Lazy<int>& x, const zelbase::Lazy<int>& y) {
      return zelbase::record(name, some ? I::OptCell<int>(zelbase::Lazy<int>(x.force() + y.force())) : I::OptCell<int>());
    }};
  };
  struct Case {
    I::WhenMatched<C, int, int, int> t;
    Log log;
    std::optional<int> value;
  };
  // Packs both answers into one number: two answers of 31 give 31*1000 + 31 = 31031.
  auto sum = [](int p, int q) { return p * 1000 + q; };
  // The absent cases show where the run stops. When f is absent, g's effect is skipped, but when
  // only g is absent, both effects are logged. bind feeds f's 31 into g's 31, giving 0. dot runs g
  // before f.
  for (const Case& c : std::vector<Case>{
           {zelbase::liftA2(sum, tag("f", true), tag("g", true)), {"f", "g"}, 31031},
           {zelbase::liftA2(sum, tag("f", false), tag("g", true)), {"f"}, std::nullopt},
           {zelbase::liftA2(sum, tag("f", true), tag("g", false)), {"f", "g"}, std::nullopt},
           {zelbase::then(tag("f", true), tag("g", true)), {"f", "g"}, 31},
           {zelbase::before(tag("f", true), tag("g", false)), {"f", "g"}, std::nullopt},
           {zelbase::bind(tag("f", true), [&](int v) { return zelbase::fmap([v](int w) { return v - w; }, tag("g", true)); }),
            {"f", "g"},
            0},
           {I::dot(tag("f", true), tag("g", true)), {"g", "f"}, 1 + 31 + 0},
           {I::dot(tag("f", true), tag("g", false)), {"g"}, std::nullopt},
           {I::dot(I::idWhenMatched<C, int, int>(), tag("g", true)), {"g"}, 31},
           {zelbase::fmap([](int v) { return -v; }, tag("f", true)), {"f"}, -31}}) {
    // Every case runs with key 3 and values 1 and 30.
    auto r = I::runWhenMatched(c.t, 3, 1, 30);
    EXPECT_EQ(r.log, c.log);
    EXPECT_EQ(r.value.has_value(), c.value.has_value());
    if (r.value && c.value) {
      // Values are forced only when both the result and the expectation are present.
      EXPECT_EQ(r.value->force(), *c.value);
    }
  }
  // Missing: a combined tactic goes key by key in ascending order, each key's operands in
  // the order written.
  auto side = [](const char* name) {
    // The subtree function logs "whole", so a run that never passes a whole subtree leaves no
    // "whole" entry in the log.
    return I::WhenMissing<C, int, int>{
        [](const IntMap<int>& t) { return zelbase::record("whole", t); },
        [name](Key k, const zelbase::Lazy<int>& x) { return zelbase::record(name + str(k), I::OptCell<int>(x)); }};
  };
  // Combines two sides by adding their answers, so each key's value is doubled.
  auto both = zelbase::liftA2([](int p, int q) { return p + q; }, side("f"), side("g"));
  auto merged = MM::mergeA(both, MM::dropMissing(), MM::zipWithMatched([](Key, int x, int) { return x; }), a, b);
  // No "whole" appears: the combined tactic works key by key over -2 and -1, with f before g at
  // each key.
  EXPECT_EQ(merged.log, (Log{"f-2", "g-2", "f-1", "g-1"}));
  // -2 becomes 2 + 2 = 4 and -1 becomes 3 + 3 = 6, while the common key 3 keeps a's value 1.
  EXPECT_EQ(entries(merged.value), (E{{-2, 4}, {-1, 6}, {3, 1}}));
  auto composed = I::dot(side("f"), side("g"));
  // The composition runs g before f at each key, in ascending key order, including key 3, since
  // here the whole map is treated as missing.
  EXPECT_EQ(composed.missingSubtree(a).log, (Log{"g-2", "f-2", "g-1", "f-1", "g3", "f3"}));
  // pure of 7 maps every key to 7, whatever its value.
  auto pureV = zelbase::pure<I::WhenMissingOf<zelbase::Identity, int>>(7);
  EXPECT_EQ(entries(pureV.missingSubtree(mk({{1, 0}, {5, 0}, {9, 0}})).value), (E{{1, 7}, {5, 7}, {9, 7}}));
  EXPECT_EQ(pureV.missingKey(4, 0).value->force(), 7);
  // replace swaps each value for 5 while keeping f's effects and keys.
  auto replaced = zelbase::replace(5, side("f"));
  EXPECT_EQ(entries(replaced.missingSubtree(b).value), (E{{3, 5}}));
}

TEST(IntMapTactics, MisplacedSubtreeResultsRaise) {
  // Every case below expects exactly this message.
  const std::string msg = "IntMap merge: a client function returned keys outside the subtree it was given";
  using C = zelbase::Identity;
  // Adds key 999999, which lies outside any subtree this test passes.
  I::WhenMissing<C, int, int> bad{[](const IntMap<int>& t) { return zelbase::IdentityV<IntMap<int>>{I::insert(999999, 0, t)}; },
                                  [](Key, const zelbase::Lazy<int>& x) { return zelbase::IdentityV<I::OptCell<int>>{x}; }};
  auto keep = MM::preserveMissing();
  auto zip = MM::zipWithMatched([](Key, int x, int) { return x; });
  IntMap<int> a = mk({{1, 1}, {2, 2}});
  // {1,2} and {64} share no prefix, so each map reaches its side's subtree tactic whole, and the
  // added key is caught.
  EXPECT_EQ(messageOf([&] { (void)MM::merge(bad, keep, zip, a, mk({{64, 0}})); }), msg);
  EXPECT_EQ(messageOf([&] { (void)MM::merge(keep, bad, zip, mk({{64, 0}}), a); }), msg);
  // With an empty second map, the whole first map is passed and its result is still checked.
  EXPECT_EQ(messageOf([&] { (void)MM::merge(bad, keep, zip, a, IntMap<int>()); }), msg);
  I::WhenMissing<zelbase::Maybe, int, int> badA{
      [](const IntMap<int>& t) { return std::optional<IntMap<int>>(I::insert(-999999, 0, t)); },
      [](Key, const zelbase::Lazy<int>& x) { return std::optional<I::OptCell<int>>(x); }};
  // The check also applies under mergeA in the Maybe context.
  EXPECT_EQ(messageOf([&] { (void)MM::mergeA(badA, keep, zip, a, mk({{64, 0}})); }), msg);
  // A tactic that returns part of its subtree passes.
  I::WhenMissing<C, int, int> half{[](const IntMap<int>& t) { return zelbase::IdentityV<IntMap<int>>{I::deleteMin(t)}; },
                                   [](Key, const zelbase::Lazy<int>& x) { return zelbase::IdentityV<I::OptCell<int>>{x}; }};
  // deleteMin removes key 1, a result inside the subtree, so the merge gives {2, 64}.
  EXPECT_EQ(entries(MM::merge(half, keep, zip, a, mk({{64, 0}}))), (E{{2, 2}, {64, 0}}));
}

}  // namespace
