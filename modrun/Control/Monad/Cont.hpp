#pragma once
// The continuation capability with the continuation layer.

#include "modrun/Control/Monad/Cont/Class.hpp"
#include "modrun/Control/Monad/Trans/Cont.hpp"

namespace modrun::Control::Monad::Cont {
using namespace Class;
using namespace modrun::Control::Monad::Trans::Cont;
}  // namespace modrun::Control::Monad::Cont
