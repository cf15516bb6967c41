#pragma once
// Part of the module vorel::Data::Set::Internal (included by Internal.hpp): the
// representation (Node, Set and its iterator), the size arithmetic, the node builders, the
// rebalancing and joins (balanceL, balanceR, link, merge, glue) and splitting at an
// element. The ordered map builds and reads its trees through these primitives.
//
// A Set is one counted reference to a Node (element, children, size); the null reference
// is the empty set. A node is balanced when its subtree sizes a and b satisfy a + b <= 1,
// or a <= delta * b and b <= delta * a.
//
// Recursion: link, merge and the splits descend one path of a tree, at most its height.

#include <compare>
#include <climits>
#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <iosfwd>
#include <iterator>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>
#include <version>

#include "zelbase/Either.hpp"
#include "zelbase/Error.hpp"
#include "zelbase/Functor.hpp"
#include "zelbase/Lazy.hpp"
#include "zelbase/NFData.hpp"
#include "zelbase/NonEmpty.hpp"
#include "zelbase/Ord.hpp"
#include "zelbase/Pool.hpp"
#include "zelbase/Read.hpp"
#include "zelbase/Ref.hpp"
#include "zelbase/SameObject.hpp"
#include "zelbase/Semigroup.hpp"
#include "zelbase/Show.hpp"
#include "vorel/Utils/Containers/Internal/InorderWalk.hpp"
#include "vorel/Utils/Containers/Internal/InPlace.hpp"
#include "vorel/Utils/Containers/Internal/KeySearch.hpp"
#include "vorel/Utils/Containers/Internal/StrictPair.hpp"
#include "vorel/Utils/Containers/Internal/ClientArgs.hpp"

namespace vorel::Data::Set::Internal {

using vorel::Utils::Containers::Internal::StrictPair::StrictPair;

template <class T, class O = zelbase::Ord<T>>
  requires(zelbase::OrderingPolicy<O, T>)
class Set;

// ---------------------------------------------------------------------------------------
// Representation

// A tree node. Its fields never change after construction.
template <class T, class O>
struct Node final : zelbase::RefCounted, zelbase::PoolAllocated<Node<T, O>> {
  Node(std::int64_t s, T x, Set<T, O> l, Set<T, O> r)
      : element(std::move(x)), left(std::move(l)), right(std::move(r)), size(s) {}

  // The fields a search reads first, so that they share a cache line as often as possible.
  T element;
  Set<T, O> left;
  Set<T, O> right;
  std::int64_t size;
};

template <class T, class O>
  requires(zelbase::OrderingPolicy<O, T>)
class Set {
public:
  using value_type = T;
  using key_type = T;
  using ordering = O;
  using size_type = std::int64_t;
  using NodeType = Node<T, O>;
  using NodeRef = zelbase::Ref<const NodeType>;

  // The two variants, in declaration order.
  enum class Kind : std::uint8_t { Bin,
                                   Tip };

  class const_iterator;
  using iterator = const_iterator;

  // The empty set.
  Set() noexcept = default;
  explicit Set(NodeRef n) noexcept : n_(std::move(n)) {}
  // The set of the listed elements (as fromList).
  Set(std::initializer_list<T> xs);
  // The set of the elements in [first, last) (as fromList).
  template <std::input_iterator I, std::sentinel_for<I> S>
    requires(std::convertible_to<std::iter_reference_t<I>, T>)
  Set(I first, S last);

  [[nodiscard]] Kind kind() const noexcept { return n_ ? Kind::Bin : Kind::Tip; }
  [[nodiscard]] bool isTip() const noexcept { return !n_; }
  [[nodiscard]] bool isBin() const noexcept { return static_cast<bool>(n_); }

  // The root's fields; only for a Bin.
  [[nodiscard]] const T& element() const noexcept { return n_->element; }
  [[nodiscard]] const Set& left() const noexcept { return n_->left; }
  [[nodiscard]] const Set& right() const noexcept { return n_->right; }

  // The stored size; 0 for Tip.
  [[nodiscard]] std::int64_t size() const noexcept { return n_ ? n_->size : 0; }
  [[nodiscard]] bool empty() const noexcept { return !n_; }
  // x is an element (as member).
  [[nodiscard]] bool contains(const T& x) const;

  [[nodiscard]] const NodeType* node() const noexcept { return n_.get(); }
  [[nodiscard]] const NodeRef& ref() const noexcept { return n_; }

  // The very same set object: the same root node (both empty counts as the same).
  [[nodiscard]] bool same(const Set& o) const noexcept { return n_.get() == o.n_.get(); }

  // Ascending iteration with bidirectional iterators; an iterator keeps a stack as deep
  // as the tree and does not keep the set alive.
  [[nodiscard]] const_iterator begin() const;
  [[nodiscard]] const_iterator end() const noexcept;
  [[nodiscard]] std::reverse_iterator<const_iterator> rbegin() const { return std::reverse_iterator(end()); }
  [[nodiscard]] std::reverse_iterator<const_iterator> rend() const { return std::reverse_iterator(begin()); }

private:
  NodeRef n_;
};

// Balance parameters: a node is balanced when its subtree sizes a, b satisfy a + b <= 1 or
// a <= delta*b and b <= delta*a; a rotation is double when the inner grandchild holds at
// least ratio times as many elements as the outer one.
inline constexpr std::int64_t delta = 3;
inline constexpr std::int64_t ratio = 2;

template <class T, class O>
  requires(zelbase::OrderingPolicy<O, T>)
class Set<T, O>::const_iterator
    : public ::vorel::Utils::Containers::Internal::InorderWalk::WalkSteps<const_iterator, NodeType> {
  using Steps = ::vorel::Utils::Containers::Internal::InorderWalk::WalkSteps<const_iterator, NodeType>;

public:
  using iterator_category = std::bidirectional_iterator_tag;
  using iterator_concept = std::bidirectional_iterator_tag;
  using value_type = T;
  using difference_type = std::ptrdiff_t;
  using pointer = const T*;
  using reference = const T&;

  const_iterator() noexcept = default;

  reference operator*() const noexcept { return this->current()->element; }
  pointer operator->() const noexcept { return &this->current()->element; }

private:
  friend class Set;
  using typename Steps::Walk;
  explicit const_iterator(Walk w) noexcept : Steps(std::move(w)) {}
};

template <class T, class O>
  requires(zelbase::OrderingPolicy<O, T>)
typename Set<T, O>::const_iterator Set<T, O>::begin() const {
  return const_iterator(const_iterator::Walk::first(n_.get()));
}
template <class T, class O>
  requires(zelbase::OrderingPolicy<O, T>)
typename Set<T, O>::const_iterator Set<T, O>::end() const noexcept {
  return const_iterator(const_iterator::Walk::past(n_.get()));
}

namespace detail {

// Element equality: the policy's eq when it has one, the element type's == otherwise.
template <class O, class T>
bool eqElem(const T& a, const T& b) {
  using P = zelbase::PolicyFor<O, T>;
  if constexpr (requires {
                  { P::eq(a, b) } -> std::convertible_to<bool>;
                }) {
    return P::eq(a, b);
  } else {
    return a == b;
  }
}

// Size arithmetic. On the sizes of a real tree these are the plain operations; on sizes
// that a caller put into nodes by hand (the node builders check nothing) they wrap or
// saturate instead of overflowing.
template <class... Ns>
constexpr std::int64_t plus(std::int64_t a, Ns... bs) noexcept {
  std::uint64_t r = static_cast<std::uint64_t>(a);
  ((r += static_cast<std::uint64_t>(static_cast<std::int64_t>(bs))), ...);
  return static_cast<std::int64_t>(r);
}
constexpr std::int64_t minus(std::int64_t a, std::int64_t b, std::int64_t c) noexcept {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) - static_cast<std::uint64_t>(b) -
                                   static_cast<std::uint64_t>(c));
}
constexpr std::int64_t times(std::int64_t k, std::int64_t a) noexcept {
  std::int64_t r = 0;
  if (__builtin_mul_overflow(k, a, &r)) return a < 0 ? INT64_MIN : INT64_MAX;
  return r;
}

[[noreturn]] inline void balanceLFailure(zelbase::SourceLocation where = zelbase::SourceLocation::current()) {
  zelbase::raise("Failure in Data.Set.balanceL", where);
}
[[noreturn]] inline void balanceRFailure(zelbase::SourceLocation where = zelbase::SourceLocation::current()) {
  zelbase::raise("Failure in Data.Set.balanceR", where);
}

}  // namespace detail

// ---------------------------------------------------------------------------------------
// Node builders

// The empty set.
template <class T, class O = zelbase::Ord<T>>
[[nodiscard]] Set<T, O> Tip() noexcept {
  return Set<T, O>();
}

// A node from its four fields as given; the size is not checked.
template <class T, class O>
[[nodiscard]] Set<T, O> Bin(std::int64_t size, const std::type_identity_t<T>& x, Set<T, O> l, Set<T, O> r) {
  return Set<T, O>(zelbase::makeRef<Node<T, O>>(size, x, std::move(l), std::move(r)));
}

template <class T, class O>
[[nodiscard]] std::int64_t size(const Set<T, O>& s) noexcept {
  return s.size();
}

template <class T, class O>
[[nodiscard]] bool null(const Set<T, O>& s) noexcept {
  return s.isTip();
}

template <class T, class O = zelbase::Ord<T>>
[[nodiscard]] Set<T, O> singleton(const T& x) {
  return Bin<T, O>(1, x, Set<T, O>(), Set<T, O>());
}

// A node of size size(l) + size(r) + 1, without rebalancing.
template <class T, class O>
[[nodiscard]] Set<T, O> bin(const std::type_identity_t<T>& x, const Set<T, O>& l, const Set<T, O>& r) {
  return Bin<T, O>(detail::plus(l.size(), r.size(), 1), x, l, r);
}

// ---------------------------------------------------------------------------------------
// Rebalancing

// x between l and r, where l may have grown (or r shrunk) by at most one element. The
// subtrees are taken by value so that a caller's temporaries move into the new node.
template <class T, class O>
[[nodiscard]] Set<T, O> balanceL(const std::type_identity_t<T>& x, Set<T, O> l, Set<T, O> r) {
  using S = Set<T, O>;
  if (r.isTip()) {
    if (l.isTip()) return Bin<T, O>(1, x, S(), S());
    const S& ll = l.left();
    const S& lr = l.right();
    if (ll.isTip() && lr.isTip()) return Bin<T, O>(2, x, std::move(l), S());
    if (lr.isTip()) return Bin<T, O>(3, l.element(), ll, Bin<T, O>(1, x, S(), S()));
    if (ll.isTip())
      return Bin<T, O>(3, lr.element(), Bin<T, O>(1, l.element(), S(), S()), Bin<T, O>(1, x, S(), S()));
    const std::int64_t sl = l.size();
    if (lr.size() < detail::times(ratio, ll.size()))
      return Bin<T, O>(detail::plus(1, sl), l.element(), ll,
                       Bin<T, O>(detail::plus(1, lr.size()), x, lr, S()));
    return Bin<T, O>(detail::plus(1, sl), lr.element(),
                     Bin<T, O>(detail::plus(1, ll.size(), lr.left().size()), l.element(), ll, lr.left()),
                     Bin<T, O>(detail::plus(1, lr.right().size()), x, lr.right(), S()));
  }
  const std::int64_t sr = r.size();
  if (l.isTip()) return Bin<T, O>(detail::plus(1, sr), x, S(), std::move(r));
  const std::int64_t sl = l.size();
  if (sl > detail::times(delta, sr)) {
    const S& ll = l.left();
    const S& lr = l.right();
    if (ll.isTip() || lr.isTip()) detail::balanceLFailure();
    if (lr.size() < detail::times(ratio, ll.size()))
      return Bin<T, O>(detail::plus(1, sl, sr), l.element(), ll,
                       Bin<T, O>(detail::plus(1, sr, lr.size()), x, lr, std::move(r)));
    return Bin<T, O>(detail::plus(1, sl, sr), lr.element(),
                     Bin<T, O>(detail::plus(1, ll.size(), lr.left().size()), l.element(), ll, lr.left()),
                     Bin<T, O>(detail::plus(1, sr, lr.right().size()), x, lr.right(), std::move(r)));
  }
  return Bin<T, O>(detail::plus(1, sl, sr), x, std::move(l), std::move(r));
}

// The mirror of balanceL: r may have grown (or l shrunk) by at most one element.
template <class T, class O>
[[nodiscard]] Set<T, O> balanceR(const std::type_identity_t<T>& x, Set<T, O> l, Set<T, O> r) {
  using S = Set<T, O>;
  if (l.isTip()) {
    if (r.isTip()) return Bin<T, O>(1, x, S(), S());
    const S& rl = r.left();
    const S& rr = r.right();
    if (rl.isTip() && rr.isTip()) return Bin<T, O>(2, x, S(), std::move(r));
    if (rl.isTip()) return Bin<T, O>(3, r.element(), Bin<T, O>(1, x, S(), S()), rr);
    if (rr.isTip())
      return Bin<T, O>(3, rl.element(), Bin<T, O>(1, x, S(), S()), Bin<T, O>(1, r.element(), S(), S()));
    const std::int64_t sr = r.size();
    if (rl.size() < detail::times(ratio, rr.size()))
      return Bin<T, O>(detail::plus(1, sr), r.element(), Bin<T, O>(detail::plus(1, rl.size()), x, S(), rl),
                       rr);
    return Bin<T, O>(detail::plus(1, sr), rl.element(),
                     Bin<T, O>(detail::plus(1, rl.left().size()), x, S(), rl.left()),
                     Bin<T, O>(detail::plus(1, rl.right().size(), rr.size()), r.element(), rl.right(), rr));
  }
  const std::int64_t sl = l.size();
  if (r.isTip()) return Bin<T, O>(detail::plus(1, sl), x, std::move(l), S());
  const std::int64_t sr = r.size();
  if (sr > detail::times(delta, sl)) {
    const S& rl = r.left();
    const S& rr = r.right();
    if (rl.isTip() || rr.isTip()) detail::balanceRFailure();
    if (rl.size() < detail::times(ratio, rr.size()))
      return Bin<T, O>(detail::plus(1, sl, sr), r.element(),
                       Bin<T, O>(detail::plus(1, sl, rl.size()), x, std::move(l), rl), rr);
    return Bin<T, O>(detail::plus(1, sl, sr), rl.element(),
                     Bin<T, O>(detail::plus(1, sl, rl.left().size()), x, std::move(l), rl.left()),
                     Bin<T, O>(detail::plus(1, rl.right().size(), rr.size()), r.element(), rl.right(), rr));
  }
  return Bin<T, O>(detail::plus(1, sl, sr), x, std::move(l), std::move(r));
}

// x as the new greatest element (x must be greater than every element of t).
template <class T, class O>
[[nodiscard]] Set<T, O> insertMax(const std::type_identity_t<T>& x, const Set<T, O>& t) {
  if (t.isTip()) return singleton<T, O>(x);
  return balanceR<T, O>(t.element(), t.left(), insertMax<T, O>(x, t.right()));
}

// x as the new least element (x must be less than every element of t).
template <class T, class O>
[[nodiscard]] Set<T, O> insertMin(const std::type_identity_t<T>& x, const Set<T, O>& t) {
  if (t.isTip()) return singleton<T, O>(x);
  return balanceL<T, O>(t.element(), insertMin<T, O>(x, t.left()), t.right());
}

// Every element of l, then x, then every element of r (l < x < r); any sizes. The trees
// are taken by value: where l and r end up whole in the new node, a caller's temporaries
// move there.
template <class T, class O>
[[nodiscard]] Set<T, O> link(const std::type_identity_t<T>& x, Set<T, O> l, Set<T, O> r) {
  if (l.isTip()) return insertMin<T, O>(x, r);
  if (r.isTip()) return insertMax<T, O>(x, l);
  const std::int64_t sl = l.size();
  const std::int64_t sr = r.size();
  if (detail::times(delta, sl) < sr)
    return balanceL<T, O>(r.element(), link<T, O>(x, std::move(l), r.left()), r.right());
  if (detail::times(delta, sr) < sl)
    return balanceR<T, O>(l.element(), l.left(), link<T, O>(x, l.right(), std::move(r)));
  return Bin<T, O>(detail::plus(sl, sr, 1), x, std::move(l), std::move(r));
}

template <class T, class O>
[[nodiscard]] StrictPair<T, Set<T, O>> minViewSure(const std::type_identity_t<T>& x, const Set<T, O>& l,
                                                   const Set<T, O>& r) {
  if (l.isTip()) return {x, r};
  StrictPair<T, Set<T, O>> m = minViewSure<T, O>(l.element(), l.left(), l.right());
  return {std::move(m.first), balanceR<T, O>(x, std::move(m.second), r)};
}

template <class T, class O>
[[nodiscard]] StrictPair<T, Set<T, O>> maxViewSure(const std::type_identity_t<T>& x, const Set<T, O>& l,
                                                   const Set<T, O>& r) {
  if (r.isTip()) return {x, l};
  StrictPair<T, Set<T, O>> m = maxViewSure<T, O>(r.element(), r.left(), r.right());
  return {std::move(m.first), balanceL<T, O>(x, l, std::move(m.second))};
}

// The two subtrees of one balanced node joined (its element removed). On equal sizes the
// new root is the least element of r.
template <class T, class O>
[[nodiscard]] Set<T, O> glue(const Set<T, O>& l, const Set<T, O>& r) {
  if (l.isTip()) return r;
  if (r.isTip()) return l;
  if (l.size() > r.size()) {
    StrictPair<T, Set<T, O>> m = maxViewSure<T, O>(l.element(), l.left(), l.right());
    return balanceR<T, O>(m.first, std::move(m.second), r);
  }
  StrictPair<T, Set<T, O>> m = minViewSure<T, O>(r.element(), r.left(), r.right());
  return balanceL<T, O>(m.first, l, std::move(m.second));
}

// Every element of l, then every element of r (l < r); any sizes.
template <class T, class O>
[[nodiscard]] Set<T, O> merge(const Set<T, O>& l, const Set<T, O>& r) {
  if (l.isTip()) return r;
  if (r.isTip()) return l;
  const std::int64_t sl = l.size();
  const std::int64_t sr = r.size();
  if (detail::times(delta, sl) < sr) return balanceL<T, O>(r.element(), merge<T, O>(l, r.left()), r.right());
  if (detail::times(delta, sr) < sl) return balanceR<T, O>(l.element(), l.left(), merge<T, O>(l.right(), r));
  return glue<T, O>(l, r);
}

// ---------------------------------------------------------------------------------------
// Splitting at an element (used by the set algebra and by the ordered map)

// (elements below x, elements above x); an element equal to x is in neither.
template <class T, class O>
[[nodiscard]] StrictPair<Set<T, O>, Set<T, O>> splitS(const std::type_identity_t<T>& x, const Set<T, O>& t) {
  if (t.isTip()) return {Set<T, O>(), Set<T, O>()};
  switch (zelbase::PolicyFor<O, T>::compare(x, t.element())) {
    case zelbase::Ordering::LT: {
      StrictPair<Set<T, O>, Set<T, O>> p = splitS<T, O>(x, t.left());
      return {std::move(p.first), link<T, O>(t.element(), std::move(p.second), t.right())};
    }
    case zelbase::Ordering::GT: {
      StrictPair<Set<T, O>, Set<T, O>> p = splitS<T, O>(x, t.right());
      return {link<T, O>(t.element(), t.left(), std::move(p.first)), std::move(p.second)};
    }
    default:
      return {t.left(), t.right()};
  }
}

template <class T, class O>
[[nodiscard]] std::pair<Set<T, O>, Set<T, O>> split(const std::type_identity_t<T>& x, const Set<T, O>& t) {
  StrictPair<Set<T, O>, Set<T, O>> p = splitS<T, O>(x, t);
  return {std::move(p.first), std::move(p.second)};
}

// (elements below x, whether an element equal to x is present, elements above x).
template <class T, class O>
[[nodiscard]] std::tuple<Set<T, O>, bool, Set<T, O>> splitMember(const std::type_identity_t<T>& x, const Set<T, O>& t) {
  if (t.isTip()) return {Set<T, O>(), false, Set<T, O>()};
  switch (zelbase::PolicyFor<O, T>::compare(x, t.element())) {
    case zelbase::Ordering::LT: {
      auto [ll, found, lr] = splitMember<T, O>(x, t.left());
      return {std::move(ll), found, link<T, O>(t.element(), std::move(lr), t.right())};
    }
    case zelbase::Ordering::GT: {
      auto [rl, found, rr] = splitMember<T, O>(x, t.right());
      return {link<T, O>(t.element(), t.left(), std::move(rl)), found, std::move(rr)};
    }
    default:
      return {t.left(), true, t.right()};
  }
}

// Empty for Tip; otherwise [left subtree, the root element alone, right subtree].
template <class T, class O>
[[nodiscard]] std::vector<Set<T, O>> splitRoot(const Set<T, O>& t) {
  if (t.isTip()) return {};
  return {t.left(), singleton<T, O>(t.element()), t.right()};
}

}  // namespace vorel::Data::Set::Internal
