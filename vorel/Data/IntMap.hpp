#pragma once
// Maps from 64-bit signed integers (the deferred-value operations of
// vorel::Data::IntMap::Lazy), and the operations of earlier versions that are removed: any
// use of insertWith_, insertWithKey_, fold or foldWithKey fails to compile with a message
// that names the replacement.

#include "vorel/Data/IntMap/Lazy.hpp"
#include "vorel/Utils/Containers/Internal/TypeError.hpp"

namespace vorel::Data::IntMap {

using namespace vorel::Data::IntMap::Lazy;

template <class F, class K, class V, class M>
  requires Utils::Containers::Internal::TypeError::Whoops<
      "insertWith_ is removed: use insertWith of vorel::Data::IntMap::Strict", F, K, V, M>
void insertWith_(const F&, const K&, const V&, const M&) {
  Utils::Containers::Internal::TypeError::unreachable();
}

template <class F, class K, class V, class M>
  requires Utils::Containers::Internal::TypeError::Whoops<
      "insertWithKey_ is removed: use insertWithKey of vorel::Data::IntMap::Strict", F, K, V, M>
void insertWithKey_(const F&, const K&, const V&, const M&) {
  Utils::Containers::Internal::TypeError::unreachable();
}

template <class F, class Z, class M>
  requires(Utils::Containers::Internal::TypeError::Whoops<"fold is removed: use foldr of vorel::Data::IntMap", F, Z, M>)
void fold(const F&, const Z&, const M&) {
  Utils::Containers::Internal::TypeError::unreachable();
}

template <class F, class Z, class M>
  requires Utils::Containers::Internal::TypeError::Whoops<
      "foldWithKey is removed: use foldrWithKey of vorel::Data::IntMap", F, Z, M>
void foldWithKey(const F&, const Z&, const M&) {
  Utils::Containers::Internal::TypeError::unreachable();
}

}  // namespace vorel::Data::IntMap

// The operations compiled in the library.
#include "vorel/Data/IntMap/Instantiations.hpp"
