// The sequence operations compiled into the library.
#include "vorel/Data/Sequence.hpp"

#include <string_view>

namespace vorel::Data::Sequence::Internal {

Seq<char> fromString(std::string_view s) { return fromList(s); }

}  // namespace vorel::Data::Sequence::Internal
