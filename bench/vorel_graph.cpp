// Graph searches on random graphs of 10^6 edges beside a plain iterative implementation over
// std::vector adjacency lists.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "vorel/Data/Graph.hpp"

namespace {

namespace G = vorel::Data::Graph;
using Adj = std::vector<std::vector<std::int64_t>>;

// 250,000 vertices and 10^6 edges give an average out-degree of 4; vertex ids lie in
// 0..kVertices-1, the bounds given to buildG and adjOf.
constexpr std::int64_t kVertices = 250'000;
constexpr std::size_t kEdges = 1'000'000;

// Built on the first call and shared by every benchmark; seed 42 gives the same edges each run,
// and since both ends are drawn independently, self-loops and repeated edges can occur.
const std::vector<G::Edge>& randomEdges() {
  static const std::vector<G::Edge> es = [] {
    std::mt19937_64 rng(42);
    std::vector<G::Edge> v;
    v.reserve(kEdges);
    for (std::size_t i = 0; i < kEdges; ++i)
      v.emplace_back(static_cast<std::int64_t>(rng() % kVertices), static_cast<std::int64_t>(rng() % kVertices));
    return v;
  }();
  return es;
}
// Takes the first half of the random edges plus each one's reverse, so the list again holds kEdges
// edges and every edge has its reverse.
const std::vector<G::Edge>& symmetricEdges() {
  static const std::vector<G::Edge> es = [] {
    std::vector<G::Edge> v;
    const auto& r = randomEdges();
    for (std::size_t i = 0; i < r.size() / 2; ++i) {
      v.push_back(r[i]);
      v.emplace_back(r[i].second, r[i].first);
    }
    return v;
  }();
  return es;
}
// Neighbours are appended in edge order, so the plain searches visit them in that order.
Adj adjOf(const std::vector<G::Edge>& es) {
  Adj a(kVertices);
  for (const auto& [s, t] : es) a[static_cast<std::size_t>(s)].push_back(t);
  return a;
}

// --- the plain peers ------------------------------------------------------------------

// Pre-order and parent of an iterative depth-first search over every vertex.
std::vector<std::int64_t> plainDfs(const Adj& a) {
  const std::size_t n = a.size();
  // -2 marks an unvisited vertex and -1 a tree root; any other value is the vertex that discovered
  // it.
  std::vector<std::int64_t> parent(n, -2);
  // Each frame holds a vertex and the index of its next neighbour, so a vertex resumes where it
  // left off, as it would in recursion.
  std::vector<std::pair<std::size_t, std::size_t>> st;
  for (std::size_t s = 0; s < n; ++s) {
    if (parent[s] != -2) continue;
    parent[s] = -1;
    st.push_back({s, 0});
    while (!st.empty()) {
      // v and i refer into the last frame; they are used only before push_back, which can
      // reallocate, and are bound afresh on the next turn.
      auto& [v, i] = st.back();
      if (i < a[v].size()) {
        const auto w = static_cast<std::size_t>(a[v][i++]);
        if (parent[w] == -2) {
          parent[w] = static_cast<std::int64_t>(v);
          st.push_back({w, 0});
        }
      } else {
        st.pop_back();
      }
    }
  }
  return parent;
}
// The same walk with seen flags; a vertex is written when its frame runs out, so it comes after
// every vertex first reached through it.
std::vector<std::int64_t> plainPostorder(const Adj& a) {
  const std::size_t n = a.size();
  std::vector<char> seen(n, 0);
  std::vector<std::int64_t> out;
  out.reserve(n);
  std::vector<std::pair<std::size_t, std::size_t>> st;
  for (std::size_t s = 0; s < n; ++s) {
    if (seen[s]) continue;
    seen[s] = 1;
    st.push_back({s, 0});
    while (!st.empty()) {
      auto& [v, i] = st.back();
      if (i < a[v].size()) {
        const auto w = static_cast<std::size_t>(a[v][i++]);
        if (!seen[w]) {
          seen[w] = 1;
          st.push_back({w, 0});
        }
      } else {
        out.push_back(static_cast<std::int64_t>(v));
        st.pop_back();
      }
    }
  }
  return out;
}
std::vector<std::int64_t> plainTopSort(const Adj& a) {
  auto p = plainPostorder(a);
  std::reverse(p.begin(), p.end());
  return p;
}
// Kosaraju: component number of every vertex.
std::vector<std::int64_t> plainScc(const Adj& a) {
  const std::size_t n = a.size();
  // t is the transposed graph; walking its postorder from the last finished vertex, each flood
  // fill over a covers one strongly connected component.
  Adj t(n);
  for (std::size_t v = 0; v < n; ++v)
    for (auto w : a[v]) t[static_cast<std::size_t>(w)].push_back(static_cast<std::int64_t>(v));
  auto order = plainPostorder(t);
  std::vector<std::int64_t> comp(n, -1);
  std::int64_t c = 0;
  // The fill needs no neighbour index, since order inside a component does not matter; marking a
  // vertex when it is pushed means it is pushed once.
  std::vector<std::size_t> st;
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    const auto s = static_cast<std::size_t>(*it);
    if (comp[s] != -1) continue;
    comp[s] = c;
    st.push_back(s);
    while (!st.empty()) {
      const auto v = st.back();
      st.pop_back();
      for (auto w : a[v])
        if (comp[static_cast<std::size_t>(w)] == -1) {
          comp[static_cast<std::size_t>(w)] = c;
          st.push_back(static_cast<std::size_t>(w));
        }
    }
    ++c;
  }
  return comp;
}
// Iterative low-link biconnected components: the component of every tree edge's child.
std::vector<std::int64_t> plainBcc(const Adj& a) {
  const std::size_t n = a.size();
  // num is the discovery number counting from 1, with 0 meaning unvisited.
  std::vector<std::int64_t> num(n, 0), low(n, 0), comp(n, -1);
  std::vector<std::size_t> edgeStack;
  std::int64_t counter = 0, c = 0;
  struct Frame {
    std::size_t v, i, parent;
  };
  std::vector<Frame> st;
  for (std::size_t s = 0; s < n; ++s) {
    if (num[s]) continue;
    num[s] = low[s] = ++counter;
    // A parent of n, which no vertex has, marks the root frame.
    st.push_back({s, 0, n});
    while (!st.empty()) {
      Frame& f = st.back();
      if (f.i < a[f.v].size()) {
        const auto w = static_cast<std::size_t>(a[f.v][f.i++]);
        if (!num[w]) {
          num[w] = low[w] = ++counter;
          // A tree edge is recorded by its child alone, since each vertex has one tree parent.
          edgeStack.push_back(w);
          st.push_back({w, 0, f.v});
        } else {
          // This includes the edge back to the parent, which can lower low[v] to num[p]; the >=
          // test below gives the same outcome either way.
          low[f.v] = std::min(low[f.v], num[w]);
        }
      } else {
        const std::size_t v = f.v, p = f.parent;
        st.pop_back();
        if (p == n) continue;
        low[p] = std::min(low[p], low[v]);
        // Nothing under v reaches above p, so the tree edges stacked down to v form one component.
        // For the path 0-1-2 in both directions, num is 1,2,3: vertex 2 ends with low 2 >= num[1]
        // and gets component 0, then vertex 1 ends with low 1 >= num[0] and gets 1.
        if (low[v] >= num[p]) {
          while (!edgeStack.empty()) {
            const std::size_t x = edgeStack.back();
            edgeStack.pop_back();
            comp[x] = c;
            if (x == v) break;
          }
          ++c;
        }
      }
    }
  }
  return comp;
}

// --- benchmarks -------------------------------------------------------------------------

void BM_DfsVorel(benchmark::State& s) {
  // Built outside the timed loop from the same edges as the plain peer, so only the search is
  // timed.
  G::Graph g = G::buildG({0, kVertices - 1}, randomEdges());
  for (auto _ : s) benchmark::DoNotOptimize(G::dff(g));
}
void BM_DfsPlain(benchmark::State& s) {
  Adj a = adjOf(randomEdges());
  for (auto _ : s) benchmark::DoNotOptimize(plainDfs(a));
}
void BM_TopSortVorel(benchmark::State& s) {
  G::Graph g = G::buildG({0, kVertices - 1}, randomEdges());
  for (auto _ : s) benchmark::DoNotOptimize(G::topSort(g));
}
void BM_TopSortPlain(benchmark::State& s) {
  Adj a = adjOf(randomEdges());
  for (auto _ : s) benchmark::DoNotOptimize(plainTopSort(a));
}
void BM_SccVorel(benchmark::State& s) {
  G::Graph g = G::buildG({0, kVertices - 1}, randomEdges());
  for (auto _ : s) benchmark::DoNotOptimize(G::scc(g));
}
void BM_SccPlain(benchmark::State& s) {
  Adj a = adjOf(randomEdges());
  for (auto _ : s) benchmark::DoNotOptimize(plainScc(a));
}
void BM_BccVorel(benchmark::State& s) {
  G::Graph g = G::buildG({0, kVertices - 1}, symmetricEdges());
  for (auto _ : s) benchmark::DoNotOptimize(G::bcc(g));
}
void BM_BccPlain(benchmark::State& s) {
  Adj a = adjOf(symmetricEdges());
  for (auto _ : s) benchmark::DoNotOptimize(plainBcc(a));
}

BENCHMARK(BM_DfsVorel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DfsPlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TopSortVorel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TopSortPlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SccVorel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SccPlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BccVorel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BccPlain)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
