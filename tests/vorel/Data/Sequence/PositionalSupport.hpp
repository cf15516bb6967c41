#pragma once
// Sequences of one content in several tree shapes, for the positional tests.

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "vorel/Data/Sequence/Internal.hpp"
#include "vorel/Data/Sequence/Internal/Debug.hpp"

namespace seqtest {

namespace S = vorel::Data::Sequence::Internal;

// The values lo .. lo + n - 1 by repeated snoc (shape 0), by repeated cons (shape 1) or
// by joining randomly cut pieces built from both ends (shape 2 and up, seeded by the
// shape), which leaves nodes of both arities at several levels.
inline S::Seq<int> build(int n, int shape, int lo = 0) {
  S::Seq<int> s;
  if (shape == 0) {
    for (int i = 0; i < n; ++i) s = S::snoc(s, lo + i);
    return s;
  }
  if (shape == 1) {
    for (int i = n - 1; i >= 0; --i) s = S::cons(lo + i, s);
    return s;
  }
  std::mt19937 rng(static_cast<unsigned>(shape * 7919 + n));
  int i = 0;
  while (i < n) {
    int len = 1 + static_cast<int>(rng() % 9);
    if (len > n - i) len = n - i;
    S::Seq<int> piece;
    if (rng() % 2) {
      for (int j = len - 1; j >= 0; --j) piece = S::cons(lo + i + j, piece);
    } else {
      for (int j = 0; j < len; ++j) piece = S::snoc(piece, lo + i + j);
    }
    s = S::append(s, piece);
    i += len;
  }
  return s;
}

inline std::vector<int> range(int n, int lo = 0) {
  std::vector<int> v(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) v[static_cast<std::size_t>(i)] = lo + i;
  return v;
}

inline std::vector<int> contents(const S::Seq<int>& s) { return std::vector<int>(s.begin(), s.end()); }

}  // namespace seqtest
