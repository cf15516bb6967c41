// The merge tactics built from the context instances (pure, liftA2, bind, replace, dot) run
// through both maps: the ordered and the integer map share one definition of them, so one
// table of combined tactics must give the model's answer through each map's own walk.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "zelbase/Functor.hpp"
#include "vorel/Data/IntMap.hpp"
#include "vorel/Data/IntMap/Merge/Lazy.hpp"
#include "vorel/Data/Map.hpp"
#include "vorel/Data/Map/Merge/Lazy.hpp"

namespace {

namespace MI = vorel::Data::Map::Internal;
namespace MML = vorel::Data::Map::Merge::Lazy;
namespace II = vorel::Data::IntMap::Internal;
namespace IML = vorel::Data::IntMap::Merge::Lazy;
using Id = zelbase::Identity;
using bothModel = std::map<std::int64_t, int>;

// One combined tactic for the keys of the first map only, written once as a function of
// the map's tactic types, with its model answer per key.
struct BothMapsCase {
  std::string name;
  std::function<std::optional<int>(std::int64_t, int)> model;
};

// The combined tactic of case i, for a map whose keep/map/filter recipes are given.
template <class Tag, class Keep, class MapR, class Filter>
auto bothCombined(int i, Keep keep, MapR mapped, Filter filter) {
  using A = zelbase::Applicative<Tag>;
  using M = zelbase::Monad<Tag>;
  switch (i) {
    case 0: return A::pure(7);
    case 1: return A::liftA2([](int a, int b) { return a * 100 + b; }, keep, mapped);
    case 2: return M::bind(filter, [mapped](int a) { return zelbase::Functor<Tag>::fmap([a](int b) { return a - b; }, mapped); });
    case 3: return zelbase::Functor<Tag>::replace(5, filter);
    case 4: return A::then(filter, mapped);
    default: return A::before(mapped, filter);
  }
}

const std::vector<BothMapsCase>& bothCases() {
  static const std::vector<BothMapsCase> cases = {
      {"pure", [](std::int64_t, int) { return std::optional<int>(7); }},
      {"liftA2", [](std::int64_t k, int v) { return std::optional<int>(v * 100 + (v + static_cast<int>(k))); }},
      {"bind", [](std::int64_t k, int v) { return v % 2 == 0 ? std::optional<int>(v - (v + static_cast<int>(k))) : std::nullopt; }},
      {"replace", [](std::int64_t, int v) { return v % 2 == 0 ? std::optional<int>(5) : std::nullopt; }},
      {"then", [](std::int64_t k, int v) { return v % 2 == 0 ? std::optional<int>(v + static_cast<int>(k)) : std::nullopt; }},
      {"before", [](std::int64_t k, int v) { return v % 2 == 0 ? std::optional<int>(v + static_cast<int>(k)) : std::nullopt; }},
  };
  return cases;
}

// The model merge: the combined tactic for keys of a only, the second map's value for keys
// in both, keys of b only dropped.
bothModel bothExpected(const BothMapsCase& c, const bothModel& a, const bothModel& b) {
  bothModel r;
  for (const auto& [k, v] : a) {
    auto it = b.find(k);
    if (it != b.end()) {
      r[k] = it->second;
    } else if (auto o = c.model(k, v)) {
      r[k] = *o;
    }
  }
  return r;
}

TEST(MergeTacticsBothMaps, CombinedTacticsAgreeWithTheModelThroughBothWalks) {
  std::mt19937 gen(20240611);
  std::uniform_int_distribution<int> key(-40, 40);
  std::uniform_int_distribution<int> val(-9, 9);
  using O = zelbase::Ord<int>;
  using MTag = MI::WhenMissingOf<Id, int, int, O>;
  using ITag = II::WhenMissingOf<Id, int>;
  for (int round = 0; round < 40; ++round) {
    bothModel a, b;
    for (int i = 0; i < 30; ++i) a[key(gen)] = val(gen);
    for (int i = 0; i < 20; ++i) b[key(gen)] = val(gen);
    std::vector<std::pair<int, int>> ae, be;
    std::vector<std::pair<II::Key, int>> aie, bie;
    for (const auto& [k, v] : a) ae.emplace_back(static_cast<int>(k), v), aie.emplace_back(k, v);
    for (const auto& [k, v] : b) be.emplace_back(static_cast<int>(k), v), bie.emplace_back(k, v);
    auto ma = MI::fromList(ae);
    auto mb = MI::fromList(be);
    auto ia = II::fromList(aie);
    auto ib = II::fromList(bie);
    for (std::size_t i = 0; i < bothCases().size(); ++i) {
      const BothMapsCase& c = bothCases()[i];
      bothModel want = bothExpected(c, a, b);
      auto mt = bothCombined<MTag>(static_cast<int>(i), MML::preserveMissing().make<Id, int, int, O>(),
                                   MML::mapMissing([](int k, int v) { return v + k; }).make<Id, int, int, O>(),
                                   MML::filterMissing([](int, int v) { return v % 2 == 0; }).make<Id, int, int, O>());
      auto it = bothCombined<ITag>(static_cast<int>(i), IML::preserveMissing().make<Id, int>(),
                                   IML::mapMissing([](II::Key k, int v) { return v + static_cast<int>(k); }).make<Id, int>(),
                                   IML::filterMissing([](II::Key, int v) { return v % 2 == 0; }).make<Id, int>());
      auto second = [](const auto&, int, int y) { return y; };
      bothModel gotMap, gotInt;
      for (const auto& [k, v] : MML::merge(mt, MML::dropMissing(), MML::zipWithMatched(second), ma, mb)) gotMap[k] = v;
      for (const auto& [k, v] : IML::merge(it, IML::dropMissing(), IML::zipWithMatched(second), ia, ib)) gotInt[k] = v;
      EXPECT_EQ(gotMap, want) << c.name << " (ordered map), round " << round;
      EXPECT_EQ(gotInt, want) << c.name << " (integer map), round " << round;
    }
  }
}

// The composition of two tactics for keys of one map only, through each map.
TEST(MergeTacticsBothMaps, DotComposesInTheSameOrderThroughBothMaps) {
  using O = zelbase::Ord<int>;
  auto mf = MML::mapMaybeMissing([](int, int v) { return v > 0 ? std::optional<int>(v * 2) : std::nullopt; }).make<Id, int, int, O>();
  auto mg = MML::mapMissing([](int k, int v) { return v - k; }).make<Id, int, int, O>();
  auto jf = IML::mapMaybeMissing([](II::Key, int v) { return v > 0 ? std::optional<int>(v * 2) : std::nullopt; }).make<Id, int>();
  auto jg = IML::mapMissing([](II::Key k, int v) { return v - static_cast<int>(k); }).make<Id, int>();
  auto first = [](const auto&, int x, int) { return x; };
  auto m = MML::merge(MML::dot(mf, mg), MML::dropMissing(), MML::zipWithMatched(first),
                      MI::fromList(std::vector<std::pair<int, int>>{{1, 5}, {2, 1}, {3, 9}, {-4, 0}}), MI::Map<int, int>());
  auto j = IML::merge(IML::dot(jf, jg), IML::dropMissing(), IML::zipWithMatched(first),
                      II::fromList(std::vector<std::pair<II::Key, int>>{{1, 5}, {2, 1}, {3, 9}, {-4, 0}}), II::IntMap<int>());
  bothModel want{{1, 8}, {3, 12}, {-4, 8}};
  bothModel gotMap, gotInt;
  for (const auto& [k, v] : m) gotMap[k] = v;
  for (const auto& [k, v] : j) gotInt[k] = v;
  EXPECT_EQ(gotMap, want);
  EXPECT_EQ(gotInt, want);
}

}  // namespace
