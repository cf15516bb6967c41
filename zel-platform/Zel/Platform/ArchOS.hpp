#pragma once
// Target platforms: an architecture and an operating system, the sub-variants that matter
// for 32-bit ARM (instruction-set version, extensions, floating-point convention) and
// 64-bit PowerPC (calling convention), the fixed lower-case name string of each
// architecture and operating system, and three predicates.
//
// The field-less types are enumerations whose enumerators are also visible in this
// namespace (OSLinux, ARMv7, NEON, HARD, ELF_V2, ...): switch over them directly. An
// architecture is the class Arch; switch over arch.kind() (Arch::Kind::ArchARM, ...).
// Field-less architectures are constants (ArchX86_64, ...); ArchPPC_64(abi) and
// ArchARM(isa, extensions, abi) build the two that carry fields.
//
// Every type compares for equality and orders by constructor position (the declaration
// order below), then by fields in order; prints in the system's text form through
// zelbase::Show (and operator<<); and reads that form back through zelbase::Read
// (zelbase::read<OS>("OSLinux")).

#include <compare>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>
#include <version>

#include "zelbase/Read.hpp"
#include "zelbase/Show.hpp"

namespace zel::Platform::ArchOS {

// The 32-bit ARM instruction-set version.
enum class ArmISA : std::uint8_t { ARMv5,
                                   ARMv6,
                                   ARMv7 };
using enum ArmISA;

// An instruction-set extension of 32-bit ARM.
enum class ArmISAExt : std::uint8_t { VFPv2,
                                      VFPv3,
                                      VFPv3D16,
                                      NEON,
                                      IWMMX2 };
using enum ArmISAExt;

// The floating-point convention of 32-bit ARM.
enum class ArmABI : std::uint8_t { SOFT,
                                   SOFTFP,
                                   HARD };
using enum ArmABI;

// The calling convention of 64-bit PowerPC.
enum class PPC_64ABI : std::uint8_t { ELF_V1,
                                      ELF_V2 };
using enum PPC_64ABI;

// The target operating system.
enum class OS : std::uint8_t {
  OSUnknown,
  OSLinux,
  OSDarwin,
  OSSolaris2,
  OSMinGW32,
  OSFreeBSD,
  OSDragonFly,
  OSOpenBSD,
  OSNetBSD,
  OSKFreeBSD,
  OSHaiku,
  OSQNXNTO,
  OSAIX,
  OSHurd,
  OSWasi,
  OSZeljs,
};
using enum OS;

// The target architecture: a tagged variant; kind() tells the constructor.
class Arch {
public:
  // The constructors in declaration order, which is the order of the type.
  enum class Kind : std::uint8_t {
    ArchUnknown,
    ArchX86,
    ArchX86_64,
    ArchPPC,
    ArchPPC_64,  // carries a PPC_64ABI
    ArchS390X,
    ArchARM,  // carries an ArmISA, a list of ArmISAExt and an ArmABI
    ArchAArch64,
    ArchAlpha,
    ArchMipseb,
    ArchMipsel,
    ArchRISCV64,
    ArchLoongArch64,
    ArchJavaScript,
    ArchWasm32,
  };

  // A constructor without fields.
  template <Kind K>
  static constexpr Arch fieldless() {
    static_assert(K != Kind::ArchPPC_64 && K != Kind::ArchARM, "this constructor carries fields");
    return Arch(K);
  }
  static Arch ppc64(PPC_64ABI abi);
  static Arch arm(ArmISA isa, std::vector<ArmISAExt> extensions, ArmABI abi);

  constexpr Kind kind() const noexcept { return kind_; }

  // The fields; each raises zelbase::Error on a value of another constructor.
  PPC_64ABI ppc64ABI() const;
  ArmISA armISA() const;
  const std::vector<ArmISAExt>& armISAExt() const;
  ArmABI armABI() const;

  // Same constructor and equal fields, compared in field order.
  friend bool operator==(const Arch& a, const Arch& b) noexcept;
  // Constructor position first, then the fields lexicographically in field order.
  friend std::strong_ordering operator<=>(const Arch& a, const Arch& b) noexcept;

private:
  constexpr explicit Arch(Kind k) noexcept : kind_(k) {}

  Kind kind_;
  PPC_64ABI ppc64ABI_ = PPC_64ABI::ELF_V1;
  ArmISA armISA_ = ArmISA::ARMv5;
  ArmABI armABI_ = ArmABI::SOFT;
  std::vector<ArmISAExt> armISAExt_;
};

inline constexpr Arch ArchUnknown = Arch::fieldless<Arch::Kind::ArchUnknown>();
inline constexpr Arch ArchX86 = Arch::fieldless<Arch::Kind::ArchX86>();
inline constexpr Arch ArchX86_64 = Arch::fieldless<Arch::Kind::ArchX86_64>();
inline constexpr Arch ArchPPC = Arch::fieldless<Arch::Kind::ArchPPC>();
[[nodiscard]] inline Arch ArchPPC_64(PPC_64ABI abi) { return Arch::ppc64(abi); }
inline constexpr Arch ArchS390X = Arch::fieldless<Arch::Kind::ArchS390X>();
[[nodiscard]] inline Arch ArchARM(ArmISA isa, std::vector<ArmISAExt> extensions, ArmABI abi) {
  return Arch::arm(isa, std::move(extensions), abi);
}
inline constexpr Arch ArchAArch64 = Arch::fieldless<Arch::Kind::ArchAArch64>();
inline constexpr Arch ArchAlpha = Arch::fieldless<Arch::Kind::ArchAlpha>();
inline constexpr Arch ArchMipseb = Arch::fieldless<Arch::Kind::ArchMipseb>();
inline constexpr Arch ArchMipsel = Arch::fieldless<Arch::Kind::ArchMipsel>();
inline constexpr Arch ArchRISCV64 = Arch::fieldless<Arch::Kind::ArchRISCV64>();
inline constexpr Arch ArchLoongArch64 = Arch::fieldless<Arch::Kind::ArchLoongArch64>();
inline constexpr Arch ArchJavaScript = Arch::fieldless<Arch::Kind::ArchJavaScript>();
inline constexpr Arch ArchWasm32 = Arch::fieldless<Arch::Kind::ArchWasm32>();

// A target platform: a record of an architecture and an operating system.
struct ArchOS {
  Arch archOS_arch;
  OS archOS_OS;

  // The architectures first, the systems only when the architectures are equal.
  friend bool operator==(const ArchOS&, const ArchOS&) = default;
  friend std::strong_ordering operator<=>(const ArchOS&, const ArchOS&) = default;
};

// The two field selectors.
[[nodiscard]] inline const Arch& archOS_arch(const ArchOS& x) noexcept { return x.archOS_arch; }
[[nodiscard]] inline OS archOS_OS(const ArchOS& x) noexcept { return x.archOS_OS; }

// The name string of an architecture ("x86_64", "powerpc64le", "armv7", ...). For
// ArchARM only the instruction-set version counts.
[[nodiscard]] std::string stringEncodeArch(const Arch& arch);
// The name string of an operating system ("linux", "darwin", "nto-qnx", ...).
[[nodiscard]] std::string stringEncodeOS(OS os);

// Whether the system uses ELF object files.
[[nodiscard]] bool osElfTarget(OS os) noexcept;
// Whether the system uses Mach-O object files (OSDarwin only).
[[nodiscard]] bool osMachOTarget(OS os) noexcept;
// Whether the architecture is an ARM one (ArchARM, whatever it carries, and ArchAArch64).
[[nodiscard]] bool isARM(const Arch& arch) noexcept;

// The text forms (zelbase::Show specialisations below use these).
void showsPrecArch(int d, const Arch& x, std::string& out);
void showsPrecArchOS(int d, const ArchOS& x, std::string& out);
// The constructor name of a field-less value.
[[nodiscard]] const char* constructorName(ArmISA x) noexcept;
[[nodiscard]] const char* constructorName(ArmISAExt x) noexcept;
[[nodiscard]] const char* constructorName(ArmABI x) noexcept;
[[nodiscard]] const char* constructorName(PPC_64ABI x) noexcept;
[[nodiscard]] const char* constructorName(OS x) noexcept;
[[nodiscard]] const char* constructorName(Arch::Kind x) noexcept;

std::ostream& operator<<(std::ostream& os, ArmISA x);
std::ostream& operator<<(std::ostream& os, ArmISAExt x);
std::ostream& operator<<(std::ostream& os, ArmABI x);
std::ostream& operator<<(std::ostream& os, PPC_64ABI x);
std::ostream& operator<<(std::ostream& os, OS x);
std::ostream& operator<<(std::ostream& os, const Arch& x);
std::ostream& operator<<(std::ostream& os, const ArchOS& x);

}  // namespace zel::Platform::ArchOS

namespace zelbase {

namespace detail {
// A field-less value prints as its constructor name at any precedence.
template <class E>
struct ShowArchOSEnum : ShowBase<Show<E>, E> {
  static void showsPrec(int, const E& x, std::string& out) {
    out += zel::Platform::ArchOS::constructorName(x);
  }
};
}  // namespace detail

template <>
struct Show<zel::Platform::ArchOS::ArmISA> : detail::ShowArchOSEnum<zel::Platform::ArchOS::ArmISA> {};
template <>
struct Show<zel::Platform::ArchOS::ArmISAExt>
    : detail::ShowArchOSEnum<zel::Platform::ArchOS::ArmISAExt> {};
template <>
struct Show<zel::Platform::ArchOS::ArmABI> : detail::ShowArchOSEnum<zel::Platform::ArchOS::ArmABI> {};
template <>
struct Show<zel::Platform::ArchOS::PPC_64ABI>
    : detail::ShowArchOSEnum<zel::Platform::ArchOS::PPC_64ABI> {};
template <>
struct Show<zel::Platform::ArchOS::OS> : detail::ShowArchOSEnum<zel::Platform::ArchOS::OS> {};

// "ArchPPC_64 ELF_V2", "ArchARM ARMv7 [VFPv3,NEON] HARD", parenthesised at precedence 11
// or more; field-less architectures by name.
template <>
struct Show<zel::Platform::ArchOS::Arch>
    : ShowBase<Show<zel::Platform::ArchOS::Arch>, zel::Platform::ArchOS::Arch> {
  static void showsPrec(int d, const zel::Platform::ArchOS::Arch& x, std::string& out) {
    zel::Platform::ArchOS::showsPrecArch(d, x, out);
  }
};

// "ArchOS {archOS_arch = ..., archOS_OS = ...}", parenthesised at precedence 11 or more.
template <>
struct Show<zel::Platform::ArchOS::ArchOS>
    : ShowBase<Show<zel::Platform::ArchOS::ArchOS>, zel::Platform::ArchOS::ArchOS> {
  static void showsPrec(int d, const zel::Platform::ArchOS::ArchOS& x, std::string& out) {
    zel::Platform::ArchOS::showsPrecArchOS(d, x, out);
  }
};

// Reading the text forms back: exactly the forms above, token by token, with any white
// space and any number of enclosing parentheses. Field-less values read at any
// precedence; ArchPPC_64 and ArchARM only at precedence 10 or less (their fields at 11);
// the ArchOS record at 11 or less (its fields at 0, in order). The lower-case name
// strings are not read.
template <>
struct Read<zel::Platform::ArchOS::ArmISA> {
  static ReadPrec<zel::Platform::ArchOS::ArmISA> readPrec();
};
template <>
struct Read<zel::Platform::ArchOS::ArmISAExt> {
  static ReadPrec<zel::Platform::ArchOS::ArmISAExt> readPrec();
};
template <>
struct Read<zel::Platform::ArchOS::ArmABI> {
  static ReadPrec<zel::Platform::ArchOS::ArmABI> readPrec();
};
template <>
struct Read<zel::Platform::ArchOS::PPC_64ABI> {
  static ReadPrec<zel::Platform::ArchOS::PPC_64ABI> readPrec();
};
template <>
struct Read<zel::Platform::ArchOS::OS> {
  static ReadPrec<zel::Platform::ArchOS::OS> readPrec();
};
template <>
struct Read<zel::Platform::ArchOS::Arch> {
  static ReadPrec<zel::Platform::ArchOS::Arch> readPrec();
};
template <>
struct Read<zel::Platform::ArchOS::ArchOS> {
  static ReadPrec<zel::Platform::ArchOS::ArchOS> readPrec();
};

}  // namespace zelbase

#if defined(__cpp_lib_format)
#include <format>
// std::format("{}", x) gives the text form of every platform type; the format spec is
// that of a string.
namespace zel::Platform::ArchOS::detail {
template <class T>
concept Formatted = std::same_as<T, ArmISA> || std::same_as<T, ArmISAExt> || std::same_as<T, ArmABI> ||
    std::same_as<T, PPC_64ABI> || std::same_as<T, OS> || std::same_as<T, Arch> ||
    std::same_as<T, ArchOS>;
}  // namespace zel::Platform::ArchOS::detail
template <zel::Platform::ArchOS::detail::Formatted T>
struct std::formatter<T, char> : std::formatter<std::string_view, char> {
  template <class Ctx>
  auto format(const T& x, Ctx& ctx) const {
    return std::formatter<std::string_view, char>::format(zelbase::show(x), ctx);
  }
};
#endif
