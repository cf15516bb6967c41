// Part of the module vorel::Data::Sequence::Internal, included by Descent.hpp: the descent
// by position from the root to an element's slot, down the middles and then down the nodes.

#if !defined(VOREL_DATA_SEQUENCE_INTERNAL_CORE)
// Included on its own: the module header includes this file in its place.
#include "vorel/Data/Sequence/Internal.hpp"
#elif !defined(VOREL_DATA_SEQUENCE_INTERNAL_DESCENT_SLOT_HPP)
#define VOREL_DATA_SEQUENCE_INTERNAL_DESCENT_SLOT_HPP

#include <cstdint>

namespace vorel::Data::Sequence::Internal {

namespace detail {

// Where an element sits: a cell (of a digit or a leaf of cells), or a value of a leaf of
// values.
template <class T>
struct SlotAddr {
  const Elem<T>* cell;
  const typename Node<T>::Value* value;  // when cell is null

  // The element, evaluated.
  const T& force() const {
    if constexpr (unboxedLeaves<T>) {
      if (!cell) return *value;
    }
    return cell->force();
  }
  // The slot as a cell: the cell itself, or a ready copy of the value.
  Elem<T> copy() const {
    if constexpr (unboxedLeaves<T>) {
      if (!cell) return Elem<T>(*value);
    }
    return *cell;
  }
};

// A node reached by a descent, the offset left inside it and its height.
template <class T>
struct NodeAt {
  const Node<T>* node;
  std::int64_t offset;
  int depth;
};
// nodeAtRec, out of line: the descent when a record lacks what nodeAtKept reads.
template <class T>
[[gnu::noinline]] NodeAt<T> nodeAtFilling(const NodeRec<T>* m, std::int64_t o) {
  int depth = 1;
  const Node<T>* n = nodeAtRec<T>(m, o, depth);
  return {n, o, depth};
}
// The rest of a descent below n without kept ends (a node built from children in cells, or
// a hand-built tree whose leaves lie at another depth): every child's size is read.
template <class T>
[[gnu::noinline]] NodeAt<T> leafByChildSizes(const Node<T>* n, std::int64_t o) {
  while (!n->leaf) {
    const int j = chooseChild<T>(n, o);
    n = n->u.n[j].force().get();
  }
  return {n, o, 1};
}

// The element slot at position i of a non-empty element-level record (0 <= i < size): one
// loop down the middles, then one down the nodes. The middles and nodes on the path are
// forced, as by lookupTree. On a large sequence every node below the top few is a cache
// miss, and independent indexes overlap only as far as the processor's window reaches from
// one to the next, so the common path is kept short: what the records keep is read without
// writing or forcing anything (nodeAtKept), one word per node gives the child, and every
// other case is out of line.
template <class T>
SlotAddr<T> slotAtRec(const TreeRec<T, Elem<T>>* r, std::int64_t i) {
  if (r->single) return {&r->pr[0], nullptr};
  const int np = r->npr;
  if (i < np) return {&r->pr[i], nullptr};
  const std::int64_t spm = r->size - r->nsf;
  if (i >= spm) {
    if (!r->mid.isReady()) r->mid.force();  // forced on the way to the suffix too
    return {&r->sf[i - spm], nullptr};
  }
  const NodeRec<T>* const m = middleRec<T, Elem<T>>(r);
  std::int64_t o = i - np;
  int depth = 1;
  const Node<T>* n = nodeAtKept<T>(m, o, depth);
  if (!n) [[unlikely]] {
    const NodeAt<T> a = nodeAtFilling<T>(m, i - np);
    n = a.node;
    o = a.offset;
    depth = a.depth;
  }
  // The node's height is known from the spine, so the loop's end depends on no node read:
  // a branch waiting for a cache miss would stop the processor from starting on the next
  // descent. A node keeping no ends (a leaf earlier than that, only in a hand-built tree, or
  // a node built from children in cells) ends the loop, and the rest is read child by child.
  for (int h = depth - 1; h > 0; --h) {
    const NodeItem<T>* x = chooseKeptChild<T>(*n, o);
    if (!x) [[unlikely]]
      break;
    n = x->force().get();
    // A node may span two cache lines, and its children's ends and the chosen child sit on
    // either: both are requested at once rather than one after the other.
    __builtin_prefetch(reinterpret_cast<const char*>(n) + 64);
  }
  if (!n->leaf) [[unlikely]] {
    const NodeAt<T> a = leafByChildSizes<T>(n, o);
    n = a.node;
    o = a.offset;
  }
  const std::int64_t last = n->arity - 1;
  const std::int64_t jj = __builtin_expect_with_probability(o <= 0, 1, 0.5) ? 0 : o;
  const int j = static_cast<int>(__builtin_expect_with_probability(jj >= last, 1, 0.5) ? last : jj);
  if constexpr (unboxedLeaves<T>) {
    if (n->leaf == kValueLeaf) return {nullptr, n->values() + j};
  }
  return {&n->u.e[j], nullptr};
}

}  // namespace detail

}  // namespace vorel::Data::Sequence::Internal

#endif  // VOREL_DATA_SEQUENCE_INTERNAL_DESCENT_SLOT_HPP
