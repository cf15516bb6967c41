#pragma once
// Part of the module vorel::Data::Map::Internal (included by Internal.hpp): lookups by key,
// the neighbour searches (lookupLT, lookupGE ...), the least and greatest entries, and the
// lookups that hand out the value forced.
//
// A lookup reads the nodes it passes and builds nothing; the value cells are handed out as
// stored (Found holds a count on the node that keeps the cell alive, or a copy of a ready
// plain value), or forced.
//
// Recursion: none; every search is a loop of one comparison per level.

#include <cstdint>
#include <new>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "zelbase/Error.hpp"
#include "zelbase/Lazy.hpp"
#include "zelbase/Ref.hpp"
#include "zelbase/SameObject.hpp"
#include "vorel/Utils/Containers/Internal/KeySearch.hpp"
#include "vorel/Utils/Containers/Internal/Raising.hpp"
#include "vorel/Data/Map/Internal/Tree.hpp"

namespace vorel::Data::Map::Internal {

// ---------------------------------------------------------------------------------------
// Lookups and neighbours

namespace detail {

// A value that a lookup may hand out as a copy instead of a reference into its node: a
// small trivially copyable value compared by its bits, so a copy is the very same object
// (zelbase::sameObject) as the stored one.
template <class V>
inline constexpr bool plainValue =
    std::is_trivially_copyable_v<V> && sizeof(V) <= 2 * sizeof(void*) &&
    (std::has_unique_object_representations_v<V> || std::is_floating_point_v<V>)&&!zelbase::detail::HasSameMember<V> && !zelbase::detail::HasSameObjectMember<V>;

}  // namespace detail

// The stored value cell at k, or nothing; reads like a std::optional<zelbase::Lazy<V>> (a
// truth test, *, ->, value(), value_or, comparison with std::nullopt) and converts to one
// (a copy). A deferred cell, or a cell of any value that is not plain, is held with a count
// on its node (the value is not copied), so it lives as long as this handle. A ready cell
// of a plain value (detail::plainValue: a number, a pointer ...) is copied into the handle
// instead, so the lookup takes no count and writes nothing to the map's memory. A copy
// holds the cell as the original does; a move hands it over and leaves the source empty.
template <class K, class V, class O>
class Found {
  static constexpr bool copies = detail::plainValue<V>;
  using NodeRef = zelbase::Ref<const Node<K, V, O>>;

public:
  using value_type = zelbase::Lazy<V>;

  Found() noexcept {}
  Found(std::nullopt_t) noexcept {}
  // The cell of n, held through n or copied (see above).
  explicit Found(const Node<K, V, O>& n) noexcept {
    if constexpr (copies) {
      if (n.value.isReady()) {
        ::new (static_cast<void*>(&copy_)) value_type(n.value);
        v_ = &copy_;
        return;
      }
    }
    node_ = NodeRef(&n);
    v_ = &n.value;
  }
  Found(const Found& o) noexcept : node_(o.node_) { adopt(o); }
  Found(Found&& o) noexcept : node_(std::move(o.node_)) {
    adopt(o);
    o.v_ = nullptr;
  }
  Found& operator=(const Found& o) noexcept {
    if (this != &o) {
      node_ = o.node_;
      adopt(o);
    }
    return *this;
  }
  Found& operator=(Found&& o) noexcept {
    if (this != &o) {
      node_ = std::move(o.node_);
      adopt(o);
      o.v_ = nullptr;
    }
    return *this;
  }
  // A copied cell holds a trivially destructible value: nothing to destroy.
  ~Found() {}

  [[nodiscard]] bool has_value() const noexcept { return v_ != nullptr; }
  explicit operator bool() const noexcept { return v_ != nullptr; }
  // Only when a cell was found.
  [[nodiscard]] const value_type& operator*() const noexcept { return *v_; }
  const value_type* operator->() const noexcept { return v_; }
  [[nodiscard]] const value_type& value() const {
    if (!v_) throw std::bad_optional_access();
    return *v_;
  }
  template <class U>
  [[nodiscard]] value_type value_or(U&& other) const {
    return v_ ? *v_ : static_cast<value_type>(std::forward<U>(other));
  }
  operator std::optional<value_type>() const { return v_ ? std::optional<value_type>(*v_) : std::nullopt; }

  [[nodiscard]] friend bool operator==(const Found& f, std::nullopt_t) noexcept { return f.v_ == nullptr; }

private:
  // Points at o's cell: its node's (held through node_) or a copy of its own.
  void adopt(const Found& o) noexcept {
    if (o.v_ == &o.copy_) {
      ::new (static_cast<void*>(&copy_)) value_type(o.copy_);
      v_ = &copy_;
    } else {
      v_ = o.v_;
    }
  }

  NodeRef node_;
  const value_type* v_ = nullptr;
  // A copied ready cell (trivially destructible: a plain value); unused otherwise.
  union {
    value_type copy_;
  };
};

namespace detail {

// The node holding k, or null: one comparison per level, the child taken by a select.
template <class K, class V, class O>
[[nodiscard]] inline const Node<K, V, O>* findNode(const K& k, const Node<K, V, O>* n) {
  namespace KS = ::vorel::Utils::Containers::Internal::KeySearch;
  while (n) {
    if constexpr (KS::integerKey<O, K>) {
      // Both children are read before the equality exit (see stepPast).
      const Node<K, V, O>* l = n->left.node();
      const Node<K, V, O>* r = n->right.node();
      const K nk = n->key;
      if (k == nk) return n;
      n = KS::stepPast(k, nk, l, r);
    } else {
      const int c = KS::sign<O>(k, n->key);
      if (c == 0) return n;
      n = KS::pick(c, n->left.node(), n->right.node());
    }
  }
  return nullptr;
}

}  // namespace detail

// The value cell at k, not forced, or nothing: a Found, read like a
// std::optional<zelbase::Lazy<V>>.
template <class K, class V, class O>
[[nodiscard]] Found<K, V, O> lookup(const std::type_identity_t<K>& k, const Map<K, V, O>& m) {
  const Node<K, V, O>* n = detail::findNode<K, V, O>(k, m.node());
  if (!n) return std::nullopt;
  return Found<K, V, O>(*n);
}

// `!?`: lookup with the arguments swapped.
template <class K, class V, class O>
[[nodiscard]] Found<K, V, O> lookupQ(const Map<K, V, O>& m, const std::type_identity_t<K>& k) {
  return lookup(k, m);
}

template <class K, class V, class O>
[[nodiscard]] bool member(const std::type_identity_t<K>& k, const Map<K, V, O>& m) {
  return detail::findNode<K, V, O>(k, m.node()) != nullptr;
}

template <class K, class V, class O>
[[nodiscard]] bool notMember(const std::type_identity_t<K>& k, const Map<K, V, O>& m) {
  return !member(k, m);
}

namespace detail {
inline constexpr const char* missingKeyMessage = "Map.!: given key is not an element in the map";
}  // namespace detail

// The value at k, evaluated; "Map.!: given key is not an element in the map" when absent
// (the key's text form, where it has one, as the error's detail()).
template <class K, class V, class O>
[[nodiscard]] V find(const std::type_identity_t<K>& k, const Map<K, V, O>& m,
                     zelbase::SourceLocation where = zelbase::SourceLocation::current()) {
  if (const Node<K, V, O>* n = detail::findNode<K, V, O>(k, m.node())) return n->value.force();
  ::vorel::Utils::Containers::Internal::Raising::missing(detail::missingKeyMessage, k, where);
}

template <class K, class V, class O>
  requires(zelbase::OrderingPolicy<O, K>)
const V& Map<K, V, O>::at(const K& k, zelbase::SourceLocation where) const {
  if (const NodeType* n = detail::findNode<K, V, O>(k, n_.get())) return n->value.force();
  ::vorel::Utils::Containers::Internal::Raising::missing(detail::missingKeyMessage, k, where);
}

// `!`: find with the arguments swapped.
template <class K, class V, class O>
[[nodiscard]] V index(const Map<K, V, O>& m, const std::type_identity_t<K>& k,
                      zelbase::SourceLocation where = zelbase::SourceLocation::current()) {
  return find(k, m, where);
}

// The stored value at k, evaluated, or the default (evaluated only when k is absent).
template <class K, class V, class O>
[[nodiscard]] V findWithDefault(const std::type_identity_t<zelbase::Lazy<V>>& def, const std::type_identity_t<K>& k,
                                const Map<K, V, O>& m) {
  if (const Node<K, V, O>* n = detail::findNode<K, V, O>(k, m.node())) return n->value.force();
  return def.force();
}

template <class K, class V>
using Entry = std::pair<K, zelbase::Lazy<V>>;

namespace detail {

// The neighbour searches take one comparison per level and choose both the next node and
// the best candidate so far by selects. Each gives the node of the entry found, or null.
template <class K, class V, class O>
[[nodiscard]] const Node<K, V, O>* nodeLT(const K& k, const Node<K, V, O>* n) {
  namespace KS = ::vorel::Utils::Containers::Internal::KeySearch;
  const Node<K, V, O>* best = nullptr;
  while (n) {
    const bool left = zelbase::PolicyFor<O, K>::le(k, n->key);
    best = KS::pickIf(left, best, n);
    n = KS::pickIf(left, n->left.node(), n->right.node());
  }
  return best;
}

template <class K, class V, class O>
[[nodiscard]] const Node<K, V, O>* nodeGT(const K& k, const Node<K, V, O>* n) {
  namespace KS = ::vorel::Utils::Containers::Internal::KeySearch;
  const Node<K, V, O>* best = nullptr;
  while (n) {
    const bool left = zelbase::PolicyFor<O, K>::lt(k, n->key);
    best = KS::pickIf(left, n, best);
    n = KS::pickIf(left, n->left.node(), n->right.node());
  }
  return best;
}

template <class K, class V, class O>
[[nodiscard]] const Node<K, V, O>* nodeLE(const K& k, const Node<K, V, O>* n) {
  namespace KS = ::vorel::Utils::Containers::Internal::KeySearch;
  const Node<K, V, O>* best = nullptr;
  while (n) {
    const int c = KS::sign<O>(k, n->key);
    if (c == 0) return n;
    best = KS::pick(c, best, n);
    n = KS::pick(c, n->left.node(), n->right.node());
  }
  return best;
}

template <class K, class V, class O>
[[nodiscard]] const Node<K, V, O>* nodeGE(const K& k, const Node<K, V, O>* n) {
  namespace KS = ::vorel::Utils::Containers::Internal::KeySearch;
  const Node<K, V, O>* best = nullptr;
  while (n) {
    const int c = KS::sign<O>(k, n->key);
    if (c == 0) return n;
    best = KS::pick(c, n, best);
    n = KS::pick(c, n->left.node(), n->right.node());
  }
  return best;
}

// The leftmost (rightmost) node below n, or null for the empty map.
template <bool Max, class K, class V, class O>
[[nodiscard]] const Node<K, V, O>* extremeNode(const Node<K, V, O>* n) noexcept {
  if (!n) return nullptr;
  while (const Node<K, V, O>* c = Max ? n->right.node() : n->left.node()) n = c;
  return n;
}

template <class K, class V, class O>
[[nodiscard]] std::optional<Entry<K, V>> entryOf(const Node<K, V, O>* n) {
  if (!n) return std::nullopt;
  return Entry<K, V>(n->key, n->value);
}

}  // namespace detail

// The entry with the greatest key less than k (its value cell not forced), or nothing.
template <class K, class V, class O>
[[nodiscard]] std::optional<Entry<K, V>> lookupLT(const std::type_identity_t<K>& k, const Map<K, V, O>& m) {
  return detail::entryOf(detail::nodeLT<K, V, O>(k, m.node()));
}

// The entry with the least key greater than k (its value cell not forced), or nothing.
template <class K, class V, class O>
[[nodiscard]] std::optional<Entry<K, V>> lookupGT(const std::type_identity_t<K>& k, const Map<K, V, O>& m) {
  return detail::entryOf(detail::nodeGT<K, V, O>(k, m.node()));
}

// The entry with the greatest key at most k (its value cell not forced), or nothing.
template <class K, class V, class O>
[[nodiscard]] std::optional<Entry<K, V>> lookupLE(const std::type_identity_t<K>& k, const Map<K, V, O>& m) {
  return detail::entryOf(detail::nodeLE<K, V, O>(k, m.node()));
}

// The entry with the least key at least k (its value cell not forced), or nothing.
template <class K, class V, class O>
[[nodiscard]] std::optional<Entry<K, V>> lookupGE(const std::type_identity_t<K>& k, const Map<K, V, O>& m) {
  return detail::entryOf(detail::nodeGE<K, V, O>(k, m.node()));
}

template <class K, class V, class O>
[[nodiscard]] Entry<K, V> lookupMinSure(const K& k, const zelbase::Lazy<V>& x, const Map<K, V, O>& m) {
  const K* bk = &k;
  const zelbase::Lazy<V>* bx = &x;
  for (const Node<K, V, O>* n = m.node(); n; n = n->left.node()) {
    bk = &n->key;
    bx = &n->value;
  }
  return Entry<K, V>(*bk, *bx);
}

template <class K, class V, class O>
[[nodiscard]] Entry<K, V> lookupMaxSure(const K& k, const zelbase::Lazy<V>& x, const Map<K, V, O>& m) {
  const K* bk = &k;
  const zelbase::Lazy<V>* bx = &x;
  for (const Node<K, V, O>* n = m.node(); n; n = n->right.node()) {
    bk = &n->key;
    bx = &n->value;
  }
  return Entry<K, V>(*bk, *bx);
}

// The entry with the least key (its value cell not forced), or nothing for the empty map.
template <class K, class V, class O>
[[nodiscard]] std::optional<Entry<K, V>> lookupMin(const Map<K, V, O>& m) {
  if (m.isTip()) return std::nullopt;
  return lookupMinSure(m.key(), m.value(), m.left());
}

// The entry with the greatest key (its value cell not forced), or nothing for the empty map.
template <class K, class V, class O>
[[nodiscard]] std::optional<Entry<K, V>> lookupMax(const Map<K, V, O>& m) {
  if (m.isTip()) return std::nullopt;
  return lookupMaxSure(m.key(), m.value(), m.right());
}

template <class K, class V, class O>
[[nodiscard]] Entry<K, V> findMin(const Map<K, V, O>& m, zelbase::SourceLocation where = zelbase::SourceLocation::current()) {
  if (m.isTip()) zelbase::raise("Map.findMin: empty map has no minimal element", where);
  return lookupMinSure(m.key(), m.value(), m.left());
}

template <class K, class V, class O>
[[nodiscard]] Entry<K, V> findMax(const Map<K, V, O>& m, zelbase::SourceLocation where = zelbase::SourceLocation::current()) {
  if (m.isTip()) zelbase::raise("Map.findMax: empty map has no maximal element", where);
  return lookupMaxSure(m.key(), m.value(), m.right());
}

// ---------------------------------------------------------------------------------------
// Lookups with the value forced
//
// The lookups above hand out the stored value cell (a zelbase::Lazy<V>) without evaluating
// it. Each has a twin named with the suffix `Forced` that evaluates the value (an error
// raised by its evaluation passes through) and hands out a reference to it: lookupForced
// gives a FoundForced, which reads like a std::optional<V>; the neighbour and end queries
// give a FoundEntry, which reads like a std::optional<EntryRef<K, V>> (the key and the
// value, as iteration yields them). Both hold a count on the node of the entry, so the
// references stay valid as long as the result, whatever becomes of the map; nothing is
// copied. Both convert to a std::optional of the owned value or pair.

template <class K, class V, class O>
using FoundForced = zelbase::Held<V, const Node<K, V, O>>;

template <class K, class V, class O>
using FoundEntry = zelbase::HeldEntry<EntryRef<K, V>, const Node<K, V, O>>;

namespace detail {

template <class K, class V, class O>
[[nodiscard]] FoundEntry<K, V, O> forcedEntryOf(const Node<K, V, O>* n) {
  if (!n) return std::nullopt;
  const V& v = n->value.force();
  return FoundEntry<K, V, O>(zelbase::Ref<const Node<K, V, O>>(n), EntryRef<K, V>(n->key, v));
}

}  // namespace detail

// The value at k, forced, or nothing (as lookup; find raises instead).
template <class K, class V, class O>
[[nodiscard]] FoundForced<K, V, O> lookupForced(const std::type_identity_t<K>& k, const Map<K, V, O>& m) {
  const Node<K, V, O>* n = detail::findNode<K, V, O>(k, m.node());
  if (!n) return std::nullopt;
  const V& v = n->value.force();
  return FoundForced<K, V, O>(zelbase::Ref<const Node<K, V, O>>(n), v);
}

template <class K, class V, class O>
[[nodiscard]] FoundEntry<K, V, O> lookupLTForced(const std::type_identity_t<K>& k, const Map<K, V, O>& m) {
  return detail::forcedEntryOf(detail::nodeLT<K, V, O>(k, m.node()));
}

template <class K, class V, class O>
[[nodiscard]] FoundEntry<K, V, O> lookupGTForced(const std::type_identity_t<K>& k, const Map<K, V, O>& m) {
  return detail::forcedEntryOf(detail::nodeGT<K, V, O>(k, m.node()));
}

template <class K, class V, class O>
[[nodiscard]] FoundEntry<K, V, O> lookupLEForced(const std::type_identity_t<K>& k, const Map<K, V, O>& m) {
  return detail::forcedEntryOf(detail::nodeLE<K, V, O>(k, m.node()));
}

template <class K, class V, class O>
[[nodiscard]] FoundEntry<K, V, O> lookupGEForced(const std::type_identity_t<K>& k, const Map<K, V, O>& m) {
  return detail::forcedEntryOf(detail::nodeGE<K, V, O>(k, m.node()));
}

template <class K, class V, class O>
[[nodiscard]] FoundEntry<K, V, O> lookupMinForced(const Map<K, V, O>& m) {
  return detail::forcedEntryOf(detail::extremeNode<false>(m.node()));
}

template <class K, class V, class O>
[[nodiscard]] FoundEntry<K, V, O> lookupMaxForced(const Map<K, V, O>& m) {
  return detail::forcedEntryOf(detail::extremeNode<true>(m.node()));
}

// The root's left subtree, a one-entry map of the root's entry, and its right subtree;
// the empty list for the empty map.
template <class K, class V, class O>
[[nodiscard]] std::vector<Map<K, V, O>> splitRoot(const Map<K, V, O>& m) {
  if (m.isTip()) return {};
  return {m.left(), detail::leaf<K, V, O>(m.key(), m.value()), m.right()};
}

}  // namespace vorel::Data::Map::Internal
