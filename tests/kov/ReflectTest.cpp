// The running program's tick counters, with three modules registered before main: the list of
// modules is taken on first use, so every test of this program sees exactly these three
// (Main with 3 counters, Util.Empty with none, Util.Text with 2), in this order.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <gmpxx.h>

#include "kov/Trace/Kov/Reflect.hpp"
#include "kov/Trace/Kov/Registry.hpp"
#include "zelbase/Error.hpp"
#include "zelbase/Show.hpp"

namespace {

namespace Reflect = kov::Trace::Kov::Reflect;
namespace Registry = kov::Trace::Kov::Registry;
using kov::Trace::Kov::Tix::Tix;
using kov::Trace::Kov::Tix::TixModule;
using kov::Trace::Kov::Util::Hash;
using kov::Trace::Kov::Util::Integer;

// This is 2^64−1, the largest counter value.
constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

alignas(8) std::array<std::uint64_t, 3> mainTicks{};
alignas(8) std::array<std::uint64_t, 2> textTicks{};

const bool registered = [] {
  Registry::registerModule("Main", 421, mainTicks);
  if (kov_registerModule("Util.Empty", 7, 0, nullptr) != KOV_REGISTERED) std::abort();
  Registry::registerModule("Util.Text", 42, textTicks);
  return true;
}();

// Writes the arrays directly, as instrumented code would, without going through the reflect
// operations.
void setCounters(std::array<std::uint64_t, 3> m, std::array<std::uint64_t, 2> t) {
  mainTicks = m;
  textTicks = t;
}

// Main's three counters followed by Util.Text's two; Util.Empty has none to contribute.
std::vector<std::uint64_t> counters() {
  return {mainTicks[0], mainTicks[1], mainTicks[2], textTicks[0], textTicks[1]};
}

// The expected Tix for the three registrations. Each hash and tick count must equal the registered
// one (421/3, 7/0, 42/2), or comparisons and updates fail.
Tix tixOf(std::vector<Integer> mainTix, std::vector<Integer> textTix) {
  return Tix{TixModule("Main", Hash(421), 3, std::move(mainTix)), TixModule("Util.Empty", Hash(7), 0, {}),
             TixModule("Util.Text", Hash(42), 2, std::move(textTix))};
}

TEST(Reflect, ExamineGivesEveryRegisteredModuleInOrder) {
  ASSERT_TRUE(registered);
  setCounters({1, 0, 12}, {5, 6});
  const Tix t = Reflect::examineTix();
  EXPECT_EQ(t, tixOf({1, 0, 12}, {5, 6}));
  EXPECT_EQ(zelbase::show(t),
            "Tix [TixModule \"Main\" 421 3 [1,0,12],TixModule \"Util.Empty\" 7 0 [],"
            "TixModule \"Util.Text\" 42 2 [5,6]]");
}

TEST(Reflect, ExamineIsASnapshotThatLaterIncrementsLeaveAlone) {
  setCounters({1, 2, 3}, {4, 5});
  const Tix t = Reflect::examineTix();
  mainTicks[0] = 100;
  EXPECT_EQ(t, tixOf({1, 2, 3}, {4, 5}));
  EXPECT_EQ(Reflect::examineTix(), tixOf({100, 2, 3}, {4, 5}));
}

// Read as signed 64-bit values, these would be negative. Instead 1<<63 must come back as
// 9223372036854775808 and kMax as 18446744073709551615.
TEST(Reflect, CountersAtOrAboveTwoToThe63rdComeBackUnsigned) {
  setCounters({std::uint64_t{1} << 63, kMax, 0}, {kMax - 1, 0});
  const Tix t = Reflect::examineTix();
  EXPECT_EQ(zelbase::show(t.modules()[0].tixs()), "[9223372036854775808,18446744073709551615,0]");
  EXPECT_EQ(zelbase::show(t.modules()[2].tixs()), "[18446744073709551614,0]");
  for (const TixModule& m : t)
    for (const Integer& x : m.tixs()) EXPECT_GE(x.sign(), 0);
}

TEST(Reflect, ClearSetsEveryCounterToZero) {
  setCounters({1, kMax, 3}, {4, 5});
  Reflect::clearTix();
  EXPECT_EQ(counters(), (std::vector<std::uint64_t>{0, 0, 0, 0, 0}));
  EXPECT_EQ(Reflect::examineTix(), tixOf({0, 0, 0}, {0, 0}));
}

TEST(Reflect, UpdateRestoresAnEarlierSnapshot) {
  setCounters({7, 0, kMax}, {1, 2});
  const Tix saved = Reflect::examineTix();
  setCounters({0, 9, 9}, {9, 9});
  Reflect::updateTix(saved);
  EXPECT_EQ(counters(), (std::vector<std::uint64_t>{7, 0, kMax, 1, 2}));
  EXPECT_EQ(Reflect::examineTix(), saved);
}

// Each value is reduced mod 2^64. For example, −1 becomes kMax, 2^64 becomes 0, 2^64+5 becomes 5
// and −2^64 becomes 0. −(2^65+1) becomes 3·2^64 − 2^65 − 1 = 2^64−1, which is kMax.
TEST(Reflect, UpdateReducesEveryTickModuloTwoToThe64th) {
  const Integer two64 = Integer(mpz_class("18446744073709551616"));
  const Integer two64plus5 = Integer(mpz_class("18446744073709551621"));
  const Integer minusTwo64 = Integer(mpz_class("-18446744073709551616"));
  const Integer minusHuge = Integer(mpz_class("-36893488147419103233"));  // -(2^65 + 1)
  Reflect::updateTix(tixOf({-1, two64, two64plus5}, {minusTwo64, minusHuge}));
  EXPECT_EQ(counters(), (std::vector<std::uint64_t>{kMax, 0, 5, 0, kMax}));
  EXPECT_EQ(zelbase::show(Reflect::examineTix().modules()[0].tixs()), "[18446744073709551615,0,5]");
}

// The text form accepts a parenthesised negative and line breaks. (−1) and 2^64 reduce to kMax and
// 0.
TEST(Reflect, UpdateAcceptsATixReadFromItsTextForm) {
  Reflect::updateTix(kov::Trace::Kov::Tix::readTixText(
      "Tix [TixModule \"Main\" 421 3 [3,2,1], TixModule \"Util.Empty\" 7 0 [],\n"
      " TixModule \"Util.Text\" 42 2 [(-1),18446744073709551616]]\n"));
  EXPECT_EQ(counters(), (std::vector<std::uint64_t>{3, 2, 1, kMax, 0}));
}

// Every mismatch raises "updateTix failed" before any counter is written, wherever in the list
// the mismatch is: the earlier, matching modules keep their counters too.
TEST(Reflect, UpdateThatDoesNotMatchFailsAndWritesNothing) {
  const TixModule main("Main", Hash(421), 3, {1, 1, 1});
  const TixModule empty("Util.Empty", Hash(7), 0, {});
  const TixModule text("Util.Text", Hash(42), 2, {1, 1});
  const struct {
    const char* what;
    Tix tix;
  } cases[] = {
      {"no modules", Tix{}},
      {"one module too few", Tix{main, empty}},
      {"one module too many", Tix{main, empty, text, text}},
      {"the right modules in another order", Tix{empty, main, text}},
      {"the last name differs", Tix{main, empty, TixModule("Util.Txt", Hash(42), 2, {1, 1})}},
      {"a name differs in case", Tix{main, empty, TixModule("util.text", Hash(42), 2, {1, 1})}},
      {"the last hash differs", Tix{main, empty, TixModule("Util.Text", Hash(43), 2, {1, 1})}},
      {"the tick count differs from the program's", Tix{main, empty, TixModule("Util.Text", Hash(42), 3, {1, 1, 1})}},
      {"a negative tick count", Tix{main, empty, TixModule("Util.Text", Hash(42), -2, {1, 1})}},
      {"fewer ticks than the count", Tix{main, empty, TixModule("Util.Text", Hash(42), 2, {1})}},
      {"more ticks than the count", Tix{main, empty, TixModule("Util.Text", Hash(42), 2, {1, 1, 1})}},
      {"ticks for a module with none", Tix{main, TixModule("Util.Empty", Hash(7), 0, {1}), text}},
      {"a count for a module with none", Tix{main, TixModule("Util.Empty", Hash(7), 1, {1}), text}},
  };
  // The counters are reset before each case, so a write made by an earlier case cannot go
  // unnoticed. The error must also carry a source location inside Reflect.cpp.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    setCounters({10, 20, 30}, {40, 50});
    try {
      Reflect::updateTix(c.tix);
      ADD_FAILURE() << "no error";
    } catch (const zelbase::Error& e) {
      EXPECT_STREQ(e.what(), "updateTix failed");
      ASSERT_TRUE(e.location().has_value());
      EXPECT_NE(std::string(e.location()->file_name()).find("Reflect.cpp"), std::string::npos);
    }
    // All five counters are unchanged, including those of Main, which matched in most cases.
    EXPECT_EQ(counters(), (std::vector<std::uint64_t>{10, 20, 30, 40, 50}));
  }
}

// The chain as C code sees it: the fields at their byte offsets, in the registration order.
TEST(Registry, ChainHoldsTheRecordsAtTheirByteOffsets) {
  // The count field sits before the hash field in memory, while the C call takes the hash first.
  struct Expected {
    const char* name;
    std::uint32_t count, hash;
    const std::uint64_t* ticks;
  };
  const Expected expected[] = {{"Main", 3, 421, mainTicks.data()},
                               {"Util.Empty", 0, 7, nullptr},
                               {"Util.Text", 2, 42, textTicks.data()}};
  // The test reads raw bytes with memcpy, not the struct's fields, so it checks the layout itself.
  // The name is at byte 0, count at 8, hash at 12, ticks at 16, a reserved pointer at 24 and the
  // next record at 32.
  const unsigned char* rec = reinterpret_cast<const unsigned char*>(kov_rootModule());
  for (const Expected& e : expected) {
    ASSERT_NE(rec, nullptr);
    const char* name;
    std::uint32_t count, hash;
    const std::uint64_t* ticks;
    const void* reserved;
    std::memcpy(&name, rec + 0, 8);
    std::memcpy(&count, rec + 8, 4);
    std::memcpy(&hash, rec + 12, 4);
    std::memcpy(&ticks, rec + 16, 8);
    std::memcpy(&reserved, rec + 24, 8);
    EXPECT_STREQ(name, e.name);
    EXPECT_EQ(count, e.count);
    EXPECT_EQ(hash, e.hash);
    EXPECT_EQ(ticks, e.ticks);
    EXPECT_EQ(reserved, nullptr);
    // Follows the next pointer at offset 32.
    std::memcpy(&rec, rec + 32, 8);
  }
}

// Reads the plain next pointers; no other thread registers in this program.
std::size_t chainLength() {
  std::size_t n = 0;
  for (const kov_ModuleRecord* r = kov_rootModule(); r != nullptr; r = r->next) ++n;
  return n;
}

TEST(Registry, RefusedRegistrationsChangeNothing) {
  const std::size_t before = chainLength();
  // Static, so the array outlives the test in case a registration were wrongly kept.
  alignas(8) static std::uint64_t spare[2];
  // Misaligned for atomic access on purpose: one byte into an aligned block.
  alignas(16) static unsigned char raw[24];
  // One byte past a 16-aligned address can never be 8-aligned.
  auto* misaligned = reinterpret_cast<std::uint64_t*>(raw + 1);

  // A taken name is refused even with a different tick count and array.
  EXPECT_EQ(kov_registerModule("Main", 421, 2, spare), KOV_DUPLICATE_NAME);
  EXPECT_EQ(kov_registerModule(nullptr, 1, 2, spare), KOV_BAD_ARGUMENT);
  EXPECT_EQ(kov_registerModule("Refused.Null", 1, 2, nullptr), KOV_BAD_ARGUMENT);
  EXPECT_EQ(kov_registerModule("Refused.Misaligned", 1, 2, misaligned), KOV_BAD_ARGUMENT);

  // The C++ wrapper reports refusals by throwing zelbase::Error with a message, not by returning a
  // status.
  const struct {
    std::string name;
    std::span<std::uint64_t> ticks;
    const char* message;
  } cases[] = {
      {"Util.Text", std::span(spare), "kov_registerModule: module Util.Text is already registered"},
      {std::string("Bad\0Name", 8), std::span(spare), "kov_registerModule: a module name cannot hold a NUL character"},
      {"Refused.Misaligned", std::span(misaligned, 2),
       "kov_registerModule: the tick array is not aligned for atomic access"},
  };
  // The 8-byte name with an embedded NUL cannot pass as a C string, so the wrapper must reject it
  // itself.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      Registry::registerModule(c.name, 1, c.ticks);
      ADD_FAILURE() << "no error";
    } catch (const zelbase::Error& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
  // No refused call, through either entry point, may add a record.
  EXPECT_EQ(chainLength(), before);
}

// Modules registered after the first use are in the chain but not among the counters these
// operations reach: the list is taken once per process.
TEST(Registry, ModulesRegisteredAfterFirstUseAreNotSeen) {
  // "Late" stays in the chain for the rest of the process. The other tests of this file check only
  // the first three records, or compare chain lengths before and after.
  setCounters({1, 2, 3}, {4, 5});
  const Tix before = Reflect::examineTix();
  alignas(8) static std::uint64_t lateTicks[1] = {99};
  Registry::registerModule("Late", 5, lateTicks);
  // Registration appends, so the new record is at the end of the chain.
  const kov_ModuleRecord* last = kov_rootModule();
  while (last->next != nullptr) last = last->next;
  EXPECT_STREQ(last->name, "Late");

  EXPECT_EQ(Reflect::examineTix(), before);
  Reflect::clearTix();
  // clearTix did not reach lateTicks, because "Late" is not among the modules listed at first use.
  EXPECT_EQ(lateTicks[0], 99u);
  std::vector<TixModule> withLate(before.begin(), before.end());
  withLate.emplace_back("Late", Hash(5), 1, std::vector<Integer>{7});
  // Four modules against the three in the list is a mismatch, even though this one names a
  // registered module.
  EXPECT_THROW(Reflect::updateTix(Tix(withLate)), zelbase::Error);
  // An update that matches still writes the counters of the three known modules, and lateTicks
  // stays as it was.
  Reflect::updateTix(before);
  EXPECT_EQ(lateTicks[0], 99u);
}

}  // namespace
