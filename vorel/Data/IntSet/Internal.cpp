// Integer sets: representation, point operations, set algebra and construction.

#include "vorel/Data/IntSet/Internal.hpp"

#include "vorel/Data/IntSet/Nodes.hpp"

#include <algorithm>

namespace vorel::Data::IntSet::Internal {

using namespace detail;

// ---------------------------------------------------------------------------------------
// Node builders

IntSet link(Prefix p1, IntSet t1, Prefix p2, IntSet t2) {
  // The two sets are taken by value and their node references moved into linkN, which puts both
  // under a new inner node at their highest differing prefix bit.
  return IntSet(linkN(u(p1), std::move(t1).ref(), u(p2), std::move(t2).ref()));
}

IntSet bin(Prefix p, Mask m, IntSet l, IntSet r) {
  // binN is the builder the delete and difference paths use, where a child may have been emptied;
  // mkBin is used where both children stay non-empty.
  return IntSet(binN(u(p), u(m), std::move(l).ref(), std::move(r).ref()));
}

// ---------------------------------------------------------------------------------------
// Point operations

IntSet singleton(Key x) { return IntSet(mkTip(prefixOfW(u(x)), bitmapOfW(u(x)))); }

namespace {

// Counts keys by walking the right spine in a loop and recursing only into left children. Each
// leaf's bitmap adds its population to acc. The node must be non-null: size checks isNil first.
std::int64_t sizeN(NodeView n) noexcept {
  std::int64_t acc = 0;
  while (!n->isTip()) {
    acc += sizeN(n->left().get());
    n = n->right().get();
  }
  return Utils::Containers::Internal::BitUtil::bitcount(acc, n->word());
}

}  // namespace

std::int64_t size(const IntSet& s) noexcept { return s.isNil() ? 0 : sizeN(s.node()); }

// Path-copying insert of the bitmap bm at leaf prefix kx: only the nodes on kx's path are rebuilt
// and every subtree off it is reused. On an inner node word() is its mask; on a leaf it is the
// bitmap.
NodeRef detail::insertBMN(std::uint64_t kx, std::uint64_t bm, NodeView t) {
  const NodeView n = t;
  if (!n) return mkTip(kx, bm);
  if (n->isTip()) {
    // A leaf with the same prefix absorbs the new bits; bits already present stay, so a duplicate
    // insert gives an equal leaf.
    if (n->prefix() == kx) return mkTip(kx, bm | n->word());
    return linkN(kx, mkTip(kx, bm), n->prefix(), t);
  }
  // kx lies outside this node's range, so the new leaf is linked beside the whole node instead of
  // descending.
  if (nomatchW(kx, n->prefix(), n->word())) return linkN(kx, mkTip(kx, bm), n->prefix(), t);
  if (zeroW(kx, n->word())) return mkBin(n->prefix(), n->word(), insertBMN(kx, bm, n->left()), n->right());
  return mkBin(n->prefix(), n->word(), n->left(), insertBMN(kx, bm, n->right()));
}

// Mirror of insertBMN. A leaf with another prefix, or a subtree kx cannot reach, is returned as
// the same node, so deleting an absent key rebuilds nothing below that point.
NodeRef detail::deleteBMN(std::uint64_t kx, std::uint64_t bm, NodeView t) {
  const NodeView n = t;
  if (!n) return nullptr;
  if (n->isTip()) {
    if (n->prefix() != kx) return t;
    return tipN(kx, n->word() & ~bm);
  }
  if (nomatchW(kx, n->prefix(), n->word())) return t;
  if (zeroW(kx, n->word())) return binN(n->prefix(), n->word(), deleteBMN(kx, bm, n->left()), n->right());
  return binN(n->prefix(), n->word(), n->left(), deleteBMN(kx, bm, n->right()));
}

// Raw entry points taking a leaf prefix and bitmap directly; u converts the signed value to its
// unsigned word.
IntSet insertBM(Prefix kx, BitMap bm, const IntSet& s) { return IntSet(insertBMN(u(kx), bm, s.ref())); }
IntSet deleteBM(Prefix kx, BitMap bm, const IntSet& s) { return IntSet(deleteBMN(u(kx), bm, s.ref())); }

// prefixOfW and bitmapOfW split the key into its leaf prefix and a single bit, so a point insert
// is a one-bit bitmap insert.
IntSet insert(Key x, const IntSet& s) {
  return IntSet(insertBMN(prefixOfW(u(x)), bitmapOfW(u(x)), s.ref()));
}
IntSet delete_(Key x, const IntSet& s) {
  return IntSet(deleteBMN(prefixOfW(u(x)), bitmapOfW(u(x)), s.ref()));
}

// Updates of a trie held by one reference only. Each node on the path that is referenced
// once (from the slot that leads to it, which the caller owns) is changed in place; from
// the first shared node down the path is copied as usual, so a shared node is never
// touched. Whatever may fail (new nodes) is made before the first write: an update that
// throws leaves the trie as it was.

namespace {

// The subtree in `slot` and a new leaf (kx, bm) beside it under a new inner node. Both
// nodes are allocated before the subtree is moved.
void linkBeside(std::uint64_t kx, std::uint64_t bm, NodeRef& slot) {
  // The inner node's memory is obtained before slot is touched. m is the branch bit between kx and
  // the subtree's prefix, and p is kx above that bit.
  void* mem = allocateNode(sizeof(BinNode));
  const std::uint64_t p2 = slot->prefix();
  const std::uint64_t m = branchMaskW(kx, p2);
  const std::uint64_t p = maskW(kx, m);
  NodeRef other = std::move(slot);
  // The new leaf goes left when kx has a zero at the branch bit, keeping children in unsigned
  // order.
  const BinNode* bin = zeroW(kx, m) ? ::new (mem) BinNode(p, m, mkTip(kx, bm), std::move(other))
                                    : ::new (mem) BinNode(p, m, std::move(other), mkTip(kx, bm));
  slot = NodeRef::fresh(bin);
}

}  // namespace

// Descends through slots while each node is solely owned. At the first shared node it switches to
// path-copying insertBMN, so that node and everything below it are read, never written.
void detail::insertBMInPlace(std::uint64_t kx, std::uint64_t bm, NodeRef& root) {
  NodeRef* slot = &root;
  for (;;) {
    NodeView n = slot->get();
    if (!n) {
      *slot = mkTip(kx, bm);
      return;
    }
    if (!slot->soleOwner()) {
      *slot = insertBMN(kx, bm, n);
      return;
    }
    if (n->isTip()) {
      if (n->prefix() == kx) {
        // Same prefix on an owned leaf: the bits are ORed into the existing leaf in place.
        slot->writableBits() |= bm;
        return;
      }
      linkBeside(kx, bm, *slot);
      return;
    }
    if (nomatchW(kx, n->prefix(), n->mask())) {
      linkBeside(kx, bm, *slot);
      return;
    }
    // Only owned nodes are entered, so the const_cast writes to a node no one else sees. The kid
    // index is 0 for left and 1 for right.
    slot = &const_cast<BinNode*>(n.bin())->kids[!zeroW(kx, n->mask())];
  }
}

// Same walk as insertBMInPlace, with parentSlot and side remembering the last owned inner node, so
// an emptied child can be replaced by its sibling.
void detail::deleteBMInPlace(std::uint64_t kx, std::uint64_t bm, NodeRef& root) {
  NodeRef* slot = &root;
  NodeRef* parentSlot = nullptr;  // the slot of the owned inner node whose child *slot is
  bool side = false;
  for (;;) {
    NodeView n = slot->get();
    if (!n) return;
    // Shared node: the copied result may be null, and is then handled by the sibling step below.
    if (!slot->soleOwner()) {
      *slot = deleteBMN(kx, bm, n);
    } else if (n->isTip()) {
      if (n->prefix() != kx) return;
      slot->writableBits() &= ~bm;
      // A leaf whose last bit was cleared is dropped, leaving the slot empty.
      if (slot->leafBits() == 0) slot->reset();
    } else {
      if (nomatchW(kx, n->prefix(), n->mask())) return;
      parentSlot = slot;
      side = !zeroW(kx, n->mask());
      slot = &const_cast<BinNode*>(n.bin())->kids[side];
      continue;
    }
    // An inner node left with one child gives way to it.
    if (!*slot && parentSlot) {
      // The sibling is moved up into the parent's slot, which releases the now one-child inner
      // node. When the root itself empties there is no parent and root stays null.
      NodeRef other = std::move(const_cast<BinNode*>(parentSlot->bin())->kids[!side]);
      *parentSlot = std::move(other);
    }
    return;
  }
}

// The caller's set is given back untouched when the update throws.
IntSet insert(Key x, IntSet&& s) {
  // The set's root is moved out first. On a throw, whatever root holds is put back into s before
  // rethrowing.
  NodeRef root = std::move(s).ref();
  try {
    insertBMInPlace(prefixOfW(u(x)), bitmapOfW(u(x)), root);
  } catch (...) {
    s = IntSet(std::move(root));
    throw;
  }
  return IntSet(std::move(root));
}
IntSet delete_(Key x, IntSet&& s) {
  NodeRef root = std::move(s).ref();
  try {
    deleteBMInPlace(prefixOfW(u(x)), bitmapOfW(u(x)), root);
  } catch (...) {
    s = IntSet(std::move(root));
    throw;
  }
  return IntSet(std::move(root));
}

// Walks left children only, so the result is the least key in unsigned order; minOfTip picks the
// lowest set bit of that leaf.
std::optional<Key> unsafeFindMin(const IntSet& s) noexcept {
  NodeView n = s.node();
  if (!n) return std::nullopt;
  while (!n->isTip()) n = n->left().get();
  return minOfTip(n);
}
std::optional<Key> unsafeFindMax(const IntSet& s) noexcept {
  NodeView n = s.node();
  if (!n) return std::nullopt;
  while (!n->isTip()) n = n->right().get();
  return maxOfTip(n);
}

// ---------------------------------------------------------------------------------------
// Set algebra

namespace {

// The leaf of prefix kx in t, or null.
NodeView leafSearch(std::uint64_t kx, NodeView n) noexcept {
  // Follows kx's path, stopping early as soon as a node's prefix rules kx out.
  while (n) {
    if (n->isTip()) return n->prefix() == kx ? n : nullptr;
    if (nomatchW(kx, n->prefix(), n->word())) return nullptr;
    n = zeroW(kx, n->word()) ? n->left().get() : n->right().get();
  }
  return nullptr;
}

// A leaf on either side is inserted into the other tree. Otherwise the node with the shorter mask
// covers more keys, and the other tree either lies outside it (link) or goes into one of its
// sides. Equal masks with equal prefixes merge child by child.
NodeRef unionN(NodeView t1, NodeView t2) {
  const NodeView a = t1;
  const NodeView b = t2;
  if (!a) return t2;
  if (a->isTip()) return insertBMN(a->prefix(), a->word(), t2);
  if (!b) return t1;
  if (b->isTip()) return insertBMN(b->prefix(), b->word(), t1);
  const std::uint64_t p1 = a->prefix(), m1 = a->word(), p2 = b->prefix(), m2 = b->word();
  if (shorterW(m1, m2)) {
    if (nomatchW(p2, p1, m1)) return linkN(p1, t1, p2, t2);
    if (zeroW(p2, m1)) return mkBin(p1, m1, unionN(a->left(), t2), a->right());
    return mkBin(p1, m1, a->left(), unionN(a->right(), t2));
  }
  if (shorterW(m2, m1)) {
    if (nomatchW(p1, p2, m2)) return linkN(p1, t1, p2, t2);
    if (zeroW(p1, m2)) return mkBin(p2, m2, unionN(t1, b->left()), b->right());
    return mkBin(p2, m2, b->left(), unionN(t1, b->right()));
  }
  if (p1 == p2) return mkBin(p1, m1, unionN(a->left(), b->left()), unionN(a->right(), b->right()));
  return linkN(p1, t1, p2, t2);
}

// A leaf of t1 loses the bits of the leaf with the same prefix in t2. When t2's mask is shorter,
// t1 lies inside one side of t2, so only that side is subtracted.
NodeRef differenceN(NodeView t1, NodeView t2) {
  const NodeView a = t1;
  const NodeView b = t2;
  if (!a) return nullptr;
  if (a->isTip()) {
    NodeView leaf = leafSearch(a->prefix(), b);
    if (!leaf) return t1;
    return tipN(a->prefix(), a->word() & ~leaf->word());
  }
  if (!b) return t1;
  if (b->isTip()) return deleteBMN(b->prefix(), b->word(), t1);
  const std::uint64_t p1 = a->prefix(), m1 = a->word(), p2 = b->prefix(), m2 = b->word();
  if (shorterW(m1, m2)) {
    if (nomatchW(p2, p1, m1)) return t1;
    if (zeroW(p2, m1)) return binN(p1, m1, differenceN(a->left(), t2), a->right());
    return binN(p1, m1, a->left(), differenceN(a->right(), t2));
  }
  if (shorterW(m2, m1)) {
    if (nomatchW(p1, p2, m2)) return t1;
    return differenceN(t1, zeroW(p1, m2) ? b->left() : b->right());
  }
  if (p1 == p2) return binN(p1, m1, differenceN(a->left(), b->left()), differenceN(a->right(), b->right()));
  return t1;
}

// Nodes with equal masks but different prefixes cover disjoint ranges, hence the empty result. A
// leaf keeps only the bits it shares with the matching leaf.
NodeRef intersectionN(NodeView t1, NodeView t2) {
  const NodeView a = t1;
  const NodeView b = t2;
  if (!a || !b) return nullptr;
  if (a->isTip()) {
    NodeView leaf = leafSearch(a->prefix(), b);
    return leaf ? tipN(a->prefix(), a->word() & leaf->word()) : nullptr;
  }
  if (b->isTip()) {
    NodeView leaf = leafSearch(b->prefix(), a);
    return leaf ? tipN(b->prefix(), leaf->word() & b->word()) : nullptr;
  }
  const std::uint64_t p1 = a->prefix(), m1 = a->word(), p2 = b->prefix(), m2 = b->word();
  if (shorterW(m1, m2)) {
    if (nomatchW(p2, p1, m1)) return nullptr;
    return intersectionN(zeroW(p2, m1) ? a->left() : a->right(), t2);
  }
  if (shorterW(m2, m1)) {
    if (nomatchW(p1, p2, m2)) return nullptr;
    return intersectionN(t1, zeroW(p1, m2) ? b->left() : b->right());
  }
  if (p1 == p2) return binN(p1, m1, intersectionN(a->left(), b->left()), intersectionN(a->right(), b->right()));
  return nullptr;
}

// Same case split as intersectionN, but it stops at the first shared bit instead of building
// nodes.
bool disjointN(NodeView a, NodeView b) noexcept {
  if (!a || !b) return true;
  if (a->isTip()) {
    NodeView leaf = leafSearch(a->prefix(), b);
    return !leaf || (a->word() & leaf->word()) == 0;
  }
  if (b->isTip()) {
    NodeView leaf = leafSearch(b->prefix(), a);
    return !leaf || (b->word() & leaf->word()) == 0;
  }
  const std::uint64_t p1 = a->prefix(), m1 = a->word(), p2 = b->prefix(), m2 = b->word();
  if (shorterW(m1, m2)) {
    if (nomatchW(p2, p1, m1)) return true;
    return disjointN(zeroW(p2, m1) ? a->left().get() : a->right().get(), b);
  }
  if (shorterW(m2, m1)) {
    if (nomatchW(p1, p2, m2)) return true;
    return disjointN(a, zeroW(p1, m2) ? b->left().get() : b->right().get());
  }
  if (p1 != p2) return true;
  return disjointN(a->left().get(), b->left().get()) && disjointN(a->right().get(), b->right().get());
}

// An inner node of a cannot fit in a single leaf or empty b. A shorter mask in a means a spans a
// wider range than b.
bool isSubsetOfN(NodeView a, NodeView b) noexcept {
  if (!a) return true;
  if (a->isTip()) {
    if (!b) return false;
    NodeView leaf = leafSearch(a->prefix(), b);
    return leaf && (a->word() & ~leaf->word()) == 0;
  }
  if (!b || b->isTip()) return false;
  const std::uint64_t p1 = a->prefix(), m1 = a->word(), p2 = b->prefix(), m2 = b->word();
  if (shorterW(m1, m2)) return false;
  if (shorterW(m2, m1)) {
    if (nomatchW(p1, p2, m2)) return false;
    return isSubsetOfN(a, zeroW(p1, m2) ? b->left().get() : b->right().get());
  }
  if (p1 != p2) return false;
  return isSubsetOfN(a->left().get(), b->left().get()) && isSubsetOfN(a->right().get(), b->right().get());
}

// Taken after a descends into one child of b. The other child is left out, so EQ there can only
// mean a proper subset, while GT (not a subset) stays GT.
zelbase::Ordering contained(zelbase::Ordering o) noexcept { return o == zelbase::GT ? zelbase::GT : zelbase::LT; }

// LT means a proper subset, EQ equal sets, GT not a subset. For example, leaves of the same prefix
// with bits 0b0101 and 0b0111 give LT.
zelbase::Ordering subsetCmpN(NodeView a, NodeView b) noexcept {
  // An empty a is contained in any b and is equal only to an empty b.
  if (!a) return b ? zelbase::LT : zelbase::EQ;
  if (a->isTip()) {
    if (!b) return zelbase::GT;
    if (b->isTip()) {
      if (a->prefix() != b->prefix()) return zelbase::GT;
      if (a->word() == b->word()) return zelbase::EQ;
      return (a->word() & ~b->word()) == 0 ? zelbase::LT : zelbase::GT;
    }
    if (nomatchW(a->prefix(), b->prefix(), b->word())) return zelbase::GT;
    return contained(subsetCmpN(a, zeroW(a->prefix(), b->word()) ? b->left().get() : b->right().get()));
  }
  if (!b || b->isTip()) return zelbase::GT;
  const std::uint64_t p1 = a->prefix(), m1 = a->word(), p2 = b->prefix(), m2 = b->word();
  if (shorterW(m1, m2)) return zelbase::GT;
  if (shorterW(m2, m1)) {
    if (nomatchW(p1, p2, m2)) return zelbase::GT;
    return contained(subsetCmpN(a, zeroW(p1, m2) ? b->left().get() : b->right().get()));
  }
  if (p1 != p2) return zelbase::GT;
  const zelbase::Ordering c1 = subsetCmpN(a->left().get(), b->left().get());
  if (c1 == zelbase::GT) return zelbase::GT;
  const zelbase::Ordering c2 = subsetCmpN(a->right().get(), b->right().get());
  if (c2 == zelbase::GT) return zelbase::GT;
  // Both halves must be contained; the whole is equal only when both halves are equal.
  return c1 == zelbase::EQ && c2 == zelbase::EQ ? zelbase::EQ : zelbase::LT;
}

}  // namespace

IntSet union_(const IntSet& t1, const IntSet& t2) { return IntSet(unionN(t1.ref(), t2.ref())); }
IntSet difference(const IntSet& t1, const IntSet& t2) { return IntSet(differenceN(t1.ref(), t2.ref())); }
IntSet intersection(const IntSet& t1, const IntSet& t2) {
  return IntSet(intersectionN(t1.ref(), t2.ref()));
}
bool disjoint(const IntSet& t1, const IntSet& t2) noexcept { return disjointN(t1.node(), t2.node()); }
bool isSubsetOf(const IntSet& t1, const IntSet& t2) noexcept { return isSubsetOfN(t1.node(), t2.node()); }
zelbase::Ordering subsetCmp(const IntSet& t1, const IntSet& t2) noexcept {
  return subsetCmpN(t1.node(), t2.node());
}
bool isProperSubsetOf(const IntSet& t1, const IntSet& t2) noexcept {
  // Only LT counts; EQ, equal sets, is not proper.
  return subsetCmpN(t1.node(), t2.node()) == zelbase::LT;
}

// ---------------------------------------------------------------------------------------
// Construction

// Every node reachable from acc_ was made by this builder and is referenced once, from
// its parent or from acc_; nothing outside can see them yet, so they are updated in place.
void InsertBuilder::insertOwned(std::uint64_t kx, std::uint64_t bm) { insertBMInPlace(kx, bm, acc_); }

// Sorting by unsigned word gives the builder one ascending run. The caller's vector is reordered
// in place.
IntSet detail::fromKeys(std::vector<Key>& keys) {
  std::sort(keys.begin(), keys.end(), [](Key a, Key b) { return u(a) < u(b); });
  MonoBuilder b;
  for (Key k : keys) b.push(k);
  return b.finish();
}

// The initializer list is copied because fromKeys sorts its argument.
IntSet fromList(std::initializer_list<Key> keys) {
  std::vector<Key> xs(keys);
  return fromKeys(xs);
}
// Any order works: MonoBuilder closes a run where the direction breaks and unions the runs. A
// signed-ascending list with both signs goes down in unsigned order between -1 and 0, so it is
// built as two runs.
IntSet fromAscList(std::initializer_list<Key> keys) {
  MonoBuilder b;
  for (Key k : keys) b.push(k);
  return b.finish();
}
IntSet fromDistinctAscList(std::initializer_list<Key> keys) { return fromAscList(keys); }

// One leaf is held back; a new leaf flushes the held one to addLeaf.
void MonoBuilder::pushLeaf(std::uint64_t p, std::uint64_t bm) {
  if (haveLeaf_) addLeaf(leafPrefix_, leafBits_);
  haveLeaf_ = true;
  leafPrefix_ = p;
  leafBits_ = bm;
}

// Adds a finished leaf to the run, or closes the run where its order breaks.
void MonoBuilder::addLeaf(std::uint64_t lp, std::uint64_t bits) {
  NodeRef leaf = mkTip(lp, bits);
  if (current_) {
    // An equal prefix, or a step against the run's direction, closes the run; the new leaf then
    // starts the next one alone.
    const Direction d = lp > lastPrefix_ ? Direction::Up : (lp < lastPrefix_ ? Direction::Down : Direction::Unknown);
    if (d == Direction::Unknown || (direction_ != Direction::Unknown && d != direction_)) {
      closeRun();
    } else {
      direction_ = d;
      // m is the highest bit where the last and the new prefix differ. For prefixes 0, 64 and 128
      // going up, the first two meet at m = 64 and are pushed; 128 meets at m = 128, which pops
      // them as one inner node under mask 64.
      const std::uint64_t m = branchMaskW(lastPrefix_, lp);
      // Every pending subtree joined below the new branch point is complete.
      while (!stack_.empty() && stack_.back().mask < m) {
        Pending top = std::move(stack_.back());
        stack_.pop_back();
        const std::uint64_t p = maskW(lastPrefix_, top.mask);
        current_ = d == Direction::Up ? mkBin(p, top.mask, std::move(top.tree), std::move(current_))
                                      : mkBin(p, top.mask, std::move(current_), std::move(top.tree));
      }
      stack_.push_back({std::move(current_), m});
    }
  }
  current_ = std::move(leaf);
  lastPrefix_ = lp;
}

void MonoBuilder::closeRun() {
  if (!current_) return;
  while (!stack_.empty()) {
    Pending top = std::move(stack_.back());
    stack_.pop_back();
    const std::uint64_t p = maskW(lastPrefix_, top.mask);
    current_ = direction_ == Direction::Down ? mkBin(p, top.mask, std::move(current_), std::move(top.tree))
                                             : mkBin(p, top.mask, std::move(top.tree), std::move(current_));
  }
  // Runs may overlap or interleave, so each finished run is unioned into done_ rather than linked.
  done_ = IntSet(unionN(done_.ref(), current_));
  current_ = nullptr;
  direction_ = Direction::Unknown;
}

// haveLeaf_ is cleared so the held leaf is flushed once; done_ is moved out.
IntSet MonoBuilder::finish() {
  if (haveLeaf_) addLeaf(leafPrefix_, leafBits_);
  haveLeaf_ = false;
  closeRun();
  return std::move(done_);
}

namespace {

// Every key of the 2m keys from p upward.
NodeRef goFull(std::uint64_t p, std::uint64_t m) {
  // Below mask 64 the range is one whole leaf, so goFull(p, 64) is an inner node over two full
  // leaves, p and p | 64.
  if (m < 64) return mkTip(p, ~std::uint64_t{0});
  return mkBin(p, m, goFull(p, m >> 1), goFull(p | m, m >> 1));
}

// The keys from lx up to (not including) the boundary b.
NodeRef leftRun(std::uint64_t lx, std::uint64_t b) {
  // 0 - bitmap sets lx's bit and every bit above it. Each step joins the next aligned full block
  // on the right. For lx = 10 and b = 256, blocks [64,128) and [128,256) are added.
  const std::uint64_t lp = prefixOfW(lx);
  NodeRef l = mkTip(lp, 0 - bitmapOfW(lx));
  std::uint64_t q = lp + 64;
  while (q != b) {
    const std::uint64_t m = lowestBit(q);
    l = mkBin(q ^ m, m, std::move(l), goFull(q, m >> 1));
    q += m;
  }
  return l;
}

// The keys from the boundary b up to rx.
NodeRef rightRun(std::uint64_t rx, std::uint64_t b) {
  const std::uint64_t rp = prefixOfW(rx);
  // shiftLL(bitmap, 1) - 1 sets rx's bit and every bit below. Each step clears q's lowest bit and
  // joins the full block below q on the left; for rx = 200 and b = 128, one block [128,192) is
  // added.
  NodeRef r = mkTip(rp, Utils::Containers::Internal::BitUtil::shiftLL(bitmapOfW(rx), 1) - 1);
  std::uint64_t q = rp;
  while (q != b) {
    const std::uint64_t m = lowestBit(q);
    const std::uint64_t q2 = q ^ m;
    r = mkBin(q2, m, goFull(q2, m >> 1), std::move(r));
    q = q2;
  }
  return r;
}

}  // namespace

IntSet fromRange(std::pair<Key, Key> range) {
  const Key lx = range.first;
  const Key rx = range.second;
  // The range is inclusive, and an inverted one (by signed order) is empty.
  if (lx > rx) return IntSet();
  const std::uint64_t ul = u(lx), ur = u(rx);
  const std::uint64_t lp = prefixOfW(ul), rp = prefixOfW(ur);
  if (lp == rp) {
    return IntSet(mkTip(lp, Utils::Containers::Internal::BitUtil::shiftLL(bitmapOfW(ur), 1) - bitmapOfW(ul)));
  }
  const std::uint64_t m = branchMaskW(ul, ur);
  // A sign-bit branch means lx is negative and rx non-negative. The non-negative part goes left
  // and the negative part right, where leftRun climbs until q wraps to 0.
  if (m == (std::uint64_t{1} << 63)) return IntSet(mkBin(0, m, rightRun(ur, 0), leftRun(ul, 0)));
  const std::uint64_t p = maskW(ul, m);
  // b is the first key with the branch bit set: lx's part ends below it and rx's part starts at
  // it.
  const std::uint64_t b = p | m;
  return IntSet(mkBin(p, m, leftRun(ul, b), rightRun(ur, b)));
}

// ---------------------------------------------------------------------------------------
// List conversion

std::vector<Key> toAscList(const IntSet& s) {
  std::vector<Key> out;
  forEachAsc(s, [&](Key x) { out.push_back(x); });
  return out;
}
std::vector<Key> toDescList(const IntSet& s) {
  std::vector<Key> out;
  forEachDesc(s, [&](Key x) { out.push_back(x); });
  return out;
}
std::vector<IntSet> splitRoot(const IntSet& s) {
  if (s.isNil()) return {};
  if (s.isTip()) return {s};
  // A negative mask is the sign-bit node, whose right child holds the negative keys, so the pieces
  // come out in signed ascending order.
  if (s.mask() < 0) return {s.right(), s.left()};
  return {s.left(), s.right()};
}

}  // namespace vorel::Data::IntSet::Internal
