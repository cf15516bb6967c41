#pragma once
// The experimental modules together: tuples, sums and the runtime primitives.

#include "zel-experimental/Data/Sum/Experimental.hpp"
#include "zel-experimental/Data/Tuple/Experimental.hpp"
#include "zel-experimental/Zel/PrimOps.hpp"

namespace zel::Prelude::Experimental {

using namespace zel::Data::Sum::Experimental;
using namespace zel::Data::Tuple::Experimental;
using namespace zel::PrimOps;

}  // namespace zel::Prelude::Experimental
