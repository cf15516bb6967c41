/*
 * Splits walk down one path along the key and rebuild each side from the untouched subtrees, and
 * binNN folds away any Bin left with an empty child. A root whose mask is the sign bit is handled
 * first, because its right child holds the negative keys and so comes first in signed order. The
 * set bridges walk a map and an IntSet side by side, comparing masks to choose which side to
 * descend. When the set side reaches a Tip, the map's subtree for that 64-key block is cut by the
 * Tip's bitmap. Submap and disjointness tests use the same mask comparison and stop at the first
 * decisive node.
 */
#pragma once
// Part of the module vorel::Data::IntMap::Internal (included by Internal.hpp): splits
// (split, splitLookup, splitRoot, the antitone splits), the bridges to integer sets
// (keysSet, fromSet, restrictKeys, withoutKeys, compose) and the submap and disjointness
// tests. Unions, intersections and differences are the merge walk's (MergeWalk.hpp).
//
// Representation: an IntSet leaf is a 64-bit bitmap over 64 consecutive keys, so a walk
// against a set compares a map subtree with a set Tip by its bitmap.
// Recursion: walks go down the height of the trie only, which the key width bounds (at
// most 64 inner levels), never along the number of entries.

#include "vorel/Data/IntMap/Internal/Neighbours.hpp"

namespace vorel::Data::IntMap::Internal {

// ---------------------------------------------------------------------------------------
// Splits

namespace detail {

// Splits a trie to which the sign-bit root rule does not apply, so signed comparison of keys and
// prefixes matches the trie's order. Returns the entries below k, the cell of k if present, and
// the entries above k.
template <class V>
SplitLookup<V> splitGo(Key k, const IntMap<V>& t) {
  NodePtr<V> n = t.node();
  if (!n) return {};
  if (n->isTip()) {
    const Key ky = s(n->key());
    if (ky < k) return {t, std::nullopt, IntMap<V>()};
    if (ky > k) return {IntMap<V>(), std::nullopt, t};
    return {IntMap<V>(), n->value(), IntMap<V>()};
  }
  // k lies outside this subtree's range, so the whole subtree falls on one side and its prefix
  // decides which: prefix 16 mask 4 (keys 16..23) with k 5 gives everything to gt.
  if (nomatchW(u(k), n->key(), n->mask())) {
    if (k > s(n->key())) return {t, std::nullopt, IntMap<V>()};
    return {IntMap<V>(), std::nullopt, t};
  }
  if (zeroW(u(k), n->mask())) {
    SplitLookup<V> r = splitGo(k, n->left());
    // Every key of the right child is above k, so it joins what the left child left above k; binNN
    // returns the right child alone if that part is empty.
    r.gt = binNN(n->key(), n->mask(), std::move(r.gt), n->right());
    return r;
  }
  SplitLookup<V> r = splitGo(k, n->right());
  r.lt = binNN(n->key(), n->mask(), n->left(), std::move(r.lt));
  return r;
}
// For a sign-bit root, the left child holds the non-negative keys and the right child the negative
// ones. So with k = 3 the whole right child is below k and joins lt beside the split of the left
// child.
template <class V>
SplitLookup<V> splitRootRule(Key k, const IntMap<V>& m) {
  NodePtr<V> n = m.node();
  if (negRoot(n)) {
    if (k >= 0) {
      SplitLookup<V> r = splitGo(k, n->left());
      r.lt = binNN(n->key(), n->mask(), std::move(r.lt), n->right());
      return r;
    }
    SplitLookup<V> r = splitGo(k, n->right());
    r.gt = binNN(n->key(), n->mask(), n->left(), std::move(r.gt));
    return r;
  }
  // Any other root, a Tip or a Bin whose mask is below the sign bit, holds keys of one sign only.
  return splitGo(k, m);
}

}  // namespace detail

// (the entries below k, the entries above k); the entry of k is in neither.
template <class V>
[[nodiscard]] std::pair<IntMap<V>, IntMap<V>> split(Key k, const IntMap<V>& m) {
  if (m.isNil()) return {};
  SplitLookup<V> r = detail::splitRootRule(k, m);
  return {std::move(r.lt), std::move(r.gt)};
}
template <class V>
[[nodiscard]] std::tuple<IntMap<V>, std::optional<zelbase::Lazy<V>>, IntMap<V>> splitLookup(Key k, const IntMap<V>& m) {
  if (m.isNil()) return {};
  SplitLookup<V> r = detail::splitRootRule(k, m);
  return {std::move(r.lt), std::move(r.found), std::move(r.gt)};
}
// The pieces of the root in ascending key order: its two subtrees, or the single leaf.
template <class V>
[[nodiscard]] std::vector<IntMap<V>> splitRoot(const IntMap<V>& m) {
  NodePtr<V> n = m.node();
  if (!n) return {};
  if (n->isTip()) return {m};
  // A sign-bit mask puts the negative keys in the right child, which comes first: keys -1 and 5
  // give {the map of -1, the map of 5}.
  if (detail::s(n->mask()) < 0) return {n->right(), n->left()};
  return {n->left(), n->right()};
}

namespace detail {

// At a Bin, q is asked at prefix + mask, the least key the right child can hold, e.g. 4 for prefix
// 0 mask 4 (keys 0..7). If q holds there it holds on the whole left child, which is kept;
// otherwise it fails on the whole right child, which is dropped.
template <class V, class P>
IntMap<V> takeWhileGo(P& q, const IntMap<V>& t) {
  NodePtr<V> n = t.node();
  if (!n) return t;
  if (n->isTip()) return q(s(n->key())) ? t : IntMap<V>();
  if (q(s(n->key() + n->mask()))) return binNN(n->key(), n->mask(), n->left(), takeWhileGo(q, n->right()));
  return takeWhileGo(q, n->left());
}
template <class V, class P>
IntMap<V> dropWhileGo(P& q, const IntMap<V>& t) {
  NodePtr<V> n = t.node();
  if (!n) return t;
  if (n->isTip()) return q(s(n->key())) ? IntMap<V>() : t;
  // The same test as takeWhileGo with the outcome reversed: a true answer drops the left child
  // whole and goes on into the right one.
  if (q(s(n->key() + n->mask()))) return dropWhileGo(q, n->right());
  return binNN(n->key(), n->mask(), dropWhileGo(q, n->left()), n->right());
}
template <class V, class P>
std::pair<IntMap<V>, IntMap<V>> spanGo(P& q, const IntMap<V>& t) {
  NodePtr<V> n = t.node();
  if (!n) return {};
  if (n->isTip()) {
    if (q(s(n->key()))) return {t, IntMap<V>()};
    return {IntMap<V>(), t};
  }
  // Both parts come from one descent; the child not entered goes whole to the part the answer puts
  // it in.
  if (q(s(n->key() + n->mask()))) {
    auto [r1, r2] = spanGo(q, n->right());
    return {binNN(n->key(), n->mask(), n->left(), std::move(r1)), std::move(r2)};
  }
  auto [l1, l2] = spanGo(q, n->left());
  return {std::move(l1), binNN(n->key(), n->mask(), std::move(l2), n->right())};
}

}  // namespace detail

// For a predicate on keys that holds on a prefix of the ascending keys and fails on the
// rest: the entries before the first failure, the rest, and both at once. The predicate is
// asked at 0 for a map of mixed signs and at prefix + mask inside.
template <class P, class V>
[[nodiscard]] IntMap<V> takeWhileAntitone(P q, const IntMap<V>& m) {
  NodePtr<V> n = m.node();
  // 0 is the least non-negative key, so a true q(0) keeps every negative key (the right child) and
  // splits the left child, while a false one discards the left child whole.
  if (detail::negRoot(n)) {
    if (q(Key{0})) return detail::binNN(n->key(), n->mask(), detail::takeWhileGo(q, n->left()), n->right());
    return detail::takeWhileGo(q, n->right());
  }
  return detail::takeWhileGo(q, m);
}
template <class P, class V>
[[nodiscard]] IntMap<V> dropWhileAntitone(P q, const IntMap<V>& m) {
  NodePtr<V> n = m.node();
  if (detail::negRoot(n)) {
    if (q(Key{0})) return detail::dropWhileGo(q, n->left());
    return detail::binNN(n->key(), n->mask(), n->left(), detail::dropWhileGo(q, n->right()));
  }
  return detail::dropWhileGo(q, m);
}
template <class P, class V>
[[nodiscard]] std::pair<IntMap<V>, IntMap<V>> spanAntitone(P q, const IntMap<V>& m) {
  NodePtr<V> n = m.node();
  if (detail::negRoot(n)) {
    if (q(Key{0})) {
      auto [l1, l2] = detail::spanGo(q, n->left());
      return {detail::binNN(n->key(), n->mask(), std::move(l1), n->right()), std::move(l2)};
    }
    auto [r1, r2] = detail::spanGo(q, n->right());
    return {std::move(r1), detail::binNN(n->key(), n->mask(), n->left(), std::move(r2))};
  }
  return detail::spanGo(q, m);
}

// ---------------------------------------------------------------------------------------
// Integer sets: key sets, maps from sets, restriction by a set

namespace detail {

// The offset of a key inside its 64-key block; ~low6 clears it to give the block's prefix.
inline constexpr std::uint64_t low6 = 63;

// ORs into acc the offset bit of every key under n, which must be non-null. The loop follows the
// right spine and recursion takes each left child; it is applied only to a subtree inside one
// block, where distinct keys have distinct offsets.
template <class V>
std::uint64_t computeBm(std::uint64_t acc, NodePtr<V> n) {
  while (!n->isTip()) {
    acc = computeBm(acc, n->left().node());
    n = n->right().node();
  }
  return acc | (std::uint64_t{1} << (n->key() & low6));
}
template <class V>
IntSet keysSetGo(NodePtr<V> n) {
  if (n->isTip()) return SetI::Tip(s(n->key() & ~low6), std::uint64_t{1} << (n->key() & low6));
  // A mask below 64 means the whole subtree lies in one 64-key block, so it becomes one set Tip:
  // keys 3 and 5 (mask 4) give block 0 with bits 3 and 5 set.
  if ((n->mask() & low6) != 0) return SetI::Tip(s(n->key() & ~low6), computeBm(0, n));
  IntSet l = keysSetGo(n->left().node());
  IntSet r = keysSetGo(n->right().node());
  // A mask of 64 or more keeps the map's shape, each Bin becoming a set Bin with the same prefix
  // and mask.
  return IntSet(SetI::detail::mkBin(n->key(), n->mask(), std::move(l).ref(), std::move(r).ref()));
}

// The map of the members prefix + i (i a set bit of bm) in a window of `bits` keys.
template <bool Strict, class V, class F>
IntMap<V> buildTree(F& f, std::uint64_t prefix, std::uint64_t bm, std::uint64_t bits) {
  using Utils::Containers::Internal::BitUtil::shiftLL;
  using Utils::Containers::Internal::BitUtil::shiftRL;
  // Narrow the window while one half holds no member; a node where both halves do.
  while (bits > 1) {
    const std::uint64_t half = bits >> 1;
    const std::uint64_t window = shiftLL(1, half) - 1;
    const std::uint64_t low = bm & window;
    const std::uint64_t high = shiftRL(bm, half) & window;
    // Both halves hold members, so the node's mask is half; prefix is aligned to the window, so it
    // has no bits at or below half. Trace: bm 0b1001 with bits 64 narrows to bits 4, where half 2
    // splits it into the tips prefix and prefix + 3.
    if (low != 0 && high != 0) {
      IntMap<V> l = buildTree<Strict, V>(f, prefix, low, half);
      IntMap<V> r = buildTree<Strict, V>(f, prefix + half, high, half);
      return binN(prefix, half, std::move(l), std::move(r));
    }
    if (low == 0) {
      prefix += half;
      bm = high;
    } else {
      bm = low;
    }
    bits = half;
  }
  // With Strict, f is called now; otherwise each cell holds its own copy of f and calls f(k) when
  // forced.
  if constexpr (Strict) return tip<V>(prefix, storeResult<true, V>(f(s(prefix))));
  else
    return tip<V>(prefix, zelbase::Lazy<V>::defer([f, k = s(prefix)]() mutable { return f(k); }));
}
template <bool Strict, class V, class F>
IntMap<V> fromSetGo(F& f, SetI::NodeView n) {
  // A set Tip becomes the map of its block's members. A set Bin becomes a map Bin from the set's
  // prefix and word, so above the blocks the map keeps the set's shape.
  if (n->isTip()) return buildTree<Strict, V>(f, n->prefix(), n->word(), 64);
  IntMap<V> l = fromSetGo<Strict, V>(f, n->left().get());
  IntMap<V> r = fromSetGo<Strict, V>(f, n->right().get());
  return binN(n->prefix(), n->word(), std::move(l), std::move(r));
}
template <bool Strict, class F>
auto fromSetImpl(F& f, const IntSet& set) {
  using V = UnlazyT<std::invoke_result_t<F&, Key>>;
  if (set.isNil()) return IntMap<V>();
  return fromSetGo<Strict, V>(f, set.node());
}

// kp is a block prefix with its low six bits clear. The loop stops at the first node lying inside
// one block (a Tip, or a Bin with mask below 64), returning it with a count of its own when its
// block is kp; Bins of mask 64 or more are descended as in a lookup.
template <class V>
IntMap<V> lookupPrefixN(std::uint64_t kp, const IntMap<V>& t) {
  NodePtr<V> n = t.node();
  while (n) {
    if (n->isTip()) return (n->key() & ~low6) == kp ? IntMap<V>::shared(n) : IntMap<V>();
    if ((n->mask() & low6) != 0) return (n->key() & ~low6) == kp ? IntMap<V>::shared(n) : IntMap<V>();
    if (nomatchW(kp, n->key(), n->mask())) return IntMap<V>();
    n = zeroW(kp, n->mask()) ? n->left().node() : n->right().node();
  }
  return IntMap<V>();
}
// Replaces the subtree of block kp by g's result, rebuilding only the Bins on the path. When the
// block is absent, t itself comes back; binCheckLeftN and binCheckRightN drop a Bin whose rebuilt
// child came back empty.
template <class V, class G>
IntMap<V> updatePrefixN(std::uint64_t kp, const IntMap<V>& t, G& g) {
  NodePtr<V> n = t.node();
  if (!n) return t;
  if (n->isTip() || (n->mask() & low6) != 0) return (n->key() & ~low6) == kp ? g(t) : t;
  if (nomatchW(kp, n->key(), n->mask())) return t;
  if (zeroW(kp, n->mask())) return binCheckLeftN(n->key(), n->mask(), updatePrefixN(kp, n->left(), g), n->right());
  return binCheckRightN(n->key(), n->mask(), n->left(), updatePrefixN(kp, n->right(), g));
}
// Keeps the entries of a one-block subtree whose offsets are set in bm; an empty bm ends the walk
// with the empty map.
template <class V>
IntMap<V> restrictBMN(std::uint64_t bm, const IntMap<V>& t) {
  NodePtr<V> n = t.node();
  if (bm == 0 || !n) return IntMap<V>();
  if (n->isTip()) return (bm & (std::uint64_t{1} << (n->key() & low6))) != 0 ? t : IntMap<V>();
  // (prefix | mask) & 63 is the first offset of the right child: for prefix 8 mask 4 it is 12, so
  // bits below 12 go left and the rest go right.
  const std::uint64_t sh = (n->key() | n->mask()) & low6;
  const std::uint64_t bmL = bm & ((std::uint64_t{1} << sh) - 1);
  const std::uint64_t bmR = bm ^ bmL;
  // The right result is built in its own statement, so the right side is walked before the left
  // whatever order the call's arguments are evaluated in.
  IntMap<V> r = restrictBMN(bmR, n->right());
  return binNN(n->key(), n->mask(), restrictBMN(bmL, n->left()), std::move(r));
}
// Splits bm as restrictBMN does but keeps the entries whose bits are clear; an empty bm returns t
// unchanged.
template <class V>
IntMap<V> withoutBMN(std::uint64_t bm, const IntMap<V>& t) {
  NodePtr<V> n = t.node();
  if (bm == 0 || !n) return t;
  if (n->isTip()) return (bm & (std::uint64_t{1} << (n->key() & low6))) != 0 ? IntMap<V>() : t;
  const std::uint64_t sh = (n->key() | n->mask()) & low6;
  const std::uint64_t bmL = bm & ((std::uint64_t{1} << sh) - 1);
  const std::uint64_t bmR = bm ^ bmL;
  IntMap<V> r = withoutBMN(bmR, n->right());
  return binNN(n->key(), n->mask(), withoutBMN(bmL, n->left()), std::move(r));
}

template <class V>
IntMap<V> restrictKeysGo(const IntMap<V>& t1, SetI::NodeView t2) {
  NodePtr<V> n1 = t1.node();
  if (!n1) return t1;
  // A map Tip is settled by one membership test of its key in the set.
  if (n1->isTip()) return SetI::detail::memberN(n1->key(), t2) ? t1 : IntMap<V>();
  if (!t2) return IntMap<V>();
  if (t2->isTip()) {
    const std::uint64_t minoff = n1->key() & low6;
    // The map's keys lie from key to key | mask | (mask - 1), and the offsets of these bounds
    // limit the bits that can matter. For prefix 8 mask 4 (keys 8..15) and set bits {1, 9}, only
    // bit 9 survives; a map spanning several blocks gets 0 and 63.
    const std::uint64_t maxoff = (n1->key() | n1->mask() | (n1->mask() - 1)) & low6;
    const std::uint64_t maxbit = std::uint64_t{1} << maxoff;
    const std::uint64_t b = t2->word() & (0 - (std::uint64_t{1} << minoff)) & (maxbit | (maxbit - 1));
    if (b == 0) return IntMap<V>();
    // Only the map's subtree for the set Tip's block can meet its members, and that subtree is
    // then cut by the in-range bits.
    return restrictBMN(b, lookupPrefixN(t2->prefix(), t1));
  }
  const std::uint64_t p1 = n1->key(), m1 = n1->mask(), p2 = t2->prefix(), m2 = t2->word();
  // The side with the larger mask covers the wider key range, so it is descended toward the
  // other's prefix, and a prefix outside that range means no shared key. Masks compare unsigned,
  // so the sign-bit mask is the largest.
  if (m1 > m2) {
    if (nomatchW(p2, p1, m1)) return IntMap<V>();
    return restrictKeysGo(zeroW(p2, m1) ? n1->left() : n1->right(), t2);
  }
  if (m2 > m1) {
    if (nomatchW(p1, p2, m2)) return IntMap<V>();
    return restrictKeysGo(t1, zeroW(p1, m2) ? t2->left().get() : t2->right().get());
  }
  // Equal masks with different prefixes cover disjoint ranges.
  if (p1 != p2) return IntMap<V>();
  IntMap<V> r = restrictKeysGo(n1->right(), t2->right().get());
  return binNN(p1, m1, restrictKeysGo(n1->left(), t2->left().get()), std::move(r));
}
template <class V>
IntMap<V> withoutKeysGo(const IntMap<V>& t1, SetI::NodeView t2) {
  NodePtr<V> n1 = t1.node();
  if (!n1) return t1;
  if (n1->isTip()) return SetI::detail::memberN(n1->key(), t2) ? IntMap<V>() : t1;
  // An empty set side removes nothing. Each path that leaves a subtree untouched returns the same
  // nodes rather than a rebuilt copy.
  if (!t2) return t1;
  if (t2->isTip()) {
    const std::uint64_t bm = t2->word();
    auto g = [bm](const IntMap<V>& sub) { return withoutBMN(bm, sub); };
    return updatePrefixN(t2->prefix(), t1, g);
  }
  const std::uint64_t p1 = n1->key(), m1 = n1->mask(), p2 = t2->prefix(), m2 = t2->word();
  if (m1 > m2) {
    if (nomatchW(p2, p1, m1)) return t1;
    // Only the child on the set's side can lose entries; if it empties, the Bin gives way to its
    // other child.
    if (zeroW(p2, m1)) return binCheckLeftN(p1, m1, withoutKeysGo(n1->left(), t2), n1->right());
    return binCheckRightN(p1, m1, n1->left(), withoutKeysGo(n1->right(), t2));
  }
  if (m2 > m1) {
    if (nomatchW(p1, p2, m2)) return t1;
    return withoutKeysGo(t1, zeroW(p1, m2) ? t2->left().get() : t2->right().get());
  }
  if (p1 != p2) return t1;
  IntMap<V> r = withoutKeysGo(n1->right(), t2->right().get());
  return binNN(p1, m1, withoutKeysGo(n1->left(), t2->left().get()), std::move(r));
}

}  // namespace detail

template <class V>
[[nodiscard]] IntSet keysSet(const IntMap<V>& m) {
  if (m.isNil()) return IntSet();
  return detail::keysSetGo(m.node());
}
// The map of every member k with the deferred f(k).
template <class F>
[[nodiscard]] auto fromSet(F f, const IntSet& set) {
  return detail::fromSetImpl<false>(f, set);
}
// The entries whose keys are (are not) members of the set.
template <class V>
[[nodiscard]] IntMap<V> restrictKeys(const IntMap<V>& m, const IntSet& set) {
  return detail::restrictKeysGo(m, set.node());
}
template <class V>
[[nodiscard]] IntMap<V> withoutKeys(const IntMap<V>& m, const IntSet& set) {
  return detail::withoutKeysGo(m, set.node());
}
// The block-level pieces: the subtree of block kp, the map with that subtree replaced, and
// a one-block subtree restricted to (cleared of) the offsets of a bitmap.
template <class V>
[[nodiscard]] IntMap<V> lookupPrefix(Prefix kp, const IntMap<V>& m) {
  return detail::lookupPrefixN(natFromInt(kp), m);
}
template <class V, class G>
[[nodiscard]] IntMap<V> updatePrefix(Prefix kp, const IntMap<V>& m, G g) {
  return detail::updatePrefixN(natFromInt(kp), m, g);
}
template <class V>
[[nodiscard]] IntMap<V> restrictBM(std::uint64_t bm, const IntMap<V>& m) {
  return detail::restrictBMN(bm, m);
}
template <class V>
[[nodiscard]] IntMap<V> withoutBM(std::uint64_t bm, const IntMap<V>& m) {
  return detail::withoutBMN(bm, m);
}

// For every entry (k, x) of ab whose x is a key of bc: (k, the value of x in bc).
template <class C>
[[nodiscard]] IntMap<C> compose(const IntMap<C>& bc, const IntMap<Key>& ab) {
  if (bc.isNil()) return IntMap<C>();
  if (ab.isNil()) return IntMap<C>();
  // Each value of ab is forced to read the key it names in bc. Entries whose key bc lacks are left
  // out by mapMaybeGo, and the rest take bc's cell for that key; an empty map on either side
  // returns before any value is forced.
  auto g = [&](NodePtr<Key> n) -> std::optional<zelbase::Lazy<C>> {
    NodePtr<C> hit = detail::lookupNode(natFromInt(n.value().force()), bc.node());
    if (!hit) return std::nullopt;
    return hit->value();
  };
  return detail::mapMaybeGo<C>(g, ab.node());
}

// ---------------------------------------------------------------------------------------
// Disjointness and submaps

namespace detail {
// A Tip on either side needs a single search in the other map. For equal Bins both pairs of
// children must be disjoint, and the right pair is skipped once the left pair shares a key.
template <class V, class W>
bool disjointGo(NodePtr<V> a, NodePtr<W> b) {
  if (!a || !b) return true;
  if (a->isTip()) return findNode(a->key(), b) == nullptr;
  if (b->isTip()) return findNode(b->key(), a) == nullptr;
  if (a->mask() > b->mask()) {
    if (nomatchW(b->key(), a->key(), a->mask())) return true;
    return disjointGo(zeroW(b->key(), a->mask()) ? a->left().node() : a->right().node(), b);
  }
  if (b->mask() > a->mask()) {
    if (nomatchW(a->key(), b->key(), b->mask())) return true;
    return disjointGo(a, zeroW(a->key(), b->mask()) ? b->left().node() : b->right().node());
  }
  if (a->key() != b->key()) return true;
  return disjointGo(a->left().node(), b->left().node()) && disjointGo(a->right().node(), b->right().node());
}

// A Bin holds at least two keys, so it never fits in a Tip or an empty map. A wider mask on a than
// on b means a has keys on both sides of a bit that all of b's keys share; both cases give GT.
template <class V, class W, class Q>
zelbase::Ordering submapCmpGo(Q& q, NodePtr<V> a, NodePtr<W> b) {
  using zelbase::Ordering;
  // An empty a is a proper submap of any non-empty b.
  if (!a) return b ? Ordering::LT : Ordering::EQ;
  if (a->isTip()) {
    if (!b) return Ordering::GT;
    if (b->isTip()) return (a->key() == b->key() && q(a->value(), b->value())) ? Ordering::EQ : Ordering::GT;
    NodePtr<W> hit = lookupNode(a->key(), b);
    // A Tip against a Bin: b has at least one more key, so a match makes a a proper submap.
    return (hit && q(a->value(), hit->value())) ? Ordering::LT : Ordering::GT;
  }
  if (!b || b->isTip()) return Ordering::GT;
  if (a->mask() > b->mask()) return Ordering::GT;
  if (b->mask() > a->mask()) {
    if (nomatchW(a->key(), b->key(), b->mask())) return Ordering::GT;
    const Ordering o = submapCmpGo(q, a, zeroW(a->key(), b->mask()) ? b->left().node() : b->right().node());
    // The other child of b is skipped and is non-empty, so any result short of GT means a proper
    // submap.
    return o == Ordering::GT ? Ordering::GT : Ordering::LT;
  }
  if (a->key() != b->key()) return Ordering::GT;
  const Ordering l = submapCmpGo(q, a->left().node(), b->left().node());
  if (l == Ordering::GT) return Ordering::GT;
  const Ordering r = submapCmpGo(q, a->right().node(), b->right().node());
  if (r == Ordering::GT) return Ordering::GT;
  // EQ results on both sides give EQ, and an LT on either side with no GT gives LT: l EQ with r LT
  // returns r, which is LT.
  return l == Ordering::LT ? Ordering::LT : r;
}
// The same case analysis as submapCmpGo, without telling a proper submap from an equal one.
template <class V, class W, class Q>
bool isSubmapOfByGo(Q& q, NodePtr<V> a, NodePtr<W> b) {
  if (!a) return true;
  if (a->isTip()) {
    NodePtr<W> hit = lookupNode(a->key(), b);
    return hit && q(a->value(), hit->value());
  }
  if (!b || b->isTip()) return false;
  if (a->mask() > b->mask()) return false;
  if (b->mask() > a->mask()) {
    if (nomatchW(a->key(), b->key(), b->mask())) return false;
    return isSubmapOfByGo(q, a, zeroW(a->key(), b->mask()) ? b->left().node() : b->right().node());
  }
  if (a->key() != b->key()) return false;
  return isSubmapOfByGo(q, a->left().node(), b->left().node()) && isSubmapOfByGo(q, a->right().node(), b->right().node());
}

// Adapts f to the walks, which pass cells: a predicate taking cells gets them as they are, and any
// other gets both values forced. The lambda holds f by reference, so it must not outlive f;
// submapCmp and isSubmapOfBy use it only within their own call.
template <class F>
auto cellPredicate(F& f) {
  return [&f](const auto& x, const auto& y) -> bool {
    if constexpr (takesCells<F>) return static_cast<bool>(f(x, y));
    else
      return static_cast<bool>(f(x.force(), y.force()));
  };
}

}  // namespace detail

// No key is in both maps.
template <class V, class W>
[[nodiscard]] bool disjoint(const IntMap<V>& a, const IntMap<W>& b) {
  return detail::disjointGo(a.node(), b.node());
}
// LT: a is a proper submap of b under q(value in a, value in b); EQ: the same keys and q
// holds everywhere; GT otherwise.
template <class Q, class V, class W>
[[nodiscard]] zelbase::Ordering submapCmp(Q q, const IntMap<V>& a, const IntMap<W>& b) {
  auto p = detail::cellPredicate(q);
  return detail::submapCmpGo(p, a.node(), b.node());
}
template <class Q, class V, class W>
[[nodiscard]] bool isSubmapOfBy(Q q, const IntMap<V>& a, const IntMap<W>& b) {
  auto p = detail::cellPredicate(q);
  return detail::isSubmapOfByGo(p, a.node(), b.node());
}
template <class Q, class V, class W>
[[nodiscard]] bool isProperSubmapOfBy(Q q, const IntMap<V>& a, const IntMap<W>& b) {
  // Goes through submapCmp because only it tells LT from EQ; isSubmapOfBy cannot.
  return submapCmp(std::move(q), a, b) == zelbase::Ordering::LT;
}
template <class V>
[[nodiscard]] bool isSubmapOf(const IntMap<V>& a, const IntMap<V>& b) {
  return isSubmapOfBy([](const V& x, const V& y) { return x == y; }, a, b);
}
template <class V>
[[nodiscard]] bool isProperSubmapOf(const IntMap<V>& a, const IntMap<V>& b) {
  return isProperSubmapOfBy([](const V& x, const V& y) { return x == y; }, a, b);
}

}  // namespace vorel::Data::IntMap::Internal
