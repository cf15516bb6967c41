// Part of the module vorel::Data::Sequence::Internal, included by Descent.hpp: the sequence's
// iterator, a random-access position over the walk.

#if !defined(VOREL_DATA_SEQUENCE_INTERNAL_CORE)
// Included on its own: the module header includes this file in its place.
#include "vorel/Data/Sequence/Internal.hpp"
#elif !defined(VOREL_DATA_SEQUENCE_INTERNAL_DESCENT_ITERATOR_HPP)
#define VOREL_DATA_SEQUENCE_INTERNAL_DESCENT_ITERATOR_HPP

#include <compare>
#include <cstdint>
#include <iterator>
#include <type_traits>

namespace vorel::Data::Sequence::Internal {

template <class T>
class Seq;

namespace detail {

// The iterator over a sequence, yielding forced elements (Forced) or the slots (cells).
// Random access: a jump (it + n, it[n]) is one descent from the root by the cached sizes,
// a step (++, --) moves through the current leaf; the difference and the order of two
// iterators are those of their positions.
//
// A slot of a leaf of values has no cell in the tree, so where leaves can hold values the
// cell iterator hands out the cell by value: a cell leaf's slot is its own shared cell (the
// same cell every time), a value leaf's slot a fresh ready cell. Its reference is then a
// prvalue, which C++20 iterators allow (random access as iterator_concept); the C++17
// category is input. Where elements always stay in cells, the reference is the cell itself.
template <class T, bool Forced>
class SeqIterator {
  static constexpr bool kCellsByValue = !Forced && unboxedLeaves<T>;

public:
  // operator-> of a cell handed out by value: holds the cell for the expression.
  struct CellArrow {
    Elem<T> cell;
    const Elem<T>* operator->() const noexcept { return &cell; }
  };

  using iterator_category = std::conditional_t<kCellsByValue, std::input_iterator_tag, std::random_access_iterator_tag>;
  using iterator_concept = std::random_access_iterator_tag;
  using value_type = std::conditional_t<Forced, T, Elem<T>>;
  using difference_type = std::ptrdiff_t;
  using reference = std::conditional_t<kCellsByValue, value_type, const value_type&>;
  using pointer = std::conditional_t<kCellsByValue, CellArrow, const value_type*>;

  SeqIterator() noexcept = default;

  reference operator*() const {
    if constexpr (Forced) {
      return walk_.value();
    } else if constexpr (kCellsByValue) {
      if (walk_.atValue()) return Elem<T>(walk_.rawValue());
      return walk_.cell();
    } else {
      return walk_.cell();
    }
  }
  pointer operator->() const {
    if constexpr (kCellsByValue) return CellArrow{**this};
    else
      return &**this;
  }
  reference operator[](difference_type n) const { return *(*this + n); }

  SeqIterator& operator++() {
    walk_.next();
    return *this;
  }
  SeqIterator operator++(int) {
    SeqIterator old = *this;
    ++*this;
    return old;
  }
  SeqIterator& operator--() {
    walk_.prev();
    return *this;
  }
  SeqIterator operator--(int) {
    SeqIterator old = *this;
    --*this;
    return old;
  }
  SeqIterator& operator+=(difference_type n) {
    if (n == 1) walk_.next();
    else if (n == -1)
      walk_.prev();
    else if (n != 0)
      walk_.seek(walk_.position() + n);
    return *this;
  }
  SeqIterator& operator-=(difference_type n) { return *this += -n; }
  friend SeqIterator operator+(SeqIterator it, difference_type n) { return it += n; }
  friend SeqIterator operator+(difference_type n, SeqIterator it) { return it += n; }
  friend SeqIterator operator-(SeqIterator it, difference_type n) { return it -= n; }
  friend difference_type operator-(const SeqIterator& a, const SeqIterator& b) noexcept {
    return static_cast<difference_type>(a.position() - b.position());
  }
  friend bool operator==(const SeqIterator& a, const SeqIterator& b) noexcept {
    return a.walk_.position() == b.walk_.position();
  }
  friend std::strong_ordering operator<=>(const SeqIterator& a, const SeqIterator& b) noexcept {
    return a.walk_.position() <=> b.walk_.position();
  }
  // The position of the element reached.
  std::int64_t position() const noexcept { return walk_.position(); }

private:
  friend class Seq<T>;
  SeqIterator(const TreeRec<T, Elem<T>>* root, std::int64_t pos, bool atStart) : walk_(root, pos) {
    if (atStart) walk_.first();
  }
  SeqWalk<T> walk_;
};

}  // namespace detail

}  // namespace vorel::Data::Sequence::Internal

#endif  // VOREL_DATA_SEQUENCE_INTERNAL_DESCENT_ITERATOR_HPP
