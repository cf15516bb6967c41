#pragma once
// The output capability with the output layer, the strict variant.

#include "modrun/Control/Monad/Writer/Class.hpp"
#include "modrun/Control/Monad/Trans/Writer/Strict.hpp"

namespace modrun::Control::Monad::Writer::Strict {
using namespace modrun::Control::Monad::Writer::Class;
using modrun::Control::Monad::Trans::Writer::Strict::WriterT;
using modrun::Control::Monad::Trans::Writer::Strict::WriterTV;
using modrun::Control::Monad::Trans::Writer::Strict::writerT;
using modrun::Control::Monad::Trans::Writer::Strict::runWriterT;
using modrun::Control::Monad::Trans::Writer::Strict::execWriterT;
}  // namespace modrun::Control::Monad::Writer::Strict
