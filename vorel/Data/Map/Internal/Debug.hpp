#pragma once
// Debugging aids for maps: the tree printer and the checks of the tree invariants.
//
// The drawing has one line per node and per empty subtree below a node, each ended by
// "\n", in the hanging layout (a node's line, then its left subtree, then its right one)
// or the non-hanging layout (the right subtree above the node's line, the left below).
// Wide mode adds a connector line ending in "|" before each subtree of a non-leaf node.
// A line below the root begins with one segment "|  " or "   " per ancestor other than
// the root, then "+--". The node line is supplied by the caller as a function of the key
// and the value (a function whose value parameter is a zelbase::Lazy cell receives the cell
// unforced, so values need not be computed).
//
// The bars list is innermost first: every step down adds a segment at the front.

#include <cstdint>
#include <string>
#include <vector>

#include "zelbase/Show.hpp"
#include "vorel/Data/Map/Internal.hpp"

namespace vorel::Data::Map::Internal::Debug {

using Bars = std::vector<std::string>;

// The node marker.
[[nodiscard]] inline std::string node() { return "+--"; }

[[nodiscard]] inline Bars withBar(const Bars& bars) {
  Bars r;
  r.reserve(bars.size() + 1);
  r.push_back("|  ");
  r.insert(r.end(), bars.begin(), bars.end());
  return r;
}

[[nodiscard]] inline Bars withEmpty(const Bars& bars) {
  Bars r;
  r.reserve(bars.size() + 1);
  r.push_back("   ");
  r.insert(r.end(), bars.begin(), bars.end());
  return r;
}

// Every segment but the innermost, outermost first, then the node marker; nothing for the
// empty list.
inline void showsBars(const Bars& bars, std::string& out) {
  if (bars.empty()) return;
  for (std::size_t i = bars.size(); i-- > 1;) out += bars[i];
  out += node();
}

// In wide mode: every segment, outermost first, then "|\n".
inline void showWide(bool wide, const Bars& bars, std::string& out) {
  if (!wide) return;
  for (std::size_t i = bars.size(); i-- > 0;) out += bars[i];
  out += "|\n";
}

namespace detail {

template <class F, class K, class V>
std::string nodeLine(F& f, const K& k, const zelbase::Lazy<V>& x) {
  return std::string(f(k, Internal::detail::arg<std::remove_cvref_t<F>>(x)));
}

}  // namespace detail

// The hanging rendering of m with the bars list, appended to out.
template <class F, class K, class V, class O>
void showsTreeHang(F&& showelem, bool wide, const Bars& bars, const Map<K, V, O>& m, std::string& out) {
  if (m.isTip()) {
    showsBars(bars, out);
    out += "|\n";
    return;
  }
  if (m.left().isTip() && m.right().isTip()) {
    showsBars(bars, out);
    out += detail::nodeLine(showelem, m.key(), m.value());
    out += '\n';
    return;
  }
  showsBars(bars, out);
  out += detail::nodeLine(showelem, m.key(), m.value());
  out += '\n';
  showWide(wide, bars, out);
  showsTreeHang(showelem, wide, withBar(bars), m.left(), out);
  showWide(wide, bars, out);
  showsTreeHang(showelem, wide, withEmpty(bars), m.right(), out);
}

// The non-hanging rendering of m with the line bars and the right bars, appended to out.
template <class F, class K, class V, class O>
void showsTree(F&& showelem, bool wide, const Bars& lbars, const Bars& rbars, const Map<K, V, O>& m,
               std::string& out) {
  if (m.isTip()) {
    showsBars(lbars, out);
    out += "|\n";
    return;
  }
  if (m.left().isTip() && m.right().isTip()) {
    showsBars(lbars, out);
    out += detail::nodeLine(showelem, m.key(), m.value());
    out += '\n';
    return;
  }
  showsTree(showelem, wide, withBar(rbars), withEmpty(rbars), m.right(), out);
  showWide(wide, rbars, out);
  showsBars(lbars, out);
  out += detail::nodeLine(showelem, m.key(), m.value());
  out += '\n';
  showWide(wide, lbars, out);
  showsTree(showelem, wide, withEmpty(lbars), withBar(lbars), m.left(), out);
}

namespace detail {

// The caller's node line seen through one type per map type (a reference to the function
// and a plain function that calls it), so that the two walks are compiled once per map type
// rather than once per node-line function. It takes the stored cells; the call hands the
// caller's function a cell or a value as its parameters ask.
template <class K, class V>
struct NodeLineRef {
  void* f;
  std::string (*call)(void* f, const K& k, const zelbase::Lazy<V>& x);
  std::string operator()(const K& k, const zelbase::Lazy<V>& x) const { return call(f, k, x); }
};

template <class K, class V, class O>
std::string showTreeRef(NodeLineRef<K, V> line, bool hang, bool wide, const Map<K, V, O>& m) {
  std::string out;
  if (hang) showsTreeHang(line, wide, Bars{}, m, out);
  else
    showsTree(line, wide, Bars{}, Bars{}, m, out);
  return out;
}

}  // namespace detail

// The whole drawing with the node line showelem(key, value).
template <class F, class K, class V, class O>
[[nodiscard]] std::string showTreeWith(F showelem, bool hang, bool wide, const Map<K, V, O>& m) {
  const detail::NodeLineRef<K, V> line{&showelem, [](void* f, const K& k, const zelbase::Lazy<V>& x) {
                                         return detail::nodeLine(*static_cast<F*>(f), k, x);
                                       }};
  return detail::showTreeRef(line, hang, wide, m);
}

// The node line of showTree: the key's text, ":=", the value's text.
template <class K, class V>
[[nodiscard]] std::string showElem(const K& k, const zelbase::Lazy<V>& x) {
  std::string s = zelbase::show(k);
  s += ":=";
  s += zelbase::show(x.force());
  return s;
}

// The hanging drawing with the node line key ":=" value, in their text forms.
template <class K, class V, class O>
[[nodiscard]] std::string showTree(const Map<K, V, O>& m) {
  return showTreeWith(&showElem<K, V>, true, false, m);
}

// --- validity --------------------------------------------------------------------------

template <class K, class V, class O>
[[nodiscard]] bool balanced(const Map<K, V, O>& m) {
  if (m.isTip()) return true;
  const std::int64_t sl = m.left().size(), sr = m.right().size();
  // Sizes put into nodes by hand may be anything: the sum wraps and the products saturate
  // instead of overflowing.
  const auto sum = static_cast<std::int64_t>(static_cast<std::uint64_t>(sl) + static_cast<std::uint64_t>(sr));
  auto times = [](std::int64_t a) {
    std::int64_t r = 0;
    if (__builtin_mul_overflow(delta, a, &r)) return a < 0 ? INT64_MIN : INT64_MAX;
    return r;
  };
  if (!(sum <= 1 || (!(sl > times(sr)) && !(sr > times(sl))))) return false;
  return balanced(m.left()) && balanced(m.right());
}

namespace detail {

template <class K, class V, class O>
bool bounded(const K* lo, const K* hi, const Map<K, V, O>& m) {
  if (m.isTip()) return true;
  const K& k = m.key();
  if (lo && !zelbase::PolicyFor<O, K>::gt(k, *lo)) return false;
  if (hi && !zelbase::PolicyFor<O, K>::lt(k, *hi)) return false;
  return bounded(lo, &k, m.left()) && bounded(&k, hi, m.right());
}

// The size of m when every stored size below it is right; none otherwise.
template <class K, class V, class O>
std::optional<std::int64_t> realSize(const Map<K, V, O>& m) {
  if (m.isTip()) return 0;
  std::optional<std::int64_t> l = realSize(m.left());
  if (!l) return std::nullopt;
  std::optional<std::int64_t> r = realSize(m.right());
  if (!r) return std::nullopt;
  std::int64_t s = 0;
  if (__builtin_add_overflow(*l, *r, &s) || __builtin_add_overflow(s, 1, &s) || s != m.size()) return std::nullopt;
  return m.size();
}

}  // namespace detail

template <class K, class V, class O>
[[nodiscard]] bool ordered(const Map<K, V, O>& m) {
  return detail::bounded<K, V, O>(nullptr, nullptr, m);
}

template <class K, class V, class O>
[[nodiscard]] bool validsize(const Map<K, V, O>& m) {
  std::optional<std::int64_t> s = detail::realSize(m);
  return s && *s == m.size();
}

template <class K, class V, class O>
[[nodiscard]] bool valid(const Map<K, V, O>& m) {
  return balanced(m) && ordered(m) && validsize(m);
}

// The drawings of the maps whose readers libvorel compiles (Instantiations.hpp), compiled
// there too (Instantiations.cpp).
#define VOREL_MAP_DEBUG_INSTANCES(EXTERN, K, V)                                                                 \
  EXTERN template std::string detail::showTreeRef<K, V, zelbase::Ord<K>>(detail::NodeLineRef<K, V>, bool, bool, \
                                                                         const Map<K, V, zelbase::Ord<K>>&)
VOREL_MAP_DEBUG_INSTANCES(extern, std::string, int);
VOREL_MAP_DEBUG_INSTANCES(extern, std::string, std::string);
VOREL_MAP_DEBUG_INSTANCES(extern, int, int);
VOREL_MAP_DEBUG_INSTANCES(extern, int, std::string);

}  // namespace vorel::Data::Map::Internal::Debug
