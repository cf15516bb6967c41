// The layer library is made of templates; this unit checks that its headers compile on
// their own and gives the shared library its object.
#include "modrun/Control/Monad/Trans/Internal/Capability.hpp"
