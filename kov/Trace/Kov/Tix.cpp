#include "kov/Trace/Kov/Tix.hpp"
