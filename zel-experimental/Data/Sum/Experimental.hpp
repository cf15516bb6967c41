#pragma once
// Sum types under one name.

#include <variant>

#include "zelbase/Either.hpp"

namespace zel::Data::Sum::Experimental {

using std::variant;
using zelbase::Either;

}  // namespace zel::Data::Sum::Experimental
