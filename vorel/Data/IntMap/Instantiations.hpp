#pragma once
// What most programs of integer maps to ints and to strings compile the same way, compiled
// once in the library (Instantiations.cpp): building from a braced list, the text forms,
// the drawing and the difference (the merges' walk: MergeInstantiations.hpp).

#include <cstdint>
#include <initializer_list>
#include <iosfwd>
#include <string>
#include <utility>

#include "vorel/Data/IntMap/Lazy.hpp"

// VOREL_INTMAP_INSTANCES(extern, V) declares the operations on maps to V compiled elsewhere;
// VOREL_INTMAP_INSTANCES(, V) in the library compiles them. Inside namespace
// vorel::Data::IntMap::Internal.
#define VOREL_INTMAP_INSTANCES(EXTERN, V)                                                                             \
  EXTERN template IntMap<V> detail::fromListImpl<false, V, std::initializer_list<std::pair<Key, zelbase::Lazy<V>>>&>( \
      std::initializer_list<std::pair<Key, zelbase::Lazy<V>>>&);                                                      \
  EXTERN template IntMap<V> fromList<V>(std::initializer_list<std::pair<Key, zelbase::Lazy<V>>>);                     \
  EXTERN template void showsPrec<V>(int, const IntMap<V>&, std::string&);                                             \
  EXTERN template std::string show<V>(const IntMap<V>&);                                                              \
  EXTERN template std::ostream& operator<< <V>(std::ostream&, const IntMap<V>&);                                      \
  EXTERN template std::string showTreeWith<V>(bool, bool, const IntMap<V>&);                                          \
  EXTERN template std::string showTree<V>(const IntMap<V>&);                                                          \
  EXTERN template IntMap<V> difference<V, V>(const IntMap<V>&, const IntMap<V>&)

namespace vorel::Data::IntMap::Internal {
// Maps to ints and to strings: the operations above are compiled in the library.
VOREL_INTMAP_INSTANCES(extern, int);
VOREL_INTMAP_INSTANCES(extern, std::string);
}  // namespace vorel::Data::IntMap::Internal
