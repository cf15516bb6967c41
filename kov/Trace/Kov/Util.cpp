#include "kov/Trace/Kov/Util.hpp"
