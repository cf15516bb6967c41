#pragma once
// The comparison step of a search tree descent as a sign, so that a walk picks the next
// child with a select instead of a three-way branch that the processor mispredicts at
// every level of a random search.
//
// Under the default ordering (zelbase::Ord<K>) of an arithmetic or string key the sign
// comes from the key's own operators, with the same result as Ord<K>::compare (unordered
// floating-point values compare as equal there too). Any other policy is called exactly
// as before: one `compare` per node, its result turned into -1, 0 or 1.

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "zelbase/Ord.hpp"

namespace vorel::Utils::Containers::Internal::KeySearch {

// The key type's own operators stand for the ordering policy O.
template <class O, class K>
inline constexpr bool plainKey =
    std::same_as<O, zelbase::Ord<K>> &&
    (std::is_arithmetic_v<K> || std::same_as<K, std::string> || std::same_as<K, std::string_view>);

// Negative, zero or positive as a orders before, with or after b under O.
template <class O, class K>
[[nodiscard, gnu::always_inline]] inline int sign(const K& a, const K& b) {
  if constexpr (plainKey<O, K> && std::is_arithmetic_v<K>) {
    return static_cast<int>(b < a) - static_cast<int>(a < b);
  } else if constexpr (plainKey<O, K>) {
    return a.compare(b);
  } else {
    return static_cast<int>(zelbase::PolicyFor<O, K>::compare(a, b));
  }
}

// `b ? yes : no` computed with a mask: compilers turn a plain conditional between two
// loaded pointers back into a branch, which a random search mispredicts half the time.
template <class C>
[[nodiscard, gnu::always_inline]] inline C* pickIf(bool b, C* yes, C* no) noexcept {
  const auto y = reinterpret_cast<std::uintptr_t>(yes);
  const auto n = reinterpret_cast<std::uintptr_t>(no);
  const std::uintptr_t mask = std::uintptr_t{0} - static_cast<std::uintptr_t>(b);
  return reinterpret_cast<C*>((y & mask) | (n & ~mask));
}

// The child a descent takes after a nonzero sign: the right one for a positive sign.
template <class C>
[[nodiscard, gnu::always_inline]] inline C* pick(int s, C* l, C* r) noexcept {
  return pickIf(s > 0, r, l);
}

// Integer keys under the default ordering: the whole step is one comparison feeding both the
// equality exit and a conditional move.
template <class O, class K>
inline constexpr bool integerKey = plainKey<O, K>&& std::is_integral_v<K>;

// For an integer key k unequal to the node's key nk: the child holding k, the right one
// when nk < k. On x86-64 this is a compare and a cmov in one asm statement: a descent
// built that way lets the processor run ahead to the next node's line, where any form the
// compiler lowers to a branch or to mask arithmetic measured about three times slower on
// trees larger than the caches.
template <class K, class C>
[[nodiscard, gnu::always_inline]] inline C* stepPast(K k, K nk, C* l, C* r) noexcept {
  static_assert(std::is_integral_v<K> && sizeof(K) <= 8);
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  if constexpr (std::is_signed_v<K>) {
    const auto a = static_cast<std::int64_t>(k), b = static_cast<std::int64_t>(nk);
    __asm__("cmpq %[a], %[b]\n\tcmovle %[r], %[l]"
            : [l] "+r"(l)
            : [r] "r"(r), [a] "r"(a), [b] "r"(b)
            : "cc");
  } else {
    const auto a = static_cast<std::uint64_t>(k), b = static_cast<std::uint64_t>(nk);
    __asm__("cmpq %[a], %[b]\n\tcmovbe %[r], %[l]"
            : [l] "+r"(l)
            : [r] "r"(r), [a] "r"(a), [b] "r"(b)
            : "cc");
  }
  return l;
#else
  return pickIf(nk < k, r, l);
#endif
}

}  // namespace vorel::Utils::Containers::Internal::KeySearch
