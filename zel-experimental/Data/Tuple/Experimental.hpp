#pragma once
// Tuples, the unit value among them, under one name.

#include <tuple>
#include <utility>

#include "zelbase/Unit.hpp"

namespace zel::Data::Tuple::Experimental {

using std::pair;
using std::tuple;
using zelbase::Unit;
using zelbase::unit;

}  // namespace zel::Data::Tuple::Experimental
