// The cost of checking an imported region's containers, per node, for a 10^6-entry
// Map<int64_t, std::string> (exported blocks held in memory):
//   BM_ImportUnchecked   the import's steps without the containers' checks: blocks
//                        allocated and filled, every pointer relocated and checked (the
//                        format), the handle made
//   BM_Import            importCompactByteStrings as it is, the checks included (tree shape,
//                        sizes, key order, balance)
//   BM_CheckOnly         the checks alone, over a region imported once
// The ratio BM_Import / BM_ImportUnchecked is the cost of the checks relative to the rest.
// The same for a 10^6-element integer set (its trie) and a 10^6-entry integer map.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "Setup.hpp"
#include "vorel/Data/IntMap/Internal.hpp"
#include "vorel/Data/IntSet/Internal.hpp"
#include "vorel/Data/Map/Internal.hpp"
#include "zel-compact/Zel/Compact.hpp"
#include "zel-compact/Zel/Compact/Serialized.hpp"
#include "zel-compact/Zel/Compact/Vorel.hpp"

namespace {

namespace C = zel::Compact;
namespace S = zel::Compact::Serialized;
namespace MapI = vorel::Data::Map::Internal;
namespace IntSetI = vorel::Data::IntSet::Internal;
namespace IntMapI = vorel::Data::IntMap::Internal;
using M = MapI::Map<std::int64_t, std::string>;
using IS = IntSetI::IntSet;
using IM = IntMapI::IntMap<std::int64_t>;

constexpr std::int64_t entries = 1'000'000;

template <class T>
struct Exported {
  S::SerializedCompact<T> description;
  std::vector<std::string> blocks;
};

template <class T>
Exported<T> exportOf(const T& x) {
  auto c = C::compact(x);
  return S::withSerializedCompact(c, [](const S::SerializedCompact<T>& sc) {
    Exported<T> e{sc, {}};
    for (auto [p, n] : sc.serializedCompactBlockList) e.blocks.emplace_back(reinterpret_cast<const char*>(p), n);
    return e;
  });
}

std::vector<std::int64_t> shuffledKeys() { return bench::shuffledRange<std::int64_t>(entries, 7, 0, 3); }

const Exported<M>& mapExport() {
  static const Exported<M> e = [] {
    M m;
    for (std::int64_t k : shuffledKeys()) m = MapI::insert(k, "value " + std::to_string(k), m);
    return exportOf(m);
  }();
  return e;
}
const Exported<IS>& intSetExport() {
  // Sparse keys: one leaf per key, so the trie has 10^6 leaves.
  static const Exported<IS> e = [] {
    IS s;
    for (std::int64_t k : shuffledKeys()) s = IntSetI::insert(k * 97, s);
    return exportOf(s);
  }();
  return e;
}
const Exported<IM>& intMapExport() {
  static const Exported<IM> e = [] {
    IM m;
    for (std::int64_t k : shuffledKeys()) m = IntMapI::insert(k, k, m);
    return exportOf(m);
  }();
  return e;
}

// importCompactByteStrings without the containers' checks (the import as it was before
// they were added).
template <class T>
std::optional<C::Compact<T>> importUnchecked(const Exported<T>& e) {
  C::Runtime::PendingImport pending(*C::typeInfo<C::Rep<T>>());
  std::byte* first = nullptr;
  std::byte* previous = nullptr;
  std::size_t i = 0;
  for (const auto& [address, size] : e.description.serializedCompactBlockList) {
    (void)address;
    std::byte* b = pending.rt_compactAllocateBlock(size, previous);
    if (!b) return std::nullopt;
    if (!first) first = b;
    std::memcpy(b, e.blocks[i++].data(), static_cast<std::size_t>(size));
    previous = b;
  }
  auto fix = pending.rt_compactFixupPointers(first, reinterpret_cast<std::uintptr_t>(e.description.serializedCompactRoot));
  if (!fix.root) return std::nullopt;
  return C::Compact<T>(std::move(fix.region), static_cast<const C::Rep<T>*>(fix.root), C::detail::freeLock());
}

void perNode(benchmark::State& st) {
  st.SetItemsProcessed(static_cast<std::int64_t>(st.iterations()) * entries);
  st.counters["ns_per_node"] =
      benchmark::Counter(static_cast<double>(entries), benchmark::Counter::kIsIterationInvariantRate |
                                                           benchmark::Counter::kInvert);
}

template <class T>
void importUncheckedOf(benchmark::State& st, const Exported<T>& e) {
  for (auto _ : st) {
    auto c = importUnchecked(e);
    if (!c) st.SkipWithError("import failed");
    benchmark::DoNotOptimize(c);
  }
  perNode(st);
}
template <class T>
void importOf(benchmark::State& st, const Exported<T>& e) {
  for (auto _ : st) {
    auto c = S::importCompactByteStrings(e.description, e.blocks);
    if (!c) st.SkipWithError("import failed");
    benchmark::DoNotOptimize(c);
  }
  perNode(st);
}
template <class T>
void checkOnlyOf(benchmark::State& st, const Exported<T>& e) {
  auto c = importUnchecked(e);
  if (!c) st.SkipWithError("import failed");
  for (auto _ : st) {
    C::Checker checker(*c->region());
    C::checkRep<T>(C::getCompact(*c), checker);
    benchmark::ClobberMemory();
  }
  perNode(st);
}

void BM_Map_ImportUnchecked(benchmark::State& st) { importUncheckedOf(st, mapExport()); }
void BM_Map_Import(benchmark::State& st) { importOf(st, mapExport()); }
void BM_Map_CheckOnly(benchmark::State& st) { checkOnlyOf(st, mapExport()); }
void BM_IntSet_ImportUnchecked(benchmark::State& st) { importUncheckedOf(st, intSetExport()); }
void BM_IntSet_Import(benchmark::State& st) { importOf(st, intSetExport()); }
void BM_IntSet_CheckOnly(benchmark::State& st) { checkOnlyOf(st, intSetExport()); }
void BM_IntMap_ImportUnchecked(benchmark::State& st) { importUncheckedOf(st, intMapExport()); }
void BM_IntMap_Import(benchmark::State& st) { importOf(st, intMapExport()); }
void BM_IntMap_CheckOnly(benchmark::State& st) { checkOnlyOf(st, intMapExport()); }

BENCHMARK(BM_Map_ImportUnchecked)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Map_Import)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Map_CheckOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IntSet_ImportUnchecked)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IntSet_Import)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IntSet_CheckOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IntMap_ImportUnchecked)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IntMap_Import)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IntMap_CheckOnly)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
