#pragma once
// The value type of a merge's result, as the merge tactics fix it together.
//
// Each tactic of a general merge (the one for keys only in the first map, the one for keys
// only in the second map, the one for keys in both) either fixes the result value type (a
// tactic that stores values of its own making or of its input) or fits any result type (a
// tactic that only drops keys, which names AnyResult). The merge's result type is the one
// every fixing tactic agrees on.

#include <type_traits>

namespace vorel::Utils::Containers::Internal::MergeResult {

// The result type of a tactic that stores no value, so fits every result type.
struct AnyResult {};

// The result type the given tactic results fix together: `type` is the first that is not
// AnyResult (AnyResult when all are), and `agree` tells whether every other one is either
// AnyResult or that same type.
template <class... Ts>
struct Combine {
  using type = AnyResult;
  static constexpr bool agree = true;
};
template <class T, class... Ts>
struct Combine<T, Ts...> {
private:
  using Rest = Combine<Ts...>;
  using R = typename Rest::type;

public:
  using type = std::conditional_t<std::is_same_v<T, AnyResult>, R, T>;
  static constexpr bool agree =
      Rest::agree && (std::is_same_v<T, AnyResult> || std::is_same_v<R, AnyResult> || std::is_same_v<T, R>);
};

// The combined result type, or Fallback when no tactic fixes one.
template <class Fallback, class... Ts>
using CombinedOr = std::conditional_t<std::is_same_v<typename Combine<Ts...>::type, AnyResult>, Fallback,
                                      typename Combine<Ts...>::type>;

}  // namespace vorel::Utils::Containers::Internal::MergeResult
