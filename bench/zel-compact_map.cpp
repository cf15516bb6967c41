// A 10^6-entry Map<int64_t, std::string> in a compact region beside a hand-written byte
// serialisation and a std::map rebuilt from it:
//   compacting and exporting the map        vs  serialising it to a byte vector by hand
//   importing the exported blocks           vs  reading the bytes back into a std::map
//   importing, then looking up every key    vs  the same on the rebuilt std::map
// and, as the floor under the import, reading the blocks into fresh memory alone.
// Both readers start from a file (in the page cache): the import's filler reads each block
// straight into its new place, and the std::map is rebuilt from the bytes read into a
// vector. The new blocks lie at new addresses, so every pointer is relocated and checked.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "Setup.hpp"
#include "vorel/Data/Map.hpp"
#include "zel-compact/Zel/Compact.hpp"
#include "zel-compact/Zel/Compact/Serialized.hpp"
#include "zel-compact/Zel/Compact/Vorel.hpp"

namespace {

namespace C = zel::Compact;
namespace S = zel::Compact::Serialized;
namespace MapI = vorel::Data::Map::Internal;
using M = MapI::Map<std::int64_t, std::string>;

constexpr std::int64_t entries = 1'000'000;

struct Data {
  std::vector<std::int64_t> keys;  // in a random order
  M map;
  // The exported region.
  S::SerializedCompact<M> description;
  std::vector<std::string> blocks;
  // The hand serialisation: per entry the key, the value's length and its bytes.
  std::vector<char> bytes;
  // The files holding the blocks one after the other, and the hand serialisation.
  std::string regionFile, handFile;
};

void writeFile(const std::string& path, const void* p, std::size_t n, const char* mode = "wb") {
  std::FILE* f = std::fopen(path.c_str(), mode);
  if (!f || std::fwrite(p, 1, n, f) != n) std::abort();
  std::fclose(f);
}

std::vector<char> readFile(const std::string& path, std::size_t n) {
  std::vector<char> out(n);
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f || std::fread(out.data(), 1, n, f) != n) std::abort();
  std::fclose(f);
  return out;
}

std::optional<C::Compact<M>> importFile(const std::string& path, const S::SerializedCompact<M>& description) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) std::abort();
  auto c = S::importCompact(description, [&](std::byte* at, std::uint64_t n) {
    if (std::fread(at, 1, n, f) != n) std::abort();
  });
  std::fclose(f);
  return c;
}

std::vector<char> serialise(const M& m) {
  std::vector<char> out;
  out.reserve(static_cast<std::size_t>(m.size()) * 24);
  auto put = [&](const void* p, std::size_t n) {
    const char* c = static_cast<const char*>(p);
    out.insert(out.end(), c, c + n);
  };
  for (const auto& [key, v] : m) {
    const auto len = static_cast<std::uint32_t>(v.size());
    put(&key, 8);
    put(&len, 4);
    put(v.data(), v.size());
  }
  return out;
}

std::map<std::int64_t, std::string> deserialise(const std::vector<char>& in) {
  std::map<std::int64_t, std::string> m;
  std::size_t at = 0;
  while (at < in.size()) {
    std::int64_t k;
    std::uint32_t len;
    std::memcpy(&k, in.data() + at, 8);
    std::memcpy(&len, in.data() + at + 8, 4);
    at += 12;
    m.emplace_hint(m.end(), k, std::string(in.data() + at, len));
    at += len;
  }
  return m;
}

const Data& data() {
  static const Data d = [] {
    Data r;
    r.keys = bench::shuffledRange<std::int64_t>(entries, 7, 0, 3);
    for (std::int64_t k : r.keys) r.map = MapI::insert(k, "value " + std::to_string(k), r.map);
    auto c = C::compact(r.map);
    S::withSerializedCompact(c, [&](const S::SerializedCompact<M>& sc) {
      r.description = sc;
      for (auto [p, n] : sc.serializedCompactBlockList) r.blocks.emplace_back(reinterpret_cast<const char*>(p), n);
      return 0;
    });
    r.bytes = serialise(r.map);
    const std::string dir = "/tmp/zel-compact-bench-" + std::to_string(getpid());
    r.regionFile = dir + "-region.bin";
    r.handFile = dir + "-hand.bin";
    writeFile(r.regionFile, "", 0);
    for (const auto& b : r.blocks) writeFile(r.regionFile, b.data(), b.size(), "ab");
    writeFile(r.handFile, r.bytes.data(), r.bytes.size());
    std::atexit([] {
      std::remove(data().regionFile.c_str());
      std::remove(data().handFile.c_str());
    });
    return r;
  }();
  return d;
}

void BM_CompactAndExport(benchmark::State& st) {
  const Data& d = data();
  for (auto _ : st) {
    auto c = C::compact(d.map);
    std::uint64_t total = S::withSerializedCompact(c, [](const S::SerializedCompact<M>& sc) {
      std::uint64_t t = 0;
      for (auto [p, n] : sc.serializedCompactBlockList) t += n;
      return t;
    });
    benchmark::DoNotOptimize(total);
  }
}
BENCHMARK(BM_CompactAndExport)->Unit(benchmark::kMillisecond);

void BM_HandSerialise(benchmark::State& st) {
  const Data& d = data();
  for (auto _ : st) benchmark::DoNotOptimize(serialise(d.map));
}
BENCHMARK(BM_HandSerialise)->Unit(benchmark::kMillisecond);

void BM_Import(benchmark::State& st) {
  const Data& d = data();
  for (auto _ : st) {
    auto c = importFile(d.regionFile, d.description);
    if (!c) st.SkipWithError("import failed");
    benchmark::DoNotOptimize(c);
  }
}
BENCHMARK(BM_Import)->Unit(benchmark::kMillisecond);

// The floor under the import: allocating blocks of the same lengths and reading the file
// into them, with no fix-up.
void BM_ReadBlocksOnly(benchmark::State& st) {
  const Data& d = data();
  for (auto _ : st) {
    std::FILE* f = std::fopen(d.regionFile.c_str(), "rb");
    if (!f) std::abort();
    std::vector<void*> blocks;
    for (auto [p, n] : d.description.serializedCompactBlockList) {
      void* b = std::malloc(n);
      if (!b || std::fread(b, 1, n, f) != n) std::abort();
      blocks.push_back(b);
    }
    std::fclose(f);
    benchmark::DoNotOptimize(blocks.data());
    for (void* b : blocks) std::free(b);
  }
}
BENCHMARK(BM_ReadBlocksOnly)->Unit(benchmark::kMillisecond);

void BM_StdMapRebuild(benchmark::State& st) {
  const Data& d = data();
  for (auto _ : st) benchmark::DoNotOptimize(deserialise(readFile(d.handFile, d.bytes.size())));
}
BENCHMARK(BM_StdMapRebuild)->Unit(benchmark::kMillisecond);

void BM_ImportAndLookupAll(benchmark::State& st) {
  const Data& d = data();
  for (auto _ : st) {
    auto c = importFile(d.regionFile, d.description);
    if (!c) st.SkipWithError("import failed");
    const auto& m = C::getCompact(*c);
    std::size_t found = 0;
    for (std::int64_t k : d.keys) found += m.lookup(k)->size();
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_ImportAndLookupAll)->Unit(benchmark::kMillisecond);

void BM_StdMapRebuildAndLookupAll(benchmark::State& st) {
  const Data& d = data();
  for (auto _ : st) {
    auto m = deserialise(readFile(d.handFile, d.bytes.size()));
    std::size_t found = 0;
    for (std::int64_t k : d.keys) found += m.find(k)->second.size();
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_StdMapRebuildAndLookupAll)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
