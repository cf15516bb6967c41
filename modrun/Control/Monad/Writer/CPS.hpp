#pragma once
// The output capability with the output layer, the variant that passes the output so far.

#include "modrun/Control/Monad/Writer/Class.hpp"
#include "modrun/Control/Monad/Trans/Writer/CPS.hpp"

namespace modrun::Control::Monad::Writer::CPS {
using namespace modrun::Control::Monad::Writer::Class;
using modrun::Control::Monad::Trans::Writer::CPS::WriterT;
using modrun::Control::Monad::Trans::Writer::CPS::WriterTV;
using modrun::Control::Monad::Trans::Writer::CPS::writerT;
using modrun::Control::Monad::Trans::Writer::CPS::runWriterT;
using modrun::Control::Monad::Trans::Writer::CPS::execWriterT;
}  // namespace modrun::Control::Monad::Writer::CPS
