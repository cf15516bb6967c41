#pragma once
// A sequence's elements in order, for comparing with a model.

#include <vector>

#include "vorel/Data/Sequence.hpp"

namespace seq_elements {

template <class T>
std::vector<T> elems(const vorel::Data::Sequence::Internal::Seq<T>& s) {
  return std::vector<T>(s.begin(), s.end());
}

}  // namespace seq_elements
