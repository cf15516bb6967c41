#pragma once
// The state capability with the state layer; the lazy variant is the default.

#include "modrun/Control/Monad/State/Lazy.hpp"

namespace modrun::Control::Monad::State {
using namespace Class;
using Lazy::evalStateT;
using Lazy::execStateT;
using Lazy::runStateT;
using Lazy::StateT;
using Lazy::StateTV;
using Lazy::stateT;
using Lazy::StateV;
using Lazy::runState;
using Lazy::evalState;
using Lazy::execState;
}  // namespace modrun::Control::Monad::State
