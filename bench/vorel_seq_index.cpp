// One sequence index beside one ordered-map lookup, in one process, on the same random
// sequence of positions (the map's keys are 0 .. n-1, so a position is a key): the
// yardstick of the positional descent. The sequence is built by snoc (and, in one row, by
// fromList), the map by inserts in a random order.
//
// BM_IndexVsLookup alternates blocks of indexes and of lookups (which comes first flips
// from block to block) and reports the median time of each and the median of the per-pair
// ratios, so that a change of load on a shared machine touches both sides alike;
// BM_IndexVsLookupChained does the same with each position depending on the previous result.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

#include "Setup.hpp"
#include "vorel/Data/Map/Internal.hpp"
#include "vorel/Data/Sequence.hpp"

namespace {

namespace S = vorel::Data::Sequence::Internal;
namespace MI = vorel::Data::Map::Internal;
using Sq = S::Seq<int>;
using M = MI::Map<int, int>;

// More positions than the caches hold paths for, drawn before the timed loops.
constexpr std::size_t kDraws = std::size_t{1} << 20;

Sq bySnoc(std::int64_t n) {
  Sq s;
  for (std::int64_t i = 0; i < n; ++i) s = S::snoc(s, static_cast<int>(i));
  return s;
}
Sq byFromList(std::int64_t n) {
  std::vector<int> v(static_cast<std::size_t>(n));
  for (std::size_t i = 0; i < v.size(); ++i) v[i] = static_cast<int>(i);
  return S::fromList(v);
}
M byInserts(std::int64_t n) {
  M m;
  for (int k : bench::shuffledRange<int>(n, 7)) m = MI::insert(k, k, m);
  return m;
}
std::vector<int> draws(std::int64_t n) { return bench::randomBelow<int>(kDraws, static_cast<std::uint64_t>(n), 42); }

void BM_SeqIndex(benchmark::State& st) {
  const Sq s = bySnoc(st.range(0));
  const auto ps = draws(st.range(0));
  std::size_t k = 0;
  for (auto _ : st) benchmark::DoNotOptimize(S::index(s, ps[k++ & (kDraws - 1)]));
}
void BM_SeqIndexFromList(benchmark::State& st) {
  const Sq s = byFromList(st.range(0));
  const auto ps = draws(st.range(0));
  std::size_t k = 0;
  for (auto _ : st) benchmark::DoNotOptimize(S::index(s, ps[k++ & (kDraws - 1)]));
}
void BM_MapLookup(benchmark::State& st) {
  const M m = byInserts(st.range(0));
  const auto ps = draws(st.range(0));
  std::size_t k = 0;
  for (auto _ : st) benchmark::DoNotOptimize(MI::lookup(ps[k++ & (kDraws - 1)], m));
}

// Blocks of kBlock operations, alternating; the counters are nanoseconds per operation. With
// `chained`, each position depends on the previous result (the element at position p is p),
// so an operation cannot start before the one before it ends: the latency of one descent,
// where the plain form lets the processor overlap consecutive ones.
void indexVsLookup(benchmark::State& st, bool chained) {
  constexpr std::size_t kBlock = 4096;
  const Sq s = bySnoc(st.range(0));
  const M m = byInserts(st.range(0));
  const auto ps = draws(st.range(0));
  std::vector<double> seqNs, mapNs, ratios;
  std::size_t k = 0;
  bool seqFirst = true;
  using Clock = std::chrono::steady_clock;
  const auto n = static_cast<int>(st.range(0));
  auto seqBlock = [&](std::size_t from) {
    const auto t0 = Clock::now();
    if (chained) {
      int x = 0;
      for (std::size_t j = 0; j < kBlock; ++j) x = S::index(s, (ps[(from + j) & (kDraws - 1)] + x) % n);
      benchmark::DoNotOptimize(x);
    } else {
      for (std::size_t j = 0; j < kBlock; ++j) benchmark::DoNotOptimize(S::index(s, ps[(from + j) & (kDraws - 1)]));
    }
    return std::chrono::duration<double, std::nano>(Clock::now() - t0).count() / kBlock;
  };
  auto mapBlock = [&](std::size_t from) {
    const auto t0 = Clock::now();
    if (chained) {
      int x = 0;
      for (std::size_t j = 0; j < kBlock; ++j) {
        const auto f = MI::lookup((ps[(from + j) & (kDraws - 1)] + x) % n, m);
        x = f ? f->force() : 0;
      }
      benchmark::DoNotOptimize(x);
    } else {
      for (std::size_t j = 0; j < kBlock; ++j) benchmark::DoNotOptimize(MI::lookup(ps[(from + j) & (kDraws - 1)], m));
    }
    return std::chrono::duration<double, std::nano>(Clock::now() - t0).count() / kBlock;
  };
  for (auto _ : st) {
    double a, b;
    if (seqFirst) {
      a = seqBlock(k);
      b = mapBlock(k);
    } else {
      b = mapBlock(k);
      a = seqBlock(k);
    }
    seqFirst = !seqFirst;
    k += kBlock;
    seqNs.push_back(a);
    mapNs.push_back(b);
    ratios.push_back(a / b);
  }
  auto median = [](std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
  };
  st.counters["seq_ns"] = median(seqNs);
  st.counters["map_ns"] = median(mapNs);
  st.counters["ratio"] = median(ratios);
}

void BM_IndexVsLookup(benchmark::State& st) { indexVsLookup(st, false); }
void BM_IndexVsLookupChained(benchmark::State& st) { indexVsLookup(st, true); }

}  // namespace

BENCHMARK(BM_SeqIndex)->Apply(bench::pinnedSizes);
BENCHMARK(BM_SeqIndexFromList)->Apply(bench::pinnedSizes);
BENCHMARK(BM_MapLookup)->Apply(bench::pinnedSizes);
BENCHMARK(BM_IndexVsLookup)->Apply(bench::pinnedSizes)->Iterations(400);
BENCHMARK(BM_IndexVsLookupChained)->Apply(bench::pinnedSizes)->Iterations(400);

BENCHMARK_MAIN();
