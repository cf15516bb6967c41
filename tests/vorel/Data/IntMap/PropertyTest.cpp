// Integer maps against std::map<int64_t, int>: seeded random sequences of updates, with the
// trie invariants checked after every step, every query compared with the model, and every
// earlier version re-checked at the end (persistence).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "vorel/Data/IntMap.hpp"
#include "vorel/Data/IntMap/Strict.hpp"
#include "vorel/Data/IntSet/Internal.hpp"

#include "Check.hpp"

namespace {

namespace I = vorel::Data::IntMap::Internal;
namespace S = vorel::Data::IntMap::Strict;
namespace SetI = vorel::Data::IntSet::Internal;
using I::IntMap;
using I::Key;
using Model = std::map<Key, int>;
using intmap_test::checkTrie;
using intmap_test::entries;

// The far ends of the key range, used by kind 1: keys near them differ in the sign bit, so maps of
// those keys hold both signs.
constexpr Key kPropertyMin = std::numeric_limits<Key>::min();
constexpr Key kPropertyMax = std::numeric_limits<Key>::max();

// The model's pairs in ascending key order, the form that entries() of a map is compared against.
std::vector<std::pair<Key, int>> modelEntries(const Model& m) { return {m.begin(), m.end()}; }

// Keys from a few distributions: dense around 0 (both signs), near the extremes, sparse.
struct Keys {
  // The stream of keys depends only on the seed and kind; any kind above 2 gives raw 64-bit words.
  std::mt19937_64 rng;
  int kind;
  Key next() {
    switch (kind) {
      // Keys in -100..99, so repeats are frequent and both signs appear.
      case 0: return static_cast<Key>(rng() % 200) - 100;
      case 1: {
        const Key d = static_cast<Key>(rng() % 40);
        return (rng() & 1) ? kPropertyMin + d : kPropertyMax - d;
      }
      // Clusters of up to three keys that share all but their low bits; for example, draws of 5
      // and 2 give 5 * 64 + 2 = 322.
      case 2: return static_cast<Key>(rng() % 100000) * 64 + static_cast<Key>(rng() % 3);
      default: return static_cast<Key>(rng());
    }
  }
};

// Forces the lazy value so that the optional can be compared with a plain model pair; an absent
// entry stays nullopt.
std::optional<std::pair<Key, int>> opt(const std::optional<I::Entry<int>>& e) {
  if (!e) return std::nullopt;
  return std::pair<Key, int>(e->first, e->second.force());
}

// Draws six keys from the same stream the updates use, so these calls shift the keys of every
// later step; the sequence of steps depends on calling this every eighth step.
void compareQueries(const IntMap<int>& m, const Model& model, Keys& keys, const std::string& where) {
  for (int q = 0; q < 6; ++q) {
    const Key k = keys.next();
    auto it = model.find(k);
    auto got = I::lookup(k, m);
    ASSERT_EQ(got.has_value(), it != model.end()) << where << " key " << k;
    if (got) {
      ASSERT_EQ(got->force(), it->second) << where;
    }
    ASSERT_EQ(I::member(k, m), it != model.end()) << where;
    // Neighbours.
    auto ge = model.lower_bound(k);
    auto gt = model.upper_bound(k);
    auto expectGE = ge == model.end() ? std::nullopt : std::optional<std::pair<Key, int>>(*ge);
    auto expectGT = gt == model.end() ? std::nullopt : std::optional<std::pair<Key, int>>(*gt);
    // The greatest key below k comes before lower_bound, and the greatest key at or below k comes
    // before upper_bound; with model {2, 5} and k = 5, LT gives 2 and LE gives 5.
    auto expectLT = ge == model.begin() ? std::nullopt : std::optional<std::pair<Key, int>>(*std::prev(ge));
    auto expectLE = gt == model.begin() ? std::nullopt : std::optional<std::pair<Key, int>>(*std::prev(gt));
    ASSERT_EQ(opt(I::lookupGE(k, m)), expectGE) << where << " GE " << k;
    ASSERT_EQ(opt(I::lookupGT(k, m)), expectGT) << where << " GT " << k;
    ASSERT_EQ(opt(I::lookupLT(k, m)), expectLT) << where << " LT " << k;
    ASSERT_EQ(opt(I::lookupLE(k, m)), expectLE) << where << " LE " << k;
    // Splits.
    auto [lt, v, gtm] = I::splitLookup(k, m);
    ASSERT_EQ(checkTrie(lt), "") << where;
    ASSERT_EQ(checkTrie(gtm), "") << where;
    ASSERT_EQ(entries(lt), (std::vector<std::pair<Key, int>>(model.begin(), ge))) << where;
    ASSERT_EQ(entries(gtm), (std::vector<std::pair<Key, int>>(gt, model.end()))) << where;
    ASSERT_EQ(v.has_value(), it != model.end());
    // The predicate holds for every key below k and then never again, so spanAntitone's taken part
    // must equal lt and its dropped part must have the size of the range from ge to the end.
    auto cut = [k](Key x) { return x < k; };
    auto [tw, dw] = I::spanAntitone(cut, m);
    ASSERT_EQ(entries(tw), entries(lt)) << where;
    ASSERT_EQ(I::size(dw), static_cast<std::int64_t>(std::distance(ge, model.end()))) << where;
  }
  using P = std::optional<std::pair<Key, int>>;
  // On an empty model both ends are nullopt, and lookupMin and lookupMax must give nothing.
  const P lo = model.empty() ? P() : P(*model.begin());
  const P hi = model.empty() ? P() : P(*model.rbegin());
  ASSERT_EQ(opt(I::lookupMin(m)), lo);
  ASSERT_EQ(opt(I::lookupMax(m)), hi);
}

TEST(IntMapProperty, RandomUpdatesAgainstStdMap) {
  for (int kind = 0; kind < 4; ++kind) {
    const std::uint64_t seed = 0x1d3a5u + static_cast<std::uint64_t>(kind) * 7919u;
    SCOPED_TRACE("seed " + std::to_string(seed) + " kind " + std::to_string(kind));
    Keys keys{std::mt19937_64(seed), kind};
    // A generator separate from keys draws the values, the operations and the strict choice.
    std::mt19937_64 rng(seed ^ 0xabcdefu);
    IntMap<int> m;
    Model model;
    std::vector<std::pair<IntMap<int>, Model>> versions;
    for (int step = 0; step < 1000; ++step) {
      const Key k = keys.next();
      const int x = static_cast<int>(rng() % 1000);
      // Twelve cases: cases 0 to 2 insert, so a quarter of the steps grow the map, and the default
      // branch is reached only for 11.
      const int op = static_cast<int>(rng() % 12);
      // Picks the Strict or the Internal form where both exist; the model update is the same for
      // either.
      const bool strict = (rng() & 1) != 0;
      switch (op) {
        case 0:
        case 1:
        case 2:
          m = strict ? S::insert(k, x, m) : I::insert(k, x, m);
          model[k] = x;
          break;
        case 3: {
          // The model keeps new minus old, which checks that the combining function receives the
          // new value first: with old 300 and x 100 the result is -200.
          auto f = [](int a, int b) { return a - b; };
          m = strict ? S::insertWith(f, k, x, m) : I::insertWith(f, k, x, m);
          auto it = model.find(k);
          if (it == model.end()) model[k] = x;
          else
            it->second = x - it->second;
          break;
        }
        case 4:
          // Delete a present key half of the time.
          if (!model.empty() && (rng() & 1)) {
            auto it = model.begin();
            std::advance(it, static_cast<long>(rng() % model.size()));
            m = I::delete_(it->first, m);
            model.erase(it);
          } else {
            m = I::delete_(k, m);
            model.erase(k);
          }
          break;
        case 5: {
          // For negative keys, k % 7 is negative in C++; k = -10 adds -3, and the model uses the
          // same expression.
          auto f = [](Key kk, int a) { return a + static_cast<int>(kk % 7); };
          m = strict ? S::adjustWithKey(f, k, m) : I::adjustWithKey(f, k, m);
          if (auto it = model.find(k); it != model.end()) it->second += static_cast<int>(k % 7);
          break;
        }
        case 6: {
          // Odd values are removed and even ones halved: 6 becomes 3, and 3 is then removed.
          auto f = [](int a) { return a % 2 ? std::optional<int>() : std::optional<int>(a / 2); };
          Key key = k;
          if (!model.empty() && (rng() & 1)) key = std::next(model.begin(), static_cast<long>(rng() % model.size()))->first;
          m = strict ? S::update(f, key, m) : I::update(f, key, m);
          if (auto it = model.find(key); it != model.end()) {
            if (it->second % 2) model.erase(it);
            else
              it->second /= 2;
          }
          break;
        }
        case 7: {
          // An absent key gets x; a present value above 500 is deleted; any other value goes up by
          // one.
          auto f = [x](std::optional<int> o) { return o ? (*o > 500 ? std::optional<int>() : std::optional<int>(*o + 1)) : std::optional<int>(x); };
          m = strict ? S::alter(f, k, m) : I::alter(f, k, m);
          auto it = model.find(k);
          if (it == model.end()) model[k] = x;
          else if (it->second > 500)
            model.erase(it);
          else
            it->second += 1;
          break;
        }
        case 8:
          if (!model.empty()) {
            m = I::deleteMin(m);
            model.erase(model.begin());
          }
          break;
        case 9:
          if (!model.empty()) {
            // updateMax with +1 never removes an entry, and deleteMax on a non-empty map removes
            // one, so comparing sizes afterwards tells the model which of the two happened.
            m = (rng() & 1) ? I::updateMax([](int a) { return std::optional<int>(a + 1); }, m)
                            : I::deleteMax(m);
            auto last = std::prev(model.end());
            if (I::size(m) == static_cast<std::int64_t>(model.size())) last->second += 1;
            else
              model.erase(last);
          }
          break;
        case 10: {
          // Negative operands give negative remainders here too, and the model applies the same
          // predicate.
          auto p = [](Key kk, int a) { return (kk ^ a) % 3 != 0; };
          m = I::filterWithKey(p, m);
          std::erase_if(model, [&](const auto& e) { return !p(e.first, e.second); });
          break;
        }
        default: {
          // Restrict to, or remove, a random set of keys.
          std::vector<Key> ks;
          for (int i = 0; i < 20; ++i) ks.push_back(keys.next());
          for (const auto& e : model)
            if (rng() % 3 == 0) ks.push_back(e.first);
          // About twenty random keys plus roughly a third of the present keys, so the set holds
          // both present and absent keys; in mirrors it for the model.
          SetI::IntSet set = SetI::fromList(ks);
          std::set<Key> in(ks.begin(), ks.end());
          if (rng() & 1) {
            m = I::withoutKeys(m, set);
            std::erase_if(model, [&](const auto& e) { return in.count(e.first) != 0; });
          } else {
            m = I::restrictKeys(m, set);
            std::erase_if(model, [&](const auto& e) { return in.count(e.first) == 0; });
          }
          break;
        }
      }
      const std::string where = "step " + std::to_string(step) + " op " + std::to_string(op);
      // checkTrie returns an empty string when the trie invariants hold, and they are checked
      // after every step.
      ASSERT_EQ(checkTrie(m), "") << where;
      ASSERT_EQ(entries(m), modelEntries(model)) << where;
      ASSERT_EQ(I::size(m), static_cast<std::int64_t>(model.size())) << where;
      if (step % 8 == 0) compareQueries(m, model, keys, where);
      // Each step's map is kept with a copy of its model and re-checked after all steps, so any
      // later update that changed an earlier map would show.
      versions.emplace_back(m, model);
    }
    for (std::size_t i = 0; i < versions.size(); ++i) {
      ASSERT_EQ(checkTrie(versions[i].first), "") << "version " << i;
      ASSERT_EQ(entries(versions[i].first), modelEntries(versions[i].second)) << "version " << i;
    }
  }
}

// Updates of a map passed by rvalue change the nodes nobody else holds in place; versions
// kept by the test share nodes with the one being updated and must never change.
TEST(IntMapProperty, InPlaceUpdatesKeepSharedVersions) {
  for (int kind = 0; kind < 4; ++kind) {
    SCOPED_TRACE("kind " + std::to_string(kind));
    Keys keys{std::mt19937_64(static_cast<std::uint64_t>(40 + kind)), kind};
    std::mt19937_64 rng(static_cast<std::uint64_t>(kind));
    IntMap<int> m;
    Model model;
    std::vector<std::pair<IntMap<int>, Model>> kept;
    for (int step = 0; step < 2000; ++step) {
      const Key k = keys.next();
      const int x = static_cast<int>(rng() % 1000);
      // Half the steps delete, and a quarter insert with each form; every call takes m by rvalue,
      // so nodes that only m holds may be changed in place.
      switch (rng() % 4) {
        case 0:
          m = I::insert(k, x, std::move(m));
          model[k] = x;
          break;
        case 1:
          m = S::insert(k, x, std::move(m));
          model[k] = x;
          break;
        default:
          m = I::delete_(k, std::move(m));
          model.erase(k);
          break;
      }
      // About one step in forty keeps a copy; it shares nodes with m, so the in-place updates that
      // follow must copy those nodes instead of changing them.
      if (rng() % 40 == 0) kept.emplace_back(m, model);
      // The full comparison runs only every 101st step, and once more after the loop.
      if (step % 101 == 0) {
        ASSERT_EQ(checkTrie(m), "") << "step " << step;
        ASSERT_EQ(entries(m), modelEntries(model)) << "step " << step;
      }
    }
    ASSERT_EQ(checkTrie(m), "");
    EXPECT_EQ(entries(m), modelEntries(model));
    for (const auto& [old, om] : kept) {
      ASSERT_EQ(checkTrie(old), "");
      EXPECT_EQ(entries(old), modelEntries(om));
    }
  }
  // A deferred value stored in place stays deferred; a shared map is copied, not changed.
  const IntMap<int> a = I::fromList<int>({{1, 10}, {2, 20}});
  IntMap<int> b = a;
  b = I::insert(2, intmap_test::boom(), std::move(b));
  b = I::delete_(1, std::move(b));
  // a must still show 20 at key 2, so the insert into b did not reach the node that a shares.
  EXPECT_EQ(entries(a), (std::vector<std::pair<Key, int>>{{1, 10}, {2, 20}}));
  // The size is taken without forcing the stored value.
  ASSERT_EQ(I::size(b), 1);
  IntMap<int> c = I::fromList<int>({{5, 1}});
  c = I::insert(5, intmap_test::boom(), std::move(c));
  EXPECT_ANY_THROW((void)I::lookup(5, c)->force());
}

TEST(IntMapProperty, BuildersAndBridgesAgreeWithTheModel) {
  for (int kind = 0; kind < 4; ++kind) {
    const std::uint64_t seed = 0x5eedu + static_cast<std::uint64_t>(kind);
    SCOPED_TRACE("seed " + std::to_string(seed) + " kind " + std::to_string(kind));
    Keys keys{std::mt19937_64(seed), kind};
    std::mt19937_64 rng(seed);
    for (int round = 0; round < 30; ++round) {
      std::vector<std::pair<Key, int>> xs;
      // n ranges over 0..119, so empty lists are built too.
      const int n = static_cast<int>(rng() % 120);
      for (int i = 0; i < n; ++i) xs.emplace_back(keys.next(), static_cast<int>(rng() % 100));
      Model model;
      for (const auto& [k, v] : xs) model[k] = v;
      IntMap<int> m = I::fromList(xs);
      ASSERT_EQ(checkTrie(m), "");
      ASSERT_EQ(entries(m), modelEntries(model));
      // fromListWith combines new with old.
      Model sums;
      // Mirrors fromListWith: each later value minus the running result for its key.
      for (const auto& [k, v] : xs) sums[k] = sums.count(k) ? v - sums[k] : v;
      ASSERT_EQ(entries(I::fromListWith([](int a, int b) { return a - b; }, xs)), modelEntries(sums));
      // The ordered builders on the sorted list (stable, so equal keys keep list order),
      // ascending and descending, give the same trie as fromList.
      auto sorted = xs;
      // A stable sort keeps equal keys in list order, so the last value for each key stays last,
      // as in fromList.
      std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
      for (const auto& built : {I::fromAscList(sorted), S::fromAscList(sorted)}) {
        ASSERT_EQ(checkTrie(built), "");
        // showTree compares the shape of the trie, not only its entries.
        ASSERT_EQ(I::showTree(built), I::showTree(m));
      }
      ASSERT_EQ(entries(I::fromAscListWith([](int a, int b) { return a - b; }, sorted)), modelEntries(sums));
      auto distinct = modelEntries(model);
      ASSERT_EQ(I::showTree(I::fromDistinctAscList(distinct)), I::showTree(m));
      std::reverse(distinct.begin(), distinct.end());
      // The reversed, descending list must still give the same trie.
      ASSERT_EQ(I::showTree(I::fromDistinctAscList(distinct)), I::showTree(m));
      // The unordered list given to the ordered builders still gives a sound map.
      IntMap<int> rough = I::fromAscList(xs);
      ASSERT_EQ(checkTrie(rough), "");
      ASSERT_EQ(entries(rough), modelEntries(model));
      // Key sets and maps from sets.
      SetI::IntSet ks = I::keysSet(m);
      std::vector<Key> modelKeys;
      for (const auto& e : model) modelKeys.push_back(e.first);
      ASSERT_EQ(SetI::toAscList(ks), modelKeys);
      IntMap<Key> fs = S::fromSet([](Key k) { return k / 3; }, ks);
      ASSERT_EQ(checkTrie(fs), "");
      // Mapping every value to 0 leaves only keys and shape, so the map built from the key set
      // must have the same trie as m.
      ASSERT_EQ(I::showTree(I::map([](Key) { return 0; }, fs)), I::showTree(I::map([](int) { return 0; }, m)));
      // Submaps, disjointness and equality against the model.
      IntMap<int> half = I::filterWithKey([](Key k, int) { return k % 2 == 0; }, m);
      ASSERT_TRUE(I::isSubmapOf(half, m));
      // half is a proper submap exactly when the filter removed at least one key.
      ASSERT_EQ(I::isProperSubmapOf(half, m), I::size(half) < I::size(m));
      IntMap<int> other = I::filterWithKey([](Key k, int) { return k % 2 != 0; }, m);
      ASSERT_TRUE(I::disjoint(half, other));
      // half shares every one of its keys with m, so the two are disjoint only when half is empty.
      ASSERT_EQ(I::disjoint(half, m), I::null(half));
      // Equality with the map built from the stable-sorted list, where the last value for each key
      // wins as in m.
      ASSERT_TRUE(I::fromList(sorted) == m);
    }
  }
}

}  // namespace
