#pragma once
// Directed graphs over integer vertices: construction from edge lists and keyed records,
// depth-first forests, topological sorting, reachability, connected, strongly connected
// and biconnected components.
//
//     namespace Graph = vorel::Data::Graph;
//     Graph::Graph g = Graph::buildG({0, 2}, {{0, 1}, {1, 2}, {2, 0}});
//     Graph::scc(g);                         // one tree holding 0, 1 and 2
//     Graph::topSort(Graph::buildG({0, 2}, {{0, 1}, {0, 2}}));   // [0,1,2]
//
// A Graph is an immutable array over inclusive bounds (lo, hi) from a vertex to its
// successor list. Successor lists may repeat a vertex, hold the vertex itself and hold
// vertices outside the bounds; every operation that indexes by a vertex checks it first and
// raises "array index out of range: <v> not in (<lo>,<hi>)". Every search is a loop with an
// explicit stack, so a path of millions of vertices is searched without deep recursion.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "zelbase/Internal/Algorithm.hpp"
#include "zelbase/Internal/Memory.hpp"
#include "zelbase/Internal/Ranges.hpp"
#include "zelbase/Array.hpp"
#include "zelbase/Error.hpp"
#include "zelbase/Ord.hpp"
#include "zelbase/Ref.hpp"
#include "zelbase/Show.hpp"
#include "vorel/Data/Graph/SCC.hpp"
#include "vorel/Data/Tree.hpp"

namespace vorel::Data::Graph {

using Tree::Forest;
using Tree::Node;

using Vertex = std::int64_t;
// (source, target)
using Edge = std::pair<Vertex, Vertex>;
// (lo, hi), both inclusive: hi - lo + 1 vertices, none when hi < lo.
using Bounds = std::pair<Vertex, Vertex>;
using Table = zelbase::Array<std::int64_t>;

// A graph: for every vertex of its bounds, the list of its successors, kept in one block
// (successor lists back to back). Copying is one count increment.
class Graph {
public:
  using Successors = std::span<const Vertex>;

  // The graph with no vertices, bounds (0, -1).
  Graph() noexcept = default;
  // The successor lists of the vertices lo, lo + 1, ..., hi, in order; their number must
  // be the vertex count of the bounds.
  Graph(Bounds b, const std::vector<std::vector<Vertex>>& lists);
  // From the lists as one block: offsets has one entry per vertex plus one (offsets[0] is
  // 0, and vertex lo + k's successors are targets[offsets[k] .. offsets[k + 1])).
  Graph(Bounds b, std::vector<std::size_t> offsets, std::vector<Vertex> targets);

  [[nodiscard]] Bounds bounds() const noexcept { return {lo_, hi_}; }
  [[nodiscard]] Vertex lo() const noexcept { return lo_; }
  [[nodiscard]] Vertex hi() const noexcept { return hi_; }
  // The number of vertices.
  [[nodiscard]] std::size_t size() const noexcept { return n_; }
  [[nodiscard]] bool empty() const noexcept { return n_ == 0; }
  // The number of successor-list entries.
  [[nodiscard]] std::size_t edgeCount() const noexcept { return b_ ? b_->targets.size() : 0; }
  [[nodiscard]] bool inRange(Vertex v) const noexcept { return lo_ <= v && v <= hi_; }

  // The successor list of v; a vertex outside the bounds raises the index error. at(v)
  // records the caller's place in it; a subscript takes no further argument and records
  // its own.
  [[nodiscard]] Successors operator[](Vertex v) const { return at(v); }
  [[nodiscard]] Successors at(Vertex v, zelbase::SourceLocation where = zelbase::SourceLocation::current()) const {
    check(v, where);
    return atOffset(offset(v));
  }
  // The successor list of the vertex lo + k, for k below size().
  [[nodiscard]] Successors atOffset(std::size_t k) const noexcept {
    return Successors(b_->targets.data() + b_->offsets[k], b_->offsets[k + 1] - b_->offsets[k]);
  }
  // Raises the index error unless v lies within the bounds.
  void check(Vertex v, zelbase::SourceLocation where = zelbase::SourceLocation::current()) const {
    if (!inRange(v)) zelbase::detail::raiseArrayIndex(v, lo_, hi_, where);
  }
  // v - lo, for v within the bounds.
  [[nodiscard]] std::size_t offset(Vertex v) const noexcept {
    return static_cast<std::size_t>(static_cast<std::uint64_t>(v) - static_cast<std::uint64_t>(lo_));
  }
  // lo + k.
  [[nodiscard]] Vertex vertexAt(std::size_t k) const noexcept {
    return static_cast<Vertex>(static_cast<std::uint64_t>(lo_) + k);
  }

  // The successor lists in vertex order.
  class const_iterator {
  public:
    using iterator_category = std::random_access_iterator_tag;
    using iterator_concept = std::random_access_iterator_tag;
    using value_type = Successors;
    using difference_type = std::ptrdiff_t;
    using reference = Successors;
    const_iterator() noexcept = default;
    const_iterator(const Graph* g, std::size_t k) noexcept : g_(g), k_(k) {}
    Successors operator*() const noexcept { return g_->atOffset(k_); }
    Successors operator[](difference_type d) const noexcept { return g_->atOffset(k_ + static_cast<std::size_t>(d)); }
    const_iterator& operator++() noexcept {
      ++k_;
      return *this;
    }
    const_iterator operator++(int) noexcept {
      auto r = *this;
      ++k_;
      return r;
    }
    const_iterator& operator--() noexcept {
      --k_;
      return *this;
    }
    const_iterator operator--(int) noexcept {
      auto r = *this;
      --k_;
      return r;
    }
    const_iterator& operator+=(difference_type d) noexcept {
      k_ += static_cast<std::size_t>(d);
      return *this;
    }
    const_iterator& operator-=(difference_type d) noexcept {
      k_ -= static_cast<std::size_t>(d);
      return *this;
    }
    friend const_iterator operator+(const_iterator i, difference_type d) noexcept { return i += d; }
    friend const_iterator operator+(difference_type d, const_iterator i) noexcept { return i += d; }
    friend const_iterator operator-(const_iterator i, difference_type d) noexcept { return i -= d; }
    friend difference_type operator-(const const_iterator& a, const const_iterator& b) noexcept {
      return static_cast<difference_type>(a.k_) - static_cast<difference_type>(b.k_);
    }
    friend bool operator==(const const_iterator& a, const const_iterator& b) noexcept { return a.k_ == b.k_; }
    friend auto operator<=>(const const_iterator& a, const const_iterator& b) noexcept { return a.k_ <=> b.k_; }

  private:
    const Graph* g_ = nullptr;
    std::size_t k_ = 0;
  };
  using iterator = const_iterator;
  [[nodiscard]] const_iterator begin() const noexcept { return {this, 0}; }
  [[nodiscard]] const_iterator end() const noexcept { return {this, n_}; }

  // The same bounds and equal successor lists.
  friend bool operator==(const Graph& a, const Graph& b) noexcept;

  // The raw block, for the algorithms.
  [[nodiscard]] const std::size_t* offsetData() const noexcept { return b_ ? b_->offsets.data() : nullptr; }
  [[nodiscard]] const Vertex* targetData() const noexcept { return b_ ? b_->targets.data() : nullptr; }

private:
  struct Block : zelbase::RefCounted {
    Block(std::vector<std::size_t> o, std::vector<Vertex> t) : offsets(std::move(o)), targets(std::move(t)) {}
    const std::vector<std::size_t> offsets;
    const std::vector<Vertex> targets;
  };
  Vertex lo_ = 0;
  Vertex hi_ = -1;
  std::size_t n_ = 0;
  zelbase::Ref<const Block> b_;
};

// ---------------------------------------------------------------------------------------
// Construction and measures

// The list lo, lo + 1, ..., hi.
[[nodiscard]] std::vector<Vertex> vertices(const Graph& g);
// (v, w) for every v from lo to hi and every successor w of v in list order.
[[nodiscard]] std::vector<Edge> edges(const Graph& g);

// The graph over the bounds with the given edges. Every successor list holds its targets
// in the reverse of their order in the input. A source outside the bounds raises the
// index error; targets are stored unchecked.
[[nodiscard]] Graph buildG(Bounds b, std::span<const Edge> es);
template <zelbase::InputRange R>
  requires(!std::is_convertible_v<R, std::span<const Edge>>)
[[nodiscard]] Graph buildG(Bounds b, R&& es) {
  std::vector<Edge> v;
  for (auto&& e : es) v.emplace_back(std::get<0>(e), std::get<1>(e));
  return buildG(b, std::span<const Edge>(v));
}
[[nodiscard]] inline Graph buildG(Bounds b, std::initializer_list<Edge> es) {
  return buildG(b, std::span<const Edge>(es.begin(), es.size()));
}

// Every edge reversed: the list of w holds its predecessors, the highest source first.
// A successor outside the bounds raises the index error.
[[nodiscard]] Graph transposeG(const Graph& g);
// The length of each successor list.
[[nodiscard]] Table outdegree(const Graph& g);
// How often each vertex occurs in all successor lists; a successor outside the bounds
// raises the index error.
[[nodiscard]] Table indegree(const Graph& g);

// ---------------------------------------------------------------------------------------
// Depth-first search and orders

// The spanning forest of the search from the start vertices in order: a start vertex or
// successor outside the bounds raises the index error when the search reaches it; a
// vertex already visited is skipped.
[[nodiscard]] Forest<Vertex> dfs(const Graph& g, std::span<const Vertex> starts);
[[nodiscard]] inline Forest<Vertex> dfs(const Graph& g, std::initializer_list<Vertex> starts) {
  return dfs(g, std::span<const Vertex>(starts.begin(), starts.size()));
}
template <zelbase::InputRange R>
  requires(!std::is_convertible_v<R, std::span<const Vertex>>)
[[nodiscard]] Forest<Vertex> dfs(const Graph& g, R&& starts) {
  std::vector<Vertex> v;
  for (auto&& x : starts) v.push_back(static_cast<Vertex>(x));
  return dfs(g, std::span<const Vertex>(v));
}
// dfs from every vertex, lo to hi.
[[nodiscard]] Forest<Vertex> dff(const Graph& g);
// The post-order of dff.
[[nodiscard]] std::vector<Vertex> reverseTopSort(const Graph& g);
// The reverse of reverseTopSort: on an acyclic graph every vertex comes before the
// vertices it has edges to.
[[nodiscard]] std::vector<Vertex> topSort(const Graph& g);
// The pre-order of dfs from [v]: v first.
[[nodiscard]] std::vector<Vertex> reachable(const Graph& g, Vertex v);
// Whether w is reachable from v (a w outside the bounds is not).
[[nodiscard]] bool path(const Graph& g, Vertex v, Vertex w);
// dff of the graph with every edge also present reversed: one tree per connected
// component of the undirected graph, in the order of their lowest vertices.
[[nodiscard]] Forest<Vertex> components(const Graph& g);

// The pre-order and post-order of a forest.
[[nodiscard]] std::vector<Vertex> preorderF(const Forest<Vertex>& f);
[[nodiscard]] std::vector<Vertex> postorderF(const Forest<Vertex>& f);

// ---------------------------------------------------------------------------------------
// Components

// The strongly connected components, one tree each, in reverse topological order (a
// component comes before every component with an edge into it).
[[nodiscard]] Forest<Vertex> scc(const Graph& g);
// The biconnected components: each label one component (its attaching vertex first, then
// the others in search pre-order); a node's children are the components attached at one
// of its vertices below it. An isolated vertex belongs to none.
[[nodiscard]] Forest<std::vector<Vertex>> bcc(const Graph& g);

// ---------------------------------------------------------------------------------------
// Graphs from keyed records

// A record: (node, key, keys of the records this one has edges to).
template <class N, class K>
using Record = std::tuple<N, K, std::vector<K>>;

namespace detail {

template <class N, class K, class O>
struct KeyedTable {
  std::vector<Record<N, K>> records;  // sorted by key, stable
  std::vector<K> keys;
  // The binary search: the vertex whose key the midpoint search reaches first.
  std::optional<Vertex> find(const K& k) const {
    if (keys.empty()) return std::nullopt;
    std::int64_t lo = 0, hi = static_cast<std::int64_t>(keys.size()) - 1;
    while (lo <= hi) {
      const std::int64_t mid = lo + static_cast<std::int64_t>(static_cast<std::uint64_t>(hi - lo) >> 1);
      switch (O::compare(k, keys[static_cast<std::size_t>(mid)])) {
        case zelbase::Ordering::LT: hi = mid - 1; break;
        case zelbase::Ordering::GT: lo = mid + 1; break;
        case zelbase::Ordering::EQ: return mid;
      }
    }
    return std::nullopt;
  }
};

}  // namespace detail

// The vertex-to-record function of graphFromEdges: a vertex outside 0 .. n - 1 raises the
// index error.
template <class N, class K, class O = zelbase::Ord<K>>
class NodeFromVertex {
public:
  explicit NodeFromVertex(zelbase::detail::Shared<const detail::KeyedTable<N, K, O>> t) : t_(std::move(t)) {}
  const Record<N, K>& operator()(Vertex v, zelbase::SourceLocation where = zelbase::SourceLocation::current()) const {
    const auto n = static_cast<std::int64_t>(t_->records.size());
    if (v < 0 || v >= n) zelbase::detail::raiseArrayIndex(v, 0, n - 1, where);
    return t_->records[static_cast<std::size_t>(v)];
  }

private:
  zelbase::detail::Shared<const detail::KeyedTable<N, K, O>> t_;
};
// The key-to-vertex function of graphFromEdges: the vertex of a key, or nothing.
template <class N, class K, class O = zelbase::Ord<K>>
class VertexFromKey {
public:
  explicit VertexFromKey(zelbase::detail::Shared<const detail::KeyedTable<N, K, O>> t) : t_(std::move(t)) {}
  std::optional<Vertex> operator()(const K& k) const { return t_->find(k); }

private:
  zelbase::detail::Shared<const detail::KeyedTable<N, K, O>> t_;
};

template <class N, class K, class O = zelbase::Ord<K>>
struct GraphFromEdges {
  Graph graph;
  NodeFromVertex<N, K, O> nodeFromVertex;
  VertexFromKey<N, K, O> vertexFromKey;
};

// `graphFromEdges`: vertices 0 .. n - 1 number the records sorted by key (a stable sort:
// records with equal keys keep their input order); the successors of a vertex are the
// vertices of the keys its record lists, in list order, a key that names no record being
// dropped. Duplicate keys: every record becomes a vertex (adjacent numbers, input order),
// but a key is looked up by a binary search (midpoint rounded toward the low end) that
// returns the first of the equal keys it meets, so every key list naming a duplicated key
// points at that one vertex and the other records with that key get no incoming edges.
// The result decomposes as auto [graph, nodeFromVertex, vertexFromKey].
template <class O = void, zelbase::InputRange R>
[[nodiscard]] auto graphFromEdges(R&& records) {
  using Rec = std::remove_cvref_t<zelbase::RangeValue<R>>;
  using N = std::remove_cvref_t<std::tuple_element_t<0, Rec>>;
  using K = std::remove_cvref_t<std::tuple_element_t<1, Rec>>;
  using Ord = std::conditional_t<std::is_void_v<O>, zelbase::Ord<K>, O>;
  auto t = zelbase::detail::makeShared<detail::KeyedTable<N, K, Ord>>();
  for (auto&& r : records) {
    std::vector<K> ks;
    for (auto&& k : std::get<2>(r)) ks.push_back(k);
    t->records.emplace_back(std::get<0>(r), std::get<1>(r), std::move(ks));
  }
  zelbase::detail::stableSort(t->records.begin(), t->records.end(), [](const Record<N, K>& a, const Record<N, K>& b) {
    return Ord::compare(std::get<1>(a), std::get<1>(b)) == zelbase::Ordering::LT;
  });
  t->keys.reserve(t->records.size());
  for (const auto& r : t->records) t->keys.push_back(std::get<1>(r));
  const std::size_t n = t->records.size();
  std::vector<std::size_t> offsets;
  offsets.reserve(n + 1);
  offsets.push_back(0);
  std::vector<Vertex> targets;
  for (const auto& r : t->records) {
    for (const K& k : std::get<2>(r))
      if (auto v = t->find(k)) targets.push_back(*v);
    offsets.push_back(targets.size());
  }
  Graph g(Bounds{0, static_cast<Vertex>(n) - 1}, std::move(offsets), std::move(targets));
  zelbase::detail::Shared<const detail::KeyedTable<N, K, Ord>> ct = std::move(t);
  return GraphFromEdges<N, K, Ord>{std::move(g), NodeFromVertex<N, K, Ord>(ct), VertexFromKey<N, K, Ord>(ct)};
}
template <class O = void, class N, class K>
[[nodiscard]] auto graphFromEdges(std::initializer_list<Record<N, K>> records) {
  return graphFromEdges<O>(std::vector<Record<N, K>>(records));
}
// `graphFromEdges'`: the graph and the vertex-to-record function.
template <class O = void, class R>
[[nodiscard]] auto graphFromEdges_(R&& records) {
  auto r = graphFromEdges<O>(std::forward<R>(records));
  return std::pair{std::move(r.graph), std::move(r.nodeFromVertex)};
}

namespace detail {
// The bodies of stronglyConnCompR and stronglyConnComp, with their result types spelt out
// so that the instances for records of strings can be compiled once, in libvorel.
template <class O, class N, class K, class R>
std::vector<SCC<Record<N, K>>> stronglyConnCompRecords(R&& records) {
  std::vector<SCC<Record<N, K>>> out;
  auto [g, nodeOf, keyOf] = graphFromEdges<O>(std::forward<R>(records));
  (void)keyOf;
  if (g.empty()) return out;
  for (const Tree::Tree<Vertex>& t : scc(g)) {
    const Vertex v = t.rootLabel();
    if (t.subForest().empty()) {
      const auto succ = g[v];
      if (zelbase::detail::find(succ.begin(), succ.end(), v) != succ.end())
        out.push_back(NECyclicSCC<Record<N, K>>(nodeOf(v), {}));
      else
        out.push_back(AcyclicSCC<Record<N, K>>(nodeOf(v)));
      continue;
    }
    std::vector<Vertex> pre = preorderF(Forest<Vertex>{t});
    std::vector<Record<N, K>> others;
    others.reserve(pre.size() - 1);
    for (std::size_t i = 1; i < pre.size(); ++i) others.push_back(nodeOf(pre[i]));
    out.push_back(NECyclicSCC<Record<N, K>>(nodeOf(pre[0]), std::move(others)));
  }
  return out;
}
template <class O, class N, class K, class R>
std::vector<SCC<N>> stronglyConnCompNodes(R&& records) {
  std::vector<SCC<Record<N, K>>> comps = stronglyConnCompRecords<O, N, K>(std::forward<R>(records));
  std::vector<SCC<N>> out;
  out.reserve(comps.size());
  for (const auto& c : comps) out.push_back(fmap([](const Record<N, K>& r) { return std::get<0>(r); }, c));
  return out;
}

// The key order a graphFromEdges-like call uses: O, or the key type's Ord when O is void.
template <class O, class K>
using KeyOrder = std::conditional_t<std::is_void_v<O>, zelbase::Ord<K>, O>;
// A vector of records is passed on as a constant one, so that every such call (of any value
// category) meets the one instance.
template <class R>
decltype(auto) asRecords(R&& records) {
  using V = std::remove_cvref_t<R>;
  if constexpr (std::is_same_v<V, std::vector<zelbase::RangeValue<V>>>)
    return static_cast<const V&>(records);
  else
    return std::forward<R>(records);
}

using StringRecords = std::vector<Record<std::string, std::string>>;
extern template std::vector<SCC<Record<std::string, std::string>>>
stronglyConnCompRecords<zelbase::Ord<std::string>, std::string, std::string, const StringRecords&>(
    const StringRecords& records);
extern template std::vector<SCC<std::string>>
stronglyConnCompNodes<zelbase::Ord<std::string>, std::string, std::string, const StringRecords&>(
    const StringRecords& records);
}  // namespace detail

// `stronglyConnCompR`: the strongly connected components of the records' graph, in
// reverse topological order; a component on a cycle (or a record naming its own key) is
// NECyclicSCC with its records in search pre-order, any other AcyclicSCC.
template <class O = void, zelbase::InputRange R>
[[nodiscard]] auto stronglyConnCompR(R&& records) {
  using Rec = std::remove_cvref_t<zelbase::RangeValue<R>>;
  using N = std::remove_cvref_t<std::tuple_element_t<0, Rec>>;
  using K = std::remove_cvref_t<std::tuple_element_t<1, Rec>>;
  return detail::stronglyConnCompRecords<detail::KeyOrder<O, K>, N, K>(detail::asRecords(std::forward<R>(records)));
}
template <class O = void, class N, class K>
[[nodiscard]] auto stronglyConnCompR(std::initializer_list<Record<N, K>> records) {
  return stronglyConnCompR<O>(std::vector<Record<N, K>>(records));
}
// `stronglyConnComp`: the same components holding the nodes alone.
template <class O = void, class R>
[[nodiscard]] auto stronglyConnComp(R&& records) {
  using Rec = std::remove_cvref_t<zelbase::RangeValue<R>>;
  using N = std::remove_cvref_t<std::tuple_element_t<0, Rec>>;
  using K = std::remove_cvref_t<std::tuple_element_t<1, Rec>>;
  return detail::stronglyConnCompNodes<detail::KeyOrder<O, K>, N, K>(detail::asRecords(std::forward<R>(records)));
}
template <class O = void, class N, class K>
[[nodiscard]] auto stronglyConnComp(std::initializer_list<Record<N, K>> records) {
  return stronglyConnComp<O>(std::vector<Record<N, K>>(records));
}

// The text form of the array: "array (lo,hi) [(lo,[..]),...]".
std::ostream& operator<<(std::ostream& os, const Graph& g);

}  // namespace vorel::Data::Graph

namespace zelbase {

template <>
struct Show<vorel::Data::Graph::Graph> : ShowBase<Show<vorel::Data::Graph::Graph>, vorel::Data::Graph::Graph> {
  static void showsPrec(int d, const vorel::Data::Graph::Graph& g, std::string& out) {
    showParen(d > 10, out, [&] {
      out += "array (";
      zelbase::showsPrec(0, g.lo(), out);
      out += ',';
      zelbase::showsPrec(0, g.hi(), out);
      out += ") [";
      for (std::size_t k = 0; k < g.size(); ++k) {
        if (k != 0) out += ',';
        out += '(';
        zelbase::showsPrec(0, g.vertexAt(k), out);
        out += ",[";
        auto s = g.atOffset(k);
        for (std::size_t i = 0; i < s.size(); ++i) {
          if (i != 0) out += ',';
          zelbase::showsPrec(0, s[i], out);
        }
        out += "])";
      }
      out += ']';
    });
  }
};

}  // namespace zelbase
