#pragma once
// The output capability with the output layer; the lazy variant is the default.

#include "modrun/Control/Monad/Writer/Lazy.hpp"

namespace modrun::Control::Monad::Writer {
using namespace Lazy;
}  // namespace modrun::Control::Monad::Writer
