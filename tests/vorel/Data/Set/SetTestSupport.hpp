#pragma once
// Orderings and helpers shared by the set tests.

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

}  // namespace settest
