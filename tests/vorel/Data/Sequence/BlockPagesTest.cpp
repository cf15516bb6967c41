// Nodes carved from blocks find their block from their own address: a block is aligned to a
// page and every page of it starts with a word naming it, so no node may cross a page or sit
// on a page's word. Nodes too large for a page are allocated alone, and everything built
// still reads back as the model and is freed (the sanitizers check the memory).

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "vorel/Data/Sequence.hpp"
#include "vorel/Data/Sequence/Internal.hpp"
#include "vorel/Data/Sequence/Internal/Debug.hpp"

namespace {

namespace S = vorel::Data::Sequence::Internal;
using S::detail::kPage;

template <class T>
std::vector<T> elems(const S::Seq<T>& s) {
  return std::vector<T>(s.begin(), s.end());
}

// Every node reachable from the sequence's tree (forcing middles), with its byte size bound.
template <class T>
struct NodeVisitor {
  std::vector<const S::Node<T>*> nodes;
  void node(const S::Node<T>* n) {
    nodes.push_back(n);
    if (n->leaf == S::kInnerNode)
      for (int i = 0; i < n->arity; ++i) node(n->u.n[i].force().get());
  }
  template <class Item>
  void tree(const S::FingerTree<T, Item>& t) {
    if (t.isEmpty()) return;
    const auto* r = t.rec();
    auto item = [&](const Item& x) {
      if constexpr (!S::isElemLevel<T, Item>) node(x.force().get());
    };
    for (int i = 0; i < r->pr.size(); ++i) item(r->pr[i]);
    if (r->single) return;
    for (int i = 0; i < r->sf.size(); ++i) item(r->sf[i]);
    tree(r->mid.force());
  }
};

template <class T>
std::vector<const S::Node<T>*> nodesOf(const S::Seq<T>& s) {
  NodeVisitor<T> v;
  v.tree(s.tree());
  return v.nodes;
}

// The page of an address, and whether a node of `bytes` bytes at p keeps within its page and
// off the page's word.
bool withinPage(const void* p, std::size_t bytes) {
  const auto a = reinterpret_cast<std::uintptr_t>(p);
  const std::uintptr_t page = a & ~(kPage - 1);
  return a >= page + sizeof(void*) && a + bytes <= page + kPage;
}

// The bytes a node of ints takes: its header and its own children.
std::size_t nodeBytes(const S::Node<int>* x) {
  const std::size_t head = sizeof(S::Node<int>) - sizeof(S::Node<int>::U);
  const std::size_t child = x->leaf == S::kInnerNode   ? sizeof(S::NodeItem<int>)
                            : x->leaf == S::kValueLeaf ? sizeof(int)
                                                       : sizeof(S::Elem<int>);
  return head + static_cast<std::size_t>(x->arity) * child;
}

TEST(SequenceBlockPages, BuiltNodesKeepWithinTheirPagesAndFindTheirBlock) {
  // Sizes that give one small block, one block of several pages, and many full blocks.
  for (const int n : {1, 7, 100, 1000, 5000, 100000}) {
    std::vector<int> v(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) v[static_cast<std::size_t>(i)] = i * 3 - 7;
    const S::Seq<int> s = S::fromList(v);
    ASSERT_EQ(elems(s), v) << n;
    ASSERT_TRUE(S::valid(s)) << n;
    std::set<const S::detail::NodeBlock*> blocks;
    for (const S::Node<int>* x : nodesOf(s)) {
      ASSERT_TRUE(withinPage(x, nodeBytes(x))) << n;
      const S::detail::NodeBlock* b = S::detail::NodeArena::blockOf(x);
      // The word names a block whose first word names itself, and the node lies inside it.
      ASSERT_EQ(b->self, b) << n;
      const auto at = reinterpret_cast<std::uintptr_t>(x), from = reinterpret_cast<std::uintptr_t>(b);
      ASSERT_GE(at, from + sizeof(S::detail::NodeBlock)) << n;
      ASSERT_LT(at, from + b->bytes) << n;
      ASSERT_GE(b->live.load(), 1u) << n;
      blocks.insert(b);
    }
    // Nodes share blocks: far fewer blocks than nodes for anything but the smallest trees.
    if (n >= 1000) {
      EXPECT_LT(blocks.size() * 20, nodesOf(s).size()) << n;
    }
  }
}

TEST(SequenceBlockPages, NodesMadeOneAtATimeKeepWithinTheirPages) {
  std::thread([] {
    S::Seq<int> s;
    std::vector<int> model;
    for (int i = 0; i < 20000; ++i) {
      s = i % 3 == 0 ? S::cons(i, s) : S::snoc(s, i);
      if (i % 3 == 0) model.insert(model.begin(), i);
      else
        model.push_back(i);
    }
    ASSERT_EQ(elems(s), model);
    for (const S::Node<int>* x : nodesOf(s)) {
      const S::detail::NodeBlock* b = S::detail::NodeArena::blockOf(x);
      ASSERT_EQ(b->self, b);
      ASSERT_TRUE(withinPage(x, nodeBytes(x)));
    }
  }).join();
}

// An element so large that a leaf of it does not fit in a page: such leaves are allocated
// alone, beside inner nodes carved from blocks, and the tree reads and frees as any other.
struct Big {
  std::array<char, 900> bytes{};
  int key = 0;
  friend bool operator==(const Big& a, const Big& b) { return a.key == b.key && a.bytes == b.bytes; }
};

TEST(SequenceBlockPages, NodesLargerThanAPageAreAllocatedAlone) {
  static_assert(sizeof(S::Elem<Big>) * 3 > kPage, "a Node3 leaf of Big must not fit in a page");
  for (const int n : {2, 3, 10, 300}) {
    std::vector<Big> v(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
      v[static_cast<std::size_t>(i)].key = i;
      v[static_cast<std::size_t>(i)].bytes[static_cast<std::size_t>(i) % 900] = static_cast<char>(i);
    }
    const S::Seq<Big> s = S::fromList(v);
    ASSERT_TRUE(S::valid(s)) << n;
    ASSERT_EQ(elems(s), v) << n;
    // Cut and rebuilt, the pieces still read as the model.
    const auto [a, b] = S::splitAt(n / 2, s);
    std::vector<Big> both = elems(a);
    const std::vector<Big> rest = elems(b);
    both.insert(both.end(), rest.begin(), rest.end());
    EXPECT_EQ(both, v) << n;
  }
}

}  // namespace
