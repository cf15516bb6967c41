#pragma once
// Part of the module vorel::Data::IntSet::Internal (included by Internal.hpp): folds, list
// conversions and iteration.
//
// Representation: a walk in signed order takes the root's right half (the negative keys)
// first when the root carries the sign bit; inside a leaf the members are the set bits of
// its bitmap, lowest first.
// Recursion: walks recurse along the height of the trie, at most 58 levels (the key
// width).

#include "vorel/Data/IntSet/Internal/Construction.hpp"

#include "zelbase/Internal/Functional.hpp"

namespace vorel::Data::IntSet::Internal {

// ---------------------------------------------------------------------------------------
// Folds and list conversion

namespace detail {

// The walk below the root, ascending (left before right) or descending.
template <class F>
void walkAsc(NodeView t, F& f) {
  while (!t->isTip()) {
    walkAsc(t->left().get(), f);
    t = t->right().get();
  }
  foldlBits(s(t->prefix()), t->word(), f);
}
template <class F>
void walkDesc(NodeView t, F& f) {
  while (!t->isTip()) {
    walkDesc(t->right().get(), f);
    t = t->left().get();
  }
  foldrBits(s(t->prefix()), t->word(), f);
}

// Every member in ascending signed order.
template <class F>
void forEachAsc(const IntSet& set, F&& f) {
  NodeView t = set.node();
  if (!t) return;
  if (!t->isTip() && s(t->word()) < 0) {
    walkAsc(t->right().get(), f);
    walkAsc(t->left().get(), f);
  } else {
    walkAsc(t, f);
  }
}
// Every member in descending signed order.
template <class F>
void forEachDesc(const IntSet& set, F&& f) {
  NodeView t = set.node();
  if (!t) return;
  if (!t->isTip() && s(t->word()) < 0) {
    walkDesc(t->left().get(), f);
    walkDesc(t->right().get(), f);
  } else {
    walkDesc(t, f);
  }
}

// Iteration in signed order, both ways: the path of inner nodes from the root to the
// current leaf, with the side taken at each (first or second in signed order: below a root
// whose mask is the sign bit the right child comes first), a copy of the current leaf's
// two words and its current bit. The iterator holds no address of a leaf, so it stays
// valid while a set holding its inner nodes lives (a set of one leaf is copied in it).
// The finished iterator keeps the root, so stepping back from it reaches the greatest key.
class Iterator {
public:
  using iterator_category = std::bidirectional_iterator_tag;
  using iterator_concept = std::bidirectional_iterator_tag;
  using value_type = Key;
  using difference_type = std::ptrdiff_t;
  using reference = Key;
  using pointer = void;

  Iterator() noexcept = default;
  // At the least key of the trie under root (finished when root is null), or finished.
  explicit Iterator(NodeView root, bool atEnd = false) {
    if (!root) return;
    if (root.isTip()) {
      hasRootLeaf_ = true;
      rootPrefix_ = root.prefix();
      rootBits_ = root.bitmap();
    } else {
      root_ = root.bin();
    }
    if (!atEnd) enter(true);
  }

  Key operator*() const noexcept { return s(leafPrefix_ + static_cast<std::uint64_t>(bit_)); }
  Iterator& operator++() {
    settle(true);
    return *this;
  }
  Iterator operator++(int) {
    Iterator old = *this;
    ++*this;
    return old;
  }
  Iterator& operator--() {
    if (!at_) {
      enter(false);
    } else {
      settle(false);
    }
    return *this;
  }
  Iterator operator--(int) {
    Iterator old = *this;
    --*this;
    return old;
  }
  friend bool operator==(const Iterator& a, const Iterator& b) noexcept {
    if (!a.at_ || !b.at_) return a.at_ == b.at_;
    return a.leafPrefix_ == b.leafPrefix_ && a.bit_ == b.bit_;
  }

private:
  // A trie built by the set's operations has at most 58 inner levels; one put together
  // through the raw constructors is checked instead of overrunning the path.
  void push(const BinNode* b, bool second) {
    if (static_cast<std::size_t>(depth_) == path_.size()) zelbase::raise("IntSet: trie deeper than 64 levels");
    path_[static_cast<std::size_t>(depth_)] = b;
    second_[static_cast<std::size_t>(depth_)] = second;
    ++depth_;
  }
  // The child of the inner node at level i that comes second (or first) in signed order.
  NodeView child(int i, bool second) const noexcept {
    const BinNode* n = path_[static_cast<std::size_t>(i)];
    const bool right = (i == 0 && s(n->mask()) < 0) ? !second : second;
    return NodeView(n->kids[right]);
  }
  // Down from c to its first (forwards) or last leaf, which becomes the current one.
  void descend(NodeView c, bool forwards) {
    while (!c.isTip()) {
      push(c.bin(), !forwards);
      c = child(depth_ - 1, !forwards);
    }
    leafPrefix_ = c.prefix();
    leafBits_ = c.bitmap();
    bit_ = forwards ? -1 : 64;
  }
  // At the first (forwards) or last key of the whole trie.
  void enter(bool forwards) {
    depth_ = 0;
    if (hasRootLeaf_) {
      leafPrefix_ = rootPrefix_;
      leafBits_ = rootBits_;
      bit_ = forwards ? -1 : 64;
    } else if (root_ != nullptr) {
      descend(NodeView(root_), forwards);
    } else {
      return;
    }
    at_ = true;
    settle(forwards);
  }
  // The bits of the current leaf after (forwards) or before the current bit.
  std::uint64_t rest(bool forwards) const noexcept {
    const std::uint64_t w = leafBits_;
    if (forwards) return bit_ < 0 ? w : (bit_ >= 63 ? 0 : w & (~std::uint64_t{0} << (bit_ + 1)));
    return bit_ >= 64 ? w : w & ((std::uint64_t{1} << bit_) - 1);
  }
  // To the next (previous) key at or after the current position in the leaf; on to the
  // following leaf when this one has none left (a hand-built leaf may have none at all).
  void settle(bool forwards) {
    for (;;) {
      if (const std::uint64_t w = rest(forwards)) {
        bit_ = forwards ? indexOfLowest(w) : indexOfHighest(w);
        return;
      }
      // Climb past every node left from its last side, then down its other side.
      while (depth_ > 0 && second_[static_cast<std::size_t>(depth_ - 1)] == forwards) --depth_;
      if (depth_ == 0) {
        at_ = false;
        return;
      }
      const int i = depth_ - 1;
      second_[static_cast<std::size_t>(i)] = forwards;
      descend(child(i, forwards), forwards);
    }
  }

  const BinNode* root_ = nullptr;
  bool hasRootLeaf_ = false;
  bool at_ = false;
  int depth_ = 0;
  int bit_ = 0;
  std::uint64_t rootPrefix_ = 0;
  std::uint64_t rootBits_ = 0;
  std::uint64_t leafPrefix_ = 0;
  std::uint64_t leafBits_ = 0;
  std::array<const BinNode*, 66> path_{};
  std::array<bool, 66> second_{};
};

}  // namespace detail

inline IntSet::const_iterator IntSet::begin() const { return detail::Iterator(n_.get()); }
inline IntSet::const_iterator IntSet::end() const { return detail::Iterator(n_.get(), true); }
inline std::reverse_iterator<IntSet::const_iterator> IntSet::rbegin() const { return std::reverse_iterator(end()); }
inline std::reverse_iterator<IntSet::const_iterator> IntSet::rend() const { return std::reverse_iterator(begin()); }

// foldr(f, z, s) = f(x1, f(x2, ... f(xn, z))) for x1 < ... < xn. With a step f(Key, B) the
// calls run from the largest member down; with a step f(Key, zelbase::Lazy<B>) the fold is
// lazy: the first call is for the smallest member, and the rest of the fold is a deferred
// cell computed only when (and if) the step forces it. (A lazy step that forces the rest
// inside its own call nests one call per member: for long sets that consume everything,
// use the plain step or foldr_.)
template <class F, class B>
[[nodiscard]] B foldr(F&& f, B z, const IntSet& set) {
  if constexpr (std::is_invocable_v<F&, Key, zelbase::Lazy<B>>) {
    // Lazy form: one shared walk over the members, advanced by each deferred rest when it
    // is forced. The walk holds the set, so deferred rests stay valid after the caller's
    // set is gone.
    if (set.isNil()) return z;
    struct Walk {
      Walk(IntSet s, std::decay_t<F> g) : held(std::move(s)), it(held.begin()), fn(std::move(g)) {}
      IntSet held;
      detail::Iterator it;
      std::decay_t<F> fn;
    };
    struct Step {
      static B run(const std::shared_ptr<Walk>& w, const B& initial) {
        const Key x = *w->it;
        ++w->it;
        if (w->it == w->held.end()) return zelbase::invoke(w->fn, x, zelbase::Lazy<B>(initial));
        auto rest = zelbase::Lazy<B>::defer([w, initial] { return run(w, initial); });
        return zelbase::invoke(w->fn, x, std::move(rest));
      }
    };
    return Step::run(std::make_shared<Walk>(set, std::forward<F>(f)), z);
  } else {
    B acc = std::move(z);
    detail::forEachDesc(set, [&](Key x) { acc = zelbase::invoke(f, x, std::move(acc)); });
    return acc;
  }
}

// foldl(f, z, s) = f(... f(f(z, x1), x2) ..., xn); calls run from the smallest member up.
template <class F, class A>
[[nodiscard]] A foldl(F&& f, A z, const IntSet& set) {
  A acc = std::move(z);
  detail::forEachAsc(set, [&](Key x) { acc = zelbase::invoke(f, std::move(acc), x); });
  return acc;
}
// The evaluated-accumulator folds: foldr_ calls the step for the largest member first,
// foldl_ for the smallest first.
template <class F, class B>
[[nodiscard]] B foldr_(F&& f, B z, const IntSet& set) {
  B acc = std::move(z);
  detail::forEachDesc(set, [&](Key x) { acc = zelbase::invoke(f, x, std::move(acc)); });
  return acc;
}
template <class F, class A>
[[nodiscard]] A foldl_(F&& f, A z, const IntSet& set) {
  A acc = std::move(z);
  detail::forEachAsc(set, [&](Key x) { acc = zelbase::invoke(f, std::move(acc), x); });
  return acc;
}
template <class F, class B>
[[nodiscard]] B fold(F&& f, B z, const IntSet& set) {
  return foldr(std::forward<F>(f), std::move(z), set);
}
template <class F, class B>
[[nodiscard]] B foldrFB(F&& f, B z, const IntSet& set) {
  return foldr(std::forward<F>(f), std::move(z), set);
}
template <class F, class A>
[[nodiscard]] A foldlFB(F&& f, A z, const IntSet& set) {
  return foldl(std::forward<F>(f), std::move(z), set);
}

[[nodiscard]] std::vector<Key> toAscList(const IntSet& s);
[[nodiscard]] std::vector<Key> toDescList(const IntSet& s);
[[nodiscard]] inline std::vector<Key> toList(const IntSet& s) { return toAscList(s); }
[[nodiscard]] inline std::vector<Key> elems(const IntSet& s) { return toAscList(s); }
// The top of the trie: [] for Nil, [s] for a Tip, the two children (smaller keys first).
[[nodiscard]] std::vector<IntSet> splitRoot(const IntSet& s);

}  // namespace vorel::Data::IntSet::Internal
