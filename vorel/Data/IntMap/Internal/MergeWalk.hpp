#pragma once
// The merge walk of two integer maps and the operations built on it: union, the combining
// unions, intersections, differences and the general mergeWithKey.
//
// One walk (mergeWithKey_) descends both tries together and leaves every decision to four
// functions: a node builder (given a prefix, a mask and the two children to compute), a
// leaf combiner (two leaves of one key, the first map's first), and a one-sided function
// per map (a whole subtree that the other map cannot reach). Each operation below is the
// walk with its own four functions; the value-strict twins in Strict/Internal.hpp pass
// other functions to the same walk.
//
// A one-sided function or a leaf combiner supplied by a client is checked where its result
// enters the merged map: the result must be empty or lie where the argument stood (a leaf
// keeps its key; a subtree stays under the argument's prefix and mask). A result that does
// not raises "IntMap merge: a client function returned keys outside the subtree it was
// given" instead of building a broken trie. The check is a constant-time test of the
// result's root.

#include <cstdint>
#include <vector>
#include <initializer_list>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

#include "zelbase/Internal/Memory.hpp"
#include "zelbase/Internal/Ranges.hpp"
#include "zelbase/Error.hpp"
#include "zelbase/Lazy.hpp"
#include "zelbase/NonEmpty.hpp"
#include "zelbase/Semigroup.hpp"
#include "vorel/Data/IntMap/Internal.hpp"

namespace vorel::Data::IntMap::Internal {

namespace detail {

inline constexpr const char* misplacedMessage =
    "IntMap merge: a client function returned keys outside the subtree it was given";

// The result r of a client function stands where a leaf of key k (m == 0) or a subtree of
// prefix k and mask m stood.
template <class C>
void checkPlaced(const IntMap<C>& r, std::uint64_t k, std::uint64_t m) {
  NodePtr<C> n = r.node();
  if (!n) return;
  bool ok;
  if (m == 0) ok = n->isTip() && n->key() == k;
  else if (n->isTip())
    ok = !nomatchW(n->key(), k, m);
  else
    ok = n->mask() <= m && !nomatchW(n->key(), k, m);
  if (!ok) zelbase::raise(misplacedMessage);
}

// f(k, x, y) at a common key: deferred, or applied now and evaluated.
template <bool Strict, class C, class F, class A, class B>
zelbase::Lazy<C> combineAB(F& f, std::uint64_t k, const zelbase::Lazy<A>& x, const zelbase::Lazy<B>& y) {
  if constexpr (Strict) return storeResult<true, C>(f(s(k), arg<F>(x), arg<F>(y)));
  else
    return deferApply<C>(f, std::tuple<Key>(s(k)), x, y);
}

// The node builders of the walk's own operations: the children are computed by calling
// the thunks; `bin` computes the right child first and drops an empty child, the plain
// Bin computes the left child first (used where no child can be empty).
template <class C>
struct BinRightFirst {
  template <class L, class R>
  IntMap<C> operator()(std::uint64_t p, std::uint64_t m, L&& l, R&& r) const {
    IntMap<C> rr = r();
    IntMap<C> ll = l();
    return binNN(p, m, std::move(ll), std::move(rr));
  }
};
template <class C>
struct BinLeftFirst {
  template <class L, class R>
  IntMap<C> operator()(std::uint64_t p, std::uint64_t m, L&& l, R&& r) const {
    IntMap<C> ll = l();
    IntMap<C> rr = r();
    return binN(p, m, std::move(ll), std::move(rr));
  }
};

template <bool Check, class A, class B, class C, class Bld, class Lf, class G1, class G2>
struct Walk {
  Bld& bld;
  Lf& leaf;
  G1& g1;
  G2& g2;

  IntMap<C> one1(const IntMap<A>& t) {
    IntMap<C> r = g1(t);
    if constexpr (Check) {
      if (t.node()) checkPlaced(r, t.node()->key(), t.node()->mask());
    }
    return r;
  }
  IntMap<C> one2(const IntMap<B>& t) {
    IntMap<C> r = g2(t);
    if constexpr (Check) {
      if (t.node()) checkPlaced(r, t.node()->key(), t.node()->mask());
    }
    return r;
  }
  IntMap<C> both(const IntMap<A>& a, const IntMap<B>& b) {
    IntMap<C> r = leaf(a, b);
    if constexpr (Check) checkPlaced(r, a.node()->key(), 0);
    return r;
  }
  // The Nil-skipping link: the first map's part first.
  IntMap<C> join(std::uint64_t pa, const IntMap<A>& a, std::uint64_t pb, const IntMap<B>& b) {
    IntMap<C> ra = one1(a);
    if (ra.isNil()) return one2(b);
    IntMap<C> rb = one2(b);
    if (rb.isNil()) return ra;
    return linkN(pa, std::move(ra), pb, std::move(rb));
  }

  IntMap<C> go(const IntMap<A>& t1, const IntMap<B>& t2) {
    NodePtr<A> a = t1.node();
    if (!a) return one2(t2);
    if (a->isTip()) return leaf1(t1, t2);
    NodePtr<B> b = t2.node();
    if (!b) return one1(t1);
    if (b->isTip()) return leaf2(t2, t1);
    if (a->mask() > b->mask()) {
      if (nomatchW(b->key(), a->key(), a->mask())) return join(a->key(), t1, b->key(), t2);
      if (zeroW(b->key(), a->mask()))
        return bld(
            a->key(), a->mask(), [&] { return go(a->left(), t2); }, [&] { return one1(a->right()); });
      return bld(
          a->key(), a->mask(), [&] { return one1(a->left()); }, [&] { return go(a->right(), t2); });
    }
    if (b->mask() > a->mask()) {
      if (nomatchW(a->key(), b->key(), b->mask())) return join(a->key(), t1, b->key(), t2);
      if (zeroW(a->key(), b->mask()))
        return bld(
            b->key(), b->mask(), [&] { return go(t1, b->left()); }, [&] { return one2(b->right()); });
      return bld(
          b->key(), b->mask(), [&] { return one2(b->left()); }, [&] { return go(t1, b->right()); });
    }
    if (a->key() == b->key())
      return bld(
          a->key(), a->mask(), [&] { return go(a->left(), b->left()); }, [&] { return go(a->right(), b->right()); });
    return join(a->key(), t1, b->key(), t2);
  }
  // The first map's leaf L against a part t of the second map.
  IntMap<C> leaf1(const IntMap<A>& L, const IntMap<B>& t) {
    const std::uint64_t k = L.node()->key();
    NodePtr<B> b = t.node();
    if (!b) return one1(L);
    if (b->isTip()) return b->key() == k ? both(L, t) : join(k, L, b->key(), t);
    if (nomatchW(k, b->key(), b->mask())) return join(k, L, b->key(), t);
    if (zeroW(k, b->mask())) return bld(
        b->key(), b->mask(), [&] { return leaf1(L, b->left()); }, [&] { return one2(b->right()); });
    return bld(
        b->key(), b->mask(), [&] { return one2(b->left()); }, [&] { return leaf1(L, b->right()); });
  }
  // The second map's leaf L against a part t of the first map.
  IntMap<C> leaf2(const IntMap<B>& L, const IntMap<A>& t) {
    const std::uint64_t k = L.node()->key();
    NodePtr<A> a = t.node();
    if (!a) return one2(L);
    if (a->isTip()) return a->key() == k ? both(t, L) : join(a->key(), t, k, L);
    if (nomatchW(k, a->key(), a->mask())) return join(a->key(), t, k, L);
    if (zeroW(k, a->mask())) return bld(
        a->key(), a->mask(), [&] { return leaf2(L, a->left()); }, [&] { return one1(a->right()); });
    return bld(
        a->key(), a->mask(), [&] { return one1(a->left()); }, [&] { return leaf2(L, a->right()); });
  }
};

template <bool Check, class C, class A, class B, class Bld, class Lf, class G1, class G2>
IntMap<C> runWalk(Bld& bld, Lf& leaf, G1& g1, G2& g2, const IntMap<A>& t1, const IntMap<B>& t2) {
  Walk<Check, A, B, C, Bld, Lf, G1, G2> w{bld, leaf, g1, g2};
  return w.go(t1, t2);
}

// A client's node builder, handed its children as deferred maps; its result must stand
// under the node's prefix and mask. The children can be computed only during the builder's
// call (they read the walk's frames): a cell kept and forced later raises instead.
template <class C, class F>
struct ClientBuilder {
  F& f;
  template <class L, class R>
  IntMap<C> operator()(std::uint64_t p, std::uint64_t m, L&& l, R&& r) {
    auto open = zelbase::detail::makeShared<bool>(true);
    auto guard = [open](auto& thunk) {
      return zelbase::Lazy<IntMap<C>>::defer([open, &thunk]() -> IntMap<C> {
        if (!*open) zelbase::raise("mergeWithKey_: a child of a node was forced after its builder returned");
        return thunk();
      });
    };
    auto lc = guard(l);
    auto rc = guard(r);
    struct Close {
      zelbase::detail::Shared<bool>& o;
      ~Close() { *o = false; }
    } close{open};
    IntMap<C> out = f(s(p), s(m), lc, rc);
    checkPlaced(out, p, m);
    return out;
  }
};

template <class C>
struct Same {
  const IntMap<C>& operator()(const IntMap<C>& t) const { return t; }
};
template <class C>
struct ToNil {
  template <class... T>
  IntMap<C> operator()(const T&...) const {
    return IntMap<C>();
  }
};
template <class A>
struct FirstLeaf {
  template <class B>
  const IntMap<A>& operator()(const IntMap<A>& a, const IntMap<B>&) const {
    return a;
  }
};

// The leaf of f(k, x, y): deferred, or applied now and evaluated.
template <bool Strict, class C, class F>
struct CombineLeaf {
  F& f;
  template <class A, class B>
  IntMap<C> operator()(const IntMap<A>& a, const IntMap<B>& b) const {
    const std::uint64_t k = a.node()->key();
    return tip<C>(k, combineAB<Strict, C>(f, k, a.node()->value(), b.node()->value()));
  }
};
// The leaf of an optional f(k, x, y), or nothing.
template <bool Strict, class C, class F>
struct CombineMaybeLeaf {
  F& f;
  template <class A, class B>
  IntMap<C> operator()(const IntMap<A>& a, const IntMap<B>& b) const {
    const std::uint64_t k = a.node()->key();
    auto r = f(s(k), arg<F>(a.node()->value()), arg<F>(b.node()->value()));
    if (!r) return IntMap<C>();
    return tip<C>(k, storeResult<Strict, C>(*std::move(r)));
  }
};

template <class F, class A, class B>
using Combined = ResultValue<F, Key, ValArg<F, A>, ValArg<F, B>>;
template <class F, class A, class B>
using CombinedMaybe = OptValue<std::invoke_result_t<F&, Key, ValArg<F, A>, ValArg<F, B>>>;

template <bool Strict, class F, class A, class B>
auto unionWithKeyImpl(F& f, const IntMap<A>& t1, const IntMap<A>& t2) {
  BinLeftFirst<A> bld;
  CombineLeaf<Strict, A, F> leaf{f};
  Same<A> same;
  return runWalk<false, A>(bld, leaf, same, same, t1, t2);
}
template <bool Strict, class C, class F, class A, class B>
IntMap<C> intersectionWithKeyImpl(F& f, const IntMap<A>& t1, const IntMap<B>& t2) {
  BinRightFirst<C> bld;
  CombineLeaf<Strict, C, F> leaf{f};
  ToNil<C> none;
  return runWalk<false, C>(bld, leaf, none, none, t1, t2);
}
template <bool Strict, class F, class A, class B>
IntMap<A> differenceWithKeyImpl(F& f, const IntMap<A>& t1, const IntMap<B>& t2) {
  BinRightFirst<A> bld;
  CombineMaybeLeaf<Strict, A, F> leaf{f};
  Same<A> same;
  ToNil<A> none;
  return runWalk<false, A>(bld, leaf, same, none, t1, t2);
}
template <bool Strict, class C, class F, class G1, class G2, class A, class B>
IntMap<C> mergeWithKeyImpl(F& f, G1& g1, G2& g2, const IntMap<A>& t1, const IntMap<B>& t2) {
  BinRightFirst<C> bld;
  CombineMaybeLeaf<Strict, C, F> leaf{f};
  auto one1 = [&g1](const IntMap<A>& t) { return IntMap<C>(g1(t)); };
  auto one2 = [&g2](const IntMap<B>& t) { return IntMap<C>(g2(t)); };
  return runWalk<true, C>(bld, leaf, one1, one2, t1, t2);
}

}  // namespace detail

// The walk itself, for a client's four functions: builder(prefix, mask, left, right) gets
// the children as zelbase::Lazy<IntMap<C>> cells; leaf(first-map leaf, second-map leaf)
// meets two leaves of one key; only1 / only2 get a subtree that only their map holds
// (only2 also gets the empty map when both maps are empty). Results of leaf, only1, only2
// and builder that do not stand where their argument stood raise (see above).
template <class C, class Bld, class Lf, class G1, class G2, class A, class B>
[[nodiscard]] IntMap<C> mergeWithKey_(Bld builder, Lf leaf, G1 only1, G2 only2, const IntMap<A>& t1,
                                      const IntMap<B>& t2) {
  detail::ClientBuilder<C, Bld> bld{builder};
  auto lf = [&leaf](const IntMap<A>& a, const IntMap<B>& b) { return IntMap<C>(leaf(a, b)); };
  auto one1 = [&only1](const IntMap<A>& t) { return IntMap<C>(only1(t)); };
  auto one2 = [&only2](const IntMap<B>& t) { return IntMap<C>(only2(t)); };
  return detail::runWalk<true, C>(bld, lf, one1, one2, t1, t2);
}

// Every key of either map; a key of both keeps the first map's leaf.
template <class A>
[[nodiscard]] IntMap<A> union_(const IntMap<A>& t1, const IntMap<A>& t2) {
  detail::BinLeftFirst<A> bld;
  detail::FirstLeaf<A> leaf;
  detail::Same<A> same;
  return detail::runWalk<false, A>(bld, leaf, same, same, t1, t2);
}
// The left-to-right union of the maps of a range: the earliest map holding a key wins.
template <zelbase::InputRange R, class M = std::remove_cvref_t<zelbase::RangeReference<R>>>
[[nodiscard]] M unions(R&& maps) {
  M acc;
  for (const auto& m : maps) acc = union_(acc, m);
  return acc;
}
template <class A>
[[nodiscard]] IntMap<A> unions(std::initializer_list<IntMap<A>> maps) {
  IntMap<A> acc;
  for (const auto& m : maps) acc = union_(acc, m);
  return acc;
}

// Every key of either map; a key of both gets the deferred f(k, x, y) (x from the first map).
// Where both maps reach, the left halves are combined before the right halves.
template <class F, class A>
[[nodiscard]] IntMap<A> unionWithKey(F f, const IntMap<A>& t1, const IntMap<A>& t2) {
  return detail::unionWithKeyImpl<false, F, A, A>(f, t1, t2);
}
template <class F, class A>
[[nodiscard]] IntMap<A> unionWith(F f, const IntMap<A>& t1, const IntMap<A>& t2) {
  detail::DropKey<F> g{std::move(f)};
  return detail::unionWithKeyImpl<false, detail::DropKey<F>, A, A>(g, t1, t2);
}
// The fold of unionWith f over the maps of a range, from an empty map.
template <class F, zelbase::InputRange R, class M = std::remove_cvref_t<zelbase::RangeReference<R>>>
[[nodiscard]] M unionsWith(F f, R&& maps) {
  M acc;
  for (const auto& m : maps) acc = unionWith(f, acc, m);
  return acc;
}
template <class F, class A>
[[nodiscard]] IntMap<A> unionsWith(F f, std::initializer_list<IntMap<A>> maps) {
  IntMap<A> acc;
  for (const auto& m : maps) acc = unionWith(f, acc, m);
  return acc;
}

// The first map's leaves whose keys the second map holds.
template <class A, class B>
[[nodiscard]] IntMap<A> intersection(const IntMap<A>& t1, const IntMap<B>& t2) {
  detail::BinRightFirst<A> bld;
  detail::FirstLeaf<A> leaf;
  detail::ToNil<A> none;
  return detail::runWalk<false, A>(bld, leaf, none, none, t1, t2);
}
// The common keys with the deferred f(k, x, y).
template <class F, class A, class B, class C = detail::Combined<F, A, B>>
[[nodiscard]] IntMap<C> intersectionWithKey(F f, const IntMap<A>& t1, const IntMap<B>& t2) {
  return detail::intersectionWithKeyImpl<false, C>(f, t1, t2);
}
template <class F, class A, class B, class C = detail::ResultValue<F, detail::ValArg<F, A>, detail::ValArg<F, B>>>
[[nodiscard]] IntMap<C> intersectionWith(F f, const IntMap<A>& t1, const IntMap<B>& t2) {
  detail::DropKey<F> g{std::move(f)};
  return detail::intersectionWithKeyImpl<false, C>(g, t1, t2);
}

// The first map's entries whose keys the second map does not hold (`\\`).
template <class A, class B>
[[nodiscard]] IntMap<A> difference(const IntMap<A>& t1, const IntMap<B>& t2) {
  detail::BinRightFirst<A> bld;
  detail::ToNil<A> leaf;
  detail::Same<A> same;
  detail::ToNil<A> none;
  return detail::runWalk<false, A>(bld, leaf, same, none, t1, t2);
}
// As difference, but a key of both maps stays when f(k, x, y) gives a value, with it.
template <class F, class A, class B>
[[nodiscard]] IntMap<A> differenceWithKey(F f, const IntMap<A>& t1, const IntMap<B>& t2) {
  return detail::differenceWithKeyImpl<false>(f, t1, t2);
}
template <class F, class A, class B>
[[nodiscard]] IntMap<A> differenceWith(F f, const IntMap<A>& t1, const IntMap<B>& t2) {
  detail::DropKey<F> g{std::move(f)};
  return detail::differenceWithKeyImpl<false>(g, t1, t2);
}

// The general merge: f(k, x, y) decides every key of both maps (no value drops it); only1
// and only2 transform whole subtrees that one map holds alone and must return keys of the
// subtree they are given (checked).
template <class F, class G1, class G2, class A, class B, class C = detail::CombinedMaybe<F, A, B>>
[[nodiscard]] IntMap<C> mergeWithKey(F f, G1 only1, G2 only2, const IntMap<A>& t1, const IntMap<B>& t2) {
  return detail::mergeWithKeyImpl<false, C>(f, only1, only2, t1, t2);
}

}  // namespace vorel::Data::IntMap::Internal

namespace zelbase {

template <class A>
struct Semigroup<vorel::Data::IntMap::Internal::IntMap<A>> {
  using M = vorel::Data::IntMap::Internal::IntMap<A>;
  static M append(const M& a, const M& b) { return vorel::Data::IntMap::Internal::union_(a, b); }
  // a <> (b <> (c <> ...)), the innermost union first; a single map is returned itself.
  static M sconcat(const NonEmpty<M>& xs) {
    std::vector<const M*> ps;
    for (const M& x : xs) ps.push_back(&x);
    M acc = *ps.back();
    for (std::size_t i = ps.size() - 1; i-- > 0;) acc = vorel::Data::IntMap::Internal::union_(*ps[i], acc);
    return acc;
  }
  template <std::integral N>
  static M stimes(N n, const M& x) {
    return stimesIdempotentMonoid(n, x);
  }
};

template <class A>
struct Monoid<vorel::Data::IntMap::Internal::IntMap<A>> {
  using M = vorel::Data::IntMap::Internal::IntMap<A>;
  static M mempty() { return M(); }
  template <class R>
  static M mconcat(const R& xs) {
    M acc;
    for (const M& x : xs) acc = vorel::Data::IntMap::Internal::union_(acc, x);
    return acc;
  }
};

}  // namespace zelbase
