#pragma once
// Part of the module kov::Trace::Kov::Util (included by kov/Trace/Kov/Util.hpp): the UTC
// timestamp of the index files, with its text form.
//
// A UTCTime is a day (the Modified Julian Day number: 0 is 1858-11-17) and the time within
// that day in picoseconds, 0 up to (not including) 86401 s: a value of 86400 s or more is a
// leap second and shows as 23:59:60. The text form is
//   YYYY-MM-DD HH:MM:SS[.fraction] UTC
// with the year in at least four digits (a sign when negative) and the fraction without
// trailing zeros (at most twelve digits), present only when the second has one.

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

namespace kov::Trace::Kov::Util {

struct UTCTime {
  std::int64_t day = 0;  // Modified Julian Day
  std::int64_t picoseconds = 0;  // within the day

  [[nodiscard]] friend constexpr bool operator==(const UTCTime&, const UTCTime&) noexcept = default;
  [[nodiscard]] friend constexpr auto operator<=>(const UTCTime&, const UTCTime&) noexcept = default;
};

inline constexpr std::int64_t picosecondsPerSecond = 1'000'000'000'000;

// The Modified Julian Day of a date of the proleptic Gregorian calendar (month 1..12,
// day 1..31; not checked).
[[nodiscard]] std::int64_t fromGregorian(std::int64_t year, int month, int day) noexcept;
// The date of a Modified Julian Day: year, month, day.
struct GregorianDate {
  std::int64_t year;
  int month;
  int day;
};
[[nodiscard]] GregorianDate toGregorian(std::int64_t mjd) noexcept;

// The timestamp of a date and a time of day in UTC (seconds 0..60, a fraction in
// picoseconds). Raises an error for a date or time out of range.
[[nodiscard]] UTCTime utcTime(std::int64_t year, int month, int day, int hour, int minute, int second,
                              std::int64_t picoseconds = 0);

// Appends the text form.
void showUTCTime(const UTCTime& t, std::string& out);
// Reads the text form from the front of `in` (white space before it allowed); the time and
// the length read, or nothing. Accepts the zone names "UTC", "UT", "GMT" and "Z".
[[nodiscard]] std::optional<std::pair<UTCTime, std::size_t>> readsUTCTime(std::string_view in);

std::ostream& operator<<(std::ostream& os, const UTCTime& t);

}  // namespace kov::Trace::Kov::Util
