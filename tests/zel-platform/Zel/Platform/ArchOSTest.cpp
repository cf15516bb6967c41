/*
 * Checks every value of the ArchOS enumerations and of the Arch sum type against hand-written
 * tables: name strings, shown text at precedences 0, 10 and 11, stream output and the predicates.
 * It then checks equality and ordering, reads the text forms back through zelbase::read and reads,
 * and compares random Arch values with a tuple model. kOSTable and archTable() are shared by all
 * of these tests. Their row order is the expected ascending order, so a new row must go where its
 * value sorts, or the ordering and model tests fail.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <tuple>
#include <sstream>
#include <string>
#include <vector>

#include "zelbase/Error.hpp"
#include "zelbase/Ord.hpp"
#include "zelbase/Read.hpp"
#include "zel-platform/Zel/Platform/ArchOS.hpp"

namespace {

using namespace zel::Platform::ArchOS;

// --- Every value with its name string and text form ---------------------------------

struct OSRow {
  OS os;
  const char* name;
  const char* text;
  // The expected results of osElfTarget and osMachOTarget for this system.
  bool elf;
  bool macho;
};

// In declaration order: the table also fixes the ordering.
const std::vector<OSRow> kOSTable = {
    {OSUnknown, "unknown", "OSUnknown", false, false},
    {OSLinux, "linux", "OSLinux", true, false},
    {OSDarwin, "darwin", "OSDarwin", false, true},
    {OSSolaris2, "solaris2", "OSSolaris2", true, false},
    {OSMinGW32, "mingw32", "OSMinGW32", false, false},
    {OSFreeBSD, "freebsd", "OSFreeBSD", true, false},
    {OSDragonFly, "dragonfly", "OSDragonFly", true, false},
    {OSOpenBSD, "openbsd", "OSOpenBSD", true, false},
    {OSNetBSD, "netbsd", "OSNetBSD", true, false},
    {OSKFreeBSD, "kfreebsdgnu", "OSKFreeBSD", true, false},
    {OSHaiku, "haiku", "OSHaiku", true, false},
    {OSQNXNTO, "nto-qnx", "OSQNXNTO", false, false},
    {OSAIX, "aix", "OSAIX", false, false},
    {OSHurd, "hurd", "OSHurd", true, false},
    {OSWasi, "wasi", "OSWasi", false, false},
    {OSZeljs, "zeljs", "OSZeljs", false, false},
};

// One expected Arch value with its Kind, its name string, its text at two precedences and whether
// isARM holds for it.
struct ArchRow {
  Arch arch;
  Arch::Kind kind;
  const char* name;
  const char* text;  // at precedence 0
  const char* text11;  // at precedence 11
  // Expected result of isARM, true only for the ArchARM rows and ArchAArch64.
  bool arm;
};

// In order: every constructor, with the field values that matter for the name string.
std::vector<ArchRow> archTable() {
  // Rows run in ascending order. ARM rows sort by version, then extension list, then convention;
  // with VFPv2..IWMMX2 as 0..4 the ARMv7 lists go [] < [0,2,4] < [1] < [1,3] < [3]. A function is
  // used so that each test gets its own vector.
  return {
      {ArchUnknown, Arch::Kind::ArchUnknown, "unknown", "ArchUnknown", "ArchUnknown", false},
      {ArchX86, Arch::Kind::ArchX86, "i386", "ArchX86", "ArchX86", false},
      {ArchX86_64, Arch::Kind::ArchX86_64, "x86_64", "ArchX86_64", "ArchX86_64", false},
      {ArchPPC, Arch::Kind::ArchPPC, "powerpc", "ArchPPC", "ArchPPC", false},
      {ArchPPC_64(ELF_V1), Arch::Kind::ArchPPC_64, "powerpc64", "ArchPPC_64 ELF_V1",
       "(ArchPPC_64 ELF_V1)", false},
      {ArchPPC_64(ELF_V2), Arch::Kind::ArchPPC_64, "powerpc64le", "ArchPPC_64 ELF_V2",
       "(ArchPPC_64 ELF_V2)", false},
      {ArchS390X, Arch::Kind::ArchS390X, "s390x", "ArchS390X", "ArchS390X", false},
      {ArchARM(ARMv5, {NEON}, HARD), Arch::Kind::ArchARM, "armv5", "ArchARM ARMv5 [NEON] HARD",
       "(ArchARM ARMv5 [NEON] HARD)", true},
      {ArchARM(ARMv6, {}, SOFT), Arch::Kind::ArchARM, "armv6", "ArchARM ARMv6 [] SOFT",
       "(ArchARM ARMv6 [] SOFT)", true},
      {ArchARM(ARMv7, {}, SOFTFP), Arch::Kind::ArchARM, "armv7", "ArchARM ARMv7 [] SOFTFP",
       "(ArchARM ARMv7 [] SOFTFP)", true},
      {ArchARM(ARMv7, {VFPv2, VFPv3D16, IWMMX2}, SOFT), Arch::Kind::ArchARM, "armv7",
       "ArchARM ARMv7 [VFPv2,VFPv3D16,IWMMX2] SOFT", "(ArchARM ARMv7 [VFPv2,VFPv3D16,IWMMX2] SOFT)",
       true},
      {ArchARM(ARMv7, {VFPv3}, HARD), Arch::Kind::ArchARM, "armv7", "ArchARM ARMv7 [VFPv3] HARD",
       "(ArchARM ARMv7 [VFPv3] HARD)", true},
      {ArchARM(ARMv7, {VFPv3, NEON}, HARD), Arch::Kind::ArchARM, "armv7",
       "ArchARM ARMv7 [VFPv3,NEON] HARD", "(ArchARM ARMv7 [VFPv3,NEON] HARD)", true},
      {ArchARM(ARMv7, {NEON}, HARD), Arch::Kind::ArchARM, "armv7", "ArchARM ARMv7 [NEON] HARD",
       "(ArchARM ARMv7 [NEON] HARD)", true},
      {ArchAArch64, Arch::Kind::ArchAArch64, "aarch64", "ArchAArch64", "ArchAArch64", true},
      {ArchAlpha, Arch::Kind::ArchAlpha, "alpha", "ArchAlpha", "ArchAlpha", false},
      {ArchMipseb, Arch::Kind::ArchMipseb, "mipseb", "ArchMipseb", "ArchMipseb", false},
      {ArchMipsel, Arch::Kind::ArchMipsel, "mipsel", "ArchMipsel", "ArchMipsel", false},
      {ArchRISCV64, Arch::Kind::ArchRISCV64, "riscv64", "ArchRISCV64", "ArchRISCV64", false},
      {ArchLoongArch64, Arch::Kind::ArchLoongArch64, "loongarch64", "ArchLoongArch64",
       "ArchLoongArch64", false},
      {ArchJavaScript, Arch::Kind::ArchJavaScript, "javascript", "ArchJavaScript", "ArchJavaScript",
       false},
      {ArchWasm32, Arch::Kind::ArchWasm32, "wasm32", "ArchWasm32", "ArchWasm32", false},
  };
}

// Appends x at precedence d to an empty string. Precedence 11 is the level of a constructor
// argument, where a value with fields gets parentheses (the text11 column); 10 and below do not
// add them.
std::string showAt(int d, const auto& x) {
  std::string out;
  zelbase::showsPrec(d, x, out);
  return out;
}

// Row i must hold the OS whose underlying value is i, so a new system needs a row at its
// declaration position and the count of 16 updated.
TEST(ArchOS, EveryOperatingSystem) {
  ASSERT_EQ(kOSTable.size(), 16u);
  for (std::size_t i = 0; i < kOSTable.size(); ++i) {
    const OSRow& r = kOSTable[i];
    SCOPED_TRACE(r.text);
    // Ties row position to the enum value, e.g. OSDarwin in row 2 must cast to 2.
    EXPECT_EQ(static_cast<std::size_t>(r.os), i);  // declaration position
    EXPECT_EQ(stringEncodeOS(r.os), r.name);
    EXPECT_EQ(zelbase::show(r.os), r.text);
    // OS constructors have no fields, so even at precedence 11 the text has no parentheses.
    EXPECT_EQ(showAt(11, r.os), r.text);  // never parenthesised
    std::ostringstream s;
    s << r.os;
    EXPECT_EQ(s.str(), r.text);
    // Predicates.
    EXPECT_EQ(osElfTarget(r.os), r.elf);
    EXPECT_EQ(osMachOTarget(r.os), r.macho);
  }
}

// Checks each Arch row, then the constructor list built from the rows.
TEST(ArchOS, EveryArchitecture) {
  const auto table = archTable();
  std::vector<Arch::Kind> kinds;
  for (const ArchRow& r : table) {
    SCOPED_TRACE(r.text);
    EXPECT_EQ(r.arch.kind(), r.kind);
    // The constructor name is the text up to the first space, e.g. "ArchARM ARMv7 [] SOFTFP" gives
    // "ArchARM". For a constructor without fields, find returns npos and substr keeps the whole
    // text.
    EXPECT_EQ(constructorName(r.kind), std::string(r.text).substr(0, std::string(r.text).find(' ')));
    EXPECT_EQ(stringEncodeArch(r.arch), r.name);
    EXPECT_EQ(zelbase::show(r.arch), r.text);
    // Precedence 10 still shows no parentheses; only 11 adds them.
    EXPECT_EQ(showAt(10, r.arch), r.text);
    EXPECT_EQ(showAt(11, r.arch), r.text11);
    std::ostringstream s;
    s << r.arch;
    EXPECT_EQ(s.str(), r.text);
    EXPECT_EQ(isARM(r.arch), r.arm);
    // A kind is pushed only when it differs from the previous row, so rows of one constructor must
    // stay next to each other or a kind is counted twice.
    if (kinds.empty() || kinds.back() != r.kind) kinds.push_back(r.kind);
  }
  // Every constructor appears, in declaration order.
  ASSERT_EQ(kinds.size(), 15u);
  // Run i must hold the kind with value i. ArchPPC_64 is the fifth run, value 4, and ArchARM the
  // seventh, value 6; the random test below depends on these values.
  for (std::size_t i = 0; i < kinds.size(); ++i) EXPECT_EQ(static_cast<std::size_t>(kinds[i]), i);
}

// Each field enumeration has its values in declaration order, text without parentheses at any
// precedence, and strictly rising order.
TEST(ArchOS, EverySubVariant) {
  const std::vector<std::pair<ArmISA, const char*>> isas = {
      {ARMv5, "ARMv5"}, {ARMv6, "ARMv6"}, {ARMv7, "ARMv7"}};
  const std::vector<std::pair<ArmISAExt, const char*>> exts = {
      {VFPv2, "VFPv2"}, {VFPv3, "VFPv3"}, {VFPv3D16, "VFPv3D16"}, {NEON, "NEON"}, {IWMMX2, "IWMMX2"}};
  const std::vector<std::pair<ArmABI, const char*>> abis = {
      {SOFT, "SOFT"}, {SOFTFP, "SOFTFP"}, {HARD, "HARD"}};
  const std::vector<std::pair<PPC_64ABI, const char*>> ppcs = {{ELF_V1, "ELF_V1"}, {ELF_V2, "ELF_V2"}};
  // A generic lambda so that one check serves all four vectors of (value, text) pairs.
  auto check = [](const auto& rows) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
      SCOPED_TRACE(rows[i].second);
      EXPECT_EQ(static_cast<std::size_t>(rows[i].first), i);
      EXPECT_EQ(zelbase::show(rows[i].first), rows[i].second);
      EXPECT_EQ(showAt(11, rows[i].first), rows[i].second);
      std::ostringstream s;
      s << rows[i].first;
      EXPECT_EQ(s.str(), rows[i].second);
      if (i > 0) {
        // Neighbours only; together with the position check this proves the whole order.
        EXPECT_LT(rows[i - 1].first, rows[i].first);
      }
    }
  };
  // In the loops below, substr(4) of "ARMv7" is "7", so every ARMv7 value, whatever its extensions
  // or convention, must encode as "armv7".
  check(isas);
  check(exts);
  check(abis);
  check(ppcs);
  // The name string of ArchARM depends on the version alone.
  for (const auto& [isa, isaName] : isas)
    for (const auto& [abi, abiName] : abis)
      for (const auto& [ext, extName] : exts)
        EXPECT_EQ(stringEncodeArch(ArchARM(isa, {ext, ext}, abi)),
                  "armv" + std::string(isaName).substr(4));
}

// An ArchOS is shown in record syntax with the field names, and the whole record is parenthesised
// only at precedence 11.
TEST(ArchOS, RecordFormAndSelectors) {
  const ArchOS x{ArchX86_64, OSLinux};
  EXPECT_EQ(zelbase::show(x), "ArchOS {archOS_arch = ArchX86_64, archOS_OS = OSLinux}");
  EXPECT_EQ(showAt(11, x), "(ArchOS {archOS_arch = ArchX86_64, archOS_OS = OSLinux})");
  // At 10 the record gets no parentheses.
  EXPECT_EQ(showAt(10, x), "ArchOS {archOS_arch = ArchX86_64, archOS_OS = OSLinux}");
  // A field with arguments is shown at precedence 0: no parentheses.
  const ArchOS y{ArchARM(ARMv7, {VFPv3, NEON}, HARD), OSLinux};
  EXPECT_EQ(zelbase::show(y), "ArchOS {archOS_arch = ArchARM ARMv7 [VFPv3,NEON] HARD, archOS_OS = OSLinux}");
  const ArchOS z{ArchPPC_64(ELF_V2), OSAIX};
  EXPECT_EQ(zelbase::show(z), "ArchOS {archOS_arch = ArchPPC_64 ELF_V2, archOS_OS = OSAIX}");
  // archOS_arch and archOS_OS are free functions returning the two fields.
  EXPECT_EQ(archOS_arch(y), ArchARM(ARMv7, {VFPv3, NEON}, HARD));
  EXPECT_EQ(archOS_OS(z), OSAIX);
  std::ostringstream s;
  s << x;
  EXPECT_EQ(s.str(), "ArchOS {archOS_arch = ArchX86_64, archOS_OS = OSLinux}");
  // Lists of any of the types use the list form.
  const std::vector<Arch> archs{ArchX86, ArchPPC_64(ELF_V1)};
  std::string list;
  // showList appends a bracketed, comma-separated list with no spaces. Elements are shown at
  // precedence 0, so ArchPPC_64 ELF_V1 has no parentheses.
  zelbase::showList(archs.begin(), archs.end(), list);
  EXPECT_EQ(list, "[ArchX86,ArchPPC_64 ELF_V1]");
  const std::vector<OS> none;
  std::string empty;
  zelbase::showList(none.begin(), none.end(), empty);
  // An empty range still gives the brackets.
  EXPECT_EQ(empty, "[]");
}

// --- Equality and ordering -------------------------------------------------------------

TEST(ArchOS, TheTableIsInStrictlyAscendingOrder) {
  // Every pair of rows is compared with all six operators, and each result must match the
  // comparison of the row indices. For example, ArchPPC_64(ELF_V2) in row 5 is below ArchS390X in
  // row 6 and equal only to itself.
  const auto table = archTable();
  for (std::size_t i = 0; i < table.size(); ++i) {
    for (std::size_t j = 0; j < table.size(); ++j) {
      SCOPED_TRACE(testing::Message() << table[i].text << " vs " << table[j].text);
      EXPECT_EQ(table[i].arch == table[j].arch, i == j);
      EXPECT_EQ(table[i].arch != table[j].arch, i != j);
      EXPECT_EQ(table[i].arch < table[j].arch, i < j);
      EXPECT_EQ(table[i].arch <= table[j].arch, i <= j);
      EXPECT_EQ(table[i].arch > table[j].arch, i > j);
      EXPECT_EQ(table[i].arch >= table[j].arch, i >= j);
    }
  }
  // OS values are compared only with <, again against row positions.
  for (std::size_t i = 0; i < kOSTable.size(); ++i)
    for (std::size_t j = 0; j < kOSTable.size(); ++j)
      EXPECT_EQ(kOSTable[i].os < kOSTable[j].os, i < j);
}

TEST(ArchOS, OrderingEdgeCases) {
  // Constructor position decides before any field: every PPC_64 value lies between ArchPPC and
  // ArchS390X.
  EXPECT_LT(ArchPPC, ArchPPC_64(ELF_V1));
  EXPECT_LT(ArchPPC_64(ELF_V1), ArchPPC_64(ELF_V2));
  EXPECT_LT(ArchPPC_64(ELF_V2), ArchS390X);
  EXPECT_LT(ArchS390X, ArchARM(ARMv5, {}, SOFT));
  // Even an ARM value with the highest extensions and convention stays below ArchAArch64.
  EXPECT_LT(ArchARM(ARMv7, {IWMMX2, IWMMX2}, HARD), ArchAArch64);
  // The version decides first.
  EXPECT_LT(ArchARM(ARMv5, {NEON}, HARD), ArchARM(ARMv6, {}, SOFT));
  // Then the extension list, element by element, a proper prefix first.
  EXPECT_LT(ArchARM(ARMv7, {}, HARD), ArchARM(ARMv7, {VFPv2}, SOFT));
  // [VFPv3] is a proper prefix of [VFPv3,NEON], so it sorts first.
  EXPECT_LT(ArchARM(ARMv7, {VFPv3}, HARD), ArchARM(ARMv7, {VFPv3, NEON}, HARD));
  // The first elements differ, VFPv3 before NEON, so the longer list still sorts lower.
  EXPECT_LT(ArchARM(ARMv7, {VFPv3, NEON}, HARD), ArchARM(ARMv7, {NEON}, HARD));
  // Then the convention.
  EXPECT_LT(ArchARM(ARMv7, {NEON}, SOFTFP), ArchARM(ARMv7, {NEON}, HARD));
  // The order of extensions matters; repeats count.
  EXPECT_NE(ArchARM(ARMv7, {VFPv3, NEON}, HARD), ArchARM(ARMv7, {NEON, VFPv3}, HARD));
  // A repeated extension makes a longer list, so the two values differ.
  EXPECT_NE(ArchARM(ARMv7, {NEON}, HARD), ArchARM(ARMv7, {NEON, NEON}, HARD));
  EXPECT_EQ(ArchARM(ARMv7, {NEON, NEON}, HARD), ArchARM(ARMv7, {NEON, NEON}, HARD));
  // The three-way operator gives strong_ordering, so equal values are equal in every respect.
  EXPECT_EQ(ArchARM(ARMv7, {NEON}, HARD) <=> ArchARM(ARMv7, {NEON}, HARD),
            std::strong_ordering::equal);

  // ArchOS: the architecture first, then the system.
  EXPECT_LT((ArchOS{ArchX86, OSZeljs}), (ArchOS{ArchX86_64, OSUnknown}));
  // ArchOS compares the architecture first: ArchX86 with the last OS is still below ArchX86_64
  // with OSUnknown, and only equal architectures fall back to the system.
  EXPECT_LT((ArchOS{ArchX86, OSLinux}), (ArchOS{ArchX86, OSDarwin}));
  EXPECT_EQ((ArchOS{ArchPPC_64(ELF_V2), OSLinux}), (ArchOS{ArchPPC_64(ELF_V2), OSLinux}));
  EXPECT_NE((ArchOS{ArchPPC_64(ELF_V2), OSLinux}), (ArchOS{ArchPPC_64(ELF_V1), OSLinux}));

  // min gives the first and max the second of two equal values.
  const Arch a = ArchARM(ARMv6, {NEON}, SOFT), b = ArchARM(ARMv6, {NEON}, SOFT);
  // Addresses are compared: with equal arguments min returns a reference to the first and max a
  // reference to the second.
  EXPECT_EQ(&zelbase::Ord<Arch>::min(a, b), &a);
  EXPECT_EQ(&zelbase::Ord<Arch>::max(a, b), &b);
  EXPECT_EQ(zelbase::Ord<Arch>::max(ArchX86, ArchWasm32), ArchWasm32);
  // Ord works for OS too, by declaration position.
  EXPECT_EQ(zelbase::Ord<OS>::min(OSWasi, OSAIX), OSAIX);
}

// Code that dispatches on kind() and reads the fields of the chosen constructor only.
TEST(ArchOS, SwitchingAndFields) {
  auto describe = [](const Arch& a) -> std::string {
    switch (a.kind()) {
      case Arch::Kind::ArchARM:
        // armISAExt is the extension list as given, so its size counts each entry.
        return "arm " + zelbase::show(a.armISA()) + " with " + std::to_string(a.armISAExt().size()) +
               " extensions, " + zelbase::show(a.armABI());
      case Arch::Kind::ArchPPC_64:
        return "ppc64 " + zelbase::show(a.ppc64ABI());
      // Kinds without fields fall back to their name string.
      default:
        return stringEncodeArch(a);
    }
  };
  EXPECT_EQ(describe(ArchARM(ARMv7, {VFPv3, NEON}, HARD)), "arm ARMv7 with 2 extensions, HARD");
  EXPECT_EQ(describe(ArchPPC_64(ELF_V2)), "ppc64 ELF_V2");
  EXPECT_EQ(describe(ArchMipsel), "mipsel");
  // A field of another constructor is a clear error.
  EXPECT_THROW((void)ArchX86.armISA(), zelbase::Error);
  // The check is by constructor: an ARM value has no ppc64ABI field.
  EXPECT_THROW((void)ArchARM(ARMv5, {}, SOFT).ppc64ABI(), zelbase::Error);
  // kind() is usable in a constant expression on the predefined constants.
  static_assert(ArchX86_64.kind() == Arch::Kind::ArchX86_64);
}

// --- Reading the text forms back ------------------------------------------------------

// The complete parses of text at precedence d.
template <class T>
std::vector<T> completeAt(int d, const std::string& text) {
  std::vector<T> out;
  // reads yields every parse as (value, rest). Only parses whose rest holds nothing but spaces,
  // tabs and newlines count as complete.
  for (auto& [x, rest] : zelbase::reads<T>(d, text))
    if (rest.find_first_not_of(" \t\n") == std::string_view::npos) out.push_back(x);
  return out;
}

// Every value must read back from its text at both precedences and with extra parentheses and
// spaces, alone and inside an ArchOS record.
TEST(ArchOS, EveryValueReadsBackFromItsTextForm) {
  for (const ArchRow& r : archTable()) {
    SCOPED_TRACE(r.text);
    EXPECT_EQ(zelbase::read<Arch>(r.text), r.arch);
    EXPECT_EQ(zelbase::read<Arch>(r.text11), r.arch);
    EXPECT_EQ(zelbase::read<Arch>("  ((" + std::string(r.text) + ")) "), r.arch);
    const ArchOS x{r.arch, OSHurd};
    EXPECT_EQ(zelbase::read<ArchOS>(zelbase::show(x)), x);
    // The record at precedence 11 is already parenthesised; the added outer pair makes two.
    EXPECT_EQ(zelbase::read<ArchOS>("(" + showAt(11, x) + ")"), x);
  }
  for (const OSRow& r : kOSTable) {
    SCOPED_TRACE(r.text);
    EXPECT_EQ(zelbase::read<OS>(r.text), r.os);
    // Spaces inside the parentheses are allowed.
    EXPECT_EQ(zelbase::read<OS>(std::string("( ") + r.text + " )"), r.os);
    // The name strings are not read back.
    EXPECT_FALSE(zelbase::readMaybe<OS>(r.name).has_value());
  }
  // Each field enumeration reads its own shown text.
  for (ArmISA v : {ARMv5, ARMv6, ARMv7}) EXPECT_EQ(zelbase::read<ArmISA>(zelbase::show(v)), v);
  for (ArmISAExt v : {VFPv2, VFPv3, VFPv3D16, NEON, IWMMX2})
    EXPECT_EQ(zelbase::read<ArmISAExt>(zelbase::show(v)), v);
  for (ArmABI v : {SOFT, SOFTFP, HARD}) EXPECT_EQ(zelbase::read<ArmABI>(zelbase::show(v)), v);
  for (PPC_64ABI v : {ELF_V1, ELF_V2}) EXPECT_EQ(zelbase::read<PPC_64ABI>(zelbase::show(v)), v);
  // Lists of the types read in list form.
  EXPECT_EQ(zelbase::read<std::vector<Arch>>("[ArchX86, ArchPPC_64 ELF_V1 ,(ArchARM ARMv6 [] SOFT)]"),
            (std::vector<Arch>{ArchX86, ArchPPC_64(ELF_V1), ArchARM(ARMv6, {}, SOFT)}));
}

TEST(ArchOS, ReadingFollowsPrecedenceAndTokens) {
  // Arguments of constructors are read at precedence 11: parenthesised only.
  EXPECT_TRUE(completeAt<Arch>(11, "ArchPPC_64 ELF_V1").empty());
  EXPECT_TRUE(completeAt<Arch>(11, "ArchARM ARMv7 [] HARD").empty());
  EXPECT_EQ(completeAt<Arch>(11, "(ArchPPC_64 ELF_V1)"), std::vector<Arch>{ArchPPC_64(ELF_V1)});
  EXPECT_EQ(completeAt<Arch>(10, "ArchPPC_64 ELF_V1"), std::vector<Arch>{ArchPPC_64(ELF_V1)});
  // A constructor without fields is an atom and reads at 11 without parentheses, and so does each
  // OS.
  EXPECT_EQ(completeAt<Arch>(11, "ArchX86"), std::vector<Arch>{ArchX86});  // an atom
  EXPECT_EQ(completeAt<OS>(11, "OSLinux"), std::vector<OS>{OSLinux});
  // The record reads up to precedence 11.
  const std::string rec = "ArchOS {archOS_arch = ArchX86_64, archOS_OS = OSLinux}";
  // Record syntax reads at up to precedence 11, so a record needs no parentheses as a constructor
  // argument, but at 12 it does.
  EXPECT_EQ(completeAt<ArchOS>(11, rec).size(), 1u);
  EXPECT_TRUE(completeAt<ArchOS>(12, rec).empty());
  // Fields of ArchARM at precedence 11, any white space between tokens.
  EXPECT_EQ(zelbase::read<Arch>("ArchARM (ARMv7)[ VFPv3 ,NEON ](HARD)"), ArchARM(ARMv7, {VFPv3, NEON}, HARD));
  EXPECT_EQ(zelbase::read<Arch>("ArchARM\tARMv7\n[]\nHARD"), ArchARM(ARMv7, {}, HARD));
  // No spaces are needed around braces, equals signs or commas, and a field value may be
  // parenthesised.
  EXPECT_EQ(zelbase::read<ArchOS>("ArchOS{archOS_arch=ArchARM ARMv5 [NEON] SOFT,archOS_OS=(OSAIX)}"),
            (ArchOS{ArchARM(ARMv5, {NEON}, SOFT), OSAIX}));
  // Reads yield every parse with the unread rest.
  auto rs = zelbase::reads<Arch>(0, "ArchX86 rest");
  ASSERT_EQ(rs.size(), 1u);
  EXPECT_EQ(rs[0].first, ArchX86);
  EXPECT_EQ(std::string(rs[0].second), " rest");

  // Anything else is no parse.
  const char* bad[] = {
      "ArchPPC_64",  // a missing field
      "ArchARM ARMv7 [VFPv3] ",  // a missing convention
      "ArchARM ARMv7 VFPv3 HARD",  // the list needs brackets
      "ArchARM ARMv8 [] HARD",  // no such version
      "ArchARM ARMv7 [NEON,] HARD",  // a stray comma
      "ArchPPC_64 ELF_V3",  //
      "x86_64",  // name strings are not read
      "archX86",  //
      "ArchX86)",  //
      "((ArchX86)",  //
      "ArchX86 ArchX86",  //
      "",  //
  };
  // readMaybe gives an empty optional for any text without exactly one complete parse.
  for (const char* t : bad) {
    SCOPED_TRACE(t);
    EXPECT_FALSE(zelbase::readMaybe<Arch>(t).has_value());
  }
  const char* badRecords[] = {
      "ArchOS {archOS_OS = OSLinux, archOS_arch = ArchX86}",  // fields out of order
      "ArchOS {archOS_arch = ArchX86}",  // a missing field
      "ArchOS {archOS_arch = ArchX86, archOS_OS = OSLinux",  // no closing brace
      "ArchOS {archOS_arch : ArchX86, archOS_OS = OSLinux}",  // no equals sign
      "ArchOS ArchX86 OSLinux",  // not the record form
      "ArchOS {archOS_arch = ArchX86, archOS_OS = linux}",  //
  };
  // Record fields must appear in declared order, each with an equals sign, inside closing braces;
  // name strings are not accepted as field values.
  for (const char* t : badRecords) {
    SCOPED_TRACE(t);
    EXPECT_FALSE(zelbase::readMaybe<ArchOS>(t).has_value());
  }
  // read throws ReadError where readMaybe would be empty. "OSLinuxx" is not cut short to OSLinux.
  EXPECT_THROW((void)zelbase::read<OS>("OSLinuxx"), zelbase::ReadError);
}

// Random architectures against a plain model: the tuple (constructor position, fields in
// order) ordered lexicographically. Equality, ordering and the show/read round trip agree.
TEST(ArchOS, RandomValuesAgreeWithATupleModel) {
  using Model = std::tuple<int, int, int, std::vector<int>, int>;
  // A fixed seed makes every run draw the same values; the trace prints it with each failure.
  const unsigned seed = 18101;
  SCOPED_TRACE(testing::Message() << "seed " << seed);
  std::mt19937 rng(seed);
  // Draws a value in [0, n) by taking the remainder.
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  std::vector<std::pair<Arch, Model>> values;
  const auto table = archTable();
  // 300 values, so the inner loop compares 90000 pairs.
  for (int i = 0; i < 300; ++i) {
    // kind is the Kind value: 4 is ArchPPC_64 and 6 is ArchARM, as the constructor-order test
    // proves.
    const int kind = pick(15);
    if (kind == 4) {
      const int abi = pick(2);
      // The Model tuple is (kind, PPC ABI, ARM version, extension list, ARM convention); unused
      // slots stay 0 or empty, so they never decide an order.
      values.push_back({ArchPPC_64(static_cast<PPC_64ABI>(abi)), Model{kind, abi, 0, {}, 0}});
    } else if (kind == 6) {
      const int isa = pick(3), abi = pick(3);
      // Zero to three extensions, each cast from 0..4. This relies on the extension values being
      // their positions, as EverySubVariant checks.
      std::vector<int> exts(static_cast<std::size_t>(pick(4)));
      std::vector<ArmISAExt> e;
      for (int& x : exts) {
        x = pick(5);
        e.push_back(static_cast<ArmISAExt>(x));
      }
      values.push_back({ArchARM(static_cast<ArmISA>(isa), e, static_cast<ArmABI>(abi)),
                        Model{kind, 0, isa, exts, abi}});
    } else {
      // Any other kind is found in the table; the row has no fields, so its model is the kind
      // alone.
      const auto it = std::find_if(table.begin(), table.end(),
                                   [&](const ArchRow& r) { return static_cast<int>(r.kind) == kind; });
      values.push_back({it->arch, Model{kind, 0, 0, {}, 0}});
    }
  }
  for (const auto& [a, ma] : values) {
    // The round trip must hold at both precedences.
    ASSERT_EQ(zelbase::read<Arch>(zelbase::show(a)), a) << zelbase::show(a);
    ASSERT_EQ(zelbase::read<Arch>(showAt(11, a)), a) << zelbase::show(a);
    for (const auto& [b, mb] : values) {
      // E.g. ArchARM(ARMv7, {NEON}, HARD) is modelled as (6, 0, 2, {3}, 2). Equality and < must
      // agree with the tuple's lexicographic operators for every pair.
      ASSERT_EQ(a == b, ma == mb) << zelbase::show(a) << " vs " << zelbase::show(b);
      ASSERT_EQ(a < b, ma < mb) << zelbase::show(a) << " vs " << zelbase::show(b);
    }
  }
}

}  // namespace
