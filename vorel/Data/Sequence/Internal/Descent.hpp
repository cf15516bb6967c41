// Part of the module vorel::Data::Sequence::Internal, included by Internal.hpp before the
// sequence type: the descents by position (choosing a digit item, the middle or a node's
// child from sizes kept in the record or node already held) and the walk behind the
// sequence's iterators.
//
// Representation notes: a node keeps the ends of its first two children, a node-level
// record the sizes of its digits, and every record its middle's record and (node level) a
// record a few spine levels down with the offset where it starts, all filled in by the
// descents themselves; an index then follows one pointer per spine level, one per
// kSpineSkip levels, or one to the last Deep record at once, and one per node level.
//
// Recursion: none. Descents loop down the spine and then down the nodes; the walk keeps its
// path in a fixed array of frames (at most 2 per spine level of a tree of 2^63 elements).

#if !defined(VOREL_DATA_SEQUENCE_INTERNAL_CORE)
// Included on its own: the module header includes this file in its place.
#include "vorel/Data/Sequence/Internal.hpp"
#elif !defined(VOREL_DATA_SEQUENCE_INTERNAL_DESCENT_HPP)
#define VOREL_DATA_SEQUENCE_INTERNAL_DESCENT_HPP

#include <atomic>
#include <bit>
#include <compare>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <type_traits>

#include "zelbase/Internal/Algorithm.hpp"

namespace vorel::Data::Sequence::Internal {

template <class T>
class Seq;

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

// Whether a node-level record is the last Deep record of its chain of middles (its middle is
// empty or a Single, whose size a skip cannot test); a middle still deferred counts as not
// known, and is not forced here.
template <class T>
[[gnu::always_inline]] inline bool lastDeepOfSpine(const NodeRec<T>* m) noexcept {
  if (m->single) return false;
  // Acquire: the record was built by whichever thread kept it, and is read here.
  if (const NodeRec<T>* r = m->spine.mid.load(std::memory_order_acquire)) return r->single;
  if (!m->mid.isEvaluated()) return false;
  const NodeRec<T>* r = m->mid.force().rec();
  return !r || r->single;
}

// Keeps `to`, `levels` middles below `from` and starting at offset `off` in it, as from's skip.
template <class T>
inline void keepSkip(const NodeRec<T>* from, const NodeRec<T>* to, std::int64_t off, int levels) noexcept {
  from->spine.skipOff.store(off, std::memory_order_relaxed);
  from->skipLevels.store(static_cast<std::uint8_t>(levels), std::memory_order_relaxed);
  from->spine.skip.store(to, std::memory_order_release);
}

// The node holding offset o of a node-level record (0 <= o < its size), and the offset left
// inside it: one loop down the middles. A record whose kept skip holds the offset is left for
// the skip at once. The first record (the one below the top) keeps the last Deep record of its
// chain, found when a descent ends there: most elements of a large sequence lie in that
// record's digits, so most descents make one jump. The records below it passed one level at
// a time fill in the skips they lack, kSpineSkip levels down (the last kSpineSkip of them are
// remembered, with the offsets where they start). `depth` is increased by the levels gone
// down: a node of a record `depth` middles below the top has that height (1: a leaf).
template <class T>
[[gnu::noinline]] const Node<T>* nodeAtRec(const NodeRec<T>* m, std::int64_t& o, int& depth) {
  const NodeRec<T>* const first = m;
  const int firstDepth = depth;
  const NodeRec<T>* ring[kSpineSkip];
  std::int64_t ringStart[kSpineSkip];
  int run = 0;  // records passed one level at a time since the last jump
  std::int64_t start = 0;  // where m's elements start in the first record's
  const Node<T>* found;  // in m's digits
  for (;;) {
    if (const NodeRec<T>* k = m->spine.skip.load(std::memory_order_acquire)) {
      const std::int64_t off = m->spine.skipOff.load(std::memory_order_relaxed);
      const std::int64_t inK = wrapSub(o, off);
      if (static_cast<std::uint64_t>(inK) < static_cast<std::uint64_t>(k->size)) {
        o = inK;
        start = wrapAdd(start, off);
        depth += m->skipLevels.load(std::memory_order_relaxed);
        m = k;
        run = 0;
        continue;
      }
    }
    ring[run % kSpineSkip] = m;
    ringStart[run % kSpineSkip] = start;
    ++run;
    const std::int64_t spr = m->digitSizes.pr.load(std::memory_order_relaxed);
    const std::int64_t ssf = m->digitSizes.sf.load(std::memory_order_relaxed);
    if (!m->single && (spr | ssf) >= 0) [[likely]] {
      // Both digit sizes kept: one unsigned comparison tells the middle from the digits,
      // and the digit's node is picked without branches.
      const std::int64_t inMid = wrapSub(o, spr);
      if (static_cast<std::uint64_t>(inMid) < static_cast<std::uint64_t>(wrapSub(wrapSub(m->size, ssf), spr))) [[likely]] {
        start = wrapAdd(start, spr);
        o = inMid;
        m = middleRec<T, NodeItem<T>>(m);
        ++depth;
      } else {
        const bool suffix = o >= spr;
        // The middle is forced on the way to the suffix too (kept once it is).
        if (!m->spine.mid.load(std::memory_order_relaxed) && suffix && !m->mid.isReady()) m->mid.force();
        const NodeItem<T>* xs = suffix ? m->sf.data() : m->pr.data();
        const int k = suffix ? m->nsf : m->npr;
        found = pickNode<T>(xs, k, suffix ? wrapSub(o, wrapSub(m->size, ssf)) : o, o);
        break;
      }
    } else {
      const RecChoice<T> c = chooseInRec<T>(m, o);
      if (c.item) {
        o = c.offset;
        found = c.item->force().get();
        break;
      }
      start = wrapAdd(start, wrapSub(o, c.offset));
      o = c.offset;
      m = c.midRec;
      ++depth;
    }
    if (run >= kSpineSkip && !m->single) {
      const int a = (run - kSpineSkip) % kSpineSkip;
      const NodeRec<T>* up = ring[a];
      // The first record keeps the end of the chain instead.
      if (up != first && !up->spine.skip.load(std::memory_order_relaxed))
        keepSkip<T>(up, m, wrapSub(start, ringStart[a]), kSpineSkip);
    }
  }
  // The first record keeps m when it ends the chain.
  if (m != first && !first->spine.skip.load(std::memory_order_relaxed) && depth - firstDepth <= 255 && lastDeepOfSpine<T>(m))
      [[unlikely]]
    keepSkip<T>(first, m, start, depth - firstDepth);
  return found;
}

// nodeAtRec when everything it needs is kept already (the common case once a few descents
// have passed): the same choices and jumps, reading only what the records keep, writing
// nothing and forcing nothing, and keeping no list of the records passed. Null when a record
// lacks what it needs (a middle not yet kept, digit sizes unknown, a Single's node in a cell,
// a suffix whose middle is still deferred) or when nodeAtRec would keep a skip on this path:
// the caller then takes nodeAtRec from the start, which does the same reads first. On success
// o and depth are as nodeAtRec leaves them.
template <class T>
[[gnu::always_inline]] inline const Node<T>* nodeAtKept(const NodeRec<T>* const first, std::int64_t& o, int& depth) {
  const NodeRec<T>* m = first;
  std::int64_t left = o;
  int d = depth;
  int run = 0;  // records passed one level at a time since the last jump
  bool jumped = false;
  const Node<T>* found;
  for (;;) {
    if (const NodeRec<T>* k = m->spine.skip.load(std::memory_order_acquire)) {
      const std::int64_t inK = wrapSub(left, m->spine.skipOff.load(std::memory_order_relaxed));
      if (static_cast<std::uint64_t>(inK) < static_cast<std::uint64_t>(k->size)) {
        left = inK;
        d += m->skipLevels.load(std::memory_order_relaxed);
        m = k;
        run = 0;
        jumped = true;
        continue;
      }
    }
    if (m->single) {
      const NodeItem<T>& x = m->pr[0];
      if (!x.isReady()) [[unlikely]]
        return nullptr;
      found = x.force().get();
      break;
    }
    const std::int64_t spr = m->digitSizes.pr.load(std::memory_order_relaxed);
    const std::int64_t ssf = m->digitSizes.sf.load(std::memory_order_relaxed);
    if ((spr | ssf) < 0) [[unlikely]]
      return nullptr;
    const std::int64_t inMid = wrapSub(left, spr);
    if (static_cast<std::uint64_t>(inMid) < static_cast<std::uint64_t>(wrapSub(wrapSub(m->size, ssf), spr))) {
      const NodeRec<T>* mm = m->spine.mid.load(std::memory_order_acquire);
      if (!mm) [[unlikely]]
        return nullptr;
      left = inMid;
      m = mm;
      ++d;
      // nodeAtRec keeps a skip in the record kSpineSkip levels up, unless that is the first.
      if (++run >= kSpineSkip && !m->single && (jumped || run != kSpineSkip)) [[unlikely]]
        return nullptr;
      continue;
    }
    // The middle is forced on the way to the suffix (the test on the position comes last: it
    // is as likely true as not, the others are not).
    const bool suffix = left >= spr;
    if (!m->spine.mid.load(std::memory_order_relaxed) && !m->mid.isEvaluated() && suffix) [[unlikely]]
      return nullptr;
    const NodeItem<T>* xs = suffix ? m->sf.data() : m->pr.data();
    const int k = suffix ? m->nsf : m->npr;
    found = pickNode<T>(xs, k, suffix ? wrapSub(left, wrapSub(m->size, ssf)) : left, left);
    break;
  }
  // The first record keeps the end of its chain once a descent has found it there.
  if (m != first && !first->spine.skip.load(std::memory_order_relaxed) && lastDeepOfSpine<T>(m)) [[unlikely]]
    return nullptr;
  o = left;
  depth = d;
  return found;
}

// Where an element sits: a cell (of a digit or a leaf of cells), or a value of a leaf of
// values.
template <class T>
struct SlotAddr {
  const Elem<T>* cell;
  const typename Node<T>::Value* value;  // when cell is null

  // The element, evaluated.
  const T& force() const {
    if constexpr (unboxedLeaves<T>) {
      if (!cell) return *value;
    }
    return cell->force();
  }
  // The slot as a cell: the cell itself, or a ready copy of the value.
  Elem<T> copy() const {
    if constexpr (unboxedLeaves<T>) {
      if (!cell) return Elem<T>(*value);
    }
    return *cell;
  }
};

// A node reached by a descent, the offset left inside it and its height.
template <class T>
struct NodeAt {
  const Node<T>* node;
  std::int64_t offset;
  int depth;
};
// nodeAtRec, out of line: the descent when a record lacks what nodeAtKept reads.
template <class T>
[[gnu::noinline]] NodeAt<T> nodeAtFilling(const NodeRec<T>* m, std::int64_t o) {
  int depth = 1;
  const Node<T>* n = nodeAtRec<T>(m, o, depth);
  return {n, o, depth};
}
// The rest of a descent below n without kept ends (a node built from children in cells, or
// a hand-built tree whose leaves lie at another depth): every child's size is read.
template <class T>
[[gnu::noinline]] NodeAt<T> leafByChildSizes(const Node<T>* n, std::int64_t o) {
  while (!n->leaf) {
    const int j = chooseChild<T>(n, o);
    n = n->u.n[j].force().get();
  }
  return {n, o, 1};
}

// The element slot at position i of a non-empty element-level record (0 <= i < size): one
// loop down the middles, then one down the nodes. The middles and nodes on the path are
// forced, as by lookupTree. On a large sequence every node below the top few is a cache
// miss, and independent indexes overlap only as far as the processor's window reaches from
// one to the next, so the common path is kept short: what the records keep is read without
// writing or forcing anything (nodeAtKept), one word per node gives the child, and every
// other case is out of line.
template <class T>
SlotAddr<T> slotAtRec(const TreeRec<T, Elem<T>>* r, std::int64_t i) {
  if (r->single) return {&r->pr[0], nullptr};
  const int np = r->npr;
  if (i < np) return {&r->pr[i], nullptr};
  const std::int64_t spm = r->size - r->nsf;
  if (i >= spm) {
    if (!r->mid.isReady()) r->mid.force();  // forced on the way to the suffix too
    return {&r->sf[i - spm], nullptr};
  }
  const NodeRec<T>* const m = middleRec<T, Elem<T>>(r);
  std::int64_t o = i - np;
  int depth = 1;
  const Node<T>* n = nodeAtKept<T>(m, o, depth);
  if (!n) [[unlikely]] {
    const NodeAt<T> a = nodeAtFilling<T>(m, i - np);
    n = a.node;
    o = a.offset;
    depth = a.depth;
  }
  // The node's height is known from the spine, so the loop's end depends on no node read:
  // a branch waiting for a cache miss would stop the processor from starting on the next
  // descent. A node keeping no ends (a leaf earlier than that, only in a hand-built tree, or
  // a node built from children in cells) ends the loop, and the rest is read child by child.
  for (int h = depth - 1; h > 0; --h) {
    const NodeItem<T>* x = chooseKeptChild<T>(*n, o);
    if (!x) [[unlikely]]
      break;
    n = x->force().get();
    // A node may span two cache lines, and its children's ends and the chosen child sit on
    // either: both are requested at once rather than one after the other.
    __builtin_prefetch(reinterpret_cast<const char*>(n) + 64);
  }
  if (!n->leaf) [[unlikely]] {
    const NodeAt<T> a = leafByChildSizes<T>(n, o);
    n = a.node;
    o = a.offset;
  }
  const std::int64_t last = n->arity - 1;
  const std::int64_t jj = __builtin_expect_with_probability(o <= 0, 1, 0.5) ? 0 : o;
  const int j = static_cast<int>(__builtin_expect_with_probability(jj >= last, 1, 0.5) ? last : jj);
  if constexpr (unboxedLeaves<T>) {
    if (n->leaf == kValueLeaf) return {nullptr, n->values() + j};
  }
  return {&n->u.e[j], nullptr};
}

// A walk over the element slots: a stack of frames (a tree record and a slot, or a node and
// a child) as deep as the tree, in a fixed array, plus the run of slots the current element
// belongs to (a leaf's children or a top digit), which ++ and -- step through without
// touching the stack. Tree slots: the prefix items, then the middle, then the suffix items.
// seek(p) descends from the root by the cached sizes, so a jump costs one descent.
template <class T>
class SeqWalk {
public:
  using Value = typename Node<T>::Value;

  SeqWalk() noexcept = default;
  SeqWalk(const TreeRec<T, Elem<T>>* root, std::int64_t pos) noexcept : root_(root), pos_(pos) {}
  SeqWalk(const SeqWalk& o) noexcept { copyFrom(o); }
  SeqWalk& operator=(const SeqWalk& o) noexcept {
    if (this != &o) copyFrom(o);
    return *this;
  }

  // The element reached, evaluated; only at a slot.
  const T& value() const {
    if constexpr (unboxedLeaves<T>) {
      if (values_) return *reinterpret_cast<const Value*>(cur());
    }
    return reinterpret_cast<const Elem<T>*>(cur())->force();
  }
  // The slot reached: a cell, or (atValue()) a value of a leaf of values.
  bool atValue() const noexcept { return values_; }
  const Elem<T>& cell() const noexcept { return *reinterpret_cast<const Elem<T>*>(cur()); }
  const Value& rawValue() const noexcept { return *reinterpret_cast<const Value*>(cur()); }
  std::int64_t position() const noexcept { return pos_; }

  void first() { seek(0); }

  // The address of the slot reached.
  const unsigned char* cur() const noexcept { return runBegin_ + (pos_ - runPos_) * stride_; }

  // The slot at position p (0 <= p < size); any other position leaves no slot (the end).
  void seek(std::int64_t p) {
    pos_ = p;
    depth_ = 0;
    clearRun();
    if (!root_ || static_cast<std::uint64_t>(p) >= static_cast<std::uint64_t>(rootSize())) return;
    ahead_ = rootSize() > kAheadFrom;
    const TreeRec<T, Elem<T>>* r = root_;
    const int np = r->pr.size();
    if (r->single) {
      push(r, Kind::Top, 0, 2);
      enterCells(r->pr.data(), 1, 0);
      return;
    }
    const int ns = r->sf.size();
    const int nslots = np + 1 + ns;
    if (p < np) {
      push(r, Kind::Top, p, nslots);
      enterCells(r->pr.data(), np, static_cast<int>(p));
      return;
    }
    const std::int64_t spm = r->size - ns;
    if (p >= spm) {
      if (!r->mid.isReady()) r->mid.force();  // forced on the way to the suffix too
      const int k = static_cast<int>(p - spm);
      push(r, Kind::Top, np + 1 + k, nslots);
      enterCells(r->sf.data(), ns, k);
      return;
    }
    push(r, Kind::Top, np, nslots);
    std::int64_t o = p - np;
    const Node<T>* n;
    for (const NodeRec<T>* m = middleRec<T, Elem<T>>(r);;) {
      const RecChoice<T> c = chooseInRec<T>(m, o);
      push(m, Kind::Mid, c.slot, m->single ? 2 : m->pr.size() + 1 + m->sf.size());
      o = c.offset;
      if (c.item) {
        n = c.item->force().get();
        break;
      }
      m = c.midRec;
    }
    for (;;) {
      if (n->leaf) {
        const int j = static_cast<int>(o <= 0 ? 0 : o >= n->arity ? n->arity - 1
                                                                  : o);
        push(n, Kind::Node, j, n->arity);
        enterLeaf(n, j);
        return;
      }
      const int j = chooseChild<T>(n, o);
      push(n, Kind::Node, j, n->arity);
      n = n->u.n[j].force().get();
    }
  }

  void next() {
    ++pos_;
    if (pos_ < runEndPos_) [[likely]]
      return;
    nextRun();
  }
  void prev() {
    if (pos_ > runPos_) [[likely]] {
      --pos_;
      return;
    }
    if (!runBegin_) {
      // From the end (or outside): a descent to the slot before.
      seek(pos_ - 1);
      return;
    }
    --pos_;
    prevRun();
  }

private:
  enum class Kind : std::uint8_t { Top,
                                   Mid,
                                   Node };
  struct Frame {
    const void* rec;
    Kind kind;
    std::int8_t slot;
    std::int8_t slots;
    std::int8_t runStart;  // the slot of the run's first element (innermost frame only)
  };
  // A tree of 2^63 elements nests at most 63 middles, each node path as deep.
  static constexpr int kMaxDepth = 1 + 2 * 63;
  // The length from which the walk requests nodes a subtree ahead (about 1 MB of nodes).
  static constexpr std::int64_t kAheadFrom = std::int64_t{1} << 15;

  std::int64_t rootSize() const noexcept { return root_->single ? 1 : root_->size; }

  void copyFrom(const SeqWalk& o) noexcept {
    root_ = o.root_;
    pos_ = o.pos_;
    runBegin_ = o.runBegin_;
    runPos_ = o.runPos_;
    runEndPos_ = o.runEndPos_;
    stride_ = o.stride_;
    values_ = o.values_;
    std::copy(o.sib_, o.sib_ + kSibLevels, sib_);
    std::copy(o.sibEnd_, o.sibEnd_ + kSibLevels, sibEnd_);
    std::copy(o.sibBase_, o.sibBase_ + kSibLevels, sibBase_);
    std::copy(o.sibSlot0_, o.sibSlot0_ + kSibLevels, sibSlot0_);
    depth_ = o.depth_;
    ahead_ = o.ahead_;
    zelbase::detail::copy(o.stack_, o.stack_ + o.depth_, stack_);
  }

  void push(const void* rec, Kind kind, std::int64_t slot, int slots) {
    if (depth_ == kMaxDepth) [[unlikely]]
      zelbase::raise("Data.Sequence: tree too deep to walk");
    stack_[depth_++] = Frame{rec, kind, static_cast<std::int8_t>(slot), static_cast<std::int8_t>(slots), 0};
  }
  // The run of a leaf's children (cells or values), without the current slot.
  void leafRun(const Node<T>* n) noexcept {
    if constexpr (unboxedLeaves<T>) {
      if (n->leaf == kValueLeaf) {
        values_ = true;
        stride_ = sizeof(Value);
        runBegin_ = reinterpret_cast<const unsigned char*>(n->values());
        return;
      }
    }
    values_ = false;
    stride_ = sizeof(Elem<T>);
    runBegin_ = reinterpret_cast<const unsigned char*>(n->u.e);
  }
  // The innermost frame's slot k of a run of n cells starting at first.
  void enterCells(const Elem<T>* first, int n, int k) noexcept {
    values_ = false;
    stride_ = sizeof(Elem<T>);
    runBegin_ = reinterpret_cast<const unsigned char*>(first);
    enterAt(n, k);
  }
  // The innermost frame's slot k of the children of the leaf n.
  void enterLeaf(const Node<T>* n, int k) noexcept {
    leafRun(n);
    enterAt(n->arity, k);
  }
  // The run just set is of n slots, and the position is at its slot k.
  void enterAt(int n, int k) noexcept {
    Frame& f = stack_[depth_ - 1];
    f.runStart = static_cast<std::int8_t>(f.slot - k);
    runPos_ = pos_ - k;
    runEndPos_ = runPos_ + n;
    noteSiblings();
  }
  // The items after frame f's slot that hold nodes of the same height: the later children
  // of a node, or the later items of the digit of a node-level record the slot is in. `base`
  // and `slot0` give the frame slot of an item back (slot0 + its index from base). False for
  // any other frame (an element-level record, or a record's middle slot).
  static bool laterItems(const Frame& f, const NodeItem<T>*& b, const NodeItem<T>*& e, const NodeItem<T>*& base,
                         std::int8_t& slot0) noexcept {
    if (f.kind == Kind::Node) {
      const Node<T>* n = static_cast<const Node<T>*>(f.rec);
      base = n->u.n;
      slot0 = 0;
      b = base + f.slot + 1;
      e = base + n->arity;
      return true;
    }
    if (f.kind != Kind::Mid) return false;
    const NodeRec<T>* r = static_cast<const NodeRec<T>*>(f.rec);
    if (r->single) {
      if (f.slot != 0) return false;
      base = r->pr.data();
      slot0 = 0;
      b = e = base + 1;
      return true;
    }
    const int np = r->npr;
    if (f.slot < np) {
      base = r->pr.data();
      slot0 = 0;
      b = base + f.slot + 1;
      e = base + np;
      return true;
    }
    if (f.slot == np) return false;
    base = r->sf.data();
    slot0 = static_cast<std::int8_t>(np + 1);
    b = base + (f.slot - np);
    e = base + r->nsf;
    return true;
  }
  void clearSiblings() noexcept {
    for (int l = 0; l < kSibLevels; ++l) sib_[l] = sibEnd_[l] = nullptr;
  }
  // The later siblings of a leaf run, and of its ancestors up to kSibLevels - 1 levels up
  // while they are nodes (none for a run of a top digit).
  void noteSiblings() noexcept {
    clearSiblings();
    if (depth_ < 2 || stack_[depth_ - 1].kind != Kind::Node) return;
    for (int l = 0; l < kSibLevels; ++l) {
      const int d = depth_ - 2 - l;
      if (d < 0) return;
      if (!laterItems(stack_[d], sib_[l], sibEnd_[l], sibBase_[l], sibSlot0_[l])) {
        sib_[l] = sibEnd_[l] = nullptr;
        return;
      }
      if (stack_[d].kind != Kind::Node) return;
    }
  }
  // Writes the leaf reached and the slots of its ancestors back into their frames (a step to
  // a sibling leaf leaves its frame's node to the kept siblings: the leaf is the item before
  // the next sibling).
  void syncSiblings() noexcept {
    if (sibEnd_[0]) stack_[depth_ - 1].rec = (sib_[0] - 1)->force().get();
    for (int l = 0; l < kSibLevels && sibEnd_[l]; ++l)
      stack_[depth_ - 2 - l].slot = static_cast<std::int8_t>(sibSlot0_[l] + (sib_[l] - sibBase_[l]) - 1);
  }
  void clearRun() noexcept {
    runBegin_ = nullptr;
    runPos_ = std::numeric_limits<std::int64_t>::max();
    runEndPos_ = std::numeric_limits<std::int64_t>::min();
    stride_ = sizeof(Elem<T>);
    values_ = false;
    clearSiblings();
  }
  // Writes the slot of the element the step in direction dir left back into the innermost
  // frame (and, for a leaf, the slot count, which the steps between sibling leaves leave to
  // the run).
  void leaveRun(int dir) noexcept {
    Frame& f = stack_[depth_ - 1];
    f.slot = static_cast<std::int8_t>(f.runStart + (pos_ - dir - runPos_));
    if (f.kind == Kind::Node) f.slots = static_cast<std::int8_t>(runEndPos_ - runPos_);
  }

  // Past the end of the current run. The next leaf of the same parent is entered from the
  // kept siblings; otherwise it is reached from the nearest node frame with a child left,
  // down its first children; anything else goes through the tree records.
  [[gnu::always_inline]] inline void nextRun() {
    if (sib_[0] != sibEnd_[0]) [[likely]] {
      const Node<T>* n = sib_[0]->force().get();
      if (n->leaf) [[likely]] {
        ++sib_[0];
        leafRun(n);
        runPos_ = pos_;
        runEndPos_ = pos_ + n->arity;
        return;
      }
    } else if (sib_[1] != sibEnd_[1]) {
      if (nextParent()) return;
    } else if (nextUp()) {
      return;
    }
    nextRunSlow();
  }
  // The first leaf of the parent's next sibling (false when it is not a parent of leaves).
  bool nextParent() {
    const Node<T>* parent = sib_[1]->force().get();
    if (parent->leaf) return false;
    const Node<T>* n = parent->u.n[0].force().get();
    if (!n->leaf) return false;
    ++sib_[1];
    if (ahead_) prefetchAhead();
    Frame& p = stack_[depth_ - 2];
    p.rec = parent;
    p.slots = static_cast<std::int8_t>(parent->arity);
    stack_[depth_ - 1].rec = n;
    sibBase_[0] = parent->u.n;
    sibSlot0_[0] = 0;
    sib_[0] = parent->u.n + 1;
    sibEnd_[0] = parent->u.n + parent->arity;
    leafRun(n);
    runPos_ = pos_;
    runEndPos_ = pos_ + n->arity;
    return true;
  }
  // The first leaf of the next sibling of the nearest kept ancestor above the parent that
  // has one, down its first children (false when there is none, or the nodes on the way do
  // not end in a leaf at the expected depth; nothing is changed then).
  [[gnu::noinline]] bool nextUp() {
    int l = 2;
    while (l < kSibLevels && sibEnd_[l] && sib_[l] == sibEnd_[l]) ++l;
    if (l == kSibLevels || !sibEnd_[l]) return false;
    const Node<T>* path[kSibLevels];
    const Node<T>* n = sib_[l]->force().get();
    for (int k = l; k >= 1; --k) {
      if (n->leaf) return false;
      path[k] = n;
      n = n->u.n[0].force().get();
    }
    if (!n->leaf) return false;
    ++sib_[l];
    for (int k = l; k >= 1; --k) {
      const Node<T>* x = path[k];
      Frame& f = stack_[depth_ - 1 - k];
      f.rec = x;
      f.slots = static_cast<std::int8_t>(x->arity);
      sibBase_[k - 1] = x->u.n;
      sibSlot0_[k - 1] = 0;
      sib_[k - 1] = x->u.n + 1;
      sibEnd_[k - 1] = x->u.n + x->arity;
    }
    if (ahead_) {
      // The nodes entered above the parent: their later children, and the next node of
      // their height, are requested now, a subtree ahead.
      for (int k = l; k >= 2; --k) {
        for (const NodeItem<T>* q = sib_[k - 1]; q != sibEnd_[k - 1]; ++q) prefetch(*q);
        if (sib_[k] != sibEnd_[k]) prefetch(*sib_[k]);
      }
      prefetchAhead();
    }
    stack_[depth_ - 1].rec = n;
    leafRun(n);
    runPos_ = pos_;
    runEndPos_ = pos_ + n->arity;
    return true;
  }
  [[gnu::noinline]] void nextRunSlow() {
    if (!runBegin_) return;  // past the end: the position alone moves
    syncSiblings();
    if (stack_[depth_ - 1].kind == Kind::Node) {
      int d = depth_ - 2;
      while (d >= 0 && stack_[d].kind == Kind::Node && stack_[d].slot + 1 == stack_[d].slots) --d;
      if (d >= 0 && stack_[d].kind == Kind::Node) {
        Frame& p = stack_[d];
        ++p.slot;
        const Node<T>* n = static_cast<const Node<T>*>(p.rec)->u.n[p.slot].force().get();
        depth_ = d + 1;
        while (!n->leaf) {
          pushNode(n, +1);
          n = n->u.n[0].force().get();
        }
        push(n, Kind::Node, 0, n->arity);
        enterLeaf(n, 0);
        return;
      }
    }
    leaveRun(+1);
    if (step(+1)) settle(+1);
    else
      clearRun();
  }
  void prevRun() {
    syncSiblings();
    if (stack_[depth_ - 1].kind == Kind::Node) {
      if (depth_ >= 2) {
        Frame& p = stack_[depth_ - 2];
        if (p.kind == Kind::Node && p.slot > 0) {
          const Node<T>* n = static_cast<const Node<T>*>(p.rec)->u.n[p.slot - 1].force().get();
          if (n->leaf) [[likely]] {
            --p.slot;
            stack_[depth_ - 1].rec = n;
            leafRun(n);
            runPos_ = pos_ - (n->arity - 1);
            runEndPos_ = pos_ + 1;
            noteSiblings();
            return;
          }
        }
      }
      int d = depth_ - 2;
      while (d >= 0 && stack_[d].kind == Kind::Node && stack_[d].slot == 0) --d;
      if (d >= 0 && stack_[d].kind == Kind::Node) {
        Frame& p = stack_[d];
        --p.slot;
        const Node<T>* n = static_cast<const Node<T>*>(p.rec)->u.n[p.slot].force().get();
        depth_ = d + 1;
        while (!n->leaf) {
          pushNode(n, -1);
          n = n->u.n[n->arity - 1].force().get();
        }
        push(n, Kind::Node, n->arity - 1, n->arity);
        enterLeaf(n, n->arity - 1);
        return;
      }
    }
    leaveRun(-1);
    if (step(-1)) settle(-1);
    else
      clearRun();
  }

  // Moves the innermost frame one slot on, dropping exhausted frames; false at either end.
  bool step(int dir) noexcept {
    while (depth_ > 0) {
      Frame& f = stack_[depth_ - 1];
      const int s = f.slot + dir;
      if (s >= 0 && s < f.slots) {
        f.slot = static_cast<std::int8_t>(s);
        return true;
      }
      --depth_;
    }
    return false;
  }

  template <class Item>
  static const Item* slotItem(const TreeRec<T, Item>* r, int slot) noexcept {
    const int np = r->pr.size();
    if (slot < np) return &r->pr[slot];
    if (slot == np) return nullptr;
    return &r->sf[slot - np - 1];
  }

  // On entering a parent of leaves: the leaves of the parent after it, and that parent's
  // successor itself, are requested now, so a parent's children are on their way a parent
  // ahead and the parent two ahead is read without a wait.
  void prefetchAhead() noexcept {
    const NodeItem<T>* q = sib_[1];
    if (q == sibEnd_[1] || !q->isReady()) return;
    const Node<T>* later = q->force().get();
    if (!later->leaf)
      for (int i = 0; i < later->arity; ++i) prefetch(later->u.n[i]);
    if (q + 1 != sibEnd_[1]) prefetch(q[1]);
  }
  // Asks for a node's memory ahead of its visit (a node spans two cache lines).
  static void prefetch(const NodeItem<T>& x) noexcept {
    if (x.isReady()) {
      const Node<T>* n = x.force().get();
      __builtin_prefetch(n);
      __builtin_prefetch(reinterpret_cast<const char*>(n) + 64);
    }
  }
  void pushNode(const Node<T>* n, int dir) {
    // On a large sequence the walk is bound by memory latency: the children of an inner
    // node are requested as soon as the node is reached, and so are those of the sibling
    // the walk reaches next (requested itself when the parent was reached), one subtree
    // ahead. A small sequence stays in the caches and skips the second request.
    if (!ahead_) {
      push(n, Kind::Node, dir > 0 ? 0 : n->arity - 1, n->arity);
      return;
    }
    if (!n->leaf)
      for (int i = 0; i < n->arity; ++i) prefetch(n->u.n[i]);
    if (depth_ > 0) {
      const Frame& p = stack_[depth_ - 1];
      if (p.kind == Kind::Node)
        for (int s = p.slot + dir; s >= 0 && s < p.slots; s += dir) {
          const NodeItem<T>& sib = static_cast<const Node<T>*>(p.rec)->u.n[s];
          if (sib.isReady()) {
            const Node<T>* sn = sib.force().get();
            if (!sn->leaf)
              for (int i = 0; i < sn->arity; ++i) prefetch(sn->u.n[i]);
          }
        }
    }
    push(n, Kind::Node, dir > 0 ? 0 : n->arity - 1, n->arity);
  }

  // Descends from the innermost frame's slot to an element, towards dir.
  void settle(int dir) {
    for (;;) {
      Frame& f = stack_[depth_ - 1];
      if (f.kind == Kind::Node) {
        const Node<T>* n = static_cast<const Node<T>*>(f.rec);
        if (n->leaf) {
          enterLeaf(n, f.slot);
          return;
        }
        pushNode(n->u.n[f.slot].force().get(), dir);
        continue;
      }
      const zelbase::Lazy<NodeTree<T>>* mid;
      if (f.kind == Kind::Top) {
        auto* r = static_cast<const TreeRec<T, Elem<T>>*>(f.rec);
        const int np = r->pr.size();
        if (f.slot < np) {
          enterCells(r->pr.data(), np, f.slot);
          return;
        }
        if (f.slot > np) {
          enterCells(r->sf.data(), r->sf.size(), f.slot - np - 1);
          return;
        }
        mid = &r->mid;
      } else {
        auto* r = static_cast<const TreeRec<T, NodeItem<T>>*>(f.rec);
        if (const NodeItem<T>* x = slotItem(r, f.slot)) {
          pushNode(x->force().get(), dir);
          continue;
        }
        mid = &r->mid;
      }
      const NodeTree<T>& m = mid->force();
      if (m.isEmpty()) {
        if (!step(dir)) {
          clearRun();
          return;
        }
        continue;
      }
      const TreeRec<T, NodeItem<T>>* mr = m.rec();
      const int slots = mr->single ? 2 : mr->pr.size() + 1 + mr->sf.size();
      // The nodes of both digits are requested as soon as the record is reached (a small
      // sequence stays in the caches).
      if (ahead_) {
        for (int i = 0; i < mr->pr.size(); ++i) prefetch(mr->pr[i]);
        for (int i = 0; i < mr->sf.size(); ++i) prefetch(mr->sf[i]);
      }
      push(mr, Kind::Mid, dir > 0 ? 0 : slots - 1, slots);
    }
  }

  const TreeRec<T, Elem<T>>* root_ = nullptr;
  std::int64_t pos_ = 0;
  // The run of slots: cells, or the values of a leaf of values (`values_`), `stride_` bytes
  // apart.
  // Position-based, so that a step changes the position only: the slot at position p of the
  // run is at runBegin_ + (p - runPos_) * stride_, for runPos_ <= p < runEndPos_.
  const unsigned char* runBegin_ = nullptr;
  std::int64_t runPos_ = std::numeric_limits<std::int64_t>::max();
  std::int64_t runEndPos_ = std::numeric_limits<std::int64_t>::min();
  std::ptrdiff_t stride_ = sizeof(Elem<T>);
  bool values_ = false;
  // When the current run is a leaf: level 0 holds the leaf's later siblings in its parent
  // node or record digit (all leaves, as the items there have one height), which next()
  // enters without the stack; level l the later siblings of its ancestor l levels up, kept
  // while the ancestors below are nodes (null when not kept). The frames' slots are written
  // back from them before the stack is used.
  static constexpr int kSibLevels = 4;
  const NodeItem<T>* sib_[kSibLevels] = {};
  const NodeItem<T>* sibEnd_[kSibLevels] = {};
  const NodeItem<T>* sibBase_[kSibLevels] = {};
  std::int8_t sibSlot0_[kSibLevels] = {};
  int depth_ = 0;
  bool ahead_ = false;
  Frame stack_[kMaxDepth];
};

// The iterator over a sequence, yielding forced elements (Forced) or the slots (cells).
// Random access: a jump (it + n, it[n]) is one descent from the root by the cached sizes,
// a step (++, --) moves through the current leaf; the difference and the order of two
// iterators are those of their positions.
//
// A slot of a leaf of values has no cell in the tree, so where leaves can hold values the
// cell iterator hands out the cell by value: a cell leaf's slot is its own shared cell (the
// same cell every time), a value leaf's slot a fresh ready cell. Its reference is then a
// prvalue, which C++20 iterators allow (random access as iterator_concept); the C++17
// category is input. Where elements always stay in cells, the reference is the cell itself.
template <class T, bool Forced>
class SeqIterator {
  static constexpr bool kCellsByValue = !Forced && unboxedLeaves<T>;

public:
  // operator-> of a cell handed out by value: holds the cell for the expression.
  struct CellArrow {
    Elem<T> cell;
    const Elem<T>* operator->() const noexcept { return &cell; }
  };

  using iterator_category = std::conditional_t<kCellsByValue, std::input_iterator_tag, std::random_access_iterator_tag>;
  using iterator_concept = std::random_access_iterator_tag;
  using value_type = std::conditional_t<Forced, T, Elem<T>>;
  using difference_type = std::ptrdiff_t;
  using reference = std::conditional_t<kCellsByValue, value_type, const value_type&>;
  using pointer = std::conditional_t<kCellsByValue, CellArrow, const value_type*>;

  SeqIterator() noexcept = default;

  reference operator*() const {
    if constexpr (Forced) {
      return walk_.value();
    } else if constexpr (kCellsByValue) {
      if (walk_.atValue()) return Elem<T>(walk_.rawValue());
      return walk_.cell();
    } else {
      return walk_.cell();
    }
  }
  pointer operator->() const {
    if constexpr (kCellsByValue) return CellArrow{**this};
    else
      return &**this;
  }
  reference operator[](difference_type n) const { return *(*this + n); }

  SeqIterator& operator++() {
    walk_.next();
    return *this;
  }
  SeqIterator operator++(int) {
    SeqIterator old = *this;
    ++*this;
    return old;
  }
  SeqIterator& operator--() {
    walk_.prev();
    return *this;
  }
  SeqIterator operator--(int) {
    SeqIterator old = *this;
    --*this;
    return old;
  }
  SeqIterator& operator+=(difference_type n) {
    if (n == 1) walk_.next();
    else if (n == -1)
      walk_.prev();
    else if (n != 0)
      walk_.seek(walk_.position() + n);
    return *this;
  }
  SeqIterator& operator-=(difference_type n) { return *this += -n; }
  friend SeqIterator operator+(SeqIterator it, difference_type n) { return it += n; }
  friend SeqIterator operator+(difference_type n, SeqIterator it) { return it += n; }
  friend SeqIterator operator-(SeqIterator it, difference_type n) { return it -= n; }
  friend difference_type operator-(const SeqIterator& a, const SeqIterator& b) noexcept {
    return static_cast<difference_type>(a.position() - b.position());
  }
  friend bool operator==(const SeqIterator& a, const SeqIterator& b) noexcept {
    return a.walk_.position() == b.walk_.position();
  }
  friend std::strong_ordering operator<=>(const SeqIterator& a, const SeqIterator& b) noexcept {
    return a.walk_.position() <=> b.walk_.position();
  }
  // The position of the element reached.
  std::int64_t position() const noexcept { return walk_.position(); }

private:
  friend class Seq<T>;
  SeqIterator(const TreeRec<T, Elem<T>>* root, std::int64_t pos, bool atStart) : walk_(root, pos) {
    if (atStart) walk_.first();
  }
  SeqWalk<T> walk_;
};

}  // namespace detail

}  // namespace vorel::Data::Sequence::Internal

#endif  // VOREL_DATA_SEQUENCE_INTERNAL_DESCENT_HPP
