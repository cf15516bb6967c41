#pragma once
// Part of the module vorel::Data::IntMap::Internal (included by Internal.hpp): updates of
// a map the caller gives up (the rvalue insert and delete_): nodes on the key's path that
// nobody else holds are changed in place; from the first shared node down, the path is
// copied as the copying update does.
//
// Representation: a node referenced once is written through its slot; everything that
// may throw is done before the first write, so a failure leaves the caller's map as it
// was.
// Recursion: none; the walk is a loop over slots, at most 64 levels (the key width).

#include "vorel/Data/IntMap/Internal/Updates.hpp"

namespace vorel::Data::IntMap::Internal {

namespace detail {

// The subtree in `slot` and a new leaf (k, x) beside it under a new inner node. Both nodes
// are made before the subtree is moved, so a failure leaves the slot as it was.
template <class V>
void linkBeside(std::uint64_t k, zelbase::Lazy<V> x, IntMap<V>& slot) {
  IntMap<V> leaf = tip<V>(k, std::move(x));
  void* mem = zelbase::poolAllocate(sizeof(BinNode<V>), alignof(BinNode<V>));
  const std::uint64_t m = branchMaskW(k, slot.node()->key());
  const std::uint64_t p = vorel::Data::IntSet::Internal::detail::maskW(k, m);
  IntMap<V> other = std::move(slot);
  BinNode<V>* bin = zeroW(k, m) ? ::new (mem) BinNode<V>(p, m, std::move(leaf), std::move(other))
                                : ::new (mem) BinNode<V>(p, m, std::move(other), std::move(leaf));
  slot = IntMap<V>::fresh(bin);
}

// insertGo on a map that the caller gives up (its map is left empty, or as it was when the
// insertion throws): the nodes on the path that nobody else holds are changed in place,
// from the first shared node down the path is copied as insertGo does. Whatever may fail
// is done before the first write.
template <bool Strict, class V, class P>
void insertOwned(std::uint64_t k, const zelbase::Lazy<V>& x, IntMap<V>& t, P& present) {
  IntMap<V>* slot = &t;
  for (;;) {
    NodePtr<V> n = slot->node();
    if (!n) {
      *slot = tip<V>(k, store<Strict>(x));
      return;
    }
    if (!n.soleReference()) {
      *slot = insertGo<Strict>(k, x, *slot, present);
      return;
    }
    if (n->isTip() && n->key() == k) {
      zelbase::Lazy<V> y = present(n);
      n.writableValue() = std::move(y);
      return;
    }
    if (n->isTip() || nomatchW(k, n->key(), n->mask())) {
      linkBeside(k, store<Strict>(x), *slot);
      return;
    }
    slot = zeroW(k, n->mask()) ? &n.writableLeft() : &n.writableRight();
  }
}

// deleteGo on a map that the caller gives up (as insertOwned).
template <class V>
void deleteOwned(std::uint64_t k, IntMap<V>& t) {
  IntMap<V>* slot = &t;
  IntMap<V>* parentSlot = nullptr;  // the slot of the owned Bin whose child *slot is
  bool right = false;
  for (;;) {
    NodePtr<V> n = slot->node();
    if (!n) return;
    if (!n.soleReference()) {
      *slot = deleteGo(k, *slot);
    } else if (n->isTip()) {
      if (n->key() != k) return;
      *slot = IntMap<V>();
    } else {
      if (nomatchW(k, n->key(), n->mask())) return;
      parentSlot = slot;
      right = !zeroW(k, n->mask());
      slot = right ? &n.writableRight() : &n.writableLeft();
      continue;
    }
    // A Bin left with one child gives way to it.
    if (slot->isNil() && parentSlot) {
      const NodePtr<V> parent = parentSlot->node();
      IntMap<V> other = std::move(right ? parent.writableLeft() : parent.writableRight());
      *parentSlot = std::move(other);
    }
    return;
  }
}
}  // namespace detail

// The same on a map the caller gives up: nodes on the key's path that nobody else holds
// are updated in place instead of copied. The argument is left empty, or as it was when
// the update throws.
template <class V>
[[nodiscard]] IntMap<V> insert(Key k, const std::type_identity_t<zelbase::Lazy<V>>& x, IntMap<V>&& m) {
  auto present = [&](NodePtr<V>) { return x; };
  detail::insertOwned<false>(natFromInt(k), x, m, present);
  return std::move(m);
}

// The same on a map the caller gives up: nodes on the key's path that nobody else holds
// are updated in place instead of copied. The argument is left empty, or as it was when
// the update throws.
template <class V>
[[nodiscard]] IntMap<V> delete_(Key k, IntMap<V>&& m) {
  detail::deleteOwned(natFromInt(k), m);
  return std::move(m);
}

}  // namespace vorel::Data::IntMap::Internal
