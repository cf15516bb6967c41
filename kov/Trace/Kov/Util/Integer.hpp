#pragma once
// Part of the module kov::Trace::Kov::Util (included by kov/Trace/Kov/Util.hpp): the
// unbounded integer of the tick counts.
//
// An Integer holds a value that fits in 64 signed bits inline and a larger one in a shared,
// immutable GMP integer, so the common small counts cost no allocation (a tick file of many
// counts reads without one allocation per count). It converts to and from mpz_class, the
// house type of unbounded integers, without loss. Copying is cheap (at most one count
// increment); every operation is thread-safe on shared values. This header names mpz_class
// without defining it: code that makes or uses one includes <gmpxx.h>.

#include <compare>
#include <concepts>
#include <cstdint>
#include <iosfwd>
#include <limits>
#include <string>
#include <type_traits>

#include "zelbase/Internal/BigNumFwd.hpp"
#include "zelbase/Ref.hpp"

namespace kov::Trace::Kov::Util {

class Integer {
public:
  constexpr Integer() noexcept = default;
  template <std::integral I>
    requires(!std::same_as<I, bool>)
  Integer(I v) {  // NOLINT: integers convert implicitly, as literals do
    if constexpr (std::is_signed_v<I> || sizeof(I) < sizeof(std::int64_t)) {
      small_ = static_cast<std::int64_t>(v);
    } else {
      if (v <= static_cast<I>(std::numeric_limits<std::int64_t>::max()))
        small_ = static_cast<std::int64_t>(v);
      else
        setBigUnsigned(static_cast<std::uint64_t>(v));
    }
  }
  Integer(const mpz_class& v);  // NOLINT: converts implicitly, like the integers

  // The value as mpz_class.
  [[nodiscard]] mpz_class toMpz() const;
  // Whether the value fits in 64 signed bits, and that value (only when it fits).
  [[nodiscard]] bool fitsInt64() const noexcept { return !big_; }
  [[nodiscard]] std::int64_t toInt64() const noexcept { return small_; }
  // The low 64 bits of the two's-complement value.
  [[nodiscard]] std::uint64_t low64() const noexcept;
  // -1, 0 or 1.
  [[nodiscard]] int sign() const noexcept;

  // Appends the decimal digits (a leading '-' when negative).
  void appendDecimal(std::string& out) const;
  [[nodiscard]] std::string toString() const {
    std::string s;
    appendDecimal(s);
    return s;
  }
  // The value of a run of decimal digits (no sign), negated when `negative`.
  [[nodiscard]] static Integer fromDecimal(const char* digits, std::size_t n, bool negative);

  [[nodiscard]] friend bool operator==(const Integer& a, const Integer& b) noexcept {
    if (!a.big_ && !b.big_) return a.small_ == b.small_;
    return compare(a, b) == 0;
  }
  [[nodiscard]] friend std::strong_ordering operator<=>(const Integer& a, const Integer& b) noexcept {
    if (!a.big_ && !b.big_) return a.small_ <=> b.small_;
    return compare(a, b) <=> 0;
  }

private:
  // The GMP value itself, so that only the library's code needs <gmpxx.h>.
  struct Big final : zelbase::RefCounted {
    explicit Big(const mpz_class& x);
    ~Big();
    Big(const Big&) = delete;
    Big& operator=(const Big&) = delete;
    mpz_t v;
  };
  static int compare(const Integer& a, const Integer& b) noexcept;
  void setBig(const mpz_class& v);
  void setBigUnsigned(std::uint64_t v);  // a value beyond 63 bits

  std::int64_t small_ = 0;  // the value, when big_ is null
  zelbase::Ref<const Big> big_;  // a value beyond 64 signed bits (never one that fits)
};

std::ostream& operator<<(std::ostream& os, const Integer& x);

}  // namespace kov::Trace::Kov::Util
