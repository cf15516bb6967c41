#pragma once
// The state capability with the state layer, the lazy variant.

#include "modrun/Control/Monad/State/Class.hpp"
#include "modrun/Control/Monad/Trans/State/Lazy.hpp"

namespace modrun::Control::Monad::State::Lazy {
using namespace modrun::Control::Monad::State::Class;
using modrun::Control::Monad::Trans::State::Lazy::StateT;
using modrun::Control::Monad::Trans::State::Lazy::StateTV;
using modrun::Control::Monad::Trans::State::Lazy::StateV;
using modrun::Control::Monad::Trans::State::Lazy::stateT;
using modrun::Control::Monad::Trans::State::Lazy::mapStateT;
using modrun::Control::Monad::Trans::State::Lazy::runStateT;
using modrun::Control::Monad::Trans::State::Lazy::evalStateT;
using modrun::Control::Monad::Trans::State::Lazy::execStateT;
using modrun::Control::Monad::Trans::State::Lazy::runState;
using modrun::Control::Monad::Trans::State::Lazy::evalState;
using modrun::Control::Monad::Trans::State::Lazy::execState;
}  // namespace modrun::Control::Monad::State::Lazy
