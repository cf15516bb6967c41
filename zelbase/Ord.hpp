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
enum class Ordering : std::int8_t { LT = -1,
                                    EQ = 0,
                                    GT = 1 };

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

// A type the default ordering can order: it has <=>, or at least <.
template <class T>
concept DefaultOrderable = std::three_way_comparable<T> || requires(const T& a, const T& b) {
  { a < b } -> std::convertible_to<bool>;
};

// The default ordering: derived from the type's own <=> (or < and ==). Each operation exists
// only for a type that has what it uses, so a type without an ordering fails the
// OrderingPolicy check below instead of failing deep inside a container.
template <class T>
struct Ord {
  static Ordering compare(const T& a, const T& b) requires DefaultOrderable<T> {
    if constexpr (std::three_way_comparable<T>) {
      return toOrdering(a <=> b);
    } else {
      return a < b ? LT : (b < a ? GT : EQ);
    }
  }
  static bool lt(const T& a, const T& b) requires requires { a < b; }
  {
    return a < b;
  }
  static bool le(const T& a, const T& b) requires requires { a <= b; }
  {
    return a <= b;
  }
  static bool gt(const T& a, const T& b) requires requires { a > b; }
  {
    return a > b;
  }
  static bool ge(const T& a, const T& b) requires requires { a >= b; }
  {
    return a >= b;
  }
  // On equal arguments min gives the first and max the second.
  static const T& min(const T& a, const T& b) requires requires { a <= b; }
  {
    return le(a, b) ? a : b;
  }
  static const T& max(const T& a, const T& b) requires requires { a <= b; }
  {
    return le(a, b) ? b : a;
  }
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

// A comparison object type that OrdBy can use for T: default-constructible, and a strict
// weak order on T.
template <class C, class T>
concept ComparisonObjectFor = std::default_initializable<C> && std::strict_weak_order<const C&, const T&, const T&>;

template <class C>
struct OrdBy;

namespace detail {
template <class O, class T>
struct PolicyOf {
  using type = O;
};
template <class O, class T>
  requires(!Ordered<O, T> && ComparisonObjectFor<O, T>)
struct PolicyOf<O, T> {
  using type = OrdBy<O>;
};
}  // namespace detail

// What a container asks of its ordering parameter O for elements (or keys) of type T: a
// policy whose static members order T, or a comparison object type (std::less<>,
// std::greater<int>, a captureless lambda's type), which the container takes as OrdBy<O>.
// The default zelbase::Ord<T> is a policy exactly when T has <=> or <.
template <class O, class T>
concept OrderingPolicy = Ordered<O, T> || ComparisonObjectFor<O, T>;

// The policy a container ordered by O calls: O itself when it is a policy, OrdBy<O> when
// it is a comparison object. Set<int, std::greater<int>> thus orders and compares exactly
// as Set<int, OrdBy<std::greater<int>>> (they stay two types).
template <class O, class T>
using PolicyFor = typename detail::PolicyOf<O, T>::type;

// The ordering policy of a comparison object type C (a strict weak order `less`): a
// default-constructed C is called for each comparison, and two values neither of which is
// less than the other are equivalent (eq). `Set<int, zelbase::OrdBy<std::greater<int>>>`
// is a set in descending order.
template <class C>
struct OrdBy {
  template <class A, class B>
    requires(ComparisonObjectFor<C, A>)
  static Ordering compare(const A& a, const B& b) {
    const C less{};
    return less(a, b) ? LT : (less(b, a) ? GT : EQ);
  }
  template <class A, class B>
    requires(ComparisonObjectFor<C, A>)
  static bool lt(const A& a, const B& b) {
    return C{}(a, b);
  }
  template <class A, class B>
    requires(ComparisonObjectFor<C, A>)
  static bool le(const A& a, const B& b) {
    return !C{}(b, a);
  }
  template <class A, class B>
    requires(ComparisonObjectFor<C, A>)
  static bool gt(const A& a, const B& b) {
    return C{}(b, a);
  }
  template <class A, class B>
    requires(ComparisonObjectFor<C, A>)
  static bool ge(const A& a, const B& b) {
    return !C{}(a, b);
  }
  template <class A, class B>
    requires(ComparisonObjectFor<C, A>)
  static bool eq(const A& a, const B& b) {
    const C less{};
    return !less(a, b) && !less(b, a);
  }
  // On equivalent arguments min gives the first and max the second.
  template <class A>
    requires(ComparisonObjectFor<C, A>)
  static const A& min(const A& a, const A& b) {
    return C{}(b, a) ? b : a;
  }
  template <class A>
    requires(ComparisonObjectFor<C, A>)
  static const A& max(const A& a, const A& b) {
    return C{}(b, a) ? a : b;
  }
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
