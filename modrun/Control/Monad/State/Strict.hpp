#pragma once
// The state capability with the state layer, the strict variant.

#include "modrun/Control/Monad/State/Class.hpp"
#include "modrun/Control/Monad/Trans/State/Strict.hpp"

namespace modrun::Control::Monad::State::Strict {
using namespace modrun::Control::Monad::State::Class;
using modrun::Control::Monad::Trans::State::Strict::StateT;
using modrun::Control::Monad::Trans::State::Strict::StateTV;
using modrun::Control::Monad::Trans::State::Strict::StateV;
using modrun::Control::Monad::Trans::State::Strict::stateT;
using modrun::Control::Monad::Trans::State::Strict::mapStateT;
using modrun::Control::Monad::Trans::State::Strict::runStateT;
using modrun::Control::Monad::Trans::State::Strict::evalStateT;
using modrun::Control::Monad::Trans::State::Strict::execStateT;
using modrun::Control::Monad::Trans::State::Strict::runState;
using modrun::Control::Monad::Trans::State::Strict::evalState;
using modrun::Control::Monad::Trans::State::Strict::execState;
}  // namespace modrun::Control::Monad::State::Strict
