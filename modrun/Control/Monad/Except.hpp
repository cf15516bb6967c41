#pragma once
// The error capability with the error layer.

#include "modrun/Control/Monad/Error/Class.hpp"
#include "modrun/Control/Monad/Trans/Except.hpp"

namespace modrun::Control::Monad::Except {
using namespace modrun::Control::Monad::Error::Class;
using namespace modrun::Control::Monad::Trans::Except;
}  // namespace modrun::Control::Monad::Except
