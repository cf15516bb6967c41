#pragma once
// The debugging tree printer of the integer map: showTree draws the hanging, narrow layout;
// showTreeWith(hang, wide, m) chooses the hanging or the rotated layout, with or without
// blank connecting lines. Both draw the trie as stored (non-negative keys first).

#include "vorel/Data/IntMap/Internal.hpp"

namespace vorel::Data::IntMap::Internal::Debug {

using Internal::showTree;
using Internal::showTreeWith;

}  // namespace vorel::Data::IntMap::Internal::Debug
