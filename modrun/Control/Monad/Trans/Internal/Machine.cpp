// The run loop is generic; this unit checks that the layer headers stand alone and gives
// the shared library its one object.
#include "modrun/Control/Monad/Trans/Internal/Capability.hpp"

namespace modrun::Control::Monad::Trans::Internal {

// The unit value, boxed once for the whole library.
const Val& sharedUnitVal() { return unitVal(); }

}  // namespace modrun::Control::Monad::Trans::Internal
