#pragma once
// IdentityT m: m result, the layer that adds nothing.

#include "modrun/Control/Monad/Trans/Class.hpp"

namespace modrun::Control::Monad::Trans::Identity {

template <class M>
using IdentityT = Internal::Layer<Internal::IdentityK, M>;
template <class M, class A>
using IdentityTV = Internal::Layered<Internal::IdentityK, M, A>;

using Internal::runIdentityT;

}  // namespace modrun::Control::Monad::Trans::Identity
