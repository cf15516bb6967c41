// Integer sets beside std::set<int64_t> and std::unordered_set<int64_t>: memory per key,
// insert, member, delete, union, intersection and iteration over dense and sparse keys at
// 10^3 and 10^6 keys; insertion and deletion on a set held once (updated in place);
// de-duplication through nubInt / nubOrd beside a hand-written loop over
// std::unordered_set.
//
// Dense keys are 0..n-1 (shuffled where order matters); sparse keys are random 64-bit
// words. Union and intersection take two sets of n keys sharing half of them.

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <numeric>
#include <random>
#include <set>
#include <unordered_set>
#include <vector>

#if ZEL_BENCH_IMMER
#include <immer/set.hpp>
#endif

#include "Setup.hpp"
#include "vorel/Data/Containers/ListUtils.hpp"
#include "vorel/Data/IntSet.hpp"
#include "zelbase/Pool.hpp"

namespace {

namespace IS = vorel::Data::IntSet;
namespace LU = vorel::Data::Containers::ListUtils;
using Key = std::int64_t;

// Keys of a data set: dense or random; `salt` gives a second, half-overlapping set.
using bench::makeKeys;

// Uniform operations over the three containers.
struct UseIntSet {
  using C = IS::IntSet;
  static C build(const std::vector<Key>& xs) { return IS::fromList(xs); }
  static void insert(C& c, Key k) { c = IS::insert(k, c); }
  static bool member(const C& c, Key k) { return IS::member(k, c); }
  static void erase(C& c, Key k) { c = IS::delete_(k, c); }
  static C unite(const C& a, const C& b) { return IS::union_(a, b); }
  static C intersect(const C& a, const C& b) { return IS::intersection(a, b); }
};
struct UseStdSet {
  using C = std::set<Key>;
  static C build(const std::vector<Key>& xs) { return C(xs.begin(), xs.end()); }
  static void insert(C& c, Key k) { c.insert(k); }
  static bool member(const C& c, Key k) { return c.count(k) != 0; }
  static void erase(C& c, Key k) { c.erase(k); }
  static C unite(const C& a, const C& b) {
    C out;
    std::set_union(a.begin(), a.end(), b.begin(), b.end(), std::inserter(out, out.end()));
    return out;
  }
  static C intersect(const C& a, const C& b) {
    C out;
    std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::inserter(out, out.end()));
    return out;
  }
};
struct UseUnordered {
  using C = std::unordered_set<Key>;
  static C build(const std::vector<Key>& xs) { return C(xs.begin(), xs.end()); }
  static void insert(C& c, Key k) { c.insert(k); }
  static bool member(const C& c, Key k) { return c.count(k) != 0; }
  static void erase(C& c, Key k) { c.erase(k); }
  static C unite(const C& a, const C& b) {
    C out = a;
    out.insert(b.begin(), b.end());
    return out;
  }
  static C intersect(const C& a, const C& b) {
    C out;
    const C& small = a.size() <= b.size() ? a : b;
    const C& large = a.size() <= b.size() ? b : a;
    for (Key k : small)
      if (large.count(k)) out.insert(k);
    return out;
  }
};

// Memory per key of a set of 10^6 keys: for the integer set the pool blocks its nodes
// take (each node's size rounded up to its pool class), for std::set the heap in use.
std::size_t poolBytes(std::size_t n) { return (n + zelbase::detail::pool::granule - 1) / zelbase::detail::pool::granule * zelbase::detail::pool::granule; }
// A leaf is held in its parent (or in the set) and takes no block of its own.
std::size_t nodeBytes(IS::Internal::NodeView n) {
  if (n->isTip()) return 0;
  return poolBytes(sizeof(IS::Internal::BinNode)) + nodeBytes(n->left().get()) + nodeBytes(n->right().get());
}
void FootprintIntSet(benchmark::State& st) {
  const auto xs = makeKeys(st.range(1) != 0, static_cast<std::size_t>(st.range(0)));
  double perKey = 0;
  for (auto _ : st) {
    const auto c = IS::fromList(xs);
    perKey = static_cast<double>(c.isNil() ? 0 : nodeBytes(c.node())) / static_cast<double>(xs.size());
    benchmark::DoNotOptimize(c);
  }
  st.counters["bytes_per_key"] = perKey;
}
void FootprintStdSet(benchmark::State& st) {
  const auto xs = makeKeys(st.range(1) != 0, static_cast<std::size_t>(st.range(0)));
  double perKey = 0;
  for (auto _ : st) {
    const std::size_t before = mallinfo2().uordblks;
    const std::set<Key> c(xs.begin(), xs.end());
    perKey = static_cast<double>(mallinfo2().uordblks - before) / static_cast<double>(xs.size());
    benchmark::DoNotOptimize(c);
  }
  st.counters["bytes_per_key"] = perKey;
}
BENCHMARK(FootprintIntSet)->Args({1000000, 0})->Args({1000000, 1})->Iterations(1);
BENCHMARK(FootprintStdSet)->Args({1000000, 0})->Args({1000000, 1})->Iterations(1);

template <class U>
void Insert(benchmark::State& st) {
  const auto xs = makeKeys(st.range(1) != 0, static_cast<std::size_t>(st.range(0)));
  for (auto _ : st) {
    typename U::C c;
    for (Key k : xs) U::insert(c, k);
    benchmark::DoNotOptimize(c);
  }
  st.SetItemsProcessed(st.iterations() * st.range(0));
}

template <class U>
void Member(benchmark::State& st) {
  const auto xs = makeKeys(st.range(1) != 0, static_cast<std::size_t>(st.range(0)));
  const auto probes = makeKeys(st.range(1) != 0, static_cast<std::size_t>(st.range(0)), 1);
  const auto c = U::build(xs);
  for (auto _ : st) {
    std::size_t hits = 0;
    for (Key k : probes) hits += U::member(c, k);
    benchmark::DoNotOptimize(hits);
  }
  st.SetItemsProcessed(st.iterations() * st.range(0));
}

template <class U>
void Delete(benchmark::State& st) {
  const auto xs = makeKeys(st.range(1) != 0, static_cast<std::size_t>(st.range(0)));
  const auto full = U::build(xs);
  for (auto _ : st) {
    st.PauseTiming();
    auto c = full;  // one reference for the integer set; a full copy for the others
    st.ResumeTiming();
    for (Key k : xs) U::erase(c, k);
    benchmark::DoNotOptimize(c);
  }
  st.SetItemsProcessed(st.iterations() * st.range(0));
}

// Insertion and deletion on a set that nobody else holds: the nodes are updated in place.
void InsertOwned(benchmark::State& st) {
  const auto xs = makeKeys(st.range(1) != 0, static_cast<std::size_t>(st.range(0)));
  for (auto _ : st) {
    IS::IntSet c;
    for (Key k : xs) c = IS::insert(k, std::move(c));
    benchmark::DoNotOptimize(c);
  }
  st.SetItemsProcessed(st.iterations() * st.range(0));
}
#if ZEL_BENCH_IMMER
// immer's hash set passed by rvalue (updated in place): the peer of InsertOwned.
void InsertOwned_Immer(benchmark::State& st) {
  const auto xs = makeKeys(st.range(1) != 0, static_cast<std::size_t>(st.range(0)));
  for (auto _ : st) {
    immer::set<Key> c;
    for (Key k : xs) c = std::move(c).insert(k);
    benchmark::DoNotOptimize(c);
  }
  st.SetItemsProcessed(st.iterations() * st.range(0));
}
#endif
void DeleteOwned(benchmark::State& st) {
  const auto xs = makeKeys(st.range(1) != 0, static_cast<std::size_t>(st.range(0)));
  for (auto _ : st) {
    st.PauseTiming();
    auto c = IS::fromList(xs);
    st.ResumeTiming();
    for (Key k : xs) c = IS::delete_(k, std::move(c));
    benchmark::DoNotOptimize(c);
  }
  st.SetItemsProcessed(st.iterations() * st.range(0));
}

template <class U>
void Union(benchmark::State& st) {
  const auto a = U::build(makeKeys(st.range(1) != 0, static_cast<std::size_t>(st.range(0))));
  const auto b = U::build(makeKeys(st.range(1) != 0, static_cast<std::size_t>(st.range(0)), 1));
  for (auto _ : st) benchmark::DoNotOptimize(U::unite(a, b));
  st.SetItemsProcessed(st.iterations() * st.range(0));
}

template <class U>
void Intersection(benchmark::State& st) {
  const auto a = U::build(makeKeys(st.range(1) != 0, static_cast<std::size_t>(st.range(0))));
  const auto b = U::build(makeKeys(st.range(1) != 0, static_cast<std::size_t>(st.range(0)), 1));
  for (auto _ : st) benchmark::DoNotOptimize(U::intersect(a, b));
  st.SetItemsProcessed(st.iterations() * st.range(0));
}

template <class U>
void Iterate(benchmark::State& st) {
  const auto c = U::build(makeKeys(st.range(1) != 0, static_cast<std::size_t>(st.range(0))));
  for (auto _ : st) {
    Key sum = 0;
    for (Key k : c) sum += k;
    benchmark::DoNotOptimize(sum);
  }
  st.SetItemsProcessed(st.iterations() * st.range(0));
}

// Arguments: {n, dense?}
constexpr auto Sizes = bench::sizesByDensity;

#define ZEL_SET_BENCH(F)                          \
  BENCHMARK_TEMPLATE(F, UseIntSet)->Apply(Sizes); \
  BENCHMARK_TEMPLATE(F, UseStdSet)->Apply(Sizes); \
  BENCHMARK_TEMPLATE(F, UseUnordered)->Apply(Sizes)

ZEL_SET_BENCH(Insert);
ZEL_SET_BENCH(Member);
ZEL_SET_BENCH(Delete);
BENCHMARK(InsertOwned)->Apply(Sizes);
#if ZEL_BENCH_IMMER
BENCHMARK(InsertOwned_Immer)->Apply(Sizes);
#endif
BENCHMARK(DeleteOwned)->Apply(Sizes);
ZEL_SET_BENCH(Union);
ZEL_SET_BENCH(Intersection);
ZEL_SET_BENCH(Iterate);

// Building from a sorted sequence: the linear builder beside insertion one key at a time
// and beside std::set's hinted range constructor.
void FromAscList(benchmark::State& st) {
  auto xs = makeKeys(st.range(1) != 0, static_cast<std::size_t>(st.range(0)));
  std::sort(xs.begin(), xs.end());
  for (auto _ : st) benchmark::DoNotOptimize(IS::fromAscList(xs));
  st.SetItemsProcessed(st.iterations() * st.range(0));
}
void FromListSorted(benchmark::State& st) {
  auto xs = makeKeys(st.range(1) != 0, static_cast<std::size_t>(st.range(0)));
  std::sort(xs.begin(), xs.end());
  for (auto _ : st) benchmark::DoNotOptimize(IS::fromList(xs));
  st.SetItemsProcessed(st.iterations() * st.range(0));
}
void StdSetFromSorted(benchmark::State& st) {
  auto xs = makeKeys(st.range(1) != 0, static_cast<std::size_t>(st.range(0)));
  std::sort(xs.begin(), xs.end());
  for (auto _ : st) benchmark::DoNotOptimize(std::set<Key>(xs.begin(), xs.end()));
  st.SetItemsProcessed(st.iterations() * st.range(0));
}
BENCHMARK(FromAscList)->Apply(Sizes);
BENCHMARK(FromListSorted)->Apply(Sizes);
BENCHMARK(StdSetFromSorted)->Apply(Sizes);

// ---------------------------------------------------------------------------------------
// De-duplication: an input of n keys drawn from n/4 distinct values.

std::vector<Key> dupInput(std::size_t n) {
  std::mt19937_64 rng(77);
  std::vector<Key> xs(n);
  for (auto& x : xs) x = static_cast<Key>(rng() % (n / 4 + 1)) * 977;
  return xs;
}

void NubInt(benchmark::State& st) {
  const auto xs = dupInput(static_cast<std::size_t>(st.range(0)));
  for (auto _ : st) {
    Key sum = 0;
    for (Key k : LU::nubInt(xs)) sum += k;
    benchmark::DoNotOptimize(sum);
  }
  st.SetItemsProcessed(st.iterations() * st.range(0));
}
void NubOrd(benchmark::State& st) {
  const auto xs = dupInput(static_cast<std::size_t>(st.range(0)));
  for (auto _ : st) {
    Key sum = 0;
    for (Key k : LU::nubOrd(xs)) sum += k;
    benchmark::DoNotOptimize(sum);
  }
  st.SetItemsProcessed(st.iterations() * st.range(0));
}
void NubHandLoop(benchmark::State& st) {
  const auto xs = dupInput(static_cast<std::size_t>(st.range(0)));
  for (auto _ : st) {
    Key sum = 0;
    std::unordered_set<Key> seen;
    for (Key k : xs)
      if (seen.insert(k).second) sum += k;
    benchmark::DoNotOptimize(sum);
  }
  st.SetItemsProcessed(st.iterations() * st.range(0));
}
BENCHMARK(NubInt)->Arg(1000)->Arg(1000000);
BENCHMARK(NubOrd)->Arg(1000)->Arg(1000000);
BENCHMARK(NubHandLoop)->Arg(1000)->Arg(1000000);

}  // namespace

BENCHMARK_MAIN();
