#pragma once
// The readers of the sequences most programs read, compiled once in the library
// (Instantiations.cpp): sequences of ints and of strings.

#include <string>

#include "vorel/Data/Sequence/Internal.hpp"
#include "zelbase/Read.hpp"

namespace vorel::Data::Sequence::Internal::detail {
using SeqInt = Seq<int>;
using SeqString = Seq<std::string>;
}  // namespace vorel::Data::Sequence::Internal::detail

ZELBASE_READ_INSTANCES(extern, vorel::Data::Sequence::Internal::detail::SeqInt);
ZELBASE_READ_INSTANCES(extern, vorel::Data::Sequence::Internal::detail::SeqString);
