#pragma once
// Array<T>: an immutable, bounds-checked array over the integer indices lo..hi (inclusive).
//
// The element count is hi - lo + 1, or 0 when hi < lo. Indexing outside the bounds raises
// zelbase::Error "array index out of range: <i> not in (<lo>,<hi>)". The elements live in one
// shared, immutable block: copying an Array is one reference-count increment, and a value
// may be read from any number of threads at once.
//
// Built by
//     listArray(lo, hi, xs)                     the first (hi - lo + 1) elements of xs, in
//                                               index order (fewer raise an error; more
//                                               are ignored)
//     accumArray(f, init, lo, hi, assocs)       every element starts as init; for each
//                                               (i, x) of assocs in order, element i
//                                               becomes f(element i, x)
// Shown as "array (lo,hi) [(i,x),...]" (precedence 10).

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <source_location>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "zelbase/Internal/Ranges.hpp"
#include "zelbase/Internal/Functional.hpp"
#include "zelbase/Error.hpp"
#include "zelbase/NFData.hpp"
#include "zelbase/Ref.hpp"
#include "zelbase/Show.hpp"

namespace zelbase {

namespace detail {

// "(lo,hi)"
[[nodiscard]] std::string arrayBoundsText(std::int64_t lo, std::int64_t hi);

[[noreturn]] void raiseArrayIndex(std::int64_t i, std::int64_t lo, std::int64_t hi,
                                  zelbase::SourceLocation where = zelbase::SourceLocation::current());

[[noreturn]] void raiseArrayBounds(const char* what, std::int64_t lo, std::int64_t hi,
                                   zelbase::SourceLocation where = zelbase::SourceLocation::current());

}  // namespace detail

template <class T>
class Array {
public:
  using Index = std::int64_t;
  using value_type = T;
  using const_iterator = const T*;
  using iterator = const_iterator;

  // The empty array over (0, -1).
  Array() noexcept = default;
  Array(const Array&) = default;
  Array& operator=(const Array&) = default;
  // A moved-from array is the empty array over (0, -1): its bounds never outlive its
  // elements.
  Array(Array&& o) noexcept
      : lo_(std::exchange(o.lo_, 0)), hi_(std::exchange(o.hi_, -1)), block_(std::move(o.block_)) {}
  Array& operator=(Array&& o) noexcept {
    if (this != &o) {
      lo_ = std::exchange(o.lo_, 0);
      hi_ = std::exchange(o.hi_, -1);
      block_ = std::move(o.block_);
    }
    return *this;
  }

  // The bounds and the elements in index order; elems.size() must be the element count of
  // the bounds (as listArray and accumArray ensure).
  Array(Index lo, Index hi, std::vector<T> elems) : lo_(lo), hi_(hi) {
    std::size_t n = countFor(lo, hi);
    if (elems.size() != n) detail::raiseArrayBounds("array: wrong number of elements for the bounds ", lo, hi);
    if (n != 0) block_ = makeRef<Block>(std::move(elems));
  }

  // The number of elements of the bounds (lo, hi): hi - lo + 1, or 0 when hi < lo.
  // Bounds too wide to allocate raise an error.
  [[nodiscard]] static std::size_t countFor(Index lo, Index hi) {
    if (hi < lo) return 0;
    std::uint64_t span = static_cast<std::uint64_t>(hi) - static_cast<std::uint64_t>(lo);
    if (span >= std::vector<T>().max_size())
      detail::raiseArrayBounds("array: too many elements for the bounds ", lo, hi);
    return static_cast<std::size_t>(span) + 1;
  }

  [[nodiscard]] std::pair<Index, Index> bounds() const noexcept { return {lo_, hi_}; }
  [[nodiscard]] Index lo() const noexcept { return lo_; }
  [[nodiscard]] Index hi() const noexcept { return hi_; }
  [[nodiscard]] std::size_t size() const noexcept { return block_ ? block_->elems.size() : 0; }
  [[nodiscard]] bool empty() const noexcept { return size() == 0; }

  [[nodiscard]] bool inRange(Index i) const noexcept { return lo_ <= i && i <= hi_; }

  // The element at index i; an index outside the bounds raises
  // "array index out of range: <i> not in (<lo>,<hi>)".
  [[nodiscard]] const T& at(Index i) const {
    if (!inRange(i))
      detail::raiseArrayIndex(i, lo_, hi_);
    return block_->elems[offset(i)];
  }
  [[nodiscard]] const T& operator[](Index i) const { return at(i); }

  // The element at 0-based storage position k (index lo + k); k must be below size().
  [[nodiscard]] const T& atOffset(std::size_t k) const {
    if (k >= size()) {
      std::string m = "array offset out of range: ";
      m += std::to_string(k);
      m += " not below ";
      m += std::to_string(size());
      raise(std::move(m));
    }
    return block_->elems[k];
  }

  // The elements in index order.
  [[nodiscard]] const std::vector<T>& elems() const noexcept { return block_ ? block_->elems : emptyElems(); }
  // The indices lo..hi in order.
  [[nodiscard]] std::vector<Index> indices() const {
    std::vector<Index> r;
    r.reserve(size());
    for (std::size_t k = 0; k < size(); ++k) r.push_back(indexAt(k));
    return r;
  }
  // (index, element) pairs in index order.
  [[nodiscard]] std::vector<std::pair<Index, T>> assocs() const {
    std::vector<std::pair<Index, T>> r;
    r.reserve(size());
    for (std::size_t k = 0; k < size(); ++k) r.emplace_back(indexAt(k), block_->elems[k]);
    return r;
  }

  [[nodiscard]] const_iterator begin() const noexcept { return elems().data(); }
  [[nodiscard]] const_iterator end() const noexcept { return elems().data() + size(); }

  // The same bounds and the same elements.
  [[nodiscard]] friend bool operator==(const Array& a, const Array& b) {
    if (a.lo_ != b.lo_ || a.hi_ != b.hi_) return false;
    if (a.block_ == b.block_) return true;
    return a.elems() == b.elems();
  }

private:
  struct Block : RefCounted {
    explicit Block(std::vector<T> e) : elems(std::move(e)) {}
    const std::vector<T> elems;
  };

  [[nodiscard]] static const std::vector<T>& emptyElems() noexcept {
    static const std::vector<T> none;
    return none;
  }
  // Only for an index within the bounds.
  [[nodiscard]] std::size_t offset(Index i) const noexcept {
    return static_cast<std::size_t>(static_cast<std::uint64_t>(i) - static_cast<std::uint64_t>(lo_));
  }
  // lo + k without overflow, for k < size().
  [[nodiscard]] Index indexAt(std::size_t k) const noexcept {
    return static_cast<Index>(static_cast<std::uint64_t>(lo_) + static_cast<std::uint64_t>(k));
  }

  Index lo_ = 0;
  Index hi_ = -1;
  Ref<Block> block_;
};

// The array over (lo, hi) of the first hi - lo + 1 elements of xs. Fewer elements raise
// "listArray: too few elements for the bounds (<lo>,<hi>)".
template <zelbase::InputRange R>
[[nodiscard]] auto listArray(std::int64_t lo, std::int64_t hi, R&& xs) {
  using T = std::remove_cvref_t<zelbase::RangeValue<R>>;
  std::size_t n = Array<T>::countFor(lo, hi);
  std::vector<T> elems;
  if constexpr (zelbase::SizedRange<R>) {
    const auto m = static_cast<std::size_t>(std::ranges::size(xs));
    elems.reserve(m < n ? m : n);
  }
  auto it = std::ranges::begin(xs);
  auto last = std::ranges::end(xs);
  for (; elems.size() < n && it != last; ++it) elems.push_back(*it);
  if (elems.size() < n)
    detail::raiseArrayBounds("listArray: too few elements for the bounds ", lo, hi);
  return Array<T>(lo, hi, std::move(elems));
}
template <class T>
[[nodiscard]] Array<T> listArray(std::int64_t lo, std::int64_t hi, std::initializer_list<T> xs) {
  return listArray(lo, hi, std::vector<T>(xs));
}

// The array over (lo, hi) whose elements start as init and take f(element, x) for each
// (i, x) of assocs, in order. An index outside the bounds raises the index error.
template <class T, class F, zelbase::InputRange R>
[[nodiscard]] Array<T> accumArray(F f, const T& init, std::int64_t lo, std::int64_t hi, R&& assocs) {
  std::size_t n = Array<T>::countFor(lo, hi);
  std::vector<T> elems(n, init);
  for (auto&& ix : assocs) {
    std::int64_t i = ix.first;
    if (i < lo || i > hi) detail::raiseArrayIndex(i, lo, hi);
    std::size_t k = static_cast<std::size_t>(static_cast<std::uint64_t>(i) - static_cast<std::uint64_t>(lo));
    elems[k] = zelbase::invoke(f, std::move(elems[k]), ix.second);
  }
  return Array<T>(lo, hi, std::move(elems));
}

// Forces every element.
template <class T>
struct NFData<Array<T>> {
  static void rnf(const Array<T>& a) {
    for (const T& x : a) zelbase::rnf(x);
  }
};

template <class T>
struct Show<Array<T>> : ShowBase<Show<Array<T>>, Array<T>> {
  static void showsPrec(int d, const Array<T>& a, std::string& out) {
    showParen(d > 10, out, [&] {
      out += "array (";
      zelbase::showsPrec(0, a.lo(), out);
      out += ',';
      zelbase::showsPrec(0, a.hi(), out);
      out += ") [";
      for (std::size_t k = 0; k < a.size(); ++k) {
        if (k != 0) out += ',';
        out += '(';
        zelbase::showsPrec(0, static_cast<std::int64_t>(static_cast<std::uint64_t>(a.lo()) + k), out);
        out += ',';
        zelbase::showsPrec(0, a.atOffset(k), out);
        out += ')';
      }
      out += ']';
    });
  }
};

template <class Traits, class T>
std::basic_ostream<char, Traits>& operator<<(std::basic_ostream<char, Traits>& os, const Array<T>& x) {
  return writeShown(os, x);
}

}  // namespace zelbase

#if defined(__cpp_lib_format)
template <class T>
struct std::formatter<zelbase::Array<T>, char> : zelbase::ShowFormatter<zelbase::Array<T>> {};
#endif
