#pragma once
// The profiling era: one process-wide 64-bit unsigned counter that a program sets, reads
// and increments, for a profiler to tag what it records with. Every operation is atomic;
// what concurrent setters and incrementers see is the counter's order of operations.

#include <cstdint>

namespace zel::Profiling::Eras {

// Sets the era to `era`, all 64 bits as given.
void setUserEra(std::uint64_t era) noexcept;
// The current era.
[[nodiscard]] std::uint64_t getUserEra() noexcept;
// Adds `amount` to the era (modulo 2^64) and returns the era after the addition.
[[nodiscard]] std::uint64_t incrementUserEra(std::uint64_t amount) noexcept;

}  // namespace zel::Profiling::Eras
