#pragma once
// In-place updates of tree nodes that nobody else holds.
//
// An update that receives its container as an rvalue may rewrite the container's nodes
// instead of copying them, as long as each node it rewrites is reachable only through the
// path it came down: the container's own root reference holds the root's only count, and
// every node below is held once, by a parent that is itself rewritable. The first shared
// node ends the in-place part of the walk; below it the usual copying update runs, so a
// node that any other container, handle or deferred value holds is never touched.

#include <climits>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "zelbase/Ref.hpp"

namespace vorel::Utils::Containers::Internal::InPlace {

// The holder of `r` holds the only count on its node. The count is read with acquire
// order, so this thread's writes come after every read that a former owner made before
// dropping its count.
template <class T>
[[nodiscard]] inline bool soleOwner(const zelbase::Ref<T>& r) noexcept {
  return r && r->soleReference();
}

// The node of a reference for which soleOwner holds, to be rewritten. Nodes are always
// created as non-const objects, so writing through this is sound.
template <class T>
[[nodiscard]] inline std::remove_const_t<T>& writable(const zelbase::Ref<T>& r) noexcept {
  return *const_cast<std::remove_const_t<T>*>(r.get());
}

// Subtrees of sizes a and b (non-negative) need no rebalancing under the weight bound
// delta: a + b <= 1, or each at most delta times the other. Saturating, so a hand-built
// node with a false size cannot overflow.
[[nodiscard]] inline bool balancedSizes(std::int64_t a, std::int64_t b, std::int64_t delta) noexcept {
  std::int64_t sum = 0;
  if (!__builtin_add_overflow(a, b, &sum) && sum <= 1) return true;
  std::int64_t da = 0, db = 0;
  if (__builtin_mul_overflow(delta, a, &da)) da = INT64_MAX;
  if (__builtin_mul_overflow(delta, b, &db)) db = INT64_MAX;
  return a <= db && b <= da;
}

// After the child on side `side` (negative: left) of a rewritable node of stored size
// `size` went from `before` to `after` entries: updates the size and tells whether the
// node still needs no rebalancing. The other side's size is derived from the stored sizes,
// so the untouched sibling is not read (on a large tree that read is a cache miss per
// level). Wrapping arithmetic: a hand-built node with a false size cannot overflow.
[[nodiscard]] inline bool resized(std::int64_t& size, int side, std::int64_t before, std::int64_t after,
                                  std::int64_t delta) noexcept {
  if (after == before) return true;
  const auto wrap = [](std::uint64_t v) { return static_cast<std::int64_t>(v); };
  const std::int64_t other = wrap(static_cast<std::uint64_t>(size) - 1u - static_cast<std::uint64_t>(before));
  size = wrap(static_cast<std::uint64_t>(size) + static_cast<std::uint64_t>(after) - static_cast<std::uint64_t>(before));
  return side < 0 ? balancedSizes(after, other, delta) : balancedSizes(other, after, delta);
}

// Adds and subtracts with wrapping, so that a hand-built node with a false size cannot overflow.
[[nodiscard]] inline std::int64_t wrappingAdd(std::int64_t a, std::int64_t b) noexcept {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
}
[[nodiscard]] inline std::int64_t wrappingSub(std::int64_t a, std::int64_t b) noexcept {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) - static_cast<std::uint64_t>(b));
}

// The part of a search path in a weight-balanced tree (Map, Set) that one container holds
// alone: its root slot and the nodes below that are each held once, with the side taken at
// each. An update walks down with it, then replaces the subtree it reached. Everything
// that can throw (comparisons, client functions, copies of keys, new nodes) happens before
// the first write, and the writes cannot fail: an update that throws leaves the tree as it
// was.
//
// Tree is the container type (a Tree::NodeType has fields left, right and size), Weight
// its balance parameter delta; the path holds at most `capacity` nodes (deeper than any
// balanced tree), below which the update copies as for a shared node.
template <class Tree, std::int64_t Weight>
class OwnedPath {
public:
  using NodeT = std::remove_const_t<typename Tree::NodeType>;
  static constexpr int capacity = 160;

  explicit OwnedPath(Tree& root) noexcept : root_(&root), slot_(&root) {}
  OwnedPath(const OwnedPath&) = delete;
  OwnedPath& operator=(const OwnedPath&) = delete;

  // The subtree reached so far.
  [[nodiscard]] Tree& slot() const noexcept { return *slot_; }
  // Its node, to be rewritten, when the container holds it alone; null for an empty or
  // shared subtree.
  [[nodiscard]] NodeT* owned() const noexcept {
    if (depth_ == capacity || !soleOwner(slot_->ref())) return nullptr;
    return &writable(slot_->ref());
  }
  // Goes down from n (the owned node of the current slot) to its child on side c
  // (negative: left).
  void down(NodeT& n, int c) noexcept {
    nodes_[depth_] = &n;
    right_[depth_] = c > 0;
    ++depth_;
    slot_ = c > 0 ? &n.right : &n.left;
  }

  // Puts r, the updated copy of the subtree reached, in its place and adjusts the sizes of
  // the nodes above. A node whose subtrees leave the weight bound is rebuilt, with every
  // node below it on the path, by `rebuild(node, child, right, grew)`: node with its child
  // on that side replaced by `child`, balanced as the copying update balances it after the
  // child grew (or shrank). Those nodes are built before anything is written.
  template <class Rebuild>
  void replace(Tree r, Rebuild&& rebuild) {
    std::int64_t child = slot_->size();
    const std::int64_t delta = wrappingSub(r.size(), child);
    if (delta == 0) {
      *slot_ = std::move(r);
      return;
    }
    int top = depth_;  // the highest node to rebuild; depth_ when none
    for (int i = depth_ - 1; i >= 0; --i) {
      const std::int64_t size = nodes_[i]->size;
      const std::int64_t other = wrappingSub(wrappingSub(size, 1), child);
      const std::int64_t after = wrappingAdd(child, delta);
      if (!(right_[i] ? balancedSizes(other, after, Weight) : balancedSizes(after, other, Weight))) top = i;
      child = size;
    }
    Tree* at = slot_;
    if (top < depth_) {
      for (int i = depth_ - 1; i >= top; --i) r = rebuild(std::as_const(*nodes_[i]), std::move(r), right_[i], delta > 0);
      at = top == 0 ? root_ : (right_[top - 1] ? &nodes_[top - 1]->right : &nodes_[top - 1]->left);
    }
    // From here on nothing can fail.
    *at = std::move(r);
    for (int i = 0; i < top; ++i) nodes_[i]->size = wrappingAdd(nodes_[i]->size, delta);
  }

private:
  Tree* root_;
  Tree* slot_;
  int depth_ = 0;
  NodeT* nodes_[capacity];
  bool right_[capacity];
};

}  // namespace vorel::Utils::Containers::Internal::InPlace
