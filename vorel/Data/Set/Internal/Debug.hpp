#pragma once
// Part of the module vorel::Data::Set::Internal (included by Internal.hpp): the tree printer
// (showTreeWith) and the invariant checks (valid, balanced, ordered, validsize).
//
// The checks read the stored sizes and the search order; valid tests the balance first,
// then the order, then the sizes.
//
// Recursion: one frame per level of the tree checked; the checks stop at the first
// fault.

#include <cstdint>
#include <string>
#include <vector>

#include "zelbase/Show.hpp"
#include "vorel/Data/Set/Internal/Tree.hpp"

namespace vorel::Data::Set::Internal {

// ---------------------------------------------------------------------------------------
// Tree printer

namespace detail {

// A bars list, held outermost segment first (the innermost segment is the last one).
using Bars = std::vector<const char*>;

inline const char* node() noexcept { return "+--"; }

inline Bars withBar(const Bars& bars) {
  Bars r(bars);
  r.push_back("|  ");
  return r;
}
inline Bars withEmpty(const Bars& bars) {
  Bars r(bars);
  r.push_back("   ");
  return r;
}
// Every segment but the innermost, outermost first, then the node marker.
inline void showsBars(const Bars& bars, std::string& out) {
  if (bars.empty()) return;
  for (std::size_t i = 0; i + 1 < bars.size(); ++i) out += bars[i];
  out += node();
}
// In wide mode: every segment, then "|\n".
inline void showWide(bool wide, const Bars& bars, std::string& out) {
  if (!wide) return;
  for (const char* b : bars) out += b;
  out += "|\n";
}

template <class T, class O>
void showsTreeHang(bool wide, const Bars& bars, const Set<T, O>& t, std::string& out) {
  if (t.isTip()) {
    showsBars(bars, out);
    out += "|\n";
    return;
  }
  showsBars(bars, out);
  zelbase::showsPrec(0, t.element(), out);
  out += '\n';
  if (t.left().isTip() && t.right().isTip()) return;
  showWide(wide, bars, out);
  showsTreeHang(wide, withBar(bars), t.left(), out);
  showWide(wide, bars, out);
  showsTreeHang(wide, withEmpty(bars), t.right(), out);
}

template <class T, class O>
void showsTree(bool wide, const Bars& lbars, const Bars& rbars, const Set<T, O>& t, std::string& out) {
  if (t.isTip()) {
    showsBars(lbars, out);
    out += "|\n";
    return;
  }
  if (t.left().isTip() && t.right().isTip()) {
    showsBars(lbars, out);
    zelbase::showsPrec(0, t.element(), out);
    out += '\n';
    return;
  }
  showsTree(wide, withBar(rbars), withEmpty(rbars), t.right(), out);
  showWide(wide, rbars, out);
  showsBars(lbars, out);
  zelbase::showsPrec(0, t.element(), out);
  out += '\n';
  showWide(wide, lbars, out);
  showsTree(wide, withEmpty(lbars), withBar(lbars), t.left(), out);
}

}  // namespace detail

// The drawing of the tree: hanging (node, then left subtree, then right subtree) or not
// (right subtree above the node, left below), optionally with wide connector lines.
template <class T, class O>
[[nodiscard]] std::string showTreeWith(bool hang, bool wide, const Set<T, O>& s) {
  std::string out;
  if (hang) {
    detail::showsTreeHang(wide, detail::Bars{}, s, out);
  } else {
    detail::showsTree(wide, detail::Bars{}, detail::Bars{}, s, out);
  }
  return out;
}

template <class T, class O>
[[nodiscard]] std::string showTree(const Set<T, O>& s) {
  return showTreeWith(true, false, s);
}

// ---------------------------------------------------------------------------------------
// Invariant checks

template <class T, class O>
[[nodiscard]] bool balanced(const Set<T, O>& t) {
  if (t.isTip()) return true;
  const std::int64_t sl = t.left().size();
  const std::int64_t sr = t.right().size();
  if (!(detail::plus(sl, sr) <= 1 || (sl <= detail::times(delta, sr) && sr <= detail::times(delta, sl))))
    return false;
  return balanced(t.left()) && balanced(t.right());
}

namespace detail {

// lo / hi: the nearest lower and upper bounds (null: unbounded).
template <class T, class O>
bool bounded(const T* lo, const T* hi, const Set<T, O>& t) {
  if (t.isTip()) return true;
  const T& x = t.element();
  if (lo && !zelbase::PolicyFor<O, T>::gt(x, *lo)) return false;
  if (hi && !zelbase::PolicyFor<O, T>::lt(x, *hi)) return false;
  return bounded(lo, &x, t.left()) && bounded(&x, hi, t.right());
}

template <class T, class O>
std::optional<std::int64_t> realSize(const Set<T, O>& t) {
  if (t.isTip()) return 0;
  std::optional<std::int64_t> l = realSize(t.left());
  if (!l) return std::nullopt;
  std::optional<std::int64_t> r = realSize(t.right());
  if (!r) return std::nullopt;
  if (detail::plus(*l, *r, 1) != t.size()) return std::nullopt;
  return t.size();
}

}  // namespace detail

// The search order, tested with the policy's lt and gt (the tested element on the left).
template <class T, class O>
[[nodiscard]] bool ordered(const Set<T, O>& t) {
  return detail::bounded<T, O>(nullptr, nullptr, t);
}

template <class T, class O>
[[nodiscard]] bool validsize(const Set<T, O>& t) {
  std::optional<std::int64_t> n = detail::realSize(t);
  return n && *n == t.size();
}

// balanced, then ordered, then validsize.
template <class T, class O>
[[nodiscard]] bool valid(const Set<T, O>& t) {
  return balanced(t) && ordered(t) && validsize(t);
}

}  // namespace vorel::Data::Set::Internal
