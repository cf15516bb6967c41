#include "kov/Trace/Kov/Reflect.hpp"

#include <atomic>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "kov/Trace/Kov/Registry.hpp"
#include "kov/Trace/Kov/Util.hpp"
#include "zelbase/Error.hpp"

namespace kov::Trace::Kov::Reflect {

namespace {

using Util::Hash;

// One registered module as the operations here use it; its counters stay where the
// registering code keeps them.
struct ModuleInfo {
  std::string name;
  std::uint32_t tickCount;
  Hash hash;
  std::uint64_t* ticks;
};

// The chain from `record` on, in chain order. The records are the registry's: only read.
std::vector<ModuleInfo> moduleInfoList(kov_ModuleRecord* record) {
  std::vector<ModuleInfo> list;
  while (record != nullptr) {
    // The name's bytes are taken as they are: text is UTF-8 throughout the library.
    list.push_back(ModuleInfo{std::string(record->name), record->tickCount, Hash(record->hash),
                              record->ticks});
    record = std::atomic_ref<kov_ModuleRecord*>(record->next).load(std::memory_order_acquire);
  }
  return list;
}

// Walked on first use, once per process; a thread that asks meanwhile waits for it.
const std::vector<ModuleInfo>& modInfo() {
  static const std::vector<ModuleInfo> info = moduleInfoList(kov_rootModule());
  return info;
}

std::uint64_t loadCounter(std::uint64_t& c) {
  return std::atomic_ref<std::uint64_t>(c).load(std::memory_order_relaxed);
}

void storeCounter(std::uint64_t& c, std::uint64_t v) {
  std::atomic_ref<std::uint64_t>(c).store(v, std::memory_order_relaxed);
}

}  // namespace

Tix examineTix() {
  std::vector<TixModule> modules;
  modules.reserve(modInfo().size());
  for (const ModuleInfo& m : modInfo()) {
    std::vector<std::uint64_t> counters(m.tickCount);
    for (std::uint32_t i = m.tickCount; i-- > 0;) counters[i] = loadCounter(m.ticks[i]);
    std::vector<Util::Integer> ticks(counters.begin(), counters.end());  // unsigned values
    modules.emplace_back(m.name, m.hash, static_cast<std::int64_t>(m.tickCount), std::move(ticks));
  }
  return Tix(std::move(modules));
}

void clearTix() {
  for (const ModuleInfo& m : modInfo())
    for (std::uint32_t i = 0; i < m.tickCount; ++i) storeCounter(m.ticks[i], 0);
}

void updateTix(const Tix& tix) {
  const std::vector<ModuleInfo>& info = modInfo();
  const auto& modules = tix.modules();
  if (modules.size() != info.size()) zelbase::raise("updateTix failed");
  // Every pair is checked, and its new counter values computed, before the first counter is
  // written: a mismatch anywhere leaves all counters as they were.
  std::vector<std::vector<std::uint64_t>> values;
  values.reserve(info.size());
  for (std::size_t k = 0; k < info.size(); ++k) {
    const ModuleInfo& m = info[k];
    const TixModule& t = modules[k];
    const std::vector<Util::Integer>& ticks = Kov::Tix::tixModuleTixs(t);
    if (m.name != Kov::Tix::tixModuleName(t) || static_cast<std::int64_t>(m.tickCount) != t.tickCount() ||
        m.hash != Kov::Tix::tixModuleHash(t) || ticks.size() != m.tickCount)
      zelbase::raise("updateTix failed");
    std::vector<std::uint64_t>& v = values.emplace_back();
    v.reserve(ticks.size());
    for (const Util::Integer& x : ticks) v.push_back(x.low64());  // modulo 2^64
  }
  for (std::size_t k = 0; k < info.size(); ++k)
    for (std::uint32_t i = 0; i < info[k].tickCount; ++i) storeCounter(info[k].ticks[i], values[k][i]);
}

}  // namespace kov::Trace::Kov::Reflect
