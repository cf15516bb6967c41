#pragma once
// Ordered sets: size-balanced binary search trees.
//
// A Set<T, O> is one reference to an immutable node `Bin` (size, element, left, right);
// the empty set `Tip` is the null reference, shared by every empty set and every empty
// subtree. Copying a set is one reference-count increment; sets are safe to share between
// threads. Every operation returns a new set that shares the subtrees it did not visit.
//
// Elements are ordered by the policy O (static members compare, lt, le, gt, ge; see
// zelbase/Ord.hpp), or by a comparison object type O taken as zelbase::OrdBy<O>: every
// walk calls zelbase::PolicyFor<O, T>. The element searched for is always the first
// argument of a comparison. Where the set needs element equality (==, elem, fromAscList,
// fromDescList) it calls the policy's eq when it has one and the element type's ==
// otherwise.
//
// The tree primitives (the node builders, balanceL, balanceR, link, merge, glue,
// insertMin, insertMax, minViewSure, maxViewSure, splitMember) are part of this module's
// interface: the ordered map builds and reads set nodes through them.
//
// Conventions of the interface:
//   - free functions named as the system names them, the set last: insert(x, s),
//     member(x, s), union_(a, b), delete_(x, s), foldr_(f, z, s); an element argument is a
//     std::type_identity_t<T>, so it converts to the set's element type;
//   - lists are std::vector<T>; the builders take any input range (or a braced list) and
//     are called fromList<T, O>(xs), or fromList(xs) for the default ordering;
//   - a function that orders its results (map, mapMonotonic) takes the result ordering as
//     its first template argument (default zelbase::Ord of the result type); derived element
//     types order by PairOrd / EitherOrd of the input orderings, or by zelbase::Ord when the
//     inputs use the default;
//   - partial operations raise zelbase::Error with the caller's source location;
//   - the very same set is s.same(o): the same root node.
//
// Recursion is bounded by the tree height; nothing recurses along the number of elements.

#include <algorithm>
#include <compare>
#include <climits>
#include <concepts>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <iosfwd>
#include <iterator>
#include <memory>
#include <optional>
#include <ranges>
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
  requires zelbase::OrderingPolicy<O, T>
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
  requires zelbase::OrderingPolicy<O, T>
class Set {
 public:
  using value_type = T;
  using key_type = T;
  using ordering = O;
  using size_type = std::int64_t;
  using NodeType = Node<T, O>;
  using NodeRef = zelbase::Ref<const NodeType>;

  // The two variants, in declaration order.
  enum class Kind : std::uint8_t { Bin, Tip };

  class const_iterator;
  using iterator = const_iterator;

  // The empty set.
  Set() noexcept = default;
  explicit Set(NodeRef n) noexcept : n_(std::move(n)) {}
  // The set of the listed elements (as fromList).
  Set(std::initializer_list<T> xs);
  // The set of the elements in [first, last) (as fromList).
  template <std::input_iterator I, std::sentinel_for<I> S>
    requires std::convertible_to<std::iter_reference_t<I>, T>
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
  requires zelbase::OrderingPolicy<O, T>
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
  requires zelbase::OrderingPolicy<O, T>
typename Set<T, O>::const_iterator Set<T, O>::begin() const {
  return const_iterator(const_iterator::Walk::first(n_.get()));
}
template <class T, class O>
  requires zelbase::OrderingPolicy<O, T>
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
      if (zelbase::PolicyFor<O, T>::ge(*x, *y)) return {std::move(t), y, Rest::Break};
      return {std::move(t), y, Rest::Next};
    }
    Created a = create(s >> 1, x, last);
    if (a.rest != Rest::Next) return a;
    It y = a.pos;
    It y2 = std::next(y);
    if (y2 == last) return {insertMax<T, O>(*y, a.tree), y2, Rest::None};
    if (zelbase::PolicyFor<O, T>::ge(*y, *y2)) return {std::move(a.tree), y, Rest::Break};
    Created b = create(s >> 1, y2, last);
    return {link<T, O>(*y, std::move(a.tree), std::move(b.tree)), b.pos, b.rest};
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
    if (zelbase::PolicyFor<O, T>::ge(*first, *x1)) return fallback(singleton<T, O>(*first), x1, last);
    Set<T, O> l = singleton<T, O>(*first);
    std::int64_t s = 1;
    It cur = x1;
    for (;;) {
      It nx = std::next(cur);
      if (nx == last) return insertMax<T, O>(*cur, l);
      if (zelbase::PolicyFor<O, T>::ge(*cur, *nx)) return fallback(std::move(l), cur, last);
      Created r = create(s, nx, last);
      Set<T, O> t = link<T, O>(*cur, std::move(l), std::move(r.tree));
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
  std::vector<Push> stack;           // bottom first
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
      const std::int64_t n = detail::plus(top.tree.size(), r.size(), 1);
      if constexpr (Asc) {
        r = Bin<T, O>(n, top.x, top.tree, std::move(r));
      } else {
        r = Bin<T, O>(n, top.x, std::move(r), top.tree);
      }
      stack.pop_back();
    }
    pending = std::move(r);
  }
  Set<T, O> acc = pending ? std::move(*pending) : Set<T, O>();
  for (std::size_t i = stack.size(); i-- > 0;) {
    if constexpr (Asc) {
      acc = link<T, O>(stack[i].x, stack[i].tree, std::move(acc));
    } else {
      acc = link<T, O>(stack[i].x, std::move(acc), stack[i].tree);
    }
  }
  return acc;
}

}  // namespace detail

// Drops adjacent duplicates, keeping the first of each run; every element is compared
// with the first element of its run (that element on the left).
template <class O, std::ranges::input_range R>
[[nodiscard]] std::vector<detail::RangeElem<R>> combineEq(R&& xs) {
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
template <class T, class O = zelbase::Ord<T>, std::ranges::input_range R>
[[nodiscard]] Set<T, O> fromList(R&& xs) {
  return detail::fromListRange<T, O>(std::forward<R>(xs));
}
template <std::ranges::input_range R>
[[nodiscard]] Set<detail::RangeElem<R>> fromList(R&& xs) {
  return detail::fromListRange<detail::RangeElem<R>, zelbase::Ord<detail::RangeElem<R>>>(std::forward<R>(xs));
}
template <class T, class O = zelbase::Ord<T>>
[[nodiscard]] Set<T, O> fromList(std::initializer_list<T> xs) {
  return detail::fromListRange<T, O>(xs);
}

// The list-conversion interface's fromListN: the count is ignored.
template <class T, class O = zelbase::Ord<T>, std::ranges::input_range R>
[[nodiscard]] Set<T, O> fromListN(std::int64_t, R&& xs) {
  return detail::fromListRange<T, O>(std::forward<R>(xs));
}

// A strictly ascending list; nothing is compared (an unsorted list gives an invalid tree).
template <class T, class O = zelbase::Ord<T>, std::ranges::input_range R>
[[nodiscard]] Set<T, O> fromDistinctAscList(R&& xs) {
  return detail::fromDistinctRange<T, O, true>(std::forward<R>(xs));
}
template <std::ranges::input_range R>
[[nodiscard]] Set<detail::RangeElem<R>> fromDistinctAscList(R&& xs) {
  using T = detail::RangeElem<R>;
  return detail::fromDistinctRange<T, zelbase::Ord<T>, true>(std::forward<R>(xs));
}
template <class T, class O = zelbase::Ord<T>>
[[nodiscard]] Set<T, O> fromDistinctAscList(std::initializer_list<T> xs) {
  return detail::fromDistinctRange<T, O, true>(xs);
}

// A strictly descending list; nothing is compared.
template <class T, class O = zelbase::Ord<T>, std::ranges::input_range R>
[[nodiscard]] Set<T, O> fromDistinctDescList(R&& xs) {
  return detail::fromDistinctRange<T, O, false>(std::forward<R>(xs));
}
template <std::ranges::input_range R>
[[nodiscard]] Set<detail::RangeElem<R>> fromDistinctDescList(R&& xs) {
  using T = detail::RangeElem<R>;
  return detail::fromDistinctRange<T, zelbase::Ord<T>, false>(std::forward<R>(xs));
}
template <class T, class O = zelbase::Ord<T>>
[[nodiscard]] Set<T, O> fromDistinctDescList(std::initializer_list<T> xs) {
  return detail::fromDistinctRange<T, O, false>(xs);
}

// A non-decreasing list; of each run of equal elements the first is kept.
template <class T, class O = zelbase::Ord<T>, std::ranges::input_range R>
[[nodiscard]] Set<T, O> fromAscList(R&& xs) {
  return detail::fromDistinctRange<T, O, true>(combineEq<O>(std::forward<R>(xs)));
}
template <std::ranges::input_range R>
[[nodiscard]] Set<detail::RangeElem<R>> fromAscList(R&& xs) {
  using T = detail::RangeElem<R>;
  return fromAscList<T, zelbase::Ord<T>>(std::forward<R>(xs));
}
template <class T, class O = zelbase::Ord<T>>
[[nodiscard]] Set<T, O> fromAscList(std::initializer_list<T> xs) {
  return fromAscList<T, O>(std::vector<T>(xs));
}

// A non-increasing list; of each run of equal elements the first is kept.
template <class T, class O = zelbase::Ord<T>, std::ranges::input_range R>
[[nodiscard]] Set<T, O> fromDescList(R&& xs) {
  return detail::fromDistinctRange<T, O, false>(combineEq<O>(std::forward<R>(xs)));
}
template <std::ranges::input_range R>
[[nodiscard]] Set<detail::RangeElem<R>> fromDescList(R&& xs) {
  using T = detail::RangeElem<R>;
  return fromDescList<T, zelbase::Ord<T>>(std::forward<R>(xs));
}
template <class T, class O = zelbase::Ord<T>>
[[nodiscard]] Set<T, O> fromDescList(std::initializer_list<T> xs) {
  return fromDescList<T, O>(std::vector<T>(xs));
}

template <class T, class O>
  requires zelbase::OrderingPolicy<O, T>
Set<T, O>::Set(std::initializer_list<T> xs) : Set(detail::fromListRange<T, O>(xs)) {}

template <class T, class O>
  requires zelbase::OrderingPolicy<O, T>
template <std::input_iterator I, std::sentinel_for<I> S>
  requires std::convertible_to<std::iter_reference_t<I>, T>
Set<T, O>::Set(I first, S last) : Set(detail::fromListRange<T, O>(std::ranges::subrange(std::move(first), std::move(last)))) {}

template <class T, class O>
  requires zelbase::OrderingPolicy<O, T>
bool Set<T, O>::contains(const T& x) const {
  return member<T, O>(x, *this);
}

// ---------------------------------------------------------------------------------------
// List conversion

template <class T, class O>
[[nodiscard]] std::vector<T> toAscList(const Set<T, O>& s) {
  std::vector<T> out;
  out.reserve(static_cast<std::size_t>(s.size()));
  for (const T& x : s) out.push_back(x);
  return out;
}
template <class T, class O>
[[nodiscard]] std::vector<T> toList(const Set<T, O>& s) {
  return toAscList(s);
}
template <class T, class O>
[[nodiscard]] std::vector<T> elems(const Set<T, O>& s) {
  return toAscList(s);
}
template <class T, class O>
[[nodiscard]] std::vector<T> toDescList(const Set<T, O>& s) {
  std::vector<T> out = toAscList(s);
  std::reverse(out.begin(), out.end());
  return out;
}

// ---------------------------------------------------------------------------------------
// Toggling one element

// The result of alteredSet: Deleted (the element was present; the set without it) or
// Inserted (it was absent; the set with it).
template <class T, class O>
class AlteredSet {
 public:
  enum class Kind : std::uint8_t { Deleted, Inserted };

  static AlteredSet deleted(Set<T, O> s) { return AlteredSet(Kind::Deleted, std::move(s)); }
  static AlteredSet inserted(Set<T, O> s) { return AlteredSet(Kind::Inserted, std::move(s)); }

  Kind kind() const noexcept { return kind_; }
  bool isDeleted() const noexcept { return kind_ == Kind::Deleted; }
  bool isInserted() const noexcept { return kind_ == Kind::Inserted; }
  const Set<T, O>& set() const noexcept { return set_; }

 private:
  AlteredSet(Kind k, Set<T, O> s) : kind_(k), set_(std::move(s)) {}
  Kind kind_;
  Set<T, O> set_;
};

template <class T, class O>
[[nodiscard]] AlteredSet<T, O> Deleted(Set<T, O> s) {
  return AlteredSet<T, O>::deleted(std::move(s));
}
template <class T, class O>
[[nodiscard]] AlteredSet<T, O> Inserted(Set<T, O> s) {
  return AlteredSet<T, O>::inserted(std::move(s));
}

// Removes x when present, adds it when absent, in one descent; the path is rebuilt.
template <class T, class O>
[[nodiscard]] AlteredSet<T, O> alteredSet(const std::type_identity_t<T>& x, const Set<T, O>& s) {
  if (s.isTip()) return Inserted(singleton<T, O>(x));
  const T& y = s.element();
  switch (zelbase::PolicyFor<O, T>::compare(x, y)) {
    case zelbase::Ordering::LT: {
      AlteredSet<T, O> a = alteredSet<T, O>(x, s.left());
      if (a.isDeleted()) return Deleted(balanceR<T, O>(y, a.set(), s.right()));
      return Inserted(balanceL<T, O>(y, a.set(), s.right()));
    }
    case zelbase::Ordering::GT: {
      AlteredSet<T, O> a = alteredSet<T, O>(x, s.right());
      if (a.isDeleted()) return Deleted(balanceL<T, O>(y, s.left(), a.set()));
      return Inserted(balanceR<T, O>(y, s.left(), a.set()));
    }
    default:
      return Deleted(glue<T, O>(s.left(), s.right()));
  }
}

namespace detail {

template <class M>
struct FirstParamLazy : std::false_type {};
template <class R, class A, class... As>
struct FirstParamLazy<R (*)(A, As...)> : zelbase::IsLazy<std::remove_cvref_t<A>> {};
template <class R, class A, class... As>
struct FirstParamLazy<R (*)(A, As...) noexcept> : zelbase::IsLazy<std::remove_cvref_t<A>> {};
template <class C, class R, class A, class... As>
struct FirstParamLazy<R (C::*)(A, As...)> : zelbase::IsLazy<std::remove_cvref_t<A>> {};
template <class C, class R, class A, class... As>
struct FirstParamLazy<R (C::*)(A, As...) const> : zelbase::IsLazy<std::remove_cvref_t<A>> {};
template <class C, class R, class A, class... As>
struct FirstParamLazy<R (C::*)(A, As...) noexcept> : zelbase::IsLazy<std::remove_cvref_t<A>> {};
template <class C, class R, class A, class... As>
struct FirstParamLazy<R (C::*)(A, As...) const noexcept> : zelbase::IsLazy<std::remove_cvref_t<A>> {};

template <class F, class = void>
struct TakesLazyArg : FirstParamLazy<std::decay_t<F>> {};
template <class F>
struct TakesLazyArg<F, std::void_t<decltype(&std::decay_t<F>::operator())>>
    : FirstParamLazy<decltype(&std::decay_t<F>::operator())> {};

}  // namespace detail

// ---------------------------------------------------------------------------------------
// Positional operations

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
  if (!i) zelbase::raise("Set.findIndex: element is not in the set", where);
  return *i;
}

template <class T, class O>
[[nodiscard]] T elemAt(std::int64_t i, const Set<T, O>& s, zelbase::SourceLocation where = zelbase::SourceLocation::current()) {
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

// ---------------------------------------------------------------------------------------
// Set algebra

// Every element of both; of two equal elements the one of t1.
template <class T, class O>
[[nodiscard]] Set<T, O> union_(const Set<T, O>& t1, const Set<T, O>& t2) {
  if (t2.isTip()) return t1;
  if (t2.size() == 1) return insertR<T, O>(t2.element(), t1);
  if (t1.isTip()) return t2;
  if (t1.size() == 1) return insert<T, O>(t1.element(), t2);
  StrictPair<Set<T, O>, Set<T, O>> halves = splitS<T, O>(t1.element(), t2);
  Set<T, O> r = union_(t1.right(), halves.second);
  Set<T, O> l = union_(t1.left(), halves.first);
  if (l.same(t1.left()) && r.same(t1.right())) return t1;
  return link<T, O>(t1.element(), std::move(l), std::move(r));
}

// The union of every set of the range, from the left; of equal elements the earliest.
template <std::ranges::input_range R>
[[nodiscard]] auto unions(R&& sets) {
  using S = std::remove_cvref_t<std::ranges::range_value_t<R>>;
  S acc;
  for (auto&& s : sets) acc = union_(acc, static_cast<const S&>(s));
  return acc;
}
template <class T, class O>
[[nodiscard]] Set<T, O> unions(std::initializer_list<Set<T, O>> sets) {
  Set<T, O> acc;
  for (const Set<T, O>& s : sets) acc = union_(acc, s);
  return acc;
}

// The elements of t1 without an equal element in t2.
template <class T, class O>
[[nodiscard]] Set<T, O> difference(const Set<T, O>& t1, const Set<T, O>& t2) {
  if (t1.isTip()) return t1;
  if (t2.isTip()) return t1;
  StrictPair<Set<T, O>, Set<T, O>> halves = splitS<T, O>(t2.element(), t1);
  Set<T, O> dr = difference(halves.second, t2.right());
  Set<T, O> dl = difference(halves.first, t2.left());
  if (detail::plus(dl.size(), dr.size()) == t1.size()) return t1;
  return merge(dl, dr);
}

// The elements of t1 that have an equal element in t2 (t1's elements are kept).
template <class T, class O>
[[nodiscard]] Set<T, O> intersection(const Set<T, O>& t1, const Set<T, O>& t2) {
  if (t1.isTip()) return t1;
  if (t2.isTip()) return t2;
  auto [l2, found, r2] = splitMember<T, O>(t1.element(), t2);
  Set<T, O> il = intersection(t1.left(), l2);
  Set<T, O> ir = intersection(t1.right(), r2);
  if (found) {
    if (il.same(t1.left()) && ir.same(t1.right())) return t1;
    return link<T, O>(t1.element(), std::move(il), std::move(ir));
  }
  return merge(il, ir);
}

namespace detail {

// Whether x has an equal element in t (x on the left of every comparison).
template <class T, class O>
bool search(const T& x, const Set<T, O>& t) {
  return member<T, O>(x, t);
}

}  // namespace detail

template <class T, class O>
[[nodiscard]] bool disjoint(const Set<T, O>& t1, const Set<T, O>& t2) {
  if (t1.isTip()) return true;
  if (t2.isTip()) return true;
  if (t1.size() == 1) return !detail::search(t1.element(), t2);
  auto [l2, found, r2] = splitMember<T, O>(t1.element(), t2);
  if (found) return false;
  return disjoint(t1.left(), l2) && disjoint(t1.right(), r2);
}

// The subset test without the initial size test.
template <class T, class O>
[[nodiscard]] bool isSubsetOfX(const Set<T, O>& t1, const Set<T, O>& t2) {
  if (t1.isTip()) return true;
  if (t2.isTip()) return false;
  if (t1.size() == 1) return detail::search(t1.element(), t2);
  auto [l2, found, r2] = splitMember<T, O>(t1.element(), t2);
  if (!found) return false;
  if (t1.left().size() > l2.size()) return false;
  if (t1.right().size() > r2.size()) return false;
  return isSubsetOfX(t1.left(), l2) && isSubsetOfX(t1.right(), r2);
}

template <class T, class O>
[[nodiscard]] bool isSubsetOf(const Set<T, O>& t1, const Set<T, O>& t2) {
  return t1.size() <= t2.size() && isSubsetOfX(t1, t2);
}

template <class T, class O>
[[nodiscard]] bool isProperSubsetOf(const Set<T, O>& t1, const Set<T, O>& t2) {
  return t1.size() < t2.size() && isSubsetOfX(t1, t2);
}

// A non-empty range of sets intersected from the left; stops at the first empty result.
template <std::ranges::input_range R>
[[nodiscard]] auto intersectionsRange(R&& sets) {
  using S = std::remove_cvref_t<std::ranges::range_value_t<R>>;
  auto it = std::ranges::begin(sets);
  auto last = std::ranges::end(sets);
  S acc = *it;
  for (++it; it != last; ++it) {
    if (acc.isTip()) return acc;
    acc = intersection(acc, static_cast<const S&>(*it));
  }
  return acc;
}
template <class T, class O>
[[nodiscard]] Set<T, O> intersections(const zelbase::NonEmpty<Set<T, O>>& sets) {
  return intersectionsRange(sets);
}

// ---------------------------------------------------------------------------------------
// Filtering, partitioning and mapping

template <class P, class T, class O>
[[nodiscard]] Set<T, O> filter(P&& p, const Set<T, O>& t) {
  if (t.isTip()) return t;
  Set<T, O> fr = filter(p, t.right());
  Set<T, O> fl = filter(p, t.left());
  if (std::invoke(p, t.element())) {
    if (fl.same(t.left()) && fr.same(t.right())) return t;
    return link<T, O>(t.element(), std::move(fl), std::move(fr));
  }
  return merge(fl, fr);
}

template <class P, class T, class O>
[[nodiscard]] std::pair<Set<T, O>, Set<T, O>> partition(P&& p, const Set<T, O>& t) {
  if (t.isTip()) return {t, t};
  auto [l1, l2] = partition(p, t.left());
  auto [r1, r2] = partition(p, t.right());
  if (std::invoke(p, t.element())) {
    Set<T, O> yes =
        (l1.same(t.left()) && r1.same(t.right())) ? t : link<T, O>(t.element(), std::move(l1), std::move(r1));
    return {std::move(yes), merge(l2, r2)};
  }
  Set<T, O> no =
      (l2.same(t.left()) && r2.same(t.right())) ? t : link<T, O>(t.element(), std::move(l2), std::move(r2));
  return {merge(l1, r1), std::move(no)};
}

// For a predicate that holds on a prefix of the ascending order: (that prefix, the rest).
template <class P, class T, class O>
[[nodiscard]] std::pair<Set<T, O>, Set<T, O>> spanAntitone(P&& p, const Set<T, O>& t) {
  if (t.isTip()) return {t, t};
  if (std::invoke(p, t.element())) {
    auto [u, v] = spanAntitone(p, t.right());
    return {link<T, O>(t.element(), t.left(), std::move(u)), std::move(v)};
  }
  auto [u, v] = spanAntitone(p, t.left());
  return {std::move(u), link<T, O>(t.element(), std::move(v), t.right())};
}

template <class P, class T, class O>
[[nodiscard]] Set<T, O> takeWhileAntitone(P&& p, const Set<T, O>& t) {
  if (t.isTip()) return t;
  if (std::invoke(p, t.element())) return link<T, O>(t.element(), t.left(), takeWhileAntitone(p, t.right()));
  return takeWhileAntitone(p, t.left());
}

template <class P, class T, class O>
[[nodiscard]] Set<T, O> dropWhileAntitone(P&& p, const Set<T, O>& t) {
  if (t.isTip()) return t;
  if (std::invoke(p, t.element())) return dropWhileAntitone(p, t.right());
  return link<T, O>(t.element(), dropWhileAntitone(p, t.left()), t.right());
}

namespace detail {

template <class O2, class U>
using OrdOr = std::conditional_t<std::is_void_v<O2>, zelbase::Ord<U>, O2>;

template <class U, class O2, class F, class T, class O>
Set<U, O2> mapMonotonicGo(F& f, const Set<T, O>& t) {
  if (t.isTip()) return Set<U, O2>();
  U y = std::invoke(f, t.element());
  Set<U, O2> ml = mapMonotonicGo<U, O2>(f, t.left());
  Set<U, O2> mr = mapMonotonicGo<U, O2>(f, t.right());
  return Bin<U, O2>(t.size(), y, std::move(ml), std::move(mr));
}

}  // namespace detail

// The set of f's results, ordered by O2 (default zelbase::Ord of the result type); of
// elements mapped to equal results, the result for the larger element is kept.
template <class O2 = void, class F, class T, class O>
[[nodiscard]] auto map(F&& f, const Set<T, O>& s) {
  using U = std::remove_cvref_t<std::invoke_result_t<F&, const T&>>;
  using OU = detail::OrdOr<O2, U>;
  std::vector<U> ys;
  ys.reserve(static_cast<std::size_t>(s.size()));
  for (const T& x : s) ys.push_back(std::invoke(f, x));
  return fromList<U, OU>(ys);
}

// The same shape with every element replaced by f's result; f must keep the strict order
// (not checked: otherwise the result is an invalid, but still balanced, tree).
template <class O2 = void, class F, class T, class O>
[[nodiscard]] auto mapMonotonic(F&& f, const Set<T, O>& s) {
  using U = std::remove_cvref_t<std::invoke_result_t<F&, const T&>>;
  using OU = detail::OrdOr<O2, U>;
  return detail::mapMonotonicGo<U, OU>(f, s);
}

// ---------------------------------------------------------------------------------------
// Disjoint union, cartesian product, power set

// Lexicographic ordering of pairs from the orderings of the two components.
template <class A, class B, class OA, class OB>
struct PairOrd : zelbase::OrdFromCompare<PairOrd<A, B, OA, OB>, std::pair<A, B>> {
  static zelbase::Ordering compare(const std::pair<A, B>& x, const std::pair<A, B>& y) {
    return zelbase::thenCompare(zelbase::PolicyFor<OA, A>::compare(x.first, y.first),
                                zelbase::PolicyFor<OB, B>::compare(x.second, y.second));
  }
};

// Left values before Right values, each ordered by its side's ordering.
template <class A, class B, class OA, class OB>
struct EitherOrd : zelbase::OrdFromCompare<EitherOrd<A, B, OA, OB>, zelbase::Either<A, B>> {
  static zelbase::Ordering compare(const zelbase::Either<A, B>& x, const zelbase::Either<A, B>& y) {
    if (x.isLeft() != y.isLeft()) return x.isLeft() ? zelbase::LT : zelbase::GT;
    if (x.isLeft()) return zelbase::PolicyFor<OA, A>::compare(*x.leftPtr(), *y.leftPtr());
    return zelbase::PolicyFor<OB, B>::compare(*x.rightPtr(), *y.rightPtr());
  }
};

namespace detail {

template <class A, class B, class OA, class OB>
using PairOrdOf = std::conditional_t<std::is_same_v<OA, zelbase::Ord<A>> && std::is_same_v<OB, zelbase::Ord<B>>,
                                     zelbase::Ord<std::pair<A, B>>, PairOrd<A, B, OA, OB>>;
template <class A, class B, class OA, class OB>
using EitherOrdOf = std::conditional_t<std::is_same_v<OA, zelbase::Ord<A>> && std::is_same_v<OB, zelbase::Ord<B>>,
                                       zelbase::Ord<zelbase::Either<A, B>>, EitherOrd<A, B, OA, OB>>;

}  // namespace detail

// Every element of t1 tagged Left, then every element of t2 tagged Right; no comparisons.
template <class A, class OA, class B, class OB>
[[nodiscard]] Set<zelbase::Either<A, B>, detail::EitherOrdOf<A, B, OA, OB>> disjointUnion(const Set<A, OA>& t1,
                                                                         const Set<B, OB>& t2) {
  using E = zelbase::Either<A, B>;
  using OE = detail::EitherOrdOf<A, B, OA, OB>;
  Set<E, OE> rights = mapMonotonic<OE>([](const B& b) { return E::right(b); }, t2);
  Set<E, OE> lefts = mapMonotonic<OE>([](const A& a) { return E::left(a); }, t1);
  return merge(lefts, rights);
}

namespace detail {

template <class P, class OP, class A, class OA, class B, class OB>
Set<P, OP> productGo(const Set<A, OA>& t1, const Set<B, OB>& t2) {
  if (t1.isTip()) return Set<P, OP>();
  auto row = [&t2](const A& a) { return mapMonotonic<OP>([&a](const B& b) { return P(a, b); }, t2); };
  if (t1.size() == 1) return row(t1.element());
  Set<P, OP> pr = productGo<P, OP>(t1.right(), t2);
  Set<P, OP> mr = merge(row(t1.element()), pr);
  Set<P, OP> pl = productGo<P, OP>(t1.left(), t2);
  return merge(pl, mr);
}

}  // namespace detail

// Every pair (a, b), ordered by a and then by b; no comparisons.
template <class A, class OA, class B, class OB>
[[nodiscard]] Set<std::pair<A, B>, detail::PairOrdOf<A, B, OA, OB>> cartesianProduct(const Set<A, OA>& t1,
                                                                       const Set<B, OB>& t2) {
  using P = std::pair<A, B>;
  using OP = detail::PairOrdOf<A, B, OA, OB>;
  if (t2.isTip()) return Set<P, OP>();
  if (t2.size() == 1) {
    const B& b = t2.element();
    return mapMonotonic<OP>([&b](const A& a) { return P(a, b); }, t1);
  }
  return detail::productGo<P, OP>(t1, t2);
}

namespace detail {

template <class T, class O>
void descendingInto(const Set<T, O>& t, std::vector<const T*>& out) {
  std::vector<const Set<T, O>*> stack;
  const Set<T, O>* n = &t;
  for (;;) {
    for (; n->isBin(); n = &n->right()) stack.push_back(n);
    if (stack.empty()) return;
    n = stack.back();
    stack.pop_back();
    out.push_back(&n->element());
    n = &n->left();
  }
}

}  // namespace detail

// The set of all subsets, the empty set first; no comparisons of elements.
template <class T, class O>
[[nodiscard]] Set<Set<T, O>> powerSet(const Set<T, O>& s) {
  using S = Set<T, O>;
  using PS = Set<S>;
  std::vector<const T*> desc;
  desc.reserve(static_cast<std::size_t>(s.size()));
  detail::descendingInto(s, desc);
  PS p;
  for (const T* x : desc) {
    PS q = mapMonotonic<zelbase::Ord<S>>([x](const S& sub) { return insertMin<T, O>(*x, sub); }, p);
    PS withX = insertMin<S, zelbase::Ord<S>>(singleton<T, O>(*x), q);
    p = glue(withX, p);
  }
  return insertMin<S, zelbase::Ord<S>>(S(), p);
}

// ---------------------------------------------------------------------------------------
// Effectful alteration

// f receives whether x is present and answers, in its context, whether x should be; the
// result is that answer mapped (one fmap) to the set. The tree is walked at most once, and
// only when the answer is needed: f is handed the presence as a zelbase::Lazy<bool> cell when
// its parameter is declared as one, the plain bool otherwise. An answer equal to the
// current membership gives back the input set itself.
template <class F, class T, class O>
[[nodiscard]] auto alterF(F&& f, const std::type_identity_t<T>& x, const Set<T, O>& s) {
  struct Choice {
    bool present;
    Set<T, O> ifTrue;
    Set<T, O> ifFalse;
  };
  zelbase::Lazy<Choice> choice = zelbase::Lazy<Choice>::defer([x = T(x), s]() {
    AlteredSet<T, O> a = alteredSet<T, O>(x, s);
    if (a.isDeleted()) return Choice{true, s, a.set()};
    return Choice{false, a.set(), s};
  });
  zelbase::Lazy<bool> present = zelbase::Lazy<bool>::apply([](const Choice& c) { return c.present; }, choice);
  auto action = [&]() {
    if constexpr (detail::TakesLazyArg<F>::value) {
      return std::invoke(f, present);
    } else {
      return std::invoke(f, present.force());
    }
  }();
  using R = std::remove_cvref_t<decltype(action)>;
  using Tag = zelbase::ContextTag<R>;
  return zelbase::Functor<Tag>::fmap(
      [choice](bool keep) -> Set<T, O> {
        const Choice& c = choice.force();
        return keep ? c.ifTrue : c.ifFalse;
      },
      std::move(action));
}

// ---------------------------------------------------------------------------------------
// Folds (all visit the elements in ascending order; the accumulator is a plain value, so
// the lazy and the strict forms compute the same value the same way)

namespace detail {

template <class F, class B, class T, class O>
B foldrGo(F& f, B acc, const Set<T, O>& t) {
  if (t.isTip()) return acc;
  acc = foldrGo(f, std::move(acc), t.right());
  acc = std::invoke(f, t.element(), std::move(acc));
  return foldrGo(f, std::move(acc), t.left());
}

template <class F, class B, class T, class O>
B foldlGo(F& f, B acc, const Set<T, O>& t) {
  if (t.isTip()) return acc;
  acc = foldlGo(f, std::move(acc), t.left());
  acc = std::invoke(f, std::move(acc), t.element());
  return foldlGo(f, std::move(acc), t.right());
}

// The strict folds: the initial accumulator and every accumulator a step gives are
// evaluated (a zelbase::Lazy one is forced) before the next step.
template <class F, class B, class T, class O>
B foldrStrictGo(F& f, B acc, const Set<T, O>& t) {
  if (t.isTip()) return acc;
  acc = foldrStrictGo(f, std::move(acc), t.right());
  acc = std::invoke(f, t.element(), std::move(acc));
  vorel::Utils::Containers::Internal::ClientArgs::evaluateAccumulator(acc);
  return foldrStrictGo(f, std::move(acc), t.left());
}

template <class F, class B, class T, class O>
B foldlStrictGo(F& f, B acc, const Set<T, O>& t) {
  if (t.isTip()) return acc;
  acc = foldlStrictGo(f, std::move(acc), t.left());
  acc = std::invoke(f, std::move(acc), t.element());
  vorel::Utils::Containers::Internal::ClientArgs::evaluateAccumulator(acc);
  return foldlStrictGo(f, std::move(acc), t.right());
}

}  // namespace detail

namespace detail {

template <class M>
struct SecondParamLazy : std::false_type {};
template <class R, class A, class C, class... As>
struct SecondParamLazy<R (*)(A, C, As...)> : zelbase::IsLazy<std::remove_cvref_t<C>> {};
template <class R, class A, class C, class... As>
struct SecondParamLazy<R (*)(A, C, As...) noexcept> : zelbase::IsLazy<std::remove_cvref_t<C>> {};
template <class K, class R, class A, class C, class... As>
struct SecondParamLazy<R (K::*)(A, C, As...)> : zelbase::IsLazy<std::remove_cvref_t<C>> {};
template <class K, class R, class A, class C, class... As>
struct SecondParamLazy<R (K::*)(A, C, As...) const> : zelbase::IsLazy<std::remove_cvref_t<C>> {};
template <class K, class R, class A, class C, class... As>
struct SecondParamLazy<R (K::*)(A, C, As...) noexcept> : zelbase::IsLazy<std::remove_cvref_t<C>> {};
template <class K, class R, class A, class C, class... As>
struct SecondParamLazy<R (K::*)(A, C, As...) const noexcept> : zelbase::IsLazy<std::remove_cvref_t<C>> {};

// Whether a right-fold step declares its accumulator as a zelbase::Lazy cell.
template <class F, class = void>
struct TakesLazyRest : SecondParamLazy<std::decay_t<F>> {};
template <class F>
struct TakesLazyRest<F, std::void_t<decltype(&std::decay_t<F>::operator())>>
    : SecondParamLazy<decltype(&std::decay_t<F>::operator())> {};

// The right fold with the rest of the fold handed to the step as a deferred cell, built
// only when the step's cell is forced. A step that returns the rest cell itself (a tail
// call) is followed by the cell machinery without recursion.
template <class F, class B, class T, class O>
struct LazyRightFold {
  std::shared_ptr<F> f;
  std::shared_ptr<const B> z;
  Set<T, O> set;  // keeps the nodes the iterators point into alive

  zelbase::Lazy<B> from(typename Set<T, O>::const_iterator it) const {
    if (it == set.end()) return zelbase::Lazy<B>(*z);
    return zelbase::Lazy<B>::defer([self = *this, it]() {
      auto next = it;
      ++next;
      return std::invoke(*self.f, *it, self.from(next));
    });
  }
};

}  // namespace detail

// f(x1, f(x2, ... f(xn, z))). A step whose second parameter is a zelbase::Lazy<B> receives
// the rest of the fold unevaluated, so it may stop early (and should return the rest cell
// itself, not its forced value, to pass on); any other step is applied strictly from the
// greatest element down.
template <class F, class B, class T, class O>
[[nodiscard]] B foldr(F&& f, B z, const Set<T, O>& s) {
  if constexpr (detail::TakesLazyRest<F>::value) {
    using G = std::decay_t<F>;
    detail::LazyRightFold<G, B, T, O> fold{std::make_shared<G>(std::forward<F>(f)),
                                           std::make_shared<const B>(std::move(z)), s};
    return fold.from(s.begin()).force();
  } else {
    return detail::foldrGo(f, std::move(z), s);
  }
}
// f(... f(f(z, x1), x2) ..., xn), computed from the least element up.
template <class F, class B, class T, class O>
[[nodiscard]] B foldl(F&& f, B z, const Set<T, O>& s) {
  return detail::foldlGo(f, std::move(z), s);
}
// `foldr'`, `foldl'`: strict; the initial accumulator and every accumulator a step gives
// are evaluated before the next step, so no deferred accumulator builds up.
template <class F, class B, class T, class O>
[[nodiscard]] B foldr_(F&& f, B z, const Set<T, O>& s) {
  vorel::Utils::Containers::Internal::ClientArgs::evaluateAccumulator(z);
  return detail::foldrStrictGo(f, std::move(z), s);
}
template <class F, class B, class T, class O>
[[nodiscard]] B foldl_(F&& f, B z, const Set<T, O>& s) {
  vorel::Utils::Containers::Internal::ClientArgs::evaluateAccumulator(z);
  return detail::foldlStrictGo(f, std::move(z), s);
}
// The module's fold: foldr.
template <class F, class B, class T, class O>
[[nodiscard]] B fold(F&& f, B z, const Set<T, O>& s) {
  return foldr(std::forward<F>(f), std::move(z), s);
}

namespace detail {

template <class M, class F, class T, class O>
M foldMapGo(F& f, const Set<T, O>& t) {
  if (t.isTip()) return zelbase::Monoid<M>::mempty();
  if (t.size() == 1) return std::invoke(f, t.element());
  M l = foldMapGo<M>(f, t.left());
  M x = std::invoke(f, t.element());
  M r = foldMapGo<M>(f, t.right());
  return zelbase::Semigroup<M>::append(l, zelbase::Semigroup<M>::append(x, r));
}

}  // namespace detail

// The monoid fold: Tip gives mempty, a one-element node its element, any other node
// fold(left) <> (element <> fold(right)).
template <class T, class O>
[[nodiscard]] T fold(const Set<T, O>& s) {
  std::identity id;
  return detail::foldMapGo<T>(id, s);
}
template <class F, class T, class O>
[[nodiscard]] auto foldMap(F&& f, const Set<T, O>& s) {
  using M = std::remove_cvref_t<std::invoke_result_t<F&, const T&>>;
  return detail::foldMapGo<M>(f, s);
}
// Strict left monoid fold: acc <> f(x) for each element in ascending order.
template <class F, class T, class O>
[[nodiscard]] auto foldMap_(F&& f, const Set<T, O>& s) {
  using M = std::remove_cvref_t<std::invoke_result_t<F&, const T&>>;
  M acc = zelbase::Monoid<M>::mempty();
  for (const T& x : s) acc = zelbase::Semigroup<M>::append(acc, std::invoke(f, x));
  return acc;
}

// f(x1, f(x2, ... f(x(n-1), xn))); the empty set raises "foldr1: empty structure".
template <class F, class T, class O>
[[nodiscard]] T foldr1(F&& f, const Set<T, O>& s) {
  if (s.isTip()) zelbase::raiseMessage("foldr1: empty structure");
  std::vector<const T*> desc;
  desc.reserve(static_cast<std::size_t>(s.size()));
  detail::descendingInto(s, desc);
  T acc = *desc.front();
  for (std::size_t i = 1; i < desc.size(); ++i) acc = std::invoke(f, *desc[i], std::move(acc));
  return acc;
}

// f(... f(f(x1, x2), x3) ..., xn); the empty set raises "foldl1: empty structure".
template <class F, class T, class O>
[[nodiscard]] T foldl1(F&& f, const Set<T, O>& s) {
  if (s.isTip()) zelbase::raiseMessage("foldl1: empty structure");
  auto it = s.begin();
  T acc = *it;
  for (++it; it != s.end(); ++it) acc = std::invoke(f, std::move(acc), *it);
  return acc;
}

template <class T, class O>
[[nodiscard]] std::int64_t length(const Set<T, O>& s) noexcept {
  return s.size();
}

namespace detail {

template <class T, class O>
bool elemGo(const T& x, const Set<T, O>& t) {
  if (t.isTip()) return false;
  if (eqElem<O>(x, t.element())) return true;
  return elemGo(x, t.left()) || elemGo(x, t.right());
}

}  // namespace detail

// Linear search with element equality (not the ordering): node, left subtree, right.
template <class T, class O>
[[nodiscard]] bool elem(const std::type_identity_t<T>& x, const Set<T, O>& s) {
  return detail::elemGo<T, O>(x, s);
}

// The folding interface's maximum and minimum: findMax and findMin.
template <class T, class O>
[[nodiscard]] T maximum(const Set<T, O>& s, zelbase::SourceLocation where = zelbase::SourceLocation::current()) {
  return findMax(s, where);
}
template <class T, class O>
[[nodiscard]] T minimum(const Set<T, O>& s, zelbase::SourceLocation where = zelbase::SourceLocation::current()) {
  return findMin(s, where);
}

template <class T, class O>
[[nodiscard]] T sum(const Set<T, O>& s) {
  T acc = T(0);
  for (const T& x : s) acc = acc + x;
  return acc;
}
template <class T, class O>
[[nodiscard]] T product(const Set<T, O>& s) {
  T acc = T(1);
  for (const T& x : s) acc = acc * x;
  return acc;
}

// ---------------------------------------------------------------------------------------
// Equality and ordering

// Sizes first; the elements only when the sizes agree (a's element on the left).
template <class E, class T, class O>
[[nodiscard]] bool liftEq(E&& eq, const Set<T, O>& a, const Set<T, O>& b) {
  if (a.size() != b.size()) return false;
  auto j = b.begin();
  for (auto i = a.begin(); i != a.end(); ++i, ++j)
    if (!std::invoke(eq, *i, *j)) return false;
  return true;
}

// Lexicographic comparison of the ascending element lists (a's element on the left); a
// proper prefix is smaller.
template <class C, class T, class O>
[[nodiscard]] zelbase::Ordering liftCompare(C&& cmp, const Set<T, O>& a, const Set<T, O>& b) {
  auto i = a.begin();
  auto j = b.begin();
  for (;; ++i, ++j) {
    const bool ai = i == a.end();
    const bool bj = j == b.end();
    if (ai) return bj ? zelbase::EQ : zelbase::LT;
    if (bj) return zelbase::GT;
    zelbase::Ordering o = std::invoke(cmp, *i, *j);
    if (o != zelbase::EQ) return o;
  }
}

namespace detail {

template <class T, class O>
zelbase::Ordering compareSets(const Set<T, O>& a, const Set<T, O>& b) {
  return liftCompare([](const T& x, const T& y) { return zelbase::PolicyFor<O, T>::compare(x, y); }, a, b);
}

}  // namespace detail

template <class T, class O>
bool operator==(const Set<T, O>& a, const Set<T, O>& b) {
  return liftEq([](const T& x, const T& y) { return detail::eqElem<O>(x, y); }, a, b);
}
template <class T, class O>
std::weak_ordering operator<=>(const Set<T, O>& a, const Set<T, O>& b) {
  zelbase::Ordering o = detail::compareSets(a, b);
  return o == zelbase::LT ? std::weak_ordering::less
                       : (o == zelbase::GT ? std::weak_ordering::greater : std::weak_ordering::equivalent);
}
// The relational operators compare the lists in the argument order the system uses.
template <class T, class O>
bool operator<(const Set<T, O>& a, const Set<T, O>& b) {
  return detail::compareSets(b, a) == zelbase::GT;
}
template <class T, class O>
bool operator<=(const Set<T, O>& a, const Set<T, O>& b) {
  return detail::compareSets(a, b) != zelbase::GT;
}
template <class T, class O>
bool operator>(const Set<T, O>& a, const Set<T, O>& b) {
  return detail::compareSets(a, b) == zelbase::GT;
}
template <class T, class O>
bool operator>=(const Set<T, O>& a, const Set<T, O>& b) {
  return b <= a;
}
// The ordering interface's max and min: on equal sets max gives the second, min the first.
template <class T, class O>
[[nodiscard]] Set<T, O> max(const Set<T, O>& a, const Set<T, O>& b) {
  return detail::compareSets(a, b) == zelbase::GT ? a : b;
}
template <class T, class O>
[[nodiscard]] Set<T, O> min(const Set<T, O>& a, const Set<T, O>& b) {
  return detail::compareSets(a, b) == zelbase::GT ? b : a;
}

// The lifted text form: "fromList " and the ascending elements rendered by the given list
// shower (called as showListElems(std::vector<T>, out)), parenthesised when d > 10. The
// element shower is not needed: the list shower renders every element.
template <class SP, class SL, class T, class O>
void liftShowsPrec(SP&&, SL&& showListElems, int d, const Set<T, O>& s, std::string& out) {
  zelbase::showParen(d > 10, out, [&] {
    out += "fromList ";
    std::invoke(showListElems, toAscList(s), out);
  });
}

// The standard list form of sets, each rendered by liftShowsPrec at precedence 0.
template <class SP, class SL, class T, class O>
void liftShowList(SP&& showElem, SL&& showListElems, const std::vector<Set<T, O>>& sets, std::string& out) {
  out += '[';
  for (std::size_t i = 0; i < sets.size(); ++i) {
    if (i) out += ',';
    liftShowsPrec(showElem, showListElems, 0, sets[i], out);
  }
  out += ']';
}

// ---------------------------------------------------------------------------------------
// Combination wrappers

// Sets combined by intersection.
template <class T, class O = zelbase::Ord<T>>
struct Intersection {
  Set<T, O> getIntersection;

  friend bool operator==(const Intersection& a, const Intersection& b) {
    return a.getIntersection == b.getIntersection;
  }
  friend std::weak_ordering operator<=>(const Intersection& a, const Intersection& b) {
    return a.getIntersection <=> b.getIntersection;
  }
};

// Sets combined by merge: every element of the first below every element of the second.
template <class T, class O = zelbase::Ord<T>>
struct MergeSet {
  Set<T, O> getMergeSet;
};

// ---------------------------------------------------------------------------------------
// Tree printer

namespace detail {

// A bars list, held outermost segment first (the innermost segment is the last one).
using Bars = std::vector<const char*>;

inline const char* node() noexcept { return "+--"; }

inline Bars withBar(const Bars& bars) {
  Bars r(bars);
  r.push_back("|  ");
  return r;
}
inline Bars withEmpty(const Bars& bars) {
  Bars r(bars);
  r.push_back("   ");
  return r;
}
// Every segment but the innermost, outermost first, then the node marker.
inline void showsBars(const Bars& bars, std::string& out) {
  if (bars.empty()) return;
  for (std::size_t i = 0; i + 1 < bars.size(); ++i) out += bars[i];
  out += node();
}
// In wide mode: every segment, then "|\n".
inline void showWide(bool wide, const Bars& bars, std::string& out) {
  if (!wide) return;
  for (const char* b : bars) out += b;
  out += "|\n";
}

template <class T, class O>
void showsTreeHang(bool wide, const Bars& bars, const Set<T, O>& t, std::string& out) {
  if (t.isTip()) {
    showsBars(bars, out);
    out += "|\n";
    return;
  }
  showsBars(bars, out);
  zelbase::showsPrec(0, t.element(), out);
  out += '\n';
  if (t.left().isTip() && t.right().isTip()) return;
  showWide(wide, bars, out);
  showsTreeHang(wide, withBar(bars), t.left(), out);
  showWide(wide, bars, out);
  showsTreeHang(wide, withEmpty(bars), t.right(), out);
}

template <class T, class O>
void showsTree(bool wide, const Bars& lbars, const Bars& rbars, const Set<T, O>& t, std::string& out) {
  if (t.isTip()) {
    showsBars(lbars, out);
    out += "|\n";
    return;
  }
  if (t.left().isTip() && t.right().isTip()) {
    showsBars(lbars, out);
    zelbase::showsPrec(0, t.element(), out);
    out += '\n';
    return;
  }
  showsTree(wide, withBar(rbars), withEmpty(rbars), t.right(), out);
  showWide(wide, rbars, out);
  showsBars(lbars, out);
  zelbase::showsPrec(0, t.element(), out);
  out += '\n';
  showWide(wide, lbars, out);
  showsTree(wide, withEmpty(lbars), withBar(lbars), t.left(), out);
}

}  // namespace detail

// The drawing of the tree: hanging (node, then left subtree, then right subtree) or not
// (right subtree above the node, left below), optionally with wide connector lines.
template <class T, class O>
[[nodiscard]] std::string showTreeWith(bool hang, bool wide, const Set<T, O>& s) {
  std::string out;
  if (hang) {
    detail::showsTreeHang(wide, detail::Bars{}, s, out);
  } else {
    detail::showsTree(wide, detail::Bars{}, detail::Bars{}, s, out);
  }
  return out;
}

template <class T, class O>
[[nodiscard]] std::string showTree(const Set<T, O>& s) {
  return showTreeWith(true, false, s);
}

// ---------------------------------------------------------------------------------------
// Invariant checks

template <class T, class O>
[[nodiscard]] bool balanced(const Set<T, O>& t) {
  if (t.isTip()) return true;
  const std::int64_t sl = t.left().size();
  const std::int64_t sr = t.right().size();
  if (!(detail::plus(sl, sr) <= 1 || (sl <= detail::times(delta, sr) && sr <= detail::times(delta, sl))))
    return false;
  return balanced(t.left()) && balanced(t.right());
}

namespace detail {

// lo / hi: the nearest lower and upper bounds (null: unbounded).
template <class T, class O>
bool bounded(const T* lo, const T* hi, const Set<T, O>& t) {
  if (t.isTip()) return true;
  const T& x = t.element();
  if (lo && !zelbase::PolicyFor<O, T>::gt(x, *lo)) return false;
  if (hi && !zelbase::PolicyFor<O, T>::lt(x, *hi)) return false;
  return bounded(lo, &x, t.left()) && bounded(&x, hi, t.right());
}

template <class T, class O>
std::optional<std::int64_t> realSize(const Set<T, O>& t) {
  if (t.isTip()) return 0;
  std::optional<std::int64_t> l = realSize(t.left());
  if (!l) return std::nullopt;
  std::optional<std::int64_t> r = realSize(t.right());
  if (!r) return std::nullopt;
  if (detail::plus(*l, *r, 1) != t.size()) return std::nullopt;
  return t.size();
}

}  // namespace detail

// The search order, tested with the policy's lt and gt (the tested element on the left).
template <class T, class O>
[[nodiscard]] bool ordered(const Set<T, O>& t) {
  return detail::bounded<T, O>(nullptr, nullptr, t);
}

template <class T, class O>
[[nodiscard]] bool validsize(const Set<T, O>& t) {
  std::optional<std::int64_t> n = detail::realSize(t);
  return n && *n == t.size();
}

// balanced, then ordered, then validsize.
template <class T, class O>
[[nodiscard]] bool valid(const Set<T, O>& t) {
  return balanced(t) && ordered(t) && validsize(t);
}

}  // namespace vorel::Data::Set::Internal

// ---------------------------------------------------------------------------------------
// Standard interfaces

namespace zelbase {

template <class T, class O>
struct Show<vorel::Data::Set::Internal::Set<T, O>>
    : ShowBase<Show<vorel::Data::Set::Internal::Set<T, O>>, vorel::Data::Set::Internal::Set<T, O>> {
  // "fromList " and the ascending elements in the element type's list form; in
  // parentheses when d > 10.
  static void showsPrec(int d, const vorel::Data::Set::Internal::Set<T, O>& s, std::string& out) {
    showParen(d > 10, out, [&] {
      out += "fromList ";
      zelbase::showList(s.begin(), s.end(), out);
    });
  }
};

template <class T, class O>
struct Show<vorel::Data::Set::Internal::Intersection<T, O>>
    : ShowBase<Show<vorel::Data::Set::Internal::Intersection<T, O>>,
               vorel::Data::Set::Internal::Intersection<T, O>> {
  static void showsPrec(int d, const vorel::Data::Set::Internal::Intersection<T, O>& s, std::string& out) {
    showParen(d >= 11, out, [&] {
      out += "Intersection {getIntersection = ";
      zelbase::showsPrec(0, s.getIntersection, out);
      out += '}';
    });
  }
};

// Deep evaluation: every element, in node, left, right order.
template <class T, class O>
struct NFData<vorel::Data::Set::Internal::Set<T, O>> {
  static void rnf(const vorel::Data::Set::Internal::Set<T, O>& s) {
    using S = vorel::Data::Set::Internal::Set<T, O>;
    std::vector<const S*> stack;
    if (s.isBin()) stack.push_back(&s);
    while (!stack.empty()) {
      const S* t = stack.back();
      stack.pop_back();
      zelbase::rnf(t->element());
      if (t->right().isBin()) stack.push_back(&t->right());
      if (t->left().isBin()) stack.push_back(&t->left());
    }
  }
};

// Union; stimes is the idempotent-monoid repetition.
template <class T, class O>
struct Semigroup<vorel::Data::Set::Internal::Set<T, O>> {
  using S = vorel::Data::Set::Internal::Set<T, O>;
  static S append(const S& a, const S& b) { return vorel::Data::Set::Internal::union_(a, b); }
  // union s0 (union s1 (... sn)), the innermost union first.
  static S sconcat(const NonEmpty<S>& xs) {
    const std::vector<S>& v = xs.toList();
    S acc = v.back();
    for (std::size_t i = v.size() - 1; i-- > 0;) acc = vorel::Data::Set::Internal::union_(v[i], acc);
    return acc;
  }
  template <std::integral N>
  static S stimes(N n, const S& x) {
    return stimesIdempotentMonoid(n, x);
  }
};
template <class T, class O>
struct Monoid<vorel::Data::Set::Internal::Set<T, O>> {
  using S = vorel::Data::Set::Internal::Set<T, O>;
  static S mempty() noexcept { return S(); }
  // A left fold with union, starting from the empty set.
  template <class R>
  static S mconcat(const R& xs) {
    S acc;
    for (const S& x : xs) acc = vorel::Data::Set::Internal::union_(acc, x);
    return acc;
  }
};

// Intersection; no Monoid. sconcat stops at the first empty set without combining the rest.
template <class T, class O>
struct Semigroup<vorel::Data::Set::Internal::Intersection<T, O>> {
  using I = vorel::Data::Set::Internal::Intersection<T, O>;
  static I append(const I& a, const I& b) {
    return I{vorel::Data::Set::Internal::intersection(a.getIntersection, b.getIntersection)};
  }
  // s0 `intersection` (s1 `intersection` (... sn)): each inner part is needed only when
  // every set before it is non-empty.
  static I sconcat(const NonEmpty<I>& xs) {
    const std::vector<I>& v = xs.toList();
    for (const I& x : v)
      if (x.getIntersection.isTip()) return I{};
    I acc = v.back();
    for (std::size_t i = v.size() - 1; i-- > 0;) acc = append(v[i], acc);
    return acc;
  }
  template <std::integral N>
  static I stimes(N n, const I& x) {
    return stimesIdempotent(n, x);
  }
};

// merge; stimes is the default repetition by squaring.
template <class T, class O>
struct Semigroup<vorel::Data::Set::Internal::MergeSet<T, O>>
    : SemigroupDefaults<Semigroup<vorel::Data::Set::Internal::MergeSet<T, O>>,
                        vorel::Data::Set::Internal::MergeSet<T, O>> {
  using M = vorel::Data::Set::Internal::MergeSet<T, O>;
  static M append(const M& a, const M& b) {
    return M{vorel::Data::Set::Internal::merge(a.getMergeSet, b.getMergeSet)};
  }
};
template <class T, class O>
struct Monoid<vorel::Data::Set::Internal::MergeSet<T, O>> {
  using M = vorel::Data::Set::Internal::MergeSet<T, O>;
  static M mempty() noexcept { return M{}; }
  // merge s0 (merge s1 (... (merge sn Tip))), from the innermost outwards.
  template <class R>
  static M mconcat(const R& xs) {
    std::vector<const M*> ps;
    for (const M& x : xs) ps.push_back(&x);
    M acc{};
    for (std::size_t i = ps.size(); i-- > 0;) acc = Semigroup<M>::append(*ps[i], acc);
    return acc;
  }
};

// Reading: optional parentheses, then (at precedence 10 or below) the identifier
// "fromList" and a list of elements; the set is fromList of that list.
template <class T, class O>
struct Read<vorel::Data::Set::Internal::Set<T, O>> {
  using S = vorel::Data::Set::Internal::Set<T, O>;
  static ReadPrec<S> readPrec() {
    return parens(prec(10, expectIdent("fromList").then(readListPrecOf<T>()).map([](std::vector<T>&& xs) {
      return vorel::Data::Set::Internal::fromList<T, O>(xs);
    })));
  }
};

}  // namespace zelbase

namespace vorel::Data::Set::Internal {

// Writes the text form ("fromList [1,2,3]").
template <class Tr, class T, class O>
std::basic_ostream<char, Tr>& operator<<(std::basic_ostream<char, Tr>& os, const Set<T, O>& s) {
  return os << zelbase::show(s);
}

}  // namespace vorel::Data::Set::Internal

#if defined(__cpp_lib_format)
#include <format>
// std::format("{}", s) gives the text form; the format spec is that of a string.
template <class T, class O>
struct std::formatter<vorel::Data::Set::Internal::Set<T, O>, char> : std::formatter<std::string_view, char> {
  template <class Ctx>
  auto format(const vorel::Data::Set::Internal::Set<T, O>& s, Ctx& ctx) const {
    return std::formatter<std::string_view, char>::format(zelbase::show(s), ctx);
  }
};
#endif
