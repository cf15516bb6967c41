#pragma once
// Orderings. A container is instantiated with an ordering policy (Set<T, O = Ord<T>>)
// whose operations are static member functions, each separately callable because the
// container's walks name the one they use: compare, lt (<), le (<=), gt (>), ge (>=),
// min, max. Eq<T> is the equality policy (eq, ne).

#include <compare>
#include <concepts>
#include <cstdint>
#include <string>

namespace zelbase {

// The result of a comparison; the enumerators print as "LT", "EQ", "GT" and are ordered
// LT < EQ < GT.
enum class Ordering : std::int8_t { LT = -1, EQ = 0, GT = 1 };

inline constexpr Ordering LT = Ordering::LT;
inline constexpr Ordering EQ = Ordering::EQ;
inline constexpr Ordering GT = Ordering::GT;

constexpr Ordering toOrdering(std::strong_ordering o) noexcept {
  return o < 0 ? LT : (o > 0 ? GT : EQ);
}
constexpr Ordering toOrdering(std::weak_ordering o) noexcept {
  return o < 0 ? LT : (o > 0 ? GT : EQ);
}
constexpr Ordering toOrdering(std::partial_ordering o) noexcept {
  return o < 0 ? LT : (o > 0 ? GT : EQ);
}
// Lexicographic combination: the first unless it is EQ.
constexpr Ordering thenCompare(Ordering first, Ordering second) noexcept {
  return first == EQ ? second : first;
}
constexpr const char* orderingName(Ordering o) noexcept {
  return o == LT ? "LT" : (o == EQ ? "EQ" : "GT");
}

template <class T>
struct Eq {
  static bool eq(const T& a, const T& b) { return a == b; }
  static bool ne(const T& a, const T& b) { return !(a == b); }
};

// The default ordering: derived from the type's own <=> (or < and ==).
template <class T>
struct Ord {
  static Ordering compare(const T& a, const T& b) {
    if constexpr (std::three_way_comparable<T>) {
      return toOrdering(a <=> b);
    } else {
      return a < b ? LT : (b < a ? GT : EQ);
    }
  }
  static bool lt(const T& a, const T& b) { return a < b; }
  static bool le(const T& a, const T& b) { return a <= b; }
  static bool gt(const T& a, const T& b) { return a > b; }
  static bool ge(const T& a, const T& b) { return a >= b; }
  // On equal arguments min gives the first and max the second.
  static const T& min(const T& a, const T& b) { return le(a, b) ? a : b; }
  static const T& max(const T& a, const T& b) { return le(a, b) ? b : a; }
};

// An ordering policy: every operation callable as a static member.
template <class O, class T>
concept Ordered = requires(const T& a, const T& b) {
  { O::compare(a, b) } -> std::same_as<Ordering>;
  { O::lt(a, b) } -> std::convertible_to<bool>;
  { O::le(a, b) } -> std::convertible_to<bool>;
  { O::gt(a, b) } -> std::convertible_to<bool>;
  { O::ge(a, b) } -> std::convertible_to<bool>;
};

// Builds a full policy from a `compare` alone: every other operation is defined through it.
template <class Derived, class T>
struct OrdFromCompare {
  static bool lt(const T& a, const T& b) { return Derived::compare(a, b) == LT; }
  static bool le(const T& a, const T& b) { return Derived::compare(a, b) != GT; }
  static bool gt(const T& a, const T& b) { return Derived::compare(a, b) == GT; }
  static bool ge(const T& a, const T& b) { return Derived::compare(a, b) != LT; }
  static const T& min(const T& a, const T& b) { return le(a, b) ? a : b; }
  static const T& max(const T& a, const T& b) { return le(a, b) ? b : a; }
};

}  // namespace zelbase
