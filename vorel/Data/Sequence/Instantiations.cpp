// The readers and walks declared in Instantiations.hpp.
#include "vorel/Data/Sequence/Instantiations.hpp"

// Empty EXTERN turns the header's extern declarations into definitions, so the readers for int and
// string sequences are compiled once here.
ZELBASE_READ_INSTANCES(, vorel::Data::Sequence::Internal::detail::SeqInt);
ZELBASE_READ_INSTANCES(, vorel::Data::Sequence::Internal::detail::SeqString);

namespace vorel::Data::Sequence::Internal {
VOREL_SEQUENCE_INSTANCES(, int);
template int sum<int>(const Seq<int>&);
VOREL_SEQUENCE_INSTANCES(, std::string);
}  // namespace vorel::Data::Sequence::Internal
// Kept outside the namespace because the macro names zelbase::showList and the iterator type with
// full qualification.
VOREL_SEQUENCE_SHOW_INSTANCES(, int);
VOREL_SEQUENCE_SHOW_INSTANCES(, std::string);
