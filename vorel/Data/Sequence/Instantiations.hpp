#pragma once
// What most programs of sequences of ints and of strings compile the same way, compiled once
// in the library (Instantiations.cpp): the readers, the reversal, equality and the text
// forms. The walks at the ends, the joins and the iterators' walk stay in the program:
// compiled in the library, each push, view, join or step reaches the node pool's
// thread-local lists through the library's slower lookup and calls across the library's
// boundary, which the sequence benchmarks measured.

#include <iosfwd>
#include <string>

#include "vorel/Data/Sequence/Internal.hpp"
#include "zelbase/Read.hpp"

namespace vorel::Data::Sequence::Internal::detail {
using SeqInt = Seq<int>;
using SeqString = Seq<std::string>;
}  // namespace vorel::Data::Sequence::Internal::detail

ZELBASE_READ_INSTANCES(extern, vorel::Data::Sequence::Internal::detail::SeqInt);
ZELBASE_READ_INSTANCES(extern, vorel::Data::Sequence::Internal::detail::SeqString);

// VOREL_SEQUENCE_INSTANCES(extern, T) declares the operations on sequences of T compiled
// elsewhere; VOREL_SEQUENCE_INSTANCES(, T) in the library compiles them. Inside namespace
// vorel::Data::Sequence::Internal.
#define VOREL_SEQUENCE_INSTANCES(EXTERN, T)                                                                          \
  EXTERN template FingerTree<T, Elem<T>> detail::reverseTree<T, Elem<T>>(const FingerTree<T, Elem<T>>&);             \
  EXTERN template FingerTree<T, NodeItem<T>> detail::reverseTree<T, NodeItem<T>>(const FingerTree<T, NodeItem<T>>&); \
  EXTERN template NodeRef<T> detail::reverseNode<T>(const Node<T>&);                                                 \
  EXTERN template Seq<T> reverse<T>(const Seq<T>&);                                                                  \
  EXTERN template bool operator==<T>(const Seq<T>&, const Seq<T>&);                                                  \
  EXTERN template std::ostream& operator<< <T>(std::ostream&, const Seq<T>&);                                        \
  EXTERN template std::ostream& operator<< <T>(std::ostream&, const ViewL<T>&);                                      \
  EXTERN template std::ostream& operator<< <T>(std::ostream&, const ViewR<T>&)

// The text form's walk over a sequence of T; at the global scope.
#define VOREL_SEQUENCE_SHOW_INSTANCES(EXTERN, T)                                                         \
  EXTERN template void zelbase::showList<vorel::Data::Sequence::Internal::detail::SeqIterator<T, true>>( \
      vorel::Data::Sequence::Internal::detail::SeqIterator<T, true>,                                     \
      vorel::Data::Sequence::Internal::detail::SeqIterator<T, true>, std::string&)

namespace vorel::Data::Sequence::Internal {
VOREL_SEQUENCE_INSTANCES(extern, int);
extern template int sum<int>(const Seq<int>&);
VOREL_SEQUENCE_INSTANCES(extern, std::string);
}  // namespace vorel::Data::Sequence::Internal
VOREL_SEQUENCE_SHOW_INSTANCES(extern, int);
VOREL_SEQUENCE_SHOW_INSTANCES(extern, std::string);
