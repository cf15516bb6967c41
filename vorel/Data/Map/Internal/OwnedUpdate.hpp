#pragma once
// Part of the module vorel::Data::Map::Internal (included by Internal.hpp): the point
// updates of a map passed as an rvalue (insert, insertWith, delete): the nodes that only
// that map holds are rewritten in place, shared ones are copied as by the copying updates.
//
// The owned part of the search path is walked with InPlace::OwnedPath; everything that may
// throw happens before its first write, so a failed update leaves the map as it was.
//
// Recursion: none above the first shared node (a loop); below it, the copying update's.

#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

#include "zelbase/Lazy.hpp"
#include "zelbase/SameObject.hpp"
#include "vorel/Utils/Containers/Internal/InPlace.hpp"
#include "vorel/Utils/Containers/Internal/KeySearch.hpp"
#include "vorel/Data/Map/Internal/Tree.hpp"
#include "vorel/Data/Map/Internal/Update.hpp"

namespace vorel::Data::Map::Internal {

namespace detail {

// --- in-place updates of a map that only the caller holds ---------------------------------
// The nodes that the map holds alone, from the root down to the first shared node, are
// rewritten in place; at a shared (or empty) subtree `copy(subtree)` gives the copying
// update. The result has the shape the copying update would give: a node whose sizes stay
// within the weight bound keeps its place, the rest are rebuilt by the same
// balanceL/balanceR. Everything that may throw is done before the first write (see
// InPlace::OwnedPath), so a failed update leaves the map as it was.

// Rebuilds node n with its child on one side replaced, as the copying updates do.
template <class K, class V, class O>
struct RebuildNode {
  Map<K, V, O> operator()(const Node<K, V, O>& n, Map<K, V, O> child, bool right, bool grew) const {
    if (right) {
      return grew ? balanceR(n.key, n.value, n.left, std::move(child))
                  : balanceL(n.key, n.value, n.left, std::move(child));
    }
    return grew ? balanceL(n.key, n.value, std::move(child), n.right)
                : balanceR(n.key, n.value, std::move(child), n.right);
  }
};

// Insertion: at the node holding k, `equal(node)` gives the replacement key and value, or
// none to leave the node as it is.
template <class K, class V, class O, class Eq, class Copy>
void insertInPlace(const K& k, Map<K, V, O>& m, Eq& equal, Copy& copy) {
  namespace IP = ::vorel::Utils::Containers::Internal::InPlace;
  namespace KS = ::vorel::Utils::Containers::Internal::KeySearch;
  IP::OwnedPath<Map<K, V, O>, delta, ratio> path(m);
  for (;;) {
    Node<K, V, O>* n = path.owned();
    if (!n) {
      Map<K, V, O> r = copy(std::as_const(path.slot()));
      if (!r.same(path.slot())) path.replace(std::move(r), RebuildNode<K, V, O>());
      return;
    }
    const int c = KS::sign<O>(k, n->key);
    if (c == 0) {
      std::optional<std::pair<K, zelbase::Lazy<V>>> e = equal(std::as_const(*n));
      if (!e) return;
      if constexpr (std::is_nothrow_move_assignable_v<K> && std::is_nothrow_move_assignable_v<zelbase::Lazy<V>>) {
        n->key = std::move(e->first);
        n->value = std::move(e->second);
      } else {
        path.replace(makeBin(n->size, std::move(e->first), std::move(e->second), n->left, n->right),
                     RebuildNode<K, V, O>());
      }
      return;
    }
    path.down(*n, c);
  }
}

// Deletion of k.
template <class K, class V, class O>
void deleteInPlace(const K& k, Map<K, V, O>& m);

// Runs an in-place insertion on the map taken from the caller; the caller's map is left
// empty, or as it was when the insertion throws.
template <class K, class V, class O, class Eq, class Copy>
Map<K, V, O> insertTaken(const K& k, Map<K, V, O>&& m, Eq equal, Copy copy) {
  insertInPlace(k, m, equal, copy);
  return std::move(m);
}

}  // namespace detail

// The same updates of a map passed as an rvalue: the nodes that only this map holds are
// rewritten in place, shared ones are copied as above (so every other holder of any part
// of the map sees no change). The argument is left empty, or as it was when
// the update throws.
template <class K, class V, class O>
[[nodiscard]] Map<K, V, O> insert(const std::type_identity_t<K>& k, const std::type_identity_t<zelbase::Lazy<V>>& x,
                                  Map<K, V, O>&& m) {
  return detail::insertTaken<K, V, O>(
      k, std::move(m),
      [&](const Node<K, V, O>& n) -> std::optional<std::pair<K, zelbase::Lazy<V>>> {
        if (zelbase::sameObject(x, n.value) && zelbase::sameObject(k, n.key)) return std::nullopt;
        return std::pair<K, zelbase::Lazy<V>>(k, x);
      },
      [&](const Map<K, V, O>& s) { return detail::insertGo(k, x, s); });
}

template <class K, class V, class O, class F>
[[nodiscard]] Map<K, V, O> insertWith(F f, const std::type_identity_t<K>& k,
                                      const std::type_identity_t<zelbase::Lazy<V>>& x, Map<K, V, O>&& m) {
  auto present = [&](const Node<K, V, O>& n) {
    return std::pair<K, zelbase::Lazy<V>>(k, detail::deferApply<V>(f, std::tuple<>(), x, n.value));
  };
  return detail::insertTaken<K, V, O>(
      k, std::move(m), [&](const Node<K, V, O>& n) { return std::optional(present(n)); },
      [&](const Map<K, V, O>& s) { return detail::insertWithGo(k, x, s, present); });
}

// The same for a map passed as an rvalue: the nodes only it holds are rewritten in place.
// The argument is left empty, or as it was when the deletion throws.
template <class K, class V, class O>
[[nodiscard]] Map<K, V, O> delete_(const std::type_identity_t<K>& k, Map<K, V, O>&& m) {
  detail::deleteInPlace<K, V, O>(k, m);
  return std::move(m);
}

namespace detail {

template <class K, class V, class O>
void deleteInPlace(const K& k, Map<K, V, O>& m) {
  namespace IP = ::vorel::Utils::Containers::Internal::InPlace;
  namespace KS = ::vorel::Utils::Containers::Internal::KeySearch;
  IP::OwnedPath<Map<K, V, O>, delta, ratio> path(m);
  for (;;) {
    Node<K, V, O>* n = path.owned();
    if (!n) {
      if (path.slot().isTip()) return;
      Map<K, V, O> r = deleteGo(k, std::as_const(path.slot()));
      if (!r.same(path.slot())) path.replace(std::move(r), RebuildNode<K, V, O>());
      return;
    }
    const int c = KS::sign<O>(k, n->key);
    if (c == 0) {
      path.replace(glue(n->left, n->right), RebuildNode<K, V, O>());
      return;
    }
    path.down(*n, c);
  }
}

}  // namespace detail

}  // namespace vorel::Data::Map::Internal
