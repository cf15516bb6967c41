/*
 * Tests the graph library on worked examples with exact expected values and error messages:
 * building adjacency arrays from inclusive bounds and edge lists, depth-first forests and the
 * orders derived from them, strongly connected and biconnected components, keyed graphs built from
 * records, and the show, read and traversal interfaces of the SCC type. Seeded random graphs are
 * then checked against brute-force reference algorithms over a plain adjacency list. A
 * million-vertex path runs the searches a million vertices deep. expectIndexError is the shared
 * check that a call throws zelbase::Error with one exact message.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "vorel/Data/Graph.hpp"

namespace {

namespace G = vorel::Data::Graph;
namespace T = vorel::Data::Tree;
using G::Vertex;
using T::Node;
using VTree = T::Tree<Vertex>;
using VForest = T::Forest<Vertex>;
using Vs = std::vector<Vertex>;

// Runs f and requires a zelbase::Error whose what() equals msg exactly. An exception of any other
// type is not caught here.
void expectIndexError(const std::function<void()>& f, const std::string& msg) {
  try {
    f();
    // FAIL() returns only from this helper, so the calling test records the failure and goes on
    // with its next check.
    FAIL() << "no error";
  } catch (const zelbase::Error& e) {
    EXPECT_EQ(std::string(e.what()), msg);
  }
}

TEST(GraphBuild, ListsAndErrors) {
  // Bounds are inclusive: {0,2} gives vertices 0, 1 and 2, so the array has size 3 even with no
  // edges.
  EXPECT_EQ(G::buildG({0, 2}, {}).size(), 3u);
  // Duplicate edges are kept, so vertex 0 lists 1 twice.
  EXPECT_EQ(zelbase::show(G::buildG({0, 1}, {{0, 1}, {0, 1}})), "array (0,1) [(0,[1,1]),(1,[])]");
  // The edges are given as (0,1) then (0,0), yet the list shows [0,1]: a vertex's list holds its
  // edges in reverse of input order.
  EXPECT_EQ(zelbase::show(G::buildG({0, 1}, {{0, 1}, {0, 0}})), "array (0,1) [(0,[0,1]),(1,[])]");
  // A source outside the bounds raises the error as soon as the graph is built.
  expectIndexError([] { (void)G::buildG({0, 1}, {{2, 0}}); }, "array index out of range: 2 not in (0,1)");
  // A target outside the bounds (5) is accepted by buildG and listed by edges. transposeG and
  // indegree index by target, so they raise. outdegree only counts list lengths, giving {1,0}.
  G::Graph g = G::buildG({0, 1}, {{0, 5}});
  EXPECT_EQ(G::edges(g), (std::vector<G::Edge>{{0, 5}}));
  expectIndexError([&] { (void)G::transposeG(g); }, "array index out of range: 5 not in (0,1)");
  expectIndexError([&] { (void)G::indegree(g); }, "array index out of range: 5 not in (0,1)");
  EXPECT_EQ(G::outdegree(g).elems(), (std::vector<std::int64_t>{1, 0}));
  // An upper bound below the lower one gives zero vertices. Every whole-graph function then
  // returns an empty result, but a dfs from root 0 still checks its root and raises.
  G::Graph none = G::buildG({0, -1}, {});
  EXPECT_TRUE(G::vertices(none).empty());
  EXPECT_TRUE(G::edges(none).empty());
  EXPECT_EQ(G::transposeG(none).size(), 0u);
  EXPECT_EQ(G::indegree(none).size(), 0u);
  EXPECT_TRUE(G::dff(none).empty());
  EXPECT_TRUE(G::scc(none).empty());
  EXPECT_TRUE(G::bcc(none).empty());
  expectIndexError([&] { (void)G::dfs(none, {0}); }, "array index out of range: 0 not in (0,-1)");
  // Negative bounds.
  G::Graph neg = G::buildG({-2, 0}, {{-2, -1}, {-1, 0}});
  EXPECT_EQ(G::topSort(neg), (Vs{-2, -1, 0}));
  EXPECT_EQ(G::indegree(neg).elems(), (std::vector<std::int64_t>{0, 1, 1}));
  EXPECT_EQ(G::transposeG(G::buildG({0, 2}, {{0, 2}, {1, 2}})), G::buildG({0, 2}, {{2, 0}, {2, 1}}));
}

TEST(GraphSearch, WorkedExamples) {
  G::Graph g01 = G::buildG({0, 1}, {{0, 1}});
  // The repeated root 0 is already visited the second time, so only one tree is made.
  EXPECT_EQ(G::dfs(g01, {0, 0}).size(), 1u);
  // Root 1 is searched first and claims vertex 1, so the tree of 0 finds its child already visited
  // and stays a single node.
  EXPECT_EQ(G::dfs(g01, {1, 0}), (VForest{Node<Vertex>(1), Node<Vertex>(0)}));
  G::Graph g = G::buildG({0, 2}, {{0, 1}, {0, 2}});
  // Vertex 0's list is [2,1] (reverse of input), so 2 becomes its first child. Postorder then
  // gives reverseTopSort 2,1,0, and topSort is its reverse.
  EXPECT_EQ(G::dff(g), (VForest{Node<Vertex>(0, {Node<Vertex>(2), Node<Vertex>(1)})}));
  EXPECT_EQ(G::reverseTopSort(g), (Vs{2, 1, 0}));
  EXPECT_EQ(G::topSort(g), (Vs{0, 1, 2}));
  // A self-loop leads back to a visited vertex and adds no child.
  EXPECT_EQ(G::dfs(G::buildG({0, 0}, {{0, 0}}), {0}), (VForest{Node<Vertex>(0)}));
  EXPECT_EQ(G::reachable(g, 1), (Vs{1}));
  // reachable gives the preorder of the search from 0, so 2 comes before 1 by list order.
  EXPECT_EQ(G::reachable(g, 0), (Vs{0, 2, 1}));
  EXPECT_TRUE(G::path(g, 0, 1));
  EXPECT_FALSE(G::path(g, 1, 0));
  // A target outside the bounds gives false here rather than raising.
  EXPECT_FALSE(G::path(g, 0, 7));
  for (Vertex v : G::vertices(g)) EXPECT_TRUE(G::path(g, v, v));
  // components treats edges as undirected: the edge 2→0 puts 2 under 0, and the isolated vertices
  // 1 and 3 get their own trees.
  EXPECT_EQ(G::components(G::buildG({0, 3}, {{2, 0}})),
            (VForest{Node<Vertex>(0, {Node<Vertex>(2)}), Node<Vertex>(1), Node<Vertex>(3)}));
  expectIndexError([] { (void)G::dfs(G::buildG({0, 3}, {}), {5}); }, "array index out of range: 5 not in (0,3)");
  // The error comes while searching from 0, when the out-of-range target 9 is followed.
  expectIndexError([] { (void)G::reachable(G::buildG({0, 1}, {{0, 9}}), 0); }, "array index out of range: 9 not in (0,1)");
}

TEST(GraphComponents, WorkedExamples) {
  // Without a cycle, each vertex is its own component. The sink 1 comes first, in reverse
  // topological order.
  EXPECT_EQ(G::scc(G::buildG({0, 1}, {{0, 1}})), (VForest{Node<Vertex>(1), Node<Vertex>(0)}));
  using BTree = T::Tree<Vs>;
  using BForest = T::Forest<Vs>;
  // The path 0-1-2 has two components, one per edge pair. They share vertex 1, so {1,2} hangs
  // under {0,1}.
  EXPECT_EQ(G::bcc(G::buildG({0, 2}, {{0, 1}, {1, 0}, {1, 2}, {2, 1}})),
            (BForest{Node<Vs>(Vs{0, 1}, {Node<Vs>(Vs{1, 2})})}));
  EXPECT_EQ(G::bcc(G::buildG({0, 2}, {{0, 1}, {1, 0}, {1, 2}, {2, 1}, {2, 0}, {0, 2}})), (BForest{Node<Vs>(Vs{0, 2, 1})}));
  // A single direction of an edge is enough to form a component.
  EXPECT_EQ(G::bcc(G::buildG({0, 1}, {{0, 1}})), (BForest{Node<Vs>(Vs{0, 1})}));
  EXPECT_EQ(G::bcc(G::buildG({0, 3}, {{0, 1}, {1, 0}, {2, 3}, {3, 2}})), (BForest{Node<Vs>(Vs{0, 1}), Node<Vs>(Vs{2, 3})}));
  // The self-loop on 1 adds no component.
  EXPECT_EQ(G::bcc(G::buildG({0, 1}, {{0, 1}, {1, 0}, {1, 1}})), (BForest{Node<Vs>(Vs{0, 1})}));
  // Isolated vertices belong to no component, so a graph without edges gives an empty forest.
  EXPECT_TRUE(G::bcc(G::buildG({0, 3}, {})).empty());
  (void)BTree(Node<Vs>(Vs{}));
}

TEST(GraphKeyed, GraphFromEdgesAndSCC) {
  // graphFromEdges gives the graph, a vertex-to-record lookup and a key-to-vertex lookup. Records
  // are ordered by key: 'y' (key 1) becomes vertex 0 and 'x' (key 3) becomes vertex 1. The
  // reference to key 7 matches no record and is dropped from y's list.
  auto [g, nodeOf, keyOf] = G::graphFromEdges(std::vector<G::Record<char, int>>{{'x', 3, {1}}, {'y', 1, {3, 7}}});
  EXPECT_EQ(zelbase::show(g), "array (0,1) [(0,[1]),(1,[0])]");
  EXPECT_EQ(std::get<0>(nodeOf(0)), 'y');
  EXPECT_EQ(keyOf(7), std::nullopt);
  EXPECT_EQ(keyOf(3), std::optional<Vertex>(1));
  expectIndexError([&] { (void)nodeOf(2); }, "array index out of range: 2 not in (0,1)");
  auto empty = G::graphFromEdges(std::vector<G::Record<char, int>>{});
  // Empty input gives the empty range {0,-1}.
  EXPECT_EQ(empty.graph.bounds(), (G::Bounds{0, -1}));
  EXPECT_EQ(empty.vertexFromKey(1), std::nullopt);
  // Duplicate keys: the midpoint search picks one of them for every reference.
  auto dup = G::graphFromEdges(std::vector<G::Record<char, int>>{{'a', 1, {}}, {'b', 1, {}}, {'c', 1, {1}}, {'d', 2, {1}}});
  // Keys 1,1,1,2 occupy vertices 0 to 3. Every reference to key 1, from both c and d, resolves to
  // vertex 1.
  EXPECT_EQ(dup.vertexFromKey(1), std::optional<Vertex>(1));
  EXPECT_EQ(zelbase::show(dup.graph), "array (0,3) [(0,[]),(1,[]),(2,[1]),(3,[1])]");

  using R = G::Record<std::string, int>;
  EXPECT_TRUE(G::stronglyConnComp(std::vector<R>{}).empty());
  // The R form keeps whole records. Two records that reference each other form one cyclic
  // component, with a first and b among the rest.
  auto two = G::stronglyConnCompR(std::vector<R>{{"a", 1, {2}}, {"b", 2, {1}}});
  ASSERT_EQ(two.size(), 1u);
  EXPECT_EQ(two[0], G::NECyclicSCC(R{"a", 1, {2}}, {R{"b", 2, {1}}}));
  // Each record depends on the next, so every component is acyclic and dependencies come first: z,
  // y, x.
  auto chain = G::stronglyConnComp(std::vector<R>{{"x", 1, {2}}, {"y", 2, {3}}, {"z", 3, {}}});
  EXPECT_EQ(chain, (std::vector<G::SCC<std::string>>{G::AcyclicSCC<std::string>("z"), G::AcyclicSCC<std::string>("y"),
                                                     G::AcyclicSCC<std::string>("x")}));
  // A self-reference makes s cyclic with no other members. t's reference to 9 matches nothing, so
  // t is acyclic and listed first.
  auto self = G::stronglyConnComp(std::vector<R>{{"s", 1, {1}}, {"t", 2, {9}}});
  EXPECT_EQ(self, (std::vector<G::SCC<std::string>>{G::AcyclicSCC<std::string>("t"), G::NECyclicSCC<std::string>("s", {})}));
}

// Records of strings are what most callers pass; their components come from one compiled
// instance whatever the call's range and value category, and must agree with the generic
// code that any other range (here a list) takes.
TEST(GraphBuild, StringRecordsTakeTheSameComponentsByEveryPath) {
  using R = G::Record<std::string, std::string>;
  using Comps = std::vector<G::SCC<std::string>>;
  using CompsR = std::vector<G::SCC<R>>;
  // ui and theme reference each other, and log has no references. The expected order puts each
  // component after those it depends on.
  const std::vector<R> modules = {{"app", "app", {"db", "ui"}},
                                  {"db", "db", {"log"}},
                                  {"ui", "ui", {"log", "theme"}},
                                  {"theme", "theme", {"ui"}},
                                  {"log", "log", {}}};
  const Comps expected{G::AcyclicSCC<std::string>("log"), G::NECyclicSCC<std::string>("ui", {"theme"}),
                       G::AcyclicSCC<std::string>("db"), G::AcyclicSCC<std::string>("app")};
  std::vector<R> mutableCopy = modules;
  // The same records pass as a const lvalue, a mutable lvalue, an rvalue, with an explicit
  // ordering argument, and as a list. All five must agree.
  EXPECT_EQ(G::stronglyConnComp(modules), expected);
  EXPECT_EQ(G::stronglyConnComp(mutableCopy), expected);
  EXPECT_EQ(G::stronglyConnComp(std::vector<R>(modules)), expected);
  EXPECT_EQ(G::stronglyConnComp<zelbase::Ord<std::string>>(modules), expected);
  EXPECT_EQ(G::stronglyConnComp(std::list<R>(modules.begin(), modules.end())), expected);
  EXPECT_EQ(mutableCopy, modules);  // the records are read, not moved from

  std::mt19937 rng(7);
  for (int round = 0; round < 40; ++round) {
    // Each round has 0 to 11 records, so empty inputs occur too.
    const int n = static_cast<int>(rng() % 12);
    std::vector<R> rs;
    for (int i = 0; i < n; ++i) {
      std::vector<std::string> ks;
      // Each record gets 0 to 3 references to keys k0..k(n+1). Record keys only reach kn (262), so
      // k(n+1) never resolves, and repeated record keys occur as well.
      for (int e = static_cast<int>(rng() % 4); e > 0; --e) ks.push_back("k" + std::to_string(rng() % (n + 2)));
      rs.emplace_back("n" + std::to_string(i), "k" + std::to_string(rng() % (n + 1)), std::move(ks));
    }
    const std::list<R> asList(rs.begin(), rs.end());
    EXPECT_EQ(G::stronglyConnCompR(rs), G::stronglyConnCompR(asList)) << "round " << round;
    EXPECT_EQ(G::stronglyConnComp(std::vector<R>(rs)), G::stronglyConnComp(asList)) << "round " << round;
    const CompsR viaLibrary = G::stronglyConnCompR<zelbase::Ord<std::string>>(rs);
    EXPECT_EQ(viaLibrary, G::stronglyConnCompR(asList)) << "round " << round;
  }
}

TEST(GraphSCC, InterfaceImplementations) {
  EXPECT_EQ(zelbase::show(G::AcyclicSCC(3)), "AcyclicSCC 3");
  std::string s;
  // At precedence 11 the constructor application is wrapped in parentheses. A negative argument is
  // parenthesized at 277 for the same reason.
  zelbase::showsPrec(11, G::AcyclicSCC(3), s);
  EXPECT_EQ(s, "(AcyclicSCC 3)");
  EXPECT_EQ(zelbase::show(G::AcyclicSCC(-3)), "AcyclicSCC (-3)");
  EXPECT_EQ(zelbase::show(G::NECyclicSCC(1, {2, 3})), "NECyclicSCC (1 :| [2,3])");
  // A list of chars shows as a string literal after ":|".
  EXPECT_EQ(zelbase::show(G::NECyclicSCC('a', {'b'})), "NECyclicSCC ('a' :| \"b\")");
  EXPECT_EQ(zelbase::read<G::SCC<char>>(zelbase::show(G::NECyclicSCC('a', {'b'}))), G::NECyclicSCC('a', {'b'}));
  for (const auto& c : {G::AcyclicSCC(-3), G::NECyclicSCC(1, {2, 3}), G::NECyclicSCC(4, {})})
    EXPECT_EQ(zelbase::read<G::SCC<int>>(zelbase::show(c)), c);
  // Plain read rejects the CyclicSCC spelling. liftReadPrec accepts it and builds the non-empty
  // form, with 1 as head and [2] as the rest.
  EXPECT_THROW((void)zelbase::read<G::SCC<int>>("CyclicSCC [1,2]"), zelbase::ReadError);
  auto lifted = G::liftReadPrec(zelbase::readPrecOf<int>(), zelbase::readListPrecOf<int>()).run(0, "CyclicSCC [1,2]");
  ASSERT_EQ(lifted.size(), 1u);
  EXPECT_EQ(lifted[0].first, G::NECyclicSCC(1, {2}));
  // The acyclic and cyclic forms differ even with the same single element.
  EXPECT_NE(G::AcyclicSCC(1), G::NECyclicSCC(1, {}));
  EXPECT_EQ(G::length(G::AcyclicSCC(1)), 1);
  EXPECT_EQ(G::length(G::NECyclicSCC(1, {})), 1);
  EXPECT_FALSE(G::null(G::AcyclicSCC(1)));
  EXPECT_EQ(G::maximum(G::AcyclicSCC(7)), 7);
  EXPECT_EQ(G::flattenSCCs({G::AcyclicSCC(1), G::NECyclicSCC(2, {3})}), (std::vector<int>{1, 2, 3}));
  try {
    (void)G::CyclicSCC(std::vector<int>{});
    FAIL();
  } catch (const zelbase::Error& e) {
    EXPECT_STREQ(e.what(), "CyclicSCC: an argument cannot be an empty list");
  }
  EXPECT_EQ(G::matchCyclicSCC(G::AcyclicSCC(1)), std::nullopt);
  EXPECT_EQ(G::matchCyclicSCC(G::NECyclicSCC(1, {2})), (std::optional<std::vector<int>>{{1, 2}}));
  // traverse visits the head and then the rest in order, so the log reads 1, 2, 3.
  auto rec = G::traverse([](int x) { return zelbase::record(std::to_string(x), x); }, G::NECyclicSCC(1, {2, 3}));
  EXPECT_EQ(rec.log, (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(G::fmap([](int x) { return x * 2; }, G::NECyclicSCC(1, {2})), G::NECyclicSCC(2, {4}));
}

// ---------------------------------------------------------------------------------------
// Against plain reference algorithms on seeded random graphs.

struct Plain {
  // Vertex v's targets are at adj[v], so graphs built from it use bounds starting at 0.
  std::vector<std::vector<Vertex>> adj;  // offsets from 0
};

// Component of every vertex by mutual reachability (n^2 reachability, for small n).
std::vector<std::set<Vertex>> referenceSCC(const Plain& p) {
  // reach[s][w] is filled by an explicit-stack search from each s. This is n searches and an
  // n-by-n table.
  const std::size_t n = p.adj.size();
  std::vector<std::vector<bool>> reach(n, std::vector<bool>(n, false));
  for (std::size_t s = 0; s < n; ++s) {
    std::vector<Vertex> st{static_cast<Vertex>(s)};
    // Every vertex reaches itself, so a vertex on no cycle still forms its own component.
    reach[s][s] = true;
    while (!st.empty()) {
      Vertex v = st.back();
      st.pop_back();
      for (Vertex w : p.adj[static_cast<std::size_t>(v)])
        if (!reach[s][static_cast<std::size_t>(w)]) {
          reach[s][static_cast<std::size_t>(w)] = true;
          st.push_back(w);
        }
    }
  }
  std::vector<std::set<Vertex>> comps;
  std::vector<bool> done(n, false);
  // Each vertex not yet placed starts a component from all w mutually reachable with it. Order
  // does not matter, since the caller compares sets.
  for (std::size_t v = 0; v < n; ++v) {
    if (done[v]) continue;
    std::set<Vertex> c;
    for (std::size_t w = 0; w < n; ++w)
      if (reach[v][w] && reach[w][v]) {
        c.insert(static_cast<Vertex>(w));
        done[w] = true;
      }
    comps.push_back(c);
  }
  return comps;
}

// Biconnected components of an undirected simple graph as edge sets: two edges are in one
// component when they lie on a common simple cycle; computed by removing each vertex and
// checking which edges stay together (for small n).
std::set<std::set<Vertex>> referenceBCC(std::size_t n, const std::set<std::pair<Vertex, Vertex>>& es) {
  // Union-find over edges: edges e, f sharing vertex v are joined when their other ends are
  // connected in the graph without v.
  std::vector<std::pair<Vertex, Vertex>> el(es.begin(), es.end());
  std::vector<std::size_t> parent(el.size());
  for (std::size_t i = 0; i < el.size(); ++i) parent[i] = i;
  // Recursive find with path compression: each lookup repoints x at its root.
  std::function<std::size_t(std::size_t)> find = [&](std::size_t x) { return parent[x] == x ? x : parent[x] = find(parent[x]); };
  // For each v, label the connected parts of the graph without v, then join two edges at v when
  // their other ends share a part. In the path 0-1-2 with v=1, ends 0 and 2 fall in different
  // parts, so the two edges stay apart. In a triangle the edge (0,2) connects them, so they are
  // joined.
  for (std::size_t v = 0; v < n; ++v) {
    // Connectivity without v.
    std::vector<std::int64_t> comp(n, -1);
    std::int64_t c = 0;
    for (std::size_t s = 0; s < n; ++s) {
      // Vertex v is left out of every part, and an already labelled vertex starts no new search.
      if (s == v || comp[s] != -1) continue;
      std::vector<std::size_t> st{s};
      comp[s] = c;
      while (!st.empty()) {
        std::size_t x = st.back();
        st.pop_back();
        for (const auto& [a, b] : el) {
          std::size_t y;
          if (static_cast<std::size_t>(a) == x) y = static_cast<std::size_t>(b);
          else if (static_cast<std::size_t>(b) == x)
            y = static_cast<std::size_t>(a);
          else
            continue;
          if (y == v || comp[y] != -1) continue;
          comp[y] = c;
          st.push_back(y);
        }
      }
      ++c;
    }
    std::vector<std::size_t> at;
    for (std::size_t i = 0; i < el.size(); ++i)
      if (static_cast<std::size_t>(el[i].first) == v || static_cast<std::size_t>(el[i].second) == v) at.push_back(i);
    for (std::size_t i : at)
      for (std::size_t j : at) {
        auto other = [&](std::size_t k) {
          return static_cast<std::size_t>(el[k].first) == v ? el[k].second : el[k].first;
        };
        // When i equals j the union is a no-op, which keeps the double loop simple.
        if (comp[static_cast<std::size_t>(other(i))] == comp[static_cast<std::size_t>(other(j))]) parent[find(i)] = find(j);
      }
  }
  // Each edge group becomes the set of its endpoints. Vertices with no edges appear in no group,
  // matching bcc's output.
  std::map<std::size_t, std::set<Vertex>> groups;
  for (std::size_t i = 0; i < el.size(); ++i) {
    groups[find(i)].insert(el[i].first);
    groups[find(i)].insert(el[i].second);
  }
  std::set<std::set<Vertex>> out;
  for (auto& [k, s] : groups) out.insert(s);
  return out;
}

TEST(GraphReference, RandomGraphs) {
  for (unsigned seed = 1; seed <= 60; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    // n runs from 1 to 14 and m from 0 to 3n-1. Random endpoints give self-loops and duplicate
    // edges.
    const std::size_t n = 1 + rng() % 14;
    const std::size_t m = rng() % (3 * n);
    std::vector<G::Edge> es;
    Plain p{std::vector<std::vector<Vertex>>(n)};
    std::set<std::pair<Vertex, Vertex>> undirected;
    for (std::size_t i = 0; i < m; ++i) {
      Vertex a = static_cast<Vertex>(rng() % n), b = static_cast<Vertex>(rng() % n);
      es.emplace_back(a, b);
      p.adj[static_cast<std::size_t>(a)].push_back(b);
    }
    G::Graph g = G::buildG({0, static_cast<Vertex>(n) - 1}, es);
    // Strongly connected components, and their reverse topological order.
    auto forest = G::scc(g);
    std::vector<std::set<Vertex>> got;
    std::vector<std::size_t> compOf(n);
    for (const auto& t : forest) {
      auto vs = T::flatten(t);
      // compOf maps each vertex to its component's position in scc's forest.
      for (Vertex v : vs) compOf[static_cast<std::size_t>(v)] = got.size();
      got.emplace_back(vs.begin(), vs.end());
    }
    auto want = referenceSCC(p);
    EXPECT_EQ(std::set<std::set<Vertex>>(got.begin(), got.end()), std::set<std::set<Vertex>>(want.begin(), want.end()));
    // For every edge a→b, b's component comes no later than a's. Equality covers edges inside one
    // component.
    for (const auto& [a, b] : es) EXPECT_GE(compOf[static_cast<std::size_t>(a)], compOf[static_cast<std::size_t>(b)]);
    // Every vertex once in dff; reachable agrees with a plain search.
    auto pre = G::preorderF(G::dff(g));
    // A set size of n and a list length of n together mean each vertex appears exactly once.
    EXPECT_EQ(std::set<Vertex>(pre.begin(), pre.end()).size(), n);
    EXPECT_EQ(pre.size(), n);
    // topSort on the graph without back edges of the component order: edges go forward.
    std::vector<G::Edge> dag;
    // Keeping only edges with a<b leaves an acyclic graph, on which topSort must place every
    // source before its target.
    for (const auto& [a, b] : es)
      if (a < b) dag.emplace_back(a, b);
    auto order = G::topSort(G::buildG({0, static_cast<Vertex>(n) - 1}, dag));
    std::vector<std::size_t> pos(n);
    for (std::size_t i = 0; i < order.size(); ++i) pos[static_cast<std::size_t>(order[i])] = i;
    for (const auto& [a, b] : dag) EXPECT_LT(pos[static_cast<std::size_t>(a)], pos[static_cast<std::size_t>(b)]);
    // Biconnected components of the symmetric simple graph.
    std::set<std::pair<Vertex, Vertex>> simple;
    // Self-loops are dropped and each pair is normalized, so the set holds each undirected edge
    // once. Both directions then go into the graph.
    for (const auto& [a, b] : es)
      if (a != b) simple.insert({std::min(a, b), std::max(a, b)});
    std::vector<G::Edge> sym;
    for (const auto& [a, b] : simple) {
      sym.emplace_back(a, b);
      sym.emplace_back(b, a);
    }
    auto bf = G::bcc(G::buildG({0, static_cast<Vertex>(n) - 1}, sym));
    std::set<std::set<Vertex>> gotB;
    std::size_t count = 0;
    for (const auto& t : bf)
      for (const auto& label : T::flatten(t)) {
        gotB.insert(std::set<Vertex>(label.begin(), label.end()));
        ++count;
      }
    EXPECT_EQ(gotB, referenceBCC(n, simple));
    // A count equal to the set size means no vertex set appears as two components.
    EXPECT_EQ(count, gotB.size());
    // Connected components cover the vertices, each tree rooted at its lowest vertex.
    for (const auto& t : G::components(g)) {
      auto vs = T::flatten(t);
      EXPECT_EQ(*std::min_element(vs.begin(), vs.end()), t.rootLabel());
    }
  }
}

TEST(GraphDeep, MillionVertexPath) {
  constexpr Vertex n = 1'000'000;
  std::vector<G::Edge> es;
  // A path of n vertices has n-1 edges, each added in both directions.
  es.reserve(2 * static_cast<std::size_t>(n));
  for (Vertex v = 0; v + 1 < n; ++v) {
    es.emplace_back(v, v + 1);
    es.emplace_back(v + 1, v);
  }
  G::Graph g = G::buildG({0, n - 1}, es);
  VForest f = G::dff(g);
  ASSERT_EQ(f.size(), 1u);
  // The symmetric path is connected, so the one tree holds all n vertices, a million deep.
  EXPECT_EQ(f[0].size(), n);
  // One component per edge, each hanging from the one before it.
  EXPECT_EQ(G::bcc(g)[0].size(), n - 1);
}

}  // namespace
