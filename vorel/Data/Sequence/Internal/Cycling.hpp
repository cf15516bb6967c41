#pragma once
// Part of the module vorel::Data::Sequence::Internal (included by Internal.hpp): cycling
// (`cycleNTimes`, `cycleTaking`, `stimes`, `*>`) and the sequence's instances of the standard
// interfaces (`Semigroup::stimes`, `Functor`, `Applicative`, `Monad` through `SeqOf`).
//
// Representation notes: a cycle is written directly as a finger tree from the rigid view of
// the operand, its top level at once and each deeper level deferred; no element is evaluated.
//
// Recursion: along the height of the tree only.

#include <concepts>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <utility>

#include "zelbase/Error.hpp"
#include "zelbase/Lazy.hpp"
#include "vorel/Data/Sequence/Internal.hpp"
#include "vorel/Data/Sequence/Internal/Applicative.hpp"
#include "vorel/Data/Sequence/Internal/Rigid.hpp"

namespace vorel::Data::Sequence::Internal {

// ---------------------------------------------------------------------------------------
// Cycling

namespace detail {

template <class T>
Digit<Elem<T>> nodeDigit(const NodeItem<T>& n) {
  return nodeToDigit<T, Elem<T>>(*n.force());
}
template <class T>
Digit<NodeItem<T>> digitOf12(const Digit12<T>& d) {
  return Digit<NodeItem<T>>(d.data(), d.size());
}

// `cycleNMiddle`: the middle of k + 2 copies, m (sf pr m) repeated k + 1 times.
template <class T>
NodeTree<T> cycleNMiddle(std::int64_t k, std::int64_t s, const NodeItem<T>& pr, const Thin<T>& m, const NodeItem<T>& sf) {
  using D = Digit<NodeItem<T>>;
  if (m.isEmpty()) {
    NodeItem<T> n = NodeItem<T>::defer([pr, sf]() {
      return NodeRef<T>(Node<T>::make(wrapAdd(nodeSize<T>(pr), nodeSize<T>(sf)), pr, sf));
    });
    NodeTree<T> t = replicateTree<T, NodeItem<T>>(k, s, n);
    const std::int64_t size = wrapAdd(wrapAdd(nodeSize<T>(sf), treeSize<T, NodeItem<T>>(t)), nodeSize<T>(pr));
    return deep<T, NodeItem<T>>(size, D{sf}, LazyNodeTree<T>(std::move(t)), D{pr});
  }
  if (m.isSingle()) {
    const NodeItem<T>& q = m.item();
    const std::int64_t qs = nodeSize<T>(q);
    NodeItem<T> n = NodeItem<T>::defer([pr, q, sf]() {
      return NodeRef<T>(Node<T>::make(wrapAdd(wrapAdd(nodeSize<T>(pr), nodeSize<T>(q)), nodeSize<T>(sf)), pr, q, sf));
    });
    NodeTree<T> t = replicateTree<T, NodeItem<T>>(k, s, n);
    const std::int64_t size =
        wrapAdd(wrapAdd(wrapAdd(wrapAdd(qs, nodeSize<T>(sf)), treeSize<T, NodeItem<T>>(t)), nodeSize<T>(pr)), qs);
    return deep<T, NodeItem<T>>(size, D{q, sf}, LazyNodeTree<T>(std::move(t)), D{pr, q});
  }
  const Digit12<T>& prm = m.prefix();
  const Digit12<T>& sfm = m.suffix();
  zelbase::Lazy<Thin<T>> mm = m.middle();
  LazyNodeTree<T> mid = LazyNodeTree<T>::defer([k, s, pr, sf, prm, sfm, mm]() {
    NodeItem<T> pr2 = joinFront<T>(pr, prm);
    NodeItem<T> sf2 = joinBack<T>(sfm, sf);
    return cycleNMiddle<T>(k, s, pr2, mm.force(), sf2);
  });
  return deep<T, NodeItem<T>>(wrapAdd(m.cachedSize(), wrapMul(s, wrapAdd(k, 1))), digitOf12<T>(prm), std::move(mid),
                              digitOf12<T>(sfm));
}

}  // namespace detail

// `cycleNTimes`: n copies of xs one after the other, sharing structure: constant work, each
// level built when first used. A result longer than the size range raises.
template <class T>
[[nodiscard]] Seq<T> cycleNTimes(std::int64_t n, const Seq<T>& xs,
                                 zelbase::SourceLocation where = zelbase::SourceLocation::current()) {
  using K = typename Rigidified<T>::Kind;
  using D = Digit<Elem<T>>;
  if (n <= 0) return Seq<T>();
  if (n == 1) return xs;
  Rigidified<T> rg = rigidify<T>(xs.tree());
  switch (rg.kind) {
    case K::RigidEmpty: return Seq<T>();
    case K::RigidOne: return Seq<T>(replicateTree<T, Elem<T>>(n, 1, rg.elems[0]));
    case K::RigidTwo:
    case K::RigidThree: {
      const bool three = rg.kind == K::RigidThree;
      const std::int64_t w = three ? 3 : 2;
      const std::int64_t size = checkedProduct(w, n, where);
      D d = three ? D{rg.elems[0], rg.elems[1], rg.elems[2]} : D{rg.elems[0], rg.elems[1]};
      std::vector<Elem<T>> es = rg.elems;
      LazyNodeTree<T> mid = LazyNodeTree<T>::defer([three, w, n, es]() {
        NodeItem<T> node = three ? detail::leaf3<T>(es[0], es[1], es[2]) : detail::leaf2<T>(es[0], es[1]);
        return replicateTree<T, NodeItem<T>>(n - 2, w, node);
      });
      return Seq<T>(deep<T, Elem<T>>(size, d, std::move(mid), d));
    }
    default: break;
  }
  const Rigid<T>& r = *rg.full;
  const std::int64_t size = checkedProduct(n, r.size, where);
  Rigid<T> rr = r;
  LazyNodeTree<T> mid = LazyNodeTree<T>::defer([n, rr]() {
    return detail::cycleNMiddle<T>(n - 2, rr.size, rr.prefix, rr.middle.force(), rr.suffix);
  });
  return Seq<T>(deep<T, Elem<T>>(size, detail::nodeDigit<T>(r.prefix), std::move(mid), detail::nodeDigit<T>(r.suffix)));
}

// `cycleTaking`: the first n elements of the endless repetition of xs.
template <class T>
[[nodiscard]] Seq<T> cycleTaking(std::int64_t n, const Seq<T>& xs,
                                 zelbase::SourceLocation where = zelbase::SourceLocation::current()) {
  if (n <= 0) return Seq<T>();
  if (xs.empty()) zelbase::raise("cycleTaking cannot take a positive number of elements from an empty cycle.", where);
  const std::int64_t len = xs.size();
  Seq<T> taken = take(n % len, xs);
  Seq<T> copies = cycleNTimes(n / len, xs, where);
  return append(copies, taken, where);
}

namespace detail {

// A count of an unbounded integral type (an arbitrary-precision integer such as mpz_class:
// it tells whether it fits a long and converts to one).
template <class I>
concept UnboundedCount = !std::integral<I> && requires(const I& n) {
  { n.fits_slong_p() } -> std::convertible_to<bool>;
  { n.get_si() } -> std::convertible_to<long>;
};

[[noreturn]] inline void stimesCountOutOfRange(zelbase::SourceLocation where) {
  zelbase::raise("Data.Sequence.stimes: count out of range", where);
}

}  // namespace detail

// `stimes`: xs repeated count times; a count of 0 or less gives the empty sequence. A count
// outside the signed 64-bit range raises "Data.Sequence.stimes: count out of range" rather
// than being wrapped, whatever its type; a result longer than the size range raises
// "Data.Sequence: length overflow".
template <std::integral I, class T>
[[nodiscard]] Seq<T> stimes(I count, const Seq<T>& xs, zelbase::SourceLocation where = zelbase::SourceLocation::current()) {
  if constexpr (std::numeric_limits<I>::digits > std::numeric_limits<std::int64_t>::digits) {
    if (count > static_cast<I>(std::numeric_limits<std::int64_t>::max())) detail::stimesCountOutOfRange(where);
    if constexpr (std::numeric_limits<I>::is_signed)
      if (count < static_cast<I>(std::numeric_limits<std::int64_t>::min())) detail::stimesCountOutOfRange(where);
  }
  return cycleNTimes(static_cast<std::int64_t>(count), xs, where);
}
template <detail::UnboundedCount I, class T>
[[nodiscard]] Seq<T> stimes(const I& count, const Seq<T>& xs,
                            zelbase::SourceLocation where = zelbase::SourceLocation::current()) {
  static_assert(sizeof(long) == sizeof(std::int64_t), "a long holds every 64-bit count");
  if (!count.fits_slong_p()) detail::stimesCountOutOfRange(where);
  return cycleNTimes(static_cast<std::int64_t>(count.get_si()), xs, where);
}
// `*>` / `>>`: ys repeated as many times as xs has elements.
template <class T, class U>
[[nodiscard]] Seq<U> then(const Seq<T>& xs, const Seq<U>& ys, zelbase::SourceLocation where = zelbase::SourceLocation::current()) {
  return cycleNTimes(xs.size(), ys, where);
}

}  // namespace vorel::Data::Sequence::Internal

// The semigroup's `stimes` is the sequence's own (no error for a count of 0 or less).
template <class T>
template <std::integral N>
vorel::Data::Sequence::Internal::Seq<T> zelbase::Semigroup<vorel::Data::Sequence::Internal::Seq<T>>::stimes(
    N n, const vorel::Data::Sequence::Internal::Seq<T>& x) {
  return vorel::Data::Sequence::Internal::stimes(n, x);
}

namespace vorel::Data::Sequence::Internal {

// The context of sequences for the standard interfaces.
struct SeqOf {
  template <class A>
  using apply = Seq<A>;
};

}  // namespace vorel::Data::Sequence::Internal

namespace zelbase {

template <class T>
struct ContextOf<vorel::Data::Sequence::Internal::Seq<T>> {
  using type = vorel::Data::Sequence::Internal::SeqOf;
  using value = T;
};

// fmap is lazy per level; <$ is the replicating builder.
template <>
struct Functor<vorel::Data::Sequence::Internal::SeqOf> {
  template <class F, class T>
  static auto fmap(F&& f, const vorel::Data::Sequence::Internal::Seq<T>& s) {
    return vorel::Data::Sequence::Internal::fmap(std::forward<F>(f), s);
  }
  template <class B, class T>
  static auto replace(B&& b, const vorel::Data::Sequence::Internal::Seq<T>& s) {
    return vorel::Data::Sequence::Internal::replace(std::remove_cvref_t<B>(std::forward<B>(b)), s);
  }
};

// Every combination, the left operand major; *> and <* repeat without combining.
template <>
struct Applicative<vorel::Data::Sequence::Internal::SeqOf> {
  template <class A>
  static auto pure(A&& a) {
    return vorel::Data::Sequence::Internal::singleton(std::remove_cvref_t<A>(std::forward<A>(a)));
  }
  template <class F, class A, class B>
  static auto liftA2(F&& f, const vorel::Data::Sequence::Internal::Seq<A>& fa,
                     const vorel::Data::Sequence::Internal::Seq<B>& fb) {
    return vorel::Data::Sequence::Internal::liftA2Seq(std::forward<F>(f), fa, fb);
  }
  template <class G, class A>
  static auto ap(const vorel::Data::Sequence::Internal::Seq<G>& ff, const vorel::Data::Sequence::Internal::Seq<A>& fa) {
    return vorel::Data::Sequence::Internal::apSeq(ff, fa);
  }
  template <class A, class B>
  static auto then(const vorel::Data::Sequence::Internal::Seq<A>& fa, const vorel::Data::Sequence::Internal::Seq<B>& fb) {
    return vorel::Data::Sequence::Internal::then(fa, fb);
  }
  template <class A, class B>
  static auto before(const vorel::Data::Sequence::Internal::Seq<A>& fa, const vorel::Data::Sequence::Internal::Seq<B>& fb) {
    return vorel::Data::Sequence::Internal::before(fa, fb);
  }
  template <class A>
  static bool stops(const vorel::Data::Sequence::Internal::Seq<A>& fa) noexcept {
    return fa.empty();
  }
};

template <>
struct Monad<vorel::Data::Sequence::Internal::SeqOf> {
  template <class A, class K>
  static auto bind(const vorel::Data::Sequence::Internal::Seq<A>& ma, K&& k) {
    return vorel::Data::Sequence::Internal::bind(ma, std::forward<K>(k));
  }
  template <class A, class B>
  static auto then(const vorel::Data::Sequence::Internal::Seq<A>& ma, const vorel::Data::Sequence::Internal::Seq<B>& mb) {
    return vorel::Data::Sequence::Internal::then(ma, mb);
  }
  template <class A, class B>
  static auto seq(const vorel::Data::Sequence::Internal::Seq<A>& ma, const vorel::Data::Sequence::Internal::Seq<B>& mb) {
    return vorel::Data::Sequence::Internal::then(ma, mb);
  }
};

}  // namespace zelbase
