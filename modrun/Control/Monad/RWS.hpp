#pragma once
// The combined capability with the combined layer; the lazy variant is the default.

#include "modrun/Control/Monad/RWS/Lazy.hpp"

namespace modrun::Control::Monad::RWS {
using namespace Lazy;
}  // namespace modrun::Control::Monad::RWS
