#pragma once
// The coverage registry of a running program: one record per instrumented module, kept in a
// chain that starts at kov_rootModule(). Instrumented code (or a test) registers each module
// once, handing over its name, hash and the array of tick counters it increments; the
// registry copies the name and keeps the record for the rest of the process. Records are
// never changed or removed once they are in the chain; only the counters change.
//
// The counters stay the registering code's: it increments them in place, and the
// Trace.Kov.Reflect operations read and write them there. Every access to a counter must
// be a relaxed atomic one, as in
//
//   std::atomic_ref<std::uint64_t>(ticks[i]).fetch_add(1, std::memory_order_relaxed);
//
// so the array must be aligned for std::atomic_ref<std::uint64_t> (registration checks it)
// and must stay valid, at the same address, until the process ends.
//
// The record has a fixed C layout (64-bit, native byte order), so C code and other
// languages can walk the chain:
//
//   offset  0, 8 bytes: address of the module name, a NUL-terminated C string
//   offset  8, 4 bytes: tick count, the number of counters (unsigned)
//   offset 12, 4 bytes: the module's hash (unsigned)
//   offset 16, 8 bytes: address of the tick array, tick-count unsigned 64-bit counters
//   offset 24, 8 bytes: reserved, always 0
//   offset 32, 8 bytes: address of the next record, null at the end of the chain
//
// Registration is thread-safe and may run while other threads walk the chain: a record is
// complete before it is linked in, and links are published with release stores, so a reader
// that loads each `next` (and the root) with acquire loads sees whole records.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "zelbase/Error.hpp"

extern "C" {

struct kov_ModuleRecord {
  const char* name;
  std::uint32_t tickCount;
  std::uint32_t hash;
  std::uint64_t* ticks;
  void* reserved;
  kov_ModuleRecord* next;
};

// What kov_registerModule made of a registration.
enum kov_RegisterResult {
  KOV_REGISTERED = 0,  // the module is now in the chain
  KOV_DUPLICATE_NAME = 1,  // a module of that name is already registered; nothing changed
  KOV_BAD_ARGUMENT = 2,  // a null name, or a null or misaligned tick array; nothing changed
  KOV_NO_MEMORY = 3,  // the record could not be allocated; nothing changed
};

// The first record of the chain, null while no module is registered. An acquire load.
kov_ModuleRecord* kov_rootModule(void);

// Registers a module: its name (copied), its hash, and the `tickCount` counters at `ticks`
// (not copied; null is allowed when tickCount is 0). The record goes at the end of the
// chain, so the chain lists modules in the order of registration.
int kov_registerModule(const char* name, std::uint32_t hash, std::uint32_t tickCount,
                       std::uint64_t* ticks);

}  // extern "C"

static_assert(sizeof(void*) == 8, "the module record's layout is that of a 64-bit host");
static_assert(offsetof(kov_ModuleRecord, name) == 0);
static_assert(offsetof(kov_ModuleRecord, tickCount) == 8);
static_assert(offsetof(kov_ModuleRecord, hash) == 12);
static_assert(offsetof(kov_ModuleRecord, ticks) == 16);
static_assert(offsetof(kov_ModuleRecord, reserved) == 24);
static_assert(offsetof(kov_ModuleRecord, next) == 32);
static_assert(sizeof(kov_ModuleRecord) == 40);

namespace kov::Trace::Kov::Registry {

// The C++ spelling of kov_registerModule: the counters are `ticks`. A refused registration
// raises zelbase::Error: "kov_registerModule: module <name> is already registered",
// "kov_registerModule: a module name cannot hold a NUL character",
// "kov_registerModule: a module has at most 4294967295 counters" or
// "kov_registerModule: the tick array is not aligned for atomic access".
void registerModule(std::string_view name, std::uint32_t hash, std::span<std::uint64_t> ticks,
                    zelbase::SourceLocation where = zelbase::SourceLocation::current());

}  // namespace kov::Trace::Kov::Registry
