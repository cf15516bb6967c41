#pragma once
// The old tree printers of the map, removed. Each remains only as a name: any use of it
// fails to compile with a message that names its replacement.

#include "vorel/Utils/Containers/Internal/TypeError.hpp"

namespace vorel::Data::Map::Internal::DeprecatedShowTree {

template <class M>
  requires Utils::Containers::Internal::TypeError::Whoops<
      "showTree is removed: use showTree of vorel::Data::Map::Internal::Debug", M>
void showTree(const M&) {
  Utils::Containers::Internal::TypeError::unreachable();
}

template <class H, class W, class F, class M>
  requires Utils::Containers::Internal::TypeError::Whoops<
      "showTreeWith is removed: use showTreeWith of vorel::Data::Map::Internal::Debug", H, W, F, M>
void showTreeWith(const H&, const W&, const F&, const M&) {
  Utils::Containers::Internal::TypeError::unreachable();
}

}  // namespace vorel::Data::Map::Internal::DeprecatedShowTree
