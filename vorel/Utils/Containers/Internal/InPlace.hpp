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
// and Ratio its balance parameters (delta and ratio); the path holds at most `capacity`
// nodes (deeper than any balanced tree), below which the update copies as for a shared
// node.
//
// After the change at the bottom, the nodes above whose subtrees leave the weight bound
// are found from the stored sizes alone. When there is one such node and the nodes its
// rotation moves are held once too (the usual case), the rotation is done in place by
// relinking those nodes, so the update makes no node but the new leaf and takes no count.
// Otherwise that node and the path below it are rebuilt as the copying update builds them,
// before anything is written. Either way the result has the copying update's shape.
template <class Tree, std::int64_t Weight, std::int64_t Ratio>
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
    const auto* p = slot_->ref().get();
    if (!p) return nullptr;
    // The children are read next; in a node that spans two cache lines they may lie in
    // the line after the count and key, so that line is requested now, beside the count's.
    __builtin_prefetch(&p->left);
    __builtin_prefetch(&p->right);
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
  // the nodes above, rebalancing them as the copying update does: in place where it can
  // (see above), else through `rebuild(node, child, right, grew)`, which gives node with
  // its child on that side replaced by `child`, balanced as the copying update balances it
  // after the child grew (or shrank).
  template <class Rebuild>
  void replace(Tree r, Rebuild&& rebuild) {
    std::int64_t child = slot_->size();
    const std::int64_t delta = wrappingSub(r.size(), child);
    if (delta == 0) {
      *slot_ = std::move(r);
      return;
    }
    int top = depth_;  // the highest node to rebalance; depth_ when none
    int count = 0;
    for (int i = depth_ - 1; i >= 0; --i) {
      const std::int64_t size = nodes_[i]->size;
      const std::int64_t other = wrappingSub(wrappingSub(size, 1), child);
      const std::int64_t after = wrappingAdd(child, delta);
      if (!(right_[i] ? balancedSizes(other, after, Weight) : balancedSizes(after, other, Weight))) {
        top = i;
        ++count;
      }
      child = size;
    }
    if (count == 1) {
      Plan plan;
      if (planRotation(top, r, delta, plan)) {
        // Nothing below can fail.
        *slot_ = std::move(r);
        for (int i = top + 1; i < depth_; ++i) nodes_[i]->size = wrappingAdd(nodes_[i]->size, delta);
        rotate(top, plan, delta);
        for (int i = 0; i < top; ++i) nodes_[i]->size = wrappingAdd(nodes_[i]->size, delta);
        return;
      }
    }
    Tree* at = slot_;
    if (top < depth_) {
      for (int i = depth_ - 1; i >= top; --i) r = rebuild(std::as_const(*nodes_[i]), std::move(r), right_[i], delta > 0);
      at = slotOf(top);
    }
    // From here on nothing can fail.
    *at = std::move(r);
    for (int i = 0; i < top; ++i) nodes_[i]->size = wrappingAdd(nodes_[i]->size, delta);
  }

private:
  // The nodes a rotation at one level moves: the heavy child, and for a double rotation
  // the heavy child's inner child.
  struct Plan {
    bool heavyRight;
    NodeT* heavy;
    NodeT* inner;  // null for a single rotation
  };

  [[nodiscard]] Tree* slotOf(int level) const noexcept {
    if (level == 0) return root_;
    NodeT* p = nodes_[level - 1];
    return right_[level - 1] ? &p->right : &p->left;
  }
  [[nodiscard]] static NodeT* ownedNode(const Tree& t) noexcept {
    return soleOwner(t.ref()) ? &writable(t.ref()) : nullptr;
  }
  [[nodiscard]] static Tree& side(NodeT& n, bool right) noexcept { return right ? n.right : n.left; }

  // Decides, before anything is written, how the node at `level` is rotated once r has
  // replaced the subtree at the end of the path (its size changed by delta), and whether
  // every node the rotation rewrites is held once.
  [[nodiscard]] bool planRotation(int level, const Tree& r, std::int64_t delta, Plan& plan) const noexcept {
    NodeT& n = *nodes_[level];
    const bool pathRight = right_[level];
    // Growth makes the path's side heavy, shrinking the other.
    plan.heavyRight = (delta > 0) == pathRight;
    const bool heavyOnPath = plan.heavyRight == pathRight;
    // The heavy child as it will be, and which of its children the path goes through.
    const Tree* pathChild = nullptr;  // the child of heavy that the update changes, if any
    if (!heavyOnPath) {
      plan.heavy = ownedNode(side(n, plan.heavyRight));
    } else if (level + 1 < depth_) {
      plan.heavy = nodes_[level + 1];
      pathChild = &side(*plan.heavy, right_[level + 1]);
    } else {
      plan.heavy = ownedNode(r);
    }
    if (!plan.heavy) return false;
    const Tree& outer = side(*plan.heavy, plan.heavyRight);
    const Tree& inner = side(*plan.heavy, !plan.heavyRight);
    const auto after = [&](const Tree& t) { return &t == pathChild ? wrappingAdd(t.size(), delta) : t.size(); };
    std::int64_t twice = 0;
    if (__builtin_mul_overflow(Ratio, after(outer), &twice)) return false;
    if (after(inner) < twice) {
      plan.inner = nullptr;
      return true;
    }
    // A double rotation: the inner child is rewritten too.
    if (&inner == pathChild) plan.inner = level + 2 < depth_ ? nodes_[level + 2] : ownedNode(r);
    else
      plan.inner = ownedNode(inner);
    return plan.inner != nullptr;
  }

  // The rotation planned for the node at `level` (whose size changes by delta), by moving
  // references (no count changes); the subtrees below are final. Cannot fail.
  void rotate(int level, const Plan& plan, std::int64_t delta) noexcept {
    Tree& at = *slotOf(level);
    NodeT& n = *nodes_[level];
    NodeT& h = *plan.heavy;
    const bool hv = plan.heavyRight;
    const std::int64_t total = wrappingAdd(n.size, delta);
    Tree nt = std::move(at);  // n
    Tree ht = std::move(side(n, hv));  // h
    if (!plan.inner) {
      side(n, hv) = std::move(side(h, !hv));
      side(h, !hv) = std::move(nt);
      at = std::move(ht);
    } else {
      NodeT& i = *plan.inner;
      Tree it = std::move(side(h, !hv));  // i
      side(h, !hv) = std::move(side(i, hv));
      side(n, hv) = std::move(side(i, !hv));
      side(i, hv) = std::move(ht);
      side(i, !hv) = std::move(nt);
      at = std::move(it);
      i.size = total;
    }
    n.size = wrappingAdd(wrappingAdd(n.left.size(), n.right.size()), 1);
    h.size = plan.inner ? wrappingAdd(wrappingAdd(h.left.size(), h.right.size()), 1) : total;
  }

  Tree* root_;
  Tree* slot_;
  int depth_ = 0;
  NodeT* nodes_[capacity];
  bool right_[capacity];
};

}  // namespace vorel::Utils::Containers::Internal::InPlace
