#pragma once
// What every capability interface builds on: the layer types and their lifting.

#include "modrun/Control/Monad/Trans/Cont.hpp"
#include "modrun/Control/Monad/Trans/Internal/Layers.hpp"
#include "modrun/Control/Monad/Trans/Select.hpp"
