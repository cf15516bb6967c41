/*
 * Finds, reads and edits entries by rank in key order using each node's stored subtree size: at a
 * node whose left subtree holds sl entries, rank i lies to the left when i < sl, is the node
 * itself when i == sl, and is rank i - sl - 1 of the right subtree otherwise. The public functions
 * check or clamp the index first, then call a recursive helper in detail that rebuilds the nodes
 * along its one path with balanceL, balanceR, glue, link or insertMin and reuses the subtrees off
 * it. lookupIndex and findIndex go the other way, adding up left sizes during a key search to get
 * a rank.
 */
#pragma once
// Part of the module vorel::Data::Map::Internal (included by Internal.hpp): access by
// position in key order (0 is the least key): lookupIndex, elemAt, updateAt, deleteAt,
// take, drop and splitAt.
//
// Positions are found from the stored subtree sizes; nothing is compared but in the
// searches by key.
//
// Recursion: the updates and splits descend one path, at most the tree height.

#include <cstdint>
#include <optional>
#include <utility>

#include "zelbase/Error.hpp"
#include "vorel/Data/Map/Internal/Tree.hpp"
#include "vorel/Data/Map/Internal/Lookup.hpp"
#include "vorel/Data/Map/Internal/Update.hpp"
#include "vorel/Utils/Containers/Internal/Raising.hpp"

namespace vorel::Data::Map::Internal {

// ---------------------------------------------------------------------------------------
// Positions

namespace detail {
// Raises message for a position outside the map, with the index and the map's size.
template <class K, class V, class O>
void checkIndex(const char* message, std::int64_t i, const Map<K, V, O>& m, zelbase::SourceLocation where) {
  // Negative ranks and ranks at or past the size are rejected, so an empty map rejects every
  // index.
  if (i < 0 || i >= m.size()) [[unlikely]]
    ::vorel::Utils::Containers::Internal::Raising::badIndex(message, i, m.size(), where);
}
}  // namespace detail

template <class K, class V, class O>
[[nodiscard]] std::optional<std::int64_t> lookupIndex(const std::type_identity_t<K>& k, const Map<K, V, O>& m) {
  std::int64_t idx = 0;
  for (const Node<K, V, O>* n = m.node(); n;) {
    switch (zelbase::PolicyFor<O, K>::compare(k, n->key)) {
      case zelbase::Ordering::LT: n = n->left.node(); break;
      case zelbase::Ordering::GT:
        // Going right passes the whole left subtree and the node itself; e.g. a left size of 3
        // adds 4 to the rank.
        idx += n->left.size() + 1;
        n = n->right.node();
        break;
      // The rank is the entries passed so far plus the found node's left subtree.
      case zelbase::Ordering::EQ: return idx + n->left.size();
    }
  }
  return std::nullopt;
}

// Walks the same way as lookupIndex, but raises when the key is absent instead of giving nullopt.
template <class K, class V, class O>
[[nodiscard]] std::int64_t findIndex(const std::type_identity_t<K>& k, const Map<K, V, O>& m,
                                     zelbase::SourceLocation where = zelbase::SourceLocation::current()) {
  std::int64_t idx = 0;
  for (const Node<K, V, O>* n = m.node(); n;) {
    switch (zelbase::PolicyFor<O, K>::compare(k, n->key)) {
      case zelbase::Ordering::LT: n = n->left.node(); break;
      case zelbase::Ordering::GT:
        idx += n->left.size() + 1;
        n = n->right.node();
        break;
      case zelbase::Ordering::EQ: return idx + n->left.size();
    }
  }
  ::vorel::Utils::Containers::Internal::Raising::missing("Map.findIndex: element is not in the map", k, where);
}

template <class K, class V, class O>
[[nodiscard]] Entry<K, V> elemAt(std::int64_t i, const Map<K, V, O>& m,
                                 zelbase::SourceLocation where = zelbase::SourceLocation::current()) {
  detail::checkIndex("Map.elemAt: index out of range", i, m, where);
  for (const Node<K, V, O>* n = m.node(); n;) {
    const std::int64_t sl = n->left.size();
    if (i < sl) {
      n = n->left.node();
    } else if (i == sl) {
      return Entry<K, V>(n->key, n->value);
    } else {
      // Example: i = 5 at a node with sl = 3 continues in the right subtree as i = 1.
      i = i - sl - 1;
      n = n->right.node();
    }
  }
  // Reached only if the walk leaves the tree, which the checked index and the stored sizes rule
  // out.
  zelbase::raise("Map.elemAt: index out of range", where);
}

namespace detail {

template <class K, class V, class O, class F>
Map<K, V, O> updateAtGo(F& f, std::int64_t i, const Map<K, V, O>& t, const zelbase::SourceLocation& where) {
  if (t.isTip()) zelbase::raise("Map.updateAt: index out of range", where);
  const std::int64_t sl = t.left().size();
  // The rebuilt left child may have lost its node, so balanceR restores balance against the now
  // heavier right side.
  if (i < sl) return balanceR(t.key(), t.value(), updateAtGo(f, i, t.left(), where), t.right());
  if (i > sl) return balanceL(t.key(), t.value(), t.left(), updateAtGo(f, i - sl - 1, t.right(), where));
  // A result with no value removes the entry by glueing its children; a value keeps the key and
  // size and replaces only the cell.
  std::optional<zelbase::Lazy<V>> r = toOptCell<V>(f(t.key(), arg<F>(t.value())));
  if (!r) return glue(t.left(), t.right());
  return makeBin(t.size(), t.key(), std::move(*r), t.left(), t.right());
}

template <class K, class V, class O>
Map<K, V, O> deleteAtGo(std::int64_t i, const Map<K, V, O>& t, const zelbase::SourceLocation& where) {
  if (t.isTip()) zelbase::raise("Map.deleteAt: index out of range", where);
  const std::int64_t sl = t.left().size();
  if (i < sl) return balanceR(t.key(), t.value(), deleteAtGo(i, t.left(), where), t.right());
  if (i > sl) return balanceL(t.key(), t.value(), t.left(), deleteAtGo(i - sl - 1, t.right(), where));
  return glue(t.left(), t.right());
}

template <class K, class V, class O>
Map<K, V, O> takeGo(std::int64_t n, const Map<K, V, O>& t) {
  // Taking zero or a negative count, or from an empty subtree, gives the empty map.
  if (n <= 0 || t.isTip()) return Map<K, V, O>();
  const std::int64_t sl = t.left().size();
  if (n < sl) return takeGo(n, t.left());
  // Taking exactly the left subtree's entries returns that subtree itself, shared.
  if (n == sl) return t.left();
  if (t.left().isTip()) return insertMin(t.key(), t.value(), takeGo(n - 1, t.right()));
  // Example: sl = 2 and n = 4 keep the left subtree and the node, and take 1 more from the right;
  // link rebalances unequal heights.
  return link(t.key(), t.value(), t.left(), takeGo(n - sl - 1, t.right()));
}

template <class K, class V, class O>
Map<K, V, O> dropGo(std::int64_t n, const Map<K, V, O>& t) {
  // Dropping nothing returns the subtree itself rather than a copy.
  if (n <= 0) return t;
  if (t.isTip()) return t;
  const std::int64_t sl = t.left().size();
  if (n < sl) return link(t.key(), t.value(), dropGo(n, t.left()), t.right());
  // Dropping exactly the left part leaves the node as the least entry of the right subtree.
  if (n == sl) return insertMin(t.key(), t.value(), t.right());
  // Dropping past the node discards it with the left subtree and drops n - sl - 1 more on the
  // right.
  return dropGo(n - sl - 1, t.right());
}

template <class K, class V, class O>
std::pair<Map<K, V, O>, Map<K, V, O>> splitAtGo(std::int64_t n, const Map<K, V, O>& t) {
  using M = Map<K, V, O>;
  // Does take and drop in one descent: the first map holds ranks below n, the second the rest.
  if (n <= 0) return {M(), t};
  if (t.isTip()) return {M(), M()};
  const std::int64_t sl = t.left().size();
  if (n < sl) {
    auto [a, b] = splitAtGo(n, t.left());
    return {a, link(t.key(), t.value(), b, t.right())};
  }
  if (n == sl) return {t.left(), insertMin(t.key(), t.value(), t.right())};
  auto [a, b] = splitAtGo(n - sl - 1, t.right());
  // With an empty left subtree the node becomes the least entry of the right part's lower half.
  if (t.left().isTip()) return {insertMin(t.key(), t.value(), a), b};
  return {link(t.key(), t.value(), t.left(), a), b};
}

}  // namespace detail

// f(key, value) at position i gives the optional new value; called now.
template <class K, class V, class O, class F>
[[nodiscard]] Map<K, V, O> updateAt(F f, std::int64_t i, const Map<K, V, O>& m,
                                    zelbase::SourceLocation where = zelbase::SourceLocation::current()) {
  detail::checkIndex("Map.updateAt: index out of range", i, m, where);
  return detail::updateAtGo(f, i, m, where);
}

template <class K, class V, class O>
[[nodiscard]] Map<K, V, O> deleteAt(std::int64_t i, const Map<K, V, O>& m,
                                    zelbase::SourceLocation where = zelbase::SourceLocation::current()) {
  detail::checkIndex("Map.deleteAt: index out of range", i, m, where);
  return detail::deleteAtGo(i, m, where);
}

template <class K, class V, class O>
[[nodiscard]] Map<K, V, O> take(std::int64_t n, const Map<K, V, O>& m) {
  if (m.isTip()) return m;
  // A count covering the whole map returns m itself; a negative count reaches takeGo and gives the
  // empty map.
  if (n >= m.size()) return m;
  return detail::takeGo(n, m);
}

template <class K, class V, class O>
[[nodiscard]] Map<K, V, O> drop(std::int64_t n, const Map<K, V, O>& m) {
  if (m.isTip()) return m;
  // A negative count reaches dropGo, which returns m unchanged.
  if (n >= m.size()) return Map<K, V, O>();
  return detail::dropGo(n, m);
}

template <class K, class V, class O>
[[nodiscard]] std::pair<Map<K, V, O>, Map<K, V, O>> splitAt(std::int64_t n, const Map<K, V, O>& m) {
  if (m.isTip()) return {m, m};
  // Splitting at or past the size puts the whole map first and leaves the second empty.
  if (n >= m.size()) return {m, Map<K, V, O>()};
  return detail::splitAtGo(n, m);
}

}  // namespace vorel::Data::Map::Internal
