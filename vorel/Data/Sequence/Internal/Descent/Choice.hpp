// Part of the module vorel::Data::Sequence::Internal, included by Descent.hpp: the choices a
// descent by position makes at one level, from sizes kept in the record or node already held
// (a digit item, the middle, or a node's child holding an offset), and the prefetches that
// request a level's memory at once.

#if !defined(VOREL_DATA_SEQUENCE_INTERNAL_CORE)
// Included on its own: the module header includes this file in its place.
#include "vorel/Data/Sequence/Internal.hpp"
#elif !defined(VOREL_DATA_SEQUENCE_INTERNAL_DESCENT_CHOICE_HPP)
#define VOREL_DATA_SEQUENCE_INTERNAL_DESCENT_CHOICE_HPP

#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>

namespace vorel::Data::Sequence::Internal {

namespace detail {

// Descents by position are bound by memory latency on large sequences: everything a
// level will touch (the nodes of both digits, whose sizes are read and whose counts change
// when a digit is copied, and the middle's record) is requested at once when the level is
// reached, so the loads overlap instead of following one another.
template <class T>
inline void prefetchNode(const NodeItem<T>& x) noexcept {
  if (x.isReady()) {
    const Node<T>* n = x.force().get();
    __builtin_prefetch(n);
    __builtin_prefetch(reinterpret_cast<const char*>(n) + 64);
  }
}
template <class T>
inline void prefetchChildren(const Node<T>& n) noexcept {
  if (!n.leaf)
    for (int a = 0; a < n.arity; ++a) prefetchNode<T>(n.u.n[a]);
}
template <class T, class Item>
inline void prefetchLevel(const FingerTree<T, Item>& t) noexcept {
  if (!t.isDeep()) return;
  if (t.middle().isReady()) {
    const auto* r = t.middle().force().rec();
    __builtin_prefetch(r);
    __builtin_prefetch(reinterpret_cast<const char*>(r) + 64);
    __builtin_prefetch(reinterpret_cast<const char*>(r) + 128);
  }
  if constexpr (!isElemLevel<T, Item>) {
    for (int a = 0; a < t.prefix().size(); ++a) prefetchNode<T>(t.prefix()[a]);
    for (int a = 0; a < t.suffix().size(); ++a) prefetchNode<T>(t.suffix()[a]);
  }
}

// The summed size of xs[0 .. k).
template <class T, class Item>
std::int64_t itemsSize(const Item* xs, int k) {
  if constexpr (isElemLevel<T, Item>) {
    return k;
  } else {
    std::int64_t s = 0;
    for (int j = 0; j < k; ++j) s = wrapAdd(s, itemSize<T, Item>(xs[j]));
    return s;
  }
}

// The item of xs[0 .. k) that holds offset i: the first whose running size sum exceeds i
// (signed); the last item is taken without a test. `before` receives the sizes before it.
template <class T, class Item>
int chooseItem(const Item* xs, int k, std::int64_t i, std::int64_t& before) {
  before = 0;
  for (int j = 0; j + 1 < k; ++j) {
    std::int64_t next = wrapAdd(before, itemSize<T, Item>(xs[j]));
    if (i < next) return j;
    before = next;
  }
  return k - 1;
}

// The record of a Deep record's middle, forced; null for an empty middle. It is kept in the
// record once found, so that later descents read no cell.
template <class T, class Item>
[[gnu::noinline]] const NodeRec<T>* findMiddleRec(const TreeRec<T, Item>* r) {
  const NodeRec<T>* m = r->mid.force().rec();
  if (m) r->spine.mid.store(m, std::memory_order_release);
  return m;
}
template <class T, class Item>
[[gnu::always_inline]] inline const NodeRec<T>* middleRec(const TreeRec<T, Item>* r) {
  const NodeRec<T>* m = r->spine.mid.load(std::memory_order_acquire);
  if (m) [[likely]]
    return m;
  return findMiddleRec<T, Item>(r);
}

// The part of a node-level tree record holding offset o (0 <= o < its size): prefix item
// `slot` (slot < np), the middle (slot == np; `midRec` is the forced middle's record) or
// suffix item `slot - np - 1`; `offset` is what is left of o inside the part. The prefix size
// is read from the record's cache; the middle is forced and sized only when o is past the
// prefix, as the recursive descents do.
template <class T>
struct RecChoice {
  int slot;
  std::int64_t offset;
  const NodeItem<T>* item;  // the chosen digit item, or null for the middle
  const NodeRec<T>* midRec;  // the forced middle's record when it is chosen
};

template <class T>
[[gnu::always_inline]] inline RecChoice<T> chooseInRec(const NodeRec<T>* r, std::int64_t o) {
  using NI = NodeItem<T>;
  if (r->single) return {0, o, &r->pr[0], nullptr};
  const int np = r->npr;
  std::int64_t spr = keptDigitSize<T, NI>(r->digitSizes.pr, r->pr);
  const std::int64_t ssf = keptDigitSize<T, NI>(r->digitSizes.sf, r->sf);
  std::int64_t before;
  if (spr >= 0 && ssf >= 0) [[likely]] {
    // Both digit sizes kept: the middle is sized by the record's own size, not read.
    if (o < spr) {
      const int j = chooseItem<T, NI>(r->pr.data(), np, o, before);
      return {j, wrapSub(o, before), &r->pr[j], nullptr};
    }
    const std::int64_t spm = wrapSub(r->size, ssf);
    if (o < spm) return {np, wrapSub(o, spr), nullptr, middleRec<T, NI>(r)};
    if (!r->mid.isReady()) r->mid.force();  // forced on the way to the suffix too
    const int j = chooseItem<T, NI>(r->sf.data(), r->nsf, wrapSub(o, spm), before);
    return {np + 1 + j, wrapSub(wrapSub(o, spm), before), &r->sf[j], nullptr};
  }
  if (spr < 0) spr = itemsSize<T, NI>(r->pr.data(), np);
  if (o < spr) {
    const int j = chooseItem<T, NI>(r->pr.data(), np, o, before);
    return {j, wrapSub(o, before), &r->pr[j], nullptr};
  }
  const NodeTree<T>& m = r->mid.force();
  const std::int64_t spm = wrapAdd(spr, treeSize<T, NI>(m));
  if (o < spm) return {np, wrapSub(o, spr), nullptr, m.rec()};
  const int j = chooseItem<T, NI>(r->sf.data(), r->nsf, wrapSub(o, spm), before);
  return {np + 1 + j, wrapSub(wrapSub(o, spm), before), &r->sf[j], nullptr};
}

// The child of a node holding offset i (as chooseItem over its children), `before`
// receiving the sizes before it: for an inner node from the child ends kept in the node,
// without reading the children.
template <class T>
[[gnu::noinline]] int chooseChildBySizes(const Node<T>& n, std::int64_t i, std::int64_t& before) {
  prefetchChildren<T>(n);
  return chooseItem<T, NodeItem<T>>(n.u.n, n.arity, i, before);
}
template <class T, class Item>
[[gnu::always_inline]] inline int chooseChildOf(const Node<T>& n, std::int64_t i, std::int64_t& before) {
  if constexpr (isElemLevel<T, Item>) {
    const int j = i < 1 ? 0 : (i < 2 || n.arity == 2) ? 1
                                                      : 2;
    before = j;
    return j;
  } else {
    const std::uint64_t ends = n.packedEnds();
    if (ends != 0) [[likely]] {
      // Without branches: the choice depends on the position, which a random access makes
      // unpredictable at every level. Each test is declared as likely as not, which makes the
      // selections conditional moves.
      const std::int64_t e0 = static_cast<std::int64_t>(ends & 0xFFFFFF);
      const std::int64_t e1 = static_cast<std::int64_t>(ends >> 24);
      const bool past0 = __builtin_expect_with_probability(i >= e0, 1, 0.5);
      const bool past1 = __builtin_expect_with_probability((i >= e1) & (n.arity == 3), 1, 0.5);
      const std::int64_t b = past0 ? e0 : 0;
      before = past1 ? e1 : b;
      return static_cast<int>(past0) + static_cast<int>(past1);
    }
    return chooseChildBySizes<T>(n, i, before);
  }
}
// The word holding a node's arity, leaf kind and kept child ends (the bytes from `arity`
// to the children), read in one load.
template <class T>
[[gnu::always_inline]] inline std::uint64_t nodeHead(const Node<T>& n) noexcept {
  if constexpr (std::endian::native == std::endian::little) {
    std::uint64_t w;
    std::memcpy(&w, &n.arity, sizeof w);
    return w;
  } else {
    return n.arity | std::uint64_t{n.leaf} << 8 | n.packedEnds() << 16;
  }
}
// The child of a node holding offset o, chosen from the child ends kept in the node, with o
// reduced to the offset inside it; null (o unchanged) when the node keeps no ends: a leaf, or
// an inner node built from children in cells. One load and no branch on the position (a
// random position makes every such branch as likely taken as not); a Node2 (its arity's low
// bit clear) never passes its second end, so whatever the offset the child exists.
template <class T>
[[gnu::always_inline]] inline const NodeItem<T>* chooseKeptChild(const Node<T>& n, std::int64_t& o) noexcept {
  const std::uint64_t w = nodeHead<T>(n);
  const std::uint64_t e0 = (w >> 16) & 0xFFFFFF;
  if (e0 == 0) [[unlikely]]
    return nullptr;
  const std::uint64_t e1 = (w >> 40) & 0x7FFFFF;
  const std::uint64_t u = static_cast<std::uint64_t>(o);
  const bool past0 = __builtin_expect_with_probability(u >= e0, 1, 0.5);
  const bool past1 = __builtin_expect_with_probability((u >= e1) & static_cast<bool>(w & 1), 1, 0.5);
  const std::uint64_t b = past0 ? e0 : 0;
  o = static_cast<std::int64_t>(u - (past1 ? e1 : b));
  return n.u.n + (std::size_t{past0} + std::size_t{past1});
}

// The child of an inner node holding offset o, and the offset left inside it.
template <class T>
[[gnu::always_inline]] inline int chooseChild(const Node<T>* n, std::int64_t& o) {
  std::int64_t before;
  const int j = chooseChildOf<T, NodeItem<T>>(*n, o, before);
  o = wrapSub(o, before);
  return j;
}

// The node of a digit's evaluated items xs[0 .. k) holding offset i, as chooseItem, with
// `left` receiving the offset inside it: every item's size is read and the choice made by
// selection, since a random position makes a branch per item unpredictable.
template <class T>
[[gnu::always_inline]] inline const Node<T>* pickNode(const NodeItem<T>* xs, int k, std::int64_t i, std::int64_t& left) {
  const Node<T>* chosen = xs[0].force().get();
  std::int64_t end = chosen->size;  // the sizes of xs[0 .. a)
  std::int64_t before = 0;
  bool past = true;  // i lies past every item before xs[a]
  for (int a = 1; a < k; ++a) {
    const Node<T>* x = xs[a].force().get();
    past = past && i >= end;
    chosen = past ? x : chosen;
    before = past ? end : before;
    end = wrapAdd(end, x->size);
  }
  left = wrapSub(i, before);
  return chosen;
}

}  // namespace detail

}  // namespace vorel::Data::Sequence::Internal

#endif  // VOREL_DATA_SEQUENCE_INTERNAL_DESCENT_CHOICE_HPP
