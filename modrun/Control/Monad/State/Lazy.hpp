#pragma once
// The state capability with the state layer, the lazy variant.

#include "modrun/Control/Monad/State/Class.hpp"
#include "modrun/Control/Monad/Trans/State/Lazy.hpp"

namespace modrun::Control::Monad::State::Lazy {
using namespace modrun::Control::Monad::State::Class;
using namespace modrun::Control::Monad::Trans::State::Lazy;
}  // namespace modrun::Control::Monad::State::Lazy
