#pragma once
// Helpers shared by the capability interfaces.

#include <type_traits>

#include "modrun/Control/Monad/Trans/Cont.hpp"
#include "modrun/Control/Monad/Trans/Internal/Layers.hpp"
#include "modrun/Control/Monad/Trans/Select.hpp"

namespace modrun::Control::Monad::Trans::Internal {

template <class>
inline constexpr bool alwaysFalse = false;

// The layer kind of a register-based context (void for any other context).
template <class Tag>
struct KindOf {
  using type = void;
};
template <class K, class M>
struct KindOf<Layer<K, M>> {
  using type = K;
};

}  // namespace modrun::Control::Monad::Trans::Internal
