// Integer maps beside std::map<int64_t, int>, std::unordered_map<int64_t, int> and the
// ordered Map: lookup, find, persistent insert, delete, alter, unionWith, fromList and iteration;
// and the merges (union, intersection, difference, mergeA in the optional context) beside
// a linear merge of two std::maps, at 10^3 and 10^6 keys.
//
// Dense keys are 0..n-1 (shuffled where order matters); random keys are random 64-bit
// words. Two-map operations take two maps of n keys sharing half of them. The integer map
// and the ordered Map keep their inputs (persistent updates); std::map changes in place.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <map>
#include <numeric>
#include <optional>
#include <random>
#include <unordered_map>
#include <utility>
#include <vector>

#if ZEL_BENCH_IMMER
#include <immer/map.hpp>
#endif

#include "Setup.hpp"
#include "zelbase/Functor.hpp"
#include "vorel/Data/IntMap.hpp"
#include "vorel/Data/IntMap/Merge/Lazy.hpp"
#include "vorel/Data/IntMap/Strict.hpp"
#include "vorel/Data/Map/Internal.hpp"
#include "vorel/Data/Map/Internal/Construction.hpp"

namespace {

namespace IM = vorel::Data::IntMap;
namespace IS = vorel::Data::IntMap::Strict;
namespace IMM = vorel::Data::IntMap::Merge::Lazy;
namespace MI = vorel::Data::Map::Internal;
using Key = std::int64_t;

// Keys of a data set: dense or random; `salt` gives a second, half-overlapping set.
using bench::makeKeys;
using bench::pairsOf;

// Each adapter gives one container the same static members, so the benchmark templates run
// unchanged over all of them; calls that put values in go through IS, the others through IM.
struct UseIntMap {
  using C = IM::IntMap<int>;
  static C build(const std::vector<Key>& ks) { return IS::fromList(pairsOf(ks)); }
  // The map is persistent, so insert returns a new map and c is rebound to it.
  static void insert(C& c, Key k) { c = IS::insert(k, 1, c); }
  static int lookup(const C& c, Key k) {
    auto v = IM::lookup(k, c);
    // lookup gives an optional handle read with force(); a missing key counts as 0, so the sum
    // adds only the hits.
    return v ? v->force() : 0;
  }
  // Find probes only keys the map was built from.
  static int find(const C& c, Key k) { return IM::find(k, c); }
  static void erase(C& c, Key k) { c = IM::delete_(k, c); }
  static void alter(C& c, Key k) {
    // An absent key is set to 1 and a present one is raised by 1.
    c = IS::alter([](std::optional<int> o) { return std::optional<int>(o.value_or(0) + 1); }, k, c);
  }
  static C unionWith(const C& a, const C& b) {
    return IS::unionWith([](int x, int y) { return x + y; }, a, b);
  }
  static C unite(const C& a, const C& b) { return IM::union_(a, b); }
  static C intersect(const C& a, const C& b) { return IM::intersection(a, b); }
  static C minus(const C& a, const C& b) { return IM::difference(a, b); }
  static std::int64_t sum(const C& c) {
    std::int64_t s = 0;
    // Both key and value are added, so the walk has to read each.
    for (auto [k, v] : c) s += k + v;
    return s;
  }
};
// The same members over the ordered Map, whose iteration yields nodes read through key() and
// value().
struct UseOrderedMap {
  using C = MI::Map<Key, int>;
  static C build(const std::vector<Key>& ks) { return MI::fromList<Key, int>(pairsOf(ks)); }
  static void insert(C& c, Key k) { c = MI::insert(k, 1, c); }
  static int lookup(const C& c, Key k) {
    auto v = MI::lookup(k, c);
    return v ? v->force() : 0;
  }
  static int find(const C& c, Key k) { return MI::find(k, c); }
  static void erase(C& c, Key k) { c = MI::delete_(k, c); }
  static void alter(C& c, Key k) {
    c = MI::alter([](std::optional<int> o) { return std::optional<int>(o.value_or(0) + 1); }, k, c);
  }
  static C unionWith(const C& a, const C& b) {
    return MI::unionWith([](int x, int y) { return x + y; }, a, b);
  }
  static C unite(const C& a, const C& b) { return MI::union_(a, b); }
  static C intersect(const C& a, const C& b) { return MI::intersection(a, b); }
  static C minus(const C& a, const C& b) { return MI::difference(a, b); }
  static std::int64_t sum(const C& c) {
    std::int64_t s = 0;
    for (const auto& n : c) s += n.key() + n.value();
    return s;
  }
};
// Changes in place, which is why Delete and Alter copy it from a full map with the timer paused.
struct UseStdMap {
  using C = std::map<Key, int>;
  static C build(const std::vector<Key>& ks) {
    auto ps = pairsOf(ks);
    return C(ps.begin(), ps.end());
  }
  static void insert(C& c, Key k) { c.insert_or_assign(k, 1); }
  static int lookup(const C& c, Key k) {
    auto it = c.find(k);
    return it == c.end() ? 0 : it->second;
  }
  // The found iterator is dereferenced without a check; Find passes only keys present in the map.
  static int find(const C& c, Key k) { return c.find(k)->second; }
  static void erase(C& c, Key k) { c.erase(k); }
  static void alter(C& c, Key k) { ++c[k]; }
  // The linear merges of two sorted maps.
  static C unionWith(const C& a, const C& b) {
    // Walks both maps in key order and appends with end() as the hint, since each key comes out
    // larger than the last. For a {1:1, 3:1} and b {3:1, 5:1} the result is {1:1, 3:2, 5:1}.
    C out;
    auto i = a.begin(), j = b.begin();
    while (i != a.end() && j != b.end()) {
      if (i->first < j->first) out.emplace_hint(out.end(), *i++);
      else if (j->first < i->first)
        out.emplace_hint(out.end(), *j++);
      else
        out.emplace_hint(out.end(), i->first, (i++)->second + (j++)->second);
    }
    // At most one of the two tails is left, and these inserts copy it whole.
    out.insert(i, a.end());
    out.insert(j, b.end());
    return out;
  }
  static C unite(const C& a, const C& b) {
    C out;
    // Compares keys only; for a key in both maps std::set_union copies the element of a, so a's
    // value wins.
    std::set_union(a.begin(), a.end(), b.begin(), b.end(), std::inserter(out, out.end()),
                   [](const auto& x, const auto& y) { return x.first < y.first; });
    return out;
  }
  static C intersect(const C& a, const C& b) {
    C out;
    // Keeps the elements of a whose keys are also in b, with a's values.
    std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::inserter(out, out.end()),
                          [](const auto& x, const auto& y) { return x.first < y.first; });
    return out;
  }
  static C minus(const C& a, const C& b) {
    C out;
    // Keeps the elements of a whose keys are not in b.
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::inserter(out, out.end()),
                        [](const auto& x, const auto& y) { return x.first < y.first; });
    return out;
  }
  static std::int64_t sum(const C& c) {
    std::int64_t s = 0;
    for (const auto& [k, v] : c) s += k + v;
    return s;
  }
};
// Has no find, unite, intersect or minus, so it is registered only through ZEL_INTMAP_BENCH, whose
// templates need none of them.
struct UseUnordered {
  using C = std::unordered_map<Key, int>;
  static C build(const std::vector<Key>& ks) {
    auto ps = pairsOf(ks);
    return C(ps.begin(), ps.end());
  }
  static void insert(C& c, Key k) { c.insert_or_assign(k, 1); }
  static int lookup(const C& c, Key k) {
    auto it = c.find(k);
    return it == c.end() ? 0 : it->second;
  }
  static void erase(C& c, Key k) { c.erase(k); }
  static void alter(C& c, Key k) { ++c[k]; }
  static C unionWith(const C& a, const C& b) {
    // operator[] value-initialises a missing key to 0, so a key only in b gets b's value and a
    // common key gets the sum.
    C out = a;
    for (const auto& [k, v] : b) out[k] += v;
    return out;
  }
  static std::int64_t sum(const C& c) {
    std::int64_t s = 0;
    for (const auto& [k, v] : c) s += k + v;
    return s;
  }
};

template <class U>
void Lookup(benchmark::State& st) {
  // range(0) is n, and a nonzero range(1) selects dense keys; the probes use salt 1, the
  // half-overlapping set, so half the lookups miss.
  const auto xs = makeKeys(st.range(1) != 0, static_cast<std::size_t>(st.range(0)));
  const auto probes = makeKeys(st.range(1) != 0, static_cast<std::size_t>(st.range(0)), 1);
  const auto c = U::build(xs);
  for (auto _ : st) {
    std::int64_t acc = 0;
    for (Key k : probes) acc += U::lookup(c, k);
    benchmark::DoNotOptimize(acc);
  }
  // One item per key, so the reported rate is per operation.
  st.SetItemsProcessed(st.iterations() * st.range(0));
}
// The plain value of a present key (find: no handle, no count on the node), keys probed in
// an order other than the build order.
template <class U>
void Find(benchmark::State& st) {
  const auto xs = makeKeys(st.range(1) != 0, static_cast<std::size_t>(st.range(0)));
  auto probes = xs;
  // The fixed seed keeps the probe order the same on every run.
  std::shuffle(probes.begin(), probes.end(), std::mt19937_64(7));
  const auto c = U::build(xs);
  for (auto _ : st) {
    std::int64_t acc = 0;
    for (Key k : probes) acc += U::find(c, k);
    benchmark::DoNotOptimize(acc);
  }
  st.SetItemsProcessed(st.iterations() * st.range(0));
}
template <class U>
void Insert(benchmark::State& st) {
  const auto xs = makeKeys(st.range(1) != 0, static_cast<std::size_t>(st.range(0)));
  for (auto _ : st) {
    // Each iteration starts from an empty map, so all n inserts and the map's release are timed.
    typename U::C c;
    for (Key k : xs) U::insert(c, k);
    benchmark::DoNotOptimize(c);
  }
  st.SetItemsProcessed(st.iterations() * st.range(0));
}
// Insertion and deletion on a map that nobody else holds: the nodes are updated in place.
void InsertOwned_IntMap(benchmark::State& st) {
  const auto xs = makeKeys(st.range(1) != 0, static_cast<std::size_t>(st.range(0)));
  for (auto _ : st) {
    IM::IntMap<int> c;
    // Moving c hands insert the only reference, unlike Insert<UseIntMap>, which passes c while it
    // is still held.
    for (Key k : xs) c = IS::insert(k, 1, std::move(c));
    benchmark::DoNotOptimize(c);
  }
  st.SetItemsProcessed(st.iterations() * st.range(0));
}
#if ZEL_BENCH_IMMER
// immer's hash map passed by rvalue (updated in place): the peer of InsertOwned_IntMap.
void InsertOwned_Immer(benchmark::State& st) {
  const auto xs = makeKeys(st.range(1) != 0, static_cast<std::size_t>(st.range(0)));
  for (auto _ : st) {
    immer::map<Key, int> c;
    for (Key k : xs) c = std::move(c).set(k, 1);
    benchmark::DoNotOptimize(c);
  }
  st.SetItemsProcessed(st.iterations() * st.range(0));
}
#endif
void DeleteOwned_IntMap(benchmark::State& st) {
  const auto xs = makeKeys(st.range(1) != 0, static_cast<std::size_t>(st.range(0)));
  for (auto _ : st) {
    // The map is rebuilt for every iteration because the moved deletions consume it; only the
    // deletions are timed.
    st.PauseTiming();
    auto c = UseIntMap::build(xs);
    st.ResumeTiming();
    for (Key k : xs) c = IM::delete_(k, std::move(c));
    benchmark::DoNotOptimize(c);
  }
  st.SetItemsProcessed(st.iterations() * st.range(0));
}
template <class U>
void Delete(benchmark::State& st) {
  const auto xs = makeKeys(st.range(1) != 0, static_cast<std::size_t>(st.range(0)));
  const auto full = U::build(xs);
  for (auto _ : st) {
    st.PauseTiming();
    // The copy is made with the timer paused, so a std::map's full copy is not counted.
    auto c = full;
    st.ResumeTiming();
    for (Key k : xs) U::erase(c, k);
    benchmark::DoNotOptimize(c);
  }
  st.SetItemsProcessed(st.iterations() * st.range(0));
}
template <class U>
void Alter(benchmark::State& st) {
  const auto xs = makeKeys(st.range(1) != 0, static_cast<std::size_t>(st.range(0)));
  // Half the probes hit and are raised by 1; the others are added with value 1, so the map grows
  // to about 1.5n keys.
  const auto probes = makeKeys(st.range(1) != 0, static_cast<std::size_t>(st.range(0)), 1);
  const auto full = U::build(xs);
  for (auto _ : st) {
    st.PauseTiming();
    auto c = full;
    st.ResumeTiming();
    for (Key k : probes) U::alter(c, k);
    benchmark::DoNotOptimize(c);
  }
  st.SetItemsProcessed(st.iterations() * st.range(0));
}
template <class U>
void FromList(benchmark::State& st) {
  const auto xs = makeKeys(st.range(1) != 0, static_cast<std::size_t>(st.range(0)));
  // The built map is also freed within the timed loop.
  for (auto _ : st) benchmark::DoNotOptimize(U::build(xs));
  st.SetItemsProcessed(st.iterations() * st.range(0));
}
template <class U>
void Iterate(benchmark::State& st) {
  const auto c = U::build(makeKeys(st.range(1) != 0, static_cast<std::size_t>(st.range(0))));
  for (auto _ : st) benchmark::DoNotOptimize(U::sum(c));
  st.SetItemsProcessed(st.iterations() * st.range(0));
}
// A two-map operation on two maps of n keys sharing half of them.
template <class U, class Op>
void twoMaps(benchmark::State& st, Op op) {
  // Both maps are built once; each result of op is made and freed inside the timed loop, and items
  // are counted as n whatever the size of the result.
  const auto a = U::build(makeKeys(st.range(1) != 0, static_cast<std::size_t>(st.range(0))));
  const auto b = U::build(makeKeys(st.range(1) != 0, static_cast<std::size_t>(st.range(0)), 1));
  for (auto _ : st) benchmark::DoNotOptimize(op(a, b));
  st.SetItemsProcessed(st.iterations() * st.range(0));
}
template <class U>
void UnionWith(benchmark::State& st) {
  twoMaps<U>(st, [](const auto& a, const auto& b) { return U::unionWith(a, b); });
}
template <class U>
void Union(benchmark::State& st) {
  twoMaps<U>(st, [](const auto& a, const auto& b) { return U::unite(a, b); });
}
template <class U>
void Intersection(benchmark::State& st) {
  twoMaps<U>(st, [](const auto& a, const auto& b) { return U::intersect(a, b); });
}
template <class U>
void Difference(benchmark::State& st) {
  twoMaps<U>(st, [](const auto& a, const auto& b) { return U::minus(a, b); });
}

// mergeA in the optional context: keep the first map's keys, drop the second's, add the
// values of common keys (nothing is ever absent).
void MergeA_IntMap(benchmark::State& st) {
  const auto a = UseIntMap::build(makeKeys(st.range(1) != 0, static_cast<std::size_t>(st.range(0))));
  const auto b = UseIntMap::build(makeKeys(st.range(1) != 0, static_cast<std::size_t>(st.range(0)), 1));
  // The function for matched keys is built once, outside the timed loop.
  auto both = IMM::zipWithAMatched([](Key, int x, int y) { return std::optional<int>(x + y); });
  for (auto _ : st) benchmark::DoNotOptimize(IMM::mergeA<zelbase::Maybe>(IMM::preserveMissing(), IMM::dropMissing(), both, a, b));
  st.SetItemsProcessed(st.iterations() * st.range(0));
}
void MergeA_OrderedMap(benchmark::State& st) {
  const auto a = UseOrderedMap::build(makeKeys(st.range(1) != 0, static_cast<std::size_t>(st.range(0))));
  const auto b = UseOrderedMap::build(makeKeys(st.range(1) != 0, static_cast<std::size_t>(st.range(0)), 1));
  auto both = MI::zipWithAMatched([](const Key&, int x, int y) { return std::optional<int>(x + y); });
  for (auto _ : st) benchmark::DoNotOptimize(MI::mergeA<zelbase::Maybe>(MI::preserveMissing(), MI::dropMissing(), both, a, b));
  st.SetItemsProcessed(st.iterations() * st.range(0));
}
void MergeA_StdMap(benchmark::State& st) {
  const auto a = UseStdMap::build(makeKeys(st.range(1) != 0, static_cast<std::size_t>(st.range(0))));
  const auto b = UseStdMap::build(makeKeys(st.range(1) != 0, static_cast<std::size_t>(st.range(0)), 1));
  for (auto _ : st) {
    // The result sits in an optional made in place, matching the optional context of the other two
    // merges.
    std::optional<std::map<Key, int>> out(std::in_place);
    auto j = b.begin();
    // j only moves forward because both maps are sorted, so the whole merge is one pass over a and
    // b; keys found only in b are skipped.
    for (const auto& [k, x] : a) {
      while (j != b.end() && j->first < k) ++j;
      if (j != b.end() && j->first == k) out->emplace_hint(out->end(), k, x + j->second);
      else
        out->emplace_hint(out->end(), k, x);
    }
    benchmark::DoNotOptimize(out);
  }
  st.SetItemsProcessed(st.iterations() * st.range(0));
}

// Arguments: {n, dense?}
constexpr auto Sizes = bench::sizesByDensity;

// Registers a benchmark for all four adapters, each with the size arguments from Sizes.
#define ZEL_INTMAP_BENCH(F)                          \
  BENCHMARK_TEMPLATE(F, UseIntMap)->Apply(Sizes);    \
  BENCHMARK_TEMPLATE(F, UseStdMap)->Apply(Sizes);    \
  BENCHMARK_TEMPLATE(F, UseUnordered)->Apply(Sizes); \
  BENCHMARK_TEMPLATE(F, UseOrderedMap)->Apply(Sizes)
// Leaves out UseUnordered, which lacks find and the set operations; Find is registered through
// this macro for that reason.
#define ZEL_INTMAP_MERGE_BENCH(F)                 \
  BENCHMARK_TEMPLATE(F, UseIntMap)->Apply(Sizes); \
  BENCHMARK_TEMPLATE(F, UseStdMap)->Apply(Sizes); \
  BENCHMARK_TEMPLATE(F, UseOrderedMap)->Apply(Sizes)

ZEL_INTMAP_BENCH(Lookup);
ZEL_INTMAP_MERGE_BENCH(Find);
ZEL_INTMAP_BENCH(Insert);
ZEL_INTMAP_BENCH(Delete);
// The owned and merge benchmarks are plain functions, each registered once.
BENCHMARK(InsertOwned_IntMap)->Apply(Sizes);
#if ZEL_BENCH_IMMER
BENCHMARK(InsertOwned_Immer)->Apply(Sizes);
#endif
BENCHMARK(DeleteOwned_IntMap)->Apply(Sizes);
ZEL_INTMAP_BENCH(Alter);
ZEL_INTMAP_BENCH(FromList);
ZEL_INTMAP_BENCH(Iterate);
ZEL_INTMAP_BENCH(UnionWith);
ZEL_INTMAP_MERGE_BENCH(Union);
ZEL_INTMAP_MERGE_BENCH(Intersection);
ZEL_INTMAP_MERGE_BENCH(Difference);
BENCHMARK(MergeA_IntMap)->Apply(Sizes);
BENCHMARK(MergeA_OrderedMap)->Apply(Sizes);
BENCHMARK(MergeA_StdMap)->Apply(Sizes);

}  // namespace

BENCHMARK_MAIN();
