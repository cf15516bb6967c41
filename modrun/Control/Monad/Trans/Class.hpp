#pragma once
// Lifting a computation of the inner context into a layer: MonadTrans<Tag>::lift(x), where
// Tag is the layered context (a layer type over its inner context), or lift<Tag>(x).

#include "modrun/Control/Monad/Trans/Internal/Layers.hpp"

namespace modrun::Control::Monad::Trans::Class {

using Internal::MonadTrans;

// x of the inner context of Tag, as a computation of Tag.
template <class Tag, class X>
[[nodiscard]] auto lift(X&& x) {
  return MonadTrans<Tag>::lift(std::forward<X>(x));
}

}  // namespace modrun::Control::Monad::Trans::Class
