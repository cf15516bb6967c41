#pragma once
// Orderings and helpers shared by the set tests.

#include <numeric>
#include <string>
#include <vector>

#include "zelbase/Ord.hpp"
#include "vorel/Data/Set/Internal.hpp"

namespace settest {

// An ordering through < alone.
template <class T>
struct Lt : zelbase::OrdFromCompare<Lt<T>, T> {
  static zelbase::Ordering compare(const T& a, const T& b) {
    return a < b ? zelbase::LT : (b < a ? zelbase::GT : zelbase::EQ);
  }
};

using IS = vorel::Data::Set::Internal::Set<int, Lt<int>>;

// An ordering of ints that writes every call into a thread-local log.
struct LogOrd {
  static std::vector<std::string>& log() {
    thread_local std::vector<std::string> l;
    return l;
  }
  static void note(const char* op, int a, int b) {
    log().push_back(std::string(op) + " " + std::to_string(a) + " " + std::to_string(b));
  }
  static zelbase::Ordering compare(int a, int b) {
    note("cmp", a, b);
    return a < b ? zelbase::LT : (b < a ? zelbase::GT : zelbase::EQ);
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
  static bool eq(int a, int b) {
    note("eq", a, b);
    return a == b;
  }
  static const int& min(const int& a, const int& b) { return a <= b ? a : b; }
  static const int& max(const int& a, const int& b) { return a <= b ? b : a; }
};

using LS = vorel::Data::Set::Internal::Set<int, LogOrd>;

// An element whose order and equality look at the key only, with a tag telling equal
// elements apart.
struct Tagged {
  int key;
  char tag;
};
struct TaggedOrd : zelbase::OrdFromCompare<TaggedOrd, Tagged> {
  static zelbase::Ordering compare(const Tagged& a, const Tagged& b) { return Lt<int>::compare(a.key, b.key); }
  static bool eq(const Tagged& a, const Tagged& b) { return a.key == b.key; }
};
using TS = vorel::Data::Set::Internal::Set<Tagged, TaggedOrd>;

template <class T, class O>
std::vector<T> elements(const vorel::Data::Set::Internal::Set<T, O>& s) {
  return std::vector<T>(s.begin(), s.end());
}

// "key:tag" for every element in order.
inline std::string tags(const TS& s) {
  std::string r;
  for (const Tagged& t : s) {
    if (!r.empty()) r += ' ';
    r += std::to_string(t.key) + ":" + t.tag;
  }
  return r;
}

// Small hand-built and ranged sets for the shape and call-order tests.
inline IS leaf(int x) { return vorel::Data::Set::Internal::Bin(1, x, IS(), IS()); }
inline IS node(int x, const IS& l, const IS& r) { return vorel::Data::Set::Internal::bin(x, l, r); }
inline IS range(int from, int to) {
  std::vector<int> v(static_cast<std::size_t>(to - from + 1));
  std::iota(v.begin(), v.end(), from);
  return vorel::Data::Set::Internal::fromDistinctAscList<int, Lt<int>>(v);
}
inline LS lrange(int from, int to) {
  std::vector<int> v(static_cast<std::size_t>(to - from + 1));
  std::iota(v.begin(), v.end(), from);
  return vorel::Data::Set::Internal::fromDistinctAscList<int, LogOrd>(v);
}
inline std::vector<std::string>& calls() { return LogOrd::log(); }

inline constexpr const char* kSeven = "4\n+--2\n|  +--1\n|  +--3\n+--6\n   +--5\n   +--7\n";

}  // namespace settest
