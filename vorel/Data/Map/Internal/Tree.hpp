#pragma once
// Part of the module vorel::Data::Map::Internal (included by Internal.hpp): the
// representation (Node, Map and its iterator), how client functions receive stored values,
// and the node builders and rebalancing that every update shares.
//
// A Map is one counted reference to a Node (key, children, size, value cell); the null
// reference is the empty map. Sizes are stored in the nodes; a node is balanced when its
// subtree sizes a and b satisfy a + b <= 1, or a <= delta * b and b <= delta * a.
//
// Recursion: link and merge descend one spine of the taller tree, so at most its height;
// the iterator keeps its own stack, as deep as the tree.

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "zelbase/Error.hpp"
#include "zelbase/Functor.hpp"
#include "zelbase/Lazy.hpp"
#include "zelbase/NonEmpty.hpp"
#include "zelbase/Ord.hpp"
#include "zelbase/Pool.hpp"
#include "zelbase/Ref.hpp"
#include "zelbase/SameObject.hpp"
#include "zelbase/Unit.hpp"
#include "zelbase/Semigroup.hpp"
#include "vorel/Data/Set/Internal.hpp"
#include "vorel/Utils/Containers/Internal/InorderWalk.hpp"
#include "vorel/Utils/Containers/Internal/BitQueue.hpp"
#include "vorel/Utils/Containers/Internal/InPlace.hpp"
#include "vorel/Utils/Containers/Internal/KeySearch.hpp"
#include "vorel/Utils/Containers/Internal/MergeResult.hpp"

namespace vorel::Data::Map::Internal {

// ---------------------------------------------------------------------------------------
// Representation

template <class K, class V, class O = zelbase::Ord<K>>
  requires(zelbase::OrderingPolicy<O, K>)
class Map;

// A tree node. Its fields never change after construction, except in a node that only
// one container holds (see the in-place updates). The fields a search reads (key and
// children) come first, so that they share a cache line as often as possible.
template <class K, class V, class O>
struct Node final : zelbase::RefCounted, zelbase::PoolAllocated<Node<K, V, O>> {
  Node(std::int64_t s, K k, zelbase::Lazy<V> x, Map<K, V, O> l, Map<K, V, O> r)
      : key(std::move(k)), left(std::move(l)), right(std::move(r)), size(s), value(std::move(x)) {}

  K key;
  Map<K, V, O> left;
  Map<K, V, O> right;
  std::int64_t size;
  zelbase::Lazy<V> value;
};

template <class K, class V, class O>
  requires(zelbase::OrderingPolicy<O, K>)
class Map {
public:
  using key_type = K;
  using mapped_type = V;
  using ordering = O;
  using size_type = std::int64_t;
  using NodeType = Node<K, V, O>;
  using NodeRef = zelbase::Ref<const NodeType>;

  // The two variants, in declaration order.
  enum class Kind : std::uint8_t { Bin,
                                   Tip };

  // The empty map (Tip).
  Map() noexcept = default;
  explicit Map(NodeRef n) noexcept : n_(std::move(n)) {}
  // The map of the listed pairs (as fromList: for a repeated key the last pair wins).
  Map(std::initializer_list<std::pair<K, V>> xs);
  // The map of the pairs in [first, last) (as fromList).
  template <std::input_iterator I, std::sentinel_for<I> S>
  Map(I first, S last);

  [[nodiscard]] Kind kind() const noexcept { return n_ ? Kind::Bin : Kind::Tip; }
  [[nodiscard]] bool isTip() const noexcept { return !n_; }
  [[nodiscard]] bool isBin() const noexcept { return static_cast<bool>(n_); }
  [[nodiscard]] bool empty() const noexcept { return !n_; }
  // k is a key of the map (as member).
  [[nodiscard]] bool contains(const K& k) const;
  // The value at k, evaluated, as a reference into the map (valid while a map holding the
  // entry lives); raises the error of `!` when k is absent.
  [[nodiscard]] const V& at(const K& k, zelbase::SourceLocation where = zelbase::SourceLocation::current()) const;

  // The root's fields; only for a Bin.
  [[nodiscard]] const K& key() const noexcept { return n_->key; }
  [[nodiscard]] const zelbase::Lazy<V>& value() const noexcept { return n_->value; }
  [[nodiscard]] const Map& left() const noexcept { return n_->left; }
  [[nodiscard]] const Map& right() const noexcept { return n_->right; }

  // The stored size; 0 for Tip.
  [[nodiscard]] std::int64_t size() const noexcept { return n_ ? n_->size : 0; }

  [[nodiscard]] const NodeType* node() const noexcept { return n_.get(); }
  [[nodiscard]] const NodeRef& ref() const noexcept { return n_; }

  // The very same map object: the same root node (both empty counts as the same).
  [[nodiscard]] bool same(const Map& o) const noexcept { return n_.get() == o.n_.get(); }

  // Ascending iteration over the entries with bidirectional iterators; each step yields
  // an EntryRef (key and forced value, by reference); it.node() is the node holding the
  // entry, with its value cell as stored. An iterator keeps a stack as deep as the tree and
  // does not keep the map alive.
  class const_iterator;
  using iterator = const_iterator;
  [[nodiscard]] const_iterator begin() const;
  [[nodiscard]] const_iterator end() const noexcept;
  [[nodiscard]] std::reverse_iterator<const_iterator> rbegin() const { return std::reverse_iterator(end()); }
  [[nodiscard]] std::reverse_iterator<const_iterator> rend() const { return std::reverse_iterator(begin()); }

private:
  NodeRef n_;
};

// What iterating a map yields: the key and the forced value of one entry, as references
// into the map's node (nothing is copied). It is a pair of references, so structured
// bindings take it apart (`for (const auto& [k, v] : m)`), `std::views::keys` and
// `std::views::values` select from it, and it converts to `std::pair<K, V>`.
template <class K, class V>
struct EntryRef : std::pair<const K&, const V&> {
  EntryRef(const K& k, const V& v) noexcept : std::pair<const K&, const V&>(k, v) {}
  [[nodiscard]] const K& key() const noexcept { return this->first; }
  [[nodiscard]] const V& value() const noexcept { return this->second; }
};

template <class K, class V, class O>
  requires(zelbase::OrderingPolicy<O, K>)
class Map<K, V, O>::const_iterator
    : public ::vorel::Utils::Containers::Internal::InorderWalk::WalkSteps<const_iterator, NodeType> {
  using Steps = ::vorel::Utils::Containers::Internal::InorderWalk::WalkSteps<const_iterator, NodeType>;

public:
  using iterator_category = std::bidirectional_iterator_tag;
  using iterator_concept = std::bidirectional_iterator_tag;
  using value_type = std::pair<K, V>;
  using difference_type = std::ptrdiff_t;
  using reference = EntryRef<K, V>;

  // What operator-> points into: the entry itself, held for the expression.
  class pointer {
  public:
    const reference* operator->() const noexcept { return &e_; }

  private:
    friend class const_iterator;
    explicit pointer(reference e) noexcept : e_(e) {}
    reference e_;
  };

  const_iterator() noexcept = default;

  // The entry under the iterator; its value is forced first.
  reference operator*() const {
    const NodeType* n = this->current();
    return reference(n->key, n->value.force());
  }
  pointer operator->() const { return pointer(**this); }
  // The node of the entry under the iterator (its value cell as stored, not forced).
  [[nodiscard]] const NodeType& node() const noexcept { return *this->current(); }

private:
  friend class Map;
  using typename Steps::Walk;
  explicit const_iterator(Walk w) noexcept : Steps(std::move(w)) {}
};

template <class K, class V, class O>
  requires(zelbase::OrderingPolicy<O, K>)
typename Map<K, V, O>::const_iterator Map<K, V, O>::begin() const {
  return const_iterator(const_iterator::Walk::first(n_.get()));
}
template <class K, class V, class O>
  requires(zelbase::OrderingPolicy<O, K>)
typename Map<K, V, O>::const_iterator Map<K, V, O>::end() const noexcept {
  return const_iterator(const_iterator::Walk::past(n_.get()));
}

namespace detail {

// The nodes of a map in key order, for the walks that read the stored cells unforced.
template <class K, class V, class O>
class NodeRange {
public:
  explicit NodeRange(const Map<K, V, O>& m) noexcept : m_(m) {}
  class iterator {
  public:
    explicit iterator(typename Map<K, V, O>::const_iterator i) noexcept : i_(std::move(i)) {}
    const Node<K, V, O>& operator*() const noexcept { return i_.node(); }
    iterator& operator++() {
      ++i_;
      return *this;
    }
    friend bool operator==(const iterator& a, const iterator& b) noexcept { return a.i_ == b.i_; }

  private:
    typename Map<K, V, O>::const_iterator i_;
  };
  iterator begin() const { return iterator(m_.begin()); }
  iterator end() const noexcept { return iterator(m_.end()); }

private:
  const Map<K, V, O>& m_;
};
template <class K, class V, class O>
NodeRange<K, V, O> nodes(const Map<K, V, O>& m) noexcept {
  return NodeRange<K, V, O>(m);
}

}  // namespace detail

// The balance parameters.
inline constexpr std::int64_t delta = 3;
inline constexpr std::int64_t ratio = 2;

namespace detail {

template <class K, class V, class O>
inline std::int64_t sizeOf(const Node<K, V, O>* n) noexcept {
  return n ? n->size : 0;
}

// --- how client functions receive stored values -----------------------------------------

template <class T>
struct MentionsLazy : std::false_type {};
template <class T>
struct MentionsLazy<zelbase::Lazy<T>> : std::true_type {};
template <class T>
struct MentionsLazy<std::optional<T>> : MentionsLazy<T> {};

template <class... A>
inline constexpr bool anyLazy = (MentionsLazy<std::remove_cvref_t<A>>::value || ...);

template <class M>
struct CallSig { static constexpr bool cells = false; };
template <class R, class... A>
struct CallSig<R (*)(A...)> { static constexpr bool cells = anyLazy<A...>; };
template <class R, class... A>
struct CallSig<R (*)(A...) noexcept> { static constexpr bool cells = anyLazy<A...>; };
template <class C, class R, class... A>
struct CallSig<R (C::*)(A...)> { static constexpr bool cells = anyLazy<A...>; };
template <class C, class R, class... A>
struct CallSig<R (C::*)(A...) const> { static constexpr bool cells = anyLazy<A...>; };
template <class C, class R, class... A>
struct CallSig<R (C::*)(A...) noexcept> { static constexpr bool cells = anyLazy<A...>; };
template <class C, class R, class... A>
struct CallSig<R (C::*)(A...) const noexcept> { static constexpr bool cells = anyLazy<A...>; };

template <class F, class = void>
struct TakesCells : CallSig<std::decay_t<F>> {};
template <class F>
struct TakesCells<F, std::void_t<decltype(&std::decay_t<F>::operator())>>
    : CallSig<decltype(&std::decay_t<F>::operator())> {};

}  // namespace detail

// True when the client function f declares (some of) its value parameters as zelbase::Lazy
// cells: it is then handed the stored cells unforced.
template <class F>
inline constexpr bool takesCells = detail::TakesCells<F>::cells;

namespace detail {

// The argument for f: the cell itself, or its value.
template <class F, class T>
decltype(auto) arg(const zelbase::Lazy<T>& c) {
  if constexpr (takesCells<F>) return (c);
  else
    return (c.force());
}
template <class F, class T>
auto optArg(const std::optional<zelbase::Lazy<T>>& c) {
  if constexpr (takesCells<F>) {
    return c;
  } else {
    if (!c) return std::optional<T>{};
    return std::optional<T>{c->force()};
  }
}

// A value as a cell: a cell stays itself, anything else becomes a ready cell.
template <class V, class X>
zelbase::Lazy<V> toCell(X&& x) {
  if constexpr (zelbase::isLazy<X>) return zelbase::Lazy<V>(std::forward<X>(x));
  else
    return zelbase::Lazy<V>(V(std::forward<X>(x)));
}
template <class V, class X>
std::optional<zelbase::Lazy<V>> toOptCell(X&& r) {
  if (!r) return std::nullopt;
  return toCell<V>(*std::forward<X>(r));
}

// The value type of f's result, a Lazy unwrapped.
template <class R>
struct Unlazy { using type = std::remove_cvref_t<R>; };
template <class R>
struct Unlazy<zelbase::Lazy<R>> { using type = R; };
template <class R>
using UnlazyT = typename Unlazy<std::remove_cvref_t<R>>::type;

// A deferred application of f to the plain prefix arguments and the cells: f is called on
// first use. The cells are declared as dependencies (forced first, iteratively) unless f
// takes cells.
template <class V, class F, class... Pre, class... Ds>
zelbase::Lazy<V> deferApply(F f, std::tuple<Pre...> pre, zelbase::Lazy<Ds>... ds) {
  if constexpr (takesCells<F>) {
    return zelbase::Lazy<V>::defer([f = std::move(f), pre = std::move(pre), ds...]() mutable {
      return std::apply([&](const Pre&... p) { return f(p..., ds...); }, pre);
    });
  } else {
    return zelbase::Lazy<V>::apply(
        [f = std::move(f), pre = std::move(pre)](const Ds&... vs) mutable {
          return std::apply([&](const Pre&... p) { return f(p..., vs...); }, pre);
        },
        std::move(ds)...);
  }
}

}  // namespace detail

// ---------------------------------------------------------------------------------------
// Size, emptiness and node builders

template <class K, class V, class O>
[[nodiscard]] std::int64_t size(const Map<K, V, O>& m) noexcept {
  return m.size();
}
template <class K, class V, class O>
[[nodiscard]] bool null(const Map<K, V, O>& m) noexcept {
  return m.isTip();
}

// A node built from the given fields as they are; the caller supplies the size.
template <class K, class V, class O>
[[nodiscard]] Map<K, V, O> makeBin(std::int64_t s, K k, zelbase::Lazy<V> x, Map<K, V, O> l, Map<K, V, O> r) {
  return Map<K, V, O>(zelbase::makeRef<Node<K, V, O>>(s, std::move(k), std::move(x), std::move(l), std::move(r)));
}

// `Bin`: a node from its fields as given; the size is not checked.
template <class K, class V, class O>
[[nodiscard]] Map<K, V, O> Bin(std::int64_t s, const std::type_identity_t<K>& k, const std::type_identity_t<zelbase::Lazy<V>>& x,
                               const Map<K, V, O>& l, const Map<K, V, O>& r) {
  return makeBin(s, K(k), x, l, r);
}

// `Tip`: the empty map.
template <class K, class V, class O = zelbase::Ord<K>>
[[nodiscard]] Map<K, V, O> Tip() noexcept {
  return Map<K, V, O>();
}

template <class K, class V, class O = zelbase::Ord<K>>
[[nodiscard]] Map<K, V, O> singleton(K k, zelbase::Lazy<V> x) {
  return Map<K, V, O>(zelbase::makeRef<Node<K, V, O>>(1, std::move(k), std::move(x), Map<K, V, O>(), Map<K, V, O>()));
}
template <class K, class V, class O = zelbase::Ord<K>>
  requires(!zelbase::isLazy<V>)
[[nodiscard]] Map<K, V, O> singleton(K k, V x) {
  return Map<K, V, O>(
      zelbase::makeRef<Node<K, V, O>>(1, std::move(k), zelbase::Lazy<V>(std::move(x)), Map<K, V, O>(), Map<K, V, O>()));
}

// A node of size |l| + |r| + 1, with no balance test.
template <class K, class V, class O>
[[nodiscard]] Map<K, V, O> bin(K k, zelbase::Lazy<V> x, const Map<K, V, O>& l, const Map<K, V, O>& r) {
  return makeBin(l.size() + r.size() + 1, std::move(k), std::move(x), l, r);
}

namespace detail {

template <class K, class V, class O>
Map<K, V, O> leaf(const K& k, const zelbase::Lazy<V>& x) {
  return Map<K, V, O>(zelbase::makeRef<Node<K, V, O>>(1, k, x, Map<K, V, O>(), Map<K, V, O>()));
}

}  // namespace detail

namespace detail {

// The node of k and x over l and an empty right side, l holding at most a few entries more
// than balance allows (one update's worth): rotated as balanceL and balance need.
template <class K, class V, class O>
[[nodiscard]] Map<K, V, O> balanceOverLeftOnly(const K& k, const zelbase::Lazy<V>& x, const Map<K, V, O>& l) {
  using M = Map<K, V, O>;
  if (l.isTip()) return leaf<K, V, O>(k, x);
  const M& ll = l.left();
  const M& lr = l.right();
  if (ll.isTip() && lr.isTip()) return makeBin(2, k, x, l, M());
  if (lr.isTip()) return makeBin(3, l.key(), l.value(), ll, leaf<K, V, O>(k, x));
  if (ll.isTip())
    return makeBin(3, lr.key(), lr.value(), leaf<K, V, O>(l.key(), l.value()), leaf<K, V, O>(k, x));
  const std::int64_t ls = l.size(), lls = ll.size(), lrs = lr.size();
  if (lrs < ratio * lls)
    return makeBin(1 + ls, l.key(), l.value(), ll, makeBin(1 + lrs, k, x, lr, M()));
  return makeBin(1 + ls, lr.key(), lr.value(),
                 makeBin(1 + lls + lr.left().size(), l.key(), l.value(), ll, lr.left()),
                 makeBin(1 + lr.right().size(), k, x, lr.right(), M()));
}

// The mirror image: an empty left side and r.
template <class K, class V, class O>
[[nodiscard]] Map<K, V, O> balanceOverRightOnly(const K& k, const zelbase::Lazy<V>& x, const Map<K, V, O>& r) {
  using M = Map<K, V, O>;
  if (r.isTip()) return leaf<K, V, O>(k, x);
  const M& rl = r.left();
  const M& rr = r.right();
  if (rl.isTip() && rr.isTip()) return makeBin(2, k, x, M(), r);
  if (rl.isTip()) return makeBin(3, r.key(), r.value(), leaf<K, V, O>(k, x), rr);
  if (rr.isTip())
    return makeBin(3, rl.key(), rl.value(), leaf<K, V, O>(k, x), leaf<K, V, O>(r.key(), r.value()));
  const std::int64_t rs = r.size(), rls = rl.size(), rrs = rr.size();
  if (rls < ratio * rrs)
    return makeBin(1 + rs, r.key(), r.value(), makeBin(1 + rls, k, x, M(), rl), rr);
  return makeBin(1 + rs, rl.key(), rl.value(), makeBin(1 + rl.left().size(), k, x, M(), rl.left()),
                 makeBin(1 + rrs + rl.right().size(), r.key(), r.value(), rl.right(), rr));
}

// The single or double rotation of a node whose non-empty left side l (of size ls) is more
// than delta times heavier than its non-empty right side r (of size rs). `failure` names
// the caller in the error raised when the tree was not balanced to begin with.
template <class K, class V, class O>
[[nodiscard]] Map<K, V, O> rotateFromLeft(const K& k, const zelbase::Lazy<V>& x, const Map<K, V, O>& l, const Map<K, V, O>& r,
                                          std::int64_t ls, std::int64_t rs, const char* failure) {
  const Map<K, V, O>& ll = l.left();
  const Map<K, V, O>& lr = l.right();
  if (ll.isTip() || lr.isTip()) zelbase::raise(failure);
  const std::int64_t lls = ll.size(), lrs = lr.size();
  if (lrs < ratio * lls)
    return makeBin(1 + ls + rs, l.key(), l.value(), ll, makeBin(1 + rs + lrs, k, x, lr, r));
  return makeBin(1 + ls + rs, lr.key(), lr.value(),
                 makeBin(1 + lls + lr.left().size(), l.key(), l.value(), ll, lr.left()),
                 makeBin(1 + rs + lr.right().size(), k, x, lr.right(), r));
}

// The mirror image: r more than delta times heavier than l.
template <class K, class V, class O>
[[nodiscard]] Map<K, V, O> rotateFromRight(const K& k, const zelbase::Lazy<V>& x, const Map<K, V, O>& l, const Map<K, V, O>& r,
                                           std::int64_t ls, std::int64_t rs, const char* failure) {
  const Map<K, V, O>& rl = r.left();
  const Map<K, V, O>& rr = r.right();
  if (rl.isTip() || rr.isTip()) zelbase::raise(failure);
  const std::int64_t rls = rl.size(), rrs = rr.size();
  if (rls < ratio * rrs)
    return makeBin(1 + ls + rs, r.key(), r.value(), makeBin(1 + ls + rls, k, x, l, rl), rr);
  return makeBin(1 + ls + rs, rl.key(), rl.value(),
                 makeBin(1 + ls + rl.left().size(), k, x, l, rl.left()),
                 makeBin(1 + rrs + rl.right().size(), r.key(), r.value(), rl.right(), rr));
}

}  // namespace detail

// Rebuilds a node whose left side may have become too heavy.
template <class K, class V, class O>
[[nodiscard]] Map<K, V, O> balanceL(const K& k, const zelbase::Lazy<V>& x, Map<K, V, O> l, Map<K, V, O> r) {
  if (r.isTip()) return detail::balanceOverLeftOnly(k, x, l);
  const std::int64_t rs = r.size();
  if (l.isTip()) return makeBin(1 + rs, k, x, Map<K, V, O>(), r);
  const std::int64_t ls = l.size();
  if (ls > delta * rs) return detail::rotateFromLeft(k, x, l, r, ls, rs, "Failure in Data.Map.balanceL");
  return makeBin(1 + ls + rs, k, x, std::move(l), std::move(r));
}

// Rebuilds a node whose right side may have become too heavy.
template <class K, class V, class O>
[[nodiscard]] Map<K, V, O> balanceR(const K& k, const zelbase::Lazy<V>& x, Map<K, V, O> l, Map<K, V, O> r) {
  if (l.isTip()) return detail::balanceOverRightOnly(k, x, r);
  const std::int64_t ls = l.size();
  if (r.isTip()) return makeBin(1 + ls, k, x, l, Map<K, V, O>());
  const std::int64_t rs = r.size();
  if (rs > delta * ls) return detail::rotateFromRight(k, x, l, r, ls, rs, "Failure in Data.Map.balanceR");
  return makeBin(1 + ls + rs, k, x, std::move(l), std::move(r));
}

// Rebuilds a node where a single entry may have been added or removed on either side.
template <class K, class V, class O>
[[nodiscard]] Map<K, V, O> balance(const K& k, const zelbase::Lazy<V>& x, Map<K, V, O> l, Map<K, V, O> r) {
  if (l.isTip()) return detail::balanceOverRightOnly(k, x, r);
  if (r.isTip()) return detail::balanceOverLeftOnly(k, x, l);
  const std::int64_t ls = l.size(), rs = r.size();
  if (rs > delta * ls) return detail::rotateFromRight(k, x, l, r, ls, rs, "Failure in Data.Map.balance");
  if (ls > delta * rs) return detail::rotateFromLeft(k, x, l, r, ls, rs, "Failure in Data.Map.balance");
  return makeBin(1 + ls + rs, k, x, std::move(l), std::move(r));
}

template <class K, class V, class O>
[[nodiscard]] Map<K, V, O> insertMin(const K& k, const zelbase::Lazy<V>& x, Map<K, V, O> t) {
  if (t.isTip()) return detail::leaf<K, V, O>(k, x);
  return balanceL(t.key(), t.value(), insertMin(k, x, t.left()), t.right());
}

template <class K, class V, class O>
[[nodiscard]] Map<K, V, O> insertMax(const K& k, const zelbase::Lazy<V>& x, Map<K, V, O> t) {
  if (t.isTip()) return detail::leaf<K, V, O>(k, x);
  return balanceR(t.key(), t.value(), t.left(), insertMax(k, x, t.right()));
}

// Joins l, the entry and r, where every key of l orders before k and k before every key
// of r; l and r may have any sizes.
template <class K, class V, class O>
[[nodiscard]] Map<K, V, O> link(const K& k, const zelbase::Lazy<V>& x, Map<K, V, O> l, Map<K, V, O> r) {
  if (l.isTip()) return insertMin(k, x, std::move(r));
  if (r.isTip()) return insertMax(k, x, std::move(l));
  const std::int64_t ls = l.size(), rs = r.size();
  if (delta * ls < rs) return balanceL(r.key(), r.value(), link(k, x, std::move(l), r.left()), r.right());
  if (delta * rs < ls) return balanceR(l.key(), l.value(), l.left(), link(k, x, l.right(), std::move(r)));
  return makeBin(1 + ls + rs, k, x, std::move(l), std::move(r));
}

// The result of removing the least (greatest) entry of a node.
template <class K, class V, class O>
struct MinView {
  K key;
  zelbase::Lazy<V> value;
  Map<K, V, O> rest;
};
template <class K, class V, class O>
struct MaxView {
  K key;
  zelbase::Lazy<V> value;
  Map<K, V, O> rest;
};

template <class K, class V, class O>
[[nodiscard]] MinView<K, V, O> minViewSure(const K& k, const zelbase::Lazy<V>& x, const Map<K, V, O>& l,
                                           const Map<K, V, O>& r) {
  if (l.isTip()) return {k, x, r};
  MinView<K, V, O> v = minViewSure(l.key(), l.value(), l.left(), l.right());
  v.rest = balanceR(k, x, v.rest, r);
  return v;
}

template <class K, class V, class O>
[[nodiscard]] MaxView<K, V, O> maxViewSure(const K& k, const zelbase::Lazy<V>& x, const Map<K, V, O>& l,
                                           const Map<K, V, O>& r) {
  if (r.isTip()) return {k, x, l};
  MaxView<K, V, O> v = maxViewSure(r.key(), r.value(), r.left(), r.right());
  v.rest = balanceL(k, x, l, v.rest);
  return v;
}

// Joins the two subtrees of one balanced node.
template <class K, class V, class O>
[[nodiscard]] Map<K, V, O> glue(const Map<K, V, O>& l, const Map<K, V, O>& r) {
  if (l.isTip()) return r;
  if (r.isTip()) return l;
  if (l.size() > r.size()) {
    MaxView<K, V, O> m = maxViewSure(l.key(), l.value(), l.left(), l.right());
    return balanceR(m.key, m.value, m.rest, r);
  }
  MinView<K, V, O> m = minViewSure(r.key(), r.value(), r.left(), r.right());
  return balanceL(m.key, m.value, l, m.rest);
}

// Joins l and r, where every key of l orders before every key of r; any sizes.
template <class K, class V, class O>
[[nodiscard]] Map<K, V, O> link2(Map<K, V, O> l, Map<K, V, O> r) {
  if (l.isTip()) return r;
  if (r.isTip()) return l;
  const std::int64_t ls = l.size(), rs = r.size();
  if (delta * ls < rs) return balanceL(r.key(), r.value(), link2(std::move(l), r.left()), r.right());
  if (delta * rs < ls) return balanceR(l.key(), l.value(), l.left(), link2(l.right(), std::move(r)));
  return glue(l, r);
}

}  // namespace vorel::Data::Map::Internal
