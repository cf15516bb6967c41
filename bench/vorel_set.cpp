// The ordered set beside std::set doing the same work. For persistence, std::set keeps an
// old version the naive way: copy, then insert.
//
// The whole-run section (BM_Run_*) does each piece of work over every one of n random
// 64-bit keys under the default ordering, one iteration a run, beside std::set in place
// and, when LLVM 14 is installed, its persistent AVL set (llvm::ImmutableSet).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <random>
#include <set>
#include <vector>

#if ZEL_BENCH_LLVM
#include <llvm/ADT/ImmutableSet.h>
#endif
#if ZEL_BENCH_IMMER
#include <immer/set.hpp>
#endif

#include "AllocCount.hpp"
#include "Setup.hpp"
#include "zelbase/Ord.hpp"
#include "vorel/Data/Set/Internal.hpp"

namespace {

namespace S = vorel::Data::Set::Internal;

using IntOrd = zelbase::Ord<int>;
using Set = S::Set<int, IntOrd>;

// The keys 0..n-1 in a fixed random order.
std::vector<int> randomKeys(std::int64_t n, std::uint64_t seed) { return bench::shuffledRange<int>(n, seed); }
// The keys 0..n-1 in ascending order, e.g. n = 4 gives 0, 1, 2, 3; BM_FromListSorted_* builds from
// these to set against the same keys shuffled.
std::vector<int> sortedKeys(std::int64_t n) {
  std::vector<int> v(static_cast<std::size_t>(n));
  std::iota(v.begin(), v.end(), 0);
  return v;
}
// n keys spread over [0, 2n): half of them collide with another such set on average.
std::vector<int> spreadKeys(std::int64_t n, std::uint64_t seed) {
  // The bound 2n is computed in 64 bits, e.g. n = 1000 draws 1000 keys below 2000.
  return bench::randomBelow<int>(static_cast<std::size_t>(n), static_cast<std::uint64_t>(2 * n), seed);
}

// Every benchmark in the first section runs over bench::pinnedSizes and reports microseconds.
void sizes(benchmark::internal::Benchmark* b) {
  bench::pinnedSizes(b);
  b->Unit(benchmark::kMicrosecond);
}

// ---- insert: n random keys one by one into an empty set ----------------------------------
void BM_Insert_Set(benchmark::State& st) {
  // The keys are made outside the timed loop. Both insert benchmarks use seed 1, so they insert
  // the same keys in the same order.
  auto keys = randomKeys(st.range(0), 1);
  for (auto _ : st) {
    // A fresh empty set each iteration, so every iteration inserts all n keys; insert returns the
    // new set, which replaces s.
    Set s;
    for (int k : keys) s = S::insert(k, s);
    benchmark::DoNotOptimize(s.size());
  }
  // Items are iterations times n, so the reported rate is per key, not per iteration.
  st.SetItemsProcessed(st.iterations() * st.range(0));
}
void BM_Insert_StdSet(benchmark::State& st) {
  auto keys = randomKeys(st.range(0), 1);
  for (auto _ : st) {
    std::set<int> s;
    for (int k : keys) s.insert(k);
    benchmark::DoNotOptimize(s.size());
  }
  st.SetItemsProcessed(st.iterations() * st.range(0));
}

// ---- one insert into a set of n, keeping the old version ---------------------------------
void BM_PersistentInsert_Set(benchmark::State& st) {
  Set s = S::fromList<int, IntOrd>(randomKeys(st.range(0), 2));
  // Counting down from -1 keeps every inserted key new, because the set holds only 0..n-1; after
  // three iterations -1, -2 and -3 have each gone into a separate version, and s itself still has
  // n elements.
  int k = -1;
  for (auto _ : st) {
    Set t = S::insert(k--, s);
    benchmark::DoNotOptimize(t.size());
  }
}
void BM_PersistentInsert_StdSetCopy(benchmark::State& st) {
  auto keys = randomKeys(st.range(0), 2);
  std::set<int> s(keys.begin(), keys.end());
  int k = -1;
  for (auto _ : st) {
    // This copy is timed on purpose: it is what keeping the old version costs std::set.
    std::set<int> t = s;
    t.insert(k--);
    benchmark::DoNotOptimize(t.size());
  }
}

// ---- member: n random lookups in a set of n ----------------------------------------------
void BM_Member_Set(benchmark::State& st) {
  auto keys = randomKeys(st.range(0), 3);
  Set s = S::fromList<int, IntOrd>(keys);
  // The set holds exactly 0..n-1, so any probe at n or above (up to 2n-1) misses; for n = 1000,
  // probe 1500 is a miss.
  auto probes = spreadKeys(st.range(0), 4);
  for (auto _ : st) {
    std::int64_t found = 0;
    // Summing the hits gives the loop a result that DoNotOptimize consumes.
    for (int k : probes) found += S::member(k, s);
    benchmark::DoNotOptimize(found);
  }
  st.SetItemsProcessed(st.iterations() * st.range(0));
}
void BM_Member_StdSet(benchmark::State& st) {
  auto keys = randomKeys(st.range(0), 3);
  std::set<int> s(keys.begin(), keys.end());
  auto probes = spreadKeys(st.range(0), 4);
  for (auto _ : st) {
    std::int64_t found = 0;
    // count is 0 or 1 on a std::set, so found totals the hits as in BM_Member_Set.
    for (int k : probes) found += s.count(k);
    benchmark::DoNotOptimize(found);
  }
  st.SetItemsProcessed(st.iterations() * st.range(0));
}

// ---- delete: every key, in random order ---------------------------------------------------
void BM_Delete_Set(benchmark::State& st) {
  // Seeds 5 and 6 differ, so keys are removed in an order unrelated to the one they were built in.
  Set full = S::fromList<int, IntOrd>(randomKeys(st.range(0), 5));
  auto order = randomKeys(st.range(0), 6);
  for (auto _ : st) {
    // Here the copy of full is inside the timed region, whereas BM_Delete_StdSet pauses timing
    // around its copy.
    Set s = full;
    // Every key of full is deleted, so s ends empty and its size is 0.
    for (int k : order) s = S::delete_(k, s);
    benchmark::DoNotOptimize(s.size());
  }
  st.SetItemsProcessed(st.iterations() * st.range(0));
}
void BM_Delete_StdSet(benchmark::State& st) {
  auto keys = randomKeys(st.range(0), 5);
  std::set<int> full(keys.begin(), keys.end());
  auto order = randomKeys(st.range(0), 6);
  for (auto _ : st) {
    st.PauseTiming();
    std::set<int> s = full;  // the copy is not the work being measured
    st.ResumeTiming();
    for (int k : order) s.erase(k);
    benchmark::DoNotOptimize(s.size());
  }
  st.SetItemsProcessed(st.iterations() * st.range(0));
}

// ---- union of two sets of n (the inputs stay) ---------------------------------------------
void BM_UnionEqual_Set(benchmark::State& st) {
  // Both inputs are built once. Each iteration makes a new union and discards it, leaving a and b
  // as they were.
  Set a = S::fromList<int, IntOrd>(spreadKeys(st.range(0), 7));
  Set b = S::fromList<int, IntOrd>(spreadKeys(st.range(0), 8));
  for (auto _ : st) benchmark::DoNotOptimize(S::union_(a, b).size());
}
void BM_UnionEqual_StdSet(benchmark::State& st) {
  auto ka = spreadKeys(st.range(0), 7);
  auto kb = spreadKeys(st.range(0), 8);
  std::set<int> a(ka.begin(), ka.end()), b(kb.begin(), kb.end());
  for (auto _ : st) {
    std::set<int> u;
    // set_union emits keys in ascending order, so the inserter's position at the end is always the
    // right hint for the next key.
    std::set_union(a.begin(), a.end(), b.begin(), b.end(), std::inserter(u, u.end()));
    benchmark::DoNotOptimize(u.size());
  }
}

// ---- union of a set of n with a set of 16 -------------------------------------------------
void BM_UnionUnequal_Set(benchmark::State& st) {
  Set a = S::fromList<int, IntOrd>(spreadKeys(st.range(0), 9));
  // The 16 keys lie below 32, so they overlap only the low end of a.
  Set b = S::fromList<int, IntOrd>(spreadKeys(16, 10));
  for (auto _ : st) benchmark::DoNotOptimize(S::union_(a, b).size());
}
void BM_UnionUnequal_StdSetCopy(benchmark::State& st) {
  auto ka = spreadKeys(st.range(0), 9);
  auto kb = spreadKeys(16, 10);
  std::set<int> a(ka.begin(), ka.end()), b(kb.begin(), kb.end());
  for (auto _ : st) {
    // Copying a is timed, as in BM_PersistentInsert_StdSetCopy.
    std::set<int> u = a;
    u.insert(b.begin(), b.end());
    benchmark::DoNotOptimize(u.size());
  }
}
void BM_UnionUnequal_StdSetInPlace(benchmark::State& st) {  // destroys its input: no persistence
  auto ka = spreadKeys(st.range(0), 9);
  auto kb = spreadKeys(16, 10);
  std::set<int> a(ka.begin(), ka.end()), b(kb.begin(), kb.end());
  for (auto _ : st) {
    // After the first iteration a already holds all of b, so later iterations only find each of
    // the 16 keys present and a no longer grows.
    a.insert(b.begin(), b.end());
    benchmark::DoNotOptimize(a.size());
  }
}

// ---- iteration ----------------------------------------------------------------------------
void BM_Iterate_Set(benchmark::State& st) {
  Set s = S::fromList<int, IntOrd>(randomKeys(st.range(0), 11));
  for (auto _ : st) {
    std::int64_t sum = 0;
    // The sum is 64-bit because it reaches n(n-1)/2, e.g. about 5e9 for n = 100000, past the range
    // of int.
    for (int x : s) sum += x;
    benchmark::DoNotOptimize(sum);
  }
  st.SetItemsProcessed(st.iterations() * st.range(0));
}
void BM_Iterate_StdSet(benchmark::State& st) {
  auto keys = randomKeys(st.range(0), 11);
  std::set<int> s(keys.begin(), keys.end());
  for (auto _ : st) {
    std::int64_t sum = 0;
    for (int x : s) sum += x;
    benchmark::DoNotOptimize(sum);
  }
  st.SetItemsProcessed(st.iterations() * st.range(0));
}

// ---- building from a list -----------------------------------------------------------------
void BM_FromListSorted_Set(benchmark::State& st) {
  // These are the same keys as BM_FromListRandom_* uses, so the only difference between the two is
  // their order.
  auto keys = sortedKeys(st.range(0));
  for (auto _ : st) benchmark::DoNotOptimize(S::fromList<int, IntOrd>(keys).size());
  st.SetItemsProcessed(st.iterations() * st.range(0));
}
void BM_FromListSorted_StdSet(benchmark::State& st) {
  auto keys = sortedKeys(st.range(0));
  for (auto _ : st) benchmark::DoNotOptimize(std::set<int>(keys.begin(), keys.end()).size());
  st.SetItemsProcessed(st.iterations() * st.range(0));
}
void BM_FromListRandom_Set(benchmark::State& st) {
  auto keys = randomKeys(st.range(0), 12);
  for (auto _ : st) benchmark::DoNotOptimize(S::fromList<int, IntOrd>(keys).size());
  st.SetItemsProcessed(st.iterations() * st.range(0));
}
void BM_FromListRandom_StdSet(benchmark::State& st) {
  auto keys = randomKeys(st.range(0), 12);
  for (auto _ : st) benchmark::DoNotOptimize(std::set<int>(keys.begin(), keys.end()).size());
  st.SetItemsProcessed(st.iterations() * st.range(0));
}

// Each workload is registered as a vorel Set and std::set pair, so the two appear next to each
// other in the results.
BENCHMARK(BM_Insert_Set)->Apply(sizes);
BENCHMARK(BM_Insert_StdSet)->Apply(sizes);
BENCHMARK(BM_PersistentInsert_Set)->Apply(sizes);
BENCHMARK(BM_PersistentInsert_StdSetCopy)->Apply(sizes);
BENCHMARK(BM_Member_Set)->Apply(sizes);
BENCHMARK(BM_Member_StdSet)->Apply(sizes);
BENCHMARK(BM_Delete_Set)->Apply(sizes);
BENCHMARK(BM_Delete_StdSet)->Apply(sizes);
BENCHMARK(BM_UnionEqual_Set)->Apply(sizes);
BENCHMARK(BM_UnionEqual_StdSet)->Apply(sizes);
BENCHMARK(BM_UnionUnequal_Set)->Apply(sizes);
BENCHMARK(BM_UnionUnequal_StdSetCopy)->Apply(sizes);
BENCHMARK(BM_UnionUnequal_StdSetInPlace)->Apply(sizes);
BENCHMARK(BM_Iterate_Set)->Apply(sizes);
BENCHMARK(BM_Iterate_StdSet)->Apply(sizes);
BENCHMARK(BM_FromListSorted_Set)->Apply(sizes);
BENCHMARK(BM_FromListSorted_StdSet)->Apply(sizes);
BENCHMARK(BM_FromListRandom_Set)->Apply(sizes);
BENCHMARK(BM_FromListRandom_StdSet)->Apply(sizes);

// ---- whole runs over n random 64-bit keys ---------------------------------------------------
// insert: every key into the previous version (persistent; "Transient" passes the set by
// rvalue); member: every key in another random order; delete: every key from the full set.

using K64 = std::int64_t;
using Set64 = S::Set<K64>;

using bench::randomKeys64;
using bench::reshuffled;
// Builds the full set by inserting every key with s passed as an rvalue; the moved-from s is
// reassigned at once. The member and delete runs build their sets with it.
Set64 fullSet(const std::vector<K64>& ks) {
  Set64 s;
  for (K64 k : ks) s = S::insert(k, std::move(s));
  return s;
}

// With transient false, s is passed as an lvalue, so its previous version is still referenced
// while insert builds the next one.
template <bool transient>
void BM_Run_SetInsert(benchmark::State& st) {
  // Every whole-run benchmark uses seed 7, so all containers see the same keys.
  auto ks = randomKeys64(st.range(0), 7);
  for (auto _ : st) {
    AllocCount count;
    Set64 s;
    for (K64 k : ks) {
      if constexpr (transient) s = S::insert(k, std::move(s));
      else
        s = S::insert(k, s);
    }
    // The counter is overwritten each iteration, so the reported value is that of the last
    // iteration.
    st.counters["allocs/insert"] = count.per(ks.size());
    benchmark::DoNotOptimize(s.size());
  }
}
void BM_Run_StdSetInsert(benchmark::State& st) {
  auto ks = randomKeys64(st.range(0), 7);
  for (auto _ : st) {
    AllocCount count;
    std::set<K64> s;
    for (K64 k : ks) s.insert(k);
    st.counters["allocs/insert"] = count.per(ks.size());
    benchmark::DoNotOptimize(s.size());
  }
}
void BM_Run_SetMember(benchmark::State& st) {
  auto ks = randomKeys64(st.range(0), 7);
  Set64 s = fullSet(ks);
  // The probes are the same keys reshuffled, so every probe hits and hits ends at n.
  auto probe = reshuffled(ks, 8);
  for (auto _ : st) {
    std::size_t hits = 0;
    for (K64 k : probe) hits += S::member(k, s);
    benchmark::DoNotOptimize(hits);
  }
}
void BM_Run_StdSetMember(benchmark::State& st) {
  auto ks = randomKeys64(st.range(0), 7);
  std::set<K64> s(ks.begin(), ks.end());
  auto probe = reshuffled(ks, 8);
  for (auto _ : st) {
    std::size_t hits = 0;
    for (K64 k : probe) hits += s.count(k);
    benchmark::DoNotOptimize(hits);
  }
}
template <bool transient>
void BM_Run_SetDelete(benchmark::State& st) {
  auto ks = randomKeys64(st.range(0), 7);
  auto order = reshuffled(ks, 9);
  for (auto _ : st) {
    // Rebuilding the full set is paused so that only the deletes are timed.
    st.PauseTiming();
    Set64 s = fullSet(ks);
    st.ResumeTiming();
    for (K64 k : order) {
      if constexpr (transient) s = S::delete_(k, std::move(s));
      else
        s = S::delete_(k, s);
    }
    benchmark::DoNotOptimize(s.size());
  }
}
void BM_Run_StdSetDelete(benchmark::State& st) {
  auto ks = randomKeys64(st.range(0), 7);
  auto order = reshuffled(ks, 9);
  for (auto _ : st) {
    st.PauseTiming();
    std::set<K64> s(ks.begin(), ks.end());
    st.ResumeTiming();
    for (K64 k : order) s.erase(k);
    benchmark::DoNotOptimize(s.size());
  }
}

#if ZEL_BENCH_LLVM
using LlvmSet = llvm::ImmutableSet<K64>;

void BM_Run_LlvmSetInsert(benchmark::State& st) {
  auto ks = randomKeys64(st.range(0), 7);
  for (auto _ : st) {
    AllocCount count;
    // The factory is made inside the timed loop, so its setup and teardown count toward both time
    // and allocations.
    LlvmSet::Factory f;
    LlvmSet s = f.getEmptySet();
    for (K64 k : ks) s = f.add(s, k);
    st.counters["allocs/insert"] = count.per(ks.size());
    // The tree height serves as the observed result.
    benchmark::DoNotOptimize(s.getHeight());
  }
}
void BM_Run_LlvmSetMember(benchmark::State& st) {
  auto ks = randomKeys64(st.range(0), 7);
  // The factory is declared before s and in the same scope, so it outlives every set it made.
  LlvmSet::Factory f;
  LlvmSet s = f.getEmptySet();
  for (K64 k : ks) s = f.add(s, k);
  auto probe = reshuffled(ks, 8);
  for (auto _ : st) {
    std::size_t hits = 0;
    for (K64 k : probe) hits += s.contains(k);
    benchmark::DoNotOptimize(hits);
  }
}
void BM_Run_LlvmSetDelete(benchmark::State& st) {
  auto ks = randomKeys64(st.range(0), 7);
  auto order = reshuffled(ks, 9);
  for (auto _ : st) {
    st.PauseTiming();
    // The factory and the full set are built while timing is paused, as in the other delete runs.
    LlvmSet::Factory f;
    LlvmSet s = f.getEmptySet();
    for (K64 k : ks) s = f.add(s, k);
    st.ResumeTiming();
    for (K64 k : order) s = f.remove(s, k);
    benchmark::DoNotOptimize(s.getHeight());
  }
}
#endif

#if ZEL_BENCH_IMMER
// immer's hash set (a peer for the updates of a set held once): every key inserted into the
// set passed by rvalue, which immer updates in place; and persistently, for reference.
template <bool owned>
void BM_Run_ImmerSetInsert(benchmark::State& st) {
  auto ks = randomKeys64(st.range(0), 7);
  for (auto _ : st) {
    AllocCount count;
    immer::set<K64> s;
    for (K64 k : ks) {
      // The rvalue-qualified insert is called on the moved s, and its result replaces s.
      if constexpr (owned) s = std::move(s).insert(k);
      else
        s = s.insert(k);
    }
    st.counters["allocs/insert"] = count.per(ks.size());
    benchmark::DoNotOptimize(s.size());
  }
}
#endif

// Both template instantiations are registered, so the persistent and the transient variants appear
// next to each other.
BENCHMARK(BM_Run_SetInsert<false>)->Apply(bench::wholeRun);
BENCHMARK(BM_Run_SetInsert<true>)->Apply(bench::wholeRun);
BENCHMARK(BM_Run_StdSetInsert)->Apply(bench::wholeRun);
BENCHMARK(BM_Run_SetMember)->Apply(bench::wholeRun);
BENCHMARK(BM_Run_StdSetMember)->Apply(bench::wholeRun);
BENCHMARK(BM_Run_SetDelete<false>)->Apply(bench::wholeRun);
BENCHMARK(BM_Run_SetDelete<true>)->Apply(bench::wholeRun);
BENCHMARK(BM_Run_StdSetDelete)->Apply(bench::wholeRun);
#if ZEL_BENCH_LLVM
BENCHMARK(BM_Run_LlvmSetInsert)->Apply(bench::wholeRun);
BENCHMARK(BM_Run_LlvmSetMember)->Apply(bench::wholeRun);
BENCHMARK(BM_Run_LlvmSetDelete)->Apply(bench::wholeRun);
#endif
#if ZEL_BENCH_IMMER
BENCHMARK(BM_Run_ImmerSetInsert<false>)->Apply(bench::wholeRun);
BENCHMARK(BM_Run_ImmerSetInsert<true>)->Apply(bench::wholeRun);
#endif

}  // namespace

// Supplies main, which runs every benchmark registered above.
BENCHMARK_MAIN();
