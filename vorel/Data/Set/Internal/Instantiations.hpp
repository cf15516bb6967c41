#pragma once
// The readers of the sets most programs read, compiled once in the library
// (Instantiations.cpp): sets of ints and of strings.

#include <string>

#include "vorel/Data/Set/Internal/Instances.hpp"
#include "zelbase/Read.hpp"

namespace vorel::Data::Set::Internal::detail {
using SetInt = Set<int>;
using SetString = Set<std::string>;
}  // namespace vorel::Data::Set::Internal::detail

ZELBASE_READ_INSTANCES(extern, vorel::Data::Set::Internal::detail::SetInt);
ZELBASE_READ_INSTANCES(extern, vorel::Data::Set::Internal::detail::SetString);
