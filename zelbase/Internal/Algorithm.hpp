#pragma once
// The few algorithms the headers use, in place of <algorithm> (whose C++20 form brings
// every ranges algorithm):
//   min, max     as std::min and std::max (of equals, the first: min returns a unless
//                b < a, max returns a unless a < b);
//   copy, find   as std::copy (forward) and std::find;
//   stableSort   as std::stable_sort on a random-access range (equal elements keep their
//                order): a bottom-up merge sort through a buffer of the range's size.

#include <cstddef>
#include <iterator>
#include <utility>
#include <vector>

namespace zelbase::detail {

template <class T>
[[nodiscard]] constexpr const T& min(const T& a, const T& b) {
  return b < a ? b : a;
}
template <class T>
[[nodiscard]] constexpr const T& max(const T& a, const T& b) {
  return a < b ? b : a;
}
template <class I, class O>
constexpr O copy(I first, I last, O out) {
  for (; first != last; ++first, ++out) *out = *first;
  return out;
}

template <class I, class T>
[[nodiscard]] constexpr I find(I first, I last, const T& v) {
  for (; first != last; ++first)
    if (*first == v) break;
  return first;
}

template <std::random_access_iterator It, class Less>
void stableSort(It first, It last, Less less) {
  using T = std::iter_value_t<It>;
  const auto n = static_cast<std::size_t>(last - first);
  if (n < 2) return;
  std::vector<T> buf;
  buf.reserve(n);
  for (std::size_t width = 1; width < n; width *= 2) {
    buf.clear();
    for (std::size_t lo = 0; lo < n; lo += 2 * width) {
      const std::size_t mid = lo + width < n ? lo + width : n;
      const std::size_t hi = mid + width < n ? mid + width : n;
      std::size_t i = lo, j = mid;
      while (i < mid && j < hi) {
        // The left element goes first unless the right one is strictly less.
        if (less(first[j], first[i]))
          buf.push_back(std::move(first[j++]));
        else
          buf.push_back(std::move(first[i++]));
      }
      while (i < mid) buf.push_back(std::move(first[i++]));
      while (j < hi) buf.push_back(std::move(first[j++]));
    }
    for (std::size_t k = 0; k < n; ++k) first[k] = std::move(buf[k]);
  }
}

}  // namespace zelbase::detail
