#pragma once
// Part of the module vorel::Data::Set::Internal (included by Internal.hpp): access by
// position in ascending order (0 is the least element): findIndex, lookupIndex, elemAt,
// deleteAt, take, drop and splitAt.
//
// Positions are found from the stored subtree sizes; nothing is compared but in the
// searches by element.
//
// Recursion: the updates and splits descend one path, at most the tree height.

#include <cstdint>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "zelbase/Error.hpp"
#include "vorel/Data/Set/Internal/Tree.hpp"
#include "vorel/Data/Set/Internal/Update.hpp"
#include "vorel/Utils/Containers/Internal/Raising.hpp"

namespace vorel::Data::Set::Internal {

// ---------------------------------------------------------------------------------------
// Positional operations

namespace detail {
// Raises message for a position outside the set, with the index and the set's size.
template <class T, class O>
void checkIndex(const char* message, std::int64_t i, const Set<T, O>& s, const zelbase::SourceLocation& where) {
  if (i < 0 || i >= s.size()) [[unlikely]]
    ::vorel::Utils::Containers::Internal::Raising::badIndex(message, i, s.size(), where);
}
}  // namespace detail

template <class T, class O>
[[nodiscard]] std::optional<std::int64_t> lookupIndex(const std::type_identity_t<T>& x, const Set<T, O>& s) {
  std::int64_t offset = 0;
  for (const Set<T, O>* t = &s; t->isBin();) {
    switch (zelbase::PolicyFor<O, T>::compare(x, t->element())) {
      case zelbase::Ordering::LT:
        t = &t->left();
        break;
      case zelbase::Ordering::GT:
        offset = detail::plus(offset, t->left().size(), 1);
        t = &t->right();
        break;
      default:
        return detail::plus(offset, t->left().size());
    }
  }
  return std::nullopt;
}

template <class T, class O>
[[nodiscard]] std::int64_t findIndex(const std::type_identity_t<T>& x, const Set<T, O>& s,
                                     zelbase::SourceLocation where = zelbase::SourceLocation::current()) {
  std::optional<std::int64_t> i = lookupIndex<T, O>(x, s);
  if (!i) ::vorel::Utils::Containers::Internal::Raising::missing("Set.findIndex: element is not in the set", x, where);
  return *i;
}

template <class T, class O>
[[nodiscard]] T elemAt(std::int64_t i, const Set<T, O>& s, zelbase::SourceLocation where = zelbase::SourceLocation::current()) {
  detail::checkIndex("Set.elemAt: index out of range", i, s, where);
  for (const Set<T, O>* t = &s; t->isBin();) {
    const std::int64_t sl = t->left().size();
    if (i < sl) {
      t = &t->left();
    } else if (i == sl) {
      return t->element();
    } else {
      i = detail::minus(i, sl, 1);
      t = &t->right();
    }
  }
  zelbase::raise("Set.elemAt: index out of range", where);
}

namespace detail {

template <class T, class O>
Set<T, O> deleteAtGo(std::int64_t i, const Set<T, O>& t, const zelbase::SourceLocation& where) {
  if (t.isTip()) zelbase::raise("Set.deleteAt: index out of range", where);
  const std::int64_t sl = t.left().size();
  if (i < sl) return balanceR<T, O>(t.element(), deleteAtGo(i, t.left(), where), t.right());
  if (i == sl) return glue(t.left(), t.right());
  return balanceL<T, O>(t.element(), t.left(), deleteAtGo(detail::minus(i, sl, 1), t.right(), where));
}

template <class T, class O>
Set<T, O> takeGo(std::int64_t c, const Set<T, O>& t) {
  if (c <= 0 || t.isTip()) return Set<T, O>();
  const std::int64_t sl = t.left().size();
  if (c < sl) return takeGo(c, t.left());
  if (c == sl) return t.left();
  return link<T, O>(t.element(), t.left(), takeGo(detail::minus(c, sl, 1), t.right()));
}

template <class T, class O>
Set<T, O> dropGo(std::int64_t c, const Set<T, O>& t) {
  if (c <= 0) return t;
  if (t.isTip()) return t;
  const std::int64_t sl = t.left().size();
  if (c < sl) return link<T, O>(t.element(), dropGo(c, t.left()), t.right());
  if (c == sl) return insertMin<T, O>(t.element(), t.right());
  return dropGo(detail::minus(c, sl, 1), t.right());
}

template <class T, class O>
std::pair<Set<T, O>, Set<T, O>> splitAtGo(std::int64_t c, const Set<T, O>& t) {
  if (c <= 0) return {Set<T, O>(), t};
  if (t.isTip()) return {Set<T, O>(), Set<T, O>()};
  const std::int64_t sl = t.left().size();
  if (c < sl) {
    auto [a, b] = splitAtGo(c, t.left());
    return {std::move(a), link<T, O>(t.element(), std::move(b), t.right())};
  }
  if (c == sl) return {t.left(), insertMin<T, O>(t.element(), t.right())};
  auto [a, b] = splitAtGo(detail::minus(c, sl, 1), t.right());
  return {link<T, O>(t.element(), t.left(), std::move(a)), std::move(b)};
}

}  // namespace detail

// The set without the element at position i (0 is the least).
template <class T, class O>
[[nodiscard]] Set<T, O> deleteAt(std::int64_t i, const Set<T, O>& s,
                                 zelbase::SourceLocation where = zelbase::SourceLocation::current()) {
  detail::checkIndex("Set.deleteAt: index out of range", i, s, where);
  return detail::deleteAtGo(i, s, where);
}

// The i least elements; the input itself when i >= size.
template <class T, class O>
[[nodiscard]] Set<T, O> take(std::int64_t i, const Set<T, O>& s) {
  if (s.isTip()) return s;
  if (i >= s.size()) return s;
  return detail::takeGo(i, s);
}

// All but the i least elements.
template <class T, class O>
[[nodiscard]] Set<T, O> drop(std::int64_t i, const Set<T, O>& s) {
  if (s.isTip()) return s;
  if (i >= s.size()) return Set<T, O>();
  return detail::dropGo(i, s);
}

template <class T, class O>
[[nodiscard]] std::pair<Set<T, O>, Set<T, O>> splitAt(std::int64_t i, const Set<T, O>& s) {
  if (s.isTip()) return {Set<T, O>(), Set<T, O>()};
  if (i >= s.size()) return {s, Set<T, O>()};
  return detail::splitAtGo(i, s);
}

}  // namespace vorel::Data::Set::Internal
