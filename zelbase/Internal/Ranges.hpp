#pragma once
// The range concepts and helpers the headers use in place of <ranges>, which is costly to
// include (the views and the ranges algorithms come with it). The concepts are the
// standard ones, spelt with the range access of <iterator>:
//   InputRange<R>, ForwardRange<R>, RandomAccessRange<R>, SizedRange<R>, CommonRange<R>
//                         as std::ranges::input_range, ...
//   RangeIterator<R>, RangeSentinel<R>, RangeValue<R>, RangeReference<R>
//   IteratorRange<I, S>   an iterator and its sentinel as a range (as std::ranges::subrange),
//                         sized when the sentinel tells the distance;
//   reverseRange(first, last)   reverses a bidirectional range in place (as std::reverse).

#include <cstddef>
#include <iterator>
#include <type_traits>
#include <utility>

namespace zelbase {

template <class R>
concept Range = requires(R& r) {
  std::ranges::begin(r);
  std::ranges::end(r);
};
template <Range R>
using RangeIterator = decltype(std::ranges::begin(std::declval<R&>()));
template <Range R>
using RangeSentinel = decltype(std::ranges::end(std::declval<R&>()));
template <Range R>
using RangeValue = std::iter_value_t<RangeIterator<R>>;
template <Range R>
using RangeReference = std::iter_reference_t<RangeIterator<R>>;

template <class R>
concept InputRange = Range<R> && std::input_iterator<RangeIterator<R>>;
template <class R>
concept ForwardRange = InputRange<R> && std::forward_iterator<RangeIterator<R>>;
template <class R>
concept RandomAccessRange = ForwardRange<R> && std::random_access_iterator<RangeIterator<R>>;
template <class R>
concept SizedRange = Range<R> && requires(R& r) { std::ranges::size(r); };
template <class R>
concept CommonRange = Range<R> && std::same_as<RangeIterator<R>, RangeSentinel<R>>;

template <std::input_or_output_iterator I, std::sentinel_for<I> S>
class IteratorRange {
public:
  IteratorRange(I first, S last) : first_(std::move(first)), last_(std::move(last)) {}
  [[nodiscard]] I begin() const
      requires std::copyable<I> {
    return first_;
  }
  [[nodiscard]] I begin() requires(!std::copyable<I>) {
    return std::move(first_);
  }
  [[nodiscard]] S end() const { return last_; }
  [[nodiscard]] auto size() const
      requires std::sized_sentinel_for<S, I> {
    return static_cast<std::make_unsigned_t<std::iter_difference_t<I>>>(last_ - first_);
  }

private:
  I first_;
  S last_;
};

template <std::bidirectional_iterator I>
constexpr void reverseRange(I first, I last) {
  while (first != last && first != --last) {
    std::ranges::iter_swap(first, last);
    ++first;
  }
}

}  // namespace zelbase
