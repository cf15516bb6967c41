#pragma once
// Part of the module vorel::Data::Set::Internal (included by Internal.hpp): insertion and
// deletion of one element, copying the search path, and their forms for a set passed as
// an rvalue, which rewrite in place the nodes that only that set holds.
//
// The in-place forms walk the owned part of the path with InPlace::OwnedPath; everything
// that may throw happens before its first write, so a failed update leaves the set as it
// was.
//
// Recursion: the copying descents take one frame per level, at most the tree height; the
// in-place walk is a loop.

#include <cstdint>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "zelbase/SameObject.hpp"
#include "vorel/Utils/Containers/Internal/InPlace.hpp"
#include "vorel/Utils/Containers/Internal/KeySearch.hpp"
#include "vorel/Data/Set/Internal/Tree.hpp"
#include "vorel/Data/Set/Internal/Lookup.hpp"

namespace vorel::Data::Set::Internal {

// ---------------------------------------------------------------------------------------
// Insertion and deletion

namespace detail {

template <class T, class O>
Set<T, O> insertGo(const T& x, const Set<T, O>& t) {
  if (t.isTip()) return singleton<T, O>(x);
  const T& y = t.element();
  switch (zelbase::PolicyFor<O, T>::compare(x, y)) {
    case zelbase::Ordering::LT: {
      Set<T, O> nl = insertGo<T, O>(x, t.left());
      if (nl.same(t.left())) return t;
      return balanceL<T, O>(y, std::move(nl), t.right());
    }
    case zelbase::Ordering::GT: {
      Set<T, O> nr = insertGo<T, O>(x, t.right());
      if (nr.same(t.right())) return t;
      return balanceR<T, O>(y, t.left(), std::move(nr));
    }
    default:
      if (zelbase::sameObject(x, y)) return t;
      return Bin<T, O>(t.size(), x, t.left(), t.right());
  }
}

template <class T, class O>
Set<T, O> insertRGo(const T& x, const Set<T, O>& t) {
  if (t.isTip()) return singleton<T, O>(x);
  const T& y = t.element();
  switch (zelbase::PolicyFor<O, T>::compare(x, y)) {
    case zelbase::Ordering::LT: {
      Set<T, O> nl = insertRGo<T, O>(x, t.left());
      if (nl.same(t.left())) return t;
      return balanceL<T, O>(y, std::move(nl), t.right());
    }
    case zelbase::Ordering::GT: {
      Set<T, O> nr = insertRGo<T, O>(x, t.right());
      if (nr.same(t.right())) return t;
      return balanceR<T, O>(y, t.left(), std::move(nr));
    }
    default:
      return t;
  }
}

template <class T, class O>
Set<T, O> deleteGo(const T& x, const Set<T, O>& t) {
  if (t.isTip()) return t;
  const T& y = t.element();
  switch (zelbase::PolicyFor<O, T>::compare(x, y)) {
    case zelbase::Ordering::LT: {
      Set<T, O> nl = deleteGo<T, O>(x, t.left());
      if (nl.same(t.left())) return t;
      return balanceR<T, O>(y, std::move(nl), t.right());
    }
    case zelbase::Ordering::GT: {
      Set<T, O> nr = deleteGo<T, O>(x, t.right());
      if (nr.same(t.right())) return t;
      return balanceL<T, O>(y, t.left(), std::move(nr));
    }
    default:
      return glue<T, O>(t.left(), t.right());
  }
}

}  // namespace detail

// The set with x; an equal stored element is replaced by x unless it is the very same
// object, in which case (as when nothing changes) the input itself is returned.
template <class T, class O>
[[nodiscard]] Set<T, O> insert(const std::type_identity_t<T>& x, const Set<T, O>& s) {
  return detail::insertGo<T, O>(x, s);
}

namespace detail {

// In-place updates of a set that only the caller holds: the nodes held by nobody else are
// rewritten down to the first shared subtree, which gets the copying update. A node whose
// sizes stay within the weight bound keeps its place; any other is rebuilt by the same
// balanceL/balanceR as the copying update, so the result has the same shape. Everything
// that may throw is done before the first write (see InPlace::OwnedPath), so a failed
// update leaves the set as it was.

// Rebuilds node n with its child on one side replaced, as the copying updates do.
template <class T, class O>
struct RebuildNode {
  Set<T, O> operator()(const Node<T, O>& n, Set<T, O> child, bool right, bool grew) const {
    if (right) {
      return grew ? balanceR<T, O>(n.element, n.left, std::move(child))
                  : balanceL<T, O>(n.element, n.left, std::move(child));
    }
    return grew ? balanceL<T, O>(n.element, std::move(child), n.right)
                : balanceR<T, O>(n.element, std::move(child), n.right);
  }
};

template <class T, class O>
void insertInPlace(const T& x, Set<T, O>& s) {
  namespace IP = ::vorel::Utils::Containers::Internal::InPlace;
  namespace KS = ::vorel::Utils::Containers::Internal::KeySearch;
  IP::OwnedPath<Set<T, O>, delta, ratio> path(s);
  for (;;) {
    Node<T, O>* n = path.owned();
    if (!n) {
      Set<T, O> r = insertGo<T, O>(x, std::as_const(path.slot()));
      if (!r.same(path.slot())) path.replace(std::move(r), RebuildNode<T, O>());
      return;
    }
    const int c = KS::sign<O>(x, n->element);
    if (c == 0) {
      if (zelbase::sameObject(x, n->element)) return;
      if constexpr (std::is_nothrow_move_assignable_v<T>) {
        T y(x);
        n->element = std::move(y);
      } else {
        path.replace(Bin<T, O>(n->size, x, n->left, n->right), RebuildNode<T, O>());
      }
      return;
    }
    path.down(*n, c);
  }
}

template <class T, class O>
void deleteInPlace(const T& x, Set<T, O>& s) {
  namespace IP = ::vorel::Utils::Containers::Internal::InPlace;
  namespace KS = ::vorel::Utils::Containers::Internal::KeySearch;
  IP::OwnedPath<Set<T, O>, delta, ratio> path(s);
  for (;;) {
    Node<T, O>* n = path.owned();
    if (!n) {
      if (path.slot().isTip()) return;
      Set<T, O> r = deleteGo<T, O>(x, std::as_const(path.slot()));
      if (!r.same(path.slot())) path.replace(std::move(r), RebuildNode<T, O>());
      return;
    }
    const int c = KS::sign<O>(x, n->element);
    if (c == 0) {
      path.replace(glue<T, O>(n->left, n->right), RebuildNode<T, O>());
      return;
    }
    path.down(*n, c);
  }
}

}  // namespace detail

// insert of a set passed as an rvalue: the nodes that only this set holds are rewritten in
// place, shared ones are copied (every other holder of any part of the set sees no
// change). The argument is left empty, or as it was when the update throws.
template <class T, class O>
[[nodiscard]] Set<T, O> insert(const std::type_identity_t<T>& x, Set<T, O>&& s) {
  detail::insertInPlace<T, O>(x, s);
  return std::move(s);
}

// The set with x, keeping an equal element that is already stored (then the input itself).
template <class T, class O>
[[nodiscard]] Set<T, O> insertR(const std::type_identity_t<T>& x, const Set<T, O>& s) {
  return detail::insertRGo<T, O>(x, s);
}

// The set without the element equal to x; the input itself when there is none.
template <class T, class O>
[[nodiscard]] Set<T, O> delete_(const std::type_identity_t<T>& x, const Set<T, O>& s) {
  return detail::deleteGo<T, O>(x, s);
}

// delete_ of a set passed as an rvalue, in place as insert above.
template <class T, class O>
[[nodiscard]] Set<T, O> delete_(const std::type_identity_t<T>& x, Set<T, O>&& s) {
  detail::deleteInPlace<T, O>(x, s);
  return std::move(s);
}

template <class T, class O>
[[nodiscard]] Set<T, O> deleteMin(const Set<T, O>& s) {
  if (s.isTip()) return s;
  if (s.left().isTip()) return s.right();
  return balanceR<T, O>(s.element(), deleteMin(s.left()), s.right());
}

template <class T, class O>
[[nodiscard]] Set<T, O> deleteMax(const Set<T, O>& s) {
  if (s.isTip()) return s;
  if (s.right().isTip()) return s.left();
  return balanceL<T, O>(s.element(), s.left(), deleteMax(s.right()));
}

// (least element, the rest). For the empty set the element is a deferred error.
template <class T, class O>
[[nodiscard]] std::pair<zelbase::Lazy<T>, Set<T, O>> deleteFindMin(
    const Set<T, O>& s, zelbase::SourceLocation where = zelbase::SourceLocation::current()) {
  if (s.isTip())
    return {zelbase::Lazy<T>::defer([where]() -> T {
              zelbase::raise("Set.deleteFindMin: can not return the minimal element of an empty set", where);
            }),
            Set<T, O>()};
  StrictPair<T, Set<T, O>> m = minViewSure<T, O>(s.element(), s.left(), s.right());
  return {zelbase::Lazy<T>(std::move(m.first)), std::move(m.second)};
}

template <class T, class O>
[[nodiscard]] std::pair<zelbase::Lazy<T>, Set<T, O>> deleteFindMax(
    const Set<T, O>& s, zelbase::SourceLocation where = zelbase::SourceLocation::current()) {
  if (s.isTip())
    return {zelbase::Lazy<T>::defer([where]() -> T {
              zelbase::raise("Set.deleteFindMax: can not return the maximal element of an empty set", where);
            }),
            Set<T, O>()};
  StrictPair<T, Set<T, O>> m = maxViewSure<T, O>(s.element(), s.left(), s.right());
  return {zelbase::Lazy<T>(std::move(m.first)), std::move(m.second)};
}

template <class T, class O>
[[nodiscard]] std::optional<std::pair<T, Set<T, O>>> minView(const Set<T, O>& s) {
  if (s.isTip()) return std::nullopt;
  StrictPair<T, Set<T, O>> m = minViewSure<T, O>(s.element(), s.left(), s.right());
  return std::pair<T, Set<T, O>>(std::move(m.first), std::move(m.second));
}

template <class T, class O>
[[nodiscard]] std::optional<std::pair<T, Set<T, O>>> maxView(const Set<T, O>& s) {
  if (s.isTip()) return std::nullopt;
  StrictPair<T, Set<T, O>> m = maxViewSure<T, O>(s.element(), s.left(), s.right());
  return std::pair<T, Set<T, O>>(std::move(m.first), std::move(m.second));
}

}  // namespace vorel::Data::Set::Internal
