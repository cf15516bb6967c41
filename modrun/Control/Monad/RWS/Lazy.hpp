#pragma once
// The environment, output and state capabilities with the combined layer, the lazy variant.

#include "modrun/Control/Monad/RWS/Class.hpp"
#include "modrun/Control/Monad/Trans/RWS/Lazy.hpp"

namespace modrun::Control::Monad::RWS::Lazy {
using namespace modrun::Control::Monad::RWS::Class;
using namespace modrun::Control::Monad::Reader::Class;
using namespace modrun::Control::Monad::Writer::Class;
using namespace modrun::Control::Monad::State::Class;
using namespace modrun::Control::Monad::Trans::RWS::Lazy;
}  // namespace modrun::Control::Monad::RWS::Lazy
