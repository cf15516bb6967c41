#pragma once
// Part of the module vorel::Data::IntSet::Internal (included by Internal.hpp): point
// queries and updates (member, insert, delete_, alterF), set algebra, minimum and
// maximum, neighbours and splits. Apart from the inline descent of member and the
// templates that take a client function, these are compiled into libvorel
// (Internal.cpp, Query.cpp).
//
// Representation: a key's leaf is found by its upper 58 bits; its lower six pick the bit
// in the leaf's bitmap.
// Recursion: member is a loop; the compiled walks recurse at most 58 levels (the key
// width).

#include "zelbase/Error.hpp"
#include "vorel/Data/IntSet/Internal/Trie.hpp"
#include "vorel/Utils/Containers/Internal/KeySearch.hpp"

#include "zelbase/Internal/Ranges.hpp"
#include "zelbase/Internal/Functional.hpp"

namespace vorel::Data::IntSet::Internal {

// ---------------------------------------------------------------------------------------
// Point operations

[[nodiscard]] inline IntSet empty() noexcept { return IntSet(); }
[[nodiscard]] IntSet singleton(Key x);
[[nodiscard]] inline bool null(const IntSet& s) noexcept { return s.isNil(); }
[[nodiscard]] std::int64_t size(const IntSet& s) noexcept;
// The descent reads one aligned pair of words per level, the chosen child slot of the
// Bin: a Bin's address with its tag, or a leaf's tag (odd) with its bitmap. Inside a
// subtree k's mask bit is set exactly when k is at least the tag (the prefix with the mask
// bit set, nothing below), so one comparison with the tag held beside the Bin's address
// picks the slot without a branch (a conditional move), and the load of the slot is the
// only one on the path of a level, in one cache line.
// Below the root the prefixes are not tested: a key outside a subtree reaches a leaf of
// another prefix, which answers false as well. The root's prefix is tested once, so keys
// beyond the set's range stop there.
namespace detail {
// w, x: the first and second words of a subtree (see NodeRef).
[[nodiscard]] inline bool memberW(std::uint64_t k, std::uint64_t w, std::uint64_t x) noexcept {
  namespace KS = ::vorel::Utils::Containers::Internal::KeySearch;
  if (w == 0) return false;
  if ((w & 1) == 0) {
    const std::uint64_t m = x & (0 - x);
    if (((k & (0 - m)) | m) != x) [[unlikely]]
      return false;
    const NodeRef* c = reinterpret_cast<const BinNode*>(w)->kids;
    for (;;) {
      c = KS::stepPast(k, x, c, c + 1);
      x = c->second();
      w = c->first();
      if ((w & 1) != 0) break;
      c = reinterpret_cast<const BinNode*>(w)->kids;
    }
  }
  // Both tests without a branch.
  return static_cast<bool>(static_cast<unsigned>((w ^ 1) == (k & ~std::uint64_t{63})) &
                           static_cast<unsigned>((x >> (k & 63)) & 1));
}
[[nodiscard]] inline bool memberN(std::uint64_t k, NodeView n) noexcept {
  if (!n) return false;
  if (n.isTip()) return memberW(k, n.leafWords()[0], n.leafWords()[1]);
  return memberW(k, reinterpret_cast<std::uint64_t>(n.bin()), n.bin()->tag);
}
}  // namespace detail
[[nodiscard]] inline bool member(Key x, const IntSet& s) noexcept {
  return detail::memberW(detail::u(x), s.ref().first(), s.ref().second());
}
[[nodiscard]] inline bool notMember(Key x, const IntSet& s) noexcept { return !member(x, s); }
[[nodiscard]] IntSet insert(Key x, const IntSet& s);
[[nodiscard]] IntSet delete_(Key x, const IntSet& s);
// The same on a set that the caller gives up: where nobody else holds the nodes on the
// key's path they are updated in place instead of copied.
[[nodiscard]] IntSet insert(Key x, IntSet&& s);
[[nodiscard]] IntSet delete_(Key x, IntSet&& s);
// Adds the bits of bm at the leaf prefix kx (kx a multiple of 64, bm non-zero).
[[nodiscard]] IntSet insertBM(Prefix kx, BitMap bm, const IntSet& s);
// Removes the bits of bm at the leaf prefix kx.
[[nodiscard]] IntSet deleteBM(Prefix kx, BitMap bm, const IntSet& s);
// The smallest / largest member in trie (unsigned) order: no sign test.
[[nodiscard]] std::optional<Key> unsafeFindMin(const IntSet& s) noexcept;
[[nodiscard]] std::optional<Key> unsafeFindMax(const IntSet& s) noexcept;

// f(membership) in a context; mapped so that an answer equal to the current membership
// gives `s` itself, otherwise the set with k inserted or deleted. f may take the flag as a
// zelbase::Lazy<bool> (computed at most once, when f forces it) or as a plain bool.
template <class F>
[[nodiscard]] auto alterF(F&& f, Key k, const IntSet& s) {
  auto present = zelbase::Lazy<bool>::defer([k, s] { return member(k, s); });
  auto choose = [k, s, present](bool want) -> IntSet {
    const bool was = present.force();
    if (want == was) return s;
    return want ? insert(k, s) : delete_(k, s);
  };
  if constexpr (std::is_invocable_v<F&, zelbase::Lazy<bool>>) {
    return zelbase::fmap(choose, zelbase::invoke(f, present));
  } else {
    return zelbase::fmap(choose, zelbase::invoke(f, present.force()));
  }
}

// ---------------------------------------------------------------------------------------
// Set algebra

[[nodiscard]] IntSet union_(const IntSet& t1, const IntSet& t2);
[[nodiscard]] IntSet difference(const IntSet& t1, const IntSet& t2);
[[nodiscard]] IntSet intersection(const IntSet& t1, const IntSet& t2);
[[nodiscard]] bool disjoint(const IntSet& t1, const IntSet& t2) noexcept;
[[nodiscard]] bool isSubsetOf(const IntSet& t1, const IntSet& t2) noexcept;
[[nodiscard]] zelbase::Ordering subsetCmp(const IntSet& t1, const IntSet& t2) noexcept;
[[nodiscard]] bool isProperSubsetOf(const IntSet& t1, const IntSet& t2) noexcept;

// The union of every set of a range, folded from the left starting at the empty set.
template <zelbase::InputRange R>
  requires(std::convertible_to<zelbase::RangeReference<R>, const IntSet&>)
[[nodiscard]] IntSet unions(R&& sets) {
  IntSet acc;
  for (const IntSet& x : sets) acc = union_(acc, x);
  return acc;
}
[[nodiscard]] inline IntSet unions(std::initializer_list<IntSet> sets) {
  IntSet acc;
  for (const IntSet& x : sets) acc = union_(acc, x);
  return acc;
}

// ---------------------------------------------------------------------------------------
// Minimum, maximum, neighbours, splits

[[nodiscard]] Key findMin(const IntSet& s, zelbase::SourceLocation where = zelbase::SourceLocation::current());
[[nodiscard]] Key findMax(const IntSet& s, zelbase::SourceLocation where = zelbase::SourceLocation::current());
[[nodiscard]] std::optional<std::pair<Key, IntSet>> minView(const IntSet& s);
[[nodiscard]] std::optional<std::pair<Key, IntSet>> maxView(const IntSet& s);
[[nodiscard]] std::pair<Key, IntSet> deleteFindMin(const IntSet& s,
                                                   zelbase::SourceLocation where = zelbase::SourceLocation::current());
[[nodiscard]] std::pair<Key, IntSet> deleteFindMax(const IntSet& s,
                                                   zelbase::SourceLocation where = zelbase::SourceLocation::current());
[[nodiscard]] IntSet deleteMin(const IntSet& s);
[[nodiscard]] IntSet deleteMax(const IntSet& s);
[[nodiscard]] std::optional<Key> lookupLT(Key x, const IntSet& s) noexcept;
[[nodiscard]] std::optional<Key> lookupGT(Key x, const IntSet& s) noexcept;
[[nodiscard]] std::optional<Key> lookupLE(Key x, const IntSet& s) noexcept;
[[nodiscard]] std::optional<Key> lookupGE(Key x, const IntSet& s) noexcept;
[[nodiscard]] std::pair<IntSet, IntSet> split(Key x, const IntSet& s);
[[nodiscard]] std::tuple<IntSet, bool, IntSet> splitMember(Key x, const IntSet& s);

}  // namespace vorel::Data::IntSet::Internal
