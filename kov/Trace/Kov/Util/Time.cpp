/*
 * Converts between proleptic Gregorian dates and Modified Julian Day numbers, counting days in
 * 400-year eras of 146097 days, and builds, prints and reads UTCTime values. utcTime checks its
 * fields and raises on bad ones, while readsUTCTime checks the same fields but returns nothing
 * instead. showUTCTime and readsUTCTime share the day-then-picoseconds layout, where a time of
 * 86400 s or more is a leap second printed as second 60.
 */
#include "kov/Trace/Kov/Util/Time.hpp"

#include <charconv>
#include <ostream>

#include "zelbase/Error.hpp"
#include "zelbase/Lex.hpp"

namespace kov::Trace::Kov::Util {

namespace {

// Day 0 of the era count is 0000-03-01, so adding this offset turns that count into a Modified
// Julian Day.
constexpr std::int64_t mjdOfEpochDay0 = 40587 - 719468;  // MJD of 0000-03-01

// Rounds toward negative infinity, where C++ division truncates: floorDiv(-1, 400) gives -1, not
// 0, so year -1 falls in era -1 with yoe 399.
constexpr std::int64_t floorDiv(std::int64_t a, std::int64_t b) noexcept {
  const std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

bool isLeap(std::int64_t y) noexcept { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int daysInMonth(std::int64_t y, int m) noexcept {
  static constexpr int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && isLeap(y) ? 29 : days[m - 1];
}

constexpr std::int64_t dayPicos = 86400 * picosecondsPerSecond;

}  // namespace

// Days counted from 0000-03-01 in eras of 400 years (146097 days), March first.
std::int64_t fromGregorian(std::int64_t year, int month, int day) noexcept {
  // January and February count as the end of the previous year, so a leap day is the last day of
  // its counted year. For 2000-03-01: y = 2000, era 5, yoe 0, doy 0, result 730485 - 678881 =
  // 51604.
  const std::int64_t y = year - (month <= 2 ? 1 : 0);
  const std::int64_t era = floorDiv(y, 400);
  const std::int64_t yoe = y - era * 400;
  // mp runs from 0 for March to 11 for February, and (153 * mp + 2) / 5 is the days before that
  // month: April (mp 1) gives 31.
  const std::int64_t mp = (month + 9) % 12;
  const std::int64_t doy = (153 * mp + 2) / 5 + day - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe + mjdOfEpochDay0;
}

GregorianDate toGregorian(std::int64_t mjd) noexcept {
  // Split before shifting, so no sum can overflow.
  std::int64_t era = floorDiv(mjd, 146097);
  // The offset is applied after the split, so doe can run past one era. The next two lines bring
  // it back into 0..146096 and carry the excess into era.
  std::int64_t doe = mjd - era * 146097 - mjdOfEpochDay0;
  era += floorDiv(doe, 146097);
  doe -= floorDiv(doe, 146097) * 146097;
  // Takes out the leap days before dividing: one per 4 years (1460), one back per century (36524),
  // and the era's last day (146096). This keeps yoe in 0..399.
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  // Turns mp back into a calendar month, and the next line adds the year back for January and
  // February.
  const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  return {yoe + era * 400 + (m <= 2 ? 1 : 0), m, d};
}

UTCTime utcTime(std::int64_t year, int month, int day, int hour, int minute, int second, std::int64_t picoseconds) {
  if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || hour < 0 || hour > 23 ||
      minute < 0 || minute > 59 || second < 0 || second > 60 || picoseconds < 0 ||
      picoseconds >= picosecondsPerSecond || (second == 60 && (hour != 23 || minute != 59)) || year > 1'000'000'000'000 || year < -1'000'000'000'000)
    zelbase::raise("utcTime: date or time out of range");
  // The time of day is counted in whole seconds, then scaled: 23:59:60 gives 86400 s, that is
  // 8.64e16 ps.
  return UTCTime{fromGregorian(year, month, day),
                 ((hour * 60 + minute) * 60 + std::int64_t{second}) * picosecondsPerSecond + picoseconds};
}

void showUTCTime(const UTCTime& t, std::string& out) {
  const GregorianDate g = toGregorian(t.day);
  char buf[64];
  char* e = buf + sizeof buf;
  char* q = buf;
  std::int64_t y = g.year;
  if (y < 0) {
    *q++ = '-';
  }
  // Takes the absolute year in unsigned arithmetic, so even the most negative year has one.
  // Padding makes year 7 "0007" and year -7 "-0007".
  const std::uint64_t ay = y < 0 ? 0 - static_cast<std::uint64_t>(y) : static_cast<std::uint64_t>(y);
  char yb[24];
  char* ye = std::to_chars(yb, yb + sizeof yb, ay).ptr;
  for (std::ptrdiff_t pad = 4 - (ye - yb); pad > 0; --pad) *q++ = '0';
  for (char* c = yb; c != ye; ++c) *q++ = *c;
  auto two = [&](int v) {
    *q++ = static_cast<char>('0' + v / 10);
    *q++ = static_cast<char>('0' + v % 10);
  };
  *q++ = '-';
  two(g.month);
  *q++ = '-';
  two(g.day);
  *q++ = ' ';
  // A time of 86400 s or more is a leap second: 23:59:60 and beyond.
  std::int64_t ps = t.picoseconds < 0 ? 0 : t.picoseconds;
  int h, m;
  std::int64_t secPicos;
  if (ps >= dayPicos) {
    h = 23;
    m = 59;
    // For example, 86400.5 s gives secPicos of 60.5 s and prints "23:59:60.5".
    secPicos = ps - dayPicos + 60 * picosecondsPerSecond;
  } else {
    const std::int64_t s = ps / picosecondsPerSecond;
    h = static_cast<int>(s / 3600);
    m = static_cast<int>(s / 60 % 60);
    secPicos = ps - (s / 60) * 60 * picosecondsPerSecond;
  }
  two(h);
  *q++ = ':';
  two(m);
  *q++ = ':';
  const std::int64_t whole = secPicos / picosecondsPerSecond;
  std::int64_t frac = secPicos % picosecondsPerSecond;
  if (whole < 100) {
    two(static_cast<int>(whole));
  } else {
    q = std::to_chars(q, e, whole).ptr;
  }
  if (frac != 0) {
    *q++ = '.';
    char fb[12];
    // Writes the fraction as exactly twelve digits, then trims trailing zeros: 500000000000 ps
    // prints "5".
    for (int i = 11; i >= 0; --i) {
      fb[i] = static_cast<char>('0' + frac % 10);
      frac /= 10;
    }
    int n = 12;
    while (n > 0 && fb[n - 1] == '0') --n;
    for (int i = 0; i < n; ++i) *q++ = fb[i];
  }
  out.append(buf, q);
  out += " UTC";
}

std::optional<std::pair<UTCTime, std::size_t>> readsUTCTime(std::string_view in) {
  std::size_t i = 0;
  const std::size_t n = in.size();
  while (i < n && zelbase::lex::isSpace(in[i])) ++i;
  auto digitsAt = [&](std::size_t count, int& v) {
    if (n - i < count) return false;
    v = 0;
    for (std::size_t k = 0; k < count; ++k) {
      if (!zelbase::lex::isDigit(in[i + k])) return false;
      v = v * 10 + (in[i + k] - '0');
    }
    i += count;
    return true;
  };
  bool negYear = false;
  if (i < n && in[i] == '-') {
    negYear = true;
    ++i;
  }
  std::size_t y0 = i;
  std::int64_t year = 0;
  while (i < n && zelbase::lex::isDigit(in[i]) && i - y0 < 13) year = year * 10 + (in[i++] - '0');
  if (i == y0 || (i < n && zelbase::lex::isDigit(in[i]))) return std::nullopt;
  if (negYear) year = -year;
  int month, day, hour, minute, second;
  if (i >= n || in[i++] != '-' || !digitsAt(2, month)) return std::nullopt;
  if (i >= n || in[i++] != '-' || !digitsAt(2, day)) return std::nullopt;
  if (i >= n || !zelbase::lex::isSpace(in[i])) return std::nullopt;
  while (i < n && zelbase::lex::isSpace(in[i])) ++i;
  if (!digitsAt(2, hour) || i >= n || in[i++] != ':' || !digitsAt(2, minute) || i >= n || in[i++] != ':' ||
      !digitsAt(2, second))
    return std::nullopt;
  std::int64_t picos = 0;
  if (i < n && in[i] == '.') {
    ++i;
    const std::size_t f0 = i;
    // The first fraction digit is worth 1e11 ps. After twelve digits scale reaches 0, so any
    // further digits add nothing.
    std::int64_t scale = picosecondsPerSecond / 10;
    while (i < n && zelbase::lex::isDigit(in[i])) {
      picos += (in[i] - '0') * scale;  // digits past the twelfth are dropped
      scale /= 10;
      ++i;
    }
    if (i == f0) return std::nullopt;
  }
  if (i >= n || !zelbase::lex::isSpace(in[i])) return std::nullopt;
  while (i < n && zelbase::lex::isSpace(in[i])) ++i;
  std::size_t z0 = i;
  while (i < n && zelbase::lex::isAlpha(in[i])) ++i;
  const std::string_view zone = in.substr(z0, i - z0);
  // The zone is the whole run of letters, so "UTCX" is rejected.
  if (zone != "UTC" && zone != "UT" && zone != "GMT" && zone != "Z") return std::nullopt;
  if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || hour > 23 || minute > 59 ||
      second > 60)
    return std::nullopt;
  // A leap second only at the end of the day.
  if (second == 60 && (hour != 23 || minute != 59)) return std::nullopt;
  // The returned length i includes the white space skipped before the time.
  UTCTime t{fromGregorian(year, month, day), ((hour * 60 + minute) * 60 + std::int64_t{second}) * picosecondsPerSecond + picos};
  return std::pair{t, i};
}

std::ostream& operator<<(std::ostream& os, const UTCTime& t) {
  std::string s;
  showUTCTime(t, s);
  return os << s;
}

}  // namespace kov::Trace::Kov::Util
