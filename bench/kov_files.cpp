// Reading and writing coverage files of 10^5 entries beside the raw file operations on the
// same bytes: reading the file into a string, and writing the string to a file.
//   tick file:  100 modules of 1000 ticks each (10^5 ticks; counts from 0 to about 10^6)
//   index file: one module of 10^5 entries (spans and box labels of every kind)
// The files live in a fresh directory under the system's temporary directory (page cache).

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "kov/Trace/Kov/Mix.hpp"
#include "kov/Trace/Kov/Tix.hpp"

namespace {

namespace Mix = kov::Trace::Kov::Mix;
namespace Tix = kov::Trace::Kov::Tix;
namespace Util = kov::Trace::Kov::Util;

// The entry count of both files: makeTix splits it into 100 modules of kEntries / 100 = 1000 ticks
// each, and makeMix makes one entry per count.
constexpr int kEntries = 100000;

// Kept for the whole run (never destroyed, so the removal at exit can still read it).
const std::string& benchDir() {
  // Built once, on the first call, by the immediately invoked lambda; every later call returns the
  // same string, so all fixtures and benchmarks write into one directory.
  static const std::string* dir = [] {
    std::string tmpl = (std::filesystem::temp_directory_path() / "kovbench-XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX in place and creates the directory; without it no
    // benchmark can run, so a failure ends the process.
    if (::mkdtemp(tmpl.data()) == nullptr) std::abort();
    auto* d = new std::string(tmpl);
    // The handler reaches the directory through benchDir() again, and remove_all with an
    // error_code does not throw, so a failed removal at exit passes silently.
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(benchDir(), ec);
    });
    return d;
  }();
  return *dir;
}

// Seed 1 gives the same ticks on every run, so tick files of two runs hold the same bytes.
Tix::Tix makeTix() {
  std::mt19937_64 rng(1);
  std::vector<Tix::TixModule> modules;
  for (int m = 0; m < 100; ++m) {
    std::vector<Util::Integer> ticks;
    for (int i = 0; i < kEntries / 100; ++i) {
      const std::uint64_t r = rng();
      // Many boxes never run or run a few times; some run often.
      ticks.emplace_back(static_cast<std::int64_t>(r % 4 == 0 ? 0 : r % 3 == 0 ? (r >> 8) % 1000000
                                                                               : (r >> 8) % 50));
    }
    // Each module gets its name, a hash from the next draw, its tick count and its ticks.
    modules.emplace_back("Data.Module" + std::to_string(m), Util::Hash(static_cast<std::uint32_t>(rng())),
                         kEntries / 100, std::move(ticks));
  }
  return Tix::Tix(std::move(modules));
}

Mix::Mix makeMix() {
  std::mt19937_64 rng(2);
  std::vector<Mix::MixEntry> entries;
  entries.reserve(kEntries);
  const char* names[] = {"main", "go", "loop", "render", "parseLine", "x"};
  for (int i = 0; i < kEntries; ++i) {
    const std::int64_t line = 1 + i / 4;
    const Util::KovPos p = Util::P(line, 1 + static_cast<std::int64_t>(rng() % 40), line + static_cast<std::int64_t>(rng() % 3),
                                   1 + static_cast<std::int64_t>(rng() % 80));
    Mix::BoxLabel l;
    // Draws 3, 4 and 5 all give an expression box, so half the labels are of that kind; the others
    // are top-level, local or binary boxes with names taken from the table.
    switch (rng() % 6) {
      case 0: l = Mix::TopLevelBox({names[rng() % 6]}); break;
      case 1: l = Mix::LocalBox({names[rng() % 6], names[rng() % 6]}); break;
      case 2: l = Mix::BinBox(static_cast<Mix::CondBox>(rng() % 3), rng() % 2 == 0); break;
      default: l = Mix::ExpBox(false); break;
    }
    entries.emplace_back(p, std::move(l));
  }
  // The header fields are constants, so the written file depends only on the seed.
  return Mix::Mix("src/Data/Module.k", Util::utcTime(2024, 3, 5, 14, 7, 9, 250'000'000'000), Util::Hash(421), 8,
                  std::move(entries));
}

// Sizes the string by fstat, then reads until that many bytes have come; a read that returns 0 or
// fails ends the loop and leaves the rest as zeros.
std::string rawRead(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st;
  ::fstat(fd, &st);
  std::string s(static_cast<std::size_t>(st.st_size), '\0');
  std::size_t got = 0;
  while (got < s.size()) {
    const ssize_t r = ::read(fd, s.data() + got, s.size() - got);
    if (r <= 0) break;
    got += static_cast<std::size_t>(r);
  }
  ::close(fd);
  return s;
}

// O_TRUNC makes the file hold only s after each call; the loop resubmits what a partial write
// left.
void rawWrite(const std::string& path, const std::string& s) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  std::size_t put = 0;
  while (put < s.size()) {
    const ssize_t w = ::write(fd, s.data() + put, s.size() - put);
    if (w <= 0) break;
    put += static_cast<std::size_t>(w);
  }
  ::close(fd);
}

// Members initialise in order, tix before path, and the constructor then writes the file and reads
// its bytes back, so text is exactly what writeTix produced and its size is the byte count of each
// iteration.
struct TixFixture {
  Tix::Tix tix = makeTix();
  std::string path = benchDir() + "/prog.tix";
  std::string text;
  TixFixture() {
    Tix::writeTix(path, tix);
    text = rawRead(path);
  }
};
// A function-local static: the file is written once, on first use, not at start-up.
const TixFixture& tixFixture() {
  static const TixFixture f;
  return f;
}

struct MixFixture {
  Mix::Mix mix = makeMix();
  std::string dir = benchDir() + "/mix";
  std::string path;
  std::string text;
  MixFixture() {
    std::filesystem::create_directories(dir);
    Mix::mixCreate(dir, "Data.Module", mix);
    // The file name the read benchmarks open raw, beside what readMix finds through the directory
    // and module name.
    path = dir + "/Data.Module.mix";
    text = rawRead(path);
  }
};
const MixFixture& mixFixture() {
  static const MixFixture f;
  return f;
}

void BM_TixRead(benchmark::State& state) {
  const auto& f = tixFixture();
  for (auto _ : state) {
    auto t = Tix::readTix(f.path);
    // Forcing the result and taking its size keeps the full parse inside the timing.
    benchmark::DoNotOptimize(t->force().size());
  }
  // Each iteration counts the file's size, so the parsed and raw forms report comparable rates.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.text.size()));
}
BENCHMARK(BM_TixRead)->Unit(benchmark::kMicrosecond);

void BM_TixRawRead(benchmark::State& state) {
  const auto& f = tixFixture();
  for (auto _ : state) benchmark::DoNotOptimize(rawRead(f.path).size());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.text.size()));
}
BENCHMARK(BM_TixRawRead)->Unit(benchmark::kMicrosecond);

void BM_TixWrite(benchmark::State& state) {
  const auto& f = tixFixture();
  const std::string path = benchDir() + "/out.tix";
  // A separate file, so the one the read benchmarks use stays as the fixture wrote it.
  for (auto _ : state) Tix::writeTix(path, f.tix);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.text.size()));
}
BENCHMARK(BM_TixWrite)->Unit(benchmark::kMicrosecond);

void BM_TixRawWrite(benchmark::State& state) {
  const auto& f = tixFixture();
  const std::string path = benchDir() + "/raw.tix";
  for (auto _ : state) rawWrite(path, f.text);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.text.size()));
}
BENCHMARK(BM_TixRawWrite)->Unit(benchmark::kMicrosecond);

void BM_MixRead(benchmark::State& state) {
  const auto& f = mixFixture();
  for (auto _ : state) {
    auto m = Mix::readMix({f.dir}, "Data.Module");
    benchmark::DoNotOptimize(m.force().entries().size());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.text.size()));
}
BENCHMARK(BM_MixRead)->Unit(benchmark::kMicrosecond);

void BM_MixRawRead(benchmark::State& state) {
  const auto& f = mixFixture();
  for (auto _ : state) benchmark::DoNotOptimize(rawRead(f.path).size());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.text.size()));
}
BENCHMARK(BM_MixRawRead)->Unit(benchmark::kMicrosecond);

void BM_MixWrite(benchmark::State& state) {
  const auto& f = mixFixture();
  // Module name "Out" writes beside Data.Module.mix without replacing it.
  for (auto _ : state) Mix::mixCreate(f.dir, "Out", f.mix);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.text.size()));
}
BENCHMARK(BM_MixWrite)->Unit(benchmark::kMicrosecond);

void BM_MixRawWrite(benchmark::State& state) {
  const auto& f = mixFixture();
  const std::string path = f.dir + "/Raw.mix";
  for (auto _ : state) rawWrite(path, f.text);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.text.size()));
}
BENCHMARK(BM_MixRawWrite)->Unit(benchmark::kMicrosecond);

}  // namespace

// Supplies main, which runs every benchmark registered above.
BENCHMARK_MAIN();
