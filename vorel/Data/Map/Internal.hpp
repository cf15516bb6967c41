#pragma once
// Ordered maps: size-balanced binary search trees with a value beside every key.
//
// A Map<K, V, O> is one reference to an immutable node `Bin` (size, key, value, left,
// right); the empty map `Tip` is the null reference, shared by every empty map and every
// empty subtree. The key is stored evaluated; the value is a zelbase::Lazy<V> cell, so the
// lazy operations here store deferred applications of client functions and the
// value-strict operations store ready cells in the same node type.
//
// Keys are ordered by the policy O (static members compare, lt, le, gt, ge), or by a
// comparison object type O taken as zelbase::OrdBy<O> (zelbase::PolicyFor); the searched
// key is always the first argument of a comparison.
//
// Client functions and deferred values. A client function that the map applies to stored
// values is handed the values (forced) unless its parameters are declared as zelbase::Lazy
// cells (or optionals of cells), in which case it is handed the cells unforced. Deferred
// applications declare the cells they read, so a long chain of them (for example a
// million insertWith on one key) is forced without recursion. A function that takes cells
// and forces them itself recurses once per chained value instead (a million insertWith on
// one key with such a function overflows the stack when the value is forced); one that
// returns a zelbase::Lazy built with zelbase::lazyApply over the cells does not.

#include <concepts>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <ranges>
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
  requires zelbase::OrderingPolicy<O, K>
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
  requires zelbase::OrderingPolicy<O, K>
class Map {
public:
  using key_type = K;
  using mapped_type = V;
  using ordering = O;
  using size_type = std::int64_t;
  using NodeType = Node<K, V, O>;
  using NodeRef = zelbase::Ref<const NodeType>;

  // The two variants, in declaration order.
  enum class Kind : std::uint8_t { Bin, Tip };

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
  requires zelbase::OrderingPolicy<O, K>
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
  requires zelbase::OrderingPolicy<O, K>
typename Map<K, V, O>::const_iterator Map<K, V, O>::begin() const {
  return const_iterator(const_iterator::Walk::first(n_.get()));
}
template <class K, class V, class O>
  requires zelbase::OrderingPolicy<O, K>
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

template <class T> struct MentionsLazy : std::false_type {};
template <class T> struct MentionsLazy<zelbase::Lazy<T>> : std::true_type {};
template <class T> struct MentionsLazy<std::optional<T>> : MentionsLazy<T> {};

template <class... A>
inline constexpr bool anyLazy = (MentionsLazy<std::remove_cvref_t<A>>::value || ...);

template <class M> struct CallSig { static constexpr bool cells = false; };
template <class R, class... A> struct CallSig<R (*)(A...)> { static constexpr bool cells = anyLazy<A...>; };
template <class R, class... A> struct CallSig<R (*)(A...) noexcept> { static constexpr bool cells = anyLazy<A...>; };
template <class C, class R, class... A> struct CallSig<R (C::*)(A...)> { static constexpr bool cells = anyLazy<A...>; };
template <class C, class R, class... A> struct CallSig<R (C::*)(A...) const> { static constexpr bool cells = anyLazy<A...>; };
template <class C, class R, class... A> struct CallSig<R (C::*)(A...) noexcept> { static constexpr bool cells = anyLazy<A...>; };
template <class C, class R, class... A> struct CallSig<R (C::*)(A...) const noexcept> { static constexpr bool cells = anyLazy<A...>; };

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
  else return (c.force());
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
  else return zelbase::Lazy<V>(V(std::forward<X>(x)));
}
template <class V, class X>
std::optional<zelbase::Lazy<V>> toOptCell(X&& r) {
  if (!r) return std::nullopt;
  return toCell<V>(*std::forward<X>(r));
}

// The value type of f's result, a Lazy unwrapped.
template <class R> struct Unlazy { using type = std::remove_cvref_t<R>; };
template <class R> struct Unlazy<zelbase::Lazy<R>> { using type = R; };
template <class R> using UnlazyT = typename Unlazy<std::remove_cvref_t<R>>::type;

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

// Rebuilds a node whose left side may have become too heavy.
template <class K, class V, class O>
[[nodiscard]] Map<K, V, O> balanceL(const K& k, const zelbase::Lazy<V>& x, Map<K, V, O> l, Map<K, V, O> r) {
  using M = Map<K, V, O>;
  using detail::leaf;
  if (r.isTip()) {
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
  const std::int64_t rs = r.size();
  if (l.isTip()) return makeBin(1 + rs, k, x, M(), r);
  const std::int64_t ls = l.size();
  if (ls > delta * rs) {
    const M& ll = l.left();
    const M& lr = l.right();
    if (ll.isTip() || lr.isTip()) zelbase::raise("Failure in Data.Map.balanceL");
    const std::int64_t lls = ll.size(), lrs = lr.size();
    if (lrs < ratio * lls)
      return makeBin(1 + ls + rs, l.key(), l.value(), ll, makeBin(1 + rs + lrs, k, x, lr, r));
    return makeBin(1 + ls + rs, lr.key(), lr.value(),
                   makeBin(1 + lls + lr.left().size(), l.key(), l.value(), ll, lr.left()),
                   makeBin(1 + rs + lr.right().size(), k, x, lr.right(), r));
  }
  return makeBin(1 + ls + rs, k, x, std::move(l), std::move(r));
}

// Rebuilds a node whose right side may have become too heavy.
template <class K, class V, class O>
[[nodiscard]] Map<K, V, O> balanceR(const K& k, const zelbase::Lazy<V>& x, Map<K, V, O> l, Map<K, V, O> r) {
  using M = Map<K, V, O>;
  using detail::leaf;
  if (l.isTip()) {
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
  const std::int64_t ls = l.size();
  if (r.isTip()) return makeBin(1 + ls, k, x, l, M());
  const std::int64_t rs = r.size();
  if (rs > delta * ls) {
    const M& rl = r.left();
    const M& rr = r.right();
    if (rl.isTip() || rr.isTip()) zelbase::raise("Failure in Data.Map.balanceR");
    const std::int64_t rls = rl.size(), rrs = rr.size();
    if (rls < ratio * rrs)
      return makeBin(1 + ls + rs, r.key(), r.value(), makeBin(1 + ls + rls, k, x, l, rl), rr);
    return makeBin(1 + ls + rs, rl.key(), rl.value(),
                   makeBin(1 + ls + rl.left().size(), k, x, l, rl.left()),
                   makeBin(1 + rrs + rl.right().size(), r.key(), r.value(), rl.right(), rr));
  }
  return makeBin(1 + ls + rs, k, x, std::move(l), std::move(r));
}

// Rebuilds a node where a single entry may have been added or removed on either side.
template <class K, class V, class O>
[[nodiscard]] Map<K, V, O> balance(const K& k, const zelbase::Lazy<V>& x, Map<K, V, O> l, Map<K, V, O> r) {
  using M = Map<K, V, O>;
  using detail::leaf;
  if (l.isTip()) {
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
  if (r.isTip()) {
    const M& ll = l.left();
    const M& lr = l.right();
    if (ll.isTip() && lr.isTip()) return makeBin(2, k, x, l, M());
    if (ll.isTip())
      return makeBin(3, lr.key(), lr.value(), leaf<K, V, O>(l.key(), l.value()), leaf<K, V, O>(k, x));
    if (lr.isTip()) return makeBin(3, l.key(), l.value(), ll, leaf<K, V, O>(k, x));
    const std::int64_t ls = l.size(), lls = ll.size(), lrs = lr.size();
    if (lrs < ratio * lls)
      return makeBin(1 + ls, l.key(), l.value(), ll, makeBin(1 + lrs, k, x, lr, M()));
    return makeBin(1 + ls, lr.key(), lr.value(),
                   makeBin(1 + lls + lr.left().size(), l.key(), l.value(), ll, lr.left()),
                   makeBin(1 + lr.right().size(), k, x, lr.right(), M()));
  }
  const std::int64_t ls = l.size(), rs = r.size();
  if (rs > delta * ls) {
    const M& rl = r.left();
    const M& rr = r.right();
    if (rl.isTip() || rr.isTip()) zelbase::raise("Failure in Data.Map.balance");
    const std::int64_t rls = rl.size(), rrs = rr.size();
    if (rls < ratio * rrs)
      return makeBin(1 + ls + rs, r.key(), r.value(), makeBin(1 + ls + rls, k, x, l, rl), rr);
    return makeBin(1 + ls + rs, rl.key(), rl.value(),
                   makeBin(1 + ls + rl.left().size(), k, x, l, rl.left()),
                   makeBin(1 + rrs + rl.right().size(), r.key(), r.value(), rl.right(), rr));
  }
  if (ls > delta * rs) {
    const M& ll = l.left();
    const M& lr = l.right();
    if (ll.isTip() || lr.isTip()) zelbase::raise("Failure in Data.Map.balance");
    const std::int64_t lls = ll.size(), lrs = lr.size();
    if (lrs < ratio * lls)
      return makeBin(1 + ls + rs, l.key(), l.value(), ll, makeBin(1 + rs + lrs, k, x, lr, r));
    return makeBin(1 + ls + rs, lr.key(), lr.value(),
                   makeBin(1 + lls + lr.left().size(), l.key(), l.value(), ll, lr.left()),
                   makeBin(1 + rs + lr.right().size(), k, x, lr.right(), r));
  }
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

// ---------------------------------------------------------------------------------------
// Lookups and neighbours

// The stored value cell at k, held with a count on its node (the value is not copied),
// or nothing.
template <class K, class V, class O>
using Found = zelbase::Held<zelbase::Lazy<V>, const Node<K, V, O>>;

namespace detail {

// The node holding k, or null: one comparison per level, the child taken by a select.
template <class K, class V, class O>
[[nodiscard]] inline const Node<K, V, O>* findNode(const K& k, const Node<K, V, O>* n) {
  namespace KS = ::vorel::Utils::Containers::Internal::KeySearch;
  while (n) {
    if constexpr (KS::integerKey<O, K>) {
      // Both children are read before the equality exit (see stepPast).
      const Node<K, V, O>* l = n->left.node();
      const Node<K, V, O>* r = n->right.node();
      const K nk = n->key;
      if (k == nk) return n;
      n = KS::stepPast(k, nk, l, r);
    } else {
      const int c = KS::sign<O>(k, n->key);
      if (c == 0) return n;
      n = KS::pick(c, n->left.node(), n->right.node());
    }
  }
  return nullptr;
}

}  // namespace detail

template <class K, class V, class O>
[[nodiscard]] Found<K, V, O> lookup(const std::type_identity_t<K>& k, const Map<K, V, O>& m) {
  const Node<K, V, O>* n = detail::findNode<K, V, O>(k, m.node());
  if (!n) return std::nullopt;
  return Found<K, V, O>(zelbase::Ref<const Node<K, V, O>>(n), n->value);
}

// `!?`: lookup with the arguments swapped.
template <class K, class V, class O>
[[nodiscard]] Found<K, V, O> lookupQ(const Map<K, V, O>& m, const std::type_identity_t<K>& k) {
  return lookup(k, m);
}

template <class K, class V, class O>
[[nodiscard]] bool member(const std::type_identity_t<K>& k, const Map<K, V, O>& m) {
  return detail::findNode<K, V, O>(k, m.node()) != nullptr;
}

template <class K, class V, class O>
[[nodiscard]] bool notMember(const std::type_identity_t<K>& k, const Map<K, V, O>& m) {
  return !member(k, m);
}

// The value at k, evaluated; "Map.!: given key is not an element in the map" when absent.
template <class K, class V, class O>
[[nodiscard]] V find(const std::type_identity_t<K>& k, const Map<K, V, O>& m) {
  if (const Node<K, V, O>* n = detail::findNode<K, V, O>(k, m.node())) return n->value.force();
  zelbase::raise("Map.!: given key is not an element in the map");
}

// `!`: find with the arguments swapped.
template <class K, class V, class O>
[[nodiscard]] V index(const Map<K, V, O>& m, const std::type_identity_t<K>& k) {
  return find(k, m);
}

// The stored value at k, evaluated, or the default (evaluated only when k is absent).
template <class K, class V, class O>
[[nodiscard]] V findWithDefault(const std::type_identity_t<zelbase::Lazy<V>>& def, const std::type_identity_t<K>& k,
                  const Map<K, V, O>& m) {
  if (const Node<K, V, O>* n = detail::findNode<K, V, O>(k, m.node())) return n->value.force();
  return def.force();
}

template <class K, class V>
using Entry = std::pair<K, zelbase::Lazy<V>>;

namespace detail {

// The neighbour searches take one comparison per level and choose both the next node and
// the best candidate so far by selects. Each gives the node of the entry found, or null.
template <class K, class V, class O>
[[nodiscard]] const Node<K, V, O>* nodeLT(const K& k, const Node<K, V, O>* n) {
  namespace KS = ::vorel::Utils::Containers::Internal::KeySearch;
  const Node<K, V, O>* best = nullptr;
  while (n) {
    const bool left = zelbase::PolicyFor<O, K>::le(k, n->key);
    best = KS::pickIf(left, best, n);
    n = KS::pickIf(left, n->left.node(), n->right.node());
  }
  return best;
}

template <class K, class V, class O>
[[nodiscard]] const Node<K, V, O>* nodeGT(const K& k, const Node<K, V, O>* n) {
  namespace KS = ::vorel::Utils::Containers::Internal::KeySearch;
  const Node<K, V, O>* best = nullptr;
  while (n) {
    const bool left = zelbase::PolicyFor<O, K>::lt(k, n->key);
    best = KS::pickIf(left, n, best);
    n = KS::pickIf(left, n->left.node(), n->right.node());
  }
  return best;
}

template <class K, class V, class O>
[[nodiscard]] const Node<K, V, O>* nodeLE(const K& k, const Node<K, V, O>* n) {
  namespace KS = ::vorel::Utils::Containers::Internal::KeySearch;
  const Node<K, V, O>* best = nullptr;
  while (n) {
    const int c = KS::sign<O>(k, n->key);
    if (c == 0) return n;
    best = KS::pick(c, best, n);
    n = KS::pick(c, n->left.node(), n->right.node());
  }
  return best;
}

template <class K, class V, class O>
[[nodiscard]] const Node<K, V, O>* nodeGE(const K& k, const Node<K, V, O>* n) {
  namespace KS = ::vorel::Utils::Containers::Internal::KeySearch;
  const Node<K, V, O>* best = nullptr;
  while (n) {
    const int c = KS::sign<O>(k, n->key);
    if (c == 0) return n;
    best = KS::pick(c, n, best);
    n = KS::pick(c, n->left.node(), n->right.node());
  }
  return best;
}

// The leftmost (rightmost) node below n, or null for the empty map.
template <bool Max, class K, class V, class O>
[[nodiscard]] const Node<K, V, O>* extremeNode(const Node<K, V, O>* n) noexcept {
  if (!n) return nullptr;
  while (const Node<K, V, O>* c = Max ? n->right.node() : n->left.node()) n = c;
  return n;
}

template <class K, class V, class O>
[[nodiscard]] std::optional<Entry<K, V>> entryOf(const Node<K, V, O>* n) {
  if (!n) return std::nullopt;
  return Entry<K, V>(n->key, n->value);
}

}  // namespace detail

template <class K, class V, class O>
[[nodiscard]] std::optional<Entry<K, V>> lookupLT(const std::type_identity_t<K>& k, const Map<K, V, O>& m) {
  return detail::entryOf(detail::nodeLT<K, V, O>(k, m.node()));
}

template <class K, class V, class O>
[[nodiscard]] std::optional<Entry<K, V>> lookupGT(const std::type_identity_t<K>& k, const Map<K, V, O>& m) {
  return detail::entryOf(detail::nodeGT<K, V, O>(k, m.node()));
}

template <class K, class V, class O>
[[nodiscard]] std::optional<Entry<K, V>> lookupLE(const std::type_identity_t<K>& k, const Map<K, V, O>& m) {
  return detail::entryOf(detail::nodeLE<K, V, O>(k, m.node()));
}

template <class K, class V, class O>
[[nodiscard]] std::optional<Entry<K, V>> lookupGE(const std::type_identity_t<K>& k, const Map<K, V, O>& m) {
  return detail::entryOf(detail::nodeGE<K, V, O>(k, m.node()));
}

template <class K, class V, class O>
[[nodiscard]] Entry<K, V> lookupMinSure(const K& k, const zelbase::Lazy<V>& x, const Map<K, V, O>& m) {
  const K* bk = &k;
  const zelbase::Lazy<V>* bx = &x;
  for (const Node<K, V, O>* n = m.node(); n; n = n->left.node()) {
    bk = &n->key;
    bx = &n->value;
  }
  return Entry<K, V>(*bk, *bx);
}

template <class K, class V, class O>
[[nodiscard]] Entry<K, V> lookupMaxSure(const K& k, const zelbase::Lazy<V>& x, const Map<K, V, O>& m) {
  const K* bk = &k;
  const zelbase::Lazy<V>* bx = &x;
  for (const Node<K, V, O>* n = m.node(); n; n = n->right.node()) {
    bk = &n->key;
    bx = &n->value;
  }
  return Entry<K, V>(*bk, *bx);
}

template <class K, class V, class O>
[[nodiscard]] std::optional<Entry<K, V>> lookupMin(const Map<K, V, O>& m) {
  if (m.isTip()) return std::nullopt;
  return lookupMinSure(m.key(), m.value(), m.left());
}

template <class K, class V, class O>
[[nodiscard]] std::optional<Entry<K, V>> lookupMax(const Map<K, V, O>& m) {
  if (m.isTip()) return std::nullopt;
  return lookupMaxSure(m.key(), m.value(), m.right());
}

template <class K, class V, class O>
[[nodiscard]] Entry<K, V> findMin(const Map<K, V, O>& m) {
  if (m.isTip()) zelbase::raise("Map.findMin: empty map has no minimal element");
  return lookupMinSure(m.key(), m.value(), m.left());
}

template <class K, class V, class O>
[[nodiscard]] Entry<K, V> findMax(const Map<K, V, O>& m) {
  if (m.isTip()) zelbase::raise("Map.findMax: empty map has no maximal element");
  return lookupMaxSure(m.key(), m.value(), m.right());
}

// ---------------------------------------------------------------------------------------
// Lookups with the value forced
//
// The lookups above hand out the stored value cell (a zelbase::Lazy<V>) without evaluating
// it. Each has a twin named with the suffix `Forced` that evaluates the value (an error
// raised by its evaluation passes through) and hands out a reference to it: lookupForced
// gives a FoundForced, which reads like a std::optional<V>; the neighbour and end queries
// give a FoundEntry, which reads like a std::optional<EntryRef<K, V>> (the key and the
// value, as iteration yields them). Both hold a count on the node of the entry, so the
// references stay valid as long as the result, whatever becomes of the map; nothing is
// copied. Both convert to a std::optional of the owned value or pair.

template <class K, class V, class O>
using FoundForced = zelbase::Held<V, const Node<K, V, O>>;

template <class K, class V, class O>
using FoundEntry = zelbase::HeldEntry<EntryRef<K, V>, const Node<K, V, O>>;

namespace detail {

template <class K, class V, class O>
[[nodiscard]] FoundEntry<K, V, O> forcedEntryOf(const Node<K, V, O>* n) {
  if (!n) return std::nullopt;
  const V& v = n->value.force();
  return FoundEntry<K, V, O>(zelbase::Ref<const Node<K, V, O>>(n), EntryRef<K, V>(n->key, v));
}

}  // namespace detail

// The value at k, forced, or nothing (as lookup; find raises instead).
template <class K, class V, class O>
[[nodiscard]] FoundForced<K, V, O> lookupForced(const std::type_identity_t<K>& k, const Map<K, V, O>& m) {
  const Node<K, V, O>* n = detail::findNode<K, V, O>(k, m.node());
  if (!n) return std::nullopt;
  const V& v = n->value.force();
  return FoundForced<K, V, O>(zelbase::Ref<const Node<K, V, O>>(n), v);
}

template <class K, class V, class O>
[[nodiscard]] FoundEntry<K, V, O> lookupLTForced(const std::type_identity_t<K>& k, const Map<K, V, O>& m) {
  return detail::forcedEntryOf(detail::nodeLT<K, V, O>(k, m.node()));
}

template <class K, class V, class O>
[[nodiscard]] FoundEntry<K, V, O> lookupGTForced(const std::type_identity_t<K>& k, const Map<K, V, O>& m) {
  return detail::forcedEntryOf(detail::nodeGT<K, V, O>(k, m.node()));
}

template <class K, class V, class O>
[[nodiscard]] FoundEntry<K, V, O> lookupLEForced(const std::type_identity_t<K>& k, const Map<K, V, O>& m) {
  return detail::forcedEntryOf(detail::nodeLE<K, V, O>(k, m.node()));
}

template <class K, class V, class O>
[[nodiscard]] FoundEntry<K, V, O> lookupGEForced(const std::type_identity_t<K>& k, const Map<K, V, O>& m) {
  return detail::forcedEntryOf(detail::nodeGE<K, V, O>(k, m.node()));
}

template <class K, class V, class O>
[[nodiscard]] FoundEntry<K, V, O> lookupMinForced(const Map<K, V, O>& m) {
  return detail::forcedEntryOf(detail::extremeNode<false>(m.node()));
}

template <class K, class V, class O>
[[nodiscard]] FoundEntry<K, V, O> lookupMaxForced(const Map<K, V, O>& m) {
  return detail::forcedEntryOf(detail::extremeNode<true>(m.node()));
}

// The root's left subtree, a one-entry map of the root's entry, and its right subtree;
// the empty list for the empty map.
template <class K, class V, class O>
[[nodiscard]] std::vector<Map<K, V, O>> splitRoot(const Map<K, V, O>& m) {
  if (m.isTip()) return {};
  return {m.left(), detail::leaf<K, V, O>(m.key(), m.value()), m.right()};
}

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

// --- the two ends ------------------------------------------------------------------------

template <class K, class V, class O>
[[nodiscard]] Map<K, V, O> deleteMin(const Map<K, V, O>& t) {
  if (t.isTip()) return t;
  if (t.left().isTip()) return t.right();
  return balanceR(t.key(), t.value(), deleteMin(t.left()), t.right());
}

template <class K, class V, class O>
[[nodiscard]] Map<K, V, O> deleteMax(const Map<K, V, O>& t) {
  if (t.isTip()) return t;
  if (t.right().isTip()) return t.left();
  return balanceL(t.key(), t.value(), t.left(), deleteMax(t.right()));
}

// ((least key, its value), rest). On the empty map the entry is a deferred error: only
// using it raises; the rest is the empty map.
template <class K, class V, class O>
[[nodiscard]] std::pair<zelbase::Lazy<Entry<K, V>>, Map<K, V, O>> deleteFindMin(const Map<K, V, O>& t) {
  if (t.isTip())
    return {zelbase::Lazy<Entry<K, V>>::defer([]() -> Entry<K, V> {
              zelbase::raise("Map.deleteFindMin: can not return the minimal element of an empty map");
            }),
            t};
  MinView<K, V, O> v = minViewSure(t.key(), t.value(), t.left(), t.right());
  return {zelbase::Lazy<Entry<K, V>>(Entry<K, V>(v.key, v.value)), v.rest};
}

template <class K, class V, class O>
[[nodiscard]] std::pair<zelbase::Lazy<Entry<K, V>>, Map<K, V, O>> deleteFindMax(const Map<K, V, O>& t) {
  if (t.isTip())
    return {zelbase::Lazy<Entry<K, V>>::defer([]() -> Entry<K, V> {
              zelbase::raise("Map.deleteFindMax: can not return the maximal element of an empty map");
            }),
            t};
  MaxView<K, V, O> v = maxViewSure(t.key(), t.value(), t.left(), t.right());
  return {zelbase::Lazy<Entry<K, V>>(Entry<K, V>(v.key, v.value)), v.rest};
}

// No value for the empty map; otherwise ((least key, value), rest), computed on first use.
template <class K, class V, class O>
[[nodiscard]] std::optional<zelbase::Lazy<std::pair<Entry<K, V>, Map<K, V, O>>>> minViewWithKey(const Map<K, V, O>& t) {
  using R = std::pair<Entry<K, V>, Map<K, V, O>>;
  if (t.isTip()) return std::nullopt;
  return zelbase::Lazy<R>::defer([t] {
    MinView<K, V, O> v = minViewSure(t.key(), t.value(), t.left(), t.right());
    return R(Entry<K, V>(v.key, v.value), v.rest);
  });
}

template <class K, class V, class O>
[[nodiscard]] std::optional<zelbase::Lazy<std::pair<Entry<K, V>, Map<K, V, O>>>> maxViewWithKey(const Map<K, V, O>& t) {
  using R = std::pair<Entry<K, V>, Map<K, V, O>>;
  if (t.isTip()) return std::nullopt;
  return zelbase::Lazy<R>::defer([t] {
    MaxView<K, V, O> v = maxViewSure(t.key(), t.value(), t.left(), t.right());
    return R(Entry<K, V>(v.key, v.value), v.rest);
  });
}

// No value for the empty map; otherwise (least key's value, rest), both deferred and
// sharing one run of the removal.
template <class K, class V, class O>
[[nodiscard]] std::optional<std::pair<zelbase::Lazy<V>, zelbase::Lazy<Map<K, V, O>>>> minView(const Map<K, V, O>& t) {
  if (t.isTip()) return std::nullopt;
  auto view = zelbase::Lazy<MinView<K, V, O>>::defer(
      [t] { return minViewSure(t.key(), t.value(), t.left(), t.right()); });
  return std::pair<zelbase::Lazy<V>, zelbase::Lazy<Map<K, V, O>>>(
      zelbase::Lazy<V>::apply([](const MinView<K, V, O>& v) { return v.value; }, view),
      zelbase::Lazy<Map<K, V, O>>::apply([](const MinView<K, V, O>& v) { return v.rest; }, view));
}

template <class K, class V, class O>
[[nodiscard]] std::optional<std::pair<zelbase::Lazy<V>, zelbase::Lazy<Map<K, V, O>>>> maxView(const Map<K, V, O>& t) {
  if (t.isTip()) return std::nullopt;
  auto view = zelbase::Lazy<MaxView<K, V, O>>::defer(
      [t] { return maxViewSure(t.key(), t.value(), t.left(), t.right()); });
  return std::pair<zelbase::Lazy<V>, zelbase::Lazy<Map<K, V, O>>>(
      zelbase::Lazy<V>::apply([](const MaxView<K, V, O>& v) { return v.value; }, view),
      zelbase::Lazy<Map<K, V, O>>::apply([](const MaxView<K, V, O>& v) { return v.rest; }, view));
}

template <class K, class V, class O, class F>
[[nodiscard]] Map<K, V, O> updateMinWithKey(F f, const Map<K, V, O>& t) {
  if (t.isTip()) return t;
  if (t.left().isTip()) {
    std::optional<zelbase::Lazy<V>> r = detail::toOptCell<V>(f(t.key(), detail::arg<F>(t.value())));
    if (!r) return t.right();
    return makeBin(t.size(), t.key(), std::move(*r), Map<K, V, O>(), t.right());
  }
  return balanceR(t.key(), t.value(), updateMinWithKey(f, t.left()), t.right());
}

template <class K, class V, class O, class F>
[[nodiscard]] Map<K, V, O> updateMaxWithKey(F f, const Map<K, V, O>& t) {
  if (t.isTip()) return t;
  if (t.right().isTip()) {
    std::optional<zelbase::Lazy<V>> r = detail::toOptCell<V>(f(t.key(), detail::arg<F>(t.value())));
    if (!r) return t.left();
    return makeBin(t.size(), t.key(), std::move(*r), t.left(), Map<K, V, O>());
  }
  return balanceL(t.key(), t.value(), t.left(), updateMaxWithKey(f, t.right()));
}

template <class K, class V, class O, class F>
[[nodiscard]] Map<K, V, O> updateMin(F f, const Map<K, V, O>& t) {
  if (t.isTip()) return t;
  if (t.left().isTip()) {
    std::optional<zelbase::Lazy<V>> r = detail::toOptCell<V>(f(detail::arg<F>(t.value())));
    if (!r) return t.right();
    return makeBin(t.size(), t.key(), std::move(*r), Map<K, V, O>(), t.right());
  }
  return balanceR(t.key(), t.value(), updateMin(f, t.left()), t.right());
}

template <class K, class V, class O, class F>
[[nodiscard]] Map<K, V, O> updateMax(F f, const Map<K, V, O>& t) {
  if (t.isTip()) return t;
  if (t.right().isTip()) {
    std::optional<zelbase::Lazy<V>> r = detail::toOptCell<V>(f(detail::arg<F>(t.value())));
    if (!r) return t.left();
    return makeBin(t.size(), t.key(), std::move(*r), t.left(), Map<K, V, O>());
  }
  return balanceL(t.key(), t.value(), t.left(), updateMax(f, t.right()));
}

// ---------------------------------------------------------------------------------------
// Alteration along a recorded path

namespace BitQueueNS = vorel::Utils::Containers::Internal::BitQueue;

// The value found at a key (as stored) and the path of the search: one bit per node passed,
// 0 for a step left and 1 for a step right.
template <class V>
struct TraceResult {
  std::optional<zelbase::Lazy<V>> found;
  BitQueueNS::BitQueue path;
};

// Whether a new value is evaluated before it is stored.
enum class AreWeStrict { Strict, Lazy };

namespace detail {

// The search of lookupTrace; also counts the steps taken.
template <class K, class V, class O>
TraceResult<V> lookupTraceGo(const K& k, const Map<K, V, O>& m, int& steps) {
  BitQueueNS::BitQueueB b = BitQueueNS::emptyQB;
  steps = 0;
  for (const Node<K, V, O>* n = m.node(); n;) {
    switch (zelbase::PolicyFor<O, K>::compare(k, n->key)) {
      case zelbase::Ordering::LT:
        b = BitQueueNS::snocQB(b, false);
        n = n->left.node();
        ++steps;
        break;
      case zelbase::Ordering::GT:
        b = BitQueueNS::snocQB(b, true);
        n = n->right.node();
        ++steps;
        break;
      case zelbase::Ordering::EQ: return {n->value, BitQueueNS::buildQ(b)};
    }
  }
  return {std::nullopt, BitQueueNS::buildQ(b)};
}

// The most steps a bit queue records.
inline constexpr int maxTraceSteps = 126;

}  // namespace detail

template <class K, class V, class O>
[[nodiscard]] TraceResult<V> lookupTrace(const std::type_identity_t<K>& k, const Map<K, V, O>& m) {
  int steps = 0;
  return detail::lookupTraceGo<K, V, O>(k, m, steps);
}

// The entry inserted at the end of the recorded path.
template <class K, class V, class O>
[[nodiscard]] Map<K, V, O> insertAlong(BitQueueNS::BitQueue q, const std::type_identity_t<K>& k,
                         const std::type_identity_t<zelbase::Lazy<V>>& x, const Map<K, V, O>& t) {
  if (t.isTip()) return detail::leaf<K, V, O>(k, x);
  auto step = BitQueueNS::unconsQ(q);
  if (!step) return makeBin(t.size(), K(k), x, t.left(), t.right());
  if (!step->first) return balanceL(t.key(), t.value(), insertAlong(step->second, k, x, t.left()), t.right());
  return balanceR(t.key(), t.value(), t.left(), insertAlong(step->second, k, x, t.right()));
}

// The value of the node at the end of the recorded path replaced; no rebalancing.
template <class K, class V, class O>
[[nodiscard]] Map<K, V, O> replaceAlong(BitQueueNS::BitQueue q, const std::type_identity_t<zelbase::Lazy<V>>& x,
                          const Map<K, V, O>& t) {
  if (t.isTip()) return t;
  auto step = BitQueueNS::unconsQ(q);
  if (!step) return makeBin(t.size(), t.key(), x, t.left(), t.right());
  if (!step->first) return makeBin(t.size(), t.key(), t.value(), replaceAlong(step->second, x, t.left()), t.right());
  return makeBin(t.size(), t.key(), t.value(), t.left(), replaceAlong(step->second, x, t.right()));
}

// The node at the end of the recorded path removed.
template <class K, class V, class O>
[[nodiscard]] Map<K, V, O> deleteAlong(BitQueueNS::BitQueue q, const Map<K, V, O>& t) {
  if (t.isTip()) return t;
  auto step = BitQueueNS::unconsQ(q);
  if (!step) return glue(t.left(), t.right());
  if (!step->first) return balanceR(t.key(), t.value(), deleteAlong(step->second, t.left()), t.right());
  return balanceL(t.key(), t.value(), t.left(), deleteAlong(step->second, t.right()));
}

// alterF with the strictness of new values given by the flag. One search records the path;
// the context's fmap (called once) replays it for the optional new value.
template <class K, class V, class O, class F>
[[nodiscard]] auto atKeyImpl(AreWeStrict strict, const std::type_identity_t<K>& k, F f, const Map<K, V, O>& m) {
  using M = Map<K, V, O>;
  int steps = 0;
  TraceResult<V> tr = detail::lookupTraceGo<K, V, O>(k, m, steps);
  // A path longer than the queue holds (only a tree built unbalanced by hand has one) is
  // not replayed from the queue: the rebuild searches the key again instead.
  const bool replay = steps <= detail::maxTraceSteps;
  auto del = zelbase::Lazy<M>::defer([q = tr.path, m, replay, key = K(k)] {
    return replay ? deleteAlong(q, m) : detail::deleteGo(key, m);
  });
  auto rebuild = [strict, key = K(k), found = tr.found.has_value(), q = tr.path, m, del, replay](auto&& n) -> M {
    if (!n) {
      if (!found) return m;
      return del.force();
    }
    zelbase::Lazy<V> x2 = detail::toCell<V>(*n);
    if (strict == AreWeStrict::Strict && !x2.isReady()) x2 = zelbase::Lazy<V>(x2.force());
    if (!replay) {
      if (!found) return detail::insertGo(key, x2, m);
      auto present = [&](const Node<K, V, O>&) { return x2; };
      return detail::adjustGo(key, m, present);
    }
    if (!found) return insertAlong(q, key, x2, m);
    return replaceAlong(q, x2, m);
  };
  auto action = f(detail::optArg<F>(tr.found));
  using C = zelbase::ContextTag<decltype(action)>;
  return zelbase::Functor<C>::fmap(std::move(rebuild), std::move(action));
}

// f, given the optional value at k, gives in its context the optional new value; the new
// map comes back in that context. f is applied once and the context's fmap called once.
template <class K, class V, class O, class F>
[[nodiscard]] auto alterF(F f, const std::type_identity_t<K>& k, const Map<K, V, O>& m) {
  return atKeyImpl(AreWeStrict::Lazy, k, std::move(f), m);
}

// How a subtree changed in a single-descent alteration.
enum class AltKind { AltSmaller, AltBigger, AltAdj, AltSame };

template <class K, class V, class O>
struct Altered {
  AltKind kind;
  Map<K, V, O> map;  // the new subtree (empty for AltSame)
};

namespace detail {

template <class K, class V, class O, class F>
Altered<K, V, O> atKeyPlainGo(AreWeStrict strict, const K& k, F& f, const Map<K, V, O>& t) {
  using A = Altered<K, V, O>;
  auto finish = [strict](zelbase::Lazy<V> x) {
    if (strict == AreWeStrict::Strict && !x.isReady()) x = zelbase::Lazy<V>(x.force());
    return x;
  };
  if (t.isTip()) {
    auto r = toOptCell<V>(f(optArg<F>(std::optional<zelbase::Lazy<V>>())));
    if (!r) return A{AltKind::AltSame, t};
    return A{AltKind::AltBigger, leaf<K, V, O>(k, finish(*r))};
  }
  const Node<K, V, O>* n = t.node();
  switch (zelbase::PolicyFor<O, K>::compare(k, n->key)) {
    case zelbase::Ordering::LT: {
      A a = atKeyPlainGo(strict, k, f, t.left());
      switch (a.kind) {
        case AltKind::AltSame: return a;
        case AltKind::AltAdj: return A{a.kind, makeBin(n->size, n->key, n->value, a.map, t.right())};
        case AltKind::AltSmaller: return A{a.kind, balanceR(n->key, n->value, a.map, t.right())};
        case AltKind::AltBigger: return A{a.kind, balanceL(n->key, n->value, a.map, t.right())};
      }
      break;
    }
    case zelbase::Ordering::GT: {
      A a = atKeyPlainGo(strict, k, f, t.right());
      switch (a.kind) {
        case AltKind::AltSame: return a;
        case AltKind::AltAdj: return A{a.kind, makeBin(n->size, n->key, n->value, t.left(), a.map)};
        case AltKind::AltSmaller: return A{a.kind, balanceL(n->key, n->value, t.left(), a.map)};
        case AltKind::AltBigger: return A{a.kind, balanceR(n->key, n->value, t.left(), a.map)};
      }
      break;
    }
    case zelbase::Ordering::EQ: break;
  }
  auto r = toOptCell<V>(f(optArg<F>(std::optional<zelbase::Lazy<V>>(n->value))));
  if (!r) return A{AltKind::AltSmaller, glue(t.left(), t.right())};
  return A{AltKind::AltAdj, makeBin(n->size, n->key, finish(*r), t.left(), t.right())};
}

}  // namespace detail

// The alteration in one recursive descent, f returning the optional new value directly.
template <class K, class V, class O, class F>
[[nodiscard]] Map<K, V, O> atKeyPlain(AreWeStrict strict, const std::type_identity_t<K>& k, F f, const Map<K, V, O>& m) {
  Altered<K, V, O> a = detail::atKeyPlainGo<K, V, O>(strict, k, f, m);
  if (a.kind == AltKind::AltSame) return m;
  return a.map;
}

template <class K, class V, class O, class F>
[[nodiscard]] Map<K, V, O> atKeyIdentity(const std::type_identity_t<K>& k, F f, const Map<K, V, O>& m) {
  return atKeyPlain(AreWeStrict::Lazy, k, std::move(f), m);
}

// ---------------------------------------------------------------------------------------
// Positions

template <class K, class V, class O>
[[nodiscard]] std::optional<std::int64_t> lookupIndex(const std::type_identity_t<K>& k, const Map<K, V, O>& m) {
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
  return std::nullopt;
}

template <class K, class V, class O>
[[nodiscard]] std::int64_t findIndex(const std::type_identity_t<K>& k, const Map<K, V, O>& m) {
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
  zelbase::raise("Map.findIndex: element is not in the map");
}

template <class K, class V, class O>
[[nodiscard]] Entry<K, V> elemAt(std::int64_t i, const Map<K, V, O>& m) {
  for (const Node<K, V, O>* n = m.node(); n;) {
    const std::int64_t sl = n->left.size();
    if (i < sl) {
      n = n->left.node();
    } else if (i == sl) {
      return Entry<K, V>(n->key, n->value);
    } else {
      i = i - sl - 1;
      n = n->right.node();
    }
  }
  zelbase::raise("Map.elemAt: index out of range");
}

namespace detail {

template <class K, class V, class O, class F>
Map<K, V, O> updateAtGo(F& f, std::int64_t i, const Map<K, V, O>& t) {
  if (t.isTip()) zelbase::raise("Map.updateAt: index out of range");
  const std::int64_t sl = t.left().size();
  if (i < sl) return balanceR(t.key(), t.value(), updateAtGo(f, i, t.left()), t.right());
  if (i > sl) return balanceL(t.key(), t.value(), t.left(), updateAtGo(f, i - sl - 1, t.right()));
  std::optional<zelbase::Lazy<V>> r = toOptCell<V>(f(t.key(), arg<F>(t.value())));
  if (!r) return glue(t.left(), t.right());
  return makeBin(t.size(), t.key(), std::move(*r), t.left(), t.right());
}

template <class K, class V, class O>
Map<K, V, O> deleteAtGo(std::int64_t i, const Map<K, V, O>& t) {
  if (t.isTip()) zelbase::raise("Map.deleteAt: index out of range");
  const std::int64_t sl = t.left().size();
  if (i < sl) return balanceR(t.key(), t.value(), deleteAtGo(i, t.left()), t.right());
  if (i > sl) return balanceL(t.key(), t.value(), t.left(), deleteAtGo(i - sl - 1, t.right()));
  return glue(t.left(), t.right());
}

template <class K, class V, class O>
Map<K, V, O> takeGo(std::int64_t n, const Map<K, V, O>& t) {
  if (n <= 0 || t.isTip()) return Map<K, V, O>();
  const std::int64_t sl = t.left().size();
  if (n < sl) return takeGo(n, t.left());
  if (n == sl) return t.left();
  if (t.left().isTip()) return insertMin(t.key(), t.value(), takeGo(n - 1, t.right()));
  return link(t.key(), t.value(), t.left(), takeGo(n - sl - 1, t.right()));
}

template <class K, class V, class O>
Map<K, V, O> dropGo(std::int64_t n, const Map<K, V, O>& t) {
  if (n <= 0) return t;
  if (t.isTip()) return t;
  const std::int64_t sl = t.left().size();
  if (n < sl) return link(t.key(), t.value(), dropGo(n, t.left()), t.right());
  if (n == sl) return insertMin(t.key(), t.value(), t.right());
  return dropGo(n - sl - 1, t.right());
}

template <class K, class V, class O>
std::pair<Map<K, V, O>, Map<K, V, O>> splitAtGo(std::int64_t n, const Map<K, V, O>& t) {
  using M = Map<K, V, O>;
  if (n <= 0) return {M(), t};
  if (t.isTip()) return {M(), M()};
  const std::int64_t sl = t.left().size();
  if (n < sl) {
    auto [a, b] = splitAtGo(n, t.left());
    return {a, link(t.key(), t.value(), b, t.right())};
  }
  if (n == sl) return {t.left(), insertMin(t.key(), t.value(), t.right())};
  auto [a, b] = splitAtGo(n - sl - 1, t.right());
  if (t.left().isTip()) return {insertMin(t.key(), t.value(), a), b};
  return {link(t.key(), t.value(), t.left(), a), b};
}

}  // namespace detail

// f(key, value) at position i gives the optional new value; called now.
template <class K, class V, class O, class F>
[[nodiscard]] Map<K, V, O> updateAt(F f, std::int64_t i, const Map<K, V, O>& m) {
  return detail::updateAtGo(f, i, m);
}

template <class K, class V, class O>
[[nodiscard]] Map<K, V, O> deleteAt(std::int64_t i, const Map<K, V, O>& m) {
  return detail::deleteAtGo(i, m);
}

template <class K, class V, class O>
[[nodiscard]] Map<K, V, O> take(std::int64_t n, const Map<K, V, O>& m) {
  if (m.isTip()) return m;
  if (n >= m.size()) return m;
  return detail::takeGo(n, m);
}

template <class K, class V, class O>
[[nodiscard]] Map<K, V, O> drop(std::int64_t n, const Map<K, V, O>& m) {
  if (m.isTip()) return m;
  if (n >= m.size()) return Map<K, V, O>();
  return detail::dropGo(n, m);
}

template <class K, class V, class O>
[[nodiscard]] std::pair<Map<K, V, O>, Map<K, V, O>> splitAt(std::int64_t n, const Map<K, V, O>& m) {
  if (m.isTip()) return {m, m};
  if (n >= m.size()) return {m, Map<K, V, O>()};
  return detail::splitAtGo(n, m);
}

// ---------------------------------------------------------------------------------------
// Splitting

namespace detail {

template <class K, class V, class O>
bool isSingle(const Map<K, V, O>& t) noexcept {
  return t.node() && t.node()->left.isTip() && t.node()->right.isTip();
}

template <class K, class V, class O>
std::pair<Map<K, V, O>, Map<K, V, O>> splitGo(const K& k, const Map<K, V, O>& t) {
  if (t.isTip()) return {t, t};
  const Node<K, V, O>* n = t.node();
  switch (zelbase::PolicyFor<O, K>::compare(k, n->key)) {
    case zelbase::Ordering::LT: {
      auto [lt, gt] = splitGo(k, t.left());
      return {std::move(lt), link(n->key, n->value, std::move(gt), t.right())};
    }
    case zelbase::Ordering::GT: {
      auto [lt, gt] = splitGo(k, t.right());
      return {link(n->key, n->value, t.left(), std::move(lt)), std::move(gt)};
    }
    default: return {t.left(), t.right()};
  }
}

template <class K, class V, class O>
struct SplitLookup {
  Map<K, V, O> lower;
  std::optional<zelbase::Lazy<V>> found;
  Map<K, V, O> upper;
};

template <class K, class V, class O>
SplitLookup<K, V, O> splitLookupGo(const K& k, const Map<K, V, O>& t) {
  if (t.isTip()) return {t, std::nullopt, t};
  const Node<K, V, O>* n = t.node();
  switch (zelbase::PolicyFor<O, K>::compare(k, n->key)) {
    case zelbase::Ordering::LT: {
      SplitLookup<K, V, O> s = splitLookupGo(k, t.left());
      s.upper = link(n->key, n->value, std::move(s.upper), t.right());
      return s;
    }
    case zelbase::Ordering::GT: {
      SplitLookup<K, V, O> s = splitLookupGo(k, t.right());
      s.lower = link(n->key, n->value, t.left(), std::move(s.lower));
      return s;
    }
    default: return {t.left(), n->value, t.right()};
  }
}

template <class K, class V, class O>
struct SplitMember {
  Map<K, V, O> lower;
  bool found;
  Map<K, V, O> upper;
};

template <class K, class V, class O>
SplitMember<K, V, O> splitMemberGo(const K& k, const Map<K, V, O>& t) {
  if (t.isTip()) return {t, false, t};
  const Node<K, V, O>* n = t.node();
  switch (zelbase::PolicyFor<O, K>::compare(k, n->key)) {
    case zelbase::Ordering::LT: {
      SplitMember<K, V, O> s = splitMemberGo(k, t.left());
      s.upper = link(n->key, n->value, std::move(s.upper), t.right());
      return s;
    }
    case zelbase::Ordering::GT: {
      SplitMember<K, V, O> s = splitMemberGo(k, t.right());
      s.lower = link(n->key, n->value, t.left(), std::move(s.lower));
      return s;
    }
    default: return {t.left(), true, t.right()};
  }
}

}  // namespace detail

// (entries below k, entries above k); an entry at k is in neither.
template <class K, class V, class O>
[[nodiscard]] std::pair<Map<K, V, O>, Map<K, V, O>> split(const std::type_identity_t<K>& k, const Map<K, V, O>& m) {
  return detail::splitGo<K, V, O>(k, m);
}

// (entries below k, the value stored at k as it is, entries above k).
template <class K, class V, class O>
[[nodiscard]] std::tuple<Map<K, V, O>, std::optional<zelbase::Lazy<V>>, Map<K, V, O>> splitLookup(
    const std::type_identity_t<K>& k, const Map<K, V, O>& m) {
  auto s = detail::splitLookupGo<K, V, O>(k, m);
  return {std::move(s.lower), std::move(s.found), std::move(s.upper)};
}

template <class K, class V, class O>
[[nodiscard]] std::tuple<Map<K, V, O>, bool, Map<K, V, O>> splitMember(const std::type_identity_t<K>& k,
                                                         const Map<K, V, O>& m) {
  auto s = detail::splitMemberGo<K, V, O>(k, m);
  return {std::move(s.lower), s.found, std::move(s.upper)};
}

// ---------------------------------------------------------------------------------------
// Union, difference, intersection

// All keys of both; on equal keys the first map's key and value.
template <class K, class V, class O>
[[nodiscard]] Map<K, V, O> union_(const Map<K, V, O>& t1, const Map<K, V, O>& t2) {
  if (t2.isTip()) return t1;
  if (detail::isSingle(t2)) return detail::insertRGo(t2.key(), t2.value(), t1);
  if (t1.isTip()) return t2;
  if (detail::isSingle(t1)) return detail::insertGo(t1.key(), t1.value(), t2);
  auto [l2, r2] = detail::splitGo(t1.key(), t2);
  Map<K, V, O> r1r2 = union_(t1.right(), r2);
  Map<K, V, O> l1l2 = union_(t1.left(), l2);
  if (l1l2.same(t1.left()) && r1r2.same(t1.right())) return t1;
  return link(t1.key(), t1.value(), std::move(l1l2), std::move(r1r2));
}

// The union of all maps of a range, earlier maps winning.
template <class R>
[[nodiscard]] auto unions(const R& maps) {
  using M = std::remove_cvref_t<std::ranges::range_value_t<R>>;
  M acc;
  for (const M& m : maps) acc = union_(acc, m);
  return acc;
}
template <class K, class V, class O>
[[nodiscard]] Map<K, V, O> unions(std::initializer_list<Map<K, V, O>> maps) {
  Map<K, V, O> acc;
  for (const Map<K, V, O>& m : maps) acc = union_(acc, m);
  return acc;
}

namespace detail {

template <class K, class V, class O, class G>
Map<K, V, O> unionWithGo(G& g, const Map<K, V, O>& t1, const Map<K, V, O>& t2) {
  // g(key1, value1 cell, value2 cell) gives the deferred combined cell.
  if (t2.isTip()) return t1;
  if (isSingle(t2)) {
    const K& k = t2.key();
    const zelbase::Lazy<V>& x = t2.value();
    auto present = [&](const Node<K, V, O>& n) { return std::pair<K, zelbase::Lazy<V>>(n.key, g(n.key, n.value, x)); };
    return insertWithGo(k, x, t1, present);
  }
  if (t1.isTip()) return t2;
  if (isSingle(t1)) {
    const K& k = t1.key();
    const zelbase::Lazy<V>& x = t1.value();
    auto present = [&](const Node<K, V, O>& n) { return std::pair<K, zelbase::Lazy<V>>(k, g(k, x, n.value)); };
    return insertWithGo(k, x, t2, present);
  }
  SplitLookup<K, V, O> s = splitLookupGo(t1.key(), t2);
  Map<K, V, O> r = unionWithGo(g, t1.right(), s.upper);
  Map<K, V, O> l = unionWithGo(g, t1.left(), s.lower);
  if (!s.found) return link(t1.key(), t1.value(), std::move(l), std::move(r));
  return link(t1.key(), g(t1.key(), t1.value(), *s.found), std::move(l), std::move(r));
}

}  // namespace detail

// All keys of both; on equal keys the first map's key and the deferred f(x1, x2).
template <class K, class V, class O, class F>
[[nodiscard]] Map<K, V, O> unionWith(F f, const Map<K, V, O>& t1, const Map<K, V, O>& t2) {
  auto g = [&](const K&, const zelbase::Lazy<V>& a, const zelbase::Lazy<V>& b) {
    return detail::deferApply<V>(f, std::tuple<>(), a, b);
  };
  return detail::unionWithGo(g, t1, t2);
}

template <class K, class V, class O, class F>
[[nodiscard]] Map<K, V, O> unionWithKey(F f, const Map<K, V, O>& t1, const Map<K, V, O>& t2) {
  auto g = [&](const K& k, const zelbase::Lazy<V>& a, const zelbase::Lazy<V>& b) {
    return detail::deferApply<V>(f, std::tuple<K>(k), a, b);
  };
  return detail::unionWithGo(g, t1, t2);
}

// The maps of a range combined from left to right with unionWith f.
template <class F, class R>
[[nodiscard]] auto unionsWith(F f, const R& maps) {
  using M = std::remove_cvref_t<std::ranges::range_value_t<R>>;
  M acc;
  for (const M& m : maps) acc = unionWith(f, acc, m);
  return acc;
}
template <class F, class K, class V, class O>
[[nodiscard]] Map<K, V, O> unionsWith(F f, std::initializer_list<Map<K, V, O>> maps) {
  Map<K, V, O> acc;
  for (const Map<K, V, O>& m : maps) acc = unionWith(f, acc, m);
  return acc;
}

// `\\` and difference: the entries of t1 whose keys are not in t2.
template <class K, class V, class W, class O>
[[nodiscard]] Map<K, V, O> difference(const Map<K, V, O>& t1, const Map<K, W, O>& t2) {
  if (t1.isTip()) return t1;
  if (t2.isTip()) return t1;
  auto [l1, r1] = detail::splitGo(t2.key(), t1);
  Map<K, V, O> r = difference(r1, t2.right());
  Map<K, V, O> l = difference(l1, t2.left());
  if (l.size() + r.size() == t1.size()) return t1;
  return link2(std::move(l), std::move(r));
}

namespace detail {

template <class K, class V, class W, class O, class F>
Map<K, V, O> differenceWithGo(F& f, const Map<K, V, O>& t1, const Map<K, W, O>& t2) {
  // f(key1, value1 cell, value2 cell) gives the optional new cell, called now.
  if (t2.isTip()) return t1;
  if (t1.isTip()) return t1;
  SplitLookup<K, W, O> s = splitLookupGo(t1.key(), t2);
  Map<K, V, O> r = differenceWithGo(f, t1.right(), s.upper);
  Map<K, V, O> l = differenceWithGo(f, t1.left(), s.lower);
  if (!s.found) return link(t1.key(), t1.value(), std::move(l), std::move(r));
  std::optional<zelbase::Lazy<V>> z = f(t1.key(), t1.value(), *s.found);
  if (!z) return link2(std::move(l), std::move(r));
  return link(t1.key(), *z, std::move(l), std::move(r));
}

}  // namespace detail

// For keys in both, f(x1, x2) called now: no value drops the key, a value replaces x1.
template <class K, class V, class W, class O, class F>
[[nodiscard]] Map<K, V, O> differenceWith(F f, const Map<K, V, O>& t1, const Map<K, W, O>& t2) {
  auto g = [&](const K&, const zelbase::Lazy<V>& a, const zelbase::Lazy<W>& b) {
    return detail::toOptCell<V>(f(detail::arg<F>(a), detail::arg<F>(b)));
  };
  return detail::differenceWithGo(g, t1, t2);
}

template <class K, class V, class W, class O, class F>
[[nodiscard]] Map<K, V, O> differenceWithKey(F f, const Map<K, V, O>& t1, const Map<K, W, O>& t2) {
  auto g = [&](const K& k, const zelbase::Lazy<V>& a, const zelbase::Lazy<W>& b) {
    return detail::toOptCell<V>(f(k, detail::arg<F>(a), detail::arg<F>(b)));
  };
  return detail::differenceWithGo(g, t1, t2);
}

// The entries of t1 whose keys are in t2.
template <class K, class V, class W, class O>
[[nodiscard]] Map<K, V, O> intersection(const Map<K, V, O>& t1, const Map<K, W, O>& t2) {
  if (t1.isTip()) return t1;
  if (t2.isTip()) return Map<K, V, O>();
  detail::SplitMember<K, W, O> s = detail::splitMemberGo(t1.key(), t2);
  Map<K, V, O> l = intersection(t1.left(), s.lower);
  Map<K, V, O> r = intersection(t1.right(), s.upper);
  if (s.found) {
    if (l.same(t1.left()) && r.same(t1.right())) return t1;
    return link(t1.key(), t1.value(), std::move(l), std::move(r));
  }
  return link2(std::move(l), std::move(r));
}

namespace detail {

template <class K, class V, class W, class X, class O, class G>
Map<K, X, O> intersectionWithGo(G& g, const Map<K, V, O>& t1, const Map<K, W, O>& t2) {
  if (t1.isTip() || t2.isTip()) return Map<K, X, O>();
  SplitLookup<K, W, O> s = splitLookupGo(t1.key(), t2);
  Map<K, X, O> l = intersectionWithGo<K, V, W, X, O>(g, t1.left(), s.lower);
  Map<K, X, O> r = intersectionWithGo<K, V, W, X, O>(g, t1.right(), s.upper);
  if (!s.found) return link2(std::move(l), std::move(r));
  return link(t1.key(), g(t1.key(), t1.value(), *s.found), std::move(l), std::move(r));
}

template <class F, class... A>
using ResultValue = UnlazyT<std::invoke_result_t<F&, A...>>;

template <class F, class V>
using CellOrValue = std::conditional_t<takesCells<F>, const zelbase::Lazy<V>&, const V&>;

}  // namespace detail

// Keys of both, each with the deferred f(x1, x2) and the first map's key.
template <class K, class V, class W, class O, class F,
          class X = detail::ResultValue<F, detail::CellOrValue<F, V>, detail::CellOrValue<F, W>>>
[[nodiscard]] Map<K, X, O> intersectionWith(F f, const Map<K, V, O>& t1, const Map<K, W, O>& t2) {
  auto g = [&](const K&, const zelbase::Lazy<V>& a, const zelbase::Lazy<W>& b) {
    return detail::deferApply<X>(f, std::tuple<>(), a, b);
  };
  return detail::intersectionWithGo<K, V, W, X, O>(g, t1, t2);
}

template <class K, class V, class W, class O, class F,
          class X = detail::ResultValue<F, const K&, detail::CellOrValue<F, V>, detail::CellOrValue<F, W>>>
[[nodiscard]] Map<K, X, O> intersectionWithKey(F f, const Map<K, V, O>& t1, const Map<K, W, O>& t2) {
  auto g = [&](const K& k, const zelbase::Lazy<V>& a, const zelbase::Lazy<W>& b) {
    return detail::deferApply<X>(f, std::tuple<K>(k), a, b);
  };
  return detail::intersectionWithGo<K, V, W, X, O>(g, t1, t2);
}

// True when no key is in both.
template <class K, class V, class W, class O>
[[nodiscard]] bool disjoint(const Map<K, V, O>& t1, const Map<K, W, O>& t2) {
  if (t1.isTip() || t2.isTip()) return true;
  if (detail::isSingle(t1)) return !member(t1.key(), t2);
  detail::SplitMember<K, W, O> s = detail::splitMemberGo(t1.key(), t2);
  if (s.found) return false;
  return disjoint(t1.left(), s.lower) && disjoint(t1.right(), s.upper);
}

// ---------------------------------------------------------------------------------------
// Restriction by a set of keys

// The entries whose keys are not in the set: the map is split at the set's elements.
template <class K, class V, class O>
[[nodiscard]] Map<K, V, O> withoutKeys(const Map<K, V, O>& m, const vorel::Data::Set::Internal::Set<K, O>& s) {
  if (m.isTip()) return m;
  if (s.isTip()) return m;
  detail::SplitMember<K, V, O> sm = detail::splitMemberGo(s.element(), m);
  Map<K, V, O> r = withoutKeys(sm.upper, s.right());
  Map<K, V, O> l = withoutKeys(sm.lower, s.left());
  if (!sm.found && l.same(sm.lower) && r.same(sm.upper)) return m;
  return link2(std::move(l), std::move(r));
}

// The entries whose keys are in the set: the set is split at the map's keys.
template <class K, class V, class O>
[[nodiscard]] Map<K, V, O> restrictKeys(const Map<K, V, O>& m, const vorel::Data::Set::Internal::Set<K, O>& s) {
  if (m.isTip()) return m;
  if (s.isTip()) return Map<K, V, O>();
  auto [ls, found, rs] = vorel::Data::Set::Internal::splitMember(m.key(), s);
  Map<K, V, O> l = restrictKeys(m.left(), ls);
  Map<K, V, O> r = restrictKeys(m.right(), rs);
  if (found) {
    if (l.same(m.left()) && r.same(m.right())) return m;
    return link(m.key(), m.value(), std::move(l), std::move(r));
  }
  return link2(std::move(l), std::move(r));
}

// ---------------------------------------------------------------------------------------
// Submaps

namespace detail {

template <class K, class V, class W, class O, class F>
bool submapGo(F& f, const Map<K, V, O>& t1, const Map<K, W, O>& t2) {
  if (t1.isTip()) return true;
  if (t2.isTip()) return false;
  if (isSingle(t1)) {
    auto y = lookup(t1.key(), t2);
    if (!y) return false;
    return static_cast<bool>(f(arg<F>(t1.value()), arg<F>(*y)));
  }
  SplitLookup<K, W, O> s = splitLookupGo(t1.key(), t2);
  if (!s.found) return false;
  if (!static_cast<bool>(f(arg<F>(t1.value()), arg<F>(*s.found)))) return false;
  if (t1.left().size() > s.lower.size() || t1.right().size() > s.upper.size()) return false;
  return submapGo(f, t1.left(), s.lower) && submapGo(f, t1.right(), s.upper);
}

}  // namespace detail

// `submap'`: the submap walk alone, without the size test.
template <class K, class V, class W, class O, class F>
[[nodiscard]] bool submap_(F f, const Map<K, V, O>& t1, const Map<K, W, O>& t2) {
  return detail::submapGo(f, t1, t2);
}

template <class K, class V, class W, class O, class F>
[[nodiscard]] bool isSubmapOfBy(F f, const Map<K, V, O>& t1, const Map<K, W, O>& t2) {
  if (t1.isTip()) return true;
  if (t2.isTip()) return false;
  if (t2.size() >= t1.size()) return detail::submapGo(f, t1, t2);
  return false;
}

template <class K, class V, class W, class O, class F>
[[nodiscard]] bool isProperSubmapOfBy(F f, const Map<K, V, O>& t1, const Map<K, W, O>& t2) {
  if (t1.isTip()) return !t2.isTip();
  if (t2.isTip()) return false;
  if (t1.size() < t2.size()) return detail::submapGo(f, t1, t2);
  return false;
}

template <class K, class V, class O, class E = zelbase::Eq<V>>
[[nodiscard]] bool isSubmapOf(const Map<K, V, O>& t1, const Map<K, V, O>& t2) {
  return isSubmapOfBy([](const V& a, const V& b) { return E::eq(a, b); }, t1, t2);
}

template <class K, class V, class O, class E = zelbase::Eq<V>>
[[nodiscard]] bool isProperSubmapOf(const Map<K, V, O>& t1, const Map<K, V, O>& t2) {
  return isProperSubmapOfBy([](const V& a, const V& b) { return E::eq(a, b); }, t1, t2);
}

// ---------------------------------------------------------------------------------------
// mergeWithKey

namespace detail {

template <class K, class V, class W, class X, class O, class F, class G1, class G2>
Map<K, X, O> mergeWithKeyGo(F& f, G1& g1, G2& g2, const Map<K, V, O>& t1, const Map<K, W, O>& t2) {
  if (t1.isTip()) return g2(t2);
  if (t2.isTip()) return g1(t1);
  const K& k = t1.key();
  const zelbase::Lazy<V>& x = t1.value();
  SplitLookup<K, W, O> s = splitLookupGo(k, t2);
  if (!s.found) {
    Map<K, X, O> one = g1(leaf<K, V, O>(k, x));
    if (one.isTip()) {
      Map<K, X, O> r = mergeWithKeyGo<K, V, W, X, O>(f, g1, g2, t1.right(), s.upper);
      Map<K, X, O> l = mergeWithKeyGo<K, V, W, X, O>(f, g1, g2, t1.left(), s.lower);
      return link2(std::move(l), std::move(r));
    }
    if (!isSingle(one))
      zelbase::raise(
          "mergeWithKey: Given function only1 does not fulfill required conditions (see "
          "documentation)");
    Map<K, X, O> r = mergeWithKeyGo<K, V, W, X, O>(f, g1, g2, t1.right(), s.upper);
    Map<K, X, O> l = mergeWithKeyGo<K, V, W, X, O>(f, g1, g2, t1.left(), s.lower);
    return link(k, one.value(), std::move(l), std::move(r));
  }
  std::optional<zelbase::Lazy<X>> z = toOptCell<X>(f(k, arg<F>(x), arg<F>(*s.found)));
  Map<K, X, O> r = mergeWithKeyGo<K, V, W, X, O>(f, g1, g2, t1.right(), s.upper);
  Map<K, X, O> l = mergeWithKeyGo<K, V, W, X, O>(f, g1, g2, t1.left(), s.lower);
  if (!z) return link2(std::move(l), std::move(r));
  return link(k, *z, std::move(l), std::move(r));
}

}  // namespace detail

// f(k, x1, x2) (called now) decides a key in both maps; only1 and only2 map the pieces
// found in one map only. only1 of a one-entry map must give at most one entry.
template <class K, class V, class W, class O, class F, class G1, class G2,
          class X = typename std::invoke_result_t<G1&, const Map<K, V, O>&>::mapped_type>
[[nodiscard]] Map<K, X, O> mergeWithKey(F f, G1 only1, G2 only2, const Map<K, V, O>& t1, const Map<K, W, O>& t2) {
  return detail::mergeWithKeyGo<K, V, W, X, O>(f, only1, only2, t1, t2);
}

}  // namespace vorel::Data::Map::Internal

// The mapping, filtering and traversal walks, and the general merge built on them.
#include "vorel/Data/Map/Internal/Traversal.hpp"
#include "vorel/Data/Map/Internal/Merge.hpp"

// ---------------------------------------------------------------------------------------
// Combination: <> is union, mempty the empty map.

namespace zelbase {

template <class K, class V, class O>
struct Semigroup<vorel::Data::Map::Internal::Map<K, V, O>> {
  using M = vorel::Data::Map::Internal::Map<K, V, O>;
  static M append(const M& a, const M& b) { return vorel::Data::Map::Internal::union_(a, b); }
  // m1 <> (m2 <> (... <> mn)), the inner unions first.
  static M sconcat(const NonEmpty<M>& xs) {
    const std::vector<M>& v = xs.toList();
    M acc = v.back();
    for (std::size_t i = v.size() - 1; i-- > 0;) acc = vorel::Data::Map::Internal::union_(v[i], acc);
    return acc;
  }
  template <std::integral N>
  static M stimes(N n, const M& x) {
    return zelbase::stimesIdempotentMonoid(n, x);
  }
};

template <class K, class V, class O>
struct Monoid<vorel::Data::Map::Internal::Map<K, V, O>> {
  using M = vorel::Data::Map::Internal::Map<K, V, O>;
  static M mempty() { return M(); }
  // The accumulator starts as the first map and takes the union with each following one.
  template <class R>
  static M mconcat(const R& xs) {
    M acc;
    bool first = true;
    for (const M& m : xs) {
      acc = first ? vorel::Data::Map::Internal::union_(M(), m) : vorel::Data::Map::Internal::union_(acc, m);
      first = false;
    }
    return acc;
  }
};

}  // namespace zelbase

// An iteration entry is a pair-like value of two references.
template <class K, class V>
struct std::tuple_size<vorel::Data::Map::Internal::EntryRef<K, V>> : std::integral_constant<std::size_t, 2> {};
template <class K, class V>
struct std::tuple_element<0, vorel::Data::Map::Internal::EntryRef<K, V>> {
  using type = const K&;
};
template <class K, class V>
struct std::tuple_element<1, vorel::Data::Map::Internal::EntryRef<K, V>> {
  using type = const V&;
};

// Its common reference with the pair it reads as is that pair, so a map iterator is a
// standard bidirectional iterator whose value type is std::pair<K, V>.
template <class K, class V, template <class> class TQual, template <class> class UQual>
struct std::basic_common_reference<vorel::Data::Map::Internal::EntryRef<K, V>, std::pair<K, V>, TQual, UQual> {
  using type = std::pair<K, V>;
};
template <class K, class V, template <class> class TQual, template <class> class UQual>
struct std::basic_common_reference<std::pair<K, V>, vorel::Data::Map::Internal::EntryRef<K, V>, TQual, UQual> {
  using type = std::pair<K, V>;
};

// The rest of the module, in headers of its own.
#include "vorel/Data/Map/Internal/Construction.hpp"
#include "vorel/Data/Map/Internal/Folds.hpp"
#include "vorel/Data/Map/Internal/Mapping.hpp"
