#pragma once
// Compact-region support for vorel's ordered sets, ordered maps and integer sets. This
// header is all of it: a program that includes it links vorel itself, and zel-compact does
// not depend on vorel.
//
// A container keeps its tree in a region: one node object per tree node, with the same
// sizes, prefixes and shape, so lookups walk the copy in place. Map values are forced
// when stored. With sharing kept, a node met twice is copied once.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "zelbase/Ord.hpp"
#include "zelbase/Ref.hpp"
#include "zel-compact/Zel/Compact/Types.hpp"
#include "vorel/Data/IntSet/Internal.hpp"
#include "vorel/Data/Map/Internal.hpp"
#include "vorel/Data/Set/Internal.hpp"
#include "vorel/Utils/Containers/Internal/InorderWalk.hpp"

namespace zel::Compact {

namespace detail {

// Three-way comparison of a key with the region form of a stored key, by the container's
// ordering: directly where the region form is the value itself, through the form's own
// comparison with the key under the default ordering, and on a copied-out key otherwise.
template <class T, class O>
[[nodiscard]] int compareKey(const T& x, const Rep<T>& stored) {
  auto sign = [](zelbase::Ordering o) { return o == zelbase::LT ? -1 : o == zelbase::GT ? 1 : 0; };
  if constexpr (std::is_same_v<Rep<T>, T>) {
    return sign(O::compare(x, stored));
  } else if constexpr (std::is_same_v<O, zelbase::Ord<T>> && requires { stored <=> x; }) {
    const auto c = stored <=> x;
    return c < 0 ? 1 : c > 0 ? -1 : 0;
  } else {
    return sign(O::compare(x, fromCompact<T>(stored)));
  }
}

// Copying a tree out of a region recurses along its height. A balanced tree of any size
// that fits a machine is far lower than this; imported bytes may describe a deeper one,
// which is refused rather than allowed to exhaust the stack.
inline constexpr int maxTreeDepth = 256;
inline void checkDepth(int depth) {
  if (depth > maxTreeDepth) zelbase::raise("zel::Compact: a tree in the region is too deep to be balanced");
}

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

template <>
struct Codec<vorel::Data::IntSet::Internal::IntSet> {
  using Source = vorel::Data::IntSet::Internal::IntSet;
  using SourceNode = vorel::Data::IntSet::Internal::Node;
  using Rep = IntSetRep;

  static void write(Writer& w, const Source& s, Rep& out) { out.p_ = node(w, s.node()); }
  [[nodiscard]] static Source read(const Rep& r) { return Source(build(r.p_, 0)); }

private:
  static const IntSetNode* node(Writer& w, const SourceNode* n) {
    return w.node<IntSetNode>(n, [&](IntSetNode& copy) {
      copy.prefix = n->prefix();
      copy.word = n->word();
      copy.left.p_ = n->isTip() ? nullptr : node(w, n->left().get());
      copy.right.p_ = n->isTip() ? nullptr : node(w, n->right().get());
    });
  }
  // A leaf has no children; an inner node has two (a missing one is an empty leaf).
  static vorel::Data::IntSet::Internal::NodeRef build(const IntSetNode* n, int depth) {
    if (!n) return nullptr;
    detail::checkDepth(depth);
    namespace I = vorel::Data::IntSet::Internal::detail;
    // A node of another shape than the trie's is refused rather than stored.
    if (n->isTip()) {
      if ((n->prefix & 63) != 0) zelbase::raise("zel::Compact: an integer set node in the region is malformed");
      return I::mkTip(n->prefix, n->word);
    }
    auto r = build(n->right.node(), depth + 1);
    if (!r) r = I::mkTip(0, 0);
    const std::uint64_t m = n->word;
    if (m < 64 || (m & (m - 1)) != 0 || (n->prefix & (m | (m - 1))) != 0) zelbase::raise("zel::Compact: an integer set node in the region is malformed");
    return I::mkBin(n->prefix, m, build(n->left.node(), depth + 1), std::move(r));
  }
};

}  // namespace zel::Compact
