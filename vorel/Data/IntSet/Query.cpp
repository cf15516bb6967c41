// Integer sets: minimum and maximum, their views, neighbour lookups and splits.

#include "vorel/Data/IntSet/Internal.hpp"
#include "vorel/Data/IntSet/Nodes.hpp"

namespace vorel::Data::IntSet::Internal {

using namespace detail;

namespace {

// True for a Bin root whose mask, read as signed, is negative, i.e. has bit 63 set. As linkN
// shows, keys with the mask bit clear go left, so the left child holds the non-negative keys and
// the right child the negative ones. Signed order therefore runs right child first, and every
// function below swaps sides at such a root and nowhere deeper.
bool negativeRoot(NodeView n) noexcept { return n && !n->isTip() && s(n->word()) < 0; }

// The removed extreme key and the trie left without it, null when the set held only that key.
struct View {
  Key key;
  NodeRef rest;
};

// Takes the lowest key by unsigned descent, always going left. On the way back each Bin is rebuilt
// with binN, so a child that became empty collapses and its sibling takes the Bin's place.
View goMin(NodeView n) {
  if (!n) zelbase::raise("minView Nil");
  if (n->isTip()) {
    const int i = indexOfLowest(n->word());
    // For a tip at prefix 128 with bits 2 and 5, i is 2: the key is 130 and the tip keeps bit 5.
    // tipN turns a tip whose last bit was cleared into nothing.
    return {s(n->prefix() + static_cast<std::uint64_t>(i)), tipN(n->prefix(), n->word() & ~Utils::Containers::Internal::BitUtil::shiftLL(1, static_cast<std::uint64_t>(i)))};
  }
  View v = goMin(n->left().get());
  return {v.key, binN(n->prefix(), n->word(), std::move(v.rest), n->right())};
}

// Mirror of goMin: descends right and clears the highest bit.
View goMax(NodeView n) {
  if (!n) zelbase::raise("maxView Nil");
  if (n->isTip()) {
    const int i = indexOfHighest(n->word());
    return {s(n->prefix() + static_cast<std::uint64_t>(i)), tipN(n->prefix(), n->word() & ~Utils::Containers::Internal::BitUtil::shiftLL(1, static_cast<std::uint64_t>(i)))};
  }
  View v = goMax(n->right().get());
  return {v.key, binN(n->prefix(), n->word(), n->left(), std::move(v.rest))};
}

// An empty set gives nullopt. Under a sign-bit root the smallest key is in the right child (the
// negatives), and the left child is kept unchanged in the rebuilt root.
std::optional<View> viewMin(const IntSet& set) {
  NodeView n = set.node();
  if (!n) return std::nullopt;
  if (negativeRoot(n)) {
    View v = goMin(n->right().get());
    return View{v.key, binN(n->prefix(), n->word(), n->left(), std::move(v.rest))};
  }
  return goMin(n);
}

// Under a sign-bit root the largest key is in the left child (the non-negatives), and the right
// child is kept unchanged.
std::optional<View> viewMax(const IntSet& set) {
  NodeView n = set.node();
  if (!n) return std::nullopt;
  if (negativeRoot(n)) {
    View v = goMax(n->left().get());
    return View{v.key, binN(n->prefix(), n->word(), std::move(v.rest), n->right())};
  }
  return goMax(n);
}

}  // namespace

// Steps into the negatives first under a sign-bit root, then follows left children to the first
// tip and reads its lowest bit. An empty set raises with the caller's location; the second raise
// fires only if the walk meets a null child.
Key findMin(const IntSet& set, zelbase::SourceLocation where) {
  NodeView n = set.node();
  if (!n) zelbase::raise("findMin: empty set has no minimal element", where);
  if (negativeRoot(n)) n = n->right().get();
  while (n && !n->isTip()) n = n->left().get();
  if (!n) zelbase::raise("findMin Nil", where);
  return minOfTip(n);
}

// Mirror of findMin: the non-negatives first under a sign-bit root, then right children, then the
// highest bit.
Key findMax(const IntSet& set, zelbase::SourceLocation where) {
  NodeView n = set.node();
  if (!n) zelbase::raise("findMax: empty set has no maximal element", where);
  if (negativeRoot(n)) n = n->left().get();
  while (n && !n->isTip()) n = n->right().get();
  if (!n) zelbase::raise("findMax Nil", where);
  return maxOfTip(n);
}

// These wrappers differ only on an empty set: the view forms give nullopt, deleteFindMin and
// deleteFindMax raise with the caller's location, and deleteMin and deleteMax return an empty set.
std::optional<std::pair<Key, IntSet>> minView(const IntSet& set) {
  auto v = viewMin(set);
  if (!v) return std::nullopt;
  return std::pair<Key, IntSet>(v->key, IntSet(std::move(v->rest)));
}
std::optional<std::pair<Key, IntSet>> maxView(const IntSet& set) {
  auto v = viewMax(set);
  if (!v) return std::nullopt;
  return std::pair<Key, IntSet>(v->key, IntSet(std::move(v->rest)));
}
std::pair<Key, IntSet> deleteFindMin(const IntSet& set, zelbase::SourceLocation where) {
  auto v = viewMin(set);
  if (!v) zelbase::raise("deleteFindMin: empty set has no minimal element", where);
  return {v->key, IntSet(std::move(v->rest))};
}
std::pair<Key, IntSet> deleteFindMax(const IntSet& set, zelbase::SourceLocation where) {
  auto v = viewMax(set);
  if (!v) zelbase::raise("deleteFindMax: empty set has no maximal element", where);
  return {v->key, IntSet(std::move(v->rest))};
}
IntSet deleteMin(const IntSet& set) {
  auto v = viewMin(set);
  return v ? IntSet(std::move(v->rest)) : IntSet();
}
IntSet deleteMax(const IntSet& set) {
  auto v = viewMax(set);
  return v ? IntSet(std::move(v->rest)) : IntSet();
}

// ---------------------------------------------------------------------------------------
// Neighbour lookups: one descent carrying the subtree whose extreme member answers when
// the path itself has none.

namespace {

// Smallest key of a subtree holding one sign only, so the leftmost tip answers; a null subtree, as
// when no fallback was recorded, gives nullopt. Not for a whole set, whose sign-bit root would
// need the right child first.
std::optional<Key> minOf(NodeView n) noexcept {
  if (!n) return std::nullopt;
  while (!n->isTip()) n = n->left().get();
  return minOfTip(n);
}
std::optional<Key> maxOf(NodeView n) noexcept {
  if (!n) return std::nullopt;
  while (!n->isTip()) n = n->right().get();
  return maxOfTip(n);
}

// Upward lookups (GE, GT): candidates(bm, x) gives the bits of x's own leaf that qualify.
template <class Cand>
std::optional<Key> lookupUp(Key x, const IntSet& set, Cand cand) noexcept {
  // fallback is the nearest subtree whose keys all lie above the path still being searched; its
  // minimum answers whenever the path yields nothing.
  const std::uint64_t k = u(x);
  NodeView t = set.node();
  NodeView fallback = nullptr;
  // Under a sign-bit root, a negative x searches the negatives with all non-negatives as fallback.
  // A non-negative x searches the non-negatives with no fallback, as every negative is smaller.
  if (negativeRoot(t)) {
    if (x < 0) {
      fallback = t->left().get();
      t = t->right().get();
    } else {
      t = t->left().get();
    }
  }
  while (t) {
    if (t->isTip()) {
      // Leaf prefixes are compared as signed values: if x's leaf lies below this tip, the tip's
      // minimum answers; if above it, the fallback's.
      const Key px = s(prefixOfW(k));
      const Key p = s(t->prefix());
      if (px < p) return minOfTip(t);
      if (px > p) return minOf(fallback);
      // Same leaf: cand(k) keeps only the bits that qualify relative to x's own bit, and the
      // lowest survivor is the answer, else the fallback.
      const std::uint64_t c = t->word() & cand(k);
      if (c != 0) return s(t->prefix() + static_cast<std::uint64_t>(indexOfLowest(c)));
      return minOf(fallback);
    }
    // x lies outside this Bin's range, so the whole Bin is on one side of x. All above gives its
    // minimum (reached through its left child); all below gives the fallback.
    if (nomatchW(k, t->prefix(), t->word())) {
      if (x < s(t->prefix())) return minOf(t->left().get());
      return minOf(fallback);
    }
    // Going left makes the right child the nearest subtree above x; going right keeps the current
    // fallback.
    if (zeroW(k, t->word())) {
      fallback = t->right().get();
      t = t->left().get();
    } else {
      t = t->right().get();
    }
  }
  return minOf(fallback);
}

// Mirror of lookupUp: fallback holds the nearest subtree below the path and answers with its
// maximum.
template <class Cand>
std::optional<Key> lookupDown(Key x, const IntSet& set, Cand cand) noexcept {
  const std::uint64_t k = u(x);
  NodeView t = set.node();
  NodeView fallback = nullptr;
  // Under a sign-bit root, a negative x searches the negatives with no fallback. A non-negative x
  // searches the non-negatives with the negatives as fallback.
  if (negativeRoot(t)) {
    if (x < 0) {
      t = t->right().get();
    } else {
      fallback = t->right().get();
      t = t->left().get();
    }
  }
  while (t) {
    if (t->isTip()) {
      const Key px = s(prefixOfW(k));
      const Key p = s(t->prefix());
      if (px > p) return maxOfTip(t);
      if (px < p) return maxOf(fallback);
      const std::uint64_t c = t->word() & cand(k);
      if (c != 0) return s(t->prefix() + static_cast<std::uint64_t>(indexOfHighest(c)));
      return maxOf(fallback);
    }
    if (nomatchW(k, t->prefix(), t->word())) {
      if (x < s(t->prefix())) return maxOf(fallback);
      return maxOf(t->right().get());
    }
    if (zeroW(k, t->word())) {
      t = t->left().get();
    } else {
      fallback = t->left().get();
      t = t->right().get();
    }
  }
  return maxOf(fallback);
}

using Utils::Containers::Internal::BitUtil::shiftLL;

}  // namespace

// The candidate masks by arithmetic, for x's bit b = 8 (position 3): GE 0 - 8 keeps positions 3 to
// 63, GT 0 - 16 keeps 4 to 63, LE 16 - 1 keeps 0 to 3, and LT 8 - 1 keeps 0 to 2.
std::optional<Key> lookupGE(Key x, const IntSet& set) noexcept {
  return lookupUp(x, set, [](std::uint64_t k) { return 0 - bitmapOfW(k); });
}
std::optional<Key> lookupGT(Key x, const IntSet& set) noexcept {
  return lookupUp(x, set, [](std::uint64_t k) { return 0 - shiftLL(bitmapOfW(k), 1); });
}
std::optional<Key> lookupLE(Key x, const IntSet& set) noexcept {
  return lookupDown(x, set, [](std::uint64_t k) { return shiftLL(bitmapOfW(k), 1) - 1; });
}
std::optional<Key> lookupLT(Key x, const IntSet& set) noexcept {
  return lookupDown(x, set, [](std::uint64_t k) { return bitmapOfW(k) - 1; });
}

// ---------------------------------------------------------------------------------------
// Splits

namespace {

// The keys below x, whether x itself is a member, and the keys above x; either side may be null.
struct Split {
  NodeRef lt;
  bool found;
  NodeRef gt;
};

// Splits a subtree at x by descent on x's bits. Only the Bins along the path are rebuilt on the
// way back, with binN; subtrees off the path go whole to one side.
Split splitGo(Key x, NodeView t) {
  const NodeView n = t;
  if (!n) return {nullptr, false, nullptr};
  const std::uint64_t k = u(x);
  if (n->isTip()) {
    const Key p = s(n->prefix());
    // A tip entirely above x goes to gt; one whose leaf lies below x's leaf goes to lt.
    if (p > x) return {nullptr, false, t};
    if (p < s(prefixOfW(k))) return {t, false, nullptr};
    // Same leaf, with x's bit b = 8: lt keeps the bits under it (mask 7), found tests bit 3, and
    // gt drops bits 0 to 3 through ~(8 + 8 - 1) = ~15.
    const std::uint64_t b = bitmapOfW(k);
    const std::uint64_t bm = n->word();
    return {tipN(n->prefix(), bm & (b - 1)), (bm & b) != 0, tipN(n->prefix(), bm & ~(b + b - 1))};
  }
  // x is outside the Bin's range, so the Bin goes whole to the side its prefix puts it on.
  if (nomatchW(k, n->prefix(), n->word())) {
    if (x < s(n->prefix())) return {nullptr, false, t};
    return {t, false, nullptr};
  }
  // With x's branch bit clear, the right child lies entirely above x and joins the gt part;
  // otherwise the left child joins lt.
  if (zeroW(k, n->word())) {
    Split r = splitGo(x, n->left());
    return {std::move(r.lt), r.found, binN(n->prefix(), n->word(), std::move(r.gt), n->right())};
  }
  Split r = splitGo(x, n->right());
  return {binN(n->prefix(), n->word(), n->left(), std::move(r.lt)), r.found, std::move(r.gt)};
}

// Handles the sign-bit root, whose children run in the opposite signed order, before the unsigned
// descent of splitGo.
Split splitAtRoot(Key x, const IntSet& set, bool copyRoot) {
  NodeView n = set.node();
  if (negativeRoot(n)) {
    // A non-negative x splits the non-negatives and all the negatives join lt. A negative x splits
    // the negatives and all the non-negatives join gt.
    if (x >= 0) {
      Split r = splitGo(x, n->left());
      return {binN(n->prefix(), n->word(), std::move(r.lt), n->right()), r.found, std::move(r.gt)};
    }
    Split r = splitGo(x, n->right());
    return {std::move(r.lt), r.found, binN(n->prefix(), n->word(), n->left(), std::move(r.gt))};
  }
  // With copyRoot, a Bin root whose range misses x goes to its side as a new Bin with the same
  // prefix, mask and children instead of the root node itself. split asks for this; splitMember
  // does not.
  if (copyRoot && n && !n->isTip() && nomatchW(u(x), n->prefix(), n->word())) {
    NodeRef copy = mkBin(n->prefix(), n->word(), n->left(), n->right());
    if (x < s(n->prefix())) return {nullptr, false, std::move(copy)};
    return {std::move(copy), false, nullptr};
  }
  return splitGo(x, set.node());
}

}  // namespace

// Drops the membership flag; x itself lands in neither part.
std::pair<IntSet, IntSet> split(Key x, const IntSet& set) {
  Split r = splitAtRoot(x, set, true);
  return {IntSet(std::move(r.lt)), IntSet(std::move(r.gt))};
}

std::tuple<IntSet, bool, IntSet> splitMember(Key x, const IntSet& set) {
  Split r = splitAtRoot(x, set, false);
  return {IntSet(std::move(r.lt)), r.found, IntSet(std::move(r.gt))};
}

}  // namespace vorel::Data::IntSet::Internal
