#pragma once
// The in-order walk of a balanced tree, in both directions: an explicit stack holding the
// path from the root to the current node, each step noting whether it went to a right
// child, so a step costs what the tree's height allows and nothing recurses. The walk past
// the last node keeps the root, so it can step back to the last node (end() - 1).
// A node type has children `left` and `right` whose `node()` gives the child node or null.

#include <cstdint>
#include <utility>
#include <vector>

namespace vorel::Utils::Containers::Internal::InorderWalk {

template <class Node>
class InorderWalk {
public:
  // The finished walk over nothing.
  InorderWalk() noexcept = default;
  // The walk at the least node under root (finished when root is null).
  explicit InorderWalk(const Node* root) : root_(root) {
    if (root) descend(root, Step::Root, false);
  }
  [[nodiscard]] static InorderWalk first(const Node* root) { return InorderWalk(root); }
  // The finished walk under root: stepping back from it reaches the greatest node.
  [[nodiscard]] static InorderWalk past(const Node* root) noexcept {
    InorderWalk w;
    w.root_ = root;
    return w;
  }

  [[nodiscard]] bool done() const noexcept { return path_.empty(); }
  [[nodiscard]] const Node* current() const noexcept { return path_.back().node; }

  // To the next node in order; finished after the greatest.
  void advance() { step(true); }
  // To the previous node in order; from the finished walk to the greatest node, from the
  // least node to the finished walk.
  void retreat() {
    if (path_.empty()) {
      if (root_) descend(root_, Step::Root, true);
      return;
    }
    step(false);
  }

  // Two walks are at the same place: both finished, or at the same node by the same path.
  friend bool operator==(const InorderWalk& a, const InorderWalk& b) noexcept {
    if (a.done() || b.done()) return a.done() == b.done();
    if (a.path_.size() != b.path_.size()) return false;
    for (std::size_t i = a.path_.size(); i-- > 0;) {
      if (a.path_[i].node != b.path_[i].node || a.path_[i].how != b.path_[i].how) return false;
    }
    return true;
  }

private:
  enum class Step : std::uint8_t { Root,
                                   Left,
                                   Right };
  struct Frame {
    const Node* node;
    Step how;  // how this node was reached from the one below it on the path
  };

  static const Node* child(const Node* n, bool right) noexcept {
    return right ? n->right.node() : n->left.node();
  }

  // Pushes n, then follows the children towards the least (toLast false) or the greatest
  // (toLast true) node below it.
  void descend(const Node* n, Step how, bool toLast) {
    if (path_.capacity() == 0) path_.reserve(24);
    path_.push_back({n, how});
    const Step inward = toLast ? Step::Right : Step::Left;
    for (const Node* c = child(n, toLast); c; c = child(c, toLast)) path_.push_back({c, inward});
  }

  // One step forwards (or backwards): into the subtree on that side when there is one,
  // otherwise up past every node reached from that side to the first ancestor reached from
  // the other side's child.
  void step(bool forwards) {
    const Node* n = path_.back().node;
    if (const Node* c = child(n, forwards)) {
      descend(c, forwards ? Step::Right : Step::Left, !forwards);
      return;
    }
    const Step back = forwards ? Step::Right : Step::Left;
    while (path_.back().how == back) path_.pop_back();
    path_.pop_back();  // the node reached from the other side (or the root)
  }

  const Node* root_ = nullptr;
  std::vector<Frame> path_;
};

// The stepping half of a container iterator over a walk: increments and decrements (both
// forms) and equality. Derived adds what the element under the iterator reads as.
template <class Derived, class Node>
class WalkSteps {
public:
  Derived& operator++() {
    walk_.advance();
    return self();
  }
  Derived operator++(int) {
    Derived old = self();
    walk_.advance();
    return old;
  }
  Derived& operator--() {
    walk_.retreat();
    return self();
  }
  Derived operator--(int) {
    Derived old = self();
    walk_.retreat();
    return old;
  }
  friend bool operator==(const Derived& a, const Derived& b) noexcept { return a.walk_ == b.walk_; }

protected:
  using Walk = InorderWalk<Node>;
  WalkSteps() noexcept = default;
  explicit WalkSteps(Walk w) noexcept : walk_(std::move(w)) {}
  [[nodiscard]] const Node* current() const noexcept { return walk_.current(); }

private:
  Derived& self() noexcept { return static_cast<Derived&>(*this); }
  Walk walk_;
};

}  // namespace vorel::Utils::Containers::Internal::InorderWalk
