#pragma once
// Helpers shared by the sequence construction tests.

#include <stdexcept>
#include <vector>

#include "vorel/Data/Sequence/Internal.hpp"

namespace construction_support {

namespace S = vorel::Data::Sequence::Internal;
using Sq = S::Seq<int>;
using L = zelbase::Lazy<int>;

// from, from + 1, ..., n values.
inline std::vector<int> upTo(int n, int from = 1) {
  std::vector<int> v;
  for (int i = 0; i < n; ++i) v.push_back(from + i);
  return v;
}
inline std::vector<int> elems(const Sq& s) { return std::vector<int>(s.begin(), s.end()); }
// A cell that raises when evaluated.
inline L failing() {
  return L::defer([]() -> int { throw std::runtime_error("element used"); });
}

}  // namespace construction_support
