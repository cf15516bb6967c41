// Part of the module vorel::Data::Sequence::Internal, included by Descent.hpp: the descent
// down the chain of middles to the node holding an offset, following the skips the records
// keep (a record a few spine levels down, or the last Deep record of the chain) and filling
// in those it lacks on the way.

#if !defined(VOREL_DATA_SEQUENCE_INTERNAL_CORE)
// Included on its own: the module header includes this file in its place.
#include "vorel/Data/Sequence/Internal.hpp"
#elif !defined(VOREL_DATA_SEQUENCE_INTERNAL_DESCENT_SPINE_HPP)
#define VOREL_DATA_SEQUENCE_INTERNAL_DESCENT_SPINE_HPP

#include <atomic>
#include <cstdint>

namespace vorel::Data::Sequence::Internal {

namespace detail {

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

}  // namespace detail

}  // namespace vorel::Data::Sequence::Internal

#endif  // VOREL_DATA_SEQUENCE_INTERNAL_DESCENT_SPINE_HPP
