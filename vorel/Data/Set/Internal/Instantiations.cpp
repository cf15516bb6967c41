// The readers declared in Instantiations.hpp.
#include "vorel/Data/Set/Internal/Instantiations.hpp"

#include "vorel/Data/Set/Internal.hpp"

// An empty first argument, where the header passes extern, compiles these reader instances here
// once.
ZELBASE_READ_INSTANCES(, vorel::Data::Set::Internal::detail::SetInt);
ZELBASE_READ_INSTANCES(, vorel::Data::Set::Internal::detail::SetString);
