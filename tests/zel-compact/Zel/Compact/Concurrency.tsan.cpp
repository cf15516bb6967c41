/*
 * Checks that handles on one region can be used from several threads at once. In the first test,
 * four threads each add 200 pairs to one root's region, alternating plain adds and adds with
 * sharing, and read the region without a lock while the other threads add; every pair must later
 * read back as made. In the second test, one thread holds a region inside its export callback, and
 * an add from another thread must return only after that callback has finished.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "zel-compact/Zel/Compact.hpp"
#include "zel-compact/Zel/Compact/Serialized.hpp"

namespace C = zel::Compact;
namespace S = zel::Compact::Serialized;

namespace {

TEST(CompactConcurrency, AddsFromManyThreadsAllLand) {
  auto root = C::compactSized(1024, false, std::string("root"));
  constexpr int threads = 4, adds = 200;
  std::vector<std::vector<C::Compact<std::pair<int, std::string>>>> made(threads);
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t)
    pool.emplace_back([&, t] {
      for (int i = 0; i < adds; ++i) {
        // Odd i takes the plain add and even i the sharing add, so both paths run side by side
        // across threads.
        auto c = i % 2 ? C::compactAdd(root, std::make_pair(t, std::to_string(i)))
                       : C::compactAddWithSharing(root, std::make_pair(t, std::to_string(i)));
        // Unlocked readers run beside the other threads' adds.
        EXPECT_TRUE(C::inCompact(root, C::getCompact(c).second()));
        EXPECT_TRUE(C::isCompact(C::getCompact(root)));
        made[t].push_back(std::move(c));
      }
      (void)C::compactSize(root);
    });
  for (auto& th : pool) th.join();
  for (int t = 0; t < threads; ++t)
    for (int i = 0; i < adds; ++i) {
      const auto& p = C::getCompact(made[t][i]);
      EXPECT_EQ(p.first(), t);
      EXPECT_EQ(p.second(), std::to_string(i));
    }
  // The root still reads "root" after 800 adds into its region.
  EXPECT_EQ(C::getCompact(root), "root");
}

TEST(CompactConcurrency, AddWaitsForAnExportToEnd) {
  auto c = C::compact(std::string("exported"));
  std::atomic<bool> inside{false}, ended{false}, addDone{false};
  std::thread exporter([&] {
    S::withSerializedCompact(c, [&](const auto&) {
      inside = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      EXPECT_FALSE(addDone.load());
      ended = true;
      return 0;
    });
  });
  while (!inside) std::this_thread::yield();
  // This runs while the exporter sleeps inside its callback; the add must block until the callback
  // returns, so ended is already true afterwards.
  auto d = C::compactAdd(c, 1);
  addDone = true;
  EXPECT_TRUE(ended.load());
  exporter.join();
  EXPECT_EQ(C::getCompact(d), 1);
}

}  // namespace
