#pragma once
// The unit value: a type with exactly one value, shown as "()".

#include <compare>

namespace zelbase {

struct Unit {
  [[nodiscard]] friend constexpr bool operator==(Unit, Unit) noexcept { return true; }
  [[nodiscard]] friend constexpr std::strong_ordering operator<=>(Unit, Unit) noexcept {
    return std::strong_ordering::equal;
  }
};

inline constexpr Unit unit{};

}  // namespace zelbase
