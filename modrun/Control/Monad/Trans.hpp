#pragma once
// Lifting a computation of the inner context into a layer.

#include "modrun/Control/Monad/Trans/Class.hpp"

namespace modrun::Control::Monad::Trans {
using namespace Class;
}  // namespace modrun::Control::Monad::Trans
