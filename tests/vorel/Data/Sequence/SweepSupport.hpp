#pragma once
// Helpers of the sweep, zip and chunk tests: a sequence's shape with its elements hidden,
// a sequence of sequences as lists, and the message of a call that raises.

#include <exception>
#include <string>
#include <vector>

#include "vorel/Data/Sequence.hpp"
#include "vorel/Data/Sequence/Internal/Debug.hpp"

namespace sweeptest {

namespace S = vorel::Data::Sequence::Internal;

// The tree's shape with every element shown as 0 (elements are not forced).
template <class T>
std::string shape(const S::Seq<T>& s) {
  return S::showTree(S::fmap([](const zelbase::Lazy<T>&) { return 0; }, s));
}

inline std::vector<std::vector<int>> lists(const S::Seq<S::Seq<int>>& ss) {
  std::vector<std::vector<int>> r;
  for (const S::Seq<int>& x : ss) r.push_back(std::vector<int>(x.begin(), x.end()));
  return r;
}

template <class F>
std::string message(F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "no error";
}

}  // namespace sweeptest
