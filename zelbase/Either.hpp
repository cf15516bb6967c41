/*
 * Holds exactly one of two values in a std::variant, index 0 being the left side and index 1 the
 * right. Left(x) and Right(x) make tagged wrappers that convert to any Either whose side accepts
 * x, while left, right, makeLeft and makeRight build one with the types named. Values are read
 * through fromLeft and fromRight, which raise on the wrong side, through pointers that are null on
 * the wrong side, or through either's case analysis. Equality and ordering are the variant's, so
 * any Left sorts before any Right.
 */
#pragma once
// Either<L, R>: a value of one of two types, Left or Right. Ordered Left before Right,
// then by the held value.

#include <compare>
#include <type_traits>
#include <utility>
#include <variant>

#include "zelbase/Error.hpp"

namespace zelbase {

template <class L>
struct LeftValue { L value; };
template <class R>
struct RightValue { R value; };

// Left(x) and Right(x) convert to any Either whose side accepts x.
template <class L>
[[nodiscard]] LeftValue<std::decay_t<L>> Left(L&& x) { return {std::forward<L>(x)}; }
template <class R>
[[nodiscard]] RightValue<std::decay_t<R>> Right(R&& x) { return {std::forward<R>(x)}; }

template <class L, class R>
class Either {
public:
  using left_type = L;
  using right_type = R;

  // The wrapper type, not the held type, picks the side, so Either<int, int> still tells Left(1)
  // from Right(1).
  template <class A, class = std::enable_if_t<std::is_convertible_v<A, L>>>
  Either(LeftValue<A> l) : v_(std::in_place_index<0>, std::move(l.value)) {}
  template <class B, class = std::enable_if_t<std::is_convertible_v<B, R>>>
  Either(RightValue<B> r) : v_(std::in_place_index<1>, std::move(r.value)) {}

  [[nodiscard]] static Either left(L l) { return Either(std::in_place_index<0>, std::move(l)); }
  [[nodiscard]] static Either right(R r) { return Either(std::in_place_index<1>, std::move(r)); }

  [[nodiscard]] bool isLeft() const noexcept { return v_.index() == 0; }
  [[nodiscard]] bool isRight() const noexcept { return v_.index() == 1; }

  // Asking for the side that is not held raises instead of returning; leftPtr and rightPtr give
  // nullptr in that case.
  [[nodiscard]] const L& fromLeft() const {
    if (!isLeft()) raise("Either.fromLeft: a Right value");
    return std::get<0>(v_);
  }
  [[nodiscard]] const R& fromRight() const {
    if (!isRight()) raise("Either.fromRight: a Left value");
    return std::get<1>(v_);
  }
  [[nodiscard]] const L* leftPtr() const noexcept { return std::get_if<0>(&v_); }
  [[nodiscard]] const R* rightPtr() const noexcept { return std::get_if<1>(&v_); }

  // Case analysis: fl on a Left value, fr on a Right value.
  template <class FL, class FR>
  decltype(auto) either(FL&& fl, FR&& fr) const {
    // Both branches return from one function with a deduced type, so fl and fr must give the same
    // type.
    if (isLeft()) return std::forward<FL>(fl)(std::get<0>(v_));
    return std::forward<FR>(fr)(std::get<1>(v_));
  }

  [[nodiscard]] friend bool operator==(const Either& a, const Either& b) { return a.v_ == b.v_; }
  [[nodiscard]] friend auto operator<=>(const Either& a, const Either& b) requires std::three_way_comparable<L> &&
      std::three_way_comparable<R> {
    return a.v_ <=> b.v_;
  }

private:
  // The index tag selects the variant alternative directly, which left and right need when L and R
  // are the same type.
  template <std::size_t I, class A>
  Either(std::in_place_index_t<I> i, A&& a) : v_(i, std::forward<A>(a)) {}

  std::variant<L, R> v_;
};

template <class L, class R>
[[nodiscard]] Either<L, R> makeLeft(L l) { return Either<L, R>::left(std::move(l)); }
template <class L, class R>
[[nodiscard]] Either<L, R> makeRight(R r) { return Either<L, R>::right(std::move(r)); }

}  // namespace zelbase
