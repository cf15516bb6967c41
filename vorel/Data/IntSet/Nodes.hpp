#pragma once
// Node-level builders of the integer set, on unsigned words and node references. Used by
// the compiled parts of the integer set.

#include "vorel/Data/IntSet/Internal.hpp"

namespace vorel::Data::IntSet::Internal::detail {

// A leaf, or nothing when the bitmap is empty.
[[nodiscard]] inline NodeRef tipN(std::uint64_t p, std::uint64_t bm) { return bm == 0 ? NodeRef() : mkTip(p, bm); }
// A Bin, or the other child when one child is empty.
[[nodiscard]] inline NodeRef binN(std::uint64_t p, std::uint64_t m, NodeRef l, NodeRef r) {
  if (!r) return l;
  if (!l) return r;
  return mkBin(p, m, std::move(l), std::move(r));
}
[[nodiscard]] inline NodeRef linkN(std::uint64_t p1, NodeRef t1, std::uint64_t p2, NodeRef t2) {
  const std::uint64_t m = branchMaskW(p1, p2);
  const std::uint64_t p = maskW(p1, m);
  if (zeroW(p1, m)) return mkBin(p, m, std::move(t1), std::move(t2));
  return mkBin(p, m, std::move(t2), std::move(t1));
}
[[nodiscard]] inline Key minOfTip(NodeView n) noexcept {
  return s(n->prefix() + static_cast<std::uint64_t>(indexOfLowest(n->word())));
}
[[nodiscard]] inline Key maxOfTip(NodeView n) noexcept {
  return s(n->prefix() + static_cast<std::uint64_t>(indexOfHighest(n->word())));
}

[[nodiscard]] NodeRef insertBMN(std::uint64_t kx, std::uint64_t bm, NodeView t);
[[nodiscard]] NodeRef deleteBMN(std::uint64_t kx, std::uint64_t bm, NodeView t);
// The same on a trie whose root reference the caller owns: nodes referenced once are
// changed in place, shared ones are copied.
void insertBMInPlace(std::uint64_t kx, std::uint64_t bm, NodeRef& root);
void deleteBMInPlace(std::uint64_t kx, std::uint64_t bm, NodeRef& root);

}  // namespace vorel::Data::IntSet::Internal::detail
