// Imports under an address-space limit (RLIMIT_AS), in a child process: the allocator
// refuses sizes the machine's memory and swap would hold, and the import refuses them as
// it refuses any other bad input.
#include "zel-compact/Zel/Compact/Serialized.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "vorel/Data/Map.hpp"
#include "zel-compact/Zel/Compact/Vorel.hpp"
#include "zel-compact/Zel/Compact/ExportSupport.hpp"

// The sanitizers reserve far more address space than any limit set here.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ZEL_COMPACT_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define ZEL_COMPACT_TEST_SANITIZED 1
#endif
#endif

namespace C = zel::Compact;
namespace S = zel::Compact::Serialized;
namespace Map = vorel::Data::Map;
using ::testing::HasSubstr;

namespace {

using zel_compact_test::Exported;
using zel_compact_test::exportOf;

#ifdef ZEL_COMPACT_TEST_SANITIZED
constexpr bool addressLimitApplies = false;
#else
constexpr bool addressLimitApplies = true;
#endif

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

// How a child under an address limit ended: its exit code.
enum class LimitedExit : int { Refused = 0,
                               Imported = 1,
                               Raised = 2,
                               NoLimit = 3,
                               Swept = 4 };

// The address space of the calling process in bytes, or 0 when it cannot be read.
std::uint64_t addressSpaceInUse() {
  std::ifstream statm("/proc/self/statm");
  std::uint64_t pages = 0;
  if (!(statm >> pages)) return 0;
  return pages * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

// The limit of a child process: its address space may grow by a given number of bytes
// beyond what it maps once made ready.
class AddressLimit {
public:
  AddressLimit() {
    // Allocations of 64 KiB or more (large blocks, the fix-up's bitmap, the check's marks)
    // get address space of their own, so the limit meets them as they are made. Smaller
    // ones come from the heap, given room beforehand and kept: the few that no imported
    // size drives (a region's handle and lock) find room there and never meet the limit.
    ::mallopt(M_MMAP_THRESHOLD, 64 * 1024);
    ::mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
    std::vector<void*> room(512);
    for (void*& p : room) p = std::malloc(4000);
    for (void* p : room) std::free(p);
    base_ = addressSpaceInUse();
  }
  [[nodiscard]] bool allow(std::uint64_t headroom) const {
    struct rlimit r;
    if (base_ == 0 || ::getrlimit(RLIMIT_AS, &r) != 0) return false;
    r.rlim_cur = static_cast<rlim_t>(base_ + headroom);
    if (r.rlim_max != RLIM_INFINITY && r.rlim_cur > r.rlim_max) return false;
    return ::setrlimit(RLIMIT_AS, &r) == 0;
  }
  [[nodiscard]] bool lift() const {
    struct rlimit r;
    if (::getrlimit(RLIMIT_AS, &r) != 0) return false;
    r.rlim_cur = r.rlim_max;
    return ::setrlimit(RLIMIT_AS, &r) == 0;
  }

private:
  std::uint64_t base_ = 0;
};

struct LimitedRun {
  int code = -1;  // a LimitedExit, or -1 when the child could not run or died
  std::string text;
};

// work(limit, text) run in a forked child; its result is the child's exit code, and the
// text it writes comes back through a pipe.
LimitedRun runUnderAddressLimit(const std::function<LimitedExit(const AddressLimit&, std::string&)>& work) {
  LimitedRun out;
  int fds[2];
  if (::pipe(fds) != 0) return out;
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    return out;
  }
  if (pid == 0) {
    ::close(fds[0]);
    std::string text;
    LimitedExit code;
    try {
      const AddressLimit limit;
      code = work(limit, text);
      if (!limit.lift()) code = LimitedExit::NoLimit;
    } catch (const std::exception& e) {
      text += std::string("raised: ") + e.what();
      code = LimitedExit::Raised;
    }
    for (std::size_t at = 0; at < text.size();) {
      const ssize_t n = ::write(fds[1], text.data() + at, text.size() - at);
      if (n <= 0) break;
      at += static_cast<std::size_t>(n);
    }
    ::_exit(static_cast<int>(code));
  }
  ::close(fds[1]);
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(fds[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out.text.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fds[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) out.code = WEXITSTATUS(status);
  return out;
}

TEST(CompactImportAddressLimit, ABlockTheAllocatorRefusesIsRefusedWithItsReason) {
  if (!addressLimitApplies) GTEST_SKIP() << "the sanitizers reserve more address space than the limit";
  constexpr std::uint64_t gib = std::uint64_t{1} << 30;
  if (C::Runtime::rt_compactImportLimit() <= 2 * gib) GTEST_SKIP() << "memory and swap hold no block of 1 GiB here";
  // A good first block, then one of 1 GiB: the sizes are within what the machine holds, but
  // the process may map only 256 MiB more.
  const auto e = exportOf(C::compact(std::vector<std::string>{"ab", "cd"}));
  ASSERT_EQ(e.bytes.size(), 1u);
  S::SerializedCompact<std::vector<std::string>> sc = e.description;
  sc.serializedCompactBlockList.emplace_back(nullptr, gib);
  const LimitedRun run = runUnderAddressLimit([&](const AddressLimit& limit, std::string& text) {
    if (!limit.allow(256 * kMiB)) return LimitedExit::NoLimit;
    int calls = 0;
    std::string why;
    const auto got = S::importCompact(
        sc,
        [&](std::byte* at, std::uint64_t size) {
          ++calls;
          std::memcpy(at, e.bytes[0].data(), static_cast<std::size_t>(size));
        },
        &why);
    text = std::to_string(calls) + " filled; " + why;
    return got ? LimitedExit::Imported : LimitedExit::Refused;
  });
  if (run.code == static_cast<int>(LimitedExit::NoLimit)) GTEST_SKIP() << "no address-space limit could be set";
  EXPECT_EQ(run.code, static_cast<int>(LimitedExit::Refused)) << run.text;
  EXPECT_THAT(run.text, HasSubstr("1 filled; block 1: no memory for its 1073741824 bytes"));
}

// Imports e under every limit from no headroom to `most` bytes of it, in steps of 32 KiB;
// a line each: "<headroom> KiB: imported" (and `fits` accepts the value), "...: refused:
// <why>", "...: raised: <what>" or "...: imported another value".
template <class T, class Fits>
std::vector<std::string> importUnderEveryLimit(const Exported<T>& e, std::uint64_t most, const Fits& fits) {
  constexpr std::uint64_t step = 32 * 1024;
  const LimitedRun run = runUnderAddressLimit([&](const AddressLimit& limit, std::string& text) {
    for (std::uint64_t headroom = 0; headroom <= most; headroom += step) {
      if (!limit.allow(headroom)) return LimitedExit::NoLimit;
      std::string line = std::to_string(headroom / 1024) + " KiB: ";
      try {
        std::string why;
        const auto got = S::importCompactByteStrings(e.description, e.bytes, &why);
        if (!got) line += "refused: " + why;
        else
          line += fits(C::getCompact(*got)) ? "imported" : "imported another value";
      } catch (const std::exception& x) {
        line += std::string("raised: ") + x.what();
      }
      text += line + "\n";
    }
    return LimitedExit::Swept;
  });
  std::vector<std::string> lines;
  if (run.code != static_cast<int>(LimitedExit::Swept)) {
    lines.push_back(run.code == static_cast<int>(LimitedExit::NoLimit) ? "no limit" : "the child failed: " + run.text);
    return lines;
  }
  for (std::size_t at = 0, eol; (eol = run.text.find('\n', at)) != std::string::npos; at = eol + 1)
    lines.push_back(run.text.substr(at, eol - at));
  return lines;
}

TEST(CompactImportAddressLimit, EveryLimitGivesTheValueOrAReason) {
  if (!addressLimitApplies) GTEST_SKIP() << "the sanitizers reserve more address space than the limit";
  // Regions of about 8 MiB, whose import needs room for each block, for the fix-up's bitmap
  // over the blocks (grown as they come) and for the marks of a map's check. Limits from
  // none to more than all of it fall on each of these in turn; each import gives the value
  // or refuses it with a reason, and none raises. (The regions stay alive, so that the heap
  // the child starts with has no room freed by them.)
  constexpr std::uint64_t most = 10 * kMiB;
  Map::Map<int, int> small;
  for (int k = 0; k < 2000; ++k) small = Map::insert(k, -k, small);
  Map::Map<int, std::string> large;
  for (int k = 0; k < 4096; ++k) large = Map::insert(k, std::string(2000, static_cast<char>('a' + k % 26)), large);

  // One block of 8 MiB first, then blocks of the default size: the bitmap over the first
  // grows for each of the others.
  const auto oneLarge = C::compact(std::pair{std::string(8 * kMiB, 's'), small});
  const auto oneLargeLines = importUnderEveryLimit(exportOf(oneLarge), most, [](const auto& r) {
    return r.first().size() == 8 * kMiB && r.second().size() == 2000;
  });
  // Blocks of the default size only: the marks of the map's check come last.
  const auto manySmall = C::compact(large);
  const auto manySmallLines =
      importUnderEveryLimit(exportOf(manySmall), most, [](const auto& r) { return r.size() == 4096; });

  for (const auto* lines : {&oneLargeLines, &manySmallLines}) {
    if (lines->front() == "no limit") GTEST_SKIP() << "no address-space limit could be set";
    ASSERT_GT(lines->size(), 1u) << lines->front();
    EXPECT_THAT(lines->front(), HasSubstr("KiB: refused: block "));
    EXPECT_THAT(lines->back(), HasSubstr("KiB: imported"));
    for (const std::string& line : *lines) {
      const bool refused = line.find("KiB: refused: ") != std::string::npos && line.back() != ' ';
      EXPECT_TRUE(refused || line.ends_with("KiB: imported")) << line;
    }
  }
}

}  // namespace
