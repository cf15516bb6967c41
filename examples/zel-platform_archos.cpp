// Naming and classifying target platforms: the name string used in target names, the
// object-file format of the system, and the text form of each description.

#include <cstdio>
#include <string>
#include <vector>

#include "zelbase/Show.hpp"
#include "zel-platform/Zel/Platform/ArchOS.hpp"

int main() {
  using namespace zel::Platform::ArchOS;
  const std::vector<ArchOS> targets = {
      {ArchX86_64, OSLinux},
      {ArchAArch64, OSDarwin},
      {ArchARM(ARMv7, {VFPv3, NEON}, HARD), OSLinux},
      {ArchPPC_64(ELF_V2), OSLinux},
      {ArchWasm32, OSWasi},
  };
  for (const ArchOS& t : targets) {
    const char* format = osElfTarget(t.archOS_OS) ? "ELF" : osMachOTarget(t.archOS_OS) ? "Mach-O"
                                                                                       : "other";
    std::printf("%-24s objects: %-6s ARM: %-3s  %s\n",
                (stringEncodeArch(t.archOS_arch) + "-" + stringEncodeOS(t.archOS_OS)).c_str(), format,
                isARM(t.archOS_arch) ? "yes" : "no", zelbase::show(t).c_str());
  }
  // Values order by constructor position, then by their fields.
  const bool ordered = ArchPPC < ArchPPC_64(ELF_V1) && ArchPPC_64(ELF_V2) < ArchARM(ARMv5, {}, SOFT);
  std::printf("ArchPPC < ArchPPC_64 ELF_V1 < ... < ArchARM: %s\n", ordered ? "yes" : "no");
  return ordered ? 0 : 1;
}
