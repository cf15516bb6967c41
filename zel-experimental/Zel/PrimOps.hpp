#pragma once
// The runtime's primitive operations that this library offers: the profiling era.

#include "zel-experimental/Zel/Profiling/Eras.hpp"

namespace zel::PrimOps {

using zel::Profiling::Eras::getUserEra;
using zel::Profiling::Eras::incrementUserEra;
using zel::Profiling::Eras::setUserEra;

}  // namespace zel::PrimOps
