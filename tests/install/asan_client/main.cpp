// Built under AddressSanitizer against the installed release libraries: every container
// is built on one side of a library boundary, shared with the other, which builds on it,
// and freed on either side. A node must go back the way it was allocated, whatever the
// flags this file is compiled with; the sanitizer reports any block freed the wrong way.
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <vorel/Data/Graph.hpp>
#include <vorel/Data/IntMap/Strict.hpp>
#include <vorel/Data/IntSet.hpp>
#include <vorel/Data/Map/Strict.hpp>
#include <vorel/Data/Sequence.hpp>
#include <vorel/Data/Set.hpp>
#include <vorel/Data/Tree.hpp>

#include "plain_part.hpp"

namespace {

int failures = 0;

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "failed: %s\n", what);
    ++failures;
  }
}

namespace M = vorel::Data::Map::Strict;
namespace S = vorel::Data::Set;
namespace IM = vorel::Data::IntMap::Strict;
namespace IS = vorel::Data::IntSet;
namespace Q = vorel::Data::Sequence;
namespace T = vorel::Data::Tree;
namespace G = vorel::Data::Graph;

// Built here (instrumented code), extended there (plain code), and back here again; the
// pieces are dropped in both orders.
template <class C, class Add>
void roundTrip(const char* what, Add add, std::int64_t expected) {
  C mine;
  for (std::int64_t k = 0; k < 200; ++k) mine = add(mine, k);
  C theirs = plain::extend(mine, 200, 1200);  // shares `mine`
  C both = add(theirs, 5000);  // shares `theirs`
  check(mine.size() == 200 && theirs.size() == 1200 && both.size() == expected, what);
  theirs = C();
  mine = C();
  check(both.size() == expected, what);
  C again = plain::extend(both, 0, 1300);  // replaces some shared nodes
  both = C();
  check(again.size() == 1301, what);
}

}  // namespace

int main() {
  roundTrip<plain::Map>(
      "map",
      [](const plain::Map& m, std::int64_t k) { return M::insert(k, std::to_string(k), m); }, 1201);
  roundTrip<plain::Set>(
      "set", [](const plain::Set& s, std::int64_t k) { return S::insert(k, s); }, 1201);
  roundTrip<plain::IntMap>(
      "integer map", [](const plain::IntMap& m, std::int64_t k) { return IM::insert(k, std::to_string(k), m); }, 1201);
  roundTrip<plain::IntSet>(
      "integer set", [](const plain::IntSet& s, std::int64_t k) { return IS::insert(k, s); },
      1201);

  // Sequences: no size member; their length.
  {
    plain::Seq mine;
    for (std::int64_t k = 0; k < 200; ++k) mine = Q::snoc(mine, k);
    plain::Seq theirs = plain::extend(mine, 200, 1200);
    mine = plain::Seq();
    plain::Seq both = Q::append(theirs, theirs);
    theirs = plain::Seq();
    check(Q::length(both) == 2400 && Q::index(both, 1500) == 300, "sequence");
  }

  // Trees: grafted there onto a tree built here.
  {
    plain::Tree t = T::Node<std::int64_t>(0);
    for (std::int64_t k = 1; k < 100; ++k) t = (k % 2 ? plain::graft(t, 10 * k) : T::Node<std::int64_t>(k, {t}));
    check(t.size() > 100, "tree");
  }

  // The library's compiled code: integer sets and the forests of a graph search, built in
  // the library and freed here.
  {
    IS::IntSet s = IS::fromList({1, 2, 3});
    for (std::int64_t k = 0; k < 3000; k += 3) s = IS::insert(k, std::move(s));
    IS::IntSet u = IS::union_(s, plain::extend(IS::IntSet(), 2000, 4000));
    s = IS::IntSet();
    check(IS::size(u) > 2000, "integer set of the library");
    const G::Graph g = G::buildG({0, 3}, {{0, 1}, {1, 2}, {2, 3}, {3, 0}});
    const T::Forest<G::Vertex> f = G::dff(g);
    check(f.size() == 1 && f[0].size() == 4, "forest of a graph search");
  }

  // A container built on one thread and freed on another.
  {
    plain::Map m = plain::extend(plain::Map(), 0, 5000);
    std::thread([m = std::move(m)]() mutable { m = plain::Map(); }).join();
  }

  std::printf("containers shared and freed across the boundary: %s\n", failures == 0 ? "ok" : "FAILED");
  return failures == 0 ? 0 : 1;
}
