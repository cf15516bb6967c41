#include "kov/Trace/Kov/Registry.hpp"

#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <limits>
#include <mutex>
#include <new>
#include <string>
#include <unordered_set>

#include "zelbase/Error.hpp"

namespace {

// A record with the name it points at. Kept in a deque, which never moves its elements, so
// the record and the name's characters stay where the chain says they are.
struct OwnedRecord {
  explicit OwnedRecord(std::string n) : name(std::move(n)) {}
  kov_ModuleRecord record{};
  std::string name;
};

struct Registry {
  std::mutex lock;  // serialises registrations
  std::deque<OwnedRecord> records;  // guarded by lock
  std::unordered_set<std::string> names;  // guarded by lock
  kov_ModuleRecord* tail = nullptr;  // guarded by lock
  std::atomic<kov_ModuleRecord*> root{nullptr};
};

// Never destroyed: the chain must stay readable from static destructors and from threads
// still running at exit. It stays reachable through this pointer, so it is no leak.
Registry& registry() {
  static Registry* const r = new Registry;
  return *r;
}

// A thread that registers a module while another forks would hold the lock in the child for
// ever: the child has only the forking thread. So the forking thread takes the lock first
// and gives it back in both processes afterwards. Having waited for it, it copies no
// registration half done: the child's chain, tail and set of names agree. Registered once,
// when the library is loaded, so after libzelbase's handlers, and this one runs before them
// at a fork: nothing under their locks registers a module, so none waits for this one.
void takeBeforeFork() noexcept { registry().lock.lock(); }
void giveBackAfterFork() noexcept { registry().lock.unlock(); }
[[maybe_unused]] const int forkHandlers = ::pthread_atfork(&takeBeforeFork, &giveBackAfterFork, &giveBackAfterFork);

bool alignedForAtomics(const std::uint64_t* p) {
  return reinterpret_cast<std::uintptr_t>(p) % std::atomic_ref<std::uint64_t>::required_alignment == 0;
}

kov_RegisterResult registerRecord(std::string name, std::uint32_t hash, std::uint32_t tickCount,
                                  std::uint64_t* ticks) {
  if ((ticks == nullptr && tickCount != 0) || (ticks != nullptr && !alignedForAtomics(ticks)))
    return KOV_BAD_ARGUMENT;
  Registry& r = registry();
  std::lock_guard<std::mutex> guard(r.lock);
  if (r.names.contains(name)) return KOV_DUPLICATE_NAME;
  OwnedRecord& owned = r.records.emplace_back(name);
  try {
    r.names.insert(std::move(name));
  } catch (...) {
    r.records.pop_back();  // not linked yet: nothing else has seen it
    throw;
  }
  kov_ModuleRecord& rec = owned.record;
  rec.name = owned.name.c_str();
  rec.tickCount = tickCount;
  rec.hash = hash;
  rec.ticks = ticks;
  rec.reserved = nullptr;
  rec.next = nullptr;
  // Publish the finished record: readers load the root and every link with acquire.
  if (r.tail == nullptr)
    r.root.store(&rec, std::memory_order_release);
  else
    std::atomic_ref<kov_ModuleRecord*>(r.tail->next).store(&rec, std::memory_order_release);
  r.tail = &rec;
  return KOV_REGISTERED;
}

}  // namespace

extern "C" kov_ModuleRecord* kov_rootModule(void) {
  return registry().root.load(std::memory_order_acquire);
}

extern "C" int kov_registerModule(const char* name, std::uint32_t hash, std::uint32_t tickCount,
                                  std::uint64_t* ticks) {
  if (name == nullptr) return KOV_BAD_ARGUMENT;
  try {
    return registerRecord(std::string(name), hash, tickCount, ticks);
  } catch (...) {  // out of memory: a C caller gets a result, never an exception
    return KOV_NO_MEMORY;
  }
}

namespace kov::Trace::Kov::Registry {

void registerModule(std::string_view name, std::uint32_t hash, std::span<std::uint64_t> ticks,
                    zelbase::SourceLocation where) {
  if (name.find('\0') != std::string_view::npos)
    zelbase::raise("kov_registerModule: a module name cannot hold a NUL character", where);
  if (ticks.size() > std::numeric_limits<std::uint32_t>::max())
    zelbase::raise("kov_registerModule: a module has at most 4294967295 counters", where);
  std::uint64_t* data = ticks.empty() ? nullptr : ticks.data();
  switch (registerRecord(std::string(name), hash, static_cast<std::uint32_t>(ticks.size()), data)) {
    case KOV_REGISTERED:
      return;
    case KOV_DUPLICATE_NAME:
      zelbase::raise("kov_registerModule: module " + std::string(name) + " is already registered", where);
    case KOV_BAD_ARGUMENT:
      zelbase::raise("kov_registerModule: the tick array is not aligned for atomic access", where);
    case KOV_NO_MEMORY:
      break;
  }
  throw std::bad_alloc();
}

}  // namespace kov::Trace::Kov::Registry
