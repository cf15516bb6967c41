// Part of the module vorel::Data::Sequence::Internal, included by Internal.hpp before the
// sequence type: the descents by position (choosing a digit item, the middle or a node's
// child from sizes kept in the record or node already held) and the walk behind the
// sequence's iterators.
//
// Representation notes: a node keeps the ends of its first two children, a node-level
// record the sizes of its digits, and every record its middle's record and (node level) a
// record a few spine levels down with the offset where it starts, all filled in by the
// descents themselves; an index then follows one pointer per spine level, or one per
// kSpineSkip levels, and one per node level.
//
// Recursion: none. Descents loop down the spine and then down the nodes; the walk keeps its
// path in a fixed array of frames (at most 2 per spine level of a tree of 2^63 elements).

#if !defined(VOREL_DATA_SEQUENCE_INTERNAL_CORE)
// Included on its own: the module header includes this file in its place.
#include "vorel/Data/Sequence/Internal.hpp"
#elif !defined(VOREL_DATA_SEQUENCE_INTERNAL_DESCENT_HPP)
#define VOREL_DATA_SEQUENCE_INTERNAL_DESCENT_HPP

#include <atomic>
#include <compare>
#include <cstdint>
#include <iterator>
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
      // unpredictable at every level.
      const std::int64_t e0 = static_cast<std::int64_t>(ends & 0xFFFFFF);
      const std::int64_t e1 = static_cast<std::int64_t>(ends >> 24);
      const bool past0 = i >= e0;
      const bool past1 = (i >= e1) & (n.arity == 3);
      before = past1 ? e1 : past0 ? e0
                                  : 0;
      return static_cast<int>(past0) + static_cast<int>(past1);
    }
    return chooseChildBySizes<T>(n, i, before);
  }
}
// The child of an inner node holding offset o, and the offset left inside it.
template <class T>
[[gnu::always_inline]] inline int chooseChild(const Node<T>* n, std::int64_t& o) {
  std::int64_t before;
  const int j = chooseChildOf<T, NodeItem<T>>(*n, o, before);
  o = wrapSub(o, before);
  return j;
}

// The node holding offset o of a node-level record (0 <= o < its size), and the offset left
// inside it: one loop down the middles. A record whose kept skip holds the offset is left for
// the skip at once; the records passed one level at a time fill in the skips they lack (the
// last kSpineSkip of them are remembered, with the offsets where they start).
template <class T>
[[gnu::always_inline]] inline const Node<T>* nodeAtRec(const NodeRec<T>* m, std::int64_t& o) {
  const NodeRec<T>* ring[kSpineSkip];
  std::int64_t ringStart[kSpineSkip];
  int run = 0;  // records passed one level at a time since the last jump
  std::int64_t start = 0;  // where m's elements start in the first record's
  for (;;) {
    if (const NodeRec<T>* k = m->spine.skip.load(std::memory_order_acquire)) {
      const std::int64_t off = m->spine.skipOff.load(std::memory_order_relaxed);
      const std::int64_t inK = wrapSub(o, off);
      if (static_cast<std::uint64_t>(inK) < static_cast<std::uint64_t>(k->size)) {
        o = inK;
        start = wrapAdd(start, off);
        m = k;
        run = 0;
        continue;
      }
    }
    ring[run % kSpineSkip] = m;
    ringStart[run % kSpineSkip] = start;
    ++run;
    const RecChoice<T> c = chooseInRec<T>(m, o);
    if (c.item) {
      o = c.offset;
      return c.item->force().get();
    }
    start = wrapAdd(start, wrapSub(o, c.offset));
    o = c.offset;
    m = c.midRec;
    if (run >= kSpineSkip && !m->single) {
      const int a = (run - kSpineSkip) % kSpineSkip;
      const NodeRec<T>* up = ring[a];
      if (!up->spine.skip.load(std::memory_order_relaxed)) {
        up->spine.skipOff.store(wrapSub(start, ringStart[a]), std::memory_order_relaxed);
        up->spine.skip.store(m, std::memory_order_release);
      }
    }
  }
}

// The element slot at position i of a non-empty element-level record (0 <= i < size): one
// loop down the middles, then one down the nodes. The middles and nodes on the path are
// forced, as by lookupTree.
template <class T>
const Elem<T>& slotAtRec(const TreeRec<T, Elem<T>>* r, std::int64_t i) {
  if (r->single) return r->pr[0];
  const int np = r->npr;
  if (i < np) return r->pr[i];
  const std::int64_t spm = r->size - r->nsf;
  if (i >= spm) {
    if (!r->mid.isReady()) r->mid.force();  // forced on the way to the suffix too
    return r->sf[i - spm];
  }
  std::int64_t o = i - np;
  const Node<T>* n = nodeAtRec<T>(middleRec<T, Elem<T>>(r), o);
  while (!n->leaf) {
    const int j = chooseChild<T>(n, o);
    n = n->u.n[j].force().get();
    // A node may span two cache lines, and its children's ends and the chosen child sit on
    // either: both are requested at once rather than one after the other.
    __builtin_prefetch(reinterpret_cast<const char*>(n) + 64);
  }
  return n->u.e[o <= 0 ? 0 : o >= n->arity ? n->arity - 1
                                           : o];
}

// A walk over the element slots: a stack of frames (a tree record and a slot, or a node and
// a child) as deep as the tree, in a fixed array, plus the run of slots the current element
// belongs to (a leaf's children or a top digit), which ++ and -- step through without
// touching the stack. Tree slots: the prefix items, then the middle, then the suffix items.
// seek(p) descends from the root by the cached sizes, so a jump costs one descent.
template <class T>
class SeqWalk {
public:
  SeqWalk() noexcept = default;
  SeqWalk(const TreeRec<T, Elem<T>>* root, std::int64_t pos) noexcept : root_(root), pos_(pos) {}
  SeqWalk(const SeqWalk& o) noexcept { copyFrom(o); }
  SeqWalk& operator=(const SeqWalk& o) noexcept {
    if (this != &o) copyFrom(o);
    return *this;
  }

  const Elem<T>* current() const noexcept { return cur_; }
  std::int64_t position() const noexcept { return pos_; }

  void first() { seek(0); }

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
      enterRun(r->pr.data(), 1, 0);
      return;
    }
    const int ns = r->sf.size();
    const int nslots = np + 1 + ns;
    if (p < np) {
      push(r, Kind::Top, p, nslots);
      enterRun(r->pr.data(), np, static_cast<int>(p));
      return;
    }
    const std::int64_t spm = r->size - ns;
    if (p >= spm) {
      if (!r->mid.isReady()) r->mid.force();  // forced on the way to the suffix too
      const int k = static_cast<int>(p - spm);
      push(r, Kind::Top, np + 1 + k, nslots);
      enterRun(r->sf.data(), ns, k);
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
        enterRun(n->u.e, n->arity, j);
        return;
      }
      const int j = chooseChild<T>(n, o);
      push(n, Kind::Node, j, n->arity);
      n = n->u.n[j].force().get();
    }
  }

  void next() {
    ++pos_;
    if (cur_ + 1 < runEnd_) [[likely]] {
      ++cur_;
      return;
    }
    nextRun();
  }
  void prev() {
    if (cur_ > runBegin_) [[likely]] {
      --pos_;
      --cur_;
      return;
    }
    if (!cur_) {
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
    cur_ = o.cur_;
    runBegin_ = o.runBegin_;
    runEnd_ = o.runEnd_;
    sib_ = o.sib_;
    sibEnd_ = o.sibEnd_;
    psib_ = o.psib_;
    psibEnd_ = o.psibEnd_;
    depth_ = o.depth_;
    ahead_ = o.ahead_;
    zelbase::detail::copy(o.stack_, o.stack_ + o.depth_, stack_);
  }

  void push(const void* rec, Kind kind, std::int64_t slot, int slots) {
    if (depth_ == kMaxDepth) [[unlikely]]
      zelbase::raise("Data.Sequence: tree too deep to walk");
    stack_[depth_++] = Frame{rec, kind, static_cast<std::int8_t>(slot), static_cast<std::int8_t>(slots), 0};
  }
  // The innermost frame's slot k of a run of n slots starting at first.
  void enterRun(const Elem<T>* first, int n, int k) noexcept {
    Frame& f = stack_[depth_ - 1];
    f.runStart = static_cast<std::int8_t>(f.slot - k);
    runBegin_ = first;
    runEnd_ = first + n;
    cur_ = first + k;
    noteSiblings();
  }
  // The later siblings of a leaf run and of its parent (none for a run of a top digit, or
  // where the frame above is a tree record's).
  void noteSiblings() noexcept {
    sib_ = sibEnd_ = psib_ = psibEnd_ = nullptr;
    if (depth_ < 2 || stack_[depth_ - 1].kind != Kind::Node) return;
    const Frame& p = stack_[depth_ - 2];
    if (p.kind != Kind::Node) return;
    const Node<T>* parent = static_cast<const Node<T>*>(p.rec);
    sib_ = parent->u.n + p.slot + 1;
    sibEnd_ = parent->u.n + parent->arity;
    if (depth_ < 3) return;
    const Frame& g = stack_[depth_ - 3];
    if (g.kind != Kind::Node) return;
    const Node<T>* grand = static_cast<const Node<T>*>(g.rec);
    psib_ = grand->u.n + g.slot + 1;
    psibEnd_ = grand->u.n + grand->arity;
  }
  // Writes the slots of the leaf and parent reached back into the frames above them.
  void syncSiblings() noexcept {
    if (!sibEnd_) return;
    Frame& p = stack_[depth_ - 2];
    p.slot = static_cast<std::int8_t>(sib_ - static_cast<const Node<T>*>(p.rec)->u.n - 1);
    if (!psibEnd_) return;
    Frame& g = stack_[depth_ - 3];
    g.slot = static_cast<std::int8_t>(psib_ - static_cast<const Node<T>*>(g.rec)->u.n - 1);
  }
  void clearRun() noexcept {
    cur_ = runBegin_ = runEnd_ = nullptr;
    sib_ = sibEnd_ = psib_ = psibEnd_ = nullptr;
  }
  // Writes the slot of the current element back into the innermost frame (and, for a leaf,
  // the slot count, which the steps between sibling leaves leave to the run).
  void leaveRun() noexcept {
    Frame& f = stack_[depth_ - 1];
    f.slot = static_cast<std::int8_t>(f.runStart + (cur_ - runBegin_));
    if (f.kind == Kind::Node) f.slots = static_cast<std::int8_t>(runEnd_ - runBegin_);
  }

  // Past the end of the current run. The next leaf of the same parent is entered from the
  // kept siblings; otherwise it is reached from the nearest node frame with a child left,
  // down its first children; anything else goes through the tree records.
  [[gnu::always_inline]] inline void nextRun() {
    if (sib_ != sibEnd_) [[likely]] {
      const Node<T>* n = sib_->force().get();
      if (n->leaf) [[likely]] {
        ++sib_;
        stack_[depth_ - 1].rec = n;
        runBegin_ = cur_ = n->u.e;
        runEnd_ = n->u.e + n->arity;
        return;
      }
    } else if (psib_ != psibEnd_) {
      if (nextParent()) return;
    }
    nextRunSlow();
  }
  // The first leaf of the parent's next sibling (false when it is not a parent of leaves).
  bool nextParent() {
    const Node<T>* parent = psib_->force().get();
    if (parent->leaf) return false;
    const Node<T>* n = parent->u.n[0].force().get();
    if (!n->leaf) return false;
    ++psib_;
    if (ahead_ && psib_ != psibEnd_ && psib_->isReady()) {
      // The leaves of the parent after this one are requested now, a parent ahead.
      const Node<T>* later = psib_->force().get();
      if (!later->leaf)
        for (int i = 0; i < later->arity; ++i) prefetch(later->u.n[i]);
    }
    Frame& p = stack_[depth_ - 2];
    p.rec = parent;
    p.slots = static_cast<std::int8_t>(parent->arity);
    stack_[depth_ - 1].rec = n;
    sib_ = parent->u.n + 1;
    sibEnd_ = parent->u.n + parent->arity;
    runBegin_ = cur_ = n->u.e;
    runEnd_ = n->u.e + n->arity;
    return true;
  }
  [[gnu::noinline]] void nextRunSlow() {
    if (!cur_) return;  // past the end: the position alone moves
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
        enterRun(n->u.e, n->arity, 0);
        return;
      }
    }
    leaveRun();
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
            runBegin_ = n->u.e;
            runEnd_ = n->u.e + n->arity;
            cur_ = runEnd_ - 1;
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
        enterRun(n->u.e, n->arity, n->arity - 1);
        return;
      }
    }
    leaveRun();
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
    if (!n->leaf)
      for (int i = 0; i < n->arity; ++i) prefetch(n->u.n[i]);
    if (ahead_ && depth_ > 0) {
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
          enterRun(n->u.e, n->arity, f.slot);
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
          enterRun(r->pr.data(), np, f.slot);
          return;
        }
        if (f.slot > np) {
          enterRun(r->sf.data(), r->sf.size(), f.slot - np - 1);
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
      // The nodes of both digits are requested as soon as the record is reached.
      for (int i = 0; i < mr->pr.size(); ++i) prefetch(mr->pr[i]);
      for (int i = 0; i < mr->sf.size(); ++i) prefetch(mr->sf[i]);
      push(mr, Kind::Mid, dir > 0 ? 0 : slots - 1, slots);
    }
  }

  const TreeRec<T, Elem<T>>* root_ = nullptr;
  std::int64_t pos_ = 0;
  const Elem<T>* cur_ = nullptr;
  const Elem<T>* runBegin_ = nullptr;
  const Elem<T>* runEnd_ = nullptr;
  // When the current run is a leaf under a node: the leaf's later siblings (all leaves, as
  // every child of a node has the same height), which next() enters without the stack; the
  // parent frame's slot is written back from them before the stack is used.
  const NodeItem<T>* sib_ = nullptr;
  const NodeItem<T>* sibEnd_ = nullptr;
  // Likewise the later siblings of that leaf's parent, when the grandparent is a node too.
  const NodeItem<T>* psib_ = nullptr;
  const NodeItem<T>* psibEnd_ = nullptr;
  int depth_ = 0;
  bool ahead_ = false;
  Frame stack_[kMaxDepth];
};

// The iterator over a sequence, yielding forced elements (Forced) or the slots (cells).
// Random access: a jump (it + n, it[n]) is one descent from the root by the cached sizes,
// a step (++, --) moves through the current leaf; the difference and the order of two
// iterators are those of their positions.
template <class T, bool Forced>
class SeqIterator {
public:
  using iterator_category = std::random_access_iterator_tag;
  using iterator_concept = std::random_access_iterator_tag;
  using value_type = std::conditional_t<Forced, T, Elem<T>>;
  using difference_type = std::ptrdiff_t;
  using reference = const value_type&;
  using pointer = const value_type*;

  SeqIterator() noexcept = default;

  reference operator*() const {
    if constexpr (Forced) return walk_.current()->force();
    else
      return *walk_.current();
  }
  pointer operator->() const { return &**this; }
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
