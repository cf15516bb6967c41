#pragma once
// What most programs of sequences of ints and of strings compile the same way, compiled once
// in the library (Instantiations.cpp): the readers, and the walks at the ends, the joins and
// the reversal that every program adding, viewing or joining at the ends instantiates.

#include <string>

#include "vorel/Data/Sequence/Internal.hpp"
#include "zelbase/Read.hpp"

namespace vorel::Data::Sequence::Internal::detail {
using SeqInt = Seq<int>;
using SeqString = Seq<std::string>;
}  // namespace vorel::Data::Sequence::Internal::detail

ZELBASE_READ_INSTANCES(extern, vorel::Data::Sequence::Internal::detail::SeqInt);
ZELBASE_READ_INSTANCES(extern, vorel::Data::Sequence::Internal::detail::SeqString);

// VOREL_SEQUENCE_LEVEL_INSTANCES(extern, T, Item) declares the walks of one item kind of
// sequences of T compiled elsewhere; VOREL_SEQUENCE_LEVEL_INSTANCES(, T, Item) in the library
// compiles them. Inside namespace vorel::Data::Sequence::Internal.
#define VOREL_SEQUENCE_LEVEL_INSTANCES(EXTERN, T, Item)                                               \
  EXTERN template FingerTree<T, Item> consTree<T, Item>(Item, const FingerTree<T, Item>&);            \
  EXTERN template FingerTree<T, Item> snocTree<T, Item>(const FingerTree<T, Item>&, Item);            \
  EXTERN template std::optional<TreeView<T, Item>> viewLTree<T, Item>(const FingerTree<T, Item>&);    \
  EXTERN template std::optional<TreeView<T, Item>> viewRTree<T, Item>(const FingerTree<T, Item>&);    \
  EXTERN template FingerTree<T, Item> refillLeft<T, Item>(std::int64_t, const LazyNodeTree<T>&,       \
                                                          const Digit<Item>&, const Item*);           \
  EXTERN template FingerTree<T, Item> refillRight<T, Item>(std::int64_t, const Digit<Item>&,          \
                                                           const LazyNodeTree<T>&, const Item*);      \
  EXTERN template FingerTree<T, Item> detail::digitToTree<T, Item>(std::int64_t, const Digit<Item>&); \
  EXTERN template FingerTree<T, Item> detail::reverseTree<T, Item>(const FingerTree<T, Item>&)

// The same for both item kinds of sequences of T, and the walks of T's nodes.
#define VOREL_SEQUENCE_INSTANCES(EXTERN, T)                                                                       \
  VOREL_SEQUENCE_LEVEL_INSTANCES(EXTERN, T, Elem<T>);                                                             \
  VOREL_SEQUENCE_LEVEL_INSTANCES(EXTERN, T, NodeItem<T>);                                                         \
  EXTERN template NodeTree<T> detail::consTreeOwned<T>(NodeItem<T>&, NodeTree<T> &&);                             \
  EXTERN template NodeTree<T> detail::snocTreeOwned<T>(NodeTree<T>&&, NodeItem<T>&);                              \
  EXTERN template NodeTree<T> appendTree<T>(const LazyNodeTree<T>&, const NodeItem<T>*, int,                      \
                                            const LazyNodeTree<T>&);                                              \
  EXTERN template ElemTree<T> appendElemTree<T>(const ElemTree<T>&, const ElemTree<T>&, zelbase::SourceLocation); \
  EXTERN template NodeRef<T> detail::reverseNode<T>(const Node<T>&);                                              \
  EXTERN template class detail::SeqWalk<T>;                                                                       \
  EXTERN template Seq<T> cons<T>(Elem<T>, const Seq<T>&);                                                         \
  EXTERN template Seq<T> cons<T>(const T&, const Seq<T>&);                                                        \
  EXTERN template Seq<T> snoc<T>(const Seq<T>&, Elem<T>);                                                         \
  EXTERN template Seq<T> snoc<T>(const Seq<T>&, const T&);                                                        \
  EXTERN template Seq<T> append<T>(const Seq<T>&, const Seq<T>&, zelbase::SourceLocation);                        \
  EXTERN template ViewL<T> viewl<T>(const Seq<T>&);                                                               \
  EXTERN template ViewR<T> viewr<T>(const Seq<T>&);                                                               \
  EXTERN template Seq<T> reverse<T>(const Seq<T>&);                                                               \
  EXTERN template bool operator==<T>(const Seq<T>&, const Seq<T>&);                                               \
  EXTERN template std::ostream& operator<< <T>(std::ostream&, const Seq<T>&);                                     \
  EXTERN template std::ostream& operator<< <T>(std::ostream&, const ViewL<T>&);                                   \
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
