#pragma once
// A first-in first-out queue of at most 126 bits kept in two words.
//
// A builder (BitQueueB) is filled bit by bit with snocQB, turned into a queue (BitQueue)
// once with buildQ, and the queue is then read from the first bit appended (unconsQ,
// toListQ). Both are plain values: a builder may be extended, or a queue read, from any
// earlier state again.
//
// The two words read together form one 128-bit number, the high word holding positions
// 127..64 and the low word 63..0.
//   - A builder holding n bits has a guard bit (1) at position 127 - n, the k-th appended
//     bit at 127 - n + k (the last at 127) and zeros below the guard.
//   - A queue holding m bits has the i-th bit to read at position i, an end marker (1) at
//     position m and zeros above it; the empty queue is high 0, low 1.
//
// Capacity is not checked: a caller appends at most 126 bits to one builder. Beyond that
// the results are meaningless bits, but every operation stays defined (no shift by 64 or
// more, no count of the zeros of 0 reaches an undefined form) and ends: a queue whose
// words are both zero (no end marker left) reads as the empty queue.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <utility>

#include "zelbase/Show.hpp"
#include "vorel/Utils/Containers/Internal/BitUtil.hpp"

namespace vorel::Utils::Containers::Internal::BitQueue {

// The builder; its constructor is BQB(high, low).
struct BitQueueB {
  std::uint64_t high;
  std::uint64_t low;
};

// The finished queue; its constructor BQ wraps the words of a builder.
struct BitQueue {
  BitQueueB words;
};

[[nodiscard]] constexpr BitQueueB BQB(std::uint64_t high, std::uint64_t low) noexcept {
  return BitQueueB{high, low};
}
[[nodiscard]] constexpr BitQueue BQ(BitQueueB words) noexcept { return BitQueue{words}; }

// The empty builder: the guard at position 127 and no bits.
inline constexpr BitQueueB emptyQB{std::uint64_t{1} << 63, 0};

// Appends a bit at the end: the 128-bit number shifts right by one and the new bit enters
// at position 127.
[[nodiscard]] constexpr BitQueueB snocQB(BitQueueB b, bool bit) noexcept {
  return BitQueueB{(b.high >> 1) | (bit ? std::uint64_t{1} << 63 : 0),
                   (b.low >> 1) | (b.high << 63)};
}

// The queue of the builder's bits, first appended first: the builder's number shifted
// right past the guard, plus the end marker above the last bit.
[[nodiscard]] constexpr BitQueue buildQ(BitQueueB b) noexcept {
  using BitUtil::shiftLL;
  using BitUtil::shiftRL;
  constexpr std::uint64_t top = std::uint64_t{1} << 63;
  if (b.low == 0) {
    // 0 to 63 bits: the guard lies in the high word.
    const auto z = static_cast<std::uint64_t>(std::countr_zero(b.high));
    return BitQueue{{0, shiftRL((b.high >> 1) | top, z)}};
  }
  // 64 to 126 bits: the guard lies in the low word, at position z (1..63 within capacity).
  const auto z = static_cast<std::uint64_t>(std::countr_zero(b.low));
  const std::uint64_t h = (b.high >> 1) | top;
  return BitQueue{{shiftRL(h, z),
                   shiftRL((b.high << 63) | (b.low >> 1), z) | shiftLL(h, 64 - z)}};
}

// The first bit and the rest of the queue; no value at the end.
[[nodiscard]] constexpr std::optional<std::pair<bool, BitQueue>> unconsQ(BitQueue q) noexcept {
  const BitQueueB w = q.words;
  if (w.high == 0 && w.low <= 1) return std::nullopt;
  return std::pair<bool, BitQueue>{(w.low & 1) != 0,
                                   BitQueue{{w.high >> 1, (w.low >> 1) | (w.high << 63)}}};
}

// The bits of a queue in reading order, produced on demand: each step of the iterator
// shifts the words once, so nothing is computed before it is read. A common range (end()
// is the iterator at the empty queue), so it also fills a container directly.
class BitList {
public:
  class iterator {
  public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = bool;
    using difference_type = std::ptrdiff_t;
    using reference = bool;
    using pointer = void;

    constexpr iterator() noexcept = default;
    // A queue without an end marker (both words zero) is the empty queue.
    constexpr explicit iterator(BitQueue q) noexcept
        : q_(q.words.high == 0 && q.words.low == 0 ? BitQueue{{0, 1}} : q) {}

    constexpr bool operator*() const noexcept { return (q_.words.low & 1) != 0; }
    constexpr iterator& operator++() noexcept {
      const BitQueueB w = q_.words;
      q_ = BitQueue{{w.high >> 1, (w.low >> 1) | (w.high << 63)}};
      return *this;
    }
    constexpr iterator operator++(int) noexcept {
      iterator old = *this;
      ++*this;
      return old;
    }
    friend constexpr bool operator==(const iterator& a, const iterator& b) noexcept {
      return a.q_.words.high == b.q_.words.high && a.q_.words.low == b.q_.words.low;
    }

  private:
    BitQueue q_{{0, 1}};
  };

  constexpr explicit BitList(BitQueue q) noexcept : q_(q) {}
  constexpr iterator begin() const noexcept { return iterator(q_); }
  constexpr iterator end() const noexcept { return iterator(BitQueue{{0, 1}}); }
  constexpr bool empty() const noexcept { return begin() == end(); }

private:
  BitQueue q_;
};

// The list of the queue's bits, in the order repeated unconsQ gives them.
[[nodiscard]] constexpr BitList toListQ(BitQueue q) noexcept { return BitList(q); }

// Text forms (compiled into the library).
void showBitQueueB(const BitQueueB& b, std::string& out);
void showsPrecBitQueue(int d, const BitQueue& q, std::string& out);

}  // namespace vorel::Utils::Containers::Internal::BitQueue

namespace zelbase {

// "BQ" and the 128 positions as a list of truth values, high word first, bit 63 first;
// the precedence never adds parentheses.
template <>
struct Show<vorel::Utils::Containers::Internal::BitQueue::BitQueueB>
    : ShowBase<Show<vorel::Utils::Containers::Internal::BitQueue::BitQueueB>,
               vorel::Utils::Containers::Internal::BitQueue::BitQueueB> {
  static void showsPrec(int, const vorel::Utils::Containers::Internal::BitQueue::BitQueueB& b,
                        std::string& out) {
    vorel::Utils::Containers::Internal::BitQueue::showBitQueueB(b, out);
  }
};

// "BQ " and the builder's text, in parentheses at precedence 11 or more.
template <>
struct Show<vorel::Utils::Containers::Internal::BitQueue::BitQueue>
    : ShowBase<Show<vorel::Utils::Containers::Internal::BitQueue::BitQueue>,
               vorel::Utils::Containers::Internal::BitQueue::BitQueue> {
  static void showsPrec(int d, const vorel::Utils::Containers::Internal::BitQueue::BitQueue& q,
                        std::string& out) {
    vorel::Utils::Containers::Internal::BitQueue::showsPrecBitQueue(d, q, out);
  }
};

}  // namespace zelbase
