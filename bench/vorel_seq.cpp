// Sequences beside std::deque, std::vector and (when present) a persistent relaxed radix
// vector: pushing and popping at both ends, concatenation, building from a list and
// iteration at 10^3 and 10^6 elements. The persistent sequence keeps every version; the
// standard containers change in place.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <deque>
#include <vector>

#include "Setup.hpp"
#include "vorel/Data/Sequence.hpp"

#if ZEL_BENCH_IMMER
#include <immer/flex_vector.hpp>
#endif

namespace {

namespace S = vorel::Data::Sequence::Internal;
using Sq = S::Seq<int>;

// Each snoc returns a new sequence with i appended, and assigning it back drops the previous one.
// The element at index i holds i.
Sq build(std::int64_t n) {
  Sq s;
  for (std::int64_t i = 0; i < n; ++i) s = S::snoc(s, static_cast<int>(i));
  return s;
}
// Builds the same contents as build, 0 to n-1, in place.
std::deque<int> buildDeque(std::int64_t n) {
  std::deque<int> d;
  for (std::int64_t i = 0; i < n; ++i) d.push_back(static_cast<int>(i));
  return d;
}

// --- push -------------------------------------------------------------------------------

void BM_SeqPushBack(benchmark::State& st) {
  // s becomes the version just made, so the sequence grows by one per iteration beyond its initial
  // n elements.
  Sq s = build(st.range(0));
  int i = 0;
  for (auto _ : st) s = S::snoc(s, i++);
  // Keeping the final sequence stops the whole loop from being removed.
  benchmark::DoNotOptimize(s);
}
void BM_SeqPushFront(benchmark::State& st) {
  Sq s = build(st.range(0));
  int i = 0;
  // cons puts the new element in front, so the numbers appear in reverse order before the original
  // 0 to n-1.
  for (auto _ : st) s = S::cons(i++, s);
  benchmark::DoNotOptimize(s);
}
// Pushing onto the same old version every time (persistence at work).
void BM_SeqPushBackSameVersion(benchmark::State& st) {
  Sq s = build(st.range(0));
  int i = 0;
  // s is never reassigned, so every push starts from the same n-element version and its result is
  // discarded.
  for (auto _ : st) benchmark::DoNotOptimize(S::snoc(s, i++));
}
#if ZEL_BENCH_IMMER
// The peer: a persistent push_back onto the version just made.
immer::flex_vector<int> buildFlex(std::int64_t n) {
  immer::flex_vector<int> v;
  // push_back on an immer vector returns a new vector, and the assignment drops the old one.
  for (std::int64_t i = 0; i < n; ++i) v = v.push_back(static_cast<int>(i));
  return v;
}
void BM_FlexVectorPushBack(benchmark::State& st) {
  immer::flex_vector<int> v = buildFlex(st.range(0));
  int i = 0;
  for (auto _ : st) v = v.push_back(i++);
  benchmark::DoNotOptimize(v);
}
#endif
void BM_DequePushBack(benchmark::State& st) {
  std::deque<int> d = buildDeque(st.range(0));
  int i = 0;
  for (auto _ : st) d.push_back(i++);
  benchmark::DoNotOptimize(d);
}
void BM_DequePushFront(benchmark::State& st) {
  std::deque<int> d = buildDeque(st.range(0));
  int i = 0;
  for (auto _ : st) d.push_front(i++);
  benchmark::DoNotOptimize(d);
}
void BM_VectorPushBack(benchmark::State& st) {
  // A vector of n zeros; later push_back calls reallocate only when capacity runs out.
  std::vector<int> v(static_cast<std::size_t>(st.range(0)));
  int i = 0;
  for (auto _ : st) v.push_back(i++);
  benchmark::DoNotOptimize(v);
}

// --- pop --------------------------------------------------------------------------------

void BM_SeqPopFront(benchmark::State& st) {
  const Sq base = build(st.range(0));
  Sq s = base;
  for (auto _ : st) {
    // base is never changed by the pops, so once s is empty it is reset to base without pausing
    // the timer.
    if (s.empty()) s = base;
    // rest() is the sequence without its first element. The check above guarantees s is not empty
    // here.
    s = S::viewl(s).rest();
  }
  benchmark::DoNotOptimize(s);
}
void BM_SeqPopBack(benchmark::State& st) {
  const Sq base = build(st.range(0));
  Sq s = base;
  for (auto _ : st) {
    if (s.empty()) s = base;
    // rest() here is the sequence without its last element.
    s = S::viewr(s).rest();
  }
  benchmark::DoNotOptimize(s);
}
void BM_DequePopFront(benchmark::State& st) {
  std::deque<int> d = buildDeque(st.range(0));
  for (auto _ : st) {
    // A deque's pops destroy its elements, so it must be rebuilt. The timer is paused so the
    // rebuild is not counted.
    if (d.empty()) {
      st.PauseTiming();
      d = buildDeque(st.range(0));
      st.ResumeTiming();
    }
    d.pop_front();
  }
  benchmark::DoNotOptimize(d);
}
void BM_DequePopBack(benchmark::State& st) {
  std::deque<int> d = buildDeque(st.range(0));
  for (auto _ : st) {
    if (d.empty()) {
      st.PauseTiming();
      d = buildDeque(st.range(0));
      st.ResumeTiming();
    }
    d.pop_back();
  }
  benchmark::DoNotOptimize(d);
}

// --- concatenation -------------------------------------------------------------------------

void BM_SeqAppend(benchmark::State& st) {
  Sq a = build(st.range(0));
  Sq b = build(st.range(0));
  // a and b stay unchanged, and each result of 2n elements is discarded.
  for (auto _ : st) benchmark::DoNotOptimize(S::append(a, b));
}
void BM_DequeAppend(benchmark::State& st) {
  std::deque<int> a = buildDeque(st.range(0));
  std::deque<int> b = buildDeque(st.range(0));
  for (auto _ : st) {
    // The copy of a is timed along with the insert of b, since the std::deque must not change a.
    std::deque<int> c = a;
    c.insert(c.end(), b.begin(), b.end());
    benchmark::DoNotOptimize(c);
  }
}
void BM_VectorAppend(benchmark::State& st) {
  std::vector<int> a(static_cast<std::size_t>(st.range(0)), 1);
  std::vector<int> b(static_cast<std::size_t>(st.range(0)), 2);
  for (auto _ : st) {
    std::vector<int> c;
    // Reserving the full 2n capacity leaves the two inserts below with no reallocation.
    c.reserve(a.size() + b.size());
    c.insert(c.end(), a.begin(), a.end());
    c.insert(c.end(), b.begin(), b.end());
    benchmark::DoNotOptimize(c);
  }
}

// --- building from a list --------------------------------------------------------------------

// Built from a vector and freed, each time.
void BM_SeqFromList(benchmark::State& st) {
  std::vector<int> v(static_cast<std::size_t>(st.range(0)));
  // Fills the input vector with 0 to n-1.
  for (std::size_t i = 0; i < v.size(); ++i) v[i] = static_cast<int>(i);
  for (auto _ : st) {
    Sq s = S::fromList(v);
    benchmark::DoNotOptimize(s.size());
  }
  // The items-per-second rate counts n elements for each iteration.
  st.SetItemsProcessed(st.iterations() * st.range(0));
}
#if ZEL_BENCH_IMMER
void BM_FlexVectorFromList(benchmark::State& st) {
  std::vector<int> v(static_cast<std::size_t>(st.range(0)));
  for (std::size_t i = 0; i < v.size(); ++i) v[i] = static_cast<int>(i);
  for (auto _ : st) {
    immer::flex_vector<int> f(v.begin(), v.end());
    benchmark::DoNotOptimize(f.size());
  }
  st.SetItemsProcessed(st.iterations() * st.range(0));
}
#endif

// --- iteration ----------------------------------------------------------------------------

void BM_SeqIterate(benchmark::State& st) {
  Sq s = build(st.range(0));
  for (auto _ : st) {
    std::int64_t sum = 0;
    // The range-for uses the sequence's own begin and end.
    for (int x : s) sum += x;
    benchmark::DoNotOptimize(sum);
  }
  st.SetItemsProcessed(st.iterations() * st.range(0));
}
// A sequence built by fromList: its nodes were made by one builder.
void BM_SeqIterateFromList(benchmark::State& st) {
  std::vector<int> v(static_cast<std::size_t>(st.range(0)));
  for (std::size_t i = 0; i < v.size(); ++i) v[i] = static_cast<int>(i);
  // Built once, outside the timed loop, so only the traversal is measured.
  const Sq s = S::fromList(v);
  for (auto _ : st) {
    std::int64_t sum = 0;
    for (int x : s) sum += x;
    benchmark::DoNotOptimize(sum);
  }
  st.SetItemsProcessed(st.iterations() * st.range(0));
}
void BM_SeqFoldl(benchmark::State& st) {
  Sq s = build(st.range(0));
  for (auto _ : st) {
    // The 64-bit accumulator is needed because 0 + 1 + ... + 999999 = 499,999,500,000, which
    // overflows int.
    benchmark::DoNotOptimize(S::foldl_([](std::int64_t a, int x) { return a + x; }, std::int64_t{0}, s));
  }
  st.SetItemsProcessed(st.iterations() * st.range(0));
}
#if ZEL_BENCH_IMMER
void BM_FlexVectorIterate(benchmark::State& st) {
  const immer::flex_vector<int> v = buildFlex(st.range(0));
  for (auto _ : st) {
    std::int64_t sum = 0;
    for (int x : v) sum += x;
    benchmark::DoNotOptimize(sum);
  }
  st.SetItemsProcessed(st.iterations() * st.range(0));
}
#endif
void BM_DequeIterate(benchmark::State& st) {
  std::deque<int> d = buildDeque(st.range(0));
  for (auto _ : st) {
    std::int64_t sum = 0;
    for (int x : d) sum += x;
    benchmark::DoNotOptimize(sum);
  }
  st.SetItemsProcessed(st.iterations() * st.range(0));
}
void BM_VectorIterate(benchmark::State& st) {
  // All the elements are 1; only the traversal cost matters here.
  std::vector<int> v(static_cast<std::size_t>(st.range(0)), 1);
  for (auto _ : st) {
    std::int64_t sum = 0;
    for (int x : v) sum += x;
    benchmark::DoNotOptimize(sum);
  }
  st.SetItemsProcessed(st.iterations() * st.range(0));
}

}  // namespace

// Every sequence benchmark takes its sizes from bench::pinnedSizes.
BENCHMARK(BM_SeqPushBack)->Apply(bench::pinnedSizes);
BENCHMARK(BM_SeqPushFront)->Apply(bench::pinnedSizes);
BENCHMARK(BM_SeqPushBackSameVersion)->Apply(bench::pinnedSizes);
#if ZEL_BENCH_IMMER
BENCHMARK(BM_FlexVectorPushBack)->Apply(bench::pinnedSizes);
#endif
BENCHMARK(BM_DequePushBack)->Apply(bench::pinnedSizes);
BENCHMARK(BM_DequePushFront)->Apply(bench::pinnedSizes);
BENCHMARK(BM_VectorPushBack)->Apply(bench::pinnedSizes);
BENCHMARK(BM_SeqPopFront)->Apply(bench::pinnedSizes);
BENCHMARK(BM_SeqPopBack)->Apply(bench::pinnedSizes);
BENCHMARK(BM_DequePopFront)->Apply(bench::pinnedSizes);
BENCHMARK(BM_DequePopBack)->Apply(bench::pinnedSizes);
BENCHMARK(BM_SeqAppend)->Apply(bench::pinnedSizes);
BENCHMARK(BM_DequeAppend)->Apply(bench::pinnedSizes);
BENCHMARK(BM_VectorAppend)->Apply(bench::pinnedSizes);
BENCHMARK(BM_SeqFromList)->Apply(bench::pinnedSizes);
#if ZEL_BENCH_IMMER
BENCHMARK(BM_FlexVectorFromList)->Apply(bench::pinnedSizes);
#endif
BENCHMARK(BM_SeqIterate)->Apply(bench::pinnedSizes);
BENCHMARK(BM_SeqIterateFromList)->Apply(bench::pinnedSizes);
BENCHMARK(BM_SeqFoldl)->Apply(bench::pinnedSizes);
#if ZEL_BENCH_IMMER
BENCHMARK(BM_FlexVectorIterate)->Apply(bench::pinnedSizes);
#endif
BENCHMARK(BM_DequeIterate)->Apply(bench::pinnedSizes);
BENCHMARK(BM_VectorIterate)->Apply(bench::pinnedSizes);

// BENCHMARK_MAIN defines main, which runs all the benchmarks registered above.
BENCHMARK_MAIN();
