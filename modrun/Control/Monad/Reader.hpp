#pragma once
// The environment capability with the environment layer.

#include "modrun/Control/Monad/Reader/Class.hpp"
#include "modrun/Control/Monad/Trans/Reader.hpp"

namespace modrun::Control::Monad::Reader {
using namespace Class;
using modrun::Control::Monad::Trans::Reader::ReaderT;
using modrun::Control::Monad::Trans::Reader::ReaderTV;
using modrun::Control::Monad::Trans::Reader::readerT;
using modrun::Control::Monad::Trans::Reader::runReaderT;
using modrun::Control::Monad::Trans::Reader::withReaderT;
}  // namespace modrun::Control::Monad::Reader
