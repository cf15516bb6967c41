// Threads sharing coverage values and files: a deferred index read forced by many threads
// at once, and writers replacing one tick file while readers read it.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "kov/Trace/Kov/Mix.hpp"
#include "kov/Trace/Kov/Tix.hpp"
#include "tests/kov/TempDir.hpp"

namespace Mix = kov::Trace::Kov::Mix;
namespace KT = kov::Trace::Kov::Tix;
using kov::Trace::Kov::Util::Hash;
using kov::Trace::Kov::Util::P;

TEST(FilesSharing, DeferredIndexForcedByManyThreads) {
  kovtest::TempDir dir;
  std::vector<Mix::MixEntry> entries;
  // The 200 entries alternate between the two ExpBox values.
  for (int i = 0; i < 200; ++i) entries.emplace_back(P(i + 1, 1, i + 1, 9), Mix::ExpBox(i % 2 == 0));
  const Mix::Mix m("src/M", kov::Trace::Kov::Util::utcTime(2024, 1, 2, 3, 4, 5), Hash(9), 8, entries);
  Mix::mixCreate(dir.path(), "M", m);
  // Nothing is read yet. The file is read by the first force, and every copy then uses that single
  // read.
  const auto lazy = Mix::readMix({dir.path()}, KT::TixModule("M", Hash(9), 200, {}));
  std::vector<std::thread> threads;
  std::atomic<int> equal{0};
  // Four threads each add at most 2, so 8 means every thread saw the full index.
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      const auto copy = lazy;  // copies share the one deferred reading
      if (copy.force() == m) equal.fetch_add(1);
      if (Mix::createMixEntryDom(copy.force().entries()).size() == 200) equal.fetch_add(1);
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(equal.load(), 8);
}

TEST(FilesSharing, ReadersSeeWholeFilesWhileWritersReplaceThem) {
  kovtest::TempDir dir;
  const std::string path = dir.path() + "/run/prog.tix";
  // Every module in one version carries the same hash, Hash(v). A file mixing two versions shows
  // up as a mismatch between its first and last module.
  auto version = [](int v) {
    std::vector<KT::TixModule> ms;
    for (int i = 0; i < 50; ++i) ms.emplace_back("Module" + std::to_string(i), Hash(static_cast<std::uint32_t>(v)), 3,
                                                 std::vector<kov::Trace::Kov::Util::Integer>{v, v, v});
    return KT::Tix(ms);
  };
  // Written before any thread starts, so a reader should never find the file missing. A missing
  // file counts as partial at the increment below.
  KT::writeTix(path, version(0));
  std::atomic<bool> stop{false};
  std::atomic<int> partial{0}, reads{0};
  std::vector<std::thread> threads;
  for (int w = 0; w < 2; ++w)
    threads.emplace_back([&, w] {
      // The two writers use disjoint version numbers: 1 to 40, and 1001 to 1040.
      for (int i = 1; i <= 40; ++i) KT::writeTix(path, version(w * 1000 + i));
    });
  for (int r = 0; r < 2; ++r)
    threads.emplace_back([&] {
      while (!stop.load()) {
        auto t = KT::readTix(path);
        reads.fetch_add(1);
        // The file is always there and always whole: one version, every module alike.
        if (!t) {
          partial.fetch_add(1);
          continue;
        }
        try {
          const KT::Tix& v = t->force();
          if (v.size() != 50 || v.modules().front().hash() != v.modules().back().hash()) partial.fetch_add(1);
        } catch (const zelbase::Error&) {
          partial.fetch_add(1);
        }
      }
    });
  // The writers are joined before stop is set, so the readers keep reading through every
  // replacement.
  threads[0].join();
  threads[1].join();
  stop.store(true);
  threads[2].join();
  threads[3].join();
  EXPECT_EQ(partial.load(), 0) << "of " << reads.load() << " reads";
  // Only the target remains, so no replacement left a fresh file behind.
  EXPECT_EQ(kovtest::entries(dir.path() + "/run"), std::vector<std::string>{"prog.tix"});
}
