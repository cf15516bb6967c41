// Builders on several threads at once take the free blocks of one shared store and give
// their blocks back to it, from the thread that built them and from others: the trees stay
// whole, and the store never holds more than its bound.

#include <gtest/gtest.h>

#include <cstddef>
#include <thread>
#include <vector>

#include "vorel/Data/Sequence.hpp"
#include "vorel/Data/Sequence/Internal.hpp"
#include "SeqElements.hpp"

namespace {

namespace S = vorel::Data::Sequence::Internal;
using Sq = S::Seq<int>;
using Depot = S::detail::BlockDepot;

std::vector<int> upTo100000() {
  std::vector<int> v(100000);
  for (std::size_t i = 0; i < v.size(); ++i) v[i] = static_cast<int>(i);
  return v;
}
std::size_t sharedBlocksHeld() {
  Depot& d = S::detail::blockDepot();
  zelbase::detail::LockGuard guard(d.lock);
  return d.count;
}
std::size_t sharedBlocksBound() {
  Depot& d = S::detail::blockDepot();
  zelbase::detail::LockGuard guard(d.lock);
  return d.bound();
}

// Builders on several threads at once, each dropping its trees and those of another thread:
// the trees are whole, and the store never holds more than its bound.
TEST(SequenceKeptBlocksSharing, ConcurrentBuildersShareTheStore) {
  constexpr int kThreads = 4;
  const std::vector<int> v = upTo100000();
  std::vector<Sq> handed(kThreads);
  std::vector<std::thread> ts;
  std::vector<int> bad(kThreads, 0);
  for (int k = 0; k < kThreads; ++k) {
    ts.emplace_back([&, k] {
      for (int round = 0; round < 6; ++round) {
        const Sq s = S::fromList(v);
        if (S::index(s, 77777) != 77777 || s.size() != 100000) ++bad[static_cast<std::size_t>(k)];
        if (sharedBlocksHeld() > Depot::kKeepMost) ++bad[static_cast<std::size_t>(k)];
      }
      handed[static_cast<std::size_t>(k)] = S::fromList(v);
    });
  }
  for (auto& t : ts) t.join();
  ts.clear();
  for (int k = 0; k < kThreads; ++k)
    ts.emplace_back([&, k] {
      Sq s = std::move(handed[static_cast<std::size_t>((k + 1) % kThreads)]);
      if (seq_elements::elems(s) != v) ++bad[static_cast<std::size_t>(k)];
    });
  for (auto& t : ts) t.join();
  for (int k = 0; k < kThreads; ++k) EXPECT_EQ(bad[static_cast<std::size_t>(k)], 0) << k;
  EXPECT_LE(sharedBlocksHeld(), sharedBlocksBound());
}

}  // namespace
