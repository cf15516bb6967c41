#pragma once
// In-place updates of tree nodes that nobody else holds.
//
// An update that receives its container as an rvalue may rewrite the container's nodes
// instead of copying them, as long as each node it rewrites is reachable only through the
// path it came down: the container's own root reference holds the root's only count, and
// every node below is held once, by a parent that is itself rewritable. The first shared
// node ends the in-place part of the walk; below it the usual copying update runs, so a
// node that any other container, handle or deferred value holds is never touched.

#include <climits>
#include <cstdint>
#include <type_traits>

#include "zelbase/Ref.hpp"

namespace vorel::Utils::Containers::Internal::InPlace {

// The holder of `r` holds the only count on its node. The count is read with acquire
// order, so this thread's writes come after every read that a former owner made before
// dropping its count.
template <class T>
[[nodiscard]] inline bool soleOwner(const zelbase::Ref<T>& r) noexcept {
  return r && r->soleReference();
}

// The node of a reference for which soleOwner holds, to be rewritten. Nodes are always
// created as non-const objects, so writing through this is sound.
template <class T>
[[nodiscard]] inline std::remove_const_t<T>& writable(const zelbase::Ref<T>& r) noexcept {
  return *const_cast<std::remove_const_t<T>*>(r.get());
}

// Subtrees of sizes a and b (non-negative) need no rebalancing under the weight bound
// delta: a + b <= 1, or each at most delta times the other. Saturating, so a hand-built
// node with a false size cannot overflow.
[[nodiscard]] inline bool balancedSizes(std::int64_t a, std::int64_t b, std::int64_t delta) noexcept {
  std::int64_t sum = 0;
  if (!__builtin_add_overflow(a, b, &sum) && sum <= 1) return true;
  std::int64_t da = 0, db = 0;
  if (__builtin_mul_overflow(delta, a, &da)) da = INT64_MAX;
  if (__builtin_mul_overflow(delta, b, &db)) db = INT64_MAX;
  return a <= db && b <= da;
}

// After the child on side `side` (negative: left) of a rewritable node of stored size
// `size` went from `before` to `after` entries: updates the size and tells whether the
// node still needs no rebalancing. The other side's size is derived from the stored sizes,
// so the untouched sibling is not read (on a large tree that read is a cache miss per
// level). Wrapping arithmetic: a hand-built node with a false size cannot overflow.
[[nodiscard]] inline bool resized(std::int64_t& size, int side, std::int64_t before, std::int64_t after,
                                  std::int64_t delta) noexcept {
  if (after == before) return true;
  const auto wrap = [](std::uint64_t v) { return static_cast<std::int64_t>(v); };
  const std::int64_t other = wrap(static_cast<std::uint64_t>(size) - 1u - static_cast<std::uint64_t>(before));
  size = wrap(static_cast<std::uint64_t>(size) + static_cast<std::uint64_t>(after) - static_cast<std::uint64_t>(before));
  return side < 0 ? balancedSizes(after, other, delta) : balancedSizes(other, after, delta);
}

}  // namespace vorel::Utils::Containers::Internal::InPlace
