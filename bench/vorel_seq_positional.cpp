// Positional access on sequences beside std::vector, std::deque and std::map: index, update,
// splitAt, insertAt and deleteAt at random positions of 10^6 elements. The persistent
// sequence keeps every version; a persistent std::vector update is a copy of the vector.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <deque>
#include <map>
#include <random>
#include <vector>

#include "Setup.hpp"
#include "vorel/Data/Map/Internal.hpp"
#include "vorel/Data/Sequence.hpp"

#if ZEL_BENCH_IMMER
#include <immer/flex_vector.hpp>
#include <immer/flex_vector_transient.hpp>
#endif

namespace {

namespace S = vorel::Data::Sequence::Internal;
using Sq = S::Seq<int>;

// The size of the large sequence and of every std::vector, std::deque and map it is compared with;
// positions are drawn below it, so each one is in range.
constexpr std::int64_t kN = 1'000'000;

// Built by snoc one element at a time, so index and the other operations run on the node layout
// that repeated snoc leaves; each snoc returns a new sequence that replaces the previous one.
Sq build(std::int64_t n) {
  Sq s;
  for (std::int64_t i = 0; i < n; ++i) s = S::snoc(s, static_cast<int>(i));
  return s;
}
// A function-local static, built on the first call and shared by every benchmark that calls it;
// each caller takes it before its timed loop, so the build is never timed.
const Sq& seq() {
  static const Sq s = build(kN);
  return s;
}
// Random positions, drawn before the timed loop.
std::vector<std::int64_t> positions(std::int64_t n, std::size_t count = 1 << 16) {
  // The default count is a power of two, which every loop below needs: it wraps its counter with &
  // (ps.size() - 1), so k = 65536 gives 65536 & 65535 = 0 and the draws start over. Seed 42 gives
  // every benchmark the same positions.
  return bench::randomBelow(count, static_cast<std::uint64_t>(n), 42);
}

// --- index ----------------------------------------------------------------------------

void BM_SeqIndex(benchmark::State& st) {
  const Sq& s = seq();
  auto ps = positions(kN);
  std::size_t k = 0;
  // The element read is the position itself, since the sequence holds 0 .. kN-1.
  for (auto _ : st) benchmark::DoNotOptimize(S::index(s, ps[k++ & (ps.size() - 1)]));
}
// Index at 10^3 elements (the tree in cache).
void BM_SeqIndexSmall(benchmark::State& st) {
  // Built here, not taken from seq(), and the positions are drawn below 1000 to match its size.
  const Sq s = build(1000);
  auto ps = positions(1000);
  std::size_t k = 0;
  for (auto _ : st) benchmark::DoNotOptimize(S::index(s, ps[k++ & (ps.size() - 1)]));
}
#if ZEL_BENCH_IMMER
// The relaxed radix-balanced vector, built by push_back as the sequence is built by snoc.
immer::flex_vector<int> buildFlex(std::int64_t n) {
  // push_back returns a new vector and leaves v unchanged, so the result is assigned back.
  immer::flex_vector<int> v;
  for (std::int64_t i = 0; i < n; ++i) v = v.push_back(static_cast<int>(i));
  return v;
}
void BM_FlexVectorIndex(benchmark::State& st) {
  const immer::flex_vector<int> v = buildFlex(kN);
  auto ps = positions(kN);
  std::size_t k = 0;
  for (auto _ : st) benchmark::DoNotOptimize(v[static_cast<std::size_t>(ps[k++ & (ps.size() - 1)])]);
}
void BM_FlexVectorIndexSmall(benchmark::State& st) {
  const immer::flex_vector<int> v = buildFlex(1000);
  auto ps = positions(1000);
  std::size_t k = 0;
  for (auto _ : st) benchmark::DoNotOptimize(v[static_cast<std::size_t>(ps[k++ & (ps.size() - 1)])]);
}
#endif
void BM_MapLookup(benchmark::State& st) {
  std::map<std::int64_t, std::int64_t> m;
  // Keys 0 .. kN-1, so every drawn position is a key: find never returns end() and ->second is
  // always valid.
  for (std::int64_t i = 0; i < kN; ++i) m.emplace(i, i);
  auto ps = positions(kN);
  std::size_t k = 0;
  for (auto _ : st) benchmark::DoNotOptimize(m.find(ps[k++ & (ps.size() - 1)])->second);
}
// The persistent ordered map of the same size, built by inserts in a random order and
// looked up at random keys: the yardstick of one index.
void BM_OrdMapLookup(benchmark::State& st) {
  namespace MI = vorel::Data::Map::Internal;
  // A random order of 0 .. kN-1 (seed 7), so the tree's shape does not follow the order of the
  // keys.
  const std::vector<int> ks = bench::shuffledRange<int>(kN, 7);
  MI::Map<int, int> m;
  for (int k : ks) m = MI::insert(k, k, m);
  auto ps = positions(kN);
  std::size_t k = 0;
  // The key type is int, and kN fits in an int, so the narrowing cast keeps every position.
  for (auto _ : st) benchmark::DoNotOptimize(MI::lookup(static_cast<int>(ps[k++ & (ps.size() - 1)]), m));
}
// Index into a sequence built by fromList (the builder's node layout).
void BM_SeqIndexFromList(benchmark::State& st) {
  // The elements are 0 .. kN-1, as in seq(), so only the builder differs from BM_SeqIndex.
  std::vector<int> v(static_cast<std::size_t>(kN));
  for (std::size_t i = 0; i < v.size(); ++i) v[i] = static_cast<int>(i);
  const Sq s = S::fromList(v);
  auto ps = positions(kN);
  std::size_t k = 0;
  for (auto _ : st) benchmark::DoNotOptimize(S::index(s, ps[k++ & (ps.size() - 1)]));
}
void BM_VectorIndex(benchmark::State& st) {
  // Value-initialised to zeros; the contents do not matter here, only the read at each position.
  std::vector<int> v(static_cast<std::size_t>(kN));
  auto ps = positions(kN);
  std::size_t k = 0;
  for (auto _ : st) benchmark::DoNotOptimize(v[static_cast<std::size_t>(ps[k++ & (ps.size() - 1)])]);
}
void BM_DequeIndex(benchmark::State& st) {
  std::deque<int> d(static_cast<std::size_t>(kN));
  auto ps = positions(kN);
  std::size_t k = 0;
  for (auto _ : st) benchmark::DoNotOptimize(d[static_cast<std::size_t>(ps[k++ & (ps.size() - 1)])]);
}

// --- update -----------------------------------------------------------------------------

void BM_SeqUpdate(benchmark::State& st) {
  const Sq& s = seq();
  auto ps = positions(kN);
  std::size_t k = 0;
  for (auto _ : st) {
    // update returns a new sequence and leaves s unchanged, so every iteration starts from the
    // same version of 10^6 elements.
    benchmark::DoNotOptimize(S::update(ps[k & (ps.size() - 1)], static_cast<int>(k), s));
    ++k;
  }
}
// The persistent update of a std::vector: copy, then write.
void BM_VectorCopyUpdate(benchmark::State& st) {
  std::vector<int> v(static_cast<std::size_t>(kN));
  auto ps = positions(kN);
  std::size_t k = 0;
  for (auto _ : st) {
    // The whole copy of 10^6 ints falls inside the timed loop: it is the cost of keeping the old
    // version.
    std::vector<int> w = v;
    w[static_cast<std::size_t>(ps[k & (ps.size() - 1)])] = static_cast<int>(k);
    ++k;
    benchmark::DoNotOptimize(w.data());
  }
}
void BM_DequeUpdateInPlace(benchmark::State& st) {
  std::deque<int> d(static_cast<std::size_t>(kN));
  auto ps = positions(kN);
  std::size_t k = 0;
  for (auto _ : st) {
    d[static_cast<std::size_t>(ps[k & (ps.size() - 1)])] = static_cast<int>(k);
    ++k;
    // Forces the write to memory, so the store cannot be removed even though d is never read in
    // the loop.
    benchmark::ClobberMemory();
  }
}

// --- splitAt, insertAt, deleteAt ------------------------------------------------------------

void BM_SeqSplitAt(benchmark::State& st) {
  const Sq& s = seq();
  auto ps = positions(kN);
  std::size_t k = 0;
  // Each call returns both parts, and both parts stay with the result.
  for (auto _ : st) benchmark::DoNotOptimize(S::splitAt(ps[k++ & (ps.size() - 1)], s));
}
void BM_SeqTake(benchmark::State& st) {
  const Sq& s = seq();
  auto ps = positions(kN);
  std::size_t k = 0;
  for (auto _ : st) benchmark::DoNotOptimize(S::take(ps[k++ & (ps.size() - 1)], s));
}
void BM_SeqDrop(benchmark::State& st) {
  const Sq& s = seq();
  auto ps = positions(kN);
  std::size_t k = 0;
  for (auto _ : st) benchmark::DoNotOptimize(S::drop(ps[k++ & (ps.size() - 1)], s));
}
// The copying split of a std::vector: both halves copied out.
void BM_VectorSplitCopy(benchmark::State& st) {
  std::vector<int> v(static_cast<std::size_t>(kN));
  auto ps = positions(kN);
  std::size_t k = 0;
  for (auto _ : st) {
    auto at = v.begin() + ps[k++ & (ps.size() - 1)];
    // a holds the elements before the position and b the rest, so together they copy all kN
    // elements.
    std::vector<int> a(v.begin(), at), b(at, v.end());
    benchmark::DoNotOptimize(a.data());
    benchmark::DoNotOptimize(b.data());
  }
}
void BM_SeqInsertAt(benchmark::State& st) {
  const Sq& s = seq();
  auto ps = positions(kN);
  std::size_t k = 0;
  for (auto _ : st) {
    // As with update, s is never changed, so the sequence keeps kN elements in every iteration.
    benchmark::DoNotOptimize(S::insertAt(ps[k & (ps.size() - 1)], static_cast<int>(k), s));
    ++k;
  }
}
void BM_SeqDeleteAt(benchmark::State& st) {
  const Sq& s = seq();
  auto ps = positions(kN);
  std::size_t k = 0;
  for (auto _ : st) benchmark::DoNotOptimize(S::deleteAt(ps[k++ & (ps.size() - 1)], s));
}
// In place (not persistent): the elements after the position move.
void BM_VectorInsertInPlace(benchmark::State& st) {
  std::vector<int> v(static_cast<std::size_t>(kN));
  auto ps = positions(kN);
  std::size_t k = 0;
  for (auto _ : st) {
    // The insert reads ps[k] and the erase reads ps[k] again before k advances, so each iteration
    // removes the element it just placed: v stays at kN elements and the same tail moves twice.
    v.insert(v.begin() + ps[k & (ps.size() - 1)], static_cast<int>(k));
    v.erase(v.begin() + ps[k++ & (ps.size() - 1)]);
  }
  // Called after the loop, so the vector's final state counts as used.
  benchmark::DoNotOptimize(v.data());
}
void BM_DequeInsertInPlace(benchmark::State& st) {
  std::deque<int> d(static_cast<std::size_t>(kN));
  auto ps = positions(kN);
  std::size_t k = 0;
  for (auto _ : st) {
    // The standard bounds a deque's middle insert and erase by the lesser of the distances to its
    // two ends, so this moves at most half of the elements each time.
    d.insert(d.begin() + ps[k & (ps.size() - 1)], static_cast<int>(k));
    d.erase(d.begin() + ps[k++ & (ps.size() - 1)]);
  }
  benchmark::DoNotOptimize(d.size());
}
// The persistent insertion into a std::vector: a copy with the element placed.
void BM_VectorCopyInsert(benchmark::State& st) {
  std::vector<int> v(static_cast<std::size_t>(kN));
  auto ps = positions(kN);
  std::size_t k = 0;
  for (auto _ : st) {
    std::vector<int> w = v;
    // The copy keeps v unchanged; the insert then shifts the tail of w by one.
    w.insert(w.begin() + ps[k & (ps.size() - 1)], static_cast<int>(k));
    ++k;
    benchmark::DoNotOptimize(w.data());
  }
}

}  // namespace

// No unit is set on these, so the times are reported in nanoseconds.
BENCHMARK(BM_SeqIndex);
BENCHMARK(BM_SeqIndexSmall);
#if ZEL_BENCH_IMMER
// Registered only when the build enables the immer comparison, like the functions they name.
BENCHMARK(BM_FlexVectorIndex);
BENCHMARK(BM_FlexVectorIndexSmall);
#endif
BENCHMARK(BM_MapLookup);
BENCHMARK(BM_OrdMapLookup);
BENCHMARK(BM_SeqIndexFromList);
BENCHMARK(BM_VectorIndex);
BENCHMARK(BM_DequeIndex);
BENCHMARK(BM_SeqUpdate);
BENCHMARK(BM_VectorCopyUpdate);
BENCHMARK(BM_DequeUpdateInPlace);
BENCHMARK(BM_SeqSplitAt);
BENCHMARK(BM_SeqTake);
BENCHMARK(BM_SeqDrop);
BENCHMARK(BM_VectorSplitCopy);
BENCHMARK(BM_SeqInsertAt);
BENCHMARK(BM_SeqDeleteAt);
BENCHMARK(BM_VectorInsertInPlace);
BENCHMARK(BM_DequeInsertInPlace);
BENCHMARK(BM_VectorCopyInsert);

BENCHMARK_MAIN();
