#pragma once
// The running program's own tick counters, as the coverage registry
// (kov/Trace/Kov/Registry.hpp) holds them: a snapshot as a Tix, clearing, and overwriting
// from a Tix that matches the program's modules.
//
// The registry's chain is walked once, on the first call of any of these operations, and
// that list of modules serves the rest of the process: modules registered afterwards are
// never seen. Counters are read and written in place with relaxed atomic loads and stores;
// no lock is taken, so a snapshot is not consistent across counters and an increment made
// meanwhile may overtake a clear or an update.

#include "kov/Trace/Kov/Tix.hpp"

namespace kov::Trace::Kov::Reflect {

using Kov::Tix::TixModule;
using Kov::Tix::Tix;

// A snapshot of every counter: one TixModule per registered module, in chain order, with
// the module's name, hash, tick count and counters (as unsigned values).
[[nodiscard]] Tix examineTix();

// Sets every counter to 0.
void clearTix();

// Overwrites the counters from `tix`, each tick reduced modulo 2^64. The modules of `tix`
// must match the program's one by one, in order: the same name, tick count and hash, and as
// many ticks as the tick count. Every module is checked before any counter is written;
// a mismatch raises "updateTix failed" and leaves every counter as it was.
void updateTix(const Tix& tix);

}  // namespace kov::Trace::Kov::Reflect
