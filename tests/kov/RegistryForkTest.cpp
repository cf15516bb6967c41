// A process that forks while other threads register modules without pause: the child, which
// has only the forking thread, must be able to register a module of its own and find the
// chain whole (every record complete, the child's last, the names of the chain known as
// taken). A child that hangs (stopped by its alarm or by the parent's deadline) or fails
// fails the test. A program of its own: the modules it registers would be in the registry
// that the other files' tests expect to hold their modules only. Skipped under
// ThreadSanitizer and AddressSanitizer, whose runtimes do not support fork() in a threaded
// program (the address sanitizer's allocator is not held across it: a child can hang in it).

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "kov/Trace/Kov/Registry.hpp"
#include "zelbase/ForkChild.hpp"

namespace {

constexpr int kForks = 40;
constexpr std::uint32_t kRegistrars = 2;
// Registrations each fork waits for after the registrars are let go: they are then busy.
constexpr std::uint64_t kBusyBeforeFork = 200;
constexpr std::uint32_t kChurnTickCount = 2;
constexpr unsigned kChildAlarmSeconds = 10;
constexpr auto kChildDeadline = std::chrono::seconds(20);

// Every churned module counts into these: the registry does not care that they are shared.
alignas(8) std::uint64_t churnTicks[kChurnTickCount] = {};
alignas(8) std::uint64_t childTicks[3] = {};

// A churned module's name follows from its hash, so a child can check each record whole.
std::string churnName(std::uint32_t hash) { return "R" + std::to_string(hash); }

// What a child does: its exit status says what went wrong (0: nothing).
[[noreturn]] void registryForkChild() {
  ::alarm(kChildAlarmSeconds);
  if (kov_registerModule("Child", 1, 3, childTicks) != KOV_REGISTERED) ::_exit(2);
  const kov_ModuleRecord* beforeChild = nullptr;
  const kov_ModuleRecord* r = kov_rootModule();
  for (; r != nullptr && r->next != nullptr; r = r->next) {
    if (r->tickCount != kChurnTickCount || r->ticks != churnTicks || r->reserved != nullptr ||
        churnName(r->hash) != r->name)
      ::_exit(3);
    beforeChild = r;
  }
  if (r == nullptr || std::string(r->name) != "Child" || r->ticks != childTicks || r->tickCount != 3) ::_exit(4);
  if (kov_registerModule("Child", 1, 0, nullptr) != KOV_DUPLICATE_NAME) ::_exit(5);
  if (beforeChild != nullptr && kov_registerModule(beforeChild->name, 0, 0, nullptr) != KOV_DUPLICATE_NAME) ::_exit(6);
  ::_exit(0);
}

// What the registrars are told: to stop, or to pause while a child runs (so that the child
// has the processor and the chain does not grow for nothing; the lock only matters at the
// moment of the fork).
struct RegistrarControl {
  std::atomic<bool> stop{false};
  std::atomic<bool> pause{true};
  std::atomic<std::uint64_t> registered{0};
  std::atomic<bool> refused{false};
};

void registerWithoutPause(RegistrarControl& control, std::uint32_t first) {
  for (std::uint32_t hash = first; !control.stop.load(std::memory_order_relaxed);) {
    if (control.pause.load(std::memory_order_relaxed)) {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      continue;
    }
    if (kov_registerModule(churnName(hash).c_str(), hash, kChurnTickCount, churnTicks) != KOV_REGISTERED)
      control.refused.store(true);
    hash += kRegistrars;
    control.registered.fetch_add(1, std::memory_order_relaxed);
  }
}

TEST(RegistryFork, ChildOfABusyProcessRegistersAndWalksTheChain) {
  if (fork_child::kSanitized) GTEST_SKIP() << "the sanitizer's runtime does not support fork() in a threaded program";
  RegistrarControl control;
  std::vector<std::thread> registrars;
  for (std::uint32_t t = 0; t < kRegistrars; ++t) registrars.emplace_back(registerWithoutPause, std::ref(control), t);
  const std::string failure = fork_child::forkEach(
      kForks, kChildDeadline,
      [&] {
        const std::uint64_t before = control.registered.load();
        control.pause.store(false);
        while (control.registered.load() < before + kBusyBeforeFork) std::this_thread::yield();
      },
      [] {
        const pid_t child = ::fork();
        if (child == 0) registryForkChild();
        return child;
      },
      [&] { control.pause.store(true); });
  control.stop.store(true);
  for (std::thread& t : registrars) t.join();
  EXPECT_EQ(failure, "");
  EXPECT_FALSE(control.refused.load());
}

}  // namespace
