// The operations declared in Instantiations.hpp and MergeInstantiations.hpp.
#include "vorel/Data/IntMap/Instantiations.hpp"
#include "vorel/Data/IntMap/MergeInstantiations.hpp"

namespace vorel::Data::IntMap::Internal {
VOREL_INTMAP_INSTANCES(, int);
VOREL_INTMAP_INSTANCES(, std::string);
VOREL_INTMAP_MERGE_INSTANCES(, int);
VOREL_INTMAP_MERGE_INSTANCES(, std::string);
}  // namespace vorel::Data::IntMap::Internal
