// The integer map and set side by side with the ordered Map and Set over the same random
// 64-bit keys, each built two ways: by fromList, and by persistent insertion in a random
// order (each insert keeps the map it was given, so the nodes lie wherever the pool had
// room, as in a program that builds a map as it goes). std::map and std::set beside them.
//
//   Lookup, Find, Member at 10^3 and 10^6 keys: every key of the map probed once per pass,
//     in a fresh random order each pass (a repeated order lets the branch predictor learn
//     the sides of the descents at 10^3 keys);
//   Iterate at 10^6: the sum of keys (and values) in ascending order;
//   Memory at 10^6: bytes per entry, the growth of the resident size not backed by files
//     (code pages are not counted) while building, in a forked process (the counter
//     bytes_per_entry); the keys and pairs are made before.
//
// Arguments: {n, built}: built 0 is fromList, 1 is insertion.

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "Memory.hpp"
#include "Setup.hpp"
#include "zelbase/Ord.hpp"
#include "vorel/Data/IntMap.hpp"
#include "vorel/Data/IntMap/Strict.hpp"
#include "vorel/Data/IntSet.hpp"
#include "vorel/Data/Map/Internal.hpp"
#include "vorel/Data/Map/Internal/Construction.hpp"
#include "vorel/Data/Set/Internal.hpp"

namespace {

namespace IM = vorel::Data::IntMap;
namespace IMS = vorel::Data::IntMap::Strict;
namespace IS = vorel::Data::IntSet;
namespace MI = vorel::Data::Map::Internal;
namespace SI = vorel::Data::Set::Internal;
using Key = std::int64_t;
using Ord = zelbase::Ord<Key>;

std::vector<Key> keysOf(std::int64_t n) { return bench::randomKeys64(n, 20240611); }
using bench::pairsOf;

struct UseIntMap {
  using C = IM::IntMap<int>;
  static C fromList(const std::vector<std::pair<Key, int>>& ps) { return IMS::fromList(ps); }
  static C inserted(const std::vector<std::pair<Key, int>>& ps) {
    C c;
    for (const auto& [k, v] : ps) c = IMS::insert(k, v, c);
    return c;
  }
  static int lookup(const C& c, Key k) {
    auto v = IM::lookup(k, c);
    return v ? v->force() : 0;
  }
  static int find(const C& c, Key k) { return IM::find(k, c); }
  static bool member(const C& c, Key k) { return IM::member(k, c); }
  static std::int64_t sum(const C& c) {
    std::int64_t s = 0;
    for (auto [k, v] : c) s += k + v;
    return s;
  }
};
struct UseMap {
  using C = MI::Map<Key, int, Ord>;
  static C fromList(const std::vector<std::pair<Key, int>>& ps) { return MI::fromList<Key, int, Ord>(ps); }
  static C inserted(const std::vector<std::pair<Key, int>>& ps) {
    C c;
    for (const auto& [k, v] : ps) c = MI::insert(k, v, c);
    return c;
  }
  static int lookup(const C& c, Key k) {
    auto v = MI::lookup(k, c);
    return v ? v->force() : 0;
  }
  static int find(const C& c, Key k) { return MI::find(k, c); }
  static bool member(const C& c, Key k) { return MI::member(k, c); }
  static std::int64_t sum(const C& c) {
    std::int64_t s = 0;
    for (const auto& [k, v] : c) s += k + v;
    return s;
  }
};
struct UseStdMap {
  using C = std::map<Key, int>;
  static C fromList(const std::vector<std::pair<Key, int>>& ps) { return C(ps.begin(), ps.end()); }
  static C inserted(const std::vector<std::pair<Key, int>>& ps) {
    C c;
    for (const auto& [k, v] : ps) c.insert_or_assign(k, v);
    return c;
  }
  static int lookup(const C& c, Key k) {
    auto it = c.find(k);
    return it == c.end() ? 0 : it->second;
  }
  static int find(const C& c, Key k) { return c.find(k)->second; }
  static bool member(const C& c, Key k) { return c.count(k) != 0; }
  static std::int64_t sum(const C& c) {
    std::int64_t s = 0;
    for (const auto& [k, v] : c) s += k + v;
    return s;
  }
};
struct UseIntSet {
  using C = IS::IntSet;
  static C fromList(const std::vector<Key>& ks) { return IS::fromList(ks); }
  static C inserted(const std::vector<Key>& ks) {
    C c;
    for (Key k : ks) c = IS::insert(k, c);
    return c;
  }
  static bool member(const C& c, Key k) { return IS::member(k, c); }
  static std::int64_t sum(const C& c) {
    std::int64_t s = 0;
    for (Key k : c) s += k;
    return s;
  }
};
struct UseSet {
  using C = SI::Set<Key, Ord>;
  static C fromList(const std::vector<Key>& ks) { return SI::fromList<Key, Ord>(ks); }
  static C inserted(const std::vector<Key>& ks) {
    C c;
    for (Key k : ks) c = SI::insert(k, c);
    return c;
  }
  static bool member(const C& c, Key k) { return SI::member(k, c); }
  static std::int64_t sum(const C& c) {
    std::int64_t s = 0;
    for (Key k : c) s += k;
    return s;
  }
};
struct UseStdSet {
  using C = std::set<Key>;
  static C fromList(const std::vector<Key>& ks) { return C(ks.begin(), ks.end()); }
  static C inserted(const std::vector<Key>& ks) {
    C c;
    for (Key k : ks) c.insert(k);
    return c;
  }
  static bool member(const C& c, Key k) { return c.count(k) != 0; }
  static std::int64_t sum(const C& c) {
    std::int64_t s = 0;
    for (Key k : c) s += k;
    return s;
  }
};

template <class U, class In>
typename U::C build(const In& in, bool byInsertion) {
  return byInsertion ? U::inserted(in) : U::fromList(in);
}

// Fresh probe orders: at least 2^16 probes (whole shuffles of the keys), taken n a pass.
std::vector<Key> probesOf(const std::vector<Key>& ks) {
  const std::size_t rounds = std::max<std::size_t>(1, (std::size_t{1} << 16) / ks.size());
  std::vector<Key> out;
  out.reserve(rounds * ks.size());
  std::mt19937_64 rng(77);
  std::vector<Key> order = ks;
  for (std::size_t r = 0; r < rounds; ++r) {
    std::shuffle(order.begin(), order.end(), rng);
    out.insert(out.end(), order.begin(), order.end());
  }
  return out;
}

// Probes every key once a pass through q(c, k), summing the results.
template <class U, class Q>
void probe(benchmark::State& st, Q q) {
  const auto ks = keysOf(st.range(0));
  const auto c = build<U>(pairsOf(ks), st.range(1) != 0);
  const auto probes = probesOf(ks);
  const std::size_t n = ks.size();
  std::size_t at = 0;
  for (auto _ : st) {
    std::int64_t acc = 0;
    const Key* p = probes.data() + at;
    for (std::size_t i = 0; i < n; ++i) acc += q(c, p[i]);
    benchmark::DoNotOptimize(acc);
    at = (at + n) % probes.size();
  }
  st.SetItemsProcessed(st.iterations() * st.range(0));
}
template <class U>
void Lookup(benchmark::State& st) {
  probe<U>(st, [](const auto& c, Key k) { return U::lookup(c, k); });
}
template <class U>
void Find(benchmark::State& st) {
  probe<U>(st, [](const auto& c, Key k) { return U::find(c, k); });
}
template <class U>
void Member(benchmark::State& st) {
  probe<U>(st, [](const auto& c, Key k) { return static_cast<int>(U::member(c, k)); });
}
template <class U>
void SetMember(benchmark::State& st) {
  const auto ks = keysOf(st.range(0));
  const auto c = build<U>(ks, st.range(1) != 0);
  const auto probes = probesOf(ks);
  const std::size_t n = ks.size();
  std::size_t at = 0;
  for (auto _ : st) {
    std::int64_t acc = 0;
    const Key* p = probes.data() + at;
    for (std::size_t i = 0; i < n; ++i) acc += U::member(c, p[i]);
    benchmark::DoNotOptimize(acc);
    at = (at + n) % probes.size();
  }
  st.SetItemsProcessed(st.iterations() * st.range(0));
}

template <class U>
void IterateMap(benchmark::State& st) {
  const auto c = build<U>(pairsOf(keysOf(st.range(0))), st.range(1) != 0);
  for (auto _ : st) benchmark::DoNotOptimize(U::sum(c));
  st.SetItemsProcessed(st.iterations() * st.range(0));
}
template <class U>
void IterateSet(benchmark::State& st) {
  const auto c = build<U>(keysOf(st.range(0)), st.range(1) != 0);
  for (auto _ : st) benchmark::DoNotOptimize(U::sum(c));
  st.SetItemsProcessed(st.iterations() * st.range(0));
}

// The resident memory that is not backed by a file: the first build of a container whose
// code lives in a shared library maps in pages of that library (the system maps a fault's
// neighbours too), which are not the container's.
double anonymousResidentBytes() {
  long pages = 0;
  long resident = 0;
  long shared = 0;
  if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld %ld", &pages, &resident, &shared) != 3) resident = shared = 0;
    std::fclose(f);
  }
  return static_cast<double>(resident - shared) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

// Bytes per entry of a container built from make() in a child process: the growth of the
// resident size from before the build to after it. The child first gives back the free
// memory it inherits and makes its input, so neither counts for or against the container.
template <class U, class Make>
void memory(benchmark::State& st, Make make) {
  for (auto _ : st) {
    const auto r = bench::inChild([&] {
      // Large temporary blocks (the builders' sorted copies) go back to the system when
      // freed, so they do not count as the container's.
      mallopt(M_MMAP_THRESHOLD, 128 * 1024);
      mallopt(M_TRIM_THRESHOLD, 128 * 1024);
      malloc_trim(0);
      const auto in = make();
      const double before = anonymousResidentBytes();
      const auto c = build<U>(in, st.range(1) != 0);
      malloc_trim(0);
      const double growth = anonymousResidentBytes() - before;
      benchmark::DoNotOptimize(&c);
      return growth / static_cast<double>(in.size());
    });
    if (!r) {
      st.SkipWithError("the building process failed");
      return;
    }
    st.counters["bytes_per_entry"] = r->value;
  }
}
template <class U>
void MemoryMap(benchmark::State& st) {
  memory<U>(st, [&] { return pairsOf(keysOf(st.range(0))); });
}
template <class U>
void MemorySet(benchmark::State& st) {
  memory<U>(st, [&] { return keysOf(st.range(0)); });
}

void bothSizes(benchmark::internal::Benchmark* b) {
  for (std::int64_t n : {bench::kSmall, bench::kLarge})
    for (std::int64_t built : {0, 1}) b->Args({n, built});
  b->ArgNames({"n", "inserted"});
}
void largeOnly(benchmark::internal::Benchmark* b) {
  for (std::int64_t built : {0, 1}) b->Args({bench::kLarge, built});
  b->ArgNames({"n", "inserted"});
}
void memoryRun(benchmark::internal::Benchmark* b) {
  largeOnly(b);
  b->Iterations(1)->Unit(benchmark::kMillisecond);
}

BENCHMARK_TEMPLATE(MemoryMap, UseIntMap)->Apply(memoryRun);
BENCHMARK_TEMPLATE(MemoryMap, UseMap)->Apply(memoryRun);
BENCHMARK_TEMPLATE(MemoryMap, UseStdMap)->Apply(memoryRun);
BENCHMARK_TEMPLATE(MemorySet, UseIntSet)->Apply(memoryRun);
BENCHMARK_TEMPLATE(MemorySet, UseSet)->Apply(memoryRun);
BENCHMARK_TEMPLATE(MemorySet, UseStdSet)->Apply(memoryRun);

BENCHMARK_TEMPLATE(Lookup, UseIntMap)->Apply(bothSizes);
BENCHMARK_TEMPLATE(Lookup, UseMap)->Apply(bothSizes);
BENCHMARK_TEMPLATE(Lookup, UseStdMap)->Apply(bothSizes);
BENCHMARK_TEMPLATE(Find, UseIntMap)->Apply(bothSizes);
BENCHMARK_TEMPLATE(Find, UseMap)->Apply(bothSizes);
BENCHMARK_TEMPLATE(Find, UseStdMap)->Apply(bothSizes);
BENCHMARK_TEMPLATE(Member, UseIntMap)->Apply(bothSizes);
BENCHMARK_TEMPLATE(Member, UseMap)->Apply(bothSizes);
BENCHMARK_TEMPLATE(Member, UseStdMap)->Apply(bothSizes);
BENCHMARK_TEMPLATE(SetMember, UseIntSet)->Apply(bothSizes);
BENCHMARK_TEMPLATE(SetMember, UseSet)->Apply(bothSizes);
BENCHMARK_TEMPLATE(SetMember, UseStdSet)->Apply(bothSizes);

BENCHMARK_TEMPLATE(IterateMap, UseIntMap)->Apply(largeOnly);
BENCHMARK_TEMPLATE(IterateMap, UseMap)->Apply(largeOnly);
BENCHMARK_TEMPLATE(IterateMap, UseStdMap)->Apply(largeOnly);
BENCHMARK_TEMPLATE(IterateSet, UseIntSet)->Apply(largeOnly);
BENCHMARK_TEMPLATE(IterateSet, UseSet)->Apply(largeOnly);
BENCHMARK_TEMPLATE(IterateSet, UseStdSet)->Apply(largeOnly);

}  // namespace

BENCHMARK_MAIN();
