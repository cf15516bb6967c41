// Ordered map beside std::map: lookup, insert, delete, alterF, union and mergeA at 10^3
// and 10^6 keys. The persistent map keeps its input; std::map is measured both in place
// and as copy-then-change (what persistence costs a mutable map).
//
// The whole-run section (BM_Run_*) does each piece of work over every one of n random
// 64-bit keys under the default ordering, one iteration a run, beside std::map in place
// and, when LLVM 14 is installed, its persistent AVL map (llvm::ImmutableMap).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <numeric>
#include <optional>
#include <random>
#include <vector>

#if ZEL_BENCH_LLVM
#include <llvm/ADT/ImmutableMap.h>
#endif
#if ZEL_BENCH_IMMER
#include <immer/map.hpp>
#endif

#include "AllocCount.hpp"
#include "Setup.hpp"
#include "zelbase/Functor.hpp"
#include "vorel/Data/Map/Internal.hpp"
#include "vorel/Data/Map/Strict/Internal.hpp"

namespace {

namespace MI = vorel::Data::Map::Internal;
namespace MS = vorel::Data::Map::Strict::Internal;

// A stateless ordering passed as the third template argument of the map type; every member is
// static and built only from the int operators. compare returns EQ when neither a < b nor b < a
// holds, so compare(3, 3) gives EQ, compare(2, 5) gives LT and compare(5, 2) gives GT.
struct IntOrd {
  static zelbase::Ordering compare(int a, int b) { return a < b ? zelbase::LT : (b < a ? zelbase::GT : zelbase::EQ); }
  static bool lt(int a, int b) { return a < b; }
  static bool le(int a, int b) { return a <= b; }
  static bool gt(int a, int b) { return a > b; }
  static bool ge(int a, int b) { return a >= b; }
};
using M = MI::Map<int, int, IntOrd>;

// n even keys 0, 2, ..., 2(n-1) in a fixed random order.
std::vector<int> shuffledKeys(int n, unsigned seed = 1) { return bench::shuffledRange<int>(n, seed, 0, 2); }

// Each insert returns a new map, and assigning it back drops the previous version. The keys go in
// shuffled order, so the tree is not built from a sorted run.
M buildMap(const std::vector<int>& ks) {
  M m;
  for (int k : ks) m = MI::insert(k, k, m);
  return m;
}
// emplace changes the map in place. The keys passed here are distinct, so no emplace is ignored as
// a duplicate.
std::map<int, int> buildStd(const std::vector<int>& ks) {
  std::map<int, int> m;
  for (int k : ks) m.emplace(k, k);
  return m;
}

// --- lookup ------------------------------------------------------------------------------

void BM_MapLookup(benchmark::State& st) {
  // The keys are probed in their shuffled order, so every lookup hits a present key and
  // consecutive probes land in unrelated parts of the tree.
  auto ks = shuffledKeys(static_cast<int>(st.range(0)));
  M m = buildMap(ks);
  std::size_t i = 0;
  for (auto _ : st) {
    // DoNotOptimize keeps the lookup result alive, so the call cannot be dropped as dead code.
    benchmark::DoNotOptimize(MI::lookup(ks[i], m));
    // Wraps back to the first key after the last one, so the benchmark may run more iterations
    // than there are keys.
    if (++i == ks.size()) i = 0;
  }
}
void BM_StdMapLookup(benchmark::State& st) {
  auto ks = shuffledKeys(static_cast<int>(st.range(0)));
  auto m = buildStd(ks);
  std::size_t i = 0;
  for (auto _ : st) {
    benchmark::DoNotOptimize(m.find(ks[i]));
    if (++i == ks.size()) i = 0;
  }
}

// --- insert a new key --------------------------------------------------------------------

void BM_MapInsert(benchmark::State& st) {
  auto ks = shuffledKeys(static_cast<int>(st.range(0)));
  // m is never reassigned, so every iteration inserts into the same n-key map and discards the new
  // version.
  M m = buildMap(ks);
  std::size_t i = 0;
  for (auto _ : st) {
    benchmark::DoNotOptimize(MI::insert(ks[i] + 1, 0, m));  // an odd key: absent
    if (++i == ks.size()) i = 0;
  }
}
void BM_StdMapInsertErase(benchmark::State& st) {
  auto ks = shuffledKeys(static_cast<int>(st.range(0)));
  auto m = buildStd(ks);
  std::size_t i = 0;
  for (auto _ : st) {
    // emplace(...).first is the iterator to the new node, so the erase below needs no second
    // search.
    auto it = m.emplace(ks[i] + 1, 0).first;
    // Undoing the insert keeps the map at n keys, so every later emplace again meets an absent odd
    // key. The timing covers both the insert and the erase.
    m.erase(it);
    if (++i == ks.size()) i = 0;
  }
}
void BM_StdMapCopyInsert(benchmark::State& st) {
  auto ks = shuffledKeys(static_cast<int>(st.range(0)));
  auto m = buildStd(ks);
  std::size_t i = 0;
  for (auto _ : st) {
    // A full copy of the n-key map each iteration is what a mutable map pays to leave its input
    // unchanged.
    auto c = m;
    c.emplace(ks[i] + 1, 0);
    benchmark::DoNotOptimize(c);
    if (++i == ks.size()) i = 0;
  }
}

// --- delete a present key ----------------------------------------------------------------

void BM_MapDelete(benchmark::State& st) {
  auto ks = shuffledKeys(static_cast<int>(st.range(0)));
  M m = buildMap(ks);
  std::size_t i = 0;
  for (auto _ : st) {
    // ks[i] is always present. The result is a new version and m itself is left with all n keys.
    benchmark::DoNotOptimize(MI::delete_(ks[i], m));
    if (++i == ks.size()) i = 0;
  }
}
void BM_StdMapEraseInsert(benchmark::State& st) {
  auto ks = shuffledKeys(static_cast<int>(st.range(0)));
  auto m = buildStd(ks);
  std::size_t i = 0;
  for (auto _ : st) {
    // The erase and the re-insert of the same key and value leave the map as it was, so every
    // iteration erases a present key.
    m.erase(ks[i]);
    m.emplace(ks[i], ks[i]);
    if (++i == ks.size()) i = 0;
  }
}
void BM_StdMapCopyErase(benchmark::State& st) {
  auto ks = shuffledKeys(static_cast<int>(st.range(0)));
  auto m = buildStd(ks);
  std::size_t i = 0;
  for (auto _ : st) {
    // Copy first, then erase from the copy, so m keeps all n keys for the next iteration.
    auto c = m;
    c.erase(ks[i]);
    benchmark::DoNotOptimize(c);
    if (++i == ks.size()) i = 0;
  }
}

// --- alterF: change one value through a context -------------------------------------------

void BM_MapAlterF(benchmark::State& st) {
  auto ks = shuffledKeys(static_cast<int>(st.range(0)));
  M m = buildMap(ks);
  std::size_t i = 0;
  // For a present value v the result is v + 1, and for an absent key it is an optional holding 0;
  // the int 0 converts to std::optional<int> in the conditional. Wrapping the result in IdentityV
  // makes alterF run in the identity context. Every key probed here is present, so the 0 branch is
  // not taken.
  auto bump = [](std::optional<int> o) { return zelbase::IdentityV<std::optional<int>>{o ? std::optional<int>(*o + 1) : 0}; };
  for (auto _ : st) {
    benchmark::DoNotOptimize(MI::alterF(bump, ks[i], m));
    if (++i == ks.size()) i = 0;
  }
}
void BM_StdMapModify(benchmark::State& st) {
  auto ks = shuffledKeys(static_cast<int>(st.range(0)));
  auto m = buildStd(ks);
  std::size_t i = 0;
  for (auto _ : st) {
    // operator[] finds the present key and increments its value in place, with no copy and no new
    // node.
    ++m[ks[i]];
    if (++i == ks.size()) i = 0;
  }
}

// --- union of two maps of n keys each, half of them shared -------------------------------

std::pair<std::vector<int>, std::vector<int>> halfShared(int n) {
  // b overlaps a on the even keys from n up
  return {bench::shuffledRange<int>(n, 2, 0, 2), bench::shuffledRange<int>(n, 3, n, 1)};
}

void BM_MapUnion(benchmark::State& st) {
  // a holds the n even keys from 0, and b holds n consecutive keys from n. For n = 4: a = {0, 2,
  // 4, 6}, b = {4, 5, 6, 7}, and the shared keys are {4, 6}.
  auto [a, b] = halfShared(static_cast<int>(st.range(0)));
  M ma = buildMap(a), mb = buildMap(b);
  // Neither input changes, so each iteration forms the same union. With the n = 4 example its keys
  // are {0, 2, 4, 5, 6, 7}.
  for (auto _ : st) benchmark::DoNotOptimize(MI::union_(ma, mb));
}
void BM_StdMapCopyMerge(benchmark::State& st) {
  auto [a, b] = halfShared(static_cast<int>(st.range(0)));
  auto ma = buildStd(a), mb = buildStd(b);
  for (auto _ : st) {
    auto c = ma;
    // mb is walked in ascending order. emplace_hint does not replace a key already in c, so shared
    // keys keep ma's value. The end() hint is exact only when kv's key exceeds every key in c;
    // otherwise the insert still searches.
    for (const auto& kv : mb) c.emplace_hint(c.end(), kv);
    benchmark::DoNotOptimize(c);
  }
}

// --- mergeA in the optional context -------------------------------------------------------

void BM_MapMergeA(benchmark::State& st) {
  auto [a, b] = halfShared(static_cast<int>(st.range(0)));
  M ma = buildMap(a), mb = buildMap(b);
  // The combiner for keys found in both maps ignores the key and sums the values. Wrapping the sum
  // in std::optional means it never fails in the Maybe context.
  auto both = MI::zipWithAMatched([](int, int x, int y) { return std::optional<int>(x + y); });
  for (auto _ : st) benchmark::DoNotOptimize(MI::mergeA<zelbase::Maybe>(MI::preserveMissing(), MI::dropMissing(), both, ma, mb));
}
void BM_StdMapMerge(benchmark::State& st) {
  auto [a, b] = halfShared(static_cast<int>(st.range(0)));
  auto ma = buildStd(a), mb = buildStd(b);
  for (auto _ : st) {
    // out starts engaged and holds an empty map, matching a Maybe result that is always present
    // because no step here can fail.
    std::optional<std::map<int, int>> out(std::in_place);
    for (const auto& [k, v] : ma) {
      auto it = mb.find(k);
      // ma is walked in ascending order, so each k is larger than every key already in out and the
      // end() hint is exact. Values equal keys, so with n = 4 out becomes {0:0, 2:2, 4:8, 6:12},
      // and b's keys 5 and 7 are left out.
      out->emplace_hint(out->end(), k, it == mb.end() ? v : v + it->second);
    }
    benchmark::DoNotOptimize(out);
  }
}

// --- building from lists -------------------------------------------------------------------

std::vector<std::pair<int, int>> pairsOf(const std::vector<int>& ks) {
  // Reserving first means the loop below never reallocates.
  std::vector<std::pair<int, int>> xs;
  xs.reserve(ks.size());
  // Each pair's value equals its key, as in buildMap.
  for (int k : ks) xs.emplace_back(k, k);
  return xs;
}
std::vector<std::pair<int, int>> sortedPairs(int n) {
  auto ks = shuffledKeys(n);
  // Sorting turns the shuffled keys into the ascending run 0, 2, ..., 2(n-1).
  std::sort(ks.begin(), ks.end());
  return pairsOf(ks);
}

void BM_MapFromListSorted(benchmark::State& st) {
  auto xs = sortedPairs(static_cast<int>(st.range(0)));
  // The explicit template arguments give the result the same key, value and ordering as M.
  for (auto _ : st) benchmark::DoNotOptimize(MI::fromList<int, int, IntOrd>(xs));
}
void BM_StdMapFromSorted(benchmark::State& st) {
  auto xs = sortedPairs(static_cast<int>(st.range(0)));
  // The std::map range constructor takes linear time when its input is already sorted by the
  // comparator, and N log N otherwise.
  for (auto _ : st) benchmark::DoNotOptimize(std::map<int, int>(xs.begin(), xs.end()));
}
void BM_MapFromListRandom(benchmark::State& st) {
  // The same pairs as the sorted case, but in shuffled order.
  auto xs = pairsOf(shuffledKeys(static_cast<int>(st.range(0))));
  for (auto _ : st) benchmark::DoNotOptimize(MI::fromList<int, int, IntOrd>(xs));
}
void BM_StdMapFromRandom(benchmark::State& st) {
  auto xs = pairsOf(shuffledKeys(static_cast<int>(st.range(0))));
  for (auto _ : st) benchmark::DoNotOptimize(std::map<int, int>(xs.begin(), xs.end()));
}

// --- map, filter, fold, traverse -----------------------------------------------------------

// The lazy map stores a deferred application per entry; the strict one computes them.
void BM_MapMapLazy(benchmark::State& st) {
  M m = buildMap(shuffledKeys(static_cast<int>(st.range(0))));
  for (auto _ : st) benchmark::DoNotOptimize(MI::map([](int v) { return v * 3 + 1; }, m));
}
void BM_MapMapStrict(benchmark::State& st) {
  M m = buildMap(shuffledKeys(static_cast<int>(st.range(0))));
  // MS::map takes the same M built through MI, so the lazy and strict versions start from
  // identical maps.
  for (auto _ : st) benchmark::DoNotOptimize(MS::map([](int v) { return v * 3 + 1; }, m));
}
void BM_StdMapMapCopy(benchmark::State& st) {
  auto m = buildStd(shuffledKeys(static_cast<int>(st.range(0))));
  for (auto _ : st) {
    std::map<int, int> out;
    // m is walked in ascending order, so each new key goes after the last one and the end() hint
    // is exact.
    for (const auto& [k, v] : m) out.emplace_hint(out.end(), k, v * 3 + 1);
    benchmark::DoNotOptimize(out);
  }
}

void BM_MapFilter(benchmark::State& st) {
  M m = buildMap(shuffledKeys(static_cast<int>(st.range(0))));
  // Values equal keys, and the keys are 0, 2, ..., 2(n-1), so exactly the multiples of 4 remain,
  // which is ceil(n/2) entries. For n = 4, {0, 2, 4, 6} becomes {0, 4}.
  for (auto _ : st) benchmark::DoNotOptimize(MI::filter([](int v) { return v % 4 == 0; }, m));
}
void BM_StdMapFilterCopy(benchmark::State& st) {
  auto m = buildStd(shuffledKeys(static_cast<int>(st.range(0))));
  for (auto _ : st) {
    std::map<int, int> out;
    for (const auto& [k, v] : m)
      if (v % 4 == 0) out.emplace_hint(out.end(), k, v);
    benchmark::DoNotOptimize(out);
  }
}

void BM_MapFoldlWithKey(benchmark::State& st) {
  M m = buildMap(shuffledKeys(static_cast<int>(st.range(0))));
  for (auto _ : st)
    benchmark::DoNotOptimize(MI::foldlWithKey_([](std::int64_t a, int k, int v) { return a + k + v; }, std::int64_t{0}, m));
}
void BM_StdMapAccumulate(benchmark::State& st) {
  auto m = buildStd(shuffledKeys(static_cast<int>(st.range(0))));
  for (auto _ : st) {
    std::int64_t a = 0;
    // k + v is computed in int, which stays small per entry; the running total is 64-bit.
    for (const auto& [k, v] : m) a += k + v;
    benchmark::DoNotOptimize(a);
  }
}

void BM_MapTraverseOptional(benchmark::State& st) {
  M m = buildMap(shuffledKeys(static_cast<int>(st.range(0))));
  for (auto _ : st)
    benchmark::DoNotOptimize(MI::traverseWithKey([](int, int v) { return v >= 0 ? std::optional<int>(v + 1) : std::nullopt; }, m));
}
void BM_StdMapTraverseOptional(benchmark::State& st) {
  auto m = buildStd(shuffledKeys(static_cast<int>(st.range(0))));
  for (auto _ : st) {
    std::optional<std::map<int, int>> out(std::in_place);
    for (const auto& [k, v] : m) {
      // The failure path empties the result and stops at the first negative value. With these keys
      // it is never taken.
      if (v < 0) {
        out.reset();
        break;
      }
      out->emplace_hint(out->end(), k, v + 1);
    }
    benchmark::DoNotOptimize(out);
  }
}

// --- insertWith on a few hot keys ------------------------------------------------------------
// Each iteration: 1000 insertWith (+) on 16 hot keys of an n-key map, then the 16 values
// read. The lazy map builds chains of deferred sums forced at the end; the strict map adds
// at once.

template <bool Strict>
void hotInserts(benchmark::State& st) {
  auto ks = shuffledKeys(static_cast<int>(st.range(0)));
  M base = buildMap(ks);
  // The first 16 shuffled keys are scattered across the tree. This needs n >= 16, which both
  // registered sizes meet.
  std::vector<int> hot(ks.begin(), ks.begin() + 16);
  auto plus = [](int a, int b) { return a + b; };
  for (auto _ : st) {
    // Each iteration starts from base. The inserts only reassign m, so base keeps its original
    // values for the next iteration.
    M m = base;
    for (int i = 0; i < 1000; ++i) {
      // i & 15 cycles through the 16 hot keys. 1000 = 16 * 62 + 8, so the first 8 hot keys get 63
      // inserts and the rest get 62.
      int k = hot[static_cast<std::size_t>(i) & 15];
      if constexpr (Strict) m = MS::insertWith(plus, k, 1, m);
      else
        m = MI::insertWith(plus, k, 1, m);
    }
    std::int64_t sum = 0;
    // The lazy and strict inserts produce the same map type M, so one read path serves both modes.
    for (int k : hot) sum += MI::find(k, m);
    benchmark::DoNotOptimize(sum);
  }
}
void BM_MapInsertWithHotLazy(benchmark::State& st) { hotInserts<false>(st); }
void BM_MapInsertWithHotStrict(benchmark::State& st) { hotInserts<true>(st); }
void BM_StdMapInsertWithHot(benchmark::State& st) {
  auto ks = shuffledKeys(static_cast<int>(st.range(0)));
  auto m = buildStd(ks);
  std::vector<int> hot(ks.begin(), ks.begin() + 16);
  for (auto _ : st) {
    // m is not reset between iterations, so the hot values keep growing by 62 or 63 per iteration.
    // Only the amount of work is compared.
    for (int i = 0; i < 1000; ++i) m[hot[static_cast<std::size_t>(i) & 15]] += 1;
    std::int64_t sum = 0;
    // Every hot key is present, so operator[] inserts nothing here.
    for (int k : hot) sum += m[k];
    benchmark::DoNotOptimize(sum);
  }
}

// --- whole runs over n random 64-bit keys ------------------------------------------------
// insert: every key, one at a time, into the previous version (persistent: each insert
// leaves its input intact; the input is dropped afterwards). lookup: every key, in another
// random order. delete: every key from the full map, one at a time, persistently.
// "Transient" runs pass the map by rvalue (m = insert(k, v, std::move(m))).

using K64 = std::int64_t;
using M64 = MI::Map<K64, K64>;

using bench::randomKeys64;
using bench::reshuffled;

// The four combinations of lazy or strict insertion and of whether the previous version is passed
// as an lvalue or moved into the call.
enum class Mode { Lazy,
                  Strict,
                  LazyTransient,
                  StrictTransient };

// m arrives as an rvalue reference, but the Lazy and Strict modes pass it on as an lvalue, so the
// callee sees a map the caller still holds. Only the Transient modes forward it with std::move.
template <Mode mode>
M64 insertOne(K64 k, M64&& m) {
  if constexpr (mode == Mode::Lazy) return MI::insert(k, k, m);
  else if constexpr (mode == Mode::Strict)
    return MS::insert(k, k, m);
  else if constexpr (mode == Mode::LazyTransient)
    return MI::insert(k, k, std::move(m));
  else
    return MS::insert(k, k, std::move(m));
}
// Every mode deletes through MI::delete_. The modes differ only in whether the map is moved into
// the call.
template <Mode mode>
M64 deleteOne(K64 k, M64&& m) {
  if constexpr (mode == Mode::Lazy || mode == Mode::Strict) return MI::delete_(k, m);
  else
    return MI::delete_(k, std::move(m));
}

template <Mode mode>
void BM_Run_MapInsert(benchmark::State& st) {
  // Seed 7 gives the same key set to every whole-run benchmark, so all map kinds work on identical
  // keys.
  auto ks = randomKeys64(st.range(0), 7);
  for (auto _ : st) {
    // The count is scoped to one iteration, and per(ks.size()) turns it into the reported
    // allocations per insert.
    AllocCount count;
    M64 m;
    // In the non-transient modes the previous version stays alive during the call and is released
    // only when the assignment replaces m.
    for (K64 k : ks) m = insertOne<mode>(k, std::move(m));
    st.counters["allocs/insert"] = count.per(ks.size());
    // Reading the size keeps the whole build from being optimized away.
    benchmark::DoNotOptimize(m.size());
  }
}
void BM_Run_StdMapInsert(benchmark::State& st) {
  auto ks = randomKeys64(st.range(0), 7);
  for (auto _ : st) {
    AllocCount count;
    std::map<K64, K64> m;
    for (K64 k : ks) m.emplace(k, k);
    st.counters["allocs/insert"] = count.per(ks.size());
    benchmark::DoNotOptimize(m.size());
  }
}

template <Mode mode>
void BM_Run_MapLookup(benchmark::State& st) {
  auto ks = randomKeys64(st.range(0), 7);
  M64 m;
  // The map is always built by strict insertion with the map moved in, whatever the mode, so only
  // the lookups below are timed.
  for (K64 k : ks) m = MS::insert(k, k, std::move(m));
  // Seed 8 gives another order of the same keys, so every probe hits and the lookups do not follow
  // insertion order.
  auto probe = reshuffled(ks, 8);
  for (auto _ : st) {
    K64 sum = 0;
    // Every probe key is present, so the lookup result is never empty before it is dereferenced.
    for (K64 k : probe) sum += MI::lookup(k, m)->force();
    benchmark::DoNotOptimize(sum);
  }
}
// find: the value read without a handle (no count taken).
void BM_Run_MapFind(benchmark::State& st) {
  auto ks = randomKeys64(st.range(0), 7);
  M64 m;
  for (K64 k : ks) m = MS::insert(k, k, std::move(m));
  auto probe = reshuffled(ks, 8);
  for (auto _ : st) {
    K64 sum = 0;
    // find reads the value directly. It relies on every probe being present.
    for (K64 k : probe) sum += MI::find(k, m);
    benchmark::DoNotOptimize(sum);
  }
}
void BM_Run_MapMember(benchmark::State& st) {
  auto ks = randomKeys64(st.range(0), 7);
  M64 m;
  for (K64 k : ks) m = MS::insert(k, k, std::move(m));
  auto probe = reshuffled(ks, 8);
  for (auto _ : st) {
    std::size_t hits = 0;
    // The bool converts to 0 or 1, so hits ends at n when every probe is found.
    for (K64 k : probe) hits += MI::member(k, m);
    benchmark::DoNotOptimize(hits);
  }
}
void BM_Run_StdMapLookup(benchmark::State& st) {
  auto ks = randomKeys64(st.range(0), 7);
  std::map<K64, K64> m;
  for (K64 k : ks) m.emplace(k, k);
  auto probe = reshuffled(ks, 8);
  for (auto _ : st) {
    K64 sum = 0;
    // Dereferencing find is valid only because every probe key was inserted.
    for (K64 k : probe) sum += m.find(k)->second;
    benchmark::DoNotOptimize(sum);
  }
}

template <Mode mode>
void BM_Run_MapDelete(benchmark::State& st) {
  auto ks = randomKeys64(st.range(0), 7);
  // Seed 9 deletes in an order unlike both the insertion order and the lookup order.
  auto order = reshuffled(ks, 9);
  for (auto _ : st) {
    // Rebuilding the full map happens with the timer paused, so each run times only the n
    // deletions.
    st.PauseTiming();
    M64 m;
    for (K64 k : ks) m = MS::insert(k, k, std::move(m));
    st.ResumeTiming();
    // Every key is deleted once, so m ends empty.
    for (K64 k : order) m = deleteOne<mode>(k, std::move(m));
    benchmark::DoNotOptimize(m.size());
  }
}
void BM_Run_StdMapDelete(benchmark::State& st) {
  auto ks = randomKeys64(st.range(0), 7);
  auto order = reshuffled(ks, 9);
  for (auto _ : st) {
    st.PauseTiming();
    std::map<K64, K64> m;
    for (K64 k : ks) m.emplace(k, k);
    st.ResumeTiming();
    // The same deletion order as the persistent map, erasing in place.
    for (K64 k : order) m.erase(k);
    benchmark::DoNotOptimize(m.size());
  }
}

#if ZEL_BENCH_LLVM
using LlvmMap = llvm::ImmutableMap<K64, K64>;

void BM_Run_LlvmMapInsert(benchmark::State& st) {
  auto ks = randomKeys64(st.range(0), 7);
  for (auto _ : st) {
    AllocCount count;
    // A fresh factory and empty map each iteration, so every run starts from nothing and the
    // allocation count includes the factory's setup.
    LlvmMap::Factory f;
    LlvmMap m = f.getEmptyMap();
    for (K64 k : ks) m = f.add(m, k, k);
    st.counters["allocs/insert"] = count.per(ks.size());
    // The height is read only to keep the built map alive.
    benchmark::DoNotOptimize(m.getHeight());
  }
}
void BM_Run_LlvmMapLookup(benchmark::State& st) {
  auto ks = randomKeys64(st.range(0), 7);
  LlvmMap::Factory f;
  LlvmMap m = f.getEmptyMap();
  for (K64 k : ks) m = f.add(m, k, k);
  auto probe = reshuffled(ks, 8);
  for (auto _ : st) {
    K64 sum = 0;
    // ImmutableMap::lookup returns a pointer to the value, or null when the key is absent. Every
    // probe is present here.
    for (K64 k : probe) sum += *m.lookup(k);
    benchmark::DoNotOptimize(sum);
  }
}
void BM_Run_LlvmMapDelete(benchmark::State& st) {
  auto ks = randomKeys64(st.range(0), 7);
  auto order = reshuffled(ks, 9);
  for (auto _ : st) {
    st.PauseTiming();
    LlvmMap::Factory f;
    LlvmMap m = f.getEmptyMap();
    for (K64 k : ks) m = f.add(m, k, k);
    st.ResumeTiming();
    // remove returns a new map without k and leaves the old one unchanged.
    for (K64 k : order) m = f.remove(m, k);
    benchmark::DoNotOptimize(m.getHeight());
  }
}
#endif

#if ZEL_BENCH_IMMER
// immer's hash map (a peer for the updates of a map held once): every key inserted into the
// map passed by rvalue, which immer updates in place; and persistently, for reference.
template <bool owned>
void BM_Run_ImmerMapInsert(benchmark::State& st) {
  auto ks = randomKeys64(st.range(0), 7);
  for (auto _ : st) {
    AllocCount count;
    immer::map<K64, K64> m;
    for (K64 k : ks) {
      // owned moves m into set, so immer may update it in place. The other branch keeps the old
      // version until the assignment replaces it.
      if constexpr (owned) m = std::move(m).set(k, k);
      else
        m = m.set(k, k);
    }
    st.counters["allocs/insert"] = count.per(ks.size());
    benchmark::DoNotOptimize(m.size());
  }
}
#endif

}  // namespace

// Apply hands each benchmark to bench::wholeRun, which sets its arguments. Each insert mode is
// registered as its own benchmark.
BENCHMARK(BM_Run_MapInsert<Mode::Lazy>)->Apply(bench::wholeRun);
BENCHMARK(BM_Run_MapInsert<Mode::Strict>)->Apply(bench::wholeRun);
BENCHMARK(BM_Run_MapInsert<Mode::LazyTransient>)->Apply(bench::wholeRun);
BENCHMARK(BM_Run_MapInsert<Mode::StrictTransient>)->Apply(bench::wholeRun);
BENCHMARK(BM_Run_StdMapInsert)->Apply(bench::wholeRun);
BENCHMARK(BM_Run_MapLookup<Mode::Lazy>)->Apply(bench::wholeRun);
BENCHMARK(BM_Run_MapFind)->Apply(bench::wholeRun);
BENCHMARK(BM_Run_MapMember)->Apply(bench::wholeRun);
BENCHMARK(BM_Run_StdMapLookup)->Apply(bench::wholeRun);
BENCHMARK(BM_Run_MapDelete<Mode::Lazy>)->Apply(bench::wholeRun);
BENCHMARK(BM_Run_MapDelete<Mode::LazyTransient>)->Apply(bench::wholeRun);
BENCHMARK(BM_Run_StdMapDelete)->Apply(bench::wholeRun);
#if ZEL_BENCH_LLVM
BENCHMARK(BM_Run_LlvmMapInsert)->Apply(bench::wholeRun);
BENCHMARK(BM_Run_LlvmMapLookup)->Apply(bench::wholeRun);
BENCHMARK(BM_Run_LlvmMapDelete)->Apply(bench::wholeRun);
#endif
#if ZEL_BENCH_IMMER
BENCHMARK(BM_Run_ImmerMapInsert<false>)->Apply(bench::wholeRun);
BENCHMARK(BM_Run_ImmerMapInsert<true>)->Apply(bench::wholeRun);
#endif

// The per-operation benchmarks take their sizes from bench::pinnedSizes.
BENCHMARK(BM_MapLookup)->Apply(bench::pinnedSizes);
BENCHMARK(BM_StdMapLookup)->Apply(bench::pinnedSizes);
BENCHMARK(BM_MapInsert)->Apply(bench::pinnedSizes);
BENCHMARK(BM_StdMapInsertErase)->Apply(bench::pinnedSizes);
BENCHMARK(BM_StdMapCopyInsert)->Apply(bench::pinnedSizes);
BENCHMARK(BM_MapDelete)->Apply(bench::pinnedSizes);
BENCHMARK(BM_StdMapEraseInsert)->Apply(bench::pinnedSizes);
BENCHMARK(BM_StdMapCopyErase)->Apply(bench::pinnedSizes);
BENCHMARK(BM_MapAlterF)->Apply(bench::pinnedSizes);
BENCHMARK(BM_StdMapModify)->Apply(bench::pinnedSizes);
// Whole-map operations take far longer than single updates, so their times are reported in
// microseconds.
BENCHMARK(BM_MapUnion)->Apply(bench::pinnedSizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StdMapCopyMerge)->Apply(bench::pinnedSizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MapMergeA)->Apply(bench::pinnedSizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StdMapMerge)->Apply(bench::pinnedSizes)->Unit(benchmark::kMicrosecond);

// BSIZES is pasted after BENCHMARK(...) on the following line, which expands to
// ->Arg(1000)->Arg(100000) before the Unit call.
#define BSIZES ->Arg(1000)->Arg(100000)
BENCHMARK(BM_MapFromListSorted)
BSIZES->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StdMapFromSorted)
BSIZES->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MapFromListRandom)
BSIZES->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StdMapFromRandom)
BSIZES->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MapMapLazy)
BSIZES->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MapMapStrict)
BSIZES->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StdMapMapCopy)
BSIZES->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MapFilter)
BSIZES->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StdMapFilterCopy)
BSIZES->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MapFoldlWithKey)
BSIZES->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StdMapAccumulate)
BSIZES->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MapTraverseOptional)
BSIZES->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StdMapTraverseOptional)
BSIZES->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MapInsertWithHotLazy)
BSIZES->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MapInsertWithHotStrict)
BSIZES->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StdMapInsertWithHot)
BSIZES->Unit(benchmark::kMicrosecond);

// BENCHMARK_MAIN defines main, which parses the benchmark flags and runs every registered
// benchmark.
BENCHMARK_MAIN();
