// The coverage registry and the tick-counter operations under threads: modules registered from
// several threads while others walk the chain, then counters incremented by writer threads
// while others take snapshots, clear and overwrite them. Each test registers the modules
// itself (once per process) before the first use of the counter operations.

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "kov/Trace/Kov/Reflect.hpp"
#include "kov/Trace/Kov/Registry.hpp"

namespace {

namespace Reflect = kov::Trace::Kov::Reflect;
namespace Registry = kov::Trace::Kov::Registry;
using kov::Trace::Kov::Tix::Tix;
using kov::Trace::Kov::Tix::TixModule;
using kov::Trace::Kov::Util::Integer;

constexpr int kRegistrars = 4;
constexpr int kModulesEach = 6;
constexpr int kModules = kRegistrars * kModulesEach;
constexpr std::uint32_t kTicks = 4;

alignas(8) std::array<std::array<std::uint64_t, kTicks>, kModules> counters{};

std::string moduleName(int i) { return "M" + std::to_string(i); }

// The number of a module of a snapshot (the chain's order is that of the registrations, which
// raced), or -1 for the shared one.
int moduleNumber(const TixModule& m) { return m.name() == "Shared" ? -1 : std::stoi(m.name().substr(1)); }

void tick(int module, std::uint32_t box) {
  std::atomic_ref<std::uint64_t>(counters[module][box]).fetch_add(1, std::memory_order_relaxed);
}

std::uint64_t counter(int module, std::uint32_t box) {
  return std::atomic_ref<std::uint64_t>(counters[module][box]).load(std::memory_order_relaxed);
}

struct Registration {
  int duplicatesRefused = 0;
  int incompleteRecordsSeen = 0;
};

// Every registrar registers its own modules and then tries one name that all of them share
// (only one may win); a reader walks the chain the whole time and checks every record it
// reaches is whole.
Registration registerConcurrently() {
  Registration result;
  std::atomic<int> refused{0};
  std::atomic<bool> done{false};
  std::thread walker([&] {
    while (!done.load()) {
      for (kov_ModuleRecord* r = kov_rootModule(); r != nullptr;
           r = std::atomic_ref<kov_ModuleRecord*>(r->next).load(std::memory_order_acquire)) {
        const std::string name = r->name;
        const bool whole = name == "Shared" ? r->tickCount == 0 : r->tickCount == kTicks && r->ticks != nullptr;
        if (!whole) ++result.incompleteRecordsSeen;
      }
    }
  });
  std::vector<std::thread> registrars;
  for (int t = 0; t < kRegistrars; ++t)
    registrars.emplace_back([t, &refused] {
      for (int k = 0; k < kModulesEach; ++k) {
        const int i = t * kModulesEach + k;
        Registry::registerModule(moduleName(i), static_cast<std::uint32_t>(i), counters[i]);
      }
      if (kov_registerModule("Shared", 0, 0, nullptr) == KOV_DUPLICATE_NAME) ++refused;
    });
  for (auto& th : registrars) th.join();
  done.store(true);
  walker.join();
  result.duplicatesRefused = refused.load();
  return result;
}

const Registration& registration() {
  static const Registration r = registerConcurrently();
  return r;
}

TEST(RegistryConcurrency, RegistrationsFromManyThreadsBuildOneWholeChain) {
  const Registration& r = registration();
  EXPECT_EQ(r.duplicatesRefused, kRegistrars - 1);
  EXPECT_EQ(r.incompleteRecordsSeen, 0);
  std::multiset<std::string> names;
  for (const kov_ModuleRecord* rec = kov_rootModule(); rec != nullptr; rec = rec->next) names.insert(rec->name);
  EXPECT_EQ(names.size(), static_cast<std::size_t>(kModules + 1));
  EXPECT_EQ(names.count("Shared"), 1u);
  for (int i = 0; i < kModules; ++i) EXPECT_EQ(names.count(moduleName(i)), 1u) << moduleName(i);
}

// Writers increment while readers (which also make the first use of the counter operations,
// together) take snapshots, clear and write snapshots back. Afterwards a clear leaves every
// counter 0, and a run of increments without clears is counted exactly; snapshots taken
// during that run never go backwards and never exceed the final counts.
TEST(ReflectConcurrency, RegistrationReadClearCycleWithWriterThreads) {
  (void)registration();
  constexpr int kWriters = 4;
  constexpr int kRounds = 2000;
  auto runWriters = [](std::vector<std::thread>& pool) {
    for (int w = 0; w < kWriters; ++w)
      pool.emplace_back([w] {
        for (int n = 0; n < kRounds; ++n)
          for (int m = w; m < kModules; m += kWriters) tick(m, static_cast<std::uint32_t>(n) % kTicks);
      });
  };

  std::vector<std::thread> pool;
  runWriters(pool);
  std::atomic<int> modulesSeenWrong{0};
  for (int r = 0; r < 3; ++r)
    pool.emplace_back([r, &modulesSeenWrong] {
      for (int n = 0; n < 50; ++n) {
        const Tix t = Reflect::examineTix();
        if (t.size() != static_cast<std::size_t>(kModules + 1)) ++modulesSeenWrong;
        if (r == 0) Reflect::clearTix();
        if (r == 1) Reflect::updateTix(t);
      }
    });
  for (auto& th : pool) th.join();
  EXPECT_EQ(modulesSeenWrong.load(), 0);

  Reflect::clearTix();
  for (int m = 0; m < kModules; ++m)
    for (std::uint32_t b = 0; b < kTicks; ++b) EXPECT_EQ(counter(m, b), 0u);

  // Increments only: the counts are exact and every snapshot lies between the last and the end.
  pool.clear();
  runWriters(pool);
  std::atomic<int> wentBack{0};
  std::thread reader([&wentBack] {
    std::vector<Integer> last(kModules * kTicks, Integer(0));
    for (int n = 0; n < 50; ++n) {
      const Tix t = Reflect::examineTix();
      for (const TixModule& mod : t) {
        const int m = moduleNumber(mod);
        if (m < 0) continue;
        for (std::uint32_t b = 0; b < kTicks; ++b) {
          const Integer& x = mod.tixs()[b];
          if (x < last[m * kTicks + b]) ++wentBack;
          last[m * kTicks + b] = x;
        }
      }
    }
  });
  for (auto& th : pool) th.join();
  reader.join();
  EXPECT_EQ(wentBack.load(), 0);
  const Tix end = Reflect::examineTix();
  ASSERT_EQ(end.size(), static_cast<std::size_t>(kModules + 1));
  for (const TixModule& mod : end) {
    if (moduleNumber(mod) < 0) continue;
    for (std::uint32_t b = 0; b < kTicks; ++b) EXPECT_EQ(mod.tixs()[b], Integer(kRounds / kTicks)) << mod.name();
  }
}

}  // namespace
