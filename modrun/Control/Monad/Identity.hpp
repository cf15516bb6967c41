#pragma once
// The identity layer, and the identity context it is usually stacked on.

#include "modrun/Control/Monad/Trans/Identity.hpp"
#include "zelbase/Functor.hpp"

namespace modrun::Control::Monad::Identity {
using namespace modrun::Control::Monad::Trans::Identity;
using zelbase::IdentityV;
using zelbase::runIdentity;
}  // namespace modrun::Control::Monad::Identity
