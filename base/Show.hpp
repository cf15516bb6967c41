#pragma once
// Text forms: Show<T>.
//
// A type is shown by specialising Show<T> (deriving from ShowBase<Show<T>, T> for the
// default list form) with
//     static void showsPrec(int d, const T& x, std::string& out);   // appends x's text
// where d is the precedence of the surrounding context (0 at top level, 11 for an
// argument of a constructor). ShowBase supplies
//     template <class It> static void showList(It first, It last, std::string& out);
// the list form "[a,b,c]"; Show<char> overrides it to give a string literal.
//
// Free functions: base::showsPrec(d, x, out), base::show(x), base::showList(first, last,
// out), base::showParen(cond, out, body).

#include <concepts>
#include <cstdint>
#include <iterator>
#include <string>
#include <type_traits>

namespace base {

template <class T, class = void>
struct Show;

template <class T>
void showsPrec(int d, const T& x, std::string& out) {
  Show<T>::showsPrec(d, x, out);
}

template <class T>
std::string show(const T& x) {
  std::string out;
  Show<T>::showsPrec(0, x, out);
  return out;
}

template <class It>
void showList(It first, It last, std::string& out) {
  using T = std::remove_cvref_t<std::iter_value_t<It>>;
  Show<T>::showList(first, last, out);
}

// Appends body's text, in parentheses when cond holds.
template <class F>
void showParen(bool cond, std::string& out, F&& body) {
  if (cond) out += '(';
  body();
  if (cond) out += ')';
}

// Appends "[x1,x2,...]" with each element shown by `showOne(x, out)`.
template <class It, class F>
void showListWith(F&& showOne, It first, It last, std::string& out) {
  out += '[';
  bool firstItem = true;
  for (; first != last; ++first) {
    if (!firstItem) out += ',';
    firstItem = false;
    showOne(*first, out);
  }
  out += ']';
}

template <class Self, class T>
struct ShowBase {
  template <class It>
  static void showList(It first, It last, std::string& out) {
    showListWith([](const T& x, std::string& o) { Self::showsPrec(0, x, o); }, first, last, out);
  }
};

template <class T>
concept Showable = requires(const T& x, std::string& out) { Show<T>::showsPrec(0, x, out); };

}  // namespace base
