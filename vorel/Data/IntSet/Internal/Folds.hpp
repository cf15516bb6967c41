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
#include "zelbase/Internal/Memory.hpp"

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

// Iteration in signed order, both ways: a copy of the current leaf's two words and its
// current bit, and a stack of the subtrees still to visit in the direction of the last step
// to another leaf (the child slots of Bins passed on the way down, the nearest on top), so
// moving on from a leaf takes the top slot and goes down its first side. The first step to
// another leaf in the other direction rebuilds the stack by a descent to the current leaf's
// prefix, as a lookup finds it. The iterator holds no address of a leaf outside a Bin, so it
// stays valid while a set holding its Bins lives (a set of one leaf is copied in it). The
// finished iterator keeps the root, so stepping back from it reaches the greatest key.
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
      rootSwaps_ = s(root_->mask()) < 0;
    }
    if (!atEnd) enter<true>();
  }
  // Copies take the used part of the stack only (a reverse iterator copies its base at
  // every read).
  Iterator(const Iterator& o) noexcept { copyFrom(o); }
  Iterator& operator=(const Iterator& o) noexcept {
    if (this != &o) copyFrom(o);
    return *this;
  }

  Key operator*() const noexcept { return s(leafPrefix_ + static_cast<std::uint64_t>(bit_)); }
  Iterator& operator++() {
    // The bits above the current one (none above bit 63).
    if (const std::uint64_t w = leafBits_ & (~std::uint64_t{1} << bit_)) {
      bit_ = indexOfLowest(w);
    } else {
      nextLeaf<true>();
    }
    return *this;
  }
  Iterator operator++(int) {
    Iterator old = *this;
    ++*this;
    return old;
  }
  Iterator& operator--() {
    if (!at_) {
      enter<false>();
    } else if (const std::uint64_t w = leafBits_ & ((std::uint64_t{1} << bit_) - 1)) {
      bit_ = indexOfHighest(w);
    } else {
      nextLeaf<false>();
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
  static constexpr int kStack = 66;

  void copyFrom(const Iterator& o) noexcept {
    root_ = o.root_;
    hasRootLeaf_ = o.hasRootLeaf_;
    rootSwaps_ = o.rootSwaps_;
    at_ = o.at_;
    forwards_ = o.forwards_;
    top_ = o.top_;
    bit_ = o.bit_;
    rootPrefix_ = o.rootPrefix_;
    rootBits_ = o.rootBits_;
    leafPrefix_ = o.leafPrefix_;
    leafBits_ = o.leafBits_;
    for (int i = 0; i < top_; ++i) pending_[static_cast<std::size_t>(i)] = o.pending_[static_cast<std::size_t>(i)];
  }
  // Keeps slot for later. A trie built by the set's operations has at most 58 inner levels;
  // one put together through the raw constructors is checked instead of overrunning the
  // stack. The Bin a slot holds is asked for now: on a set built by insertion it lies
  // anywhere, so its fetch overlaps the walk of the side taken (a leaf's slot is in the Bin
  // just read; asking for it costs nothing and takes no branch).
  void push(const NodeRef* slot) {
    if (top_ == kStack) [[unlikely]]
      zelbase::raise("IntSet: trie deeper than 64 levels");
    pending_[static_cast<std::size_t>(top_++)] = slot;
    const std::uint64_t a = slot->first();
    __builtin_prefetch(reinterpret_cast<const void*>((a & 1) != 0 ? reinterpret_cast<std::uintptr_t>(slot) : a));
  }
  // Down from the subtree in slot to its first (forwards) or last leaf, which becomes the
  // current one; the other side of every Bin passed is kept for later. Only the root swaps
  // its children, and the root is never entered through here.
  template <bool Forwards>
  void descend(const NodeRef* slot) {
    std::uint64_t a = slot->first();
    while ((a & 1) == 0) {
      const BinNode* b = reinterpret_cast<const BinNode*>(a);
      push(&b->kids[Forwards ? 1 : 0]);
      slot = &b->kids[Forwards ? 0 : 1];
      a = slot->first();
    }
    leafPrefix_ = a - 1;
    leafBits_ = slot->leafBits();
  }
  // The root's child visited first in the direction.
  template <bool Forwards>
  [[nodiscard]] bool rootFirstSide() const noexcept {
    return rootSwaps_ == Forwards;
  }
  // At the first key of the following leaf (of the preceding one, backwards), passing over
  // leaves without keys (only a hand-built trie has them); finished when there is none.
  template <bool Forwards>
  void nextLeaf() {
    if (!at_) return;
    if (forwards_ != Forwards) [[unlikely]]
      restack<Forwards>();
    for (;;) {
      if (top_ == 0) {
        at_ = false;
        leafBits_ = 0;
        return;
      }
      descend<Forwards>(pending_[static_cast<std::size_t>(--top_)]);
      if (leafBits_ != 0) [[likely]]
        break;
    }
    bit_ = Forwards ? indexOfLowest(leafBits_) : indexOfHighest(leafBits_);
  }
  // The stack of the subtrees after (before, backwards) the current leaf: down from the root
  // along the leaf's prefix, keeping each other side that comes later in the direction.
  template <bool Forwards>
  void restack() {
    forwards_ = Forwards;
    top_ = 0;
    if (root_ == nullptr) return;
    const std::uint64_t k = leafPrefix_;
    const BinNode* b = root_;
    // At the root the side read first in the direction may be the right one.
    bool laterIsRight = !rootFirstSide<Forwards>();
    for (;;) {
      // Inside a Bin's subtree a key has the mask bit set exactly when it is at least the tag.
      const bool right = k >= b->tag;
      if (right != laterIsRight) push(&b->kids[laterIsRight]);
      const NodeRef& slot = b->kids[right];
      if (slot.isLeaf()) return;
      b = slot.bin();
      laterIsRight = Forwards;
    }
  }
  // At the first (forwards) or last key of the whole trie.
  template <bool Forwards>
  void enter() {
    forwards_ = Forwards;
    top_ = 0;
    if (hasRootLeaf_) {
      leafPrefix_ = rootPrefix_;
      leafBits_ = rootBits_;
    } else if (root_ != nullptr) {
      const bool first = rootFirstSide<Forwards>();
      push(&root_->kids[!first]);
      descend<Forwards>(&root_->kids[first]);
    } else {
      return;
    }
    at_ = true;
    if (leafBits_ == 0) [[unlikely]] {
      nextLeaf<Forwards>();
      return;
    }
    bit_ = Forwards ? indexOfLowest(leafBits_) : indexOfHighest(leafBits_);
  }

  const BinNode* root_ = nullptr;
  bool hasRootLeaf_ = false;
  bool rootSwaps_ = false;  // the root carries the sign bit: its right child comes first
  bool at_ = false;
  bool forwards_ = true;  // the stack holds what comes after the current leaf
  int top_ = 0;
  int bit_ = 0;
  std::uint64_t rootPrefix_ = 0;
  std::uint64_t rootBits_ = 0;
  std::uint64_t leafPrefix_ = 0;
  std::uint64_t leafBits_ = 0;
  // Only the first top_ entries are ever read.
  std::array<const NodeRef*, kStack> pending_;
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
      static B run(const zelbase::detail::Shared<Walk>& w, const B& initial) {
        const Key x = *w->it;
        ++w->it;
        if (w->it == w->held.end()) return zelbase::invoke(w->fn, x, zelbase::Lazy<B>(initial));
        auto rest = zelbase::Lazy<B>::defer([w, initial] { return run(w, initial); });
        return zelbase::invoke(w->fn, x, std::move(rest));
      }
    };
    return Step::run(zelbase::detail::makeShared<Walk>(set, std::forward<F>(f)), z);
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
