#pragma once
// The environment, output and state capabilities with the combined layer, the strict variant.

#include "modrun/Control/Monad/RWS/Class.hpp"
#include "modrun/Control/Monad/Trans/RWS/Strict.hpp"

namespace modrun::Control::Monad::RWS::Strict {
using namespace modrun::Control::Monad::RWS::Class;
using namespace modrun::Control::Monad::Reader::Class;
using namespace modrun::Control::Monad::Writer::Class;
using namespace modrun::Control::Monad::State::Class;
using namespace modrun::Control::Monad::Trans::RWS::Strict;
}  // namespace modrun::Control::Monad::RWS::Strict
