// The readers declared in Instantiations.hpp.
#include "vorel/Data/Sequence/Instantiations.hpp"

ZELBASE_READ_INSTANCES(, vorel::Data::Sequence::Internal::detail::SeqInt);
ZELBASE_READ_INSTANCES(, vorel::Data::Sequence::Internal::detail::SeqString);
