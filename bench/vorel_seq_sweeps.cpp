// Whole-sequence sweeps at 10^6 elements: the stable and unstable sorts (by the element, by
// a comparison, by a key) beside std::stable_sort / std::sort on a std::vector (a copy
// sorted per iteration, as a sort of a persistent sequence leaves its input), zip, chunksOf
// and tails (built, and used whole).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "Setup.hpp"
#include "vorel/Data/Sequence.hpp"
#include "zelbase/Ord.hpp"

namespace {

namespace S = vorel::Data::Sequence::Internal;
using Sq = S::Seq<int>;

constexpr std::int64_t kN = 1'000'000;

// 10^6 draws below 10^6 with seed 42, so values repeat and every run sorts the same data.
std::vector<int> randomInts(std::int64_t n) { return bench::randomBelow<int>(static_cast<std::size_t>(n), 1'000'000, 42); }
// Built by snoc, so the sorts and sweeps start from the node layout that repeated snoc leaves.
Sq seqOf(const std::vector<int>& v) {
  Sq s;
  for (int x : v) s = S::snoc(s, x);
  return s;
}
const std::vector<int>& data() {
  static const std::vector<int> v = randomInts(kN);
  return v;
}
// Built from data(), so the sequence and the std::vector hold the same elements in the same order.
const Sq& seq() {
  static const Sq s = seqOf(data());
  return s;
}

// --- sorting ----------------------------------------------------------------------------

void BM_SeqSort(benchmark::State& st) {
  const Sq& s = seq();
  // sort returns a new sequence and leaves s unsorted, so every iteration sorts the same input.
  for (auto _ : st) benchmark::DoNotOptimize(S::sort(s));
}
void BM_SeqSortOn(benchmark::State& st) {
  const Sq& s = seq();
  // The key -x sorts in descending order, like the reversed comparison in BM_SeqSortBy.
  for (auto _ : st) benchmark::DoNotOptimize(S::sortOn([](int x) { return -x; }, s));
}
void BM_SeqSortBy(benchmark::State& st) {
  const Sq& s = seq();
  // The arguments are swapped, so the order is descending.
  auto cmp = [](int a, int b) { return zelbase::Ord<int>::compare(b, a); };
  for (auto _ : st) benchmark::DoNotOptimize(S::sortBy(cmp, s));
}
void BM_SeqUnstableSortOn(benchmark::State& st) {
  const Sq& s = seq();
  for (auto _ : st) benchmark::DoNotOptimize(S::unstableSortOn([](int x) { return -x; }, s));
}
void BM_SeqUnstableSort(benchmark::State& st) {
  const Sq& s = seq();
  for (auto _ : st) benchmark::DoNotOptimize(S::unstableSort(s));
}
void BM_VectorStableSort(benchmark::State& st) {
  const std::vector<int>& v = data();
  for (auto _ : st) {
    // The copy falls inside the timed region, matching a sort that leaves its input intact.
    std::vector<int> w = v;
    std::stable_sort(w.begin(), w.end());
    benchmark::DoNotOptimize(w.data());
  }
}
void BM_VectorSort(benchmark::State& st) {
  const std::vector<int>& v = data();
  for (auto _ : st) {
    std::vector<int> w = v;
    std::sort(w.begin(), w.end());
    benchmark::DoNotOptimize(w.data());
  }
}

// --- zip, chunksOf, tails -------------------------------------------------------------------

void BM_SeqZipBuild(benchmark::State& st) {
  const Sq& s = seq();
  for (auto _ : st) benchmark::DoNotOptimize(S::zip(s, s));
}
void BM_SeqZipWhole(benchmark::State& st) {
  const Sq& s = seq();
  for (auto _ : st) {
    std::int64_t t = 0;
    // Both sides are the same sequence, so a - b is 0 for every pair; the sum only forces a read
    // of each pair.
    for (const auto& [a, b] : S::zip(s, s)) t += a - b;
    benchmark::DoNotOptimize(t);
  }
}
void BM_VectorZip(benchmark::State& st) {
  const std::vector<int>& v = data();
  for (auto _ : st) {
    std::vector<std::pair<int, int>> z;
    z.reserve(v.size());
    for (std::size_t i = 0; i < v.size(); ++i) z.emplace_back(v[i], v[i]);
    benchmark::DoNotOptimize(z.data());
  }
}
void BM_SeqChunksOfBuild(benchmark::State& st) {
  const Sq& s = seq();
  // Chunks of 100 turn 10^6 elements into 10^4 chunks.
  for (auto _ : st) benchmark::DoNotOptimize(S::chunksOf(100, s));
}
void BM_SeqChunksOfWhole(benchmark::State& st) {
  const Sq& s = seq();
  for (auto _ : st) {
    std::int64_t t = 0;
    for (const Sq& c : S::chunksOf(100, s)) t += c.size();
    benchmark::DoNotOptimize(t);
  }
}
void BM_SeqTailsBuild(benchmark::State& st) {
  const Sq& s = seq();
  for (auto _ : st) benchmark::DoNotOptimize(S::tails(s));
}
void BM_SeqTailsAllLengths(benchmark::State& st) {
  const Sq& s = seq();
  for (auto _ : st) {
    std::int64_t t = 0;
    // t adds up the lengths of every suffix, which for 10^6 elements is on the order of 5·10^11,
    // too large for an int, so t is 64-bit.
    for (const Sq& x : S::tails(s)) t += x.size();
    benchmark::DoNotOptimize(t);
  }
}

// A sort of 10^6 takes a good part of a second, so a repetition is a single iteration: the
// warm-up keeps the first touch of fresh memory out of the measured ones.
BENCHMARK(BM_SeqSort)->Unit(benchmark::kMillisecond)->MinWarmUpTime(1.0);
BENCHMARK(BM_SeqSortBy)->Unit(benchmark::kMillisecond)->MinWarmUpTime(1.0);
BENCHMARK(BM_SeqSortOn)->Unit(benchmark::kMillisecond)->MinWarmUpTime(1.0);
BENCHMARK(BM_SeqUnstableSort)->Unit(benchmark::kMillisecond)->MinWarmUpTime(1.0);
BENCHMARK(BM_SeqUnstableSortOn)->Unit(benchmark::kMillisecond)->MinWarmUpTime(1.0);
BENCHMARK(BM_VectorStableSort)->Unit(benchmark::kMillisecond)->MinWarmUpTime(1.0);
BENCHMARK(BM_VectorSort)->Unit(benchmark::kMillisecond)->MinWarmUpTime(1.0);
// The rows that only build are reported in microseconds, and the rows that use the result whole in
// milliseconds.
BENCHMARK(BM_SeqZipBuild)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SeqZipWhole)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VectorZip)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SeqChunksOfBuild)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SeqChunksOfWhole)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SeqTailsBuild)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SeqTailsAllLengths)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
