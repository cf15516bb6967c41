#include "zel-experimental/Zel/Profiling/Eras.hpp"

#include <atomic>

namespace zel::Profiling::Eras {

namespace {

// The runtime's era counter. It starts at 1: era 0 is left to mean "no era".
std::atomic<std::uint64_t> era{1};

void rt_setUserEra(std::uint64_t e) noexcept { era.store(e, std::memory_order_relaxed); }
std::uint64_t rt_getUserEra() noexcept { return era.load(std::memory_order_relaxed); }
std::uint64_t rt_incrementUserEra(std::uint64_t n) noexcept {
  return era.fetch_add(n, std::memory_order_relaxed) + n;  // unsigned: wraps modulo 2^64
}

}  // namespace

void setUserEra(std::uint64_t e) noexcept { rt_setUserEra(e); }
std::uint64_t getUserEra() noexcept { return rt_getUserEra(); }
std::uint64_t incrementUserEra(std::uint64_t amount) noexcept { return rt_incrementUserEra(amount); }

}  // namespace zel::Profiling::Eras
