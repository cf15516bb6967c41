#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "vorel/Data/Graph.hpp"
#include "vorel/Data/Tree.hpp"

namespace {

namespace T = vorel::Data::Tree;
namespace G = vorel::Data::Graph;

TEST(TreeSharing, ThreadsExploreOneDeferredTree) {
  // One endless tree whose nodes are computed on first use: every thread walks the same
  // levels, and each node's seed is expanded exactly once.
  std::atomic<int> calls{0};
  auto t = T::unfoldTree(
      [&calls](int n) {
        ++calls;
        return std::pair{n, std::vector<int>{2 * n, 2 * n + 1}};
      },
      1);
  auto mapped = T::fmap([](int x) { return x + 1; }, t);
  std::vector<std::thread> threads;
  std::vector<long> sums(4, 0);
  for (int k = 0; k < 4; ++k)
    threads.emplace_back([&, k] {
      std::vector<const T::Tree<int>*> level{&mapped};
      for (int d = 0; d < 8; ++d) {
        std::vector<const T::Tree<int>*> next;
        for (const auto* n : level) {
          sums[static_cast<std::size_t>(k)] += n->rootLabel();
          for (const auto& c : n->subForest()) next.push_back(&c);
        }
        level = std::move(next);
      }
    });
  for (auto& th : threads) th.join();
  for (long s : sums) EXPECT_EQ(s, sums[0]);
  EXPECT_EQ(calls, 255);  // the nodes of levels 0..7, each once
}

TEST(TreeSharing, ThreadsSearchOneGraph) {
  std::vector<G::Edge> es;
  for (G::Vertex v = 0; v + 1 < 2000; ++v) es.emplace_back(v, v + 1);
  G::Graph g = G::buildG({0, 1999}, es);
  std::vector<std::thread> threads;
  std::vector<std::size_t> n(4);
  for (std::size_t k = 0; k < 4; ++k) threads.emplace_back([&, k] { n[k] = G::scc(g).size(); });
  for (auto& th : threads) th.join();
  for (auto x : n) EXPECT_EQ(x, 2000u);
}

}  // namespace
