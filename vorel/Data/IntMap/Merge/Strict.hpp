#pragma once
// The merge tactics that evaluate every value they store: a value a tactic computes is
// evaluated before the leaf that holds it is built (for an action's value, when the action
// yields it). The tactics that store no new value, the tactic types, their runners and
// merge / mergeA are those of vorel::Data::IntMap::Merge::Lazy.

#include <optional>
#include <utility>

#include "vorel/Data/IntMap/Merge/Lazy.hpp"

namespace vorel::Data::IntMap::Merge::Strict {

using namespace Merge::Common;

namespace II = vorel::Data::IntMap::Internal;

// Absent stays absent; a present value is evaluated and the same optional returned.
template <class V>
[[nodiscard]] const std::optional<zelbase::Lazy<V>>& forceMaybe(const std::optional<zelbase::Lazy<V>>& q) {
  if (q) q->force();
  return q;
}

// Keeps the entries, each value g(key, value) evaluated.
template <class G>
[[nodiscard]] II::MapMissingRecipe<true, G> mapMissing(G g) {
  return {std::move(g)};
}
// g(key, value) keeps the entry with its evaluated value or drops it.
template <class G>
[[nodiscard]] II::MapMaybeMissingRecipe<true, G> mapMaybeMissing(G g) {
  return {std::move(g)};
}
template <class G>
[[nodiscard]] II::TraverseMissingRecipe<true, G> traverseMissing(G g) {
  return {std::move(g)};
}
template <class G>
[[nodiscard]] II::TraverseMaybeMissingRecipe<true, G> traverseMaybeMissing(G g) {
  return {std::move(g)};
}
template <class G>
[[nodiscard]] II::ZipWithMatchedRecipe<true, G> zipWithMatched(G g) {
  return {std::move(g)};
}
template <class G>
[[nodiscard]] II::ZipWithAMatchedRecipe<true, G> zipWithAMatched(G g) {
  return {std::move(g)};
}
template <class G>
[[nodiscard]] II::ZipWithMaybeMatchedRecipe<true, G> zipWithMaybeMatched(G g) {
  return {std::move(g)};
}
template <class G>
[[nodiscard]] II::ZipWithMaybeAMatchedRecipe<true, G> zipWithMaybeAMatched(G g) {
  return {std::move(g)};
}
// Every produced value mapped by g and evaluated.
template <class G, class C, class X, class Y, class Y2 = II::detail::ResultValue<G, II::detail::ValArg<G, Y>>>
[[nodiscard]] WhenMissing<C, X, Y2> mapWhenMissing(G g, const WhenMissing<C, X, Y>& t) {
  return vorel::Data::Internal::MergeTactics::detail::mapWhenMissingBy<true, Y2>(
      std::move(g), t, [](G& h, const II::IntMap<Y>& r) { return II::detail::mapImpl<true, false, Y2>(h, r); });
}
template <class G, class C, class X, class Y, class Z, class Z2 = II::detail::ResultValue<G, II::detail::ValArg<G, Z>>>
[[nodiscard]] WhenMatched<C, X, Y, Z2> mapWhenMatched(G g, const WhenMatched<C, X, Y, Z>& t) {
  return vorel::Data::Internal::MergeTactics::detail::mapWhenMatchedImpl<true, Z2>(std::move(g), t);
}

}  // namespace vorel::Data::IntMap::Merge::Strict
