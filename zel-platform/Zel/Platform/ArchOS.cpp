// Tables, name strings, predicates, equality, ordering and text forms of the platform
// description.

#include "zel-platform/Zel/Platform/ArchOS.hpp"

#include <algorithm>
#include <array>
#include <ostream>
#include <utility>

#include "zelbase/Error.hpp"

namespace zel::Platform::ArchOS {

namespace {

// Maps an enumerator to a name by using its underlying value as the index, so each table must list
// names in the enumeration's declaration order. A value outside the table, such as one cast from
// an out-of-range integer, gives "?" instead of reading past the array.
template <class E, std::size_t N>
const char* nameIn(const std::array<const char*, N>& names, E x) noexcept {
  const auto i = static_cast<std::size_t>(x);
  return i < N ? names[i] : "?";
}

// The name tables follow declaration order exactly, and the readers below turn a matched position
// back into an enumerator. Adding an enumerator therefore needs its name at the same position and
// a larger array size.
constexpr std::array<const char*, 3> kArmISANames{"ARMv5", "ARMv6", "ARMv7"};
constexpr std::array<const char*, 5> kArmISAExtNames{"VFPv2", "VFPv3", "VFPv3D16", "NEON", "IWMMX2"};
constexpr std::array<const char*, 3> kArmABINames{"SOFT", "SOFTFP", "HARD"};
constexpr std::array<const char*, 2> kPPC64ABINames{"ELF_V1", "ELF_V2"};
// One entry per OS enumerator, so kOSNames[1] is "OSLinux" because OSLinux has underlying value 1.
constexpr std::array<const char*, 16> kOSNames{
    "OSUnknown", "OSLinux", "OSDarwin", "OSSolaris2", "OSMinGW32", "OSFreeBSD",
    "OSDragonFly", "OSOpenBSD", "OSNetBSD", "OSKFreeBSD", "OSHaiku", "OSQNXNTO",
    "OSAIX", "OSHurd", "OSWasi", "OSZeljs"};
// Indexed by Arch::Kind, with fifteen entries including ArchPPC_64 and ArchARM. showsPrecArch uses
// it only for field-less kinds, because the two kinds with fields write their own text.
constexpr std::array<const char*, 15> kArchNames{
    "ArchUnknown", "ArchX86", "ArchX86_64", "ArchPPC", "ArchPPC_64",
    "ArchS390X", "ArchARM", "ArchAArch64", "ArchAlpha", "ArchMipseb",
    "ArchMipsel", "ArchRISCV64", "ArchLoongArch64", "ArchJavaScript", "ArchWasm32"};

// The name strings of the operating systems, by position.
constexpr std::array<const char*, 16> kOSStrings{
    "unknown", "linux", "darwin", "solaris2", "mingw32", "freebsd", "dragonfly", "openbsd",
    "netbsd", "kfreebsdgnu", "haiku", "nto-qnx", "aix", "hurd", "wasi", "zeljs"};

}  // namespace

// Each overload forwards to nameIn with its own table. For example, ArmABI::HARD has value 2 and
// yields kArmABINames[2], "HARD".
const char* constructorName(ArmISA x) noexcept { return nameIn(kArmISANames, x); }
const char* constructorName(ArmISAExt x) noexcept { return nameIn(kArmISAExtNames, x); }
const char* constructorName(ArmABI x) noexcept { return nameIn(kArmABINames, x); }
const char* constructorName(PPC_64ABI x) noexcept { return nameIn(kPPC64ABINames, x); }
const char* constructorName(OS x) noexcept { return nameIn(kOSNames, x); }
const char* constructorName(Arch::Kind x) noexcept { return nameIn(kArchNames, x); }

// --- Arch ---------------------------------------------------------------------------

Arch Arch::ppc64(PPC_64ABI abi) {
  // The private constructor leaves every field at its default, and only the field belonging to
  // this kind is then set. Equality and ordering read only that kind's fields.
  Arch a(Kind::ArchPPC_64);
  a.ppc64ABI_ = abi;
  return a;
}

// The extension list is taken by value and moved in, so a temporary argument is not copied. Its
// order is kept and counts in equality and ordering.
Arch Arch::arm(ArmISA isa, std::vector<ArmISAExt> extensions, ArmABI abi) {
  Arch a(Kind::ArchARM);
  a.armISA_ = isa;
  a.armISAExt_ = std::move(extensions);
  a.armABI_ = abi;
  return a;
}

PPC_64ABI Arch::ppc64ABI() const {
  // Each accessor checks the tag first, so the default held by another constructor's field is
  // never handed out as a real value.
  if (kind_ != Kind::ArchPPC_64) zelbase::raise("Arch.ppc64ABI: not an ArchPPC_64 value");
  return ppc64ABI_;
}
ArmISA Arch::armISA() const {
  if (kind_ != Kind::ArchARM) zelbase::raise("Arch.armISA: not an ArchARM value");
  return armISA_;
}
const std::vector<ArmISAExt>& Arch::armISAExt() const {
  if (kind_ != Kind::ArchARM) zelbase::raise("Arch.armISAExt: not an ArchARM value");
  return armISAExt_;
}
ArmABI Arch::armABI() const {
  if (kind_ != Kind::ArchARM) zelbase::raise("Arch.armABI: not an ArchARM value");
  return armABI_;
}

// Fields belonging to other constructors are skipped, so two ArchX86 values are always equal. ARM
// extension lists must match element by element, in the same order.
bool operator==(const Arch& a, const Arch& b) noexcept {
  if (a.kind_ != b.kind_) return false;
  switch (a.kind_) {
    case Arch::Kind::ArchPPC_64:
      return a.ppc64ABI_ == b.ppc64ABI_;
    case Arch::Kind::ArchARM:
      return a.armISA_ == b.armISA_ && a.armISAExt_ == b.armISAExt_ && a.armABI_ == b.armABI_;
    default:
      return true;
  }
}

// Tags compare first by declaration position, so any ArchX86 orders before any ArchPPC_64. Within
// ArchARM the ISA decides first, then the extensions, then the ABI. For example, ARMv7 [VFPv3]
// HARD orders before ARMv7 [VFPv3,NEON] SOFT.
std::strong_ordering operator<=>(const Arch& a, const Arch& b) noexcept {
  if (auto c = a.kind_ <=> b.kind_; c != 0) return c;
  switch (a.kind_) {
    case Arch::Kind::ArchPPC_64:
      return a.ppc64ABI_ <=> b.ppc64ABI_;
    case Arch::Kind::ArchARM: {
      if (auto c = a.armISA_ <=> b.armISA_; c != 0) return c;
      // Element by element; a proper prefix orders first.
      if (auto c = std::lexicographical_compare_three_way(a.armISAExt_.begin(), a.armISAExt_.end(),
                                                          b.armISAExt_.begin(), b.armISAExt_.end());
          c != 0)
        return c;
      return a.armABI_ <=> b.armABI_;
    }
    default:
      // Equal tags without fields compare equal.
      return std::strong_ordering::equal;
  }
}

// --- Name strings and predicates ------------------------------------------------------

std::string stringEncodeArch(const Arch& arch) {
  // Most kinds map straight to a fixed string. The two kinds with fields choose by one field:
  // ELF_V1 gives "powerpc64" and ELF_V2 gives "powerpc64le". For ARM only the ISA is used, so the
  // extensions and the ABI never appear.
  switch (arch.kind()) {
    case Arch::Kind::ArchUnknown: return "unknown";
    case Arch::Kind::ArchX86: return "i386";
    case Arch::Kind::ArchX86_64: return "x86_64";
    case Arch::Kind::ArchPPC: return "powerpc";
    case Arch::Kind::ArchPPC_64:
      switch (arch.ppc64ABI()) {
        case PPC_64ABI::ELF_V1: return "powerpc64";
        case PPC_64ABI::ELF_V2: return "powerpc64le";
      }
      // Reached only when the inner switch matched no enumerator, as with a value cast from
      // outside the enumeration; control then falls through to the raise below the outer switch.
      break;
    case Arch::Kind::ArchS390X: return "s390x";
    case Arch::Kind::ArchARM:
      switch (arch.armISA()) {
        case ArmISA::ARMv5: return "armv5";
        case ArmISA::ARMv6: return "armv6";
        case ArmISA::ARMv7: return "armv7";
      }
      break;
    case Arch::Kind::ArchAArch64: return "aarch64";
    case Arch::Kind::ArchAlpha: return "alpha";
    case Arch::Kind::ArchMipseb: return "mipseb";
    case Arch::Kind::ArchMipsel: return "mipsel";
    case Arch::Kind::ArchRISCV64: return "riscv64";
    case Arch::Kind::ArchLoongArch64: return "loongarch64";
    case Arch::Kind::ArchJavaScript: return "javascript";
    case Arch::Kind::ArchWasm32: return "wasm32";
  }
  // Any kind not returned above, such as an out-of-range tag, ends here with zelbase::Error.
  zelbase::raise("stringEncodeArch: not an architecture");
}

std::string stringEncodeOS(OS os) {
  // Unlike constructorName, which answers "?", an index past the table raises. For example,
  // OSQNXNTO has value 11 and gives kOSStrings[11], "nto-qnx".
  const auto i = static_cast<std::size_t>(os);
  if (i >= kOSStrings.size()) zelbase::raise("stringEncodeOS: not an operating system");
  return kOSStrings[i];
}

// Every enumerator is listed, so a compiler can warn when a new one is added without a decision
// about its object format. The final return covers values outside the enumeration.
bool osElfTarget(OS os) noexcept {
  switch (os) {
    case OS::OSLinux:
    case OS::OSSolaris2:
    case OS::OSFreeBSD:
    case OS::OSDragonFly:
    case OS::OSOpenBSD:
    case OS::OSNetBSD:
    case OS::OSKFreeBSD:
    case OS::OSHaiku:
    case OS::OSHurd:
      return true;
    case OS::OSUnknown:
    case OS::OSDarwin:
    case OS::OSMinGW32:
    case OS::OSQNXNTO:
    case OS::OSAIX:
    case OS::OSWasi:
    case OS::OSZeljs:
      return false;
  }
  return false;
}

bool osMachOTarget(OS os) noexcept { return os == OS::OSDarwin; }

// Any 32-bit ArchARM value counts whatever its fields hold, and so does ArchAArch64.
bool isARM(const Arch& arch) noexcept {
  return arch.kind() == Arch::Kind::ArchARM || arch.kind() == Arch::Kind::ArchAArch64;
}

// --- Text forms ---------------------------------------------------------------------

void showsPrecArch(int d, const Arch& x, std::string& out) {
  // Only the two constructors with fields are parenthesised at precedence 11 or more, the argument
  // position. Field-less names are single tokens and print bare at every precedence.
  switch (x.kind()) {
    case Arch::Kind::ArchPPC_64:
      zelbase::showParen(d >= 11, out, [&] {
        out += "ArchPPC_64 ";
        out += constructorName(x.ppc64ABI());
      });
      return;
    case Arch::Kind::ArchARM:
      zelbase::showParen(d >= 11, out, [&] {
        out += "ArchARM ";
        out += constructorName(x.armISA());
        out += ' ';
        const auto& exts = x.armISAExt();
        // The extensions print as a bracketed list such as [VFPv3,NEON], using the same names that
        // the Read instance for ArmISAExt matches.
        zelbase::showListWith([](ArmISAExt e, std::string& o) { o += constructorName(e); },
                              exts.begin(), exts.end(), out);
        out += ' ';
        out += constructorName(x.armABI());
      });
      return;
    default:
      out += constructorName(x.kind());
      return;
  }
}

// The architecture is printed at precedence 0 because the record braces already delimit it, so
// ArchPPC_64 ELF_V2 appears without parentheses inside a record.
void showsPrecArchOS(int d, const ArchOS& x, std::string& out) {
  zelbase::showParen(d >= 11, out, [&] {
    out += "ArchOS {archOS_arch = ";
    showsPrecArch(0, x.archOS_arch, out);
    out += ", archOS_OS = ";
    out += constructorName(x.archOS_OS);
    out += '}';
  });
}

// --- Reading --------------------------------------------------------------------------

namespace {

// One identifier among `names`, the value at its position; at any precedence.
template <class T, std::size_t N, class Make>
zelbase::ReadPrec<T> nameReader(const std::array<const char*, N>& names, Make make) {
  // Reads one lexeme and succeeds only for an identifier spelled exactly as a table entry. The
  // parens wrapper accepts any number of enclosing parentheses. The table is captured by
  // reference, so it must outlive the parser; the namespace-scope arrays passed here do.
  return zelbase::parens(zelbase::lexeme().bind([&names, make](zelbase::Lexeme&& t) {
    if (t.kind == zelbase::Lexeme::Kind::Ident)
      for (std::size_t i = 0; i < N; ++i)
        if (t.text == names[i]) return zelbase::pureP(make(i));
    return zelbase::failP<T>();
  }));
}

// Position i becomes the enumerator whose underlying value is i, which is correct only while the
// table matches the declaration order.
template <class E, std::size_t N>
zelbase::ReadPrec<E> enumReader(const std::array<const char*, N>& names) {
  return nameReader<E>(names, [](std::size_t i) { return static_cast<E>(i); });
}

// The field-less architectures by name (not ArchPPC_64 or ArchARM, which need fields).
constexpr std::array<const char*, 13> kFieldlessArchNames{
    "ArchUnknown", "ArchX86", "ArchX86_64", "ArchPPC", "ArchS390X",
    "ArchAArch64", "ArchAlpha", "ArchMipseb", "ArchMipsel", "ArchRISCV64",
    "ArchLoongArch64", "ArchJavaScript", "ArchWasm32"};
// Parallel to kFieldlessArchNames: the name at position i yields the constant at position i. For
// example, "ArchS390X" sits at index 4 and yields ArchS390X.
constexpr std::array<Arch, 13> kFieldlessArchs{
    ArchUnknown, ArchX86, ArchX86_64, ArchPPC, ArchS390X,
    ArchAArch64, ArchAlpha, ArchMipseb, ArchMipsel, ArchRISCV64,
    ArchLoongArch64, ArchJavaScript, ArchWasm32};

}  // namespace

}  // namespace zel::Platform::ArchOS

namespace zelbase {

using namespace zel::Platform::ArchOS;

ReadPrec<ArmISA> Read<ArmISA>::readPrec() { return enumReader<ArmISA>(kArmISANames); }
ReadPrec<ArmISAExt> Read<ArmISAExt>::readPrec() { return enumReader<ArmISAExt>(kArmISAExtNames); }
ReadPrec<ArmABI> Read<ArmABI>::readPrec() { return enumReader<ArmABI>(kArmABINames); }
ReadPrec<PPC_64ABI> Read<PPC_64ABI>::readPrec() { return enumReader<PPC_64ABI>(kPPC64ABINames); }
ReadPrec<OS> Read<OS>::readPrec() { return enumReader<OS>(kOSNames); }

ReadPrec<Arch> Read<Arch>::readPrec() {
  // The field-less table leaves out "ArchPPC_64" and "ArchARM", so a bare constructor name without
  // its fields fails here. Those two forms are handled only by the constructor readers.
  auto fieldless = nameReader<Arch>(kFieldlessArchNames, [](std::size_t i) { return kFieldlessArchs[i]; });
  // The ABI is read as an argument, so both ArchPPC_64 ELF_V2 and ArchPPC_64 (ELF_V2) give
  // Arch::ppc64(ELF_V2).
  auto ppc64 = readConstructor(
      "ArchPPC_64", [](PPC_64ABI abi) { return ArchPPC_64(abi); },
      readPrecOf<PPC_64ABI>());
  // The lambda's parameters must follow the order of the three readers: ISA, then the extension
  // list, then the ABI.
  auto arm = readConstructor(
      "ArchARM",
      [](ArmISA isa, std::vector<ArmISAExt> exts, ArmABI abi) { return ArchARM(isa, std::move(exts), abi); },
      readPrecOf<ArmISA>(), readListPrecOf<ArmISAExt>(), readPrecOf<ArmABI>());
  return fieldless | ppc64 | arm;
}

ReadPrec<ArchOS> Read<ArchOS>::readPrec() {
  // The fields are read in declaration order, each under its label, with a comma between them.
  // sequenceP yields them as a tuple that the closing step unpacks.
  auto fields = sequenceP(readField("archOS_arch", readPrecOf<Arch>()),
                          expectPunc(",").then(readField("archOS_OS", readPrecOf<OS>())));
  // After the fields, the closing brace must still follow before the record is built. A missing
  // brace fails the whole read rather than returning a partial value.
  return parens(prec(11, expectIdent("ArchOS")
                             .then(expectPunc("{"))
                             .then(std::move(fields))
                             .bind([](std::tuple<Arch, OS>&& t) {
                               return expectPunc("}").then(
                                   pureP(ArchOS{std::move(std::get<0>(t)), std::get<1>(t)}));
                             })));
}

}  // namespace zelbase

namespace zel::Platform::ArchOS {

// The enumeration operators write bare constructor names. Arch and ArchOS go through
// zelbase::show, so streams give the same text as the Show instances.
std::ostream& operator<<(std::ostream& os, ArmISA x) { return os << constructorName(x); }
std::ostream& operator<<(std::ostream& os, ArmISAExt x) { return os << constructorName(x); }
std::ostream& operator<<(std::ostream& os, ArmABI x) { return os << constructorName(x); }
std::ostream& operator<<(std::ostream& os, PPC_64ABI x) { return os << constructorName(x); }
std::ostream& operator<<(std::ostream& os, OS x) { return os << constructorName(x); }
std::ostream& operator<<(std::ostream& os, const Arch& x) { return os << zelbase::show(x); }
std::ostream& operator<<(std::ostream& os, const ArchOS& x) { return os << zelbase::show(x); }

}  // namespace zel::Platform::ArchOS
