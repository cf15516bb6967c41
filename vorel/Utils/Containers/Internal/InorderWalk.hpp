#pragma once
// The in-order walk of a balanced tree: an explicit stack holding the path from the root to
// the current node, so a step costs what the tree's height allows and nothing recurses.
// A node type has children `left` and `right` whose `node()` gives the child node or null.

#include <vector>

namespace vorel::Utils::Containers::Internal::InorderWalk {

template <class Node>
class InorderWalk {
public:
  // The finished walk.
  InorderWalk() noexcept = default;
  // The walk from the least node under root.
  explicit InorderWalk(const Node* root) {
    stack_.reserve(24);
    descendLeft(root);
  }

  bool done() const noexcept { return stack_.empty(); }
  const Node* current() const noexcept { return stack_.back(); }
  void advance() {
    const Node* n = stack_.back();
    stack_.pop_back();
    descendLeft(n->right.node());
  }

  // Two walks are at the same place: both finished, or at the same node.
  friend bool operator==(const InorderWalk& a, const InorderWalk& b) noexcept {
    if (a.done() || b.done()) return a.done() == b.done();
    return a.current() == b.current();
  }

private:
  void descendLeft(const Node* n) {
    for (; n; n = n->left.node()) stack_.push_back(n);
  }

  std::vector<const Node*> stack_;
};

}  // namespace vorel::Utils::Containers::Internal::InorderWalk
