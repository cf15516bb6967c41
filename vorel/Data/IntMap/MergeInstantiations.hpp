#pragma once
// The walk of the merges with tactics of two maps to V into a map to V, for V int and
// std::string, compiled once in the library (Instantiations.cpp): the tactics are behind
// one type per value type, so every such merge walks with the same code.

#include <string>

#include "vorel/Data/IntMap/Internal/MergeInstances.hpp"

// VOREL_INTMAP_MERGE_INSTANCES(extern, V) declares the walk compiled elsewhere;
// VOREL_INTMAP_MERGE_INSTANCES(, V) in the library compiles it. Inside namespace
// vorel::Data::IntMap::Internal.
#define VOREL_INTMAP_MERGE_INSTANCES(EXTERN, V) \
  EXTERN template struct detail::TacticWalk<V, V, detail::MergePure<V, V, V>>

namespace vorel::Data::IntMap::Internal {
// Maps to ints and to strings: the merges' walk is compiled in the library.
VOREL_INTMAP_MERGE_INSTANCES(extern, int);
VOREL_INTMAP_MERGE_INSTANCES(extern, std::string);
}  // namespace vorel::Data::IntMap::Internal
