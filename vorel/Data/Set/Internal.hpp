#pragma once
// Ordered sets: size-balanced binary search trees.
//
// A Set<T, O> is one reference to an immutable node `Bin` (size, element, left, right);
// the empty set `Tip` is the null reference, shared by every empty set and every empty
// subtree. Copying a set is one reference-count increment; sets are safe to share between
// threads. Every operation returns a new set that shares the subtrees it did not visit.
//
// Elements are ordered by the policy O (static members compare, lt, le, gt, ge; see
// base/Ord.hpp); the element searched for is always the first argument of a comparison.
// Where the set needs element equality (==, elem, fromAscList, fromDescList) it calls
// O::eq when the policy has one and the element type's == otherwise.
//
// The tree primitives (the node builders, balanceL, balanceR, link, merge, glue,
// insertMin, insertMax, minViewSure, maxViewSure, splitMember) are part of this module's
// interface: the ordered map builds and reads set nodes through them.
//
// Recursion is bounded by the tree height; nothing recurses along the number of elements.

#include <algorithm>
#include <compare>
#include <concepts>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <ranges>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/Either.hpp"
#include "base/Error.hpp"
#include "base/Lazy.hpp"
#include "base/Ord.hpp"
#include "base/Ref.hpp"
#include "base/SameObject.hpp"
#include "vorel/Utils/Containers/Internal/StrictPair.hpp"

namespace vorel::Data::Set::Internal {

using vorel::Utils::Containers::Internal::StrictPair::StrictPair;

template <class T, class O = base::Ord<T>>
class Set;

// ---------------------------------------------------------------------------------------
// Representation

// A tree node. Its fields never change after construction.
template <class T, class O>
struct Node final : base::RefCounted {
  Node(std::int64_t s, T x, Set<T, O> l, Set<T, O> r)
      : size(s), element(std::move(x)), left(std::move(l)), right(std::move(r)) {}

  std::int64_t size;
  T element;
  Set<T, O> left;
  Set<T, O> right;
};

template <class T, class O>
class Set {
public:
  using value_type = T;
  using key_type = T;
  using ordering = O;
  using size_type = std::int64_t;
  using NodeType = Node<T, O>;
  using NodeRef = base::Ref<const NodeType>;

  // The two variants, in declaration order.
  enum class Kind : std::uint8_t { Bin, Tip };

  class const_iterator;
  using iterator = const_iterator;

  // The empty set.
  Set() noexcept = default;
  explicit Set(NodeRef n) noexcept : n_(std::move(n)) {}
  // The set of the listed elements (as fromList).
  Set(std::initializer_list<T> xs);

  Kind kind() const noexcept { return n_ ? Kind::Bin : Kind::Tip; }
  bool isTip() const noexcept { return !n_; }
  bool isBin() const noexcept { return static_cast<bool>(n_); }

  // The root's fields; only for a Bin.
  const T& element() const noexcept { return n_->element; }
  const Set& left() const noexcept { return n_->left; }
  const Set& right() const noexcept { return n_->right; }

  // The stored size; 0 for Tip.
  std::int64_t size() const noexcept { return n_ ? n_->size : 0; }
  bool empty() const noexcept { return !n_; }

  const NodeType* node() const noexcept { return n_.get(); }
  const NodeRef& ref() const noexcept { return n_; }

  // The very same set object: the same root node (both empty counts as the same).
  bool same(const Set& o) const noexcept { return n_.get() == o.n_.get(); }

  // Ascending iteration; the iterator keeps a stack as deep as the tree.
  const_iterator begin() const;
  const_iterator end() const noexcept { return const_iterator(); }

private:
  NodeRef n_;
};

// Balance parameters: a node is balanced when its subtree sizes a, b satisfy a + b <= 1 or
// a <= delta*b and b <= delta*a; a rotation is double when the inner grandchild holds at
// least ratio times as many elements as the outer one.
inline constexpr std::int64_t delta = 3;
inline constexpr std::int64_t ratio = 2;

template <class T, class O>
class Set<T, O>::const_iterator {
public:
  using iterator_category = std::forward_iterator_tag;
  using value_type = T;
  using difference_type = std::ptrdiff_t;
  using pointer = const T*;
  using reference = const T&;

  const_iterator() noexcept = default;

  reference operator*() const noexcept { return stack_.back()->element; }
  pointer operator->() const noexcept { return &stack_.back()->element; }
  const_iterator& operator++() {
    const NodeType* n = stack_.back();
    stack_.pop_back();
    descendLeft(n->right.node());
    return *this;
  }
  const_iterator operator++(int) {
    const_iterator old = *this;
    ++*this;
    return old;
  }
  friend bool operator==(const const_iterator& a, const const_iterator& b) noexcept {
    if (a.stack_.empty() || b.stack_.empty()) return a.stack_.empty() == b.stack_.empty();
    return a.stack_.back() == b.stack_.back();
  }

private:
  friend class Set;
  explicit const_iterator(const NodeType* root) {
    stack_.reserve(24);
    descendLeft(root);
  }
  void descendLeft(const NodeType* n) {
    for (; n; n = n->left.node()) stack_.push_back(n);
  }
  std::vector<const NodeType*> stack_;
};

template <class T, class O>
typename Set<T, O>::const_iterator Set<T, O>::begin() const {
  return const_iterator(n_.get());
}

namespace detail {

// Element equality: the policy's eq when it has one, the element type's == otherwise.
template <class O, class T>
bool eqElem(const T& a, const T& b) {
  if constexpr (requires { { O::eq(a, b) } -> std::convertible_to<bool>; }) {
    return O::eq(a, b);
  } else {
    return a == b;
  }
}

[[noreturn]] inline void balanceLFailure(std::source_location where = std::source_location::current()) {
  base::raise("Failure in Data.Set.balanceL", where);
}
[[noreturn]] inline void balanceRFailure(std::source_location where = std::source_location::current()) {
  base::raise("Failure in Data.Set.balanceR", where);
}

}  // namespace detail

// ---------------------------------------------------------------------------------------
// Node builders

// The empty set.
template <class T, class O = base::Ord<T>>
Set<T, O> Tip() noexcept {
  return Set<T, O>();
}

// A node from its four fields as given; the size is not checked.
template <class T, class O>
Set<T, O> Bin(std::int64_t size, const std::type_identity_t<T>& x, Set<T, O> l, Set<T, O> r) {
  return Set<T, O>(base::makeRef<Node<T, O>>(size, x, std::move(l), std::move(r)));
}

template <class T, class O>
std::int64_t size(const Set<T, O>& s) noexcept {
  return s.size();
}

template <class T, class O>
bool null(const Set<T, O>& s) noexcept {
  return s.isTip();
}

template <class T, class O = base::Ord<T>>
Set<T, O> singleton(const T& x) {
  return Bin<T, O>(1, x, Set<T, O>(), Set<T, O>());
}

// A node of size size(l) + size(r) + 1, without rebalancing.
template <class T, class O>
Set<T, O> bin(const std::type_identity_t<T>& x, const Set<T, O>& l, const Set<T, O>& r) {
  return Bin<T, O>(l.size() + r.size() + 1, x, l, r);
}

// ---------------------------------------------------------------------------------------
// Rebalancing

// x between l and r, where l may have grown (or r shrunk) by at most one element.
template <class T, class O>
Set<T, O> balanceL(const std::type_identity_t<T>& x, const Set<T, O>& l, const Set<T, O>& r) {
  using S = Set<T, O>;
  if (r.isTip()) {
    if (l.isTip()) return Bin<T, O>(1, x, S(), S());
    const S& ll = l.left();
    const S& lr = l.right();
    if (ll.isTip() && lr.isTip()) return Bin<T, O>(2, x, l, S());
    if (lr.isTip()) return Bin<T, O>(3, l.element(), ll, Bin<T, O>(1, x, S(), S()));
    if (ll.isTip())
      return Bin<T, O>(3, lr.element(), Bin<T, O>(1, l.element(), S(), S()), Bin<T, O>(1, x, S(), S()));
    if (lr.size() < ratio * ll.size())
      return Bin<T, O>(1 + l.size(), l.element(), ll, Bin<T, O>(1 + lr.size(), x, lr, S()));
    return Bin<T, O>(1 + l.size(), lr.element(), Bin<T, O>(1 + ll.size() + lr.left().size(), l.element(), ll, lr.left()),
                     Bin<T, O>(1 + lr.right().size(), x, lr.right(), S()));
  }
  if (l.isTip()) return Bin<T, O>(1 + r.size(), x, S(), r);
  const std::int64_t sl = l.size();
  const std::int64_t sr = r.size();
  if (sl > delta * sr) {
    const S& ll = l.left();
    const S& lr = l.right();
    if (ll.isTip() || lr.isTip()) detail::balanceLFailure();
    if (lr.size() < ratio * ll.size())
      return Bin<T, O>(1 + sl + sr, l.element(), ll, Bin<T, O>(1 + sr + lr.size(), x, lr, r));
    return Bin<T, O>(1 + sl + sr, lr.element(), Bin<T, O>(1 + ll.size() + lr.left().size(), l.element(), ll, lr.left()),
                     Bin<T, O>(1 + sr + lr.right().size(), x, lr.right(), r));
  }
  return Bin<T, O>(1 + sl + sr, x, l, r);
}

// The mirror of balanceL: r may have grown (or l shrunk) by at most one element.
template <class T, class O>
Set<T, O> balanceR(const std::type_identity_t<T>& x, const Set<T, O>& l, const Set<T, O>& r) {
  using S = Set<T, O>;
  if (l.isTip()) {
    if (r.isTip()) return Bin<T, O>(1, x, S(), S());
    const S& rl = r.left();
    const S& rr = r.right();
    if (rl.isTip() && rr.isTip()) return Bin<T, O>(2, x, S(), r);
    if (rl.isTip()) return Bin<T, O>(3, r.element(), Bin<T, O>(1, x, S(), S()), rr);
    if (rr.isTip())
      return Bin<T, O>(3, rl.element(), Bin<T, O>(1, x, S(), S()), Bin<T, O>(1, r.element(), S(), S()));
    if (rl.size() < ratio * rr.size())
      return Bin<T, O>(1 + r.size(), r.element(), Bin<T, O>(1 + rl.size(), x, S(), rl), rr);
    return Bin<T, O>(1 + r.size(), rl.element(), Bin<T, O>(1 + rl.left().size(), x, S(), rl.left()),
                     Bin<T, O>(1 + rl.right().size() + rr.size(), r.element(), rl.right(), rr));
  }
  if (r.isTip()) return Bin<T, O>(1 + l.size(), x, l, S());
  const std::int64_t sl = l.size();
  const std::int64_t sr = r.size();
  if (sr > delta * sl) {
    const S& rl = r.left();
    const S& rr = r.right();
    if (rl.isTip() || rr.isTip()) detail::balanceRFailure();
    if (rl.size() < ratio * rr.size())
      return Bin<T, O>(1 + sl + sr, r.element(), Bin<T, O>(1 + sl + rl.size(), x, l, rl), rr);
    return Bin<T, O>(1 + sl + sr, rl.element(), Bin<T, O>(1 + sl + rl.left().size(), x, l, rl.left()),
                     Bin<T, O>(1 + rl.right().size() + rr.size(), r.element(), rl.right(), rr));
  }
  return Bin<T, O>(1 + sl + sr, x, l, r);
}

// x as the new greatest element (x must be greater than every element of t).
template <class T, class O>
Set<T, O> insertMax(const std::type_identity_t<T>& x, const Set<T, O>& t) {
  if (t.isTip()) return singleton<T, O>(x);
  return balanceR<T, O>(t.element(), t.left(), insertMax<T, O>(x, t.right()));
}

// x as the new least element (x must be less than every element of t).
template <class T, class O>
Set<T, O> insertMin(const std::type_identity_t<T>& x, const Set<T, O>& t) {
  if (t.isTip()) return singleton<T, O>(x);
  return balanceL<T, O>(t.element(), insertMin<T, O>(x, t.left()), t.right());
}

// Every element of l, then x, then every element of r (l < x < r); any sizes.
template <class T, class O>
Set<T, O> link(const std::type_identity_t<T>& x, const Set<T, O>& l, const Set<T, O>& r) {
  if (l.isTip()) return insertMin<T, O>(x, r);
  if (r.isTip()) return insertMax<T, O>(x, l);
  const std::int64_t sl = l.size();
  const std::int64_t sr = r.size();
  if (delta * sl < sr) return balanceL<T, O>(r.element(), link<T, O>(x, l, r.left()), r.right());
  if (delta * sr < sl) return balanceR<T, O>(l.element(), l.left(), link<T, O>(x, l.right(), r));
  return Bin<T, O>(sl + sr + 1, x, l, r);
}

template <class T, class O>
StrictPair<T, Set<T, O>> minViewSure(const std::type_identity_t<T>& x, const Set<T, O>& l, const Set<T, O>& r) {
  if (l.isTip()) return {x, r};
  StrictPair<T, Set<T, O>> m = minViewSure<T, O>(l.element(), l.left(), l.right());
  return {std::move(m.first), balanceR<T, O>(x, m.second, r)};
}

template <class T, class O>
StrictPair<T, Set<T, O>> maxViewSure(const std::type_identity_t<T>& x, const Set<T, O>& l, const Set<T, O>& r) {
  if (r.isTip()) return {x, l};
  StrictPair<T, Set<T, O>> m = maxViewSure<T, O>(r.element(), r.left(), r.right());
  return {std::move(m.first), balanceL<T, O>(x, l, m.second)};
}

// The two subtrees of one balanced node joined (its element removed). On equal sizes the
// new root is the least element of r.
template <class T, class O>
Set<T, O> glue(const Set<T, O>& l, const Set<T, O>& r) {
  if (l.isTip()) return r;
  if (r.isTip()) return l;
  if (l.size() > r.size()) {
    StrictPair<T, Set<T, O>> m = maxViewSure<T, O>(l.element(), l.left(), l.right());
    return balanceR<T, O>(m.first, m.second, r);
  }
  StrictPair<T, Set<T, O>> m = minViewSure<T, O>(r.element(), r.left(), r.right());
  return balanceL<T, O>(m.first, l, m.second);
}

// Every element of l, then every element of r (l < r); any sizes.
template <class T, class O>
Set<T, O> merge(const Set<T, O>& l, const Set<T, O>& r) {
  if (l.isTip()) return r;
  if (r.isTip()) return l;
  const std::int64_t sl = l.size();
  const std::int64_t sr = r.size();
  if (delta * sl < sr) return balanceL<T, O>(r.element(), merge<T, O>(l, r.left()), r.right());
  if (delta * sr < sl) return balanceR<T, O>(l.element(), l.left(), merge<T, O>(l.right(), r));
  return glue<T, O>(l, r);
}

// ---------------------------------------------------------------------------------------
// Splitting at an element (used by the set algebra and by the ordered map)

// (elements below x, elements above x); an element equal to x is in neither.
template <class T, class O>
StrictPair<Set<T, O>, Set<T, O>> splitS(const std::type_identity_t<T>& x, const Set<T, O>& t) {
  if (t.isTip()) return {Set<T, O>(), Set<T, O>()};
  switch (O::compare(x, t.element())) {
    case base::Ordering::LT: {
      StrictPair<Set<T, O>, Set<T, O>> p = splitS<T, O>(x, t.left());
      return {std::move(p.first), link<T, O>(t.element(), p.second, t.right())};
    }
    case base::Ordering::GT: {
      StrictPair<Set<T, O>, Set<T, O>> p = splitS<T, O>(x, t.right());
      return {link<T, O>(t.element(), t.left(), p.first), std::move(p.second)};
    }
    default:
      return {t.left(), t.right()};
  }
}

template <class T, class O>
std::pair<Set<T, O>, Set<T, O>> split(const std::type_identity_t<T>& x, const Set<T, O>& t) {
  StrictPair<Set<T, O>, Set<T, O>> p = splitS<T, O>(x, t);
  return {std::move(p.first), std::move(p.second)};
}

// (elements below x, whether an element equal to x is present, elements above x).
template <class T, class O>
std::tuple<Set<T, O>, bool, Set<T, O>> splitMember(const std::type_identity_t<T>& x, const Set<T, O>& t) {
  if (t.isTip()) return {Set<T, O>(), false, Set<T, O>()};
  switch (O::compare(x, t.element())) {
    case base::Ordering::LT: {
      auto [ll, found, lr] = splitMember<T, O>(x, t.left());
      return {std::move(ll), found, link<T, O>(t.element(), lr, t.right())};
    }
    case base::Ordering::GT: {
      auto [rl, found, rr] = splitMember<T, O>(x, t.right());
      return {link<T, O>(t.element(), t.left(), rl), found, std::move(rr)};
    }
    default:
      return {t.left(), true, t.right()};
  }
}

// Empty for Tip; otherwise [left subtree, the root element alone, right subtree].
template <class T, class O>
std::vector<Set<T, O>> splitRoot(const Set<T, O>& t) {
  if (t.isTip()) return {};
  return {t.left(), singleton<T, O>(t.element()), t.right()};
}


// ---------------------------------------------------------------------------------------
// Membership and neighbours

template <class T, class O>
bool member(const std::type_identity_t<T>& x, const Set<T, O>& s) {
  const Set<T, O>* t = &s;
  while (t->isBin()) {
    switch (O::compare(x, t->element())) {
      case base::Ordering::LT: t = &t->left(); break;
      case base::Ordering::GT: t = &t->right(); break;
      default: return true;
    }
  }
  return false;
}

template <class T, class O>
bool notMember(const std::type_identity_t<T>& x, const Set<T, O>& s) {
  return !member<T, O>(x, s);
}

// The greatest element less than x.
template <class T, class O>
std::optional<T> lookupLT(const std::type_identity_t<T>& x, const Set<T, O>& s) {
  const T* best = nullptr;
  for (const Set<T, O>* t = &s; t->isBin();) {
    if (O::le(x, t->element())) {
      t = &t->left();
    } else {
      best = &t->element();
      t = &t->right();
    }
  }
  return best ? std::optional<T>(*best) : std::nullopt;
}

// The least element greater than x.
template <class T, class O>
std::optional<T> lookupGT(const std::type_identity_t<T>& x, const Set<T, O>& s) {
  const T* best = nullptr;
  for (const Set<T, O>* t = &s; t->isBin();) {
    if (O::lt(x, t->element())) {
      best = &t->element();
      t = &t->left();
    } else {
      t = &t->right();
    }
  }
  return best ? std::optional<T>(*best) : std::nullopt;
}

// The greatest element less than or equal to x (an equal element as stored).
template <class T, class O>
std::optional<T> lookupLE(const std::type_identity_t<T>& x, const Set<T, O>& s) {
  const T* best = nullptr;
  for (const Set<T, O>* t = &s; t->isBin();) {
    switch (O::compare(x, t->element())) {
      case base::Ordering::LT: t = &t->left(); break;
      case base::Ordering::GT: best = &t->element(); t = &t->right(); break;
      default: return t->element();
    }
  }
  return best ? std::optional<T>(*best) : std::nullopt;
}

// The least element greater than or equal to x (an equal element as stored).
template <class T, class O>
std::optional<T> lookupGE(const std::type_identity_t<T>& x, const Set<T, O>& s) {
  const T* best = nullptr;
  for (const Set<T, O>* t = &s; t->isBin();) {
    switch (O::compare(x, t->element())) {
      case base::Ordering::LT: best = &t->element(); t = &t->left(); break;
      case base::Ordering::GT: t = &t->right(); break;
      default: return t->element();
    }
  }
  return best ? std::optional<T>(*best) : std::nullopt;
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
std::optional<T> lookupMin(const Set<T, O>& s) {
  if (s.isTip()) return std::nullopt;
  return lookupMinSure(s.element(), s.left());
}

template <class T, class O>
std::optional<T> lookupMax(const Set<T, O>& s) {
  if (s.isTip()) return std::nullopt;
  return lookupMaxSure(s.element(), s.right());
}

template <class T, class O>
const T& findMin(const Set<T, O>& s, std::source_location where = std::source_location::current()) {
  if (s.isTip()) base::raise("Set.findMin: empty set has no minimal element", where);
  return lookupMinSure(s.element(), s.left());
}

template <class T, class O>
const T& findMax(const Set<T, O>& s, std::source_location where = std::source_location::current()) {
  if (s.isTip()) base::raise("Set.findMax: empty set has no maximal element", where);
  return lookupMaxSure(s.element(), s.right());
}

// ---------------------------------------------------------------------------------------
// Insertion and deletion

namespace detail {

template <class T, class O>
Set<T, O> insertGo(const T& x, const Set<T, O>& t) {
  if (t.isTip()) return singleton<T, O>(x);
  const T& y = t.element();
  switch (O::compare(x, y)) {
    case base::Ordering::LT: {
      Set<T, O> nl = insertGo<T, O>(x, t.left());
      if (nl.same(t.left())) return t;
      return balanceL<T, O>(y, nl, t.right());
    }
    case base::Ordering::GT: {
      Set<T, O> nr = insertGo<T, O>(x, t.right());
      if (nr.same(t.right())) return t;
      return balanceR<T, O>(y, t.left(), nr);
    }
    default:
      if (base::sameObject(x, y)) return t;
      return Bin<T, O>(t.size(), x, t.left(), t.right());
  }
}

template <class T, class O>
Set<T, O> insertRGo(const T& x, const Set<T, O>& t) {
  if (t.isTip()) return singleton<T, O>(x);
  const T& y = t.element();
  switch (O::compare(x, y)) {
    case base::Ordering::LT: {
      Set<T, O> nl = insertRGo<T, O>(x, t.left());
      if (nl.same(t.left())) return t;
      return balanceL<T, O>(y, nl, t.right());
    }
    case base::Ordering::GT: {
      Set<T, O> nr = insertRGo<T, O>(x, t.right());
      if (nr.same(t.right())) return t;
      return balanceR<T, O>(y, t.left(), nr);
    }
    default:
      return t;
  }
}

template <class T, class O>
Set<T, O> deleteGo(const T& x, const Set<T, O>& t) {
  if (t.isTip()) return t;
  const T& y = t.element();
  switch (O::compare(x, y)) {
    case base::Ordering::LT: {
      Set<T, O> nl = deleteGo<T, O>(x, t.left());
      if (nl.same(t.left())) return t;
      return balanceR<T, O>(y, nl, t.right());
    }
    case base::Ordering::GT: {
      Set<T, O> nr = deleteGo<T, O>(x, t.right());
      if (nr.same(t.right())) return t;
      return balanceL<T, O>(y, t.left(), nr);
    }
    default:
      return glue<T, O>(t.left(), t.right());
  }
}

}  // namespace detail

// The set with x; an equal stored element is replaced by x unless it is the very same
// object, in which case (as when nothing changes) the input itself is returned.
template <class T, class O>
Set<T, O> insert(const std::type_identity_t<T>& x, const Set<T, O>& s) {
  return detail::insertGo<T, O>(x, s);
}

// The set with x, keeping an equal element that is already stored (then the input itself).
template <class T, class O>
Set<T, O> insertR(const std::type_identity_t<T>& x, const Set<T, O>& s) {
  return detail::insertRGo<T, O>(x, s);
}

// The set without the element equal to x; the input itself when there is none.
template <class T, class O>
Set<T, O> delete_(const std::type_identity_t<T>& x, const Set<T, O>& s) {
  return detail::deleteGo<T, O>(x, s);
}

template <class T, class O>
Set<T, O> deleteMin(const Set<T, O>& s) {
  if (s.isTip()) return s;
  if (s.left().isTip()) return s.right();
  return balanceR<T, O>(s.element(), deleteMin(s.left()), s.right());
}

template <class T, class O>
Set<T, O> deleteMax(const Set<T, O>& s) {
  if (s.isTip()) return s;
  if (s.right().isTip()) return s.left();
  return balanceL<T, O>(s.element(), s.left(), deleteMax(s.right()));
}

// (least element, the rest). For the empty set the element is a deferred error.
template <class T, class O>
std::pair<base::Lazy<T>, Set<T, O>> deleteFindMin(const Set<T, O>& s,
                                                   std::source_location where = std::source_location::current()) {
  if (s.isTip())
    return {base::Lazy<T>::defer([where]() -> T {
              base::raise("Set.deleteFindMin: can not return the minimal element of an empty set", where);
            }),
            Set<T, O>()};
  StrictPair<T, Set<T, O>> m = minViewSure<T, O>(s.element(), s.left(), s.right());
  return {base::Lazy<T>(std::move(m.first)), std::move(m.second)};
}

template <class T, class O>
std::pair<base::Lazy<T>, Set<T, O>> deleteFindMax(const Set<T, O>& s,
                                                   std::source_location where = std::source_location::current()) {
  if (s.isTip())
    return {base::Lazy<T>::defer([where]() -> T {
              base::raise("Set.deleteFindMax: can not return the maximal element of an empty set", where);
            }),
            Set<T, O>()};
  StrictPair<T, Set<T, O>> m = maxViewSure<T, O>(s.element(), s.left(), s.right());
  return {base::Lazy<T>(std::move(m.first)), std::move(m.second)};
}

template <class T, class O>
std::optional<std::pair<T, Set<T, O>>> minView(const Set<T, O>& s) {
  if (s.isTip()) return std::nullopt;
  StrictPair<T, Set<T, O>> m = minViewSure<T, O>(s.element(), s.left(), s.right());
  return std::pair<T, Set<T, O>>(std::move(m.first), std::move(m.second));
}

template <class T, class O>
std::optional<std::pair<T, Set<T, O>>> maxView(const Set<T, O>& s) {
  if (s.isTip()) return std::nullopt;
  StrictPair<T, Set<T, O>> m = maxViewSure<T, O>(s.element(), s.left(), s.right());
  return std::pair<T, Set<T, O>>(std::move(m.first), std::move(m.second));
}

// ---------------------------------------------------------------------------------------
// Construction from lists

namespace detail {

template <class T>
using RangeElem = std::remove_cvref_t<std::ranges::range_value_t<T>>;

// fromList over a forward range [first, last).
template <class T, class O, class It>
struct FromList {
  enum class Rest : std::uint8_t { None, Next, Break };
  // A tree built from a rising run, and where the input goes on: nowhere (None), with the
  // rest of a rising run (Next), or with an element that broke the run (Break).
  struct Created {
    Set<T, O> tree;
    It pos;
    Rest rest;
  };

  // A complete tree of 2s - 1 elements of a rising run (fewer at the end of the input or
  // where the run breaks). Recursion depth is log2 s.
  static Created create(std::int64_t s, It x, It last) {
    if (s == 1) {
      Set<T, O> t = singleton<T, O>(*x);
      It y = std::next(x);
      if (y == last) return {std::move(t), y, Rest::None};
      if (O::ge(*x, *y)) return {std::move(t), y, Rest::Break};
      return {std::move(t), y, Rest::Next};
    }
    Created a = create(s >> 1, x, last);
    if (a.rest != Rest::Next) return a;
    It y = a.pos;
    It y2 = std::next(y);
    if (y2 == last) return {insertMax<T, O>(*y, a.tree), y2, Rest::None};
    if (O::ge(*y, *y2)) return {std::move(a.tree), y, Rest::Break};
    Created b = create(s >> 1, y2, last);
    return {link<T, O>(*y, a.tree, b.tree), b.pos, b.rest};
  }

  // Every remaining element inserted in list order.
  static Set<T, O> fallback(Set<T, O> t, It x, It last) {
    for (; x != last; ++x) t = insert<T, O>(*x, t);
    return t;
  }

  static Set<T, O> run(It first, It last) {
    if (first == last) return Set<T, O>();
    It x1 = std::next(first);
    if (x1 == last) return singleton<T, O>(*first);
    if (O::ge(*first, *x1)) return fallback(singleton<T, O>(*first), x1, last);
    Set<T, O> l = singleton<T, O>(*first);
    std::int64_t s = 1;
    It cur = x1;
    for (;;) {
      It nx = std::next(cur);
      if (nx == last) return insertMax<T, O>(*cur, l);
      if (O::ge(*cur, *nx)) return fallback(std::move(l), cur, last);
      Created r = create(s, nx, last);
      Set<T, O> t = link<T, O>(*cur, l, r.tree);
      if (r.rest == Rest::Break) return fallback(std::move(t), r.pos, last);
      if (r.rest == Rest::None) return t;
      l = std::move(t);
      s <<= 1;
      cur = r.pos;
    }
  }
};

template <class T, class O, class R>
Set<T, O> fromListRange(R&& xs) {
  if constexpr (std::ranges::forward_range<R>) {
    using It = std::ranges::iterator_t<R>;
    if constexpr (std::ranges::common_range<R>) {
      return FromList<T, O, It>::run(std::ranges::begin(xs), std::ranges::end(xs));
    } else {
      std::vector<T> v(std::ranges::begin(xs), std::ranges::end(xs));
      return FromList<T, O, typename std::vector<T>::const_iterator>::run(v.cbegin(), v.cend());
    }
  } else {
    std::vector<T> v;
    for (auto&& x : xs) v.push_back(std::forward<decltype(x)>(x));
    return FromList<T, O, typename std::vector<T>::const_iterator>::run(v.cbegin(), v.cend());
  }
}

// One pass over a strictly ascending (Asc) or descending list, with a stack of complete
// subtrees; no comparisons.
template <class T, class O, bool Asc, class R>
Set<T, O> fromDistinctRange(R&& xs) {
  struct Push {
    T x;
    Set<T, O> tree;
  };
  std::vector<Push> stack;  // bottom first
  std::optional<Set<T, O>> pending;  // State1's tree; none in State0
  for (auto&& e : xs) {
    if (pending) {
      stack.push_back(Push{T(std::forward<decltype(e)>(e)), std::move(*pending)});
      pending.reset();
      continue;
    }
    Set<T, O> r = singleton<T, O>(T(std::forward<decltype(e)>(e)));
    while (!stack.empty() && stack.back().tree.isBin() && stack.back().tree.size() == r.size()) {
      Push& top = stack.back();
      const std::int64_t n = top.tree.size() + r.size() + 1;
      if constexpr (Asc) {
        r = Bin<T, O>(n, top.x, top.tree, r);
      } else {
        r = Bin<T, O>(n, top.x, r, top.tree);
      }
      stack.pop_back();
    }
    pending = std::move(r);
  }
  Set<T, O> acc = pending ? std::move(*pending) : Set<T, O>();
  for (std::size_t i = stack.size(); i-- > 0;) {
    if constexpr (Asc) {
      acc = link<T, O>(stack[i].x, stack[i].tree, acc);
    } else {
      acc = link<T, O>(stack[i].x, acc, stack[i].tree);
    }
  }
  return acc;
}

}  // namespace detail

// Drops adjacent duplicates, keeping the first of each run; every element is compared
// with the first element of its run (that element on the left).
template <class O, std::ranges::input_range R>
std::vector<detail::RangeElem<R>> combineEq(R&& xs) {
  using T = detail::RangeElem<R>;
  std::vector<T> out;
  if constexpr (std::ranges::sized_range<R>) out.reserve(std::ranges::size(xs));
  for (auto&& x : xs) {
    if (!out.empty() && detail::eqElem<O>(out.back(), static_cast<const T&>(x))) continue;
    out.push_back(std::forward<decltype(x)>(x));
  }
  return out;
}

// Any list; of equal elements the last one in the list is kept.
template <class T, class O = base::Ord<T>, std::ranges::input_range R>
Set<T, O> fromList(R&& xs) {
  return detail::fromListRange<T, O>(std::forward<R>(xs));
}
template <std::ranges::input_range R>
Set<detail::RangeElem<R>> fromList(R&& xs) {
  return detail::fromListRange<detail::RangeElem<R>, base::Ord<detail::RangeElem<R>>>(std::forward<R>(xs));
}
template <class T, class O = base::Ord<T>>
Set<T, O> fromList(std::initializer_list<T> xs) {
  return detail::fromListRange<T, O>(xs);
}

// The list-conversion interface's fromListN: the count is ignored.
template <class T, class O = base::Ord<T>, std::ranges::input_range R>
Set<T, O> fromListN(std::int64_t, R&& xs) {
  return detail::fromListRange<T, O>(std::forward<R>(xs));
}

// A strictly ascending list; nothing is compared (an unsorted list gives an invalid tree).
template <class T, class O = base::Ord<T>, std::ranges::input_range R>
Set<T, O> fromDistinctAscList(R&& xs) {
  return detail::fromDistinctRange<T, O, true>(std::forward<R>(xs));
}
template <std::ranges::input_range R>
Set<detail::RangeElem<R>> fromDistinctAscList(R&& xs) {
  using T = detail::RangeElem<R>;
  return detail::fromDistinctRange<T, base::Ord<T>, true>(std::forward<R>(xs));
}
template <class T, class O = base::Ord<T>>
Set<T, O> fromDistinctAscList(std::initializer_list<T> xs) {
  return detail::fromDistinctRange<T, O, true>(xs);
}

// A strictly descending list; nothing is compared.
template <class T, class O = base::Ord<T>, std::ranges::input_range R>
Set<T, O> fromDistinctDescList(R&& xs) {
  return detail::fromDistinctRange<T, O, false>(std::forward<R>(xs));
}
template <std::ranges::input_range R>
Set<detail::RangeElem<R>> fromDistinctDescList(R&& xs) {
  using T = detail::RangeElem<R>;
  return detail::fromDistinctRange<T, base::Ord<T>, false>(std::forward<R>(xs));
}
template <class T, class O = base::Ord<T>>
Set<T, O> fromDistinctDescList(std::initializer_list<T> xs) {
  return detail::fromDistinctRange<T, O, false>(xs);
}

// A non-decreasing list; of each run of equal elements the first is kept.
template <class T, class O = base::Ord<T>, std::ranges::input_range R>
Set<T, O> fromAscList(R&& xs) {
  return detail::fromDistinctRange<T, O, true>(combineEq<O>(std::forward<R>(xs)));
}
template <std::ranges::input_range R>
Set<detail::RangeElem<R>> fromAscList(R&& xs) {
  using T = detail::RangeElem<R>;
  return fromAscList<T, base::Ord<T>>(std::forward<R>(xs));
}
template <class T, class O = base::Ord<T>>
Set<T, O> fromAscList(std::initializer_list<T> xs) {
  return fromAscList<T, O>(std::vector<T>(xs));
}

// A non-increasing list; of each run of equal elements the first is kept.
template <class T, class O = base::Ord<T>, std::ranges::input_range R>
Set<T, O> fromDescList(R&& xs) {
  return detail::fromDistinctRange<T, O, false>(combineEq<O>(std::forward<R>(xs)));
}
template <std::ranges::input_range R>
Set<detail::RangeElem<R>> fromDescList(R&& xs) {
  using T = detail::RangeElem<R>;
  return fromDescList<T, base::Ord<T>>(std::forward<R>(xs));
}
template <class T, class O = base::Ord<T>>
Set<T, O> fromDescList(std::initializer_list<T> xs) {
  return fromDescList<T, O>(std::vector<T>(xs));
}

template <class T, class O>
Set<T, O>::Set(std::initializer_list<T> xs) : Set(detail::fromListRange<T, O>(xs)) {}

// ---------------------------------------------------------------------------------------
// List conversion

template <class T, class O>
std::vector<T> toAscList(const Set<T, O>& s) {
  std::vector<T> out;
  out.reserve(static_cast<std::size_t>(s.size()));
  for (const T& x : s) out.push_back(x);
  return out;
}
template <class T, class O>
std::vector<T> toList(const Set<T, O>& s) {
  return toAscList(s);
}
template <class T, class O>
std::vector<T> elems(const Set<T, O>& s) {
  return toAscList(s);
}
template <class T, class O>
std::vector<T> toDescList(const Set<T, O>& s) {
  std::vector<T> out = toAscList(s);
  std::reverse(out.begin(), out.end());
  return out;
}

}  // namespace vorel::Data::Set::Internal
