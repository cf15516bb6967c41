#pragma once
// Helpers shared by the map tests: building maps, reading them back as plain lists, and
// an ordering that logs its calls.

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "zelbase/Ord.hpp"
#include "vorel/Data/Map/Internal.hpp"
#include "vorel/Data/Map/Internal/Debug.hpp"

namespace maptest {

namespace MI = vorel::Data::Map::Internal;

// The plain ordering of int, spelled out.
struct IntOrd {
  static zelbase::Ordering compare(int a, int b) { return a < b ? zelbase::LT : (b < a ? zelbase::GT : zelbase::EQ); }
  static bool lt(int a, int b) { return a < b; }
  static bool le(int a, int b) { return a <= b; }
  static bool gt(int a, int b) { return a > b; }
  static bool ge(int a, int b) { return a >= b; }
  static const int& min(const int& a, const int& b) { return a <= b ? a : b; }
  static const int& max(const int& a, const int& b) { return a <= b ? b : a; }
};
using IM = MI::Map<int, int, IntOrd>;

template <class K, class V, class O>
void collect(const MI::Map<K, V, O>& m, std::vector<std::pair<K, V>>& out) {
  if (m.isTip()) return;
  collect(m.left(), out);
  out.emplace_back(m.key(), m.value().force());
  collect(m.right(), out);
}

// The entries in ascending key order, values forced.
template <class K, class V, class O>
std::vector<std::pair<K, V>> entries(const MI::Map<K, V, O>& m) {
  std::vector<std::pair<K, V>> out;
  collect(m, out);
  // The iterator visits the same entries in the same order.
  std::size_t i = 0;
  for (const auto& e : m) {
    if (i >= out.size() || !(e.first == out[i].first)) throw std::logic_error("map iteration disagrees with the tree");
    ++i;
  }
  if (i != out.size()) throw std::logic_error("map iteration is short");
  return out;
}

// The keys in ascending order (the module's own list conversion).
using MI::keys;

template <class K, class V>
std::vector<std::pair<K, V>> entries(const std::map<K, V>& m) {
  return std::vector<std::pair<K, V>>(m.begin(), m.end());
}

template <class K = int, class V = int, class O = IntOrd>
MI::Map<K, V, O> fromList(const std::vector<std::pair<K, V>>& xs) {
  MI::Map<K, V, O> m;
  for (const auto& [k, v] : xs) m = MI::insert(k, v, m);
  return m;
}

// Keys 0..n-1 (times step), value = 10 * key.
inline IM range(int n, int step = 1) {
  IM m;
  for (int i = 0; i < n; ++i) m = MI::insert(i * step, i * step * 10, m);
  return m;
}

// An ordering on int that records every call as "<op> a b".
struct LogOrd {
  static std::vector<std::string>& log() {
    thread_local std::vector<std::string> l;
    return l;
  }
  static void note(const char* op, int a, int b) {
    log().push_back(std::string(op) + " " + std::to_string(a) + " " + std::to_string(b));
  }
  static zelbase::Ordering compare(int a, int b) {
    note("compare", a, b);
    return IntOrd::compare(a, b);
  }
  static bool lt(int a, int b) {
    note("lt", a, b);
    return a < b;
  }
  static bool le(int a, int b) {
    note("le", a, b);
    return a <= b;
  }
  static bool gt(int a, int b) {
    note("gt", a, b);
    return a > b;
  }
  static bool ge(int a, int b) {
    note("ge", a, b);
    return a >= b;
  }
  static const int& min(const int& a, const int& b) { return a <= b ? a : b; }
  static const int& max(const int& a, const int& b) { return a <= b ? b : a; }
};

// An int that compares like an int but carries a tag, to tell equal key objects apart.
struct TKey {
  int k;
  int tag;
  // Equal keys compare equal whatever their tags.
  friend bool operator==(const TKey& a, const TKey& b) { return a.k == b.k; }
};
struct TOrd : zelbase::OrdFromCompare<TOrd, TKey> {
  static zelbase::Ordering compare(const TKey& a, const TKey& b) { return IntOrd::compare(a.k, b.k); }
};

}  // namespace maptest
