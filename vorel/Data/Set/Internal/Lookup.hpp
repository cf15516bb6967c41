#pragma once
// Part of the module vorel::Data::Set::Internal (included by Internal.hpp): membership,
// the neighbour searches (lookupLT, lookupGE ...) and the least and greatest elements.
//
// A search reads the nodes it passes and builds nothing.
//
// Recursion: none; every search is a loop of one comparison per level.

#include <cstdint>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "zelbase/Error.hpp"
#include "vorel/Utils/Containers/Internal/KeySearch.hpp"
#include "vorel/Data/Set/Internal/Tree.hpp"

namespace vorel::Data::Set::Internal {

// ---------------------------------------------------------------------------------------
// Membership and neighbours

// The searches take one comparison per level and choose the next node (and the best
// candidate so far) by selects.
template <class T, class O>
[[nodiscard]] bool member(const std::type_identity_t<T>& x, const Set<T, O>& s) {
  namespace KS = ::vorel::Utils::Containers::Internal::KeySearch;
  for (const Node<T, O>* n = s.node(); n;) {
    if constexpr (KS::integerKey<O, T>) {
      // Both children are read before the equality exit (see stepPast).
      const Node<T, O>* l = n->left.node();
      const Node<T, O>* r = n->right.node();
      const T y = n->element;
      if (x == y) return true;
      n = KS::stepPast(x, y, l, r);
    } else {
      const int c = KS::sign<O>(x, n->element);
      if (c == 0) return true;
      n = KS::pick(c, n->left.node(), n->right.node());
    }
  }
  return false;
}

template <class T, class O>
[[nodiscard]] bool notMember(const std::type_identity_t<T>& x, const Set<T, O>& s) {
  return !member<T, O>(x, s);
}

// The greatest element less than x.
template <class T, class O>
[[nodiscard]] std::optional<T> lookupLT(const std::type_identity_t<T>& x, const Set<T, O>& s) {
  namespace KS = ::vorel::Utils::Containers::Internal::KeySearch;
  const Node<T, O>* best = nullptr;
  for (const Node<T, O>* n = s.node(); n;) {
    const bool left = zelbase::PolicyFor<O, T>::le(x, n->element);
    best = KS::pickIf(left, best, n);
    n = KS::pickIf(left, n->left.node(), n->right.node());
  }
  return best ? std::optional<T>(best->element) : std::nullopt;
}

// The least element greater than x.
template <class T, class O>
[[nodiscard]] std::optional<T> lookupGT(const std::type_identity_t<T>& x, const Set<T, O>& s) {
  namespace KS = ::vorel::Utils::Containers::Internal::KeySearch;
  const Node<T, O>* best = nullptr;
  for (const Node<T, O>* n = s.node(); n;) {
    const bool left = zelbase::PolicyFor<O, T>::lt(x, n->element);
    best = KS::pickIf(left, n, best);
    n = KS::pickIf(left, n->left.node(), n->right.node());
  }
  return best ? std::optional<T>(best->element) : std::nullopt;
}

// The greatest element less than or equal to x (an equal element as stored).
template <class T, class O>
[[nodiscard]] std::optional<T> lookupLE(const std::type_identity_t<T>& x, const Set<T, O>& s) {
  namespace KS = ::vorel::Utils::Containers::Internal::KeySearch;
  const Node<T, O>* best = nullptr;
  for (const Node<T, O>* n = s.node(); n;) {
    const int c = KS::sign<O>(x, n->element);
    if (c == 0) return n->element;
    best = KS::pick(c, best, n);
    n = KS::pick(c, n->left.node(), n->right.node());
  }
  return best ? std::optional<T>(best->element) : std::nullopt;
}

// The least element greater than or equal to x (an equal element as stored).
template <class T, class O>
[[nodiscard]] std::optional<T> lookupGE(const std::type_identity_t<T>& x, const Set<T, O>& s) {
  namespace KS = ::vorel::Utils::Containers::Internal::KeySearch;
  const Node<T, O>* best = nullptr;
  for (const Node<T, O>* n = s.node(); n;) {
    const int c = KS::sign<O>(x, n->element);
    if (c == 0) return n->element;
    best = KS::pick(c, n, best);
    n = KS::pick(c, n->left.node(), n->right.node());
  }
  return best ? std::optional<T>(best->element) : std::nullopt;
}

// ---------------------------------------------------------------------------------------
// Least and greatest

// The leftmost element of t, or y when t is empty.
template <class T, class O>
const T& lookupMinSure(const T& y, const Set<T, O>& t) {
  const T* m = &y;
  for (const Set<T, O>* n = &t; n->isBin(); n = &n->left()) m = &n->element();
  return *m;
}

template <class T, class O>
const T& lookupMaxSure(const T& y, const Set<T, O>& t) {
  const T* m = &y;
  for (const Set<T, O>* n = &t; n->isBin(); n = &n->right()) m = &n->element();
  return *m;
}

template <class T, class O>
[[nodiscard]] std::optional<T> lookupMin(const Set<T, O>& s) {
  if (s.isTip()) return std::nullopt;
  return lookupMinSure(s.element(), s.left());
}

template <class T, class O>
[[nodiscard]] std::optional<T> lookupMax(const Set<T, O>& s) {
  if (s.isTip()) return std::nullopt;
  return lookupMaxSure(s.element(), s.right());
}

template <class T, class O>
[[nodiscard]] T findMin(const Set<T, O>& s, zelbase::SourceLocation where = zelbase::SourceLocation::current()) {
  if (s.isTip()) zelbase::raise("Set.findMin: empty set has no minimal element", where);
  return lookupMinSure(s.element(), s.left());
}

template <class T, class O>
[[nodiscard]] T findMax(const Set<T, O>& s, zelbase::SourceLocation where = zelbase::SourceLocation::current()) {
  if (s.isTip()) zelbase::raise("Set.findMax: empty set has no maximal element", where);
  return lookupMaxSure(s.element(), s.right());
}

}  // namespace vorel::Data::Set::Internal
