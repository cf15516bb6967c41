// Graph construction, depth-first search and the component algorithms.

#include "vorel/Data/Graph.hpp"

#include <algorithm>
#include <ostream>

namespace vorel::Data::Graph {

namespace {

using VTree = Tree::Tree<Vertex>;

// The visited set of one search: one bit per vertex of the bounds, bit (k mod 64) of word
// (k div 64) for the vertex lo + k.
class Visited {
public:
  explicit Visited(std::size_t n) : words_((n + 63) / 64, 0) {}
  // Sets the bit of offset k; true when it was clear.
  bool visit(std::size_t k) noexcept {
    std::uint64_t& w = words_[k >> 6];
    const std::uint64_t bit = std::uint64_t{1} << (k & 63);
    if (w & bit) return false;
    w |= bit;
    return true;
  }

private:
  std::vector<std::uint64_t> words_;
};

// The search: for each start vertex in order, and then for each successor as the walk
// reaches it, the bounds are checked (the index error otherwise) and a visited vertex is
// skipped; a new vertex is marked, pre(k) is called, its successors are walked in list
// order, and post(k) is called. k is the vertex's offset from lo. An explicit stack holds
// one frame per level of the search.
template <class Pre, class Post>
void search(const Graph& g, std::span<const Vertex> starts, Visited& seen, Pre&& pre, Post&& post) {
  struct Frame {
    std::size_t k;
    const Vertex* cur;
    const Vertex* end;
  };
  const std::size_t* off = g.offsetData();
  const Vertex* tgt = g.targetData();
  const Vertex lo = g.lo();
  const Vertex hi = g.hi();
  std::vector<Frame> stack;
  for (Vertex s : starts) {
    g.check(s);
    const std::size_t ks = g.offset(s);
    if (!seen.visit(ks)) continue;
    pre(ks);
    stack.push_back({ks, tgt + off[ks], tgt + off[ks + 1]});
    while (!stack.empty()) {
      Frame& f = stack.back();
      if (f.cur != f.end) {
        const Vertex w = *f.cur++;
        if (w < lo || w > hi) g.check(w);
        const std::size_t kw = static_cast<std::size_t>(static_cast<std::uint64_t>(w) - static_cast<std::uint64_t>(lo));
        if (!seen.visit(kw)) continue;
        pre(kw);
        stack.push_back({kw, tgt + off[kw], tgt + off[kw + 1]});
      } else {
        const std::size_t k = f.k;
        stack.pop_back();
        post(k);
      }
    }
  }
}

// The search building its spanning forest: the trees finished but not yet placed under
// their parent wait in `pending`; each open vertex remembers where its children start.
Forest<Vertex> searchForest(const Graph& g, std::span<const Vertex> starts) {
  Visited seen(g.size());
  Forest<Vertex> pending;
  std::vector<std::size_t> bases;
  search(
      g, starts, seen, [&](std::size_t) { bases.push_back(pending.size()); },
      [&](std::size_t k) {
        const std::size_t base = bases.back();
        bases.pop_back();
        Forest<Vertex> children;
        if (base != pending.size()) {
          children.reserve(pending.size() - base);
          for (std::size_t i = base; i < pending.size(); ++i) children.push_back(std::move(pending[i]));
          pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(base), pending.end());
        }
        pending.push_back(VTree(zelbase::Lazy<Vertex>(g.vertexAt(k)), zelbase::Lazy<Forest<Vertex>>(std::move(children))));
      });
  return pending;
}

std::vector<Vertex> allVertices(const Graph& g) {
  std::vector<Vertex> vs(g.size());
  for (std::size_t k = 0; k < vs.size(); ++k) vs[k] = g.vertexAt(k);
  return vs;
}

// The post-order of dff.
std::vector<Vertex> postorderAll(const Graph& g) {
  Visited seen(g.size());
  std::vector<Vertex> out;
  out.reserve(g.size());
  const std::vector<Vertex> vs = allVertices(g);
  search(
      g, vs, seen, [](std::size_t) {}, [&](std::size_t k) { out.push_back(g.vertexAt(k)); });
  return out;
}

// Offsets from per-vertex counts: offsets[k + 1] = offsets[k] + count[k].
std::vector<std::size_t> offsetsOf(const std::vector<std::size_t>& count) {
  std::vector<std::size_t> off(count.size() + 1, 0);
  for (std::size_t k = 0; k < count.size(); ++k) off[k + 1] = off[k] + count[k];
  return off;
}

// Adds to count[w - lo] one for every successor w (each checked against the bounds).
void countIncoming(const Graph& g, std::vector<std::size_t>& count) {
  for (std::size_t k = 0; k < g.size(); ++k)
    for (Vertex w : g.atOffset(k)) {
      g.check(w);
      ++count[g.offset(w)];
    }
}
// For every vertex v from lo to hi and every successor w in order, puts v in front of the
// list of w (lists filled from their ends, pos[k] the current front of list k).
void putSourcesInFront(const Graph& g, std::vector<std::size_t>& pos, std::vector<Vertex>& targets) {
  for (std::size_t k = 0; k < g.size(); ++k)
    for (Vertex w : g.atOffset(k)) targets[--pos[g.offset(w)]] = g.vertexAt(k);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The graph

Graph::Graph(Bounds b, const std::vector<std::vector<Vertex>>& lists) : lo_(b.first), hi_(b.second) {
  n_ = zelbase::Array<Vertex>::countFor(lo_, hi_);
  if (lists.size() != n_) zelbase::detail::raiseArrayBounds("array: wrong number of elements for the bounds ", lo_, hi_);
  std::vector<std::size_t> offsets;
  offsets.reserve(n_ + 1);
  offsets.push_back(0);
  std::vector<Vertex> targets;
  for (const auto& l : lists) {
    targets.insert(targets.end(), l.begin(), l.end());
    offsets.push_back(targets.size());
  }
  if (n_ != 0) b_ = zelbase::makeRef<Block>(std::move(offsets), std::move(targets));
}

Graph::Graph(Bounds b, std::vector<std::size_t> offsets, std::vector<Vertex> targets) : lo_(b.first), hi_(b.second) {
  n_ = zelbase::Array<Vertex>::countFor(lo_, hi_);
  bool ok = offsets.size() == n_ + 1 && offsets.front() == 0 && offsets.back() == targets.size();
  for (std::size_t k = 0; ok && k < n_; ++k) ok = offsets[k] <= offsets[k + 1];
  if (!ok) zelbase::detail::raiseArrayBounds("array: wrong number of elements for the bounds ", lo_, hi_);
  if (n_ != 0) b_ = zelbase::makeRef<Block>(std::move(offsets), std::move(targets));
}

bool operator==(const Graph& a, const Graph& b) noexcept {
  if (a.lo_ != b.lo_ || a.hi_ != b.hi_) return false;
  if (a.b_ == b.b_) return true;
  for (std::size_t k = 0; k < a.n_; ++k) {
    auto x = a.atOffset(k), y = b.atOffset(k);
    if (!std::equal(x.begin(), x.end(), y.begin(), y.end())) return false;
  }
  return true;
}

std::ostream& operator<<(std::ostream& os, const Graph& g) { return os << zelbase::show(g); }

std::vector<Vertex> vertices(const Graph& g) { return allVertices(g); }

std::vector<Edge> edges(const Graph& g) {
  std::vector<Edge> es;
  es.reserve(g.edgeCount());
  for (std::size_t k = 0; k < g.size(); ++k)
    for (Vertex w : g.atOffset(k)) es.emplace_back(g.vertexAt(k), w);
  return es;
}

Graph buildG(Bounds b, std::span<const Edge> es) {
  const std::size_t n = zelbase::Array<Vertex>::countFor(b.first, b.second);
  std::vector<std::size_t> count(n, 0);
  for (const Edge& e : es) {
    if (e.first < b.first || e.first > b.second) zelbase::detail::raiseArrayIndex(e.first, b.first, b.second);
    ++count[static_cast<std::size_t>(static_cast<std::uint64_t>(e.first) - static_cast<std::uint64_t>(b.first))];
  }
  std::vector<std::size_t> off = offsetsOf(count);
  std::vector<Vertex> targets(off.back());
  // Each list is filled from its end: the last edge of a source comes first.
  std::vector<std::size_t> pos(off.begin() + 1, off.end());
  for (const Edge& e : es)
    targets[--pos[static_cast<std::size_t>(static_cast<std::uint64_t>(e.first) - static_cast<std::uint64_t>(b.first))]] =
        e.second;
  return Graph(b, std::move(off), std::move(targets));
}

Graph transposeG(const Graph& g) {
  std::vector<std::size_t> count(g.size(), 0);
  countIncoming(g, count);
  std::vector<std::size_t> off = offsetsOf(count);
  std::vector<Vertex> targets(off.back());
  std::vector<std::size_t> pos(off.begin() + 1, off.end());
  putSourcesInFront(g, pos, targets);
  return Graph(g.bounds(), std::move(off), std::move(targets));
}

Table outdegree(const Graph& g) {
  std::vector<std::int64_t> d(g.size());
  for (std::size_t k = 0; k < g.size(); ++k) d[k] = static_cast<std::int64_t>(g.atOffset(k).size());
  return Table(g.lo(), g.hi(), std::move(d));
}

Table indegree(const Graph& g) {
  std::vector<std::size_t> count(g.size(), 0);
  countIncoming(g, count);
  return Table(g.lo(), g.hi(), std::vector<std::int64_t>(count.begin(), count.end()));
}

// ---------------------------------------------------------------------------------------
// Searches and orders

Forest<Vertex> dfs(const Graph& g, std::span<const Vertex> starts) { return searchForest(g, starts); }

Forest<Vertex> dff(const Graph& g) {
  const std::vector<Vertex> vs = allVertices(g);
  return searchForest(g, vs);
}

std::vector<Vertex> reverseTopSort(const Graph& g) { return postorderAll(g); }

std::vector<Vertex> topSort(const Graph& g) {
  std::vector<Vertex> r = postorderAll(g);
  std::reverse(r.begin(), r.end());
  return r;
}

std::vector<Vertex> reachable(const Graph& g, Vertex v) {
  Visited seen(g.size());
  std::vector<Vertex> out;
  const Vertex start[1] = {v};
  search(
      g, start, seen, [&](std::size_t k) { out.push_back(g.vertexAt(k)); }, [](std::size_t) {});
  return out;
}

bool path(const Graph& g, Vertex v, Vertex w) {
  const std::vector<Vertex> r = reachable(g, v);
  return std::find(r.begin(), r.end(), w) != r.end();
}

Forest<Vertex> components(const Graph& g) {
  // Element x: the sources of the edges into x (the last edge first), then x's own
  // successors in reverse list order; filled from the end of each list in edge order.
  const std::size_t n = g.size();
  std::vector<std::size_t> count(n, 0);
  for (std::size_t k = 0; k < n; ++k) count[k] += g.atOffset(k).size();
  countIncoming(g, count);
  std::vector<std::size_t> off = offsetsOf(count);
  std::vector<Vertex> targets(off.back());
  std::vector<std::size_t> pos(off.begin() + 1, off.end());
  for (std::size_t k = 0; k < n; ++k)
    for (Vertex w : g.atOffset(k)) targets[--pos[k]] = w;
  putSourcesInFront(g, pos, targets);
  return dff(Graph(g.bounds(), std::move(off), std::move(targets)));
}

std::vector<Vertex> preorderF(const Forest<Vertex>& f) {
  std::vector<Vertex> out;
  std::vector<std::pair<const Forest<Vertex>*, std::size_t>> stack{{&f, 0}};
  while (!stack.empty()) {
    auto& [fs, i] = stack.back();
    if (i == fs->size()) {
      stack.pop_back();
      continue;
    }
    const VTree& t = (*fs)[i++];
    out.push_back(t.rootLabel());
    stack.push_back({&t.subForest(), 0});
  }
  return out;
}

std::vector<Vertex> postorderF(const Forest<Vertex>& f) {
  std::vector<Vertex> out;
  struct Frame {
    const Forest<Vertex>* fs;
    std::size_t i;
    const VTree* owner;  // the tree whose children these are (null at the top)
  };
  std::vector<Frame> stack{{&f, 0, nullptr}};
  while (!stack.empty()) {
    Frame& fr = stack.back();
    if (fr.i == fr.fs->size()) {
      const VTree* owner = fr.owner;
      stack.pop_back();
      if (owner) out.push_back(owner->rootLabel());
      continue;
    }
    const VTree& t = (*fr.fs)[fr.i++];
    stack.push_back({&t.subForest(), 0, &t});
  }
  return out;
}

// ---------------------------------------------------------------------------------------
// Components

Forest<Vertex> scc(const Graph& g) {
  std::vector<Vertex> order = postorderAll(transposeG(g));
  std::reverse(order.begin(), order.end());
  return searchForest(g, order);
}

Forest<std::vector<Vertex>> bcc(const Graph& g) {
  // One search over every vertex numbers the vertices in pre-order (dnum) and, as each
  // vertex finishes, folds it into its parent: its low value is the least number among
  // itself, its successors and its children's lows; a child whose low is below the
  // parent's number joins the parent's open component, any other closes a component at
  // the parent. Children of a search root each close one. Open vertex lists and closed
  // component lists are linked lists, so every join is constant time and each vertex and
  // each component is copied once, when its component is made.
  using CTree = Tree::Tree<std::vector<Vertex>>;
  constexpr std::int64_t none = -1;
  const std::size_t n = g.size();
  Forest<std::vector<Vertex>> out;
  if (n == 0) return out;
  std::vector<std::int64_t> dnum(n, 0), lowKids(n, 0);
  std::vector<std::int64_t> openHead(n), openTail(n), openNext(n, none);
  std::vector<std::int64_t> closedHead(n, none), closedTail(n, none);
  std::vector<CTree> arena;
  std::vector<std::int64_t> arenaNext;
  std::vector<std::size_t> parents;  // the open vertices, outermost first
  std::int64_t counter = 0;
  auto materialiseOpen = [&](std::size_t attach, std::int64_t head) {
    std::vector<Vertex> label{g.vertexAt(attach)};
    for (std::int64_t k = head; k != none; k = openNext[static_cast<std::size_t>(k)])
      label.push_back(g.vertexAt(static_cast<std::size_t>(k)));
    return label;
  };
  auto materialiseClosed = [&](std::int64_t head) {
    Forest<std::vector<Vertex>> f;
    for (std::int64_t i = head; i != none; i = arenaNext[static_cast<std::size_t>(i)])
      f.push_back(std::move(arena[static_cast<std::size_t>(i)]));
    return f;
  };
  auto component = [&](std::size_t attach, std::size_t child) {
    return CTree(zelbase::Lazy<std::vector<Vertex>>(materialiseOpen(attach, openHead[child])),
                 zelbase::Lazy<Forest<std::vector<Vertex>>>(materialiseClosed(closedHead[child])));
  };
  auto appendClosed = [&](std::size_t p, std::int64_t head, std::int64_t tail) {
    if (head == none) return;
    if (closedHead[p] == none) closedHead[p] = head;
    else
      arenaNext[static_cast<std::size_t>(closedTail[p])] = head;
    closedTail[p] = tail;
  };
  const std::vector<Vertex> vs = allVertices(g);
  Visited seen(n);
  search(
      g, vs, seen,
      [&](std::size_t k) {
        dnum[k] = ++counter;
        lowKids[k] = dnum[k];
        openHead[k] = openTail[k] = static_cast<std::int64_t>(k);
        parents.push_back(k);
      },
      [&](std::size_t k) {
        parents.pop_back();
        if (parents.empty()) return;  // a search root: its children have emitted their components
        std::int64_t low = lowKids[k];
        for (Vertex w : g.atOffset(k)) low = std::min(low, dnum[g.offset(w)]);
        const std::size_t p = parents.back();
        lowKids[p] = std::min(lowKids[p], low);
        if (parents.size() == 1) {
          // The parent is a search root: the child's component ends there.
          out.push_back(component(p, k));
        } else if (low < dnum[p]) {
          openNext[static_cast<std::size_t>(openTail[p])] = openHead[k];
          openTail[p] = openTail[k];
          appendClosed(p, closedHead[k], closedTail[k]);
        } else {
          arena.push_back(component(p, k));
          arenaNext.push_back(none);
          const auto i = static_cast<std::int64_t>(arena.size() - 1);
          appendClosed(p, i, i);
        }
      });
  return out;
}

// The components of records of strings, declared extern in Graph.hpp.
template std::vector<SCC<Record<std::string, std::string>>>
detail::stronglyConnCompRecords<zelbase::Ord<std::string>, std::string, std::string, const detail::StringRecords&>(
    const detail::StringRecords& records);
template std::vector<SCC<std::string>>
detail::stronglyConnCompNodes<zelbase::Ord<std::string>, std::string, std::string, const detail::StringRecords&>(
    const detail::StringRecords& records);

}  // namespace vorel::Data::Graph
