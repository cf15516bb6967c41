#pragma once
// Compact-region support for vorel's containers: ordered sets and maps, integer sets and
// maps, and sequences. This header is all of it: a program that includes it links vorel
// itself, and zel-compact does not depend on vorel.
//
// A set or map keeps its tree in a region: one node object per tree node, with the same
// sizes, prefixes and shape, so lookups walk the copy in place; a sequence keeps the vector
// of its elements. Values are forced when stored. With sharing kept, a node met twice is
// copied once. An import checks each container's invariants before handing it out.

#include <bit>
#include <cstddef>
#include <memory>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "zelbase/Ord.hpp"
#include "zelbase/Ref.hpp"
#include "zel-compact/Zel/Compact/Types.hpp"
#include "vorel/Data/IntMap/Internal.hpp"
#include "vorel/Data/IntSet/Internal.hpp"
#include "vorel/Data/Map/Internal.hpp"
#include "vorel/Data/Sequence/Internal.hpp"
#include "vorel/Data/Sequence/Internal/Construction.hpp"
#include "vorel/Data/Set/Internal.hpp"
#include "vorel/Utils/Containers/Internal/InorderWalk.hpp"

namespace zel::Compact {

namespace detail {

// Three-way comparison of a key with the region form of a stored key, by the container's
// ordering: directly where the region form is the value itself, through the form's own
// comparison with the key under the default ordering, and on a copied-out key otherwise.
template <class T, class O>
[[nodiscard]] int compareKey(const T& x, const Rep<T>& stored) {
  auto sign = [](zelbase::Ordering o) { return o == zelbase::LT ? -1 : o == zelbase::GT ? 1
                                                                                        : 0; };
  if constexpr (std::is_same_v<Rep<T>, T>) {
    return sign(zelbase::PolicyFor<O, T>::compare(x, stored));
  } else if constexpr (std::is_same_v<O, zelbase::Ord<T>> && requires { stored <=> x; }) {
    const auto c = stored <=> x;
    return c < 0 ? 1 : c > 0 ? -1
                             : 0;
  } else {
    return sign(zelbase::PolicyFor<O, T>::compare(x, fromCompact<T>(stored)));
  }
}

// Copying a tree out of a region recurses along its height. A balanced tree of any size
// that fits a machine is far lower than this; an import refuses a deeper one, and copying
// out refuses one that was built unbalanced by hand rather than exhaust the stack.
inline constexpr int maxTreeDepth = 256;
inline void checkDepth(int depth) {
  if (depth > maxTreeDepth) zelbase::raise("zel::Compact: a tree in the region is too deep to be balanced");
}

// Whether stored keys compare in place under O: where the region form is the key itself,
// and where it has its own comparison and O is the default ordering (as compareKey).
template <class T, class O>
inline constexpr bool comparesInPlace =
    std::is_same_v<Rep<T>, T> ||
    (std::is_same_v<O, zelbase::Ord<T>> && requires(const Rep<T>& a) { a <=> a; });

// The balance of the ordered containers' trees (vorel's delta), for sizes of 0 or more,
// with no product or sum that can overflow.
[[nodiscard]] constexpr bool weightBalanced(std::int64_t a, std::int64_t b) noexcept {
  constexpr std::int64_t delta = vorel::Data::Map::Internal::delta;
  static_assert(delta == vorel::Data::Set::Internal::delta);
  auto within = [](std::int64_t x, std::int64_t y) { return y > INT64_MAX / delta || x <= delta * y; };
  return (a <= 1 && b <= 1 - a) || (within(a, b) && within(b, a));
}

// The check of an ordered set's or map's tree in an imported region. An in-order walk: each
// key must follow the one before it under O (so every key lies strictly inside the bounds
// inherited on the way down), each stored size must be 1 + left + right, each node
// balanced. A node met a second time was checked in full the first time: it stands for its
// whole subtree, whose least and greatest keys must fit where it is met again. Met twice in
// one tree, its keys come twice in the walk, which refuses it; so the walk visits each node
// of the region at most once, and the copy out and the walks in place see a true tree.
template <class T, class O, class Node>
class SearchTreeCheck {
public:
  SearchTreeCheck(Checker& c, const char* what) : c_(c), what_(what) {}

  // The size of the subtree at n; payload(node) checks the node's key and value.
  template <class Payload>
  std::int64_t walk(const Node* n, int depth, const Payload& payload) {
    if (!n) return 0;
    if (depth > maxTreeDepth) refuse("a tree deeper than a balanced one can be");
    if (!c_.firstVisit(n)) {
      const Node* lo = n;
      while (lo->left.node()) lo = lo->left.node();
      const Node* hi = n;
      while (hi->right.node()) hi = hi->right.node();
      follow(keyOf(*lo), "a node reached twice in one tree, or out of key order");
      if (hi != lo) follow(keyOf(*hi), "a node reached twice in one tree, or out of key order");
      return n->size;
    }
    // The right child is read once the left subtree is done: fetch it meanwhile.
    __builtin_prefetch(n->right.node());
    const std::int64_t sl = walk(n->left.node(), depth + 1, payload);
    payload(*n);
    follow(keyOf(*n), "keys out of order");
    const std::int64_t sr = walk(n->right.node(), depth + 1, payload);
    std::int64_t size = 0;
    if (__builtin_add_overflow(sl, sr, &size) || __builtin_add_overflow(size, 1, &size) || size != n->size)
      refuse("a stored size differs from the size of its subtree");
    if (!weightBalanced(sl, sr)) refuse("an unbalanced node");
    return size;
  }

private:
  static const Rep<T>& keyOf(const Node& n) noexcept {
    if constexpr (requires { n.element; }) return n.element;
    else
      return n.key;
  }
  [[noreturn]] void refuse(const char* problem) const {
    Checker::refuse(std::string(what_) + ": " + problem);
  }
  // The next key of the walk.
  void follow(const Rep<T>& key, const char* problem) {
    if constexpr (comparesInPlace<T, O>) {
      if (prev_) {
        bool less;
        if constexpr (std::is_same_v<Rep<T>, T>) less = zelbase::PolicyFor<O, T>::lt(*prev_, key);
        else
          less = (*prev_ <=> key) < 0;
        if (!less) refuse(problem);
      }
      prev_ = &key;
    } else {
      T k = fromCompact<T>(key);
      if (prevCopy_ && !zelbase::PolicyFor<O, T>::lt(*prevCopy_, k)) refuse(problem);
      prevCopy_ = std::move(k);
    }
  }

  Checker& c_;
  const char* what_;
  const Rep<T>* prev_ = nullptr;
  std::optional<T> prevCopy_;
};

// The in-order walk of a region tree and its iterator (the node at each step).
template <class Node>
class TreeIterator {
public:
  using iterator_category = std::forward_iterator_tag;
  using value_type = Node;
  using difference_type = std::ptrdiff_t;
  using pointer = const Node*;
  using reference = const Node&;

  TreeIterator() noexcept = default;
  explicit TreeIterator(const Node* root) : walk_(root) {}
  reference operator*() const noexcept { return *walk_.current(); }
  pointer operator->() const noexcept { return walk_.current(); }
  TreeIterator& operator++() {
    walk_.advance();
    return *this;
  }
  TreeIterator operator++(int) {
    TreeIterator old = *this;
    ++*this;
    return old;
  }
  friend bool operator==(const TreeIterator& a, const TreeIterator& b) noexcept { return a.walk_ == b.walk_; }

private:
  vorel::Utils::Containers::Internal::InorderWalk::InorderWalk<Node> walk_;
};

}  // namespace detail

// --- Ordered sets -------------------------------------------------------------------------

template <class T, class O>
class SetRep;

template <class T, class O>
struct SetNode {
  std::int64_t size;
  Rep<T> element;
  SetRep<T, O> left;
  SetRep<T, O> right;
};

// An ordered set in a region, read in place.
template <class T, class O = zelbase::Ord<T>>
class SetRep {
public:
  using Node = SetNode<T, O>;
  using const_iterator = detail::TreeIterator<Node>;
  using iterator = const_iterator;

  [[nodiscard]] const Node* node() const noexcept { return p_; }
  [[nodiscard]] std::int64_t size() const noexcept { return p_ ? p_->size : 0; }
  [[nodiscard]] bool empty() const noexcept { return !p_; }
  [[nodiscard]] bool member(const T& x) const {
    for (const Node* n = p_; n;) {
      const int c = detail::compareKey<T, O>(x, n->element);
      if (c == 0) return true;
      n = c < 0 ? n->left.p_ : n->right.p_;
    }
    return false;
  }
  [[nodiscard]] bool contains(const T& x) const { return member(x); }
  // Ascending order; each step is the node (field element).
  [[nodiscard]] const_iterator begin() const { return const_iterator(p_); }
  [[nodiscard]] const_iterator end() const noexcept { return const_iterator(); }
  [[nodiscard]] const void* regionAddress() const noexcept { return p_ ? static_cast<const void*>(p_) : this; }

private:
  template <class, class>
  friend struct Codec;
  const Node* p_;
};

template <class T, class O>
struct RepTraits<SetNode<T, O>> {
  using N = SetNode<T, O>;
  static constexpr std::uint32_t fingerprint = detail::mix(detail::hashText("setnode"), RepTraits<Rep<T>>::fingerprint);
  static constexpr Word mask = (RepTraits<Rep<T>>::mask << (offsetof(N, element) / 8)) |
                               (Word{1} << (offsetof(N, left) / 8)) | (Word{1} << (offsetof(N, right) / 8));
  static constexpr void slots(std::array<Runtime::Slot, Runtime::maxElementWords>& a, unsigned w) {
    RepTraits<Rep<T>>::slots(a, w + offsetof(N, element) / 8);
    pointerSlot<N>(a, w + offsetof(N, left) / 8, true, true);
    pointerSlot<N>(a, w + offsetof(N, right) / 8, true, true);
  }
  static constexpr bool checked = RepTraits<Rep<T>>::checked;
  static bool check(const unsigned char* p) noexcept { return RepTraits<Rep<T>>::check(p + offsetof(N, element)); }
};

template <class T, class O>
struct RepTraits<SetRep<T, O>> {
  static constexpr std::uint32_t fingerprint = detail::mix(detail::hashText("set"), RepTraits<Rep<T>>::fingerprint);
  static constexpr Word mask = 1;
  static constexpr void slots(std::array<Runtime::Slot, Runtime::maxElementWords>& a, unsigned w) {
    pointerSlot<SetNode<T, O>>(a, w, true, true);
  }
  static constexpr bool checked = false;
  static bool check(const unsigned char*) noexcept { return true; }
};

template <class T, class O>
struct Codec<vorel::Data::Set::Internal::Set<T, O>> {
  using Source = vorel::Data::Set::Internal::Set<T, O>;
  using Rep = SetRep<T, O>;
  using Node = SetNode<T, O>;

  static void write(Writer& w, const Source& s, Rep& out) { out.p_ = node(w, s.node()); }
  [[nodiscard]] static Source read(const Rep& r) { return build(r.p_, 0); }
  static void check(const Rep& r, Checker& c) {
    detail::SearchTreeCheck<T, O, Node>(c, "an ordered set").walk(r.p_, 0, [&](const Node& n) {
      checkRep<T>(n.element, c);
    });
  }

private:
  // Children first: the element's parts, the left and the right subtree, then the node.
  static const Node* node(Writer& w, const typename Source::NodeType* n) {
    return w.node<Node>(n, [&](Node& copy) {
      copy.size = n->size;
      Codec<T>::write(w, n->element, copy.element);
      copy.left.p_ = node(w, n->left.node());
      copy.right.p_ = node(w, n->right.node());
    });
  }
  static Source build(const Node* n, int depth) {
    if (!n) return Source();
    detail::checkDepth(depth);
    return Source(zelbase::makeRef<typename Source::NodeType>(n->size, fromCompact<T>(n->element),
                                                              build(n->left.p_, depth + 1), build(n->right.p_, depth + 1)));
  }
};

// --- Ordered maps -------------------------------------------------------------------------

template <class K, class V, class O>
class MapRep;

template <class K, class V, class O>
struct MapNode {
  std::int64_t size;
  Rep<K> key;
  Rep<V> value;
  MapRep<K, V, O> left;
  MapRep<K, V, O> right;
};

// An ordered map in a region, read in place.
template <class K, class V, class O = zelbase::Ord<K>>
class MapRep {
public:
  using Node = MapNode<K, V, O>;
  using const_iterator = detail::TreeIterator<Node>;
  using iterator = const_iterator;

  [[nodiscard]] const Node* node() const noexcept { return p_; }
  [[nodiscard]] std::int64_t size() const noexcept { return p_ ? p_->size : 0; }
  [[nodiscard]] bool empty() const noexcept { return !p_; }
  // The value stored under k, in place, or null.
  [[nodiscard]] const Rep<V>* lookup(const K& k) const {
    for (const Node* n = p_; n;) {
      const int c = detail::compareKey<K, O>(k, n->key);
      if (c == 0) return &n->value;
      n = c < 0 ? n->left.p_ : n->right.p_;
    }
    return nullptr;
  }
  [[nodiscard]] bool member(const K& k) const { return lookup(k) != nullptr; }
  [[nodiscard]] bool contains(const K& k) const { return lookup(k) != nullptr; }
  // Ascending key order; each step is the node (fields key and value).
  [[nodiscard]] const_iterator begin() const { return const_iterator(p_); }
  [[nodiscard]] const_iterator end() const noexcept { return const_iterator(); }
  [[nodiscard]] const void* regionAddress() const noexcept { return p_ ? static_cast<const void*>(p_) : this; }

private:
  template <class, class>
  friend struct Codec;
  const Node* p_;
};

template <class K, class V, class O>
struct RepTraits<MapNode<K, V, O>> {
  using N = MapNode<K, V, O>;
  static constexpr std::uint32_t fingerprint =
      detail::mix(detail::mix(detail::hashText("mapnode"), RepTraits<Rep<K>>::fingerprint), RepTraits<Rep<V>>::fingerprint);
  static constexpr Word mask = (RepTraits<Rep<K>>::mask << (offsetof(N, key) / 8)) |
                               (RepTraits<Rep<V>>::mask << (offsetof(N, value) / 8)) |
                               (Word{1} << (offsetof(N, left) / 8)) | (Word{1} << (offsetof(N, right) / 8));
  static constexpr void slots(std::array<Runtime::Slot, Runtime::maxElementWords>& a, unsigned w) {
    RepTraits<Rep<K>>::slots(a, w + offsetof(N, key) / 8);
    RepTraits<Rep<V>>::slots(a, w + offsetof(N, value) / 8);
    pointerSlot<N>(a, w + offsetof(N, left) / 8, true, true);
    pointerSlot<N>(a, w + offsetof(N, right) / 8, true, true);
  }
  static constexpr bool checked = RepTraits<Rep<K>>::checked || RepTraits<Rep<V>>::checked;
  static bool check(const unsigned char* p) noexcept {
    return RepTraits<Rep<K>>::check(p + offsetof(N, key)) && RepTraits<Rep<V>>::check(p + offsetof(N, value));
  }
};

template <class K, class V, class O>
struct RepTraits<MapRep<K, V, O>> {
  static constexpr std::uint32_t fingerprint =
      detail::mix(detail::mix(detail::hashText("map"), RepTraits<Rep<K>>::fingerprint), RepTraits<Rep<V>>::fingerprint);
  static constexpr Word mask = 1;
  static constexpr void slots(std::array<Runtime::Slot, Runtime::maxElementWords>& a, unsigned w) {
    pointerSlot<MapNode<K, V, O>>(a, w, true, true);
  }
  static constexpr bool checked = false;
  static bool check(const unsigned char*) noexcept { return true; }
};

template <class K, class V, class O>
struct Codec<vorel::Data::Map::Internal::Map<K, V, O>> {
  using Source = vorel::Data::Map::Internal::Map<K, V, O>;
  using Rep = MapRep<K, V, O>;
  using Node = MapNode<K, V, O>;

  static void write(Writer& w, const Source& m, Rep& out) { out.p_ = node(w, m.node()); }
  [[nodiscard]] static Source read(const Rep& r) { return build(r.p_, 0); }
  static void check(const Rep& r, Checker& c) {
    detail::SearchTreeCheck<K, O, Node>(c, "an ordered map").walk(r.p_, 0, [&](const Node& n) {
      checkRep<K>(n.key, c);
      checkRep<V>(n.value, c);
    });
  }

private:
  static const Node* node(Writer& w, const typename Source::NodeType* n) {
    return w.node<Node>(n, [&](Node& copy) {
      copy.size = n->size;
      Codec<K>::write(w, n->key, copy.key);
      Codec<V>::write(w, n->value.force(), copy.value);
      copy.left.p_ = node(w, n->left.node());
      copy.right.p_ = node(w, n->right.node());
    });
  }
  static Source build(const Node* n, int depth) {
    if (!n) return Source();
    detail::checkDepth(depth);
    return Source(zelbase::makeRef<typename Source::NodeType>(n->size, fromCompact<K>(n->key),
                                                              zelbase::Lazy<V>(fromCompact<V>(n->value)),
                                                              build(n->left.p_, depth + 1), build(n->right.p_, depth + 1)));
  }
};

// --- Integer sets -------------------------------------------------------------------------

class IntSetRep;

// A trie node: a leaf (no children) holds a 64-aligned prefix and a bitmap, an inner node
// a prefix, a one-bit mask and two children. Prefix and word are unsigned, as in vorel.
struct IntSetNode;

class IntSetRep {
public:
  [[nodiscard]] const IntSetNode* node() const noexcept { return p_; }
  [[nodiscard]] bool empty() const noexcept { return !p_; }
  [[nodiscard]] inline bool member(std::int64_t x) const noexcept;
  [[nodiscard]] bool contains(std::int64_t x) const noexcept { return member(x); }
  [[nodiscard]] inline std::int64_t size() const;
  [[nodiscard]] const void* regionAddress() const noexcept { return p_ ? static_cast<const void*>(p_) : this; }

private:
  template <class, class>
  friend struct Codec;
  const IntSetNode* p_;
};

struct IntSetNode {
  std::uint64_t prefix;
  std::uint64_t word;
  IntSetRep left;
  IntSetRep right;
  [[nodiscard]] bool isTip() const noexcept { return left.node() == nullptr; }
};

inline bool IntSetRep::member(std::int64_t x) const noexcept {
  namespace I = vorel::Data::IntSet::Internal::detail;
  const std::uint64_t k = I::u(x);
  for (const IntSetNode* n = p_; n;) {
    if (n->isTip()) return n->prefix == I::prefixOfW(k) && (n->word & I::bitmapOfW(k)) != 0;
    if (I::nomatchW(k, n->prefix, n->word)) return false;
    n = I::zeroW(k, n->word) ? n->left.node() : n->right.node();
  }
  return false;
}

inline std::int64_t IntSetRep::size() const {
  std::int64_t total = 0;
  std::vector<const IntSetNode*> stack;
  if (p_) stack.push_back(p_);
  while (!stack.empty()) {
    const IntSetNode* n = stack.back();
    stack.pop_back();
    if (n->isTip()) {
      total += std::popcount(n->word);
    } else {
      stack.push_back(n->left.node());
      if (n->right.node()) stack.push_back(n->right.node());
    }
  }
  return total;
}

template <>
struct RepTraits<IntSetNode> {
  static constexpr std::uint32_t fingerprint = detail::hashText("intsetnode");
  static constexpr Word mask = (Word{1} << (offsetof(IntSetNode, left) / 8)) | (Word{1} << (offsetof(IntSetNode, right) / 8));
  static constexpr void slots(std::array<Runtime::Slot, Runtime::maxElementWords>& a, unsigned w) {
    pointerSlot<IntSetNode>(a, w + offsetof(IntSetNode, left) / 8, true, true);
    pointerSlot<IntSetNode>(a, w + offsetof(IntSetNode, right) / 8, true, true);
  }
  static constexpr bool checked = false;
  static bool check(const unsigned char*) noexcept { return true; }
};

template <>
struct RepTraits<IntSetRep> {
  static constexpr std::uint32_t fingerprint = detail::hashText("intset");
  static constexpr Word mask = 1;
  static constexpr void slots(std::array<Runtime::Slot, Runtime::maxElementWords>& a, unsigned w) {
    pointerSlot<IntSetNode>(a, w, true, true);
  }
  static constexpr bool checked = false;
  static bool check(const unsigned char*) noexcept { return true; }
};

namespace detail {

// Whether a trie node with prefix (or key) p lies under a Bin of prefix parent and one-bit
// mask m (0 at the root) on the given side: p has the parent's prefix above the mask bit,
// and the mask bit of the side.
[[nodiscard]] constexpr bool underMask(std::uint64_t p, std::uint64_t parent, std::uint64_t m, bool right) noexcept {
  if (m == 0) return true;
  const std::uint64_t above = ~(m | (m - 1));
  return (p & above) == parent && ((p & m) != 0) == right;
}
// Whether m is a Bin's mask below a parent mask pm (0 at the root) and p a prefix for it
// (no bit at or below the mask bit).
[[nodiscard]] constexpr bool binMask(std::uint64_t p, std::uint64_t m, std::uint64_t pm) noexcept {
  return m != 0 && (m & (m - 1)) == 0 && (pm == 0 || m < pm) && (p & (m | (m - 1))) == 0;
}

}  // namespace detail

template <>
struct Codec<vorel::Data::IntSet::Internal::IntSet> {
  using Source = vorel::Data::IntSet::Internal::IntSet;
  using SourceNode = vorel::Data::IntSet::Internal::NodeView;
  using Rep = IntSetRep;

  static void write(Writer& w, const Source& s, Rep& out) { out.p_ = node(w, s.node()); }
  [[nodiscard]] static Source read(const Rep& r) { return Source(build(r.p_, 0)); }

  // Every node lies under its parent's prefix and on the side of its mask bit; a Bin has a
  // mask of one bit below its parent's (and at least 64), a prefix with no bit at or below
  // it, and two children; a leaf has a 64-aligned prefix, a non-empty bitmap and no
  // children. Those places are disjoint, so no node can be met twice in one trie; a node
  // met again (shared with another set) had its subtree checked the first time.
  static void check(const Rep& r, Checker& c) {
    if (r.p_) checkNode(r.p_, c, 0, 0, false);
  }

private:
  static void checkNode(const IntSetNode* n, Checker& c, std::uint64_t parent, std::uint64_t pm, bool right) {
    if (!detail::underMask(n->prefix, parent, pm, right))
      Checker::refuse("an integer set: a node outside its parent's prefix");
    const bool first = c.firstVisit(n);
    if (n->isTip()) {
      if (n->right.node()) Checker::refuse("an integer set: an inner node without a left child");
      if ((n->prefix & 63) != 0 || n->word == 0) Checker::refuse("an integer set: a malformed leaf");
      return;
    }
    if (!n->right.node()) Checker::refuse("an integer set: an inner node without a right child");
    if (n->word < 64 || !detail::binMask(n->prefix, n->word, pm))
      Checker::refuse("an integer set: a malformed inner node");
    if (!first) return;
    checkNode(n->left.node(), c, n->prefix, n->word, false);
    checkNode(n->right.node(), c, n->prefix, n->word, true);
  }

  // A leaf is held in its parent (or in the set), so it is copied from there: its
  // address is that of its two words.
  static const IntSetNode* node(Writer& w, SourceNode n) {
    return w.node<IntSetNode>(n.address(), [&](IntSetNode& copy) {
      copy.prefix = n->prefix();
      copy.word = n->word();
      copy.left.p_ = n->isTip() ? nullptr : node(w, n->left().get());
      copy.right.p_ = n->isTip() ? nullptr : node(w, n->right().get());
    });
  }
  // A leaf has no children; an inner node has two.
  static vorel::Data::IntSet::Internal::NodeRef build(const IntSetNode* n, int depth) {
    if (!n) return nullptr;
    detail::checkDepth(depth);
    namespace I = vorel::Data::IntSet::Internal::detail;
    // A node of another shape than the trie's is refused rather than stored.
    if (n->isTip()) {
      if ((n->prefix & 63) != 0 || n->word == 0 || n->right.node())
        zelbase::raise("zel::Compact: an integer set node in the region is malformed");
      return I::mkTip(n->prefix, n->word);
    }
    const std::uint64_t m = n->word;
    if (!n->right.node() || m < 64 || !detail::binMask(n->prefix, m, 0))
      zelbase::raise("zel::Compact: an integer set node in the region is malformed");
    return I::mkBin(n->prefix, m, build(n->left.node(), depth + 1), build(n->right.node(), depth + 1));
  }
};

// --- Integer maps -------------------------------------------------------------------------

template <class V>
class IntMapRep;

// A trie node: a leaf (mask 0) holds a key and a value, an inner node a prefix, a one-bit
// mask and two children. Key, prefix and mask are unsigned, as in vorel.
template <class V>
struct IntMapNode {
  std::uint64_t key;  // the key of a leaf, the prefix of an inner node
  std::uint64_t mask;
  IntMapRep<V> left;
  IntMapRep<V> right;
  Optional<Rep<V>> value;  // only in a leaf
  [[nodiscard]] bool isTip() const noexcept { return mask == 0; }
};

// An integer map in a region, read in place.
template <class V>
class IntMapRep {
public:
  using Node = IntMapNode<V>;

  [[nodiscard]] const Node* node() const noexcept { return p_; }
  [[nodiscard]] bool empty() const noexcept { return !p_; }
  // The value stored under k, in place, or null.
  [[nodiscard]] const Rep<V>* lookup(std::int64_t k) const noexcept {
    namespace I = vorel::Data::IntSet::Internal::detail;
    const std::uint64_t w = I::u(k);
    for (const Node* n = p_; n;) {
      if (n->isTip()) return n->key == w ? &*n->value : nullptr;
      if (I::nomatchW(w, n->key, n->mask)) return nullptr;
      n = I::zeroW(w, n->mask) ? n->left.p_ : n->right.p_;
    }
    return nullptr;
  }
  [[nodiscard]] bool member(std::int64_t k) const noexcept { return lookup(k) != nullptr; }
  [[nodiscard]] bool contains(std::int64_t k) const noexcept { return lookup(k) != nullptr; }
  // The number of entries (a walk: the count is not stored).
  [[nodiscard]] std::int64_t size() const {
    std::int64_t total = 0;
    std::vector<const Node*> stack;
    if (p_) stack.push_back(p_);
    while (!stack.empty()) {
      const Node* n = stack.back();
      stack.pop_back();
      if (n->isTip()) {
        ++total;
      } else {
        stack.push_back(n->left.p_);
        stack.push_back(n->right.p_);
      }
    }
    return total;
  }
  [[nodiscard]] const void* regionAddress() const noexcept { return p_ ? static_cast<const void*>(p_) : this; }

private:
  template <class, class>
  friend struct Codec;
  const Node* p_;
};

template <class V>
struct RepTraits<IntMapNode<V>> {
  using N = IntMapNode<V>;
  static constexpr std::uint32_t fingerprint = detail::mix(detail::hashText("intmapnode"), RepTraits<Rep<V>>::fingerprint);
  static constexpr Word mask = (Word{1} << (offsetof(N, left) / 8)) | (Word{1} << (offsetof(N, right) / 8)) |
                               (Word{1} << (offsetof(N, value) / 8));
  static constexpr void slots(std::array<Runtime::Slot, Runtime::maxElementWords>& a, unsigned w) {
    pointerSlot<N>(a, w + offsetof(N, left) / 8, true, true);
    pointerSlot<N>(a, w + offsetof(N, right) / 8, true, true);
    RepTraits<Optional<Rep<V>>>::slots(a, w + offsetof(N, value) / 8);
  }
  static constexpr bool checked = false;
  static bool check(const unsigned char*) noexcept { return true; }
};

template <class V>
struct RepTraits<IntMapRep<V>> {
  static constexpr std::uint32_t fingerprint = detail::mix(detail::hashText("intmap"), RepTraits<Rep<V>>::fingerprint);
  static constexpr Word mask = 1;
  static constexpr void slots(std::array<Runtime::Slot, Runtime::maxElementWords>& a, unsigned w) {
    pointerSlot<IntMapNode<V>>(a, w, true, true);
  }
  static constexpr bool checked = false;
  static bool check(const unsigned char*) noexcept { return true; }
};

template <class V>
struct Codec<vorel::Data::IntMap::Internal::IntMap<V>> {
  using Source = vorel::Data::IntMap::Internal::IntMap<V>;
  using Rep = IntMapRep<V>;
  using Node = IntMapNode<V>;

  static void write(Writer& w, const Source& m, Rep& out) { out.p_ = node(w, m.node()); }
  [[nodiscard]] static Source read(const Rep& r) { return build(r.p_); }

  // As for integer sets: every node under its parent's prefix on the side of its mask bit;
  // an inner node with a mask of one bit below its parent's, a prefix with no bit at or
  // below it, two children and no value; a leaf with a value and no children.
  static void check(const Rep& r, Checker& c) {
    if (r.p_) checkNode(r.p_, c, 0, 0, false);
  }

private:
  static void checkNode(const Node* n, Checker& c, std::uint64_t parent, std::uint64_t pm, bool right) {
    if (!detail::underMask(n->key, parent, pm, right)) Checker::refuse("an integer map: a node outside its parent's prefix");
    const bool first = c.firstVisit(n);
    if (n->isTip()) {
      if (n->left.p_ || n->right.p_ || !n->value) Checker::refuse("an integer map: a malformed leaf");
      if (first) checkRep<V>(*n->value, c);
      return;
    }
    if (!n->left.p_ || !n->right.p_ || n->value || !detail::binMask(n->key, n->mask, pm))
      Checker::refuse("an integer map: a malformed inner node");
    if (!first) return;
    checkNode(n->left.p_, c, n->key, n->mask, false);
    checkNode(n->right.p_, c, n->key, n->mask, true);
  }

  static const Node* node(Writer& w, typename Source::NodeType n) {
    return w.node<Node>(n.get(), [&](Node& copy) {
      copy.key = n->key();
      copy.mask = n->mask();
      if (n->isTip()) {
        zel::Compact::Rep<V> v{};
        Codec<V>::write(w, n->value().force(), v);
        copy.value.p_ = w.place(&v, 1);
      } else {
        copy.left.p_ = node(w, n->left().node());
        copy.right.p_ = node(w, n->right().node());
      }
    });
  }
  // The trie's height is at most 64: the masks fall along every path.
  static Source build(const Node* n) {
    namespace I = vorel::Data::IntMap::Internal::detail;
    if (!n) return Source();
    if (n->isTip()) {
      if (!n->value) zelbase::raise("zel::Compact: an integer map node in the region is malformed");
      return I::tip<V>(n->key, zelbase::Lazy<V>(fromCompact<V>(*n->value)));
    }
    if (!n->left.p_ || !n->right.p_ || !detail::binMask(n->key, n->mask, 0))
      zelbase::raise("zel::Compact: an integer map node in the region is malformed");
    Source l = build(n->left.p_);
    return I::binN<V>(n->key, n->mask, std::move(l), build(n->right.p_));
  }
};

// --- Read-back types of the container forms ----------------------------------------------

template <class T, class O>
struct ValueOfRep<SetRep<T, O>> {
  using type = vorel::Data::Set::Internal::Set<T, O>;
};
template <class K, class V, class O>
struct ValueOfRep<MapRep<K, V, O>> {
  using type = vorel::Data::Map::Internal::Map<K, V, O>;
};
template <>
struct ValueOfRep<IntSetRep> {
  using type = vorel::Data::IntSet::Internal::IntSet;
};
template <class V>
struct ValueOfRep<IntMapRep<V>> {
  using type = vorel::Data::IntMap::Internal::IntMap<V>;
};

// --- Sequences ----------------------------------------------------------------------------

// A sequence is stored as the vector of its elements (forced when stored): read in place
// with constant-time indexing, and rebuilt as a balanced finger tree when copied out. No
// cached size or tree shape is stored, so none can be wrong in imported bytes.
template <class T>
struct Codec<vorel::Data::Sequence::Internal::Seq<T>> {
  using Source = vorel::Data::Sequence::Internal::Seq<T>;
  using Rep = Vector<zel::Compact::Rep<T>>;
  using E = zel::Compact::Rep<T>;

  static void write(Writer& w, const Source& s, Rep& out) {
    auto tmp = std::make_unique<E[]>(static_cast<std::size_t>(s.size()));
    std::size_t i = 0;
    for (const T& x : s) Codec<T>::write(w, x, tmp[i++]);
    out.p_ = w.place(tmp.get(), i);
  }
  [[nodiscard]] static Source read(const Rep& r) {
    std::vector<T> xs;
    xs.reserve(r.size());
    for (const E& e : r) xs.push_back(Codec<T>::read(e));
    return vorel::Data::Sequence::Internal::fromList(xs);
  }
  static void check(const Rep& r, Checker& c) requires Checked<T> {
    for (const E& e : r) checkRep<T>(e, c);
  }
};

}  // namespace zel::Compact
