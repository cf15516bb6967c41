// Builders on several threads at once keep the blocks freed on their threads and take and
// give blocks through the store shared by every thread, which also takes the blocks freed on
// threads that do not build: the trees stay whole, and nothing holds more than its bound.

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
std::size_t sharedBlocksBound() { return S::detail::blockDepot().keep.load(); }

// Builders on several threads at once, each dropping its own trees, then threads that do not
// build dropping the last tree of each: the trees are whole, and nothing holds more than its
// bound.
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
        if (S::detail::blockCache().count > S::detail::blockCache().keep) ++bad[static_cast<std::size_t>(k)];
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
