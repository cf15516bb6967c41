/*
 * Keeps each removed operation as a function template whose requires-clause passes
 * TypeError::Whoops a message naming the replacement, together with the call's argument types. The
 * parameters are unconstrained, so any call with the right number of arguments selects the
 * template and then meets that constraint. The bodies call unreachable.
 */
#pragma once
// Operations of earlier versions of the map that are removed. Each remains only as a
// name: any use of it fails to compile with a message that names its replacement.

#include "vorel/Utils/Containers/Internal/TypeError.hpp"

namespace vorel::Data::Map {

// The four type parameters accept any arguments, so the failure comes from the Whoops constraint
// and its message rather than from a type mismatch.
template <class F, class K, class V, class M>
  requires Utils::Containers::Internal::TypeError::Whoops<
      "insertWith_ is removed: use insertWith of vorel::Data::Map::Strict", F, K, V, M>
void insertWith_(const F&, const K&, const V&, const M&) {
  // Reached only if the constraint were ever satisfied.
  Utils::Containers::Internal::TypeError::unreachable();
}

template <class F, class K, class V, class M>
  requires Utils::Containers::Internal::TypeError::Whoops<
      "insertWithKey_ is removed: use insertWithKey of vorel::Data::Map::Strict", F, K, V, M>
void insertWithKey_(const F&, const K&, const V&, const M&) {
  Utils::Containers::Internal::TypeError::unreachable();
}

template <class F, class K, class V, class M>
  requires Utils::Containers::Internal::TypeError::Whoops<
      "insertLookupWithKey_ is removed: use insertLookupWithKey of vorel::Data::Map::Strict",
      F, K, V, M>
void insertLookupWithKey_(const F&, const K&, const V&, const M&) {
  Utils::Containers::Internal::TypeError::unreachable();
}

// Three parameters here: F, Z and M.
template <class F, class Z, class M>
  requires Utils::Containers::Internal::TypeError::Whoops<
      "fold is removed: use foldr of vorel::Data::Map", F, Z, M>
void fold(const F&, const Z&, const M&) {
  Utils::Containers::Internal::TypeError::unreachable();
}

template <class F, class Z, class M>
  requires Utils::Containers::Internal::TypeError::Whoops<
      "foldWithKey is removed: use foldrWithKey of vorel::Data::Map", F, Z, M>
void foldWithKey(const F&, const Z&, const M&) {
  Utils::Containers::Internal::TypeError::unreachable();
}

}  // namespace vorel::Data::Map
