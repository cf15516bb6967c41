// Mapping, selecting and re-keying: random maps against std::map, the edge cases of each
// family, sharing of unchanged subtrees, and the order of client calls.

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "TestSupport.hpp"
#include "zelbase/Either.hpp"
#include "vorel/Data/Map/Internal.hpp"
#include "vorel/Data/Map/Internal/Debug.hpp"
#include "vorel/Data/Map/Strict/Internal.hpp"

namespace {

namespace MI = vorel::Data::Map::Internal;
namespace MS = vorel::Data::Map::Strict::Internal;
namespace D = vorel::Data::Map::Internal::Debug;
using maptest::entries;
using maptest::IntOrd;
using maptest::keys;
using M = maptest::IM;
using Pairs = std::vector<std::pair<int, int>>;
using Model = std::map<int, int>;

M sevenMapping() { return MI::fromList<int, int, IntOrd>(Pairs{{1, 10}, {2, 20}, {3, 30}, {4, 40}, {5, 50}, {6, 60}, {7, 70}}); }

TEST(MapMapping, RandomMapsAgainstStdMap) {
  const unsigned seed = 77;
  std::mt19937 rng(seed);
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE("seed " + std::to_string(seed) + " round " + std::to_string(round));
    Model model;
    for (int i = static_cast<int>(rng() % 50); i > 0; --i) model[static_cast<int>(rng() % 100)] = static_cast<int>(rng() % 1000);
    const M m = MI::fromList<int, int, IntOrd>(maptest::entries(model));
    const int cut = static_cast<int>(rng() % 110) - 5;
    const int div = 1 + static_cast<int>(rng() % 7);
    auto pred = [div](int k, int v) { return (k + v) % div == 0; };
    Model kept, dropped, halved, mapped, maybe, lefts, rights, below, above, rekeyed, rekeyedSum, shifted;
    for (auto [k, v] : model) {
      (pred(k, v) ? kept : dropped)[k] = v;
      mapped[k] = v * 3 + k;
      if (v % div) maybe[k] = v / div;
      (v % 2 ? lefts : rights)[k] = v + 1;
      (k < cut ? below : above)[k] = v;
      rekeyed[k / div] = v;  // the greatest old key wins
      rekeyedSum[k / div] += v;
      shifted[k * 2 + 1] = v;
    }
    auto check = [](const M& got, const Model& want) {
      ASSERT_TRUE(D::valid(got));
      ASSERT_EQ(entries(got), maptest::entries(want));
    };
    check(MI::filterWithKey(pred, m), kept);
    check(MI::filter([div](int v) { return v % div == 0; }, m),
          [&] { Model r; for (auto [k, v] : model) if (v % div == 0) r[k] = v; return r; }());
    auto [pin, pout] = MI::partitionWithKey(pred, m);
    check(pin, kept);
    check(pout, dropped);
    check(MI::mapWithKey([](int k, int v) { return v * 3 + k; }, m), mapped);
    check(MS::mapWithKey([](int k, int v) { return v * 3 + k; }, m), mapped);
    auto mm = [div](int v) { return v % div ? std::optional<int>(v / div) : std::nullopt; };
    check(MI::mapMaybe(mm, m), maybe);
    check(MS::mapMaybe(mm, m), maybe);
    auto side = [](int v) { return v % 2 ? zelbase::Either<int, int>(zelbase::Left(v + 1)) : zelbase::Either<int, int>(zelbase::Right(v + 1)); };
    for (auto [l, r] : {MI::mapEither(side, m), MS::mapEither(side, m)}) {
      check(l, lefts);
      check(r, rights);
    }
    auto [sb, sa] = MI::spanAntitone([cut](int k) { return k < cut; }, m);
    check(sb, below);
    check(sa, above);
    check(MI::takeWhileAntitone([cut](int k) { return k < cut; }, m), below);
    check(MI::dropWhileAntitone([cut](int k) { return k < cut; }, m), above);
    check(MI::mapKeys<IntOrd>([div](int k) { return k / div; }, m), rekeyed);
    check(MI::mapKeysWith<IntOrd>([](int a, int b) { return a + b; }, [div](int k) { return k / div; }, m), rekeyedSum);
    check(MS::mapKeysWith<IntOrd>([](int a, int b) { return a + b; }, [div](int k) { return k / div; }, m), rekeyedSum);
    check(MI::mapKeysMonotonic<IntOrd>([](int k) { return k * 2 + 1; }, m), shifted);
    int total = 0;
    for (auto [k, v] : model) total += v;
    auto [acc, am] = MI::mapAccum([](int a, int v) { return std::pair<int, int>(a + v, a); }, 0, m);
    ASSERT_EQ(acc, total);
    int run = 0;
    for (auto [k, v] : model) {
      ASSERT_EQ(MI::find(k, am), run);
      run += v;
    }
  }
}

TEST(MapMapping, EdgeCasesOfTheFamilies) {
  const M m = sevenMapping();
  // A filter or partition that keeps everything returns the map itself.
  EXPECT_TRUE(MI::filter([](int) { return true; }, m).same(m));
  auto [all, none] = MI::partition([](int) { return true; }, m);
  EXPECT_TRUE(all.same(m));
  EXPECT_TRUE(none.isTip());
  auto [none2, all2] = MI::partition([](int) { return false; }, m);
  EXPECT_TRUE(none2.isTip());
  EXPECT_TRUE(all2.same(m));
  // Keeping a whole subtree keeps that subtree itself.
  auto [lo, hi] = MI::partitionWithKey([](int k, int) { return k != 6; }, m);
  EXPECT_TRUE(lo.left().same(m.left()));
  EXPECT_EQ(keys(hi), (std::vector<int>{6}));
  // mapMaybe giving nothing, mapEither giving only Left.
  EXPECT_TRUE(MI::mapMaybe([](int) { return std::optional<int>(); }, m).isTip());
  auto [ls, rs] = MI::mapEither([](int v) { return zelbase::Either<int, std::string>(zelbase::Left(v)); }, m);
  EXPECT_EQ(ls, m);
  EXPECT_FALSE(ls.same(m));
  EXPECT_TRUE(rs.isTip());
  // The antitone cuts at the extremes.
  auto [e, rest] = MI::spanAntitone([](int) { return false; }, m);
  EXPECT_TRUE(e.isTip());
  EXPECT_EQ(rest, m);
  EXPECT_TRUE(MI::dropWhileAntitone([](int) { return true; }, m).isTip());
  EXPECT_EQ(MI::takeWhileAntitone([](int) { return true; }, m), m);
  // One descent: the predicate is called once per visited node.
  int calls = 0;
  (void)MI::takeWhileAntitone([&calls](int k) { ++calls; return k < 3; }, m);
  EXPECT_EQ(calls, 3);
  // mapKeys sending every key to one value keeps the greatest old key's value; mapKeysWith
  // combines from the greatest old key down: c x3 (c x2 x1).
  auto one = MI::mapKeys([](int) { return 0; }, MI::take(3, m));
  EXPECT_EQ(MI::find(0, one), 30);
  auto comb = MI::mapKeysWith([](int a, int b) { return a * 1000 + b; }, [](int) { return 0; }, MI::take(3, m));
  EXPECT_EQ(MI::find(0, comb), 30 * 1000 + (20 * 1000 + 10));
  // The lazy mapKeysWith defers its combining function; the strict one applies it.
  int c = 0;
  auto lazyC = MI::mapKeysWith([&c](int a, int b) { ++c; return a + b; }, [](int) { return 0; }, m);
  EXPECT_EQ(c, 0);
  EXPECT_EQ(MI::find(0, lazyC), 280);
  EXPECT_EQ(c, 6);
  // mapKeysMonotonic with a decreasing function is not checked.
  auto down = MI::mapKeysMonotonic<IntOrd>([](int k) { return -k; }, m);
  EXPECT_FALSE(D::valid(down));
  EXPECT_EQ(down.key(), -4);
  // Shape-keeping operations rebuild with the same shape and key objects.
  auto mapped = MI::map([](int v) { return v + 1; }, m);
  EXPECT_EQ(D::showTreeWith([](int k, const zelbase::Lazy<int>&) { return std::to_string(k); }, true, false, mapped),
            D::showTreeWith([](int k, const zelbase::Lazy<int>&) { return std::to_string(k); }, true, false, m));
  // The accumulating maps on the empty map give the accumulator back.
  auto [a0, m0] = MI::mapAccumWithKey([](std::string s, int, int v) { return std::pair<std::string, int>(s, v); }, std::string("z"), M());
  EXPECT_EQ(a0, "z");
  EXPECT_TRUE(m0.isTip());
}

TEST(MapMapping, ClientCallOrder) {
  const M m = sevenMapping();
  std::vector<int> seen;
  // partition: node, then left subtree, then right subtree.
  (void)MI::partitionWithKey([&](int k, int) { seen.push_back(k); return k % 2 == 0; }, m);
  EXPECT_EQ(seen, (std::vector<int>{4, 2, 1, 3, 6, 5, 7}));
  // mapKeysMonotonic: node, left, right.
  seen.clear();
  (void)MI::mapKeysMonotonic([&](int k) { seen.push_back(k); return k; }, m);
  EXPECT_EQ(seen, (std::vector<int>{4, 2, 1, 3, 6, 5, 7}));
  // The first failing client call decides which error surfaces.
  auto failAt = [](int bad) {
    return [bad](int k, int) {
      if (k == bad) throw std::runtime_error(std::to_string(k));
      return true;
    };
  };
  auto which = [](auto&& run) {
    try {
      run();
    } catch (const std::runtime_error& e) {
      return std::string(e.what());
    }
    return std::string("none");
  };
  auto twoBad = [](int k, int) {
    if (k == 1 || k == 7) throw std::runtime_error(std::to_string(k));
    return true;
  };
  EXPECT_EQ(which([&] { (void)MI::filterWithKey(twoBad, m); }), "7");  // right subtree first
  EXPECT_EQ(which([&] { (void)MI::partitionWithKey(twoBad, m); }), "1");  // left subtree first
  EXPECT_EQ(which([&] { (void)MI::filterWithKey(failAt(4), m); }), "4");
}

}  // namespace
