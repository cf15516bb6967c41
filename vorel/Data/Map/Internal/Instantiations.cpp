// The readers declared in Instantiations.hpp and the drawings declared in Debug.hpp.
#include "vorel/Data/Map/Internal/Instantiations.hpp"

#include "vorel/Data/Map/Internal.hpp"
#include "vorel/Data/Map/Internal/Debug.hpp"

// With an empty first argument these define the read instances that the header declares extern for
// the same four map types, so they are compiled once here and not in each file that reads them.
ZELBASE_READ_INSTANCES(, vorel::Data::Map::Internal::detail::MapStringInt);
ZELBASE_READ_INSTANCES(, vorel::Data::Map::Internal::detail::MapStringString);
ZELBASE_READ_INSTANCES(, vorel::Data::Map::Internal::detail::MapIntInt);
ZELBASE_READ_INSTANCES(, vorel::Data::Map::Internal::detail::MapIntString);

namespace vorel::Data::Map::Internal::Debug {
// The debug drawings for the same four key and value pairings, compiled here the same way.
VOREL_MAP_DEBUG_INSTANCES(, std::string, int);
VOREL_MAP_DEBUG_INSTANCES(, std::string, std::string);
VOREL_MAP_DEBUG_INSTANCES(, int, int);
VOREL_MAP_DEBUG_INSTANCES(, int, std::string);
}  // namespace vorel::Data::Map::Internal::Debug
