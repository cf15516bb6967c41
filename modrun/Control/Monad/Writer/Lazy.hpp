#pragma once
// The output capability with the output layer, the lazy variant.

#include "modrun/Control/Monad/Writer/Class.hpp"
#include "modrun/Control/Monad/Trans/Writer/Lazy.hpp"

namespace modrun::Control::Monad::Writer::Lazy {
using namespace modrun::Control::Monad::Writer::Class;
using modrun::Control::Monad::Trans::Writer::Lazy::WriterT;
using modrun::Control::Monad::Trans::Writer::Lazy::WriterTV;
using modrun::Control::Monad::Trans::Writer::Lazy::writerT;
using modrun::Control::Monad::Trans::Writer::Lazy::runWriterT;
using modrun::Control::Monad::Trans::Writer::Lazy::execWriterT;
}  // namespace modrun::Control::Monad::Writer::Lazy
