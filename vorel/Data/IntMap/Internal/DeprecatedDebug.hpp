#pragma once
// The tree printers' removed home. Each name remains only as a declaration: any use of it
// fails to compile with a message that names its replacement.

#include "vorel/Utils/Containers/Internal/TypeError.hpp"

namespace vorel::Data::IntMap::Internal::DeprecatedDebug {

template <class M>
  requires Utils::Containers::Internal::TypeError::Whoops<
      "showTree is removed: use showTree of vorel::Data::IntMap::Internal::Debug", M>
void showTree(const M&) {
  Utils::Containers::Internal::TypeError::unreachable();
}

template <class M>
  requires Utils::Containers::Internal::TypeError::Whoops<
      "showTreeWith is removed: use showTreeWith of vorel::Data::IntMap::Internal::Debug", M>
void showTreeWith(bool, bool, const M&) {
  Utils::Containers::Internal::TypeError::unreachable();
}

}  // namespace vorel::Data::IntMap::Internal::DeprecatedDebug
