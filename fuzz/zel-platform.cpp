// Fuzzing the reader of target platforms: the whole input is the text of an ArchOS.

#include <cstdint>

#include "fuzz/RoundTrip.hpp"
#include "zel-platform/Zel/Platform/ArchOS.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::roundTrip<zel::Platform::ArchOS::ArchOS>(fuzz::textOf(data, size));
  return 0;
}
