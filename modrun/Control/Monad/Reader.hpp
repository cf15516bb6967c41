#pragma once
// The environment capability with the environment layer.

#include "modrun/Control/Monad/Reader/Class.hpp"
#include "modrun/Control/Monad/Trans/Reader.hpp"

namespace modrun::Control::Monad::Reader {
using namespace Class;
using namespace modrun::Control::Monad::Trans::Reader;
}  // namespace modrun::Control::Monad::Reader
