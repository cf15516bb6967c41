#pragma once
// Part of the module vorel::Data::Map::Internal (included by Internal.hpp): the copying point
// updates: insert and its combining forms, delete, adjust, update and alter.
//
// Each update rebuilds the path from the root to the key, sharing every subtree off the
// path; an insertion or deletion that finds nothing to change gives back the input itself.
// Deferred client applications are stored as value cells (see deferApply in Tree.hpp).
//
// Recursion: one frame per level of the search path, so at most the tree height.

#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

#include "zelbase/Lazy.hpp"
#include "zelbase/Ord.hpp"
#include "zelbase/SameObject.hpp"
#include "vorel/Data/Map/Internal/Tree.hpp"
#include "vorel/Data/Map/Internal/Lookup.hpp"

namespace vorel::Data::Map::Internal {

// ---------------------------------------------------------------------------------------
// Insertion, update and deletion

namespace detail {

template <class K, class V, class O>
Map<K, V, O> insertGo(const K& k, const zelbase::Lazy<V>& x, const Map<K, V, O>& t) {
  if (t.isTip()) return leaf<K, V, O>(k, x);
  const Node<K, V, O>* n = t.node();
  switch (zelbase::PolicyFor<O, K>::compare(k, n->key)) {
    case zelbase::Ordering::LT: {
      Map<K, V, O> l2 = insertGo(k, x, t.left());
      if (l2.node() == n->left.node()) return t;
      return balanceL(n->key, n->value, std::move(l2), t.right());
    }
    case zelbase::Ordering::GT: {
      Map<K, V, O> r2 = insertGo(k, x, t.right());
      if (r2.node() == n->right.node()) return t;
      return balanceR(n->key, n->value, t.left(), std::move(r2));
    }
    default:
      if (zelbase::sameObject(x, n->value) && zelbase::sameObject(k, n->key)) return t;
      return makeBin(n->size, k, x, t.left(), t.right());
  }
}

template <class K, class V, class O>
Map<K, V, O> insertRGo(const K& k, const zelbase::Lazy<V>& x, const Map<K, V, O>& t) {
  if (t.isTip()) return leaf<K, V, O>(k, x);
  const Node<K, V, O>* n = t.node();
  switch (zelbase::PolicyFor<O, K>::compare(k, n->key)) {
    case zelbase::Ordering::LT: {
      Map<K, V, O> l2 = insertRGo(k, x, t.left());
      if (l2.node() == n->left.node()) return t;
      return balanceL(n->key, n->value, std::move(l2), t.right());
    }
    case zelbase::Ordering::GT: {
      Map<K, V, O> r2 = insertRGo(k, x, t.right());
      if (r2.node() == n->right.node()) return t;
      return balanceR(n->key, n->value, t.left(), std::move(r2));
    }
    default: return t;
  }
}

// The descent shared by the combining insertions: `present(node)` gives the replacement
// node's key and value for an equal key.
template <class K, class V, class O, class P>
Map<K, V, O> insertWithGo(const K& k, const zelbase::Lazy<V>& x, const Map<K, V, O>& t, P& present) {
  if (t.isTip()) return leaf<K, V, O>(k, x);
  const Node<K, V, O>* n = t.node();
  switch (zelbase::PolicyFor<O, K>::compare(k, n->key)) {
    case zelbase::Ordering::LT:
      return balanceL(n->key, n->value, insertWithGo(k, x, t.left(), present), t.right());
    case zelbase::Ordering::GT:
      return balanceR(n->key, n->value, t.left(), insertWithGo(k, x, t.right(), present));
    default: {
      auto [k2, x2] = present(*n);
      return makeBin(n->size, std::move(k2), std::move(x2), t.left(), t.right());
    }
  }
}

}  // namespace detail

// The map with k bound to x. Returns the input itself when k and x are the very same
// objects as the stored key and value.
template <class K, class V, class O>
[[nodiscard]] Map<K, V, O> insert(const std::type_identity_t<K>& k, const std::type_identity_t<zelbase::Lazy<V>>& x,
                                  const Map<K, V, O>& m) {
  return detail::insertGo(k, x, m);
}

// The map with k bound to x unless k is already present (then the input itself).
template <class K, class V, class O>
[[nodiscard]] Map<K, V, O> insertR(const std::type_identity_t<K>& k, const std::type_identity_t<zelbase::Lazy<V>>& x,
                                   const Map<K, V, O>& m) {
  return detail::insertRGo(k, x, m);
}

// On a present key, the given key with the deferred f(x, y) (new value first).
template <class K, class V, class O, class F>
[[nodiscard]] Map<K, V, O> insertWith(F f, const std::type_identity_t<K>& k,
                                      const std::type_identity_t<zelbase::Lazy<V>>& x, const Map<K, V, O>& m) {
  auto present = [&](const Node<K, V, O>& n) {
    return std::pair<K, zelbase::Lazy<V>>(k, detail::deferApply<V>(f, std::tuple<>(), x, n.value));
  };
  return detail::insertWithGo(k, x, m, present);
}

// On a present key, the stored key with the deferred f(y, x) (old value first).
template <class K, class V, class O, class F>
[[nodiscard]] Map<K, V, O> insertWithR(F f, const std::type_identity_t<K>& k,
                                       const std::type_identity_t<zelbase::Lazy<V>>& x, const Map<K, V, O>& m) {
  auto present = [&](const Node<K, V, O>& n) {
    return std::pair<K, zelbase::Lazy<V>>(n.key, detail::deferApply<V>(f, std::tuple<>(), n.value, x));
  };
  return detail::insertWithGo(k, x, m, present);
}

// On a present key, the given key with the deferred f(k, x, y).
template <class K, class V, class O, class F>
[[nodiscard]] Map<K, V, O> insertWithKey(F f, const std::type_identity_t<K>& k,
                                         const std::type_identity_t<zelbase::Lazy<V>>& x, const Map<K, V, O>& m) {
  auto present = [&](const Node<K, V, O>& n) {
    return std::pair<K, zelbase::Lazy<V>>(k, detail::deferApply<V>(f, std::tuple<K>(k), x, n.value));
  };
  return detail::insertWithGo(k, x, m, present);
}

// On a present key, the stored key ky with the deferred f(ky, y, x).
template <class K, class V, class O, class F>
[[nodiscard]] Map<K, V, O> insertWithKeyR(F f, const std::type_identity_t<K>& k,
                                          const std::type_identity_t<zelbase::Lazy<V>>& x, const Map<K, V, O>& m) {
  auto present = [&](const Node<K, V, O>& n) {
    return std::pair<K, zelbase::Lazy<V>>(n.key, detail::deferApply<V>(f, std::tuple<K>(n.key), n.value, x));
  };
  return detail::insertWithGo(k, x, m, present);
}

// (the old value as stored, or none; the map as by insertWithKey).
template <class K, class V, class O, class F>
[[nodiscard]] std::pair<std::optional<zelbase::Lazy<V>>, Map<K, V, O>> insertLookupWithKey(
    F f, const std::type_identity_t<K>& k, const std::type_identity_t<zelbase::Lazy<V>>& x,
    const Map<K, V, O>& m) {
  std::optional<zelbase::Lazy<V>> old;
  auto present = [&](const Node<K, V, O>& n) {
    old = n.value;
    return std::pair<K, zelbase::Lazy<V>>(k, detail::deferApply<V>(f, std::tuple<K>(k), x, n.value));
  };
  Map<K, V, O> r = detail::insertWithGo(k, x, m, present);
  return {std::move(old), std::move(r)};
}

namespace detail {

template <class K, class V, class O>
Map<K, V, O> deleteGo(const K& k, const Map<K, V, O>& t) {
  if (t.isTip()) return t;
  const Node<K, V, O>* n = t.node();
  switch (zelbase::PolicyFor<O, K>::compare(k, n->key)) {
    case zelbase::Ordering::LT: {
      Map<K, V, O> l2 = deleteGo(k, t.left());
      if (l2.node() == n->left.node()) return t;
      return balanceR(n->key, n->value, std::move(l2), t.right());
    }
    case zelbase::Ordering::GT: {
      Map<K, V, O> r2 = deleteGo(k, t.right());
      if (r2.node() == n->right.node()) return t;
      return balanceL(n->key, n->value, t.left(), std::move(r2));
    }
    default: return glue(t.left(), t.right());
  }
}

// The plain rebuilding descent of adjust: `present(node)` gives the new value.
template <class K, class V, class O, class P>
Map<K, V, O> adjustGo(const K& k, const Map<K, V, O>& t, P& present) {
  if (t.isTip()) return t;
  const Node<K, V, O>* n = t.node();
  switch (zelbase::PolicyFor<O, K>::compare(k, n->key)) {
    case zelbase::Ordering::LT:
      return makeBin(n->size, n->key, n->value, adjustGo(k, t.left(), present), t.right());
    case zelbase::Ordering::GT:
      return makeBin(n->size, n->key, n->value, t.left(), adjustGo(k, t.right(), present));
    default: return makeBin(n->size, n->key, present(*n), t.left(), t.right());
  }
}

// The descent of update: `present(node)` calls the client now and gives the optional new
// value as a cell.
template <class K, class V, class O, class P>
Map<K, V, O> updateGo(const K& k, const Map<K, V, O>& t, P& present) {
  if (t.isTip()) return t;
  const Node<K, V, O>* n = t.node();
  switch (zelbase::PolicyFor<O, K>::compare(k, n->key)) {
    case zelbase::Ordering::LT:
      return balanceR(n->key, n->value, updateGo(k, t.left(), present), t.right());
    case zelbase::Ordering::GT:
      return balanceL(n->key, n->value, t.left(), updateGo(k, t.right(), present));
    default: {
      std::optional<zelbase::Lazy<V>> r = present(*n);
      if (!r) return glue(t.left(), t.right());
      return makeBin(n->size, n->key, std::move(*r), t.left(), t.right());
    }
  }
}

}  // namespace detail

// `delete`: the map without k; the input itself when k is absent.
template <class K, class V, class O>
[[nodiscard]] Map<K, V, O> delete_(const std::type_identity_t<K>& k, const Map<K, V, O>& m) {
  return detail::deleteGo(k, m);
}

// The value at k replaced by the deferred f(y).
template <class K, class V, class O, class F>
[[nodiscard]] Map<K, V, O> adjust(F f, const std::type_identity_t<K>& k, const Map<K, V, O>& m) {
  auto present = [&](const Node<K, V, O>& n) { return detail::deferApply<V>(f, std::tuple<>(), n.value); };
  return detail::adjustGo(k, m, present);
}

// The value at k replaced by the deferred f(ky, y).
template <class K, class V, class O, class F>
[[nodiscard]] Map<K, V, O> adjustWithKey(F f, const std::type_identity_t<K>& k, const Map<K, V, O>& m) {
  auto present = [&](const Node<K, V, O>& n) {
    return detail::deferApply<V>(f, std::tuple<K>(n.key), n.value);
  };
  return detail::adjustGo(k, m, present);
}

// f(ky, y) is called now: no value removes the entry, a value replaces it.
template <class K, class V, class O, class F>
[[nodiscard]] Map<K, V, O> updateWithKey(F f, const std::type_identity_t<K>& k, const Map<K, V, O>& m) {
  auto present = [&](const Node<K, V, O>& n) {
    return detail::toOptCell<V>(f(n.key, detail::arg<F>(n.value)));
  };
  return detail::updateGo(k, m, present);
}

template <class K, class V, class O, class F>
[[nodiscard]] Map<K, V, O> update(F f, const std::type_identity_t<K>& k, const Map<K, V, O>& m) {
  auto present = [&](const Node<K, V, O>& n) { return detail::toOptCell<V>(f(detail::arg<F>(n.value))); };
  return detail::updateGo(k, m, present);
}

// (the new value when f kept the entry, the old one when it removed it, none when absent;
// the map as by updateWithKey).
template <class K, class V, class O, class F>
[[nodiscard]] std::pair<std::optional<zelbase::Lazy<V>>, Map<K, V, O>> updateLookupWithKey(
    F f, const std::type_identity_t<K>& k, const Map<K, V, O>& m) {
  std::optional<zelbase::Lazy<V>> seen;
  auto present = [&](const Node<K, V, O>& n) {
    std::optional<zelbase::Lazy<V>> r = detail::toOptCell<V>(f(n.key, detail::arg<F>(n.value)));
    seen = r ? r : std::optional<zelbase::Lazy<V>>(n.value);
    return r;
  };
  Map<K, V, O> r = detail::updateGo(k, m, present);
  return {std::move(seen), std::move(r)};
}

namespace detail {

template <class K, class V, class O, class F>
Map<K, V, O> alterGo(F& f, const K& k, const Map<K, V, O>& t) {
  if (t.isTip()) {
    std::optional<zelbase::Lazy<V>> r = toOptCell<V>(f(optArg<F>(std::optional<zelbase::Lazy<V>>())));
    if (!r) return t;
    return leaf<K, V, O>(k, *r);
  }
  const Node<K, V, O>* n = t.node();
  switch (zelbase::PolicyFor<O, K>::compare(k, n->key)) {
    case zelbase::Ordering::LT: return balance(n->key, n->value, alterGo(f, k, t.left()), t.right());
    case zelbase::Ordering::GT: return balance(n->key, n->value, t.left(), alterGo(f, k, t.right()));
    default: {
      std::optional<zelbase::Lazy<V>> r =
          toOptCell<V>(f(optArg<F>(std::optional<zelbase::Lazy<V>>(n->value))));
      if (!r) return glue(t.left(), t.right());
      return makeBin(n->size, n->key, std::move(*r), t.left(), t.right());
    }
  }
}

}  // namespace detail

// f, given the optional value at k, gives the optional new value; called now.
template <class K, class V, class O, class F>
[[nodiscard]] Map<K, V, O> alter(F f, const std::type_identity_t<K>& k, const Map<K, V, O>& m) {
  return detail::alterGo(f, k, m);
}

}  // namespace vorel::Data::Map::Internal
