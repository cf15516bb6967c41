// Part of the module vorel::Data::Sequence::Internal, included by Descent.hpp: the walk over
// the element slots behind the sequence's iterators: a jump to a position, and the steps
// through a run of slots and from one leaf to the next or the one before.

#if !defined(VOREL_DATA_SEQUENCE_INTERNAL_CORE)
// Included on its own: the module header includes this file in its place.
#include "vorel/Data/Sequence/Internal.hpp"
#elif !defined(VOREL_DATA_SEQUENCE_INTERNAL_DESCENT_WALK_HPP)
#define VOREL_DATA_SEQUENCE_INTERNAL_DESCENT_WALK_HPP

#include <cstdint>
#include <limits>
#include "zelbase/Internal/Algorithm.hpp"

namespace vorel::Data::Sequence::Internal {

namespace detail {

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

}  // namespace detail

}  // namespace vorel::Data::Sequence::Internal

#endif  // VOREL_DATA_SEQUENCE_INTERNAL_DESCENT_WALK_HPP
