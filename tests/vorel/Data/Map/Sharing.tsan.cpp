// One map shared by many threads: reads, derived maps and forcing of deferred values run
// concurrently; every deferred value is computed once.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "TestSupport.hpp"
#include "vorel/Data/Map/Internal.hpp"
#include "vorel/Data/Map/Internal/Debug.hpp"

namespace {

namespace MI = vorel::Data::Map::Internal;
namespace D = vorel::Data::Map::Internal::Debug;
using M = maptest::IM;

TEST(MapSharing, ConcurrentReadersAndWriters) {
  std::atomic<int> calls{0};
  M shared = maptest::range(2000);
  for (int k = 0; k < 2000; k += 7)
    shared = MI::adjust([&calls](int v) { calls.fetch_add(1); return v + 1; }, k, shared);
  const int expectedCalls = (2000 + 6) / 7;
  std::vector<std::thread> ts;
  std::atomic<int> bad{0};
  for (int t = 0; t < 8; ++t) {
    ts.emplace_back([&, t] {
      M local = shared;
      for (int k = 0; k < 2000; ++k) {
        int v = MI::find(k, shared);
        if (v != k * 10 + (k % 7 == 0 ? 1 : 0)) bad.fetch_add(1);
        if (k % 100 == t) local = MI::insert(k, -1, local);
        if (k % 50 == t) local = MI::delete_(k + 1, local);
      }
      M u = MI::union_(local, shared);
      if (!D::valid(u) || !D::valid(local)) bad.fetch_add(1);
    });
  }
  for (auto& th : ts) th.join();
  EXPECT_EQ(bad.load(), 0);
  EXPECT_EQ(calls.load(), expectedCalls);  // each deferred value computed once
  EXPECT_EQ(shared.size(), 2000);
}

}  // namespace
