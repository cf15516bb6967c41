// Deferred accumulators of the ordered map: the strict folds evaluate the initial value and
// every accumulator they produce; the deferring accumulating maps call the client only
// when a new value or an accumulator is demanded, once per entry; the value-strict ones
// run the whole walk at once and give their accumulator evaluated.

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "zelbase/Lazy.hpp"
#include "vorel/Data/Map.hpp"
#include "vorel/Data/Map/Strict.hpp"

namespace vorel_Data_Map_AccumulatorTest {

namespace ML = vorel::Data::Map;
namespace MS = vorel::Data::Map::Strict;
using M = ML::Map<int, int>;
using LI = zelbase::Lazy<int>;

M sample() { return ML::fromList<int, int>({{-5, 1}, {-1, 2}, {0, 3}, {7, 4}}); }

// The values in ascending key order, forced.
std::vector<int> values(const ML::Map<int, int>& m) {
  std::vector<int> out;
  for (const auto& c : ML::elems(m)) out.push_back(c.force());
  return out;
}
// The value stored at the given position (ascending), forced.
int valueAt(std::size_t i, const ML::Map<int, int>& m) { return ML::elems(m).at(i).force(); }

LI raising() {
  return LI::defer([]() -> int { throw std::runtime_error("initial"); });
}
// A deferred v that counts its evaluations.
LI counted(int v, int& evaluations) {
  return LI::defer([v, &evaluations] {
    ++evaluations;
    return v;
  });
}

// --- strict folds -------------------------------------------------------------------------

struct StrictFold {
  std::string name;
  // Folds m from z with a step that ignores its accumulator and gives the value.
  std::function<LI(LI, const M&)> ignoring;
  // Folds m from z with a step that records whether each accumulator it receives is
  // evaluated, and gives a fresh deferred sum counted in `evaluations`.
  std::function<LI(LI, const M&, std::vector<bool>&, int&)> recording;
};

std::vector<StrictFold> strictFolds() {
  using Seen = std::vector<bool>;
  return {
      {"foldl_", [](LI z, const M& m) { return ML::foldl_([](LI, int x) { return LI(x); }, z, m); },
       [](LI z, const M& m, Seen& seen, int& n) {
         return ML::foldl_([&](LI acc, int x) { seen.push_back(acc.isEvaluated()); return counted(acc.force() + x, n); }, z, m);
       }},
      {"foldr_", [](LI z, const M& m) { return ML::foldr_([](int x, LI) { return LI(x); }, z, m); },
       [](LI z, const M& m, Seen& seen, int& n) {
         return ML::foldr_([&](int x, LI acc) { seen.push_back(acc.isEvaluated()); return counted(acc.force() + x, n); }, z, m);
       }},
      {"foldlWithKey_", [](LI z, const M& m) { return ML::foldlWithKey_([](LI, int, int x) { return LI(x); }, z, m); },
       [](LI z, const M& m, Seen& seen, int& n) {
         return ML::foldlWithKey_(
             [&](LI acc, int, int x) { seen.push_back(acc.isEvaluated()); return counted(acc.force() + x, n); }, z, m);
       }},
      {"foldrWithKey_", [](LI z, const M& m) { return ML::foldrWithKey_([](int, int x, LI) { return LI(x); }, z, m); },
       [](LI z, const M& m, Seen& seen, int& n) {
         return ML::foldrWithKey_(
             [&](int, int x, LI acc) { seen.push_back(acc.isEvaluated()); return counted(acc.force() + x, n); }, z, m);
       }},
      {"Strict::foldl_", [](LI z, const M& m) { return MS::foldl_([](LI, int x) { return LI(x); }, z, m); },
       [](LI z, const M& m, Seen& seen, int& n) {
         return MS::foldl_([&](LI acc, int x) { seen.push_back(acc.isEvaluated()); return counted(acc.force() + x, n); }, z, m);
       }},
      {"Strict::foldrWithKey_", [](LI z, const M& m) { return MS::foldrWithKey_([](int, int x, LI) { return LI(x); }, z, m); },
       [](LI z, const M& m, Seen& seen, int& n) {
         return MS::foldrWithKey_(
             [&](int, int x, LI acc) { seen.push_back(acc.isEvaluated()); return counted(acc.force() + x, n); }, z, m);
       }},
  };
}

TEST(MapStrictFolds, EvaluateTheDeferredInitialValue) {
  for (const auto& f : strictFolds()) {
    SCOPED_TRACE(f.name);
    EXPECT_THROW((void)f.ignoring(raising(), sample()), std::runtime_error);
    EXPECT_THROW((void)f.ignoring(raising(), M()), std::runtime_error);
    int n = 0;
    LI r = f.ignoring(counted(9, n), M());
    EXPECT_EQ(n, 1);
    EXPECT_TRUE(r.isEvaluated());
  }
  // The deferring left fold returns the step's last result without the initial value.
  EXPECT_EQ(ML::foldl([](LI, int x) { return LI(x); }, raising(), sample()).force(), 4);
}

TEST(MapStrictFolds, EvaluateEveryAccumulatorWhenProduced) {
  for (const auto& f : strictFolds()) {
    SCOPED_TRACE(f.name);
    std::vector<bool> seen;
    int n = 0;
    int z = 0;
    LI r = f.recording(counted(100, z), sample(), seen, n);
    EXPECT_EQ(seen, std::vector<bool>(4, true));
    EXPECT_EQ(z, 1);
    EXPECT_EQ(n, 4);  // the last accumulator too, before the fold returns
    EXPECT_TRUE(r.isEvaluated());
    EXPECT_EQ(r.force(), 110);
  }
}

// --- accumulating maps ---------------------------------------------------------------------

using AccResult = std::pair<LI, ML::Map<int, int>>;

struct Accum {
  std::string name;
  bool descending;
  // Numbers the entries from z in visiting order; every client call is counted.
  std::function<AccResult(LI, const M&, int&)> run;
};

std::vector<Accum> deferringAccums() {
  return {
      {"mapAccum", false,
       [](LI z, const M& m, int& calls) {
         return ML::mapAccum([&](int acc, int) { ++calls; return std::pair<int, int>(acc + 1, acc); }, z, m);
       }},
      {"mapAccumWithKey", false,
       [](LI z, const M& m, int& calls) {
         return ML::mapAccumWithKey([&](int acc, int, int) { ++calls; return std::pair<int, int>(acc + 1, acc); }, z, m);
       }},
      {"mapAccumRWithKey", true,
       [](LI z, const M& m, int& calls) {
         return ML::mapAccumRWithKey([&](int acc, int, int) { ++calls; return std::pair<int, int>(acc + 1, acc); }, z, m);
       }},
      {"mapAccumWithKey, cells", false,
       [](LI z, const M& m, int& calls) {
         return ML::mapAccumWithKey(
             [&](LI acc, int, LI) {
               ++calls;
               return std::pair<LI, LI>(zelbase::lazyApply([](int a) { return a + 1; }, acc), acc);
             },
             z, m);
       }},
  };
}

TEST(MapAccum, DeferringAccumulationCallsTheClientOnlyOnDemand) {
  for (const auto& a : deferringAccums()) {
    SCOPED_TRACE(a.name);
    int calls = 0;
    AccResult r = a.run(LI(0), sample(), calls);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(ML::size(r.second), 4);
    EXPECT_EQ(ML::keys(r.second), (std::vector<int>{-5, -1, 0, 7}));
    EXPECT_EQ(calls, 0);
    // The value of the second entry visited needs the first two calls only.
    EXPECT_EQ(valueAt(a.descending ? 2 : 1, r.second), 1);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(r.first.force(), 4);
    EXPECT_EQ(calls, 4);
    EXPECT_EQ(values(r.second), a.descending ? (std::vector<int>{3, 2, 1, 0}) : (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(calls, 4);
  }
}

TEST(MapAccum, DeferringAccumulationLeavesAnUnusedInitialValueAlone) {
  // A callback that takes the accumulator as a cell and passes it on deferred: the new
  // values never need the initial value, the final accumulator does.
  int calls = 0;
  AccResult r = ML::mapAccum(
      [&](LI acc, LI x) {
        ++calls;
        return std::pair<LI, LI>(zelbase::lazyApply([](int a, int b) { return a + b; }, acc, x), x);
      },
      raising(), sample());
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(values(r.second), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(calls, 4);
  EXPECT_THROW((void)r.first.force(), std::runtime_error);
}

TEST(MapAccum, DeferredAccumulatorChainsAreForcedWithoutRecursion) {
  std::vector<std::pair<int, int>> xs;
  for (int i = 0; i < 100000; ++i) xs.emplace_back(i, 1);
  M big = ML::fromDistinctAscList(xs);
  AccResult r = ML::mapAccum([](int acc, int x) { return std::pair<int, int>(acc + x, acc); }, LI(0), big);
  EXPECT_EQ(r.first.force(), 100000);
}

TEST(MapAccum, ValueStrictAccumulationEvaluatesItsAccumulator) {
  int z = 0;
  auto e = MS::mapAccum([](int acc, int x) { return std::pair<int, int>(acc + x, x); }, counted(5, z), M());
  EXPECT_EQ(z, 1);
  EXPECT_TRUE(e.first.isEvaluated());
  EXPECT_EQ(e.first.force(), 5);
  EXPECT_THROW((void)MS::mapAccumWithKey([](int acc, int, int x) { return std::pair<int, int>(acc, x); }, raising(), M()),
               std::runtime_error);

  // Every call during the call; each new accumulator evaluated before the next entry.
  int calls = 0;
  int produced = 0;
  std::vector<bool> seen;
  auto r = MS::mapAccumRWithKey(
      [&](LI acc, int, int x) {
        ++calls;
        seen.push_back(acc.isEvaluated());
        return std::pair<LI, int>(counted(acc.force() + x, produced), x);
      },
      LI(0), sample());
  EXPECT_EQ(calls, 4);
  EXPECT_EQ(produced, 4);
  EXPECT_EQ(seen, std::vector<bool>(4, true));
  EXPECT_TRUE(r.first.isEvaluated());
  EXPECT_EQ(r.first.force(), 10);
}

}  // namespace vorel_Data_Map_AccumulatorTest
