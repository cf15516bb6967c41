#pragma once
// NonEmpty<T>: a list with at least one element (a head and a possibly empty tail).
//
// The elements are held in one vector whose first element is the head; every constructor
// keeps it non-empty, so head() and last() are always defined. Nothing moves the elements
// out and leaves a NonEmpty empty: moving one copies the elements (a move assignment swaps),
// so a moved-from NonEmpty still holds a head. Building from a vector
// checks it: an empty one raises "NonEmpty.fromList: empty list".
//
// Shown as "x :| [y,z]" (precedence 5, both operands at 6).

#include <compare>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "zelbase/Error.hpp"
#include "zelbase/NFData.hpp"
#include "zelbase/Show.hpp"

namespace zelbase {

template <class T>
class NonEmpty {
public:
  using value_type = T;
  using const_iterator = typename std::vector<T>::const_iterator;
  using iterator = const_iterator;

  // head :| tail
  explicit NonEmpty(T head, std::vector<T> tail = {}) {
    xs_.reserve(tail.size() + 1);
    xs_.push_back(std::move(head));
    for (T& x : tail) xs_.push_back(std::move(x));
  }
  NonEmpty(std::initializer_list<T> xs) : xs_(xs) {
    if (xs_.empty()) raise("NonEmpty.fromList: empty list");
  }

  NonEmpty(const NonEmpty&) = default;
  NonEmpty(NonEmpty&& o) : xs_(o.xs_) {}
  NonEmpty& operator=(const NonEmpty&) = default;
  NonEmpty& operator=(NonEmpty&& o) noexcept {
    xs_.swap(o.xs_);
    return *this;
  }

  // The list as a NonEmpty; an empty list raises "NonEmpty.fromList: empty list".
  [[nodiscard]] static NonEmpty fromList(std::vector<T> xs) {
    if (xs.empty()) raise("NonEmpty.fromList: empty list");
    return NonEmpty(FromVector{}, std::move(xs));
  }

  [[nodiscard]] const T& head() const noexcept { return xs_.front(); }
  [[nodiscard]] const T& last() const noexcept { return xs_.back(); }
  [[nodiscard]] std::vector<T> tail() const { return std::vector<T>(xs_.begin() + 1, xs_.end()); }
  // Every element, the head first.
  [[nodiscard]] const std::vector<T>& toList() const noexcept { return xs_; }
  [[nodiscard]] std::size_t size() const noexcept { return xs_.size(); }

  [[nodiscard]] const_iterator begin() const noexcept { return xs_.begin(); }
  [[nodiscard]] const_iterator end() const noexcept { return xs_.end(); }

  [[nodiscard]] friend bool operator==(const NonEmpty& a, const NonEmpty& b) { return a.xs_ == b.xs_; }
  [[nodiscard]] friend auto operator<=>(const NonEmpty& a, const NonEmpty& b) requires requires(const std::vector<T>& v) { v <=> v; }
  {
    return a.xs_ <=> b.xs_;
  }

private:
  struct FromVector {};
  NonEmpty(FromVector, std::vector<T> xs) : xs_(std::move(xs)) {}

  std::vector<T> xs_;  // never empty
};

template <class T>
NonEmpty(T) -> NonEmpty<T>;
template <class T>
NonEmpty(T, std::vector<T>) -> NonEmpty<T>;

template <class T>
struct NFData<NonEmpty<T>> {
  static void rnf(const NonEmpty<T>& xs) {
    for (const T& x : xs) zelbase::rnf(x);
  }
};

template <class T>
struct Show<NonEmpty<T>> : ShowBase<Show<NonEmpty<T>>, NonEmpty<T>> {
  static void showsPrec(int d, const NonEmpty<T>& x, std::string& out) {
    showParen(d > 5, out, [&] {
      zelbase::showsPrec(6, x.head(), out);
      out += " :| ";
      zelbase::showList(x.begin() + 1, x.end(), out);
    });
  }
};

template <class Traits, class T>
std::basic_ostream<char, Traits>& operator<<(std::basic_ostream<char, Traits>& os, const NonEmpty<T>& x) {
  return writeShown(os, x);
}

}  // namespace zelbase

#if defined(__cpp_lib_format)
template <class T>
struct std::formatter<zelbase::NonEmpty<T>, char> : zelbase::ShowFormatter<zelbase::NonEmpty<T>> {};
#endif
