#pragma once
// The environment, output and state capabilities with the combined layer, the variant that passes the output so far.

#include "modrun/Control/Monad/RWS/Class.hpp"
#include "modrun/Control/Monad/Trans/RWS/CPS.hpp"

namespace modrun::Control::Monad::RWS::CPS {
using namespace modrun::Control::Monad::RWS::Class;
using namespace modrun::Control::Monad::Reader::Class;
using namespace modrun::Control::Monad::Writer::Class;
using namespace modrun::Control::Monad::State::Class;
using namespace modrun::Control::Monad::Trans::RWS::CPS;
}  // namespace modrun::Control::Monad::RWS::CPS
