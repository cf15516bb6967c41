#pragma once
// Part of the module vorel::Data::IntSet::Internal (included by Internal.hpp): mapping,
// filtering, partitioning and the antitone splits (the templates that take a client
// predicate or function).
//
// Representation: a filtered leaf keeps the bits of its bitmap that pass; a Bin whose
// child became empty gives way to the other child.
// Recursion: walks recurse along the height of the trie, at most 58 levels (the key
// width).

#include "vorel/Data/IntSet/Internal/Folds.hpp"

#include "zelbase/Internal/Functional.hpp"

namespace vorel::Data::IntSet::Internal {

// ---------------------------------------------------------------------------------------
// Mapping

// The set of f(x) for every member x, inserted in ascending signed order.
template <class F>
[[nodiscard]] IntSet map(F&& f, const IntSet& set) {
  detail::InsertBuilder b;
  detail::forEachAsc(set, [&](Key x) { b.push(static_cast<Key>(zelbase::invoke(f, x))); });
  return b.finish();
}
// As map, for an f that keeps or reverses the order of the members (not checked; any
// other f still gives the right set).
template <class F>
[[nodiscard]] IntSet mapMonotonic(F&& f, const IntSet& set) {
  detail::MonoBuilder b;
  detail::forEachAsc(set, [&](Key x) { b.push(static_cast<Key>(zelbase::invoke(f, x))); });
  return b.finish();
}

// ---------------------------------------------------------------------------------------
// Filtering and antitone splits

namespace detail {

inline IntSet tipOrNil(std::uint64_t p, std::uint64_t bm) { return bm == 0 ? IntSet() : Tip(s(p), bm); }
inline IntSet binW(std::uint64_t p, std::uint64_t m, IntSet l, IntSet r) {
  return bin(s(p), s(m), std::move(l), std::move(r));
}

template <class P>
IntSet filterGo(P& pred, const IntSet& t) {
  NodeView n = t.node();
  if (!n) return IntSet();
  if (n->isTip()) {
    std::uint64_t kept = 0;
    std::uint64_t w = n->word();
    while (w != 0) {
      const std::uint64_t b = lowestBit(w);
      if (zelbase::invoke(pred, s(n->prefix() + static_cast<std::uint64_t>(indexOfLowest(b))))) kept |= b;
      w ^= b;
    }
    return tipOrNil(n->prefix(), kept);
  }
  IntSet r = filterGo(pred, t.right());
  IntSet l = filterGo(pred, t.left());
  return binW(n->prefix(), n->word(), std::move(l), std::move(r));
}

template <class P>
Utils::Containers::Internal::StrictPair::StrictPair<IntSet, IntSet> partitionGo(P& pred, const IntSet& t) {
  NodeView n = t.node();
  if (!n) return {IntSet(), IntSet()};
  if (n->isTip()) {
    std::uint64_t yes = 0;
    std::uint64_t w = n->word();
    while (w != 0) {
      const std::uint64_t b = lowestBit(w);
      if (zelbase::invoke(pred, s(n->prefix() + static_cast<std::uint64_t>(indexOfLowest(b))))) yes |= b;
      w ^= b;
    }
    const std::uint64_t no = n->word() ^ yes;
    return {tipOrNil(n->prefix(), yes), yes == 0 ? t : tipOrNil(n->prefix(), no)};
  }
  auto r = partitionGo(pred, t.right());
  auto l = partitionGo(pred, t.left());
  return {binW(n->prefix(), n->word(), std::move(l.first), std::move(r.first)),
          binW(n->prefix(), n->word(), std::move(l.second), std::move(r.second))};
}

// The cut inside a leaf for an antitone predicate: the bitmaps below and above it, and
// whether it lies before offset 0.
struct LeafCut {
  std::uint64_t low;
  std::uint64_t high;
  bool beforeZero;
};
template <class P>
LeafCut leafCut(P& pred, std::uint64_t p, std::uint64_t w) {
  static constexpr std::uint64_t upper[6] = {0xFFFFFFFF00000000ULL, 0xFFFF0000ULL, 0xFF00ULL,
                                             0xF0ULL, 0xCULL, 0x2ULL};
  std::uint64_t b = 0;
  std::uint64_t n = w;
  for (int i = 0; i < 6; ++i) {
    const std::uint64_t d = std::uint64_t{32} >> i;
    if ((n & upper[i]) != 0 && zelbase::invoke(pred, s(p + b + d))) {
      b += d;
      n >>= d;
    }
  }
  if (b == 0 && !((w & 1) != 0 && zelbase::invoke(pred, s(p)))) return {0, w, true};
  const std::uint64_t below = Utils::Containers::Internal::BitUtil::shiftLL(2, b) - 1;
  return {w & below, w & ~below, false};
}

template <class P>
IntSet takeGo(P& pred, const IntSet& t) {
  NodeView n = t.node();
  if (!n) return IntSet();
  if (n->isTip()) return tipOrNil(n->prefix(), leafCut(pred, n->prefix(), n->word()).low);
  if (zelbase::invoke(pred, s(n->prefix() + n->word()))) return binW(n->prefix(), n->word(), t.left(), takeGo(pred, t.right()));
  return takeGo(pred, t.left());
}
template <class P>
IntSet dropGo(P& pred, const IntSet& t) {
  NodeView n = t.node();
  if (!n) return IntSet();
  if (n->isTip()) {
    const LeafCut c = leafCut(pred, n->prefix(), n->word());
    return c.beforeZero ? t : tipOrNil(n->prefix(), c.high);
  }
  if (zelbase::invoke(pred, s(n->prefix() + n->word()))) return dropGo(pred, t.right());
  return binW(n->prefix(), n->word(), dropGo(pred, t.left()), t.right());
}
template <class P>
std::pair<IntSet, IntSet> spanGo(P& pred, const IntSet& t) {
  NodeView n = t.node();
  if (!n) return {IntSet(), IntSet()};
  if (n->isTip()) {
    const LeafCut c = leafCut(pred, n->prefix(), n->word());
    if (c.low == 0) return {IntSet(), t};
    return {tipOrNil(n->prefix(), c.low), tipOrNil(n->prefix(), c.high)};
  }
  if (zelbase::invoke(pred, s(n->prefix() + n->word()))) {
    auto [r1, r2] = spanGo(pred, t.right());
    return {binW(n->prefix(), n->word(), t.left(), std::move(r1)), std::move(r2)};
  }
  auto [l1, l2] = spanGo(pred, t.left());
  return {std::move(l1), binW(n->prefix(), n->word(), std::move(l2), t.right())};
}

}  // namespace detail

// The members satisfying the predicate. The predicate meets the members of each inner
// node's right subtree before those of its left subtree, ascending within a leaf.
template <class P>
[[nodiscard]] IntSet filter(P&& pred, const IntSet& s) {
  return detail::filterGo(pred, s);
}
template <class P>
[[nodiscard]] std::pair<IntSet, IntSet> partition(P&& pred, const IntSet& s) {
  return Utils::Containers::Internal::StrictPair::toPair(detail::partitionGo(pred, s));
}

// For a predicate that holds on a prefix of the ascending members and fails on the rest:
// the members before the first failure, the rest, and both at once.
template <class P>
[[nodiscard]] IntSet takeWhileAntitone(P&& pred, const IntSet& t) {
  if (t.isBin() && t.mask() < 0) {
    if (zelbase::invoke(pred, Key{0})) return bin(t.prefix(), t.mask(), detail::takeGo(pred, t.left()), t.right());
    return detail::takeGo(pred, t.right());
  }
  return detail::takeGo(pred, t);
}
template <class P>
[[nodiscard]] IntSet dropWhileAntitone(P&& pred, const IntSet& t) {
  if (t.isBin() && t.mask() < 0) {
    if (zelbase::invoke(pred, Key{0})) return detail::dropGo(pred, t.left());
    return bin(t.prefix(), t.mask(), t.left(), detail::dropGo(pred, t.right()));
  }
  return detail::dropGo(pred, t);
}
template <class P>
[[nodiscard]] std::pair<IntSet, IntSet> spanAntitone(P&& pred, const IntSet& t) {
  if (t.isBin() && t.mask() < 0) {
    if (zelbase::invoke(pred, Key{0})) {
      auto [l1, l2] = detail::spanGo(pred, t.left());
      return {bin(t.prefix(), t.mask(), std::move(l1), t.right()), std::move(l2)};
    }
    auto [r1, r2] = detail::spanGo(pred, t.right());
    return {std::move(r1), bin(t.prefix(), t.mask(), t.left(), std::move(r2))};
  }
  return detail::spanGo(pred, t);
}

}  // namespace vorel::Data::IntSet::Internal
