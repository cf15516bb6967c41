#pragma once
// The readers of the maps most programs read, compiled once in the library
// (Instantiations.cpp): from strings and from ints to strings and to ints.

#include <string>

#include "vorel/Data/Map/Internal/Folds.hpp"
#include "zelbase/Read.hpp"

namespace vorel::Data::Map::Internal::detail {
using MapStringInt = Map<std::string, int>;
using MapStringString = Map<std::string, std::string>;
using MapIntInt = Map<int, int>;
using MapIntString = Map<int, std::string>;
}  // namespace vorel::Data::Map::Internal::detail

ZELBASE_READ_INSTANCES(extern, vorel::Data::Map::Internal::detail::MapStringInt);
ZELBASE_READ_INSTANCES(extern, vorel::Data::Map::Internal::detail::MapStringString);
ZELBASE_READ_INSTANCES(extern, vorel::Data::Map::Internal::detail::MapIntInt);
ZELBASE_READ_INSTANCES(extern, vorel::Data::Map::Internal::detail::MapIntString);
