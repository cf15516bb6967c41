#pragma once
// The state capability with the state layer, the strict variant.

#include "modrun/Control/Monad/State/Class.hpp"
#include "modrun/Control/Monad/Trans/State/Strict.hpp"

namespace modrun::Control::Monad::State::Strict {
using namespace modrun::Control::Monad::State::Class;
using namespace modrun::Control::Monad::Trans::State::Strict;
}  // namespace modrun::Control::Monad::State::Strict
