// The readers declared in Instantiations.hpp.
#include "vorel/Data/Map/Internal/Instantiations.hpp"

#include "vorel/Data/Map/Internal.hpp"

ZELBASE_READ_INSTANCES(, vorel::Data::Map::Internal::detail::MapStringInt);
ZELBASE_READ_INSTANCES(, vorel::Data::Map::Internal::detail::MapStringString);
ZELBASE_READ_INSTANCES(, vorel::Data::Map::Internal::detail::MapIntInt);
ZELBASE_READ_INSTANCES(, vorel::Data::Map::Internal::detail::MapIntString);
